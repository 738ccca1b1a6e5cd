// The force histogram of a hole: the forces that a run over gap samples wrote for each hole, and
// the title of their histogram window.
#pragma once

#include <QString>
#include <QVector>

class zlFileTarget;
class zlInputTarget;

// The values of a hole's force file: the text up to its first NUL byte split at every single tab
// or blank (empty parts kept), each part as a float or 0. Empty when the file cannot be read (only
// a regular file is, never a pipe waited on); a project's file is read through its folder.
QVector<float> zlReadHoleForces(const zlInputTarget& file, bool* ok = nullptr);
// "Distribution of forces", with " in fastener #<fastener>" for a fastener of 0 or more, then
// " (Hole#<hole>)".
QString zlHoleForceHistogramTitle(int hole, int fastener);

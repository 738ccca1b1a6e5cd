// Text files that reports and traces write or append to, on top of the whole-file writer.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class zlFileTarget;
class zlProjectFolder;

// Writes the text (Latin-1, no line end added) to the file: overwrite replaces the file once
// the whole text is written (zlWriteWholeFile), otherwise the text is appended, or taken back
// when not all of it fits. False when the file is not written; the failure is noted with the
// thread's write-failure collectors. A file of a project is reached through its folder.
bool zlWriteTextFile(const QString& text, const zlFileTarget& file, bool overwrite);

// Appends the two statistics lines of one histogram: a header with the title, the sample count
// and the optional maximum, and a line of cumulative percentages; whether they were written.
bool zlAppendHistogramLine(const QVector<int>& counts, const QString& title, const zlFileTarget& file,
                           const QString& maxText);

// The program's own folder at the name below the project's folder (zlProjectFolder::ownFolder):
// each thing that stood in its way is moved aside, its line written to the program log and added
// to moved; a folder that cannot be had is noted with the thread's write-failure collectors. False
// then.
bool zlMakeOwnFolder(const zlProjectFolder& folder, const QString& relative, QStringList& moved);

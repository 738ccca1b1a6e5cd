// The window's gap file actions: initial gaps from and to gap net text files and gap sample
// files, statistics, a folder of samples computed or translated into one binary file of
// constraint gap vectors, and the hole shifts.
#pragma once

#include <QString>
#include <QVector>

#include <array>

class zlFileTarget;
class zlInputTarget;

// Eight numbers of a hole-shift line.
using zlHoleShiftRow = std::array<double, 8>;

// Reads a file of hole shifts: every line that splits at blanks and tabs into at least eight
// parts gives its first eight as numbers; other lines are skipped. False, with why, when the file
// cannot be read (only a regular file is, never a pipe waited on), holds a word or a value that is
// not finite or beyond a double ("x", "nan", "1e999") among those eight, named with its line and
// field, or ends inside a last line of fewer than eight parts.
bool zlReadHoleShifts(const zlInputTarget& file, QVector<zlHoleShiftRow>& rows, QString* why = nullptr);

// The base name of a chosen gap file name: the name without the last "." of its file part and
// what follows; the whole name when its file part has no ".".
QString zlGapFileBaseName(const QString& name);

// Start folder of the gap file dialogs: the project folder's "gaps_TEST/" when that folder
// exists, else the project folder.
QString zlTestFolderStart(const QString& projectFolder);

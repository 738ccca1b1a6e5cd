// The lines of an 8-bit text file as the side-file readers take them.
#pragma once

#include <QString>
#include <QStringList>

class zlInputTarget;

// The non-empty lines of the file, cut at every carriage return and line feed, read as a text
// input (zlReadTextInput: a regular file, within its bounds, no zero byte, a file of a project
// through its folder); false, with why when asked for, when it cannot be read so.
bool zlReadTextLines(const zlInputTarget& file, QStringList& lines, QString* why = nullptr);

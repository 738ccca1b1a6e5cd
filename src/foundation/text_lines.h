// The lines of an 8-bit text file as the side-file readers take them.
#pragma once

#include <QString>
#include <QStringList>

// The non-empty lines of the file up to its first zero byte, cut at every carriage return and
// line feed, read as a text input (zlReadTextInput: a regular file, within its bounds); false,
// with why when asked for, when it cannot be read so.
bool zlReadTextLines(const QString& path, QStringList& lines, QString* why = nullptr);

// The lines of an 8-bit text file as the side-file readers take them.
#pragma once

#include <QString>
#include <QStringList>

// The non-empty lines of the file up to its first zero byte, cut at every carriage return and
// line feed; false when the file cannot be opened.
bool zlReadTextLines(const QString& path, QStringList& lines);

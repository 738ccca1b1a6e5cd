// How the window's messages name files, and the box that reports a file it could not write.
#pragma once

#include <QString>

// The part of a path after its last "/".
QString zlFileLeaf(const QString& path);
// The name a message shows of a file: the part of its path after its last "/", quoted (zlQuotedName).
QString zlShownFileName(const QString& path);

// The warning box titled title with the text "Cannot write " and the file's name quoted, and
// after ": " why, when its writer said so.
void zlReportCannotWrite(const QString& title, const QString& path);

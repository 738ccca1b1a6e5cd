// How the window's messages name files, and the box that reports a file it could not write.
#pragma once

#include <QString>

// The part of a path after its last "/": the name a message shows.
QString zlShownFileName(const QString& path);

// The warning box titled title with the text "Cannot write " and the file's shown name, and
// after ": " why, when its writer said so.
void zlReportCannotWrite(const QString& title, const QString& path);

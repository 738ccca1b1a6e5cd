// The project's own input files (matrices, nets, gaps, side files, part models) opened as files
// that were found, not written: a link the user made is followed, but only a regular file is
// opened, and nothing waits on a pipe or device.
#pragma once

#include <QIODevice>
#include <QString>

class QFile;
struct stat;

// Opens the input file for reading on a descriptor of its own (the QFile then has no file name)
// when it is a regular file (through a link, too); false otherwise: missing, a pipe, device, socket
// or folder, or not readable. why, when asked for, gets the reason in words ("it is a pipe, not a
// regular file"). A name of the built-in resources (":/...") is opened as Qt opens it.
bool zlOpenInputFile(QFile& file, const QString& name, QIODevice::OpenMode mode = QIODevice::ReadOnly,
                     QString* why = nullptr);
// Why no input reader opens the name when something other than a regular file is there, a link
// followed ("it is a pipe, not a regular file"); empty for a regular file or nothing. Never opens it.
QString zlNotAnInputFile(const QString& name);
// What the status says stands at a name, in words: "a link", "a folder", "a pipe", "a device",
// "a socket", "a regular file" or "something else".
QString zlFileKind(const struct stat& status);

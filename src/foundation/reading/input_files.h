// The project's own input files (matrices, nets, gaps, side files, part models) opened as files
// that were found, not written: a link the user made is followed, but only a regular file is
// opened, and nothing waits on a pipe or device.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "foundation/own_files.h"
#include "foundation/reading/found_files.h"

class QFile;
class zlInputTarget;
class zlProjectFolder;
struct stat;

// Opens the input for reading on a descriptor of its own (the QFile then has no file name) when it
// is a regular file (through a link, too); false otherwise: missing, a pipe, device, socket or
// folder, or not readable. why, when asked for, gets the reason in words ("it is a pipe, not a
// regular file"). A file of a project is reached through its held folder (the folder's links
// followed as its resolver says, so that what is read is the folder held, whatever its path names
// now), an outside path by its name; a name of the built-in resources (":/...") is opened as Qt
// opens it.
bool zlOpenInputFile(QFile& file, const zlInputTarget& input, QIODevice::OpenMode mode, QString* why);
// What stands at the input, looked at as zlOpenInputFile reaches it, its bytes not read.
zlFoundFile zlFindInput(const zlInputTarget& input);
// Why no input reader opens the name when something other than a regular file is there, a link
// followed ("it is a pipe, not a regular file"); empty for a regular file or nothing. Never opens it.
QString zlNotAnInputFile(const QString& name);

// The bounds of the inputs read whole: no line of a text input longer than the line bound
// (1 MiB), no input larger than the size bound (256 MiB), so that an open's memory stays bounded.
qint64 zlInputLineLimit();
qint64 zlInputSizeLimit();
// Sets both bounds (tests lower them to keep their files small); 0 puts a bound back to its
// default.
void zlSetInputLimits(qint64 lineLimit, qint64 sizeLimit);

// Reads a text input as the side-file readers take it: through zlOpenInputFile (a link followed,
// only a regular file opened, nothing waited on), all its bytes. False, with why, when it cannot
// be opened, is larger than the size bound ("it is larger than 268435456 bytes"), a line is longer
// than the line bound ("line 3 of "F" is longer than 1048576 bytes") or holds a zero byte, which no
// text holds ("line 3 of "F" holds a zero byte: it is no text"); the read stops there. text may be
// null: the input is then only checked, nothing kept. The file is named quoted (zlQuotedName).
bool zlReadTextInput(const zlInputTarget& input, QByteArray* text, QString* why);
// Reads a text input as zlReadTextInput does, for a reader that hands a refusal on: where it cannot
// be read, the file is registered under name (zlSetErrorFileName) with why (zlSetErrorReason), and
// false.
bool zlReadTextInputOrRefuse(const zlInputTarget& input, const QString& name, QByteArray& text);
// Opens an input as zlOpenInputFile does, for a reader that hands a refusal on: where it cannot be
// opened, the file is registered under name (zlSetErrorFileName) with why (zlSetErrorReason), and
// false.
bool zlOpenInputFileOrRefuse(QFile& file, const zlInputTarget& input, const QString& name,
                             QIODevice::OpenMode mode);
// The words of zlReadTextInput's failure for the file of the name, with the file named quoted: those
// of a refused text name it already, those of a failed open ("no such file") follow its name and ": ".
QString zlTextInputFailure(const QString& name, const QString& why);
// Reads an input whole through zlOpenInputFile, at most the size bound; false with why otherwise.
bool zlReadInputFile(const zlInputTarget& input, QByteArray& bytes, QString* why);

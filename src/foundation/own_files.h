// The files the program writes for itself at names nobody chose (the log, the action journal, the
// traces in the working folder, the tables named after a chosen one): no link at the name is
// followed, nothing there is waited on, and only a regular file of the running user of one name is
// written; whatever else stands at the name is refused with words that say what it is.
#pragma once

#include <QString>

#include <sys/stat.h>

class zlFileTarget;

// What the status says stands at a name, in words: "a link", "a folder", "a pipe", "a device",
// "a socket", "a regular file" or "something else".
QString zlFileKind(const struct stat& status);
// The words for what stands at a name that is not a regular file: "it is a pipe, not a regular file".
QString zlNotRegularFileWords(const struct stat& status);
// Why the program does not write its own file over what stands at the name (its status, links not
// followed): empty for a regular file of the running user of one name, else the words
// ("it is a link, not a regular file", "it is a file of another user (user 1001)", ...).
QString zlOwnFileRefusal(const struct stat& standing);
// Why the program's own file was not opened: the words of what stands at its name where something
// stands there that is not the program's to write (standing: a link, a pipe, a folder, another
// user's file, a file of several names), else the system's reason (a folder the user may only read).
struct zlOwnFileRefused {
    QString words;
    bool standing = false;
};
// Opens the program's own file at the target for writing (flags: O_APPEND, O_CREAT, O_EXCL ...; the
// open never follows a link at the name, never waits and is closed on exec) and checks on the
// descriptor opened that it is a file the program may write as its own. The descriptor; -1 with
// errno and, when asked for, why.
int zlOpenOwnFile(const zlFileTarget& file, int flags, zlOwnFileRefused* refused = nullptr);
// A control character of a name quoted in a line of text shown escaped ("\n", "\x1b"), so that the
// name can never end the line, nor reach a terminal that shows the line as anything but a name.
QString zlQuotedName(const QString& name);

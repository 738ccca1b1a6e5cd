// Words the program shows (on standard error, in the log, in boxes and labels) that carry what
// comes from outside it: names from files, projects and the system shown as data, never as a
// command to a terminal; users by name; what stands at a name.
#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Which line ends of a text stay as they are where its control characters are shown escaped.
enum zlLineEnds {
    zlLINE_ENDS_KEPT,    // a line feed, a carriage return before one, and a tab stay: a text of lines
    zlLINE_ENDS_ESCAPED, // every control character is shown escaped: a name within a line
};

// The text with its control characters shown escaped: "\x1b" for ESC, "\x07" for BEL, "\x9b" for
// the 8-bit CSI, "\u202e" for a mark that turns the direction of what follows; with
// zlLINE_ENDS_ESCAPED also "\n", "\r" and "\t". What reaches a terminal or a box through it is never
// read as a command or turns what follows it around.
QString zlEscapedControls(const QString& text, zlLineEnds ends);

// A name (of a file, a project, a process, a user) quoted in a line of text: every control
// character escaped, so that the name can never end the line, nor reach a terminal that shows the
// line as anything but a name.
QString zlQuotedName(const QString& name);
// A path shown in a line of text: in the platform's separators, quoted as zlQuotedName quotes it.
QString zlShownPath(const QString& path);

// The user of the number as the system names him ("alice"), quoted; "user 1002" where no account
// names him.
QString zlUserName(uid_t uid);

// What the status says stands at a name, in words: "a link", "a folder", "a pipe", "a device",
// "a socket", "a regular file" or "something else".
QString zlFileKind(const struct stat& status);

// Words the program shows (on standard error, in the log, in boxes and labels) that carry what
// comes from outside it: names from files, projects and the system shown as data, never as a
// command to a terminal; users by name; what stands at a name.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

// Which line ends of a text stay as they are where its control characters are shown escaped.
enum zlLineEnds {
    zlLINE_ENDS_KEPT,    // a text of lines: a line feed, a carriage return before one, and a tab stay
    zlLINE_ENDS_ESCAPED, // a word within a line: every control character and a backslash escaped
};

// The text with what a terminal or a text box takes as more than a character shown escaped: the
// control characters ("\x1b" for ESC, "\x07" for BEL, "\x9b" for the 8-bit CSI), the invisible
// format characters ("\u200b" for the zero-width space, "\u202e" for a mark that turns the
// direction of what follows, "\U000e0041" for a tag), the separators of lines and paragraphs, and a
// half of a pair that has no other half; with zlLINE_ENDS_ESCAPED also "\n", "\r", "\t", and a
// backslash as "\\", so that every escape reads one way. A text of lines keeps its backslashes:
// the names in it are quoted already (zlQuotedName), their backslashes doubled. What reaches a
// terminal or a box through it is never read as a command, hides nothing and turns nothing around.
QString zlEscapedControls(const QString& text, zlLineEnds ends);

// A name (of a file, a project, a process) quoted in a line of text: in double quotes, a quote and
// a backslash in it escaped as "\"" and "\\", and everything zlEscapedControls escapes in a word
// escaped, so that the name can never end the quotes or the line, nor reach a terminal that shows
// the line as anything but a name. A name and a name holding the text of an escape never look
// alike.
QString zlQuotedName(const QString& name);
// The names each quoted (zlQuotedName), joined by ", ".
QString zlQuotedNames(const QStringList& names);
// A path shown in a line of text: in the platform's separators, quoted as zlQuotedName quotes it.
QString zlShownPath(const QString& path);

// The user of the number as the system names him ("alice"), not quoted, with what
// zlEscapedControls escapes in a word escaped; "user 1002" where no account names him.
QString zlUserName(uid_t uid);

// What the status says stands at a name, in words: "a link", "a folder", "a pipe", "a device",
// "a socket", "a regular file" or "something else".
QString zlFileKind(const struct stat& status);

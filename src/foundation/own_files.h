// The files the program writes for itself at names nobody chose (the log, the action journal, the
// traces in the working folder, the tables named after a chosen one): no link at the name is
// followed, nothing there is waited on, and only a regular file of the running user of one name is
// written; whatever else stands at the name is refused with words that say what it is.
#pragma once

#include "foundation/shown_text.h"

#include <QString>

#include <sys/stat.h>

class zlFileTarget;
class zlProjectFolder;

// The words for what stands at a name that is not a regular file: "it is a pipe, not a regular file".
QString zlNotRegularFileWords(const struct stat& status);
// The words for a file of more than one name: "it is a file of 2 names (hard links)".
QString zlHardLinksWords(nlink_t names);
// Why the program does not write its own file over what stands at the name (its status, links not
// followed): empty for a regular file of the running user of one name, else the words
// ("it is a link, not a regular file", "it is a file of another user (user alice)", ...).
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

// The user's home folder, which the program's own folders are named after: HOME where it is set,
// else the home folder of his account (a program started with no HOME, as by a service or cron);
// empty where neither names one.
QString zlHomeFolder();
// The folder of temporary files as the settings name it: "Temp path", else the home folder + "/zelt";
// empty where there is neither.
QString zlSettingsTempFolder();
// The program's own file of a project at the absolute name (a table, a cache, the gaps of a run, a
// side file named after the project): a file of the folder held, reached through it, where the name
// lies in it; any other name, and every name where no folder is held (a scene opened from no
// project file, a folder that could not be held), is the program's own file at its name (zlOwnPath):
// no link at it followed, only its user's own regular file of one name written. Never an outside
// path, which an act would take wherever its links lead.
zlFileTarget zlOwnFileOf(const zlProjectFolder* held, const QString& name);

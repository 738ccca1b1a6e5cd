// Files the program finds rather than writes (a received project's files, a leftover, a cache),
// opened and read as outside input: only a regular file is opened, a link only where the reader
// follows it, and nothing waits on a pipe or device.
#pragma once

#include "foundation/outside_path.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// How a file that was found, not written in this run, turned out when read.
enum zlFoundFile {
    zlFOUND_READ,       // a regular file, read whole
    zlFOUND_MISSING,    // nothing of that name
    zlFOUND_NOT_A_FILE, // a link, folder, pipe, device or socket: never opened through
    zlFOUND_TOO_LARGE,  // larger than the reader allows
    zlFOUND_UNREADABLE, // this user may not read it (errno tells)
};

// What a reader of a found file does with a link at its name.
enum zlFoundLinks {
    // A link is no file: nothing is opened through it (inside a held project folder, no link on the
    // way either).
    zlLINKS_REFUSED,
    // A link the user made to an input file is followed, and still only a regular file is opened;
    // inside the project's folder the folder's resolver decides where it leads (a file inside is
    // reached through the folder, one outside by where the link leads).
    zlLINKS_FOLLOWED,
};

// Opens a found file for reading, its links taken as asked, without waiting on a pipe or device:
// the descriptor of a regular file, with its status; -1 otherwise, with what it is. A file of a
// project is reached through its folder, an outside path by its name.
int zlOpenFoundFile(const zlInputTarget& file, zlFoundLinks links, struct stat& status, zlFoundFile& found);
// Reads a found file of at most maxSize bytes whole.
zlFoundFile zlReadFoundFile(const zlInputTarget& file, zlFoundLinks links, qint64 maxSize, QByteArray& bytes);

// Files the program finds rather than writes, opened and read with care: a regular file only,
// no link followed unless asked, nothing waited on.
#include "foundation/reading/found_files.h"

#include "foundation/file_steps.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Opens the name with its links followed. Inside the project's folder the folder's resolver decides
// where they lead: a file inside is opened through the folder, however the path names it now; a
// name that leads out (the user's link) is opened where it leads, as his choice. A name of no
// project's folder is opened by its name.
int openFollowing(const zlInputTarget& file, int flags)
{
    const zlProjectFolder* project = file.folder().get();
    if (!project)
        return ::open(QFile::encodeName(file.path()).constData(), flags);
    const zlReach reach = project->reach(file.nameInFolder());
    switch (reach.kind) {
    case zlREACH_WITHIN:
        return project->openFile(reach.name, flags & ~O_NOFOLLOW);
    case zlREACH_OUT:
        // A name that climbs out of the folder by itself is no file of the project, nor the
        // user's link.
        if (!reach.throughLink) {
            errno = EXDEV;
            return -1;
        }
        return ::open(QFile::encodeName(reach.reached).constData(), flags);
    case zlREACH_LOOP:
        errno = ELOOP;
        return -1;
    case zlREACH_BLOCKED:
        break;
    }
    errno = reach.error != 0 ? reach.error : EIO;
    return -1;
}

} // namespace

int zlOpenFoundFile(const zlInputTarget& file, zlFoundLinks links, struct stat& status, zlFoundFile& found)
{
    const bool followLinks = links == zlLINKS_FOLLOWED;
    struct stat link = {};
    if (!followLinks) {
        if (!zlStatFile(file, link)) {
            found = errno == ENOENT || errno == ENOTDIR ? zlFOUND_MISSING
                    : errno == ELOOP                    ? zlFOUND_NOT_A_FILE
                                                        : zlFOUND_UNREADABLE;
            return -1;
        }
        if (!S_ISREG(link.st_mode)) {
            found = zlFOUND_NOT_A_FILE;
            return -1;
        }
    }
    // Neither a link put there since, nor a pipe, stops the open.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    const int fd = followLinks ? openFollowing(file, flags) : zlOpenToRead(file, flags | O_NOFOLLOW);
    if (fd < 0) {
        found = errno == ELOOP                        ? zlFOUND_NOT_A_FILE
                : errno == ENOENT || errno == ENOTDIR ? zlFOUND_MISSING
                                                      : zlFOUND_UNREADABLE;
        return -1;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        found = zlFOUND_NOT_A_FILE;
        return -1;
    }
    found = zlFOUND_READ;
    return fd;
}

zlFoundFile zlReadFoundFile(const zlInputTarget& file, zlFoundLinks links, qint64 maxSize, QByteArray& bytes)
{
    bytes.clear();
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFile(file, links, status, found);
    if (fd < 0)
        return found;
    if (status.st_size > maxSize) {
        ::close(fd);
        return zlFOUND_TOO_LARGE;
    }
    // The size is read again as the bytes come: a file that grows meanwhile is cut at the limit.
    bool tooLarge = false;
    const bool read = zlReadDescriptor(fd, static_cast<int>(qMin<qint64>(maxSize, 1 << 16)) + 1,
                                       [&](const char* block, int size) {
                                           bytes.append(block, size);
                                           tooLarge = bytes.size() > maxSize;
                                           return !tooLarge;
                                       });
    const int error = errno;
    ::close(fd);
    if (read)
        return zlFOUND_READ;
    bytes.clear();
    errno = error;
    return tooLarge ? zlFOUND_TOO_LARGE : zlFOUND_UNREADABLE;
}

// Cache files read back through the reader of found files, and the names of those that cannot be
// caches removed with a line in the program log.
#include "cache_files.h"

#include "foundation/file_steps.h"
#include "foundation/input_files.h"
#include "foundation/log.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Removes the name: a folder only when empty, else it is moved aside beside it (it may hold what
// is not the program's). False with errno when neither can be done.
bool removeName(const QString& name)
{
    if (zlUnlinkInFolder(name))
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (zlRemoveFolderIn(name))
        return true;
    for (int n = 1; n < 100; ++n) {
        const QString aside =
            name + QStringLiteral(".moved-aside") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        struct stat taken = {};
        if (zlStatInFolder(aside, taken))
            continue;
        return zlRenameInFolder(name, aside);
    }
    errno = EEXIST;
    return false;
}

void dropName(const QString& name, const QString& what)
{
    const bool removed = removeName(name);
    const QString how = removed
                            ? QStringLiteral("it is removed and made again")
                            : QStringLiteral("it cannot be removed (") + zlSystemReason() + QLatin1Char(')');
    zlProgramLog().writeLine(QStringLiteral("The cache file ") + name + QLatin1Char(' ') + what +
                             QStringLiteral(": ") + how);
}

QString sizeText(qint64 size, qint64 minSize, qint64 maxSize)
{
    const QString expected = minSize == maxSize ? QStringLiteral("%1").arg(minSize)
                                                : QStringLiteral("%1 to %2").arg(minSize).arg(maxSize);
    return QStringLiteral("holds %1 bytes where %2 are expected").arg(size).arg(expected);
}

} // namespace

bool zlOpenCacheFile(QFile& file, const QString& name, qint64 minSize, qint64 maxSize)
{
    if (name.isEmpty())
        return false;
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFile(name, status, found);
    if (fd < 0) {
        if (found == zlFOUND_MISSING)
            return false;
        const int error = errno;
        struct stat at = {};
        QString what;
        if (found == zlFOUND_UNREADABLE)
            what = QStringLiteral("cannot be read (") + zlSystemReason(error) + QLatin1Char(')');
        else if (zlStatInFolder(name, at))
            what = QStringLiteral("is ") + zlFileKind(at) + QStringLiteral(", not a file of the program's");
        else
            what = QStringLiteral("is no regular file");
        dropName(name, what);
        return false;
    }
    if (status.st_size < minSize || status.st_size > maxSize) {
        ::close(fd);
        zlDropCacheFile(name, sizeText(status.st_size, minSize, maxSize), status.st_dev, status.st_ino);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool zlReadCacheFile(const QString& name, qint64 minSize, qint64 maxSize, QByteArray& bytes)
{
    bytes.clear();
    QFile file;
    if (!zlOpenCacheFile(file, name, minSize, maxSize))
        return false;
    // The size was checked on the descriptor; a file that grows meanwhile is read no further.
    bytes = file.read(std::min(maxSize, file.size()));
    if (bytes.size() < minSize) {
        bytes.clear();
        return false;
    }
    return true;
}

void zlDropCacheFile(const QString& name, const QString& why, quint64 device, quint64 inode)
{
    if (device != 0 || inode != 0) {
        struct stat now = {};
        // Another file took the name meanwhile: it is not the one found wanting.
        if (!zlStatInFolder(name, now) || quint64(now.st_dev) != device || quint64(now.st_ino) != inode)
            return;
    }
    dropName(name, why);
}

bool zlClearCacheName(const QString& name)
{
    struct stat status = {};
    if (name.isEmpty() || !zlStatInFolder(name, status) || S_ISREG(status.st_mode))
        return true;
    dropName(name,
             QStringLiteral("is ") + zlFileKind(status) + QStringLiteral(", not a file of the program's"));
    struct stat after = {};
    return !zlStatInFolder(name, after);
}

// Input files opened through the reader of found files, following the user's links.
#include "foundation/input_files.h"

#include "foundation/file_steps.h"
#include "foundation/writer_files.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The mode asked for, for reading only.
QIODevice::OpenMode readingMode(QIODevice::OpenMode mode)
{
    // Append and Truncate imply writing, so they are cleared along with WriteOnly. ReadWrite
    // becomes ReadOnly, while flags such as Text are kept.
    const QIODevice::OpenMode writing = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Truncate;
    return (mode | QIODevice::ReadOnly) & ~writing;
}

QString notAFile(const QString& name)
{
    // Looks the name up again, after the failed open. If it is gone or has become a regular file
    // by then, the answer is empty and the general wording is used.
    const QString why = zlNotAnInputFile(name);
    return why.isEmpty() ? QStringLiteral("it is not a regular file") : why;
}

} // namespace

bool zlOpenInputFile(QFile& file, const QString& name, QIODevice::OpenMode mode, QString* why)
{
    // The program's built-in resources are no files of the system: Qt reads them.
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1String("qrc:"))) {
        file.setFileName(name);
        const bool opened = file.open(readingMode(mode));
        if (!opened && why)
            *why = QStringLiteral("no such resource");
        return opened;
    }
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    // An empty name is not looked up; found keeps its initial value, so the reason given is "no
    // such file".
    const int fd = name.isEmpty() ? -1 : zlOpenFoundFile(name, status, found, true);
    if (fd < 0) {
        // Saved at once, because building the text below may change errno; it is put back before
        // returning, for callers that read it.
        const int error = errno;
        if (why)
            *why = found == zlFOUND_MISSING ? QStringLiteral("no such file")
                   : found == zlFOUND_NOT_A_FILE
                       ? notAFile(name)
                       : QStringLiteral("it cannot be read (") + zlSystemReason(error) + QLatin1Char(')');
        errno = error;
        return false;
    }
    // From here the QFile owns the descriptor and closes it with itself; if the open fails, it is
    // closed here. The name is not handed to the QFile on this path, unlike for a resource.
    if (!file.open(fd, readingMode(mode), QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("it cannot be read");
        return false;
    }
    return true;
}

QString zlNotAnInputFile(const QString& name)
{
    struct stat status = {};
    // stat() follows links, so a link to a folder is reported as a folder. An empty answer also
    // covers a name that cannot be looked up, so it does not prove that a regular file exists.
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &status) != 0 ||
        S_ISREG(status.st_mode))
        return QString();
    return QStringLiteral("it is ") + zlFileKind(status) + QStringLiteral(", not a regular file");
}

QString zlFileKind(const struct stat& status)
{
    // Can only be true for a status taken with lstat() or its like; the one from
    // zlNotAnInputFile() describes the link's target.
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("a link");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("a socket");
    if (S_ISREG(status.st_mode))
        return QStringLiteral("a regular file");
    return QStringLiteral("something else");
}

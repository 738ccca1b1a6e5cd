// The program's own files: opened without following a link or waiting, and written only where a
// regular file of the running user stands.
#include "foundation/own_files.h"

#include "foundation/app_settings.h"
#include "foundation/file_steps.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

// Opening and judging work as a pair: the open itself refuses links and waiting, then the status
// of the opened descriptor goes through zlOwnFileRefusal, so the file checked is the very file
// handed back. A failed open uses the same check on the name to word its reason. The remaining
// functions settle names: the home folder feeds the temp folder, and a held project folder decides
// how a file is reached.
QString zlNotRegularFileWords(const struct stat& status)
{
    return QStringLiteral("it is ") + zlFileKind(status) + QStringLiteral(", not a regular file");
}

QString zlHardLinksWords(nlink_t names)
{
    return QStringLiteral("it is a file of %1 names (hard links)").arg(names);
}

QString zlOwnFileRefusal(const struct stat& standing)
{
    // The type comes first because a folder commonly has a link count above 1 and would otherwise
    // be described as hard links.
    if (!S_ISREG(standing.st_mode))
        return zlNotRegularFileWords(standing);
    if (standing.st_uid != ::geteuid())
        return QStringLiteral("it is a file of another user (%1)").arg(zlUserName(standing.st_uid));
    // A second name may be anybody's hard link to a file of this user's elsewhere.
    if (standing.st_nlink > 1)
        return zlHardLinksWords(standing.st_nlink);
    return QString();
}

int zlOpenOwnFile(const zlFileTarget& file, int flags, zlOwnFileRefused* refused)
{
    // With O_NONBLOCK, opening a pipe write-only with no reader fails with ENXIO instead of
    // hanging.
    const int fd = zlOpenTarget(file, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (refused) {
            // What the open met, named as what stands there where the status tells it.
            struct stat standing = {};
            const bool seen = (error == ELOOP || error == ENXIO || error == EISDIR || error == EMLINK) &&
                              zlStatFile(file, standing);
            refused->words = seen ? zlOwnFileRefusal(standing) : QString();
            refused->standing = !refused->words.isEmpty();
            // The name may have changed since the open, so a status that now gives no refusal
            // falls back to the saved error.
            if (!refused->standing)
                refused->words = zlSystemReason(error);
        }
        errno = error;
        return -1;
    }
    struct stat opened = {};
    const bool looked = ::fstat(fd, &opened) == 0;
    const QString why = looked ? zlOwnFileRefusal(opened) : zlSystemReason();
    if (looked && why.isEmpty())
        return fd;
    ::close(fd);
    if (refused) {
        refused->words = why;
        refused->standing = looked;
    }
    // Set after close, which may itself change errno.
    errno = looked ? EPERM : EIO;
    return -1;
}

QString zlHomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QFile::decodeName(home);
    struct passwd entry = {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // A missing account entry also returns 0, with found left null.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return QString();
}

QString zlSettingsTempFolder()
{
    const QString path = zlAppSettings()->value(QStringLiteral("Temp path")).toString();
    if (!path.isEmpty())
        return path;
    const QString home = zlHomeFolder();
    // Without a home, a bare relative "zelt" is never returned.
    return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral("zelt"));
}

zlFileTarget zlOwnFileOf(const zlProjectFolder* held, const QString& name)
{
    QString relative;
    // An empty relative name means the folder itself, which is no file in it.
    if (held && zlNameInside(*held, name, relative) && !relative.isEmpty())
        return held->file(relative);
    return zlOwnPath(name);
}

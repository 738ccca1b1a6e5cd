// Failure words of writes: the file's name and the reason in the system's words, and the words for
// a file that stands where a folder is needed.
#include "write_failure_text.h"

#include "file_bytes.h"
#include "file_steps.h"
#include "foundation/outside_path.h"
#include "foundation/write_failures.h"
#include "project_folder.h"
#include "shown_text.h"
#include "writer_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Turns failed writes into sentences for the user, and copies one file into another. The words
// come from two places: the failure this thread noted last, matched by file name, and what the
// system says of a path at the moment of asking. The noted reason must therefore be asked for on
// the thread that wrote, before another write fails there. Where a text has nothing to tell it is
// empty, and callers here test for that to leave a clause out.
QString zlCannotWriteText(const QString& fileName, const QString& shown)
{
    const QString reason = zlWriteFailureReason(fileName);
    return QStringLiteral("Cannot write ") + zlQuotedName(shown) +
           (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

bool zlCopyFile(const zlInputTarget& sourceFile, const zlFileTarget& target, QString* reason)
{
    const QString& source = sourceFile.path();
    auto unread = [&](int error) {
        if (reason)
            *reason = zlQuotedName(source) + QStringLiteral(" cannot be read: ") + zlSystemReason(error);
        return false;
    };
    // The source is read as a found file: a link the user made is followed, but only a regular
    // file is opened, and a pipe never holds the copy up.
    struct stat bits = {};
    zlFoundFile found = zlFOUND_MISSING;
    // Cleared first, so that a failure that sets no errno is told as EIO below and not with an
    // older call's error.
    errno = 0;
    const int fd = zlOpenFoundFile(sourceFile, zlLINKS_FOLLOWED, bits, found);
    if (fd < 0) {
        if (found == zlFOUND_NOT_A_FILE) {
            if (reason)
                *reason = zlQuotedName(source) + QStringLiteral(" cannot be read: it is not a regular file");
            return false;
        }
        return unread(errno != 0 ? errno : EIO);
    }
    QFile from;
    // Once opened, the QFile owns the descriptor and closes it on every way out; only the failed
    // open closes it by hand.
    if (!from.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return unread(EIO);
    }
    zlWholeFileWriter to(target, zlWRITE_SYNCED);
    // Pieces keep a large model out of memory.
    constexpr qint64 piece = 1 << 20;
    bool read = true;
    // A failed write ends the loop too, but its reason is told only after the commit below.
    while (to.reason().isEmpty() && !from.atEnd()) {
        errno = 0;
        const QByteArray bytes = from.read(piece);
        // An empty read alone is no failure; the file's error state must say so as well.
        if (bytes.isEmpty() && from.error() != QFileDevice::NoError) {
            read = false;
            break;
        }
        to.write(bytes);
    }
    // Leaves before the commit, so a source read only in part never becomes the target.
    if (!read)
        return unread(errno != 0 ? errno : EIO);
    if (!to.commit()) {
        if (reason)
            *reason = to.reason();
        return false;
    }
    // The copy takes the source's bits, given through its own descriptor.
    const int copy = zlOpenTarget(target, O_RDONLY | O_NONBLOCK);
    // Best effort: the bytes are committed by now, so a refusal here still counts as a copy made.
    // The mask drops the file type and keeps the rest: 0100644 gives 0644.
    if (copy >= 0) {
        struct stat made = {};
        if (::fstat(copy, &made) == 0 && S_ISREG(made.st_mode))
            ::fchmod(copy, bits.st_mode & 07777);
        ::close(copy);
    }
    return true;
}

QString zlReadOnlyFolderText(const QString& fileName, const QString& reason)
{
    // The refusal is known by its words, since only text arrives here; a reason with more after
    // those words still matches.
    const int refusals[] = {EACCES, EPERM, EROFS};
    bool refused = false;
    for (const int error : refusals)
        refused = refused || reason.startsWith(zlSystemReason(error));
    const int cut = fileName.lastIndexOf(QLatin1Char('/'));
    if (!refused || cut < 0)
        return QString();
    // "/a/b.stl" gives "/a", "/b.stl" gives "/", and a bare "b.stl" has already returned empty.
    const QString folder = cut == 0 ? QStringLiteral("/") : fileName.left(cut);
    errno = 0;
    // Asked afresh, because the refusal may have concerned the file alone; a folder that is
    // missing fails with another errno and gets no words.
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0 ||
        (errno != EACCES && errno != EPERM && errno != EROFS))
        return QString();
    return QStringLiteral("the folder ") + zlQuotedName(folder) + QStringLiteral(" is read-only");
}

QString zlFileInTheWayOfFolder(const QString& folder)
{
    if (folder.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString reached;
    // Walks down from the root: for "/a/b/c" with a file at "/a/b", "/a" passes and "/a/b" is
    // named. A part that cannot be looked up ends the walk.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        reached += QLatin1Char('/') + part;
        struct stat status = {};
        if (::stat(QFile::encodeName(reached).constData(), &status) != 0)
            return QString();
        if (!S_ISDIR(status.st_mode))
            return zlQuotedName(reached) + QStringLiteral(" is a file, not a folder");
    }
    return QString();
}

QString zlHeldFolderPathNow(const zlProjectFolder& folder)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder.descriptor());
    QByteArray target(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
    // readlink neither ends the text with a zero nor reports a cut, so a filled buffer counts as a
    // path possibly cut short.
    if (n <= 0 || n >= target.size())
        return QString();
    target.truncate(static_cast<int>(n));
    // A path the system tells is absolute; a removed folder is told " (deleted)", and is nowhere.
    const QString path = QFile::decodeName(target);
    if (!path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1String(" (deleted)")))
        return QString();
    return path;
}

QString zlMovedFolderText(const zlProjectFolder& folder)
{
    const QString now = zlHeldFolderPathNow(folder);
    // Each piece fills its own %1 before they are joined, so a "%1" in the first folder's name is
    // not replaced by the second.
    return QStringLiteral("the folder %1 was moved or replaced since the project was opened; ")
               .arg(zlQuotedName(folder.path())) +
           (now.isEmpty() ? QStringLiteral("where the folder of the project open is now cannot be told")
                          : QStringLiteral("the project open is the one now in %1").arg(zlQuotedName(now)));
}

QString zlMovedFolderWayOut(const zlProjectFolder& folder)
{
    const QString now = zlHeldFolderPathNow(folder);
    return QStringLiteral("save it with Save As anywhere but in %1").arg(zlQuotedName(folder.path())) +
           (now.isEmpty() || now == folder.path() ? QString()
                                                  : QStringLiteral(" (in %1 too)").arg(zlQuotedName(now)));
}

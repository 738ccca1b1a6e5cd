// The program log and the claim of its file name.
#include "log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

zlLog& zlProgramLog()
{
    static zlLog log;
    return log;
}

namespace
{

// More processes than this starting in one second into one folder share the last name.
constexpr int kMostSuffixes = 1000;

// The lock file that claims a log name: in the system's temporary folder, named after a hash of
// the log's absolute path, so that the log's own folder gets no extra file.
QString claimName(const QString& logName)
{
    const QByteArray path = QFileInfo(logName).absoluteFilePath().toUtf8();
    return QDir(QDir::tempPath())
        .filePath("zelt_log_" + QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex() + ".lock");
}

// A claim is made empty and locked right after; one still empty is given this long to be locked
// before it counts as the claim of a process that ended in between.
constexpr time_t kEmptyClaimGrace = 60;

// Removes the claim file when no process holds it: its process ended (killed) without giving it
// up. A process holds its claim locked (flock) while it runs; the lock, not a process id,
// decides. The file lies in a folder that others write, so only a regular file of this user is
// taken, never through a link, and a pipe found there is never waited on. True when removed.
bool removeEndedClaim(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat found;
    bool ended = ::fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && found.st_uid == ::geteuid() &&
                 found.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ended && found.st_size == 0)
        ended = std::time(nullptr) - found.st_mtime > kEmptyClaimGrace;
    // The name may meanwhile stand for a newer claim (the locked file removed and made again).
    struct stat named;
    ended = ended && ::lstat(path.constData(), &named) == 0 && named.st_dev == found.st_dev &&
            named.st_ino == found.st_ino;
    ended = ended && ::unlink(path.constData()) == 0;
    ::close(fd);
    return ended;
}

// Removes the claims that ended runs of any log left in the temporary folder; a claim's name
// comes from a time of day, so no later run would take it over.
void removeEndedClaims()
{
    const QDir temp(QDir::tempPath());
    const QStringList names =
        temp.entryList({QStringLiteral("zelt_log_*.lock")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        removeEndedClaim(QFile::encodeName(temp.filePath(name)));
}

// Claims the name for this process: the claim file is made new, private (no other user can lock
// it and so stall a start), and locked. A claim left by a
// process that ended is removed and the name claimed again. The descriptor that holds the
// lock, or -1 with errno (EEXIST while another process holds the name).
int makeClaim(const QByteArray& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The process id is for whoever looks; the lock alone tells a live claim. The file is
            // empty only until it is locked, which tells it from the claim of an ended process.
            // Only a look at whether it ended can hold it meanwhile, and only for a moment.
            const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
            errno = 0;
            if (::flock(fd, LOCK_EX) != 0 ||
                ::write(fd, pid.constData(), static_cast<size_t>(pid.size())) != pid.size()) {
                const int error = errno == 0 || errno == EEXIST ? EIO : errno;
                ::unlink(path.constData());
                ::close(fd);
                errno = error;
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        if (!removeEndedClaim(path))
            break;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

zlLog::zlLog() = default;

zlLog::~zlLog()
{
    releaseClaim();
}

void zlLog::releaseClaim()
{
    if (m_claim < 0)
        return;
    // Removed while still locked, so that no other process takes the name in between and then
    // loses its own claim to this removal.
    ::unlink(m_claimName.constData());
    ::close(m_claim);
    m_claim = -1;
    m_claimName.clear();
}

void zlLog::reset()
{
    releaseClaim();
    m_fileName.clear();
}

void zlLog::startFile(const QString& folder)
{
    startFile(folder, QDateTime::currentDateTime());
}

void zlLog::startFile(const QString& folder, const QDateTime& now)
{
    // This log's own claim is given up first: a new name in the same second continues its file.
    releaseClaim();
    removeEndedClaims();
    const QString stem =
        folder + "/zelt_simulator_" + now.toString("hh-mm-ss") + "_" + now.toString("dd-MM-yyyy");
    for (int k = 1; k <= kMostSuffixes; ++k) {
        const QString name = stem + (k == 1 ? QString() : "_" + QString::number(k)) + ".log";
        m_fileName = name;
        const QByteArray claim = QFile::encodeName(claimName(name));
        const int fd = makeClaim(claim);
        if (fd >= 0) {
            m_claim = fd;
            m_claimName = claim;
            return;
        }
        if (errno != EEXIST)
            return; // no claim can be made here (temporary folder not writable): the plain name
    }
}

bool zlLog::writeLine(const QString& text)
{
    const QString name = m_fileName;
    if (name.isEmpty())
        return false;
    QFile file(name);
    // Append mode: an existing log is continued, never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes = text.toLatin1();
    bytes.append("\r\n", 2);
    file.write(bytes);
    file.close();
    return true;
}

// The program log and the claim of its file name.
#include "log.h"

#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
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
// decides. The file lies in a folder that others write, so only a regular file of this user with
// no second name is taken, never through a link, and a pipe found there is never waited on. True
// when removed.
bool removeEndedClaim(const QString& path)
{
    return zlRemoveLeftover(nullptr, path, [](const struct stat& found) {
        return found.st_uid == ::geteuid() && found.st_nlink == 1 &&
               (found.st_size > 0 || std::time(nullptr) - found.st_mtime > kEmptyClaimGrace);
    });
}

// Removes the claims that ended runs of any log left in the temporary folder; a claim's name
// comes from a time of day, so no later run would take it over.
void removeEndedClaims()
{
    const QDir temp(QDir::tempPath());
    const QStringList names =
        temp.entryList({QStringLiteral("zelt_log_*.lock")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        removeEndedClaim(temp.filePath(name));
}

// Claims the name for this process: the claim file is made new, private (no other user can lock
// it and so stall a start), and locked. A claim left by a process that ended is removed and the
// name claimed again. The descriptor that holds the lock, or -1 with errno (EEXIST while another
// process holds the name).
int makeClaim(const QString& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The lock is waited for: only a look at whether an empty claim ended can hold it
        // meanwhile, and only for a moment.
        const int fd = zlMakeLockedFile(nullptr, path, LOCK_EX);
        if (fd >= 0) {
            // The process id is for whoever looks; the lock alone tells a live claim. The file is
            // empty only until it is locked, which tells it from the claim of an ended process.
            const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
            errno = 0;
            if (::write(fd, pid.constData(), static_cast<size_t>(pid.size())) != pid.size()) {
                const int error = errno == 0 || errno == EEXIST ? EIO : errno;
                zlUnlinkInFolder(nullptr, path);
                ::close(fd);
                errno = error;
                return -1;
            }
            return fd;
        }
        // Taken away between its making and its locking: the name is tried again.
        if (errno == EWOULDBLOCK)
            continue;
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
    closeFile();
    releaseClaim();
}

void zlLog::releaseClaim()
{
    if (m_claim < 0)
        return;
    // Removed while still locked, so that no other process takes the name in between and then
    // loses its own claim to this removal.
    // by name: the log's claim in the system's temporary folder, removed while locked
    ::unlink(m_claimName.constData());
    ::close(m_claim);
    m_claim = -1;
    m_claimName.clear();
}

void zlLog::closeFile()
{
    const std::lock_guard<std::mutex> guard(m_fileMutex);
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_refused = false;
}

void zlLog::reset()
{
    closeFile();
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
    closeFile();
    releaseClaim();
    removeEndedClaims();
    const QString stem =
        folder + "/zelt_simulator_" + now.toString("hh-mm-ss") + "_" + now.toString("dd-MM-yyyy");
    for (int k = 1; k <= kMostSuffixes; ++k) {
        const QString name = stem + (k == 1 ? QString() : "_" + QString::number(k)) + ".log";
        m_fileName = name;
        const QString claim = claimName(name);
        const int fd = makeClaim(claim);
        if (fd >= 0) {
            m_claim = fd;
            m_claimName = QFile::encodeName(claim);
            return;
        }
        if (errno != EEXIST)
            return; // no claim can be made here (temporary folder not writable): the plain name
    }
}

bool zlLog::writeLine(const QString& text)
{
    const std::lock_guard<std::mutex> guard(m_fileMutex);
    if (m_fileName.isEmpty() || m_refused)
        return false;
    // The file held is written for as long as it is the one at the name; one removed or moved away
    // meanwhile (a user who cleared the log) gives way to a new one at the name.
    struct stat named = {};
    if (m_file >= 0 && (::lstat(QFile::encodeName(m_fileName).constData(), &named) != 0 ||
                        named.st_dev != m_device || named.st_ino != m_inode)) {
        ::close(m_file);
        m_file = -1;
    }
    if (m_file < 0) {
        zlOwnFileRefused refusal;
        m_file = zlOpenOwnFile(zlOwnPath(m_fileName), O_WRONLY | O_CREAT | O_APPEND, &refusal);
        if (m_file < 0) {
            // A missing folder may be made yet; what stands at the name stays for the run.
            if (errno == ENOENT)
                return false;
            m_refused = true;
            const QByteArray line = "zelt: the program log " + QFile::encodeName(zlQuotedName(m_fileName)) +
                                    " is not written: " + refusal.words.toLocal8Bit() + "\n";
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
            return false;
        }
        struct stat opened = {};
        ::fstat(m_file, &opened);
        m_device = opened.st_dev;
        m_inode = opened.st_ino;
    }
    const QByteArray latin = text.toLatin1();
    QByteArray bytes;
    bytes.reserve(latin.size() + 2);
    for (const char ch : latin) {
        const auto u = static_cast<unsigned char>(ch);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            bytes += escaped;
        } else {
            bytes += ch;
        }
    }
    bytes.append("\r\n", 2);
    // Written past the writers' test hook: a test that fails a write step still reads the log.
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_file, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

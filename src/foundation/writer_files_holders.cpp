// Who holds a lock that a wait is for: the kernel's table of locks (/proc/locks) names each holder's
// process, its status file the process's user, and the records this program's holds keep in the
// system's temporary folder which save or read of which project it is.
#include "foundation/writer_files_holders.h"

#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

const QByteArray kRecordHead = QByteArrayLiteral("zelt lock holder");
// A record is a few lines; anything longer is none.
constexpr int kRecordLimit = 4096;

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// One lock as the kernel lists it: the process that took it (0 or less: one the kernel does not
// name), whether it is exclusive, and the file it is on.
struct KernelLock {
    qint64 pid = 0;
    bool exclusive = false;
    quint64 major = 0;
    quint64 minor = 0;
    quint64 inode = 0;

    bool on(const struct stat& file) const
    {
        return major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
               inode == static_cast<quint64>(file.st_ino);
    }
    bool operator==(const KernelLock& o) const
    {
        return pid == o.pid && exclusive == o.exclusive && major == o.major && minor == o.minor &&
               inode == o.inode;
    }
};

// The locks in a text of the kernel's lines ("1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF",
// device numbers in hexadecimal), the lines of processes that wait for a lock ("1: -> FLOCK ...")
// left out.
QVector<KernelLock> parseLocks(const QByteArray& text)
{
    QVector<KernelLock> locks;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> t = line.simplified().split(' ');
        if (t.size() < 6 || t.at(1) == "->")
            continue;
        const QList<QByteArray> id = t.at(5).split(':');
        if (id.size() != 3)
            continue;
        KernelLock lock;
        bool ok[4] = {};
        lock.pid = t.at(4).toLongLong(&ok[0]);
        lock.major = id.at(0).toULongLong(&ok[1], 16);
        lock.minor = id.at(1).toULongLong(&ok[2], 16);
        lock.inode = id.at(2).toULongLong(&ok[3]);
        lock.exclusive = t.at(3) == "WRITE";
        if (ok[0] && ok[1] && ok[2] && ok[3])
            locks.append(lock);
    }
    return locks;
}

QByteArray readAllOf(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every lock the kernel lists now.
QVector<KernelLock> kernelLocks()
{
    return parseLocks(readAllOf(QStringLiteral("/proc/locks")));
}

// The locks held through this process's own open file (its descriptor's own, not another's).
QVector<KernelLock> ownLocks(int fd)
{
    QByteArray text;
    for (const QByteArray& line : readAllOf(QStringLiteral("/proc/self/fdinfo/%1").arg(fd)).split('\n'))
        if (line.startsWith("lock:"))
            text += line.mid(5) + '\n';
    return parseLocks(text);
}

// The locks on the file that processes other than through the open file own hold, one for each
// process (the strongest), in the order the kernel lists them.
QVector<KernelLock> holdersOf(const struct stat& file, const QVector<KernelLock>& locks,
                              QVector<KernelLock> own)
{
    QVector<KernelLock> holders;
    for (const KernelLock& lock : locks) {
        if (!lock.on(file))
            continue;
        const int mine = own.indexOf(lock);
        if (mine >= 0) {
            own.remove(mine);
            continue;
        }
        bool seen = false;
        for (KernelLock& h : holders)
            if (h.pid > 0 && h.pid == lock.pid) {
                h.exclusive = h.exclusive || lock.exclusive;
                seen = true;
            }
        if (!seen)
            holders.append(lock);
    }
    return holders;
}

QString userName(uid_t uid)
{
    struct passwd entry = {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// The user a process runs for: its real user as its status file says, else the owner of its
// folder in /proc; "unknown" when neither can be read.
QString processUser(qint64 pid)
{
    for (const QByteArray& line : readAllOf(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const uint uid = line.mid(4).simplified().split(' ').value(0).toUInt(&ok);
            if (ok)
                return userName(uid);
        }
    struct stat status = {};
    if (::stat(encoded(QStringLiteral("/proc/%1").arg(pid)).constData(), &status) == 0)
        return userName(status.st_uid);
    return QStringLiteral("unknown");
}

// Whether the kernel names the lock's holder: a process that is there. The lock of a process that
// ended, held on by one it forked, still bears the ended one's number.
bool named(const KernelLock& lock)
{
    struct stat status = {};
    return lock.pid > 0 &&
           ::stat(encoded(QStringLiteral("/proc/%1").arg(lock.pid)).constData(), &status) == 0;
}

QString whoIs(qint64 pid)
{
    return QStringLiteral("user %1, process %2").arg(processUser(pid)).arg(pid);
}

// What a record of a hold says.
struct Record {
    bool save = false;
    QString project; // the project file's name in the folder
};

// The records that the process keeps of its holds of the folder and still holds (the kernel lists
// its lock on them), in the system's temporary folder.
QVector<Record> recordsOf(qint64 pid, const struct stat& folder, const QVector<KernelLock>& locks)
{
    QVector<Record> records;
    const QString temp = QDir::tempPath();
    QVector<zlFolderEntry> entries;
    if (pid <= 0 || !zlListFolder(zlFolderTargetIn(nullptr, temp), entries))
        return records;
    const QString prefix = QStringLiteral(".zl%1-").arg(pid);
    for (const zlFolderEntry& entry : qAsConst(entries)) {
        if (!S_ISREG(entry.mode) || !entry.name.startsWith(prefix) || !zlIsHolderRecordName(entry.name))
            continue;
        const int fd = ::open(encoded(temp + '/' + entry.name).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        bool held = false;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
            for (const KernelLock& lock : locks)
                held = held || (lock.pid == pid && lock.on(status));
        QByteArray text;
        if (held) {
            char buffer[kRecordLimit];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0)
                text = QByteArray(buffer, static_cast<int>(got));
        }
        ::close(fd);
        // "zelt lock holder", "folder <device> <inode>", "save" or "read", "project <name>".
        const QList<QByteArray> lines = text.split('\n');
        if (lines.size() < 4 || lines.at(0) != kRecordHead || !lines.at(3).startsWith("project "))
            continue;
        const QList<QByteArray> id = lines.at(1).split(' ');
        if (id.size() != 3 || id.at(0) != "folder" ||
            id.at(1).toULongLong() != static_cast<quint64>(folder.st_dev) ||
            id.at(2).toULongLong() != static_cast<quint64>(folder.st_ino))
            continue;
        records.append({lines.at(2) == "save", QString::fromUtf8(lines.at(3).mid(8))});
    }
    return records;
}

// The records of the holder that fit its lock: a save's for an exclusive lock, a read's for a shared
// one; all of them where none fits.
QVector<Record> fitting(const QVector<Record>& records, bool exclusive)
{
    QVector<Record> fit;
    for (const Record& r : records)
        if (r.save == exclusive)
            fit.append(r);
    return fit.isEmpty() ? records : fit;
}

QString joined(const QStringList& clauses)
{
    QStringList once;
    for (const QString& c : clauses)
        if (!once.contains(c))
            once.append(c);
    return once.join(QStringLiteral("; "));
}

// Removes the records that processes left when they ended without removing them (nobody holds
// them): this user's, and, for the superuser, everybody's.
void sweepRecords(const QString& temp)
{
    QVector<zlFolderEntry> entries;
    if (!zlListFolder(zlFolderTargetIn(nullptr, temp), entries))
        return;
    const uid_t self = ::geteuid();
    const auto mine = [self](uid_t owner) { return self == 0 || owner == self; };
    for (const zlFolderEntry& entry : qAsConst(entries))
        if (S_ISREG(entry.mode) && mine(entry.owner) && zlIsHolderRecordName(entry.name))
            zlRemoveLeftover(nullptr, temp + '/' + entry.name,
                             [&mine](const struct stat& status) { return mine(status.st_uid); });
}

} // namespace

bool zlIsHolderRecordName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.zl[0-9]{1,19}-[0-9]{1,10}\\.holder$"));
    return pattern.match(name).hasMatch();
}

zlHolderRecord::zlHolderRecord(const zlProjectFolder& folder, bool save, const QString& project)
{
    static std::atomic<unsigned> counter{0};
    const QString temp = QDir::tempPath();
    // What ended without removing its record is taken away first: a record stays no longer than
    // the next hold of any project.
    sweepRecords(temp);
    QString name;
    if (!folder.relativeOf(project, name))
        name = QFileInfo(project).fileName();
    const QByteArray text = kRecordHead + "\nfolder " + QByteArray::number(quint64(folder.device())) + ' ' +
                            QByteArray::number(quint64(folder.inode())) + '\n' +
                            (save ? QByteArrayLiteral("save") : QByteArrayLiteral("read")) + "\nproject " +
                            name.toUtf8() + '\n';
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString file = temp + QStringLiteral("/.zl%1-%2.holder").arg(::getpid()).arg(counter++);
        const int fd = zlMakeLockedFile(nullptr, file, LOCK_SH | LOCK_NB);
        if (fd < 0) {
            if (errno == EEXIST || errno == EWOULDBLOCK)
                continue;
            return;
        }
        // Every user who waits for the folder reads it.
        ::fchmod(fd, 0644);
        if (::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size()) {
            m_fd = fd;
            m_name = encoded(file);
            m_pid = ::getpid();
            return;
        }
        zlUnlinkInFolder(nullptr, file);
        ::close(fd);
        return;
    }
}

zlHolderRecord::~zlHolderRecord()
{
    if (m_fd < 0)
        return;
    // Removed only by the process that made it (a child forked meanwhile holds no record of its
    // own), while the name is still this record's.
    struct stat held = {};
    struct stat named = {};
    const zlFileTarget record = zlOutsidePath(QFile::decodeName(m_name));
    if (::fstat(m_fd, &held) == 0 && zlStatFile(record, named) && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino && m_pid == ::getpid())
        zlRemoveFile(record);
    ::close(m_fd);
}

QString zlFolderHolderWords(const zlProjectFolder& folder, const QString& project)
{
    struct stat status = {};
    const QVector<KernelLock> locks = kernelLocks();
    QStringList clauses;
    if (::fstat(folder.descriptor(), &status) == 0) {
        QString waiter;
        if (!folder.relativeOf(project, waiter))
            waiter = QFileInfo(project).fileName();
        for (const KernelLock& holder : holdersOf(status, locks, ownLocks(folder.descriptor()))) {
            if (!named(holder))
                continue;
            const QVector<Record> records = fitting(recordsOf(holder.pid, status, locks), holder.exclusive);
            if (records.isEmpty())
                clauses << QStringLiteral("another process (%1) holds a lock on the project folder; it is no "
                                          "save or open of this program")
                               .arg(whoIs(holder.pid));
            for (const Record& r : records) {
                const QString named = folder.path() + '/' + r.project;
                if (!r.save)
                    clauses << QStringLiteral(
                                   "An open of %1 (or a copy of it by Save As) is reading its files (%2)")
                                   .arg(named, whoIs(holder.pid));
                else
                    clauses << (r.project == waiter ? QStringLiteral("Another save of %1 is under way (%2)")
                                                    : QStringLiteral("A save of %1 is under way (%2)"))
                                   .arg(named, whoIs(holder.pid));
            }
        }
    }
    if (clauses.isEmpty())
        return QStringLiteral("another process holds a lock on the project folder; the kernel does not tell "
                              "which one");
    return joined(clauses);
}

QString zlJournalHolderWords(const zlProjectFolder* folder, const QString& journal, const QString& project,
                             bool inPrivate)
{
    struct stat status = {};
    struct stat home = {};
    const QVector<KernelLock> locks = kernelLocks();
    const bool found = zlStatInFolder(folder, journal, status);
    // The project's folder, whose saves keep the records.
    const bool homeKnown = folder
                               ? ::fstat(folder->descriptor(), &home) == 0
                               : ::stat(encoded(QFileInfo(project).absolutePath()).constData(), &home) == 0;
    const QString underWay = QStringLiteral("Another save of %1 is under way").arg(project);
    QStringList clauses;
    for (const KernelLock& holder : found ? holdersOf(status, locks, {}) : QVector<KernelLock>()) {
        if (!named(holder))
            continue;
        bool save = inPrivate;
        if (!save && homeKnown)
            for (const Record& r : recordsOf(holder.pid, home, locks))
                save = save || r.save;
        if (save)
            clauses << underWay + QStringLiteral(" (%1)").arg(whoIs(holder.pid));
        else
            clauses << QStringLiteral("%1, a file of user %2 at the name of the journal of %3, is locked by "
                                      "another process (%4); it is no save of this program")
                           .arg(journal, userName(status.st_uid), project, whoIs(holder.pid));
    }
    if (!clauses.isEmpty())
        return joined(clauses);
    if (inPrivate)
        return underWay;
    return QStringLiteral("another process holds a lock on %1, at the name of the journal of %2; the kernel "
                          "does not tell which one")
        .arg(journal, project);
}

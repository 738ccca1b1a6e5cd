// Who holds a lock that a wait is for: the kernel's table of locks (/proc/locks) names the process
// that took each lock and how it holds it, the process's open files in /proc whether it holds it
// still, its status and name its user and program.
#include "foundation/lock_table.h"

#include "foundation/project_folder.h"
#include "foundation/shown_text.h"

#include <QFile>
#include <QStringList>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// The whole of a small file of /proc (a name in the folder open at folder, or AT_FDCWD); empty when it
// cannot be read.
QByteArray readProcAt(int folder, const QByteArray& name)
{
    QByteArray text;
    // by name: a file of /proc, which no user makes
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<int>(got));
    }
    ::close(fd);
    return text;
}

QByteArray readProc(const QByteArray& name)
{
    return readProcAt(AT_FDCWD, name);
}

QByteArray procOf(qint64 pid, const char* leaf)
{
    return "/proc/" + QByteArray::number(pid) + '/' + leaf;
}

// The locks held through an open file as its fdinfo text lists them ("lock:" lines, as the kernel's
// table gives them), and the id of the mount it lies on (-1 when not told).
QVector<zlKernelLock> locksOfOpenFile(const QByteArray& fdinfo, int& mountId)
{
    QByteArray text;
    mountId = -1;
    for (const QByteArray& line : fdinfo.split('\n')) {
        if (line.startsWith("lock:"))
            text += line.mid(5) + '\n';
        else if (line.startsWith("mnt_id:"))
            mountId = line.mid(7).trimmed().toInt();
    }
    return zlParseKernelLocks(text);
}

// The locks held through this process's own open file (its descriptor's own, not another's), and
// the id of the mount it lies on (-1 when not told).
QVector<zlKernelLock> ownLocks(int fd, int& mountId)
{
    return locksOfOpenFile(readProc("/proc/self/fdinfo/" + QByteArray::number(fd)), mountId);
}

// Whether one of the open files of the process holds one of the locks: false where the process is
// gone, its number another's now, or its open files are closed to this user (another user's, root's,
// one of his own the system keeps from being looked into).
bool heldThroughOpenFiles(qint64 pid, const QVector<zlKernelLock>& locks)
{
    // by name: a folder of /proc, which no user makes
    const int folder = ::open(procOf(pid, "fdinfo").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    DIR* entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return false;
    }
    bool held = false;
    while (!held) {
        const struct dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        int mountId = -1;
        for (const zlKernelLock& lock : locksOfOpenFile(readProcAt(folder, entry->d_name), mountId))
            if (locks.contains(lock))
                held = true;
    }
    ::closedir(entries);
    return held;
}

// The process whose open files hold one of the locks, among those this user may look into, other
// than the one already looked at (skip); 0 where none does. A lock outlives the process that took
// it in one it started (forked after the lock was taken), whose number the kernel's table does not
// give.
qint64 processHolding(const QVector<zlKernelLock>& locks, qint64 skip)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return 0;
    qint64 found = 0;
    while (found == 0) {
        const struct dirent* entry = ::readdir(processes);
        if (!entry)
            break;
        bool number = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
        if (!number || pid <= 0 || pid == skip)
            continue;
        if (heldThroughOpenFiles(pid, locks))
            found = pid;
    }
    ::closedir(processes);
    return found;
}

// The holders of the locks on the file that stop the lock asked for, the locks of own left out,
// one for each process (the strongest lock it holds), in the order the kernel lists them.
QVector<zlLockHolder> holdersOn(const struct stat& file, int mountId, bool exclusive,
                                QVector<zlKernelLock> own)
{
    quint32 mountMajor = major(file.st_dev);
    quint32 mountMinor = minor(file.st_dev);
    if (mountId >= 0)
        zlMountDevice(readProc("/proc/self/mountinfo"), mountId, mountMajor, mountMinor);
    QVector<zlLockHolder> holders;
    QVector<QVector<zlKernelLock>> locksOf; // the locks the table names each holder for
    for (const zlKernelLock& lock : zlParseKernelLocks(readProc("/proc/locks"))) {
        if (!zlLockIsOn(lock, file, mountMajor, mountMinor))
            continue;
        const int mine = own.indexOf(lock);
        if (mine >= 0) {
            own.remove(mine);
            continue;
        }
        // A shared lock stops only an exclusive one.
        if (!exclusive && !lock.exclusive)
            continue;
        bool seen = false;
        for (int k = 0; k < holders.size(); ++k)
            if (lock.pid > 0 && holders[k].pid == lock.pid) {
                holders[k].exclusive = holders[k].exclusive || lock.exclusive;
                locksOf[k].append(lock);
                seen = true;
            }
        if (seen)
            continue;
        zlLockHolder holder;
        holder.pid = lock.pid > 0 ? lock.pid : 0;
        holder.exclusive = lock.exclusive;
        holders.append(holder);
        locksOf.append({lock});
    }
    for (int k = 0; k < holders.size(); ++k) {
        zlLockHolder& h = holders[k];
        // The lock of a process that ended, held on by one it forked, still bears the ended one's
        // number, which another process may have now: a process is named only where its open files
        // hold the lock; else the one whose open files do, among those this user may look into.
        struct stat process = {};
        if (h.pid <= 0 || !heldThroughOpenFiles(h.pid, locksOf.at(k)))
            h.pid = processHolding(locksOf.at(k), h.pid);
        if (h.pid <= 0 || ::stat(procOf(h.pid, "").constData(), &process) != 0) {
            h.pid = 0;
            continue;
        }
        h.named = true;
        for (const QByteArray& line : readProc(procOf(h.pid, "status")).split('\n'))
            if (line.startsWith("Uid:")) {
                bool ok = false;
                const uint uid = line.mid(4).simplified().split(' ').value(0).toUInt(&ok);
                if (ok) {
                    h.uid = uid;
                    h.uidKnown = true;
                }
            }
        if (!h.uidKnown) {
            h.uid = process.st_uid;
            h.uidKnown = true;
        }
        QByteArray program = readProc(procOf(h.pid, "comm"));
        if (program.endsWith('\n'))
            program.chop(1);
        h.program = QString::fromLocal8Bit(program);
    }
    return holders;
}

// The clauses joined by "; ", each once.
QString joined(const QStringList& clauses)
{
    QStringList once;
    for (const QString& c : clauses)
        if (!once.contains(c))
            once.append(c);
    return once.join(QStringLiteral("; "));
}

} // namespace

QVector<zlKernelLock> zlParseKernelLocks(const QByteArray& text)
{
    QVector<zlKernelLock> locks;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> t = line.simplified().split(' ');
        if (t.size() < 6 || t.at(1) != "FLOCK")
            continue;
        const QList<QByteArray> id = t.at(5).split(':');
        if (id.size() != 3)
            continue;
        zlKernelLock lock;
        bool ok[4] = {};
        lock.pid = t.at(4).toLongLong(&ok[0]);
        lock.major = id.at(0).toUInt(&ok[1], 16);
        lock.minor = id.at(1).toUInt(&ok[2], 16);
        lock.inode = id.at(2).toULongLong(&ok[3]);
        lock.exclusive = t.at(3) == "WRITE";
        if (ok[0] && ok[1] && ok[2] && ok[3])
            locks.append(lock);
    }
    return locks;
}

bool zlMountDevice(const QByteArray& mountinfo, int mountId, quint32& major, quint32& minor)
{
    for (const QByteArray& line : mountinfo.split('\n')) {
        const QList<QByteArray> t = line.split(' ');
        if (t.size() < 3 || t.at(0).toInt() != mountId || t.at(0).isEmpty())
            continue;
        const QList<QByteArray> device = t.at(2).split(':');
        bool ok[2] = {};
        const quint32 mj = device.value(0).toUInt(&ok[0]);
        const quint32 mn = device.value(1).toUInt(&ok[1]);
        if (device.size() != 2 || !ok[0] || !ok[1])
            return false;
        major = mj;
        minor = mn;
        return true;
    }
    return false;
}

bool zlLockIsOn(const zlKernelLock& lock, const struct stat& file, quint32 mountMajor, quint32 mountMinor)
{
    if (lock.inode != static_cast<quint64>(file.st_ino))
        return false;
    return (lock.major == major(file.st_dev) && lock.minor == minor(file.st_dev)) ||
           (lock.major == mountMajor && lock.minor == mountMinor);
}

QVector<zlLockHolder> zlLockHoldersOf(int fd, bool exclusive)
{
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return {zlLockHolder()};
    int mountId = -1;
    const QVector<zlKernelLock> own = ownLocks(fd, mountId);
    return holdersOn(file, mountId, exclusive, own);
}

QVector<zlLockHolder> zlLockHoldersOfFile(int folderFd, const QByteArray& leaf, bool exclusive)
{
    struct stat file = {};
    if (::fstatat(folderFd, leaf.constData(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return {zlLockHolder()};
    int mountId = -1;
    ownLocks(folderFd, mountId);
    return holdersOn(file, mountId, exclusive, {});
}

QString zlHolderName(const zlLockHolder& holder)
{
    const QString user = holder.uidKnown ? zlUserName(holder.uid) : QStringLiteral("an unknown user");
    // The program's name is anybody's choice: quoted, so that a quote in it cannot close the quotes.
    if (holder.program.isEmpty())
        return QStringLiteral("process %1 of %2").arg(holder.pid).arg(user);
    return QStringLiteral("process %1 (%2) of %3").arg(holder.pid).arg(zlQuotedName(holder.program), user);
}

QString zlFolderHolderWords(const zlProjectFolder& folder, bool exclusive)
{
    QStringList clauses;
    const QVector<zlLockHolder> holders = zlLockHoldersOf(folder.descriptor(), exclusive);
    for (const zlLockHolder& holder : holders) {
        const QString how =
            holder.exclusive
                ? QStringLiteral("the project folder is locked exclusively, as a save locks it")
                : QStringLiteral("the project folder is locked shared, as an open reading the project's "
                                 "files locks it");
        clauses << how + (holder.named ? QStringLiteral(", by ") + zlHolderName(holder)
                                       : QStringLiteral("; ") + QLatin1String(zlUNNAMED_HOLDER));
    }
    return clauses.isEmpty()
               ? QStringLiteral("the project folder is locked; ") + QLatin1String(zlUNNAMED_HOLDER)
               : joined(clauses);
}

QString zlJournalHolderWords(const zlProjectFolder* folder, const QString& journal, const QString& project,
                             bool inPrivate)
{
    const QString shownJournal = zlQuotedName(journal);
    const QString shownProject = zlQuotedName(project);
    const QString underWay = QStringLiteral("Another save of %1 is under way").arg(shownProject);
    QVector<zlLockHolder> holders;
    struct stat status = {};
    QByteArray leaf;
    const int parent = zlOpenParentFolder(folder, journal, leaf);
    if (parent >= 0) {
        if (::fstatat(parent, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            holders = zlLockHoldersOfFile(parent, leaf, true);
        ::close(parent);
    }
    QStringList clauses;
    for (const zlLockHolder& holder : holders) {
        if (inPrivate) {
            if (holder.named)
                clauses << underWay + QStringLiteral(" (%1)").arg(zlHolderName(holder));
            continue;
        }
        const QString file = QStringLiteral("%1, a file of %2 at the name of the journal of %3, is locked ")
                                 .arg(shownJournal, zlUserName(status.st_uid), shownProject);
        const QString unnamed = QStringLiteral("; ") + QLatin1String(zlUNNAMED_HOLDER);
        if (holder.exclusive)
            clauses << file + QStringLiteral("exclusively, as a save locks its journal") +
                           (holder.named ? QStringLiteral(", by ") + zlHolderName(holder) : unnamed);
        else
            clauses << file + QStringLiteral("shared") +
                           (holder.named ? QStringLiteral(" by ") + zlHolderName(holder) : unnamed) +
                           QStringLiteral("; no save of this program locks its journal so");
    }
    if (!clauses.isEmpty())
        return joined(clauses);
    if (inPrivate)
        return underWay;
    return QStringLiteral("%1, at the name of the journal of %2, is locked; %3")
        .arg(shownJournal, shownProject, QLatin1String(zlUNNAMED_HOLDER));
}

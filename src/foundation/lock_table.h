// Who holds a lock that a wait is for, as the kernel says: its table of locks (/proc/locks) names
// the process that took each lock and how, the process's open files whether it holds it still, its
// status its user and its program. Nothing else is taken in: no word of a holder's own, and nothing
// read from a folder others write.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <sys/types.h>

class zlProjectFolder;

// One lock of the kernel's table: the process that took it (0 or less: one the kernel does not
// name), whether it is exclusive, and the file it is on, by the device the kernel names it with
// (the device of the file system's super block, which differs from what stat says on btrfs) and
// its inode.
struct zlKernelLock {
    qint64 pid = 0;
    bool exclusive = false;
    quint32 major = 0;
    quint32 minor = 0;
    quint64 inode = 0;
    bool operator==(const zlKernelLock& o) const
    {
        return pid == o.pid && exclusive == o.exclusive && major == o.major && minor == o.minor &&
               inode == o.inode;
    }
};
// The locks of the kind this program takes (flock) in a text of the kernel's lines ("1: FLOCK
// ADVISORY WRITE 1234 fe:00:5678 0 EOF", device numbers in hexadecimal): a POSIX lock, a lease or
// an open file's lock blocks no flock here and is left out, as are the lines of processes waiting
// for a lock ("1: -> FLOCK ...").
QVector<zlKernelLock> zlParseKernelLocks(const QByteArray& text);
// The device (major, minor) of the mount of that id in a text of /proc/self/mountinfo ("36 35
// 0:45 / /data rw - btrfs /dev/loop0 rw"): the device the kernel names the files of that mount by
// in its table of locks. False when no line has that id.
bool zlMountDevice(const QByteArray& mountinfo, int mountId, quint32& major, quint32& minor);
// Whether the lock is on the file: the inode, and the device either as stat gives it or as the
// kernel names the file system of its mount (mountMajor, mountMinor).
bool zlLockIsOn(const zlKernelLock& lock, const struct stat& file, quint32 mountMajor, quint32 mountMinor);

// A process that holds a lock, as the kernel names it.
struct zlLockHolder {
    qint64 pid = 0; // 0: a holder the kernel names no process for to this user
    bool exclusive = false;
    bool named = false; // a process whose open files hold the lock, named as the holder
    uid_t uid = 0;
    bool uidKnown = false;
    QString program; // its name as the kernel gives it (/proc/<pid>/comm), empty when unread
};
// The holders of the locks on the file open at fd (or, with a name, on the file of that name in the
// folder open at fd) that stop a lock asked for: every lock for an exclusive one, an exclusive lock
// for a shared one. The locks of that very open file of this process are its own and left out; one
// entry for each process. The kernel's table keeps the number of the process that took a lock,
// which may have ended and left the lock to a process it started, its number taken since by
// another: a process is named only where one of its open files (/proc/<pid>/fdinfo, readable to this
// user) holds the lock; where the one the table gives does not, the process among those this user
// may look into whose open files hold it (his own that the taker started). A holder no such process
// is found for (another user's, root's, one of his own closed to being looked into, a lock taken on
// another machine that shares the folder) is an entry that is not named.
QVector<zlLockHolder> zlLockHoldersOf(int fd, bool exclusive);
QVector<zlLockHolder> zlLockHoldersOfFile(int folderFd, const QByteArray& leaf, bool exclusive);
// "process 1234 ("zelt") of alice": the process, its program quoted and its user by name, as
// zlUserName names him; each name from the system shown as data.
QString zlHolderName(const zlLockHolder& holder);
// What the words say of a holder that is not named.
constexpr char zlUNNAMED_HOLDER[] = "a process the kernel does not name to you holds it";

// The words that name whoever holds the lock of the project's folder that a wait asks for
// (exclusive: a save's commit; shared: a read of the project's files), one clause for each process
// that stops it, joined by "; ", each saying how the kernel says it holds the lock and what such a
// lock is in this program:
// - "the project folder is locked exclusively, as a save locks it, by process N ("zelt") of alice";
// - "the project folder is locked shared, as an open reading the project's files locks it, by
//   process N ("zelt") of alice";
// - where no process is named: "the project folder is locked exclusively, as a save locks it; a
//   process the kernel does not name to you holds it".
QString zlFolderHolderWords(const zlProjectFolder& folder, bool exclusive);

// The same for the lock of a journal at the name (its folder held, or null) that a save or an
// open waits for: a holder of a journal in this user's private state folder (inPrivate), which only
// his own saves write, is "Another save of <project> is under way (process N ("zelt") of alice)";
// any other is told as the file it holds: "<journal>, a file of bob at the name of the journal of
// <project>, is locked exclusively, as a save locks its journal, by process N ("flock") of bob"
// (where no process is named: "...; a process the kernel does not name to you holds it").
QString zlJournalHolderWords(const zlProjectFolder* folder, const QString& journal, const QString& project,
                             bool inPrivate);

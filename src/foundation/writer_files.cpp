// The writer's own files, each locked while its process runs, and the careful reading of found
// files: a leftover is judged by the lock it no longer holds, never by a process id.
#include "foundation/writer_files.h"

#include "foundation/file_steps.h"
#include "foundation/lock_table.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// The descriptors that hold the locks of this process's writer files, by name.
QMutex g_holdsLock;
QHash<QByteArray, int> g_holds;

void keepHold(const QByteArray& name, int fd)
{
    const QMutexLocker lock(&g_holdsLock);
    const auto it = g_holds.find(name);
    if (it != g_holds.end()) {
        ::close(it.value());
        g_holds.erase(it);
    }
    g_holds.insert(name, fd);
}

// Whether the open file is still the one at its name: a cleaner may have taken it away between
// its making and its locking.
bool stillNamed(const zlFileTarget& file, int fd)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && zlStatFile(file, named) &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool stillNamed(const zlProjectFolder* project, int fd, const QByteArray& name)
{
    return stillNamed(zlFoundFileTarget(project, QFile::decodeName(name)), fd);
}

// Locks the open file without waiting (how: LOCK_SH for a writer that holds it, LOCK_EX for a
// cleaner that takes it) and checks that it is still the file under its name. Writers share: two
// saves that keep a second name of one older file both hold it, and a cleaner's exclusive probe
// sees it held by either.
zlTaken lockStillNamed(const zlProjectFolder* project, int fd, const QByteArray& name, int how)
{
    const bool locked = zlLockFile(fd, how | LOCK_NB) == 0;
    // Only "would block" is a lock held; any other failure says the lock cannot be asked for here.
    if (!locked && errno == EWOULDBLOCK)
        return zlTAKE_HELD;
    if (!stillNamed(project, fd, name))
        return zlTAKE_CHANGED;
    return locked ? zlTAKEN : zlTAKEN_UNLOCKED;
}

} // namespace

namespace
{
// Makes a writer file at the names make gives (a new one for each try) and holds its lock: the
// locked descriptor, with the name it was made at; -1 with errno and an empty name when none is.
int createWriterFile(const std::function<int(const QByteArray& leaf, QByteArray& name)>& make,
                     QByteArray& name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray leaf = ".zl" + QByteArray::number(static_cast<qint64>(::getpid())) + '-' +
                                QByteArray::number(counter++) + ".tmp";
        const int fd = make(leaf, name);
        if (fd < 0) {
            // Taken away between its making and its locking: another name.
            if (errno != EEXIST && errno != EWOULDBLOCK)
                break;
            continue;
        }
        // The lock rides on a descriptor of its own too, so that the caller may close the one it
        // writes through.
        const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (hold >= 0) {
            keepHold(name, hold);
            return fd;
        }
        ::close(fd);
    }
    // A name not made here is none of this writer's to remove.
    const int error = errno;
    name.clear();
    errno = error;
    return -1;
}
} // namespace

int zlCreateWriterFile(const zlProjectFolder* project, const QByteArray& folder, QByteArray& name)
{
    return createWriterFile(
        [&](const QByteArray& leaf, QByteArray& made) {
            made = folder + leaf;
            return zlMakeLockedFile(project, QFile::decodeName(made), LOCK_SH | LOCK_NB);
        },
        name);
}

int zlCreateWriterFileNextTo(const zlFileTarget& file, std::optional<zlFileTarget>& made)
{
    made.reset();
    QByteArray name;
    const int fd = createWriterFile(
        [&](const QByteArray& leaf, QByteArray& at) {
            made = zlFileNextTo(file, QFile::decodeName(leaf));
            at = QFile::encodeName(made->path());
            return zlMakeLockedTarget(*made, LOCK_SH | LOCK_NB);
        },
        name);
    if (fd < 0)
        made.reset();
    return fd;
}

bool zlHoldWriterFile(const zlProjectFolder* project, const QByteArray& name)
{
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    zlTaken taken = zlTAKE_NONE;
    const int fd = zlTakeFoundFile(project, QFile::decodeName(name), LOCK_SH, status, found, taken);
    if (fd < 0)
        return false;
    if (taken != zlTAKEN) {
        ::close(fd);
        return false;
    }
    keepHold(name, fd);
    return true;
}

void zlReleaseWriterFile(const QByteArray& name)
{
    const QMutexLocker lock(&g_holdsLock);
    const auto it = g_holds.find(name);
    if (it == g_holds.end())
        return;
    ::close(it.value());
    g_holds.erase(it);
}

void zlHandOverWriterFile(const QByteArray& from, const QByteArray& to)
{
    const QMutexLocker lock(&g_holdsLock);
    const auto it = g_holds.find(from);
    if (it == g_holds.end())
        return;
    const int fd = it.value();
    g_holds.erase(it);
    const auto held = g_holds.find(to);
    if (held == g_holds.end()) {
        ::close(fd);
        return;
    }
    ::close(held.value());
    held.value() = fd;
}

bool zlWriterFileHeld(const zlProjectFolder* project, const QByteArray& name)
{
    const QMutexLocker lock(&g_holdsLock);
    const auto it = g_holds.constFind(name);
    return it != g_holds.constEnd() && stillNamed(project, it.value(), name);
}

bool zlIsWriterFileName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.zl[0-9]{1,19}-[0-9]{1,10}\\.tmp$"));
    return pattern.match(name).hasMatch();
}

zlFileTarget zlFoundFileTarget(const zlProjectFolder* project, const QString& name)
{
    if (project)
        return zlFileTargetIn(*project, name);
    return zlOutsidePath(name);
}

zlFileTarget zlFolderTargetIn(const zlProjectFolder* folder, const QString& name)
{
    return folder ? zlFolderTargetIn(*folder, name) : zlFileTarget(zlOutsidePath(name));
}

bool zlFileLockHeld(int fd)
{
    // Where the lock is carried by byte-range locks (a network file system), an exclusive lock
    // needs a descriptor open for writing: a probe through one open for reading only fails, and
    // that failure says nothing of a holder. Only "would block" is a lock held.
    if (zlLockFile(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    zlLockFile(fd, LOCK_UN);
    return false;
}

int zlOpenFoundFileToLock(const zlProjectFolder* project, const QString& fileName, struct stat& status,
                          zlFoundFile& found)
{
    const int fd = zlOpenFoundFile(zlFoundFileTarget(project, fileName), zlLINKS_REFUSED, status, found);
    if (fd < 0)
        return fd;
    // The same file again, open for writing where this user may: the descriptor an exclusive
    // lock needs on a network file system.
    const int writable = zlOpenInFolder(project, fileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    struct stat again = {};
    if (writable >= 0 && ::fstat(writable, &again) == 0 && again.st_dev == status.st_dev &&
        again.st_ino == status.st_ino) {
        ::close(fd);
        return writable;
    }
    if (writable >= 0)
        ::close(writable);
    return fd;
}

namespace
{

constexpr int kNoNamelessFile = -2;

// Makes the new file without a name (O_TMPFILE), locks it, then gives it the name (failing with
// EEXIST where something stands there), so that it appears already locked: a reader of the
// folder never finds it unlocked between its making and its locking and takes it for what a
// stopped save left. kNoNamelessFile where the file system makes no such file or it cannot be
// named so (no /proc): the caller makes it by name.
int makeLockedNameless(const zlFileTarget& file, int how)
{
    QByteArray leaf;
    const int parent = zlOpenParentOf(file, leaf);
    if (parent < 0)
        return kNoNamelessFile;
    const int fd = ::openat(parent, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(parent);
        return kNoNamelessFile;
    }
    // Nobody else can hold a file without a name: a refusal means no lock is carried here.
    if (zlLockFile(fd, how) != 0) {
        ::close(fd);
        ::close(parent);
        return kNoNamelessFile;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // by name: the open file itself, through its descriptor's name in /proc
    if (::linkat(AT_FDCWD, self, parent, leaf.constData(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        ::close(parent);
        errno = error;
        return error == EEXIST ? -1 : kNoNamelessFile;
    }
    ::close(parent);
    return fd;
}

} // namespace

int zlMakeLockedFile(const zlProjectFolder* project, const QString& name, int how)
{
    return zlMakeLockedTarget(zlFoundFileTarget(project, name), how);
}

int zlMakeLockedTarget(const zlFileTarget& file, int how)
{
    const int nameless = makeLockedNameless(file, how);
    if (nameless >= 0) {
        // A cleaner may have taken the file away the moment it was named.
        if (stillNamed(file, nameless))
            return nameless;
        ::close(nameless);
        errno = EWOULDBLOCK;
        return -1;
    }
    if (nameless == -1)
        return -1;
    const int fd = zlOpenTarget(file, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (zlLockFile(fd, how) != 0) {
        // Only another process's lock stops it: a file that nobody can lock here is nobody's.
        const int error = errno;
        if (error != EWOULDBLOCK && stillNamed(file, fd))
            zlRemoveFile(file);
        ::close(fd);
        errno = error;
        return -1;
    }
    // A cleaner may have taken the file away between its making and its locking.
    if (!stillNamed(file, fd)) {
        ::close(fd);
        errno = EWOULDBLOCK;
        return -1;
    }
    return fd;
}

int zlTakeFoundFile(const zlProjectFolder* project, const QString& name, int how, struct stat& status,
                    zlFoundFile& found, zlTaken& taken)
{
    taken = zlTAKE_NONE;
    const int fd = zlOpenFoundFileToLock(project, name, status, found);
    if (fd < 0)
        return -1;
    taken = lockStillNamed(project, fd, QFile::encodeName(name), how);
    if (taken == zlTAKEN || taken == zlTAKEN_UNLOCKED)
        return fd;
    ::close(fd);
    return -1;
}

bool zlRemoveLeftover(const zlProjectFolder* project, const QString& name,
                      const std::function<bool(const struct stat&)>& leftover)
{
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFileToLock(project, name, status, found);
    if (fd < 0)
        return false;
    // What the caller may not take is never locked, not even for a moment.
    const bool removed = leftover(status) &&
                         lockStillNamed(project, fd, QFile::encodeName(name), LOCK_EX) == zlTAKEN &&
                         zlUnlinkInFolder(project, name);
    ::close(fd);
    return removed;
}

int zlRemoveUnheldWriterFiles(const zlProjectFolder* project, const QStringList& folders,
                              const QSet<QString>& spared, bool ownOnly)
{
    const uid_t self = ::geteuid();
    int removed = 0;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        // A folder of the project is listed through it, a link at its name never followed; an
        // outside one (the state folder, the temporary folder) by its name, when that is no link.
        const zlFileTarget place = zlFolderTargetIn(project, folder);
        struct stat standing = {};
        if (!place.folder() &&
            (::lstat(QFile::encodeName(folder).constData(), &standing) != 0 || !S_ISDIR(standing.st_mode)))
            continue;
        QVector<zlFolderEntry> entries;
        if (!zlListFolder(place, entries))
            continue;
        const QDir dir(folder);
        for (const zlFolderEntry& entry : qAsConst(entries)) {
            if (S_ISDIR(entry.mode) || !zlIsWriterFileName(entry.name))
                continue;
            const QString path = dir.absoluteFilePath(entry.name);
            if (spared.contains(path))
                continue;
            if (zlRemoveLeftover(project, path, [&](const struct stat& status) {
                    return !ownOnly || status.st_uid == self;
                }))
                ++removed;
        }
    }
    return removed;
}

bool zlPrivateFolder(const QString& folder)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

QString zlWriterStateFolder(bool make)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.zelt");
    const QString folder = base + QStringLiteral("/interrupted-saves");
    if (!make)
        return folder;
    if (!QFileInfo::exists(folder)) {
        if (!zlMakeOutsideFolder(zlOutsidePath(folder)))
            return QString();
        // by name: the program's state folder, just made
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    return zlPrivateFolder(folder) ? folder : QString();
}

namespace
{

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

qint64 (*zlHeldWaitClock)() = steadyMilliseconds;

bool zlWaitForHeldFile(zlHolderWait& wait, const std::function<zlHeldTry()>& attempt,
                       const zlHolderWords& holder, QString* gaveUp)
{
    constexpr int kStepMilliseconds = 50;
    bool asked = false;
    // The wait's box goes on every way out.
    struct Over {
        zlHolderWait& wait;
        const bool& asked;
        ~Over()
        {
            if (asked)
                wait.over();
        }
    } over{wait, asked};
    // Who holds it is looked up again every second (one holder may follow another), not at every
    // try: the lookup reads the kernel's table of locks.
    constexpr int kAskMilliseconds = 1000;
    QString words;
    int askedAt = 0;
    // The wait is time on the clock since it began, not the sum of its sleeps: a box that processes
    // the window's events at every step (and the lookups) would otherwise stretch half a second of
    // sleeps to much more.
    qint64 start = zlHeldWaitClock();
    const auto since = [&start] {
        const qint64 elapsed = zlHeldWaitClock() - start;
        return elapsed < 0 ? 0 : elapsed > qint64(INT_MAX) ? INT_MAX : static_cast<int>(elapsed);
    };
    for (;;) {
        switch (attempt()) {
        case zlHELD_DONE:
            return true;
        case zlHELD_AGAIN:
            continue;
        case zlHELD_ANEW:
            start = zlHeldWaitClock();
            askedAt = 0;
            words.clear();
            continue;
        case zlHELD_BUSY:
            break;
        }
        const int waited = since();
        if (words.isEmpty() || waited - askedAt >= kAskMilliseconds) {
            words = holder();
            askedAt = waited;
        }
        // The first call of a wait says 0, however long the first try and lookup took: the hosts
        // note whom a wait is for there.
        const int told = asked ? waited : 0;
        asked = true;
        if (!wait.waitOn(words, told)) {
            if (gaveUp)
                *gaveUp = words + QStringLiteral(" (") + wait.givenUp(told) + QLatin1Char(')');
            return false;
        }
        // The next try at the next step of the clock.
        QThread::msleep(static_cast<unsigned long>(kStepMilliseconds - since() % kStepMilliseconds));
    }
}

zlFolderLockHold::zlFolderLockHold(zlHolderWait& wait, std::shared_ptr<zlProjectFolder> folder,
                                   bool exclusive)
    : m_folder(std::move(folder)), m_exclusive(exclusive)
{
    if (!m_folder) {
        m_taken = true;
        return;
    }
    // A shared hold waits only for a save's commit; an exclusive one for readers too; whoever holds
    // the folder's lock is named as the kernel names him.
    const zlHolderWords holder = [this] { return zlFolderHolderWords(*m_folder, m_exclusive); };
    m_taken = zlWaitForHeldFile(
        wait,
        [this] {
            switch (m_folder->tryLock(m_exclusive)) {
            case zlFOLDER_LOCKED:
                m_held = true;
                return zlHELD_DONE;
            case zlFOLDER_UNCARRIED:
                return zlHELD_DONE;
            case zlFOLDER_BUSY:
                break;
            }
            return zlHELD_BUSY;
        },
        holder, &m_whyNot);
}

zlFolderLockHold::~zlFolderLockHold()
{
    if (m_held)
        m_folder->unlock(m_exclusive);
}

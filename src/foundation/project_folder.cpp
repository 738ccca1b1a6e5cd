// The held project folders and the calls that reach names under them through the folder's
// descriptor, one real sub-folder after another, never following a link.
#include "foundation/project_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

struct zlProjectFolder::Held {
    QString path;
    int fd = -1;
    bool replaced = false; // the path names another folder since: a newer holder reaches that one
    ino_t space = 0;       // the mount name space the folder was opened in
    ~Held()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace
{

// The registry's lock is taken around a fork, so that a child never starts with it held by a
// thread it does not have (a writer of caches, say), which would block its every file step.
std::mutex g_heldLock;
const bool g_forkSafe = [] {
    ::pthread_atfork([] { g_heldLock.lock(); }, [] { g_heldLock.unlock(); }, [] { g_heldLock.unlock(); });
    return true;
}();

// The process's mount name space: a folder opened in another one does not see the mounts made
// since (a child that made its own), and is opened again from its path there.
ino_t mountSpace()
{
    struct stat status = {};
    return ::stat("/proc/self/ns/mnt", &status) == 0 ? status.st_ino : 0;
}
std::vector<std::weak_ptr<zlProjectFolder::Held>> g_held;

// The held folder whose path is the longest prefix of the clean name (or the name itself).
std::shared_ptr<zlProjectFolder::Held> heldFolderOf(const QString& clean)
{
    const ino_t space = mountSpace();
    const std::lock_guard<std::mutex> lock(g_heldLock);
    std::shared_ptr<zlProjectFolder::Held> best;
    for (const auto& weak : g_held) {
        auto held = weak.lock();
        if (!held || held->replaced || (best && held->path.size() <= best->path.size()))
            continue;
        // A folder removed meanwhile reaches nothing: names are taken as given again.
        struct stat status = {};
        if (::fstat(held->fd, &status) != 0 || status.st_nlink == 0)
            continue;
        if (held->space != space) {
            const int again =
                ::open(QFile::encodeName(held->path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat reopened = {};
            if (again < 0 || ::fstat(again, &reopened) != 0 || reopened.st_dev != status.st_dev ||
                reopened.st_ino != status.st_ino) {
                if (again >= 0)
                    ::close(again);
                continue;
            }
            ::dup3(again, held->fd, O_CLOEXEC);
            ::close(again);
            held->space = space;
        }
        if (clean == held->path || clean.startsWith(held->path + QLatin1Char('/')) ||
            (held->path == QStringLiteral("/") && clean.startsWith(held->path)))
            best = held;
    }
    return best;
}

int duplicate(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// The descriptor of the folder below the held one that the relative parts lead to, each opened
// without following a link. -1 with errno.
int walk(int top, const QStringList& parts)
{
    int at = duplicate(top);
    for (const QString& part : parts) {
        if (at < 0)
            return -1;
        const int next = ::openat(at, QFile::encodeName(part).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        errno = error;
        at = next;
    }
    return at;
}

QByteArray folderPartOf(const QByteArray& name)
{
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : name.left(slash);
}

QByteArray lastPartOf(const QByteArray& name)
{
    return name.mid(name.lastIndexOf('/') + 1);
}

std::atomic<zlLockCall> g_lockCall{nullptr};
std::atomic<zlFolderActHook> g_actHook{nullptr};

void acting(const char* act, const QString& name)
{
    if (const zlFolderActHook hook = g_actHook)
        hook(act, name);
}

// Closes the descriptor keeping errno.
void closeKeeping(int fd)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
}

} // namespace

zlProjectFolder::zlProjectFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        errno = ENOENT;
        return;
    }
    const QString path = zlCleanPath(folder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened = {};
    ::fstat(fd, &opened);
    const std::lock_guard<std::mutex> lock(g_heldLock);
    for (auto it = g_held.begin(); it != g_held.end();) {
        auto held = it->lock();
        if (!held) {
            it = g_held.erase(it);
            continue;
        }
        if (held->path == path && !held->replaced) {
            struct stat status = {};
            if (::fstat(held->fd, &status) == 0 && status.st_dev == opened.st_dev &&
                status.st_ino == opened.st_ino) {
                ::close(fd);
                m_held = held;
                return;
            }
            // The path names another folder now: its holders go on with theirs, new ones reach this.
            held->replaced = true;
        }
        ++it;
    }
    m_held = std::make_shared<Held>();
    m_held->path = path;
    m_held->fd = fd;
    m_held->space = mountSpace();
    g_held.push_back(m_held);
}

void zlHoldProjectFolder(const QString& folder)
{
    static QMutex lock;
    static std::unique_ptr<zlProjectFolder> current;
    auto next = std::make_unique<zlProjectFolder>(folder);
    const QMutexLocker hold(&lock);
    current = std::move(next);
}

zlProjectFolder::~zlProjectFolder() = default;

bool zlProjectFolder::isOpen() const
{
    return m_held != nullptr;
}

QString zlProjectFolder::path() const
{
    return m_held ? m_held->path : QString();
}

int zlProjectFolder::descriptor() const
{
    return m_held ? m_held->fd : -1;
}

QString zlCleanPath(const QString& name)
{
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

bool zlProjectFolderOf(const QString& name, QString& folder, QString& relative)
{
    if (name.isEmpty())
        return false;
    const QString clean = zlCleanPath(name);
    const auto held = heldFolderOf(clean);
    if (!held || clean == held->path)
        return false;
    folder = held->path;
    relative = clean.mid(held->path.size() + (held->path.endsWith(QLatin1Char('/')) ? 0 : 1));
    return true;
}

bool zlInsideProjectFolder(const QString& name)
{
    QString folder;
    QString relative;
    return zlProjectFolderOf(name, folder, relative);
}

bool zlReachedThroughFolder(const QString& name)
{
    return !name.isEmpty() && heldFolderOf(zlCleanPath(name)) != nullptr;
}

int zlOpenParentFolder(const QString& name, QByteArray& leaf)
{
    if (name.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QString clean = zlCleanPath(name);
    const auto held = heldFolderOf(clean);
    if (held && clean != held->path) {
        QStringList parts = clean.mid(held->path.size() + (held->path.endsWith(QLatin1Char('/')) ? 0 : 1))
                                .split(QLatin1Char('/'));
        leaf = QFile::encodeName(parts.takeLast());
        return walk(held->fd, parts);
    }
    const QByteArray raw = QFile::encodeName(name);
    leaf = lastPartOf(raw);
    if (leaf.isEmpty())
        leaf = ".";
    return ::open(folderPartOf(raw).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int zlOpenInFolder(const QString& name, int flags, mode_t mode)
{
    acting((flags & O_ACCMODE) == O_RDONLY ? "open" : "write", name);
    if (name.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    const QString clean = zlCleanPath(name);
    const auto held = heldFolderOf(clean);
    if (!held)
        return ::open(QFile::encodeName(name).constData(), flags | O_CLOEXEC, mode);
    if (clean == held->path) {
        if (flags & (O_WRONLY | O_RDWR | O_CREAT)) {
            errno = EISDIR;
            return -1;
        }
        return duplicate(held->fd);
    }
    QByteArray leaf;
    const int parent = zlOpenParentFolder(name, leaf);
    if (parent < 0)
        return -1;
    const int fd = ::openat(parent, leaf.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    closeKeeping(parent);
    return fd;
}

bool zlStatInFolder(const QString& name, struct stat& status)
{
    acting("stat", name);
    if (name.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const QString clean = zlCleanPath(name);
    const auto held = heldFolderOf(clean);
    if (!held)
        return ::lstat(QFile::encodeName(name).constData(), &status) == 0;
    if (clean == held->path)
        return ::fstat(held->fd, &status) == 0;
    QByteArray leaf;
    const int parent = zlOpenParentFolder(name, leaf);
    if (parent < 0)
        return false;
    const bool done = ::fstatat(parent, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    closeKeeping(parent);
    return done;
}

namespace
{

// Runs the call on the folder that holds the name's last part and that part.
bool atParent(const QString& name, const std::function<int(int, const char*)>& call)
{
    QByteArray leaf;
    const int parent = zlOpenParentFolder(name, leaf);
    if (parent < 0)
        return false;
    const bool done = call(parent, leaf.constData()) == 0;
    closeKeeping(parent);
    return done;
}

// Runs the call on the folders that hold the last parts of the two names and those parts.
bool atParents(const QString& first, const QString& second,
               const std::function<int(int, const char*, int, const char*)>& call)
{
    QByteArray firstLeaf;
    const int firstParent = zlOpenParentFolder(first, firstLeaf);
    if (firstParent < 0)
        return false;
    QByteArray secondLeaf;
    const int secondParent = zlOpenParentFolder(second, secondLeaf);
    const bool done = secondParent >= 0 &&
                      call(firstParent, firstLeaf.constData(), secondParent, secondLeaf.constData()) == 0;
    closeKeeping(firstParent);
    closeKeeping(secondParent);
    return done;
}

} // namespace

bool zlUnlinkInFolder(const QString& name)
{
    acting("unlink", name);
    return atParent(name, [](int parent, const char* leaf) { return ::unlinkat(parent, leaf, 0); });
}

bool zlRemoveFolderIn(const QString& name)
{
    acting("rmdir", name);
    return atParent(name,
                    [](int parent, const char* leaf) { return ::unlinkat(parent, leaf, AT_REMOVEDIR); });
}

bool zlMakeFolderIn(const QString& name, mode_t mode)
{
    acting("mkdir", name);
    return atParent(name, [mode](int parent, const char* leaf) { return ::mkdirat(parent, leaf, mode); });
}

bool zlRenameInFolder(const QString& from, const QString& to)
{
    acting("rename", from);
    return atParents(from, to, [](int fromParent, const char* fromLeaf, int toParent, const char* toLeaf) {
        return ::renameat(fromParent, fromLeaf, toParent, toLeaf);
    });
}

bool zlLinkInFolder(const QString& existing, const QString& name)
{
    acting("link", existing);
    return atParents(existing, name,
                     [](int existingParent, const char* existingLeaf, int nameParent, const char* nameLeaf) {
                         return ::linkat(existingParent, existingLeaf, nameParent, nameLeaf, 0);
                     });
}

QByteArray zlReadLinkInFolder(const QString& name)
{
    acting("readlink", name);
    QByteArray leaf;
    const int parent = zlOpenParentFolder(name, leaf);
    if (parent < 0)
        return QByteArray();
    QByteArray text(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(parent, leaf.constData(), text.data(), static_cast<size_t>(text.size()));
    closeKeeping(parent);
    if (n < 0)
        return QByteArray();
    if (n >= text.size()) {
        errno = ENAMETOOLONG;
        return QByteArray();
    }
    text.resize(static_cast<int>(n));
    return text;
}

bool zlEnsureOwnFolder(const QString& folder, QString* note)
{
    QByteArray leaf;
    const int parent = zlOpenParentFolder(folder, leaf);
    if (parent < 0)
        return false;
    struct stat status = {};
    bool ready = false;
    if (::fstatat(parent, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        ready = S_ISDIR(status.st_mode);
        if (!ready) {
            const char* what = S_ISLNK(status.st_mode)   ? "a link"
                               : S_ISREG(status.st_mode) ? "a file"
                                                         : "no folder";
            // Moved aside, not removed: what stands there may be the user's.
            QByteArray aside;
            bool moved = false;
            for (int n = 1; n < 100 && !moved; ++n) {
                aside = leaf + ".moved-aside" + (n > 1 ? "-" + QByteArray::number(n) : QByteArray());
                moved =
                    ::renameat2(parent, leaf.constData(), parent, aside.constData(), RENAME_NOREPLACE) == 0;
                if (!moved && errno != EEXIST)
                    break;
            }
            if (!moved) {
                closeKeeping(parent);
                return false;
            }
            if (note)
                *note =
                    QStringLiteral("%1 was %2, not a folder of the program's own; it was moved aside as %3")
                        .arg(folder, QLatin1String(what), QFile::decodeName(aside));
        }
    } else if (errno != ENOENT) {
        closeKeeping(parent);
        return false;
    }
    if (!ready)
        ready = ::mkdirat(parent, leaf.constData(), 0777) == 0 ||
                (errno == EEXIST && ::fstatat(parent, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISDIR(status.st_mode));
    closeKeeping(parent);
    return ready;
}

bool zlIsOwnFolderName(const QString& name)
{
    return name == QStringLiteral("calc_tmp") || name == QStringLiteral("calc_gap");
}

bool zlInOwnFolder(const QString& name)
{
    QString folder;
    QString relative;
    if (!zlProjectFolderOf(name, folder, relative))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    return parts.size() == 2 && zlIsOwnFolderName(parts.first());
}

void zlSetFolderActHook(zlFolderActHook hook)
{
    g_actHook = hook;
}

void zlSetLockCall(zlLockCall call)
{
    g_lockCall = call;
}

int zlLockFile(int fd, int operation)
{
    const zlLockCall call = g_lockCall;
    int locked;
    do
        locked = call ? call(fd, operation) : ::flock(fd, operation);
    while (locked != 0 && errno == EINTR);
    return locked;
}

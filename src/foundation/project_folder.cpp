// A folder held open and the acts on names relative to it, one real sub-folder after another, never
// following a link; the folders bound for the absolute-name adapters.
#include "foundation/project_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// Closes the descriptor keeping errno.
void closeKeeping(int fd)
{
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    errno = error;
}

// The parts of a relative name, without empty and "." parts.
QStringList partsOf(const QString& relative)
{
    QStringList parts;
    for (const QString& part : relative.split(QLatin1Char('/')))
        if (!part.isEmpty() && part != QStringLiteral("."))
            parts << part;
    return parts;
}

// Runs the call on the folder that holds the name's last part and that part.
template <typename Call> bool atParent(const zlProjectFolder& folder, const QString& relative, Call call)
{
    QByteArray leaf;
    const int parent = folder.openParent(relative, leaf);
    if (parent < 0)
        return false;
    const bool done = call(parent, leaf.constData()) == 0;
    closeKeeping(parent);
    return done;
}

// Runs the call on the folders that hold the last parts of the two names and those parts, each
// opened by openParent (a folder's own, or the adapters' for absolute names).
template <typename Open, typename Call>
bool atParents(Open openParent, const QString& first, const QString& second, Call call)
{
    QByteArray firstLeaf;
    const int firstParent = openParent(first, firstLeaf);
    if (firstParent < 0)
        return false;
    QByteArray secondLeaf;
    const int secondParent = openParent(second, secondLeaf);
    const bool done = secondParent >= 0 &&
                      call(firstParent, firstLeaf.constData(), secondParent, secondLeaf.constData()) == 0;
    closeKeeping(firstParent);
    closeKeeping(secondParent);
    return done;
}

} // namespace

std::shared_ptr<zlProjectFolder> zlProjectFolder::open(const QString& folder)
{
    if (folder.isEmpty()) {
        errno = ENOENT;
        return nullptr;
    }
    const QString path = zlCleanPath(folder);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0) {
        closeKeeping(fd);
        return nullptr;
    }
    std::shared_ptr<zlProjectFolder> held(new zlProjectFolder);
    held->m_path = path;
    held->m_fd = fd;
    held->m_device = opened.st_dev;
    held->m_inode = opened.st_ino;
    return held;
}

zlProjectFolder::~zlProjectFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool zlProjectFolder::stillAtPath() const
{
    struct stat now = {};
    return ::stat(QFile::encodeName(m_path).constData(), &now) == 0 && now.st_dev == m_device &&
           now.st_ino == m_inode;
}

zlFolderLockTry zlProjectFolder::tryLock(bool exclusive)
{
    const std::lock_guard<std::mutex> guard(m_lockMutex);
    int& holds = exclusive ? m_exclusiveHolds : m_sharedHolds;
    // Held already as strongly as asked: one more hold.
    if (m_exclusiveHolds > 0 || (!exclusive && m_sharedHolds > 0)) {
        ++holds;
        return zlFOLDER_LOCKED;
    }
    if (zlLockFile(m_fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
        ++holds;
        return zlFOLDER_LOCKED;
    }
    const int error = errno;
    // A conversion that failed may have let the shared lock go: it is taken again.
    if (exclusive && m_sharedHolds > 0)
        zlLockFile(m_fd, LOCK_SH | LOCK_NB);
    errno = error;
    if (error == EWOULDBLOCK)
        return zlFOLDER_BUSY;
    return zlFOLDER_UNCARRIED;
}

void zlProjectFolder::unlock(bool exclusive)
{
    const std::lock_guard<std::mutex> guard(m_lockMutex);
    int& holds = exclusive ? m_exclusiveHolds : m_sharedHolds;
    if (holds <= 0)
        return;
    --holds;
    if (m_exclusiveHolds > 0)
        return;
    if (m_sharedHolds > 0) {
        if (exclusive)
            zlLockFile(m_fd, LOCK_SH | LOCK_NB);
        return;
    }
    zlLockFile(m_fd, LOCK_UN);
}

bool zlProjectFolder::relativeOf(const QString& name, QString& relative) const
{
    if (name.isEmpty())
        return false;
    const QString clean = zlCleanPath(name);
    const QString prefix = m_path.endsWith(QLatin1Char('/')) ? m_path : m_path + QLatin1Char('/');
    if (!clean.startsWith(prefix) || clean.size() == prefix.size())
        return false;
    relative = clean.mid(prefix.size());
    return true;
}

int zlProjectFolder::openParent(const QString& relative, QByteArray& leaf) const
{
    QStringList parts = partsOf(relative);
    if (parts.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    leaf = QFile::encodeName(parts.takeLast());
    int at = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    for (const QString& part : qAsConst(parts)) {
        if (at < 0)
            return -1;
        const int next = ::openat(at, QFile::encodeName(part).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        closeKeeping(at);
        at = next;
    }
    return at;
}

int zlProjectFolder::openFile(const QString& relative, int flags, mode_t mode) const
{
    if (partsOf(relative).isEmpty()) {
        if (flags & (O_WRONLY | O_RDWR | O_CREAT)) {
            errno = EISDIR;
            return -1;
        }
        return ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    }
    QByteArray leaf;
    const int parent = openParent(relative, leaf);
    if (parent < 0)
        return -1;
    const int fd = ::openat(parent, leaf.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    closeKeeping(parent);
    return fd;
}

bool zlProjectFolder::status(const QString& relative, struct stat& status) const
{
    if (partsOf(relative).isEmpty())
        return ::fstat(m_fd, &status) == 0;
    return atParent(*this, relative, [&status](int parent, const char* leaf) {
        return ::fstatat(parent, leaf, &status, AT_SYMLINK_NOFOLLOW);
    });
}

QByteArray zlProjectFolder::readLink(const QString& relative) const
{
    QByteArray leaf;
    const int parent = openParent(relative, leaf);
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

bool zlProjectFolder::rename(const QString& from, const QString& to) const
{
    return atParents([this](const QString& n, QByteArray& leaf) { return openParent(n, leaf); }, from, to,
                     [](int fromParent, const char* fromLeaf, int toParent, const char* toLeaf) {
                         return ::renameat(fromParent, fromLeaf, toParent, toLeaf);
                     });
}

bool zlProjectFolder::remove(const QString& relative) const
{
    return atParent(*this, relative,
                    [](int parent, const char* leaf) { return ::unlinkat(parent, leaf, 0); });
}

bool zlProjectFolder::removeFolder(const QString& relative) const
{
    return atParent(*this, relative,
                    [](int parent, const char* leaf) { return ::unlinkat(parent, leaf, AT_REMOVEDIR); });
}

bool zlProjectFolder::makeFolder(const QString& relative, mode_t mode) const
{
    return atParent(*this, relative,
                    [mode](int parent, const char* leaf) { return ::mkdirat(parent, leaf, mode); });
}

bool zlProjectFolder::link(const QString& existing, const QString& name) const
{
    return atParents([this](const QString& n, QByteArray& leaf) { return openParent(n, leaf); }, existing,
                     name,
                     [](int existingParent, const char* existingLeaf, int nameParent, const char* nameLeaf) {
                         return ::linkat(existingParent, existingLeaf, nameParent, nameLeaf, 0);
                     });
}

bool zlProjectFolder::moveAside(const QString& relative, QString& chosen) const
{
    chosen.clear();
    QByteArray leaf;
    const int parent = openParent(relative, leaf);
    if (parent < 0)
        return false;
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString above = slash < 0 ? QString() : relative.left(slash + 1);
    bool moved = false;
    for (int n = 1; n < 100 && !moved; ++n) {
        const QByteArray aside = leaf + ".moved-aside" + (n > 1 ? "-" + QByteArray::number(n) : QByteArray());
        moved = ::renameat2(parent, leaf.constData(), parent, aside.constData(), RENAME_NOREPLACE) == 0;
        if (moved)
            chosen = above + QFile::decodeName(aside);
        else if (errno != EEXIST)
            break;
    }
    closeKeeping(parent);
    return moved;
}

namespace
{
void acting(const char* act, const QString& name);
} // namespace

bool zlProjectFolder::ensureOwnFolder(const QString& relative, QString& aside) const
{
    aside.clear();
    struct stat standing = {};
    if (status(relative, standing)) {
        if (S_ISDIR(standing.st_mode))
            return true;
        // Moved aside, not removed: what stands there may be the user's.
        if (!moveAside(relative, aside))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    acting("mkdir", m_path + QLatin1Char('/') + relative);
    if (makeFolder(relative, 0777))
        return true;
    const int error = errno;
    struct stat made = {};
    if (error == EEXIST && status(relative, made) && S_ISDIR(made.st_mode))
        return true;
    errno = error;
    return false;
}

zlReach zlProjectFolder::reach(const QString& relative) const
{
    zlReach reach;
    QStringList done;
    QStringList todo = partsOf(relative);
    auto outTo = [&](const QString& linkFolder, const QString& text) {
        reach.kind = zlREACH_OUT;
        const QString leads = QDir::cleanPath(
            text.startsWith(QLatin1Char('/')) ? text : m_path + QLatin1Char('/') + linkFolder + text);
        const QString real = QFileInfo(leads).canonicalFilePath();
        reach.reached = real.isEmpty() ? leads : real;
        return reach;
    };
    // As many links as the system follows in one name.
    int links = 0;
    QString lastLinkFolder;
    QString lastLinkText;
    while (!todo.isEmpty()) {
        const QString step = todo.takeFirst();
        if (step.isEmpty() || step == QStringLiteral("."))
            continue;
        if (step == QStringLiteral("..")) {
            if (done.isEmpty())
                return lastLinkText.isEmpty() ? outTo(QString(), QStringLiteral(".."))
                                              : outTo(lastLinkFolder, lastLinkText);
            done.removeLast();
            continue;
        }
        const QString name = (done + QStringList{step}).join(QLatin1Char('/'));
        struct stat standing = {};
        if (!status(name, standing)) {
            if (errno == ENOENT) {
                // Not there (yet): the name as it stands, which an act on it reports on its own.
                reach.name = (done + QStringList{step} + todo).join(QLatin1Char('/'));
                return reach;
            }
            reach.kind = zlREACH_BLOCKED;
            reach.error = errno;
            reach.name = name;
            return reach;
        }
        const QString linkFolder =
            done.isEmpty() ? QString() : done.join(QLatin1Char('/')) + QLatin1Char('/');
        if (S_ISLNK(standing.st_mode)) {
            const QString text = QFile::decodeName(readLink(name));
            // A link to a folder may lead anywhere: a part that something follows is a real folder.
            if (!todo.isEmpty())
                return outTo(linkFolder, text + QLatin1Char('/') + todo.join(QLatin1Char('/')));
            if (++links > 40) {
                reach.kind = zlREACH_LOOP;
                reach.error = ELOOP;
                reach.name = name;
                return reach;
            }
            lastLinkFolder = linkFolder;
            lastLinkText = text;
            if (text.startsWith(QLatin1Char('/'))) {
                // An absolute link stays inside when it names the folder by the path that reached it.
                const QString prefix = m_path.endsWith(QLatin1Char('/')) ? m_path : m_path + QLatin1Char('/');
                if (!text.startsWith(prefix))
                    return outTo(linkFolder, text);
                done.clear();
                todo = partsOf(text.mid(prefix.size()));
            } else {
                todo = partsOf(text);
            }
            continue;
        }
        if (!todo.isEmpty() && !S_ISDIR(standing.st_mode)) {
            reach.kind = zlREACH_BLOCKED;
            reach.error = ENOTDIR;
            reach.name = name;
            return reach;
        }
        done << step;
    }
    if (done.isEmpty()) {
        // The folder itself is no file of it.
        reach.kind = zlREACH_BLOCKED;
        reach.error = EISDIR;
        return reach;
    }
    reach.name = done.join(QLatin1Char('/'));
    return reach;
}

namespace
{

std::mutex g_boundLock;
// The bound folders, oldest first.
std::vector<std::shared_ptr<zlProjectFolder>> g_bound;
std::atomic<zlLockCall> g_lockCall{nullptr};
std::atomic<zlFolderActHook> g_actHook{nullptr};

void acting(const char* act, const QString& name)
{
    if (const zlFolderActHook hook = g_actHook)
        hook(act, name);
}

// The bound folder whose path is the longest prefix of the clean name (or the name itself); of
// two of one path, the newer.
std::shared_ptr<zlProjectFolder> boundFolderOfClean(const QString& clean)
{
    const std::lock_guard<std::mutex> lock(g_boundLock);
    std::shared_ptr<zlProjectFolder> best;
    for (auto it = g_bound.rbegin(); it != g_bound.rend(); ++it) {
        const QString& path = (*it)->path();
        if (best && path.size() <= best->path().size())
            continue;
        if (clean == path || clean.startsWith(path + QLatin1Char('/')) ||
            (path == QStringLiteral("/") && clean.startsWith(path)))
            best = *it;
    }
    return best;
}

// The bound folder that reaches the name and the name below it ("" for the folder itself).
std::shared_ptr<zlProjectFolder> reached(const QString& name, QString& relative)
{
    if (name.isEmpty())
        return nullptr;
    const QString clean = zlCleanPath(name);
    auto folder = boundFolderOfClean(clean);
    relative.clear();
    if (folder && clean != folder->path())
        folder->relativeOf(clean, relative);
    return folder;
}

QByteArray folderPartOf(const QByteArray& name)
{
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : name.left(slash);
}

// Runs the act through the bound folder that reaches the name, else on the name as given.
template <typename Held, typename Named> bool actOn(const QString& name, Held held, Named named)
{
    if (name.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    QString relative;
    const auto folder = reached(name, relative);
    return folder ? held(*folder, relative) : named(QFile::encodeName(name));
}

} // namespace

zlFolderBinding::zlFolderBinding(std::shared_ptr<zlProjectFolder> folder) : m_folder(std::move(folder))
{
    if (!m_folder)
        return;
    const std::lock_guard<std::mutex> lock(g_boundLock);
    g_bound.push_back(m_folder);
}

zlFolderBinding::~zlFolderBinding()
{
    if (!m_folder)
        return;
    const std::lock_guard<std::mutex> lock(g_boundLock);
    const auto it = std::find(g_bound.rbegin(), g_bound.rend(), m_folder);
    if (it != g_bound.rend())
        g_bound.erase(std::next(it).base());
}

void zlReopenBoundFoldersInMountSpace()
{
    const std::lock_guard<std::mutex> lock(g_boundLock);
    for (const auto& folder : g_bound) {
        const int again =
            ::open(QFile::encodeName(folder->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat reopened = {};
        if (again >= 0 && ::fstat(again, &reopened) == 0 && reopened.st_dev == folder->device() &&
            reopened.st_ino == folder->inode())
            ::dup3(again, folder->descriptor(), O_CLOEXEC);
        if (again >= 0)
            ::close(again);
    }
}

std::shared_ptr<zlProjectFolder> zlBoundFolderOf(const QString& name)
{
    return name.isEmpty() ? nullptr : boundFolderOfClean(zlCleanPath(name));
}

QString zlCleanPath(const QString& name)
{
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

bool zlProjectFolderOf(const QString& name, QString& folder, QString& relative)
{
    const auto held = reached(name, relative);
    if (!held || relative.isEmpty())
        return false;
    folder = held->path();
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
    return zlBoundFolderOf(name) != nullptr;
}

int zlOpenParentFolder(const QString& name, QByteArray& leaf)
{
    if (name.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    QString relative;
    const auto folder = reached(name, relative);
    if (folder && !relative.isEmpty())
        return folder->openParent(relative, leaf);
    const QByteArray raw = QFile::encodeName(name);
    leaf = raw.mid(raw.lastIndexOf('/') + 1);
    if (leaf.isEmpty())
        leaf = ".";
    return ::open(folderPartOf(raw).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int zlOpenInFolder(const QString& name, int flags, mode_t mode)
{
    acting((flags & O_ACCMODE) == O_RDONLY ? "open" : "write", name);
    int fd = -1;
    actOn(
        name,
        [&](const zlProjectFolder& f, const QString& relative) {
            return (fd = f.openFile(relative, flags, mode)) >= 0;
        },
        [&](const QByteArray& raw) { return (fd = ::open(raw.constData(), flags | O_CLOEXEC, mode)) >= 0; });
    return fd;
}

bool zlStatInFolder(const QString& name, struct stat& status)
{
    acting("stat", name);
    return actOn(
        name, [&](const zlProjectFolder& f, const QString& relative) { return f.status(relative, status); },
        [&](const QByteArray& raw) { return ::lstat(raw.constData(), &status) == 0; });
}

bool zlUnlinkInFolder(const QString& name)
{
    acting("unlink", name);
    return actOn(
        name, [](const zlProjectFolder& f, const QString& relative) { return f.remove(relative); },
        [](const QByteArray& raw) { return ::unlink(raw.constData()) == 0; });
}

bool zlRemoveFolderIn(const QString& name)
{
    acting("rmdir", name);
    return actOn(
        name, [](const zlProjectFolder& f, const QString& relative) { return f.removeFolder(relative); },
        [](const QByteArray& raw) { return ::rmdir(raw.constData()) == 0; });
}

bool zlMakeFolderIn(const QString& name, mode_t mode)
{
    acting("mkdir", name);
    return actOn(
        name,
        [mode](const zlProjectFolder& f, const QString& relative) { return f.makeFolder(relative, mode); },
        [mode](const QByteArray& raw) { return ::mkdir(raw.constData(), mode) == 0; });
}

bool zlRenameInFolder(const QString& from, const QString& to)
{
    acting("rename", from);
    return atParents(zlOpenParentFolder, from, to,
                     [](int fromParent, const char* fromLeaf, int toParent, const char* toLeaf) {
                         return ::renameat(fromParent, fromLeaf, toParent, toLeaf);
                     });
}

bool zlLinkInFolder(const QString& existing, const QString& name)
{
    acting("link", existing);
    return atParents(zlOpenParentFolder, existing, name,
                     [](int existingParent, const char* existingLeaf, int nameParent, const char* nameLeaf) {
                         return ::linkat(existingParent, existingLeaf, nameParent, nameLeaf, 0);
                     });
}

QByteArray zlReadLinkInFolder(const QString& name)
{
    acting("readlink", name);
    QByteArray text;
    actOn(
        name,
        [&](const zlProjectFolder& f, const QString& relative) {
            text = f.readLink(relative);
            return !text.isEmpty();
        },
        [&](const QByteArray& raw) {
            QByteArray buffer(PATH_MAX + 1, Qt::Uninitialized);
            const ssize_t n = ::readlink(raw.constData(), buffer.data(), static_cast<size_t>(buffer.size()));
            if (n < 0)
                return false;
            if (n >= buffer.size()) {
                errno = ENAMETOOLONG;
                return false;
            }
            text = buffer.left(static_cast<int>(n));
            return true;
        });
    return text;
}

bool zlMoveAsideInFolder(const QString& name, QString* chosen)
{
    acting("rename", name);
    QString relative;
    auto folder = reached(name, relative);
    QString within = relative;
    if (!folder || relative.isEmpty()) {
        // Outside any bound folder: within the folder that holds the name, reached by name.
        const QString clean = zlCleanPath(name);
        folder = zlProjectFolder::open(QFileInfo(clean).absolutePath());
        within = QFileInfo(clean).fileName();
        if (!folder)
            return false;
    }
    QString aside;
    if (!folder->moveAside(within, aside))
        return false;
    if (chosen)
        *chosen = folder->path() + QLatin1Char('/') + aside;
    return true;
}

const QVector<zlOwnFolderName>& zlOwnFolderNames()
{
    static const QVector<zlOwnFolderName> names = {
        {"calc_tmp", true}, {"calc_gap", true}, {"BestFit", false}, {"cfem", false}};
    return names;
}

QStringList zlProgramOnlyFolders()
{
    QStringList names;
    for (const zlOwnFolderName& own : zlOwnFolderNames())
        if (own.programOnly)
            names << QLatin1String(own.name);
    return names;
}

bool zlIsOwnFolderName(const QString& name)
{
    return zlProgramOnlyFolders().contains(name);
}

bool zlEnsureOwnFolder(const QString& folder, QString* note, QString* aside)
{
    QString relative;
    const auto held = reached(folder, relative);
    QString moved;
    bool ready = false;
    if (held && !relative.isEmpty()) {
        ready = held->ensureOwnFolder(relative, moved);
        if (!moved.isEmpty())
            moved = held->path() + QLatin1Char('/') + moved;
    } else {
        // Outside any bound folder: reached by name, as the caller gave it.
        const QString clean = zlCleanPath(folder);
        const auto parent = zlProjectFolder::open(QFileInfo(clean).absolutePath());
        ready = parent && parent->ensureOwnFolder(QFileInfo(clean).fileName(), moved);
        if (!moved.isEmpty())
            moved = QFileInfo(clean).absolutePath() + QLatin1Char('/') + moved;
    }
    if (aside)
        *aside = moved;
    if (note && !moved.isEmpty()) {
        struct stat standing = {};
        zlStatInFolder(moved, standing);
        const char* what = S_ISLNK(standing.st_mode)   ? "a link"
                           : S_ISREG(standing.st_mode) ? "a file"
                                                       : "no folder";
        *note = QStringLiteral("%1 was %2, not a folder of the program's own; it was moved aside as %3")
                    .arg(folder, QLatin1String(what), QFileInfo(moved).fileName());
    }
    return ready;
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

// A folder held open and the acts on names relative to it, one real sub-folder after another, never
// following a link; the adapters that act on absolute names through the folder handed to them.
#include "foundation/project_folder.h"

#include "foundation/shown_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <vector>

#include <dirent.h>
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
    return zlAtTwoParents([&](QByteArray& leaf) { return openParent(first, leaf); },
                          [&](QByteArray& leaf) { return openParent(second, leaf); }, call);
}

} // namespace

bool zlAtTwoParents(const std::function<int(QByteArray& leaf)>& openFirst,
                    const std::function<int(QByteArray& leaf)>& openSecond,
                    const std::function<int(int, const char*, int, const char*)>& call)
{
    QByteArray firstLeaf;
    const int firstParent = openFirst(firstLeaf);
    if (firstParent < 0)
        return false;
    QByteArray secondLeaf;
    const int secondParent = openSecond(secondLeaf);
    const bool done = secondParent >= 0 &&
                      call(firstParent, firstLeaf.constData(), secondParent, secondLeaf.constData()) == 0;
    closeKeeping(firstParent);
    closeKeeping(secondParent);
    return done;
}

namespace
{
void acting(const char* act, const QString& name);
} // namespace

std::shared_ptr<zlProjectFolder> zlProjectFolder::open(const QString& folder)
{
    if (folder.isEmpty()) {
        errno = ENOENT;
        return nullptr;
    }
    const QString path = zlCleanPath(folder);
    acting("hold", path);
    return held(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path);
}

std::shared_ptr<zlProjectFolder> zlProjectFolder::held(int fd, const QString& path)
{
    if (fd < 0)
        return nullptr;
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0) {
        closeKeeping(fd);
        return nullptr;
    }
    std::shared_ptr<zlProjectFolder> folder(new zlProjectFolder);
    folder->m_path = path;
    folder->m_fd = fd;
    folder->m_device = opened.st_dev;
    folder->m_inode = opened.st_ino;
    return folder;
}

namespace
{
// The real folder at the name below the folder opened anew, with a description (and so a place of
// its own in the listing) of its own, also for the folder itself: a copy of the folder's own
// descriptor would share its listing's place with every other copy.
int openListing(const zlProjectFolder& folder, const QString& relative)
{
    if (partsOf(relative).isEmpty())
        return ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder.openFile(relative, O_RDONLY | O_DIRECTORY);
}

// The listing of that folder, read from its start; null with errno. The caller closes it.
DIR* openStream(const zlProjectFolder& folder, const QString& relative)
{
    const int fd = openListing(folder, relative);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        closeKeeping(fd);
    return dir;
}
} // namespace

std::shared_ptr<zlProjectFolder> zlProjectFolder::folderAt(const QString& relative) const
{
    if (partsOf(relative).contains(QStringLiteral(".."))) {
        errno = EINVAL;
        return nullptr;
    }
    const QString below = partsOf(relative).join(QLatin1Char('/'));
    return held(openListing(*this, relative), below.isEmpty() ? m_path : m_path + QLatin1Char('/') + below);
}

bool zlProjectFolder::entries(const QString& relative, QVector<zlFolderEntry>& found) const
{
    found.clear();
    DIR* dir = openStream(*this, relative);
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat standing = {};
        if (name == "." || name == ".." ||
            ::fstatat(fd, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        found.append({QFile::decodeName(name), standing.st_mode, standing.st_uid});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const zlFolderEntry& a, const zlFolderEntry& b) {
        const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return true;
}

zlProjectFile zlProjectFolder::file(const QString& relative) const
{
    QString name;
    int error = 0;
    // A name that climbs out of the folder keeps its ".." parts, on which every act through the
    // folder fails.
    if (!resolvedName(relative, name, error))
        name = partsOf(relative).join(QLatin1Char('/'));
    return zlProjectFile(shared_from_this(), name);
}

bool zlProjectFolder::resolvedName(const QString& relative, QString& resolved, int& error) const
{
    const QStringList parts = partsOf(relative);
    const int last = parts.lastIndexOf(QStringLiteral(".."));
    if (last < 0) {
        resolved = parts.join(QLatin1Char('/'));
        return true;
    }
    // The part up to the last ".." is a folder of this one, each link on the way followed as reach
    // follows it and each ".." taken after the real folder before it, as the system takes it.
    const zlReach head = reach(parts.mid(0, last + 1).join(QLatin1Char('/')));
    QString base;
    if (head.kind == zlREACH_WITHIN && !partsOf(head.name).contains(QStringLiteral(".."))) {
        base = head.name;
    } else if (head.kind == zlREACH_BLOCKED && head.error == EISDIR && head.name.isEmpty()) {
        // The folder itself.
    } else {
        error = head.kind == zlREACH_OUT      ? EXDEV
                : head.kind == zlREACH_LOOP   ? ELOOP
                : head.kind == zlREACH_WITHIN ? ENOENT // a part before a ".." is not there
                                              : head.error;
        return false;
    }
    const QStringList whole = (base.isEmpty() ? QStringList() : QStringList{base}) + parts.mid(last + 1);
    resolved = whole.join(QLatin1Char('/'));
    return true;
}

zlProjectFile::zlProjectFile(std::shared_ptr<const zlProjectFolder> folder, const QString& name)
    : m_folder(std::const_pointer_cast<zlProjectFolder>(std::move(folder))), m_name(name)
{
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
    // Through the descriptor a name never climbs: ".." is taken as reach takes it where a name is
    // made (resolvedName), and one left here is a name that climbs out of the folder.
    if (parts.contains(QStringLiteral(".."))) {
        errno = EXDEV;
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

bool zlProjectFolder::ownFolder(const QString& relative, QStringList* notes) const
{
    const QStringList parts = partsOf(relative);
    if (parts.isEmpty() || parts.contains(QStringLiteral(".."))) {
        errno = EINVAL;
        return false;
    }
    QString name;
    for (const QString& part : parts) {
        name += (name.isEmpty() ? QString() : QStringLiteral("/")) + part;
        QString aside;
        const bool made = ensureOwnFolder(name, aside);
        // What was moved aside is looked at only then, where it went.
        struct stat standing = {};
        if (!aside.isEmpty() && notes && status(aside, standing))
            *notes << zlMovedAsideNote(m_path + QLatin1Char('/') + name, standing, aside);
        if (!made)
            return false;
    }
    return true;
}

bool zlProjectFolder::clearFiles(const QString& relative,
                                 const std::function<bool(const QString&)>& drop) const
{
    DIR* dir = openStream(*this, relative);
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    // The names first: removing while reading may skip entries.
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && drop(QFile::decodeName(name)))
            names.push_back(name);
    }
    bool all = true;
    int error = 0;
    for (const QByteArray& name : names) {
        struct stat standing = {};
        if (::fstatat(fd, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(standing.st_mode) && !S_ISLNK(standing.st_mode))
            continue;
        acting("unlink", m_path + QLatin1Char('/') + relative + QLatin1Char('/') + QFile::decodeName(name));
        if (::unlinkat(fd, name.constData(), 0) != 0 && errno != ENOENT) {
            all = false;
            error = errno;
        }
    }
    ::closedir(dir);
    errno = error;
    return all;
}

zlReach zlProjectFolder::reach(const QString& relative) const
{
    zlReach reach;
    QStringList done;
    QStringList todo = partsOf(relative);
    // As many links as the system follows in one name.
    int links = 0;
    auto outTo = [&](const QString& linkFolder, const QString& text) {
        reach.kind = zlREACH_OUT;
        reach.throughLink = links > 0;
        const QString leads = QDir::cleanPath(
            text.startsWith(QLatin1Char('/')) ? text : m_path + QLatin1Char('/') + linkFolder + text);
        const QString real = QFileInfo(leads).canonicalFilePath();
        reach.reached = real.isEmpty() ? leads : real;
        return reach;
    };
    while (!todo.isEmpty()) {
        const QString step = todo.takeFirst();
        if (step.isEmpty() || step == QStringLiteral("."))
            continue;
        if (step == QStringLiteral("..")) {
            // Above the folder: what is left of the name leads out from there.
            if (done.isEmpty())
                return outTo(QString(), (QStringList{QStringLiteral("..")} + todo).join(QLatin1Char('/')));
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
            // A link, to a file or to a folder the rest of the name goes through, is followed part by
            // part against the folder it stands in: inside while every part it reaches is a real
            // folder or file of this folder.
            const QString text = QFile::decodeName(readLink(name));
            const QString rest = todo.isEmpty() ? QString() : QLatin1Char('/') + todo.join(QLatin1Char('/'));
            if (++links > 40) {
                reach.kind = zlREACH_LOOP;
                reach.error = ELOOP;
                reach.name = name;
                return reach;
            }
            if (text.startsWith(QLatin1Char('/'))) {
                // An absolute link stays inside when it names the folder by the path that reached it.
                const QString prefix = m_path.endsWith(QLatin1Char('/')) ? m_path : m_path + QLatin1Char('/');
                if (!text.startsWith(prefix))
                    return outTo(linkFolder, text + rest);
                done.clear();
                todo = partsOf(text.mid(prefix.size())) + todo;
            } else {
                todo = partsOf(text) + todo;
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

std::atomic<zlLockCall> g_lockCall{nullptr};
std::atomic<zlFolderActHook> g_actHook{nullptr};

void acting(const char* act, const QString& name)
{
    if (const zlFolderActHook hook = g_actHook)
        hook(act, name);
}

// The folder handed when it reaches the name (the folder itself, "" below it, or a name in it),
// with the name below it, as zlNameInside answers; null for none, or a name outside it.
const zlProjectFolder* reached(const zlProjectFolder* folder, const QString& name, QString& relative)
{
    relative.clear();
    if (!folder || name.isEmpty())
        return nullptr;
    return zlNameInside(*folder, name, relative) ? folder : nullptr;
}

QByteArray folderPartOf(const QByteArray& name)
{
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : name.left(slash);
}

// Runs the act through the folder handed where it reaches the name, else on the name as given.
template <typename Held, typename Named>
bool actOn(const zlProjectFolder* folder, const QString& name, Held held, Named named)
{
    if (name.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    QString relative;
    const zlProjectFolder* through = reached(folder, name, relative);
    return through ? held(*through, relative) : named(QFile::encodeName(name));
}

// The folder an act on a name inside a folder is made in: the folder handed where the name lies
// in it, with the name below it; else the folder that holds the name (a name of no project),
// opened for the one act and kept in holder, with the name's last part. Null when that cannot be
// opened.
const zlProjectFolder* folderFor(const zlProjectFolder* folder, const QString& name, QString& relative,
                                 std::shared_ptr<zlProjectFolder>& holder)
{
    const zlProjectFolder* through = reached(folder, name, relative);
    if (through && !relative.isEmpty())
        return through;
    const QString clean = zlCleanPath(name);
    relative = QFileInfo(clean).fileName();
    holder = zlProjectFolder::open(QFileInfo(clean).absolutePath());
    return holder.get();
}

} // namespace

QString zlCleanPath(const QString& name)
{
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

namespace
{
// The name as given, absolute, with its "." parts and doubled slashes dropped but every ".." kept:
// "lnk/../x" climbs from where the link leads, not from the folder that holds it, and "../x" below
// the folder is a name of it that climbs out, never a name outside.
QString givenForm(const QString& name)
{
    const QString absolute =
        name.startsWith(QLatin1Char('/')) ? name : QDir::currentPath() + QLatin1Char('/') + name;
    return QLatin1Char('/') + partsOf(absolute).join(QLatin1Char('/'));
}

QString prefixOf(const zlProjectFolder& folder)
{
    return folder.path().endsWith(QLatin1Char('/')) ? folder.path() : folder.path() + QLatin1Char('/');
}

// The name below the folder as given, its ".." parts kept; false for a name whose cleaned form
// lies outside the folder.
bool givenBelow(const zlProjectFolder& folder, const QString& name, QString& below)
{
    below.clear();
    if (name.isEmpty())
        return false;
    const QString given = givenForm(name);
    const QString prefix = prefixOf(folder);
    if (given.startsWith(prefix) && given.size() > prefix.size()) {
        below = given.mid(prefix.size());
        return !partsOf(below).isEmpty();
    }
    // A ".." before the folder's own name belongs to the path that leads to the folder.
    return folder.relativeOf(name, below);
}
} // namespace

bool zlNameBelow(const zlProjectFolder& folder, const QString& name, QString& relative)
{
    relative.clear();
    QString below;
    if (!givenBelow(folder, name, below))
        return false;
    int error = 0;
    if (!folder.resolvedName(below, relative, error))
        relative = below;
    return true;
}

bool zlNameInside(const zlProjectFolder& folder, const QString& name, QString& relative)
{
    relative.clear();
    if (name.isEmpty())
        return false;
    const QString given = givenForm(name);
    // The folder itself, also where a ".." before the folder's own name belongs to the path that
    // leads to the folder.
    if (given == folder.path() || (!given.startsWith(prefixOf(folder)) && zlCleanPath(name) == folder.path()))
        return true;
    if (!zlNameBelow(folder, name, relative))
        return false;
    if (!partsOf(relative).contains(QStringLiteral("..")))
        return true;
    // A name that climbs out through a link stays a name of the folder, which every act refuses.
    // One that climbs out by its ".." alone passes real folders only, the parts before each ".."
    // taken away as its cleaned form takes them: it lies where that form lies.
    const zlReach leads = folder.reach(relative);
    if (leads.kind != zlREACH_OUT || leads.throughLink)
        return true;
    const QString clean = zlCleanPath(name);
    if (clean == folder.path()) {
        relative.clear();
        return true;
    }
    return zlNameBelow(folder, clean, relative);
}

bool zlInsideProjectFolder(const zlProjectFolder* folder, const QString& name)
{
    QString relative;
    return reached(folder, name, relative) && !relative.isEmpty();
}

bool zlReachedThroughFolder(const zlProjectFolder* folder, const QString& name)
{
    QString relative;
    return reached(folder, name, relative) != nullptr;
}

zlReach zlReachOfName(const zlProjectFolder& folder, const QString& name)
{
    QString relative;
    if (givenBelow(folder, name, relative))
        return folder.reach(relative);
    zlReach out;
    out.kind = zlREACH_OUT;
    out.reached = name;
    return out;
}

int zlOpenParentFolder(const zlProjectFolder* folder, const QString& name, QByteArray& leaf)
{
    if (name.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    QString relative;
    const zlProjectFolder* through = reached(folder, name, relative);
    if (through && !relative.isEmpty())
        return through->openParent(relative, leaf);
    const QByteArray raw = QFile::encodeName(name);
    leaf = raw.mid(raw.lastIndexOf('/') + 1);
    if (leaf.isEmpty())
        leaf = ".";
    return ::open(folderPartOf(raw).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int zlOpenInFolder(const zlProjectFolder* folder, const QString& name, int flags, mode_t mode)
{
    acting((flags & O_ACCMODE) == O_RDONLY ? "open" : "write", name);
    int fd = -1;
    actOn(
        folder, name,
        [&](const zlProjectFolder& f, const QString& relative) {
            return (fd = f.openFile(relative, flags, mode)) >= 0;
        },
        [&](const QByteArray& raw) { return (fd = ::open(raw.constData(), flags | O_CLOEXEC, mode)) >= 0; });
    return fd;
}

bool zlStatInFolder(const zlProjectFolder* folder, const QString& name, struct stat& status)
{
    acting("stat", name);
    return actOn(
        folder, name,
        [&](const zlProjectFolder& f, const QString& relative) { return f.status(relative, status); },
        [&](const QByteArray& raw) { return ::lstat(raw.constData(), &status) == 0; });
}

bool zlUnlinkInFolder(const zlProjectFolder* folder, const QString& name)
{
    acting("unlink", name);
    return actOn(
        folder, name, [](const zlProjectFolder& f, const QString& relative) { return f.remove(relative); },
        // by name: a name of no project, outside the folder handed
        [](const QByteArray& raw) { return ::unlink(raw.constData()) == 0; });
}

bool zlRemoveFolderIn(const zlProjectFolder* folder, const QString& name)
{
    acting("rmdir", name);
    return actOn(
        folder, name,
        [](const zlProjectFolder& f, const QString& relative) { return f.removeFolder(relative); },
        // by name: a name of no project, outside the folder handed
        [](const QByteArray& raw) { return ::rmdir(raw.constData()) == 0; });
}

bool zlMakeFolderIn(const zlProjectFolder* folder, const QString& name, mode_t mode)
{
    acting("mkdir", name);
    return actOn(
        folder, name,
        [mode](const zlProjectFolder& f, const QString& relative) { return f.makeFolder(relative, mode); },
        // by name: a name of no project, outside the folder handed
        [mode](const QByteArray& raw) { return ::mkdir(raw.constData(), mode) == 0; });
}

bool zlRenameInFolder(const zlProjectFolder* folder, const QString& from, const QString& to)
{
    acting("rename", from);
    return atParents(
        [folder](const QString& n, QByteArray& leaf) { return zlOpenParentFolder(folder, n, leaf); }, from,
        to,
        [](int fromParent, const char* fromLeaf, int toParent, const char* toLeaf) {
            return ::renameat(fromParent, fromLeaf, toParent, toLeaf);
        });
}

bool zlLinkInFolder(const zlProjectFolder* existingFolder, const QString& existing,
                    const zlProjectFolder* folder, const QString& name)
{
    acting("link", existing);
    return zlAtTwoParents(
        [&](QByteArray& leaf) { return zlOpenParentFolder(existingFolder, existing, leaf); },
        [&](QByteArray& leaf) { return zlOpenParentFolder(folder, name, leaf); },
        [](int existingParent, const char* existingLeaf, int parent, const char* leaf) {
            return ::linkat(existingParent, existingLeaf, parent, leaf, 0);
        });
}

QByteArray zlReadLinkInFolder(const zlProjectFolder* folder, const QString& name)
{
    acting("readlink", name);
    QByteArray text;
    actOn(
        folder, name,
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

bool zlMoveAsideInFolder(const zlProjectFolder* folder, const QString& name, QString* chosen)
{
    acting("rename", name);
    QString within;
    std::shared_ptr<zlProjectFolder> holder;
    const zlProjectFolder* through = folderFor(folder, name, within, holder);
    return through && zlMoveAsideBelow(*through, within, chosen);
}

bool zlMoveAsideBelow(const zlProjectFolder& folder, const QString& relative, QString* chosen)
{
    QString aside;
    if (!folder.moveAside(relative, aside))
        return false;
    if (chosen)
        *chosen = folder.path() + QLatin1Char('/') + aside;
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

bool zlEnsureOwnFolderIn(const zlProjectFolder* project, const QString& folder, QString* note, QString* aside)
{
    QString relative;
    std::shared_ptr<zlProjectFolder> holder;
    const zlProjectFolder* through = folderFor(project, folder, relative, holder);
    if (!through) {
        if (aside)
            aside->clear();
        return false;
    }
    return zlEnsureOwnFolderBelow(*through, relative, folder, note, aside);
}

bool zlEnsureOwnFolderBelow(const zlProjectFolder& folder, const QString& relative, const QString& name,
                            QString* note, QString* aside)
{
    QString moved;
    const bool ready = folder.ensureOwnFolder(relative, moved);
    const int error = errno;
    if (aside)
        *aside = moved.isEmpty() ? QString() : folder.path() + QLatin1Char('/') + moved;
    if (note && !moved.isEmpty()) {
        struct stat standing = {};
        folder.status(moved, standing);
        *note = zlMovedAsideNote(name, standing, moved);
    }
    errno = error;
    return ready;
}

QString zlMovedAsideNote(const QString& name, const struct stat& standing, const QString& aside)
{
    const QString what = S_ISREG(standing.st_mode) ? QStringLiteral("a file") : zlFileKind(standing);
    return QStringLiteral("%1 was %2, not a folder of the program's own; it was moved aside as %3")
        .arg(zlQuotedName(name), what, zlQuotedName(QFileInfo(aside).fileName()));
}

bool zlInOwnFolder(const zlProjectFolder* folder, const QString& name)
{
    QString relative;
    return reached(folder, name, relative) && zlInOwnFolderBelow(relative);
}

bool zlInOwnFolderBelow(const QString& relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    return parts.size() == 2 && zlIsOwnFolderName(parts.first());
}

void zlFolderActing(const char* act, const QString& name)
{
    acting(act, name);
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

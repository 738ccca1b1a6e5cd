// The journal of files replaced together, and what the next open or save does with one that a
// stopped save left: completed or undone when it fits the project's files exactly, else set aside.
#include "foundation/save_journal.h"

#include "foundation/file_identity.h"
#include "foundation/file_steps.h"
#include "foundation/log.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal_format.h"
#include "foundation/writer_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace zlJournalText;

// A journal of any save fits in this; anything larger is none of ours.
constexpr qint64 kJournalLimit = 1 << 20;
// Bytes compared to tell a file cut part-way through its rewrite from a foreign one.
constexpr qint64 kCompareLimit = qint64(256) << 20;

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

bool removeFile(const QString& name)
{
    return zlWriteStepAllowed("remove") && (zlUnlinkInFolder(name) || errno == ENOENT);
}

// Renames, then syncs the folder of the new name; moved tells whether the rename itself was done
// (a sync that fails after it leaves the file under its new name).
bool renameFile(const QString& from, const QString& to, bool* moved = nullptr)
{
    const bool done = zlWriteStepAllowed("rename") && zlRenameInFolder(from, to);
    if (moved)
        *moved = done;
    return done && zlSyncFolderOf(encoded(to));
}

// The name of the user with the id, or the id.
QString userName(uid_t uid)
{
    const struct passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("user %1").arg(uid);
}

// The identity of a file, read without following a link; false for anything but a regular file
// (a missing one is none()).
bool identify(const QString& name, Identity& id)
{
    id = Identity();
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFile(name, status, found);
    if (fd < 0)
        return found == zlFOUND_MISSING;
    const bool read = zlIdentifyOpenFile(fd, zlHASH_JOURNAL, id);
    ::close(fd);
    return read;
}

// The identity of a folder, its links followed.
bool folderIdentity(const QString& folder, qint64& device, qint64& inode)
{
    struct stat status = {};
    // A held project folder answers for its own descriptor: the folder the acts reach.
    const bool found = zlReachedThroughFolder(folder) ? zlStatInFolder(folder, status)
                                                      : ::stat(encoded(folder).constData(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode))
        return false;
    device = static_cast<qint64>(status.st_dev);
    inode = static_cast<qint64>(status.st_ino);
    return true;
}

// Whether every sub-folder the name passes through in the folder is a folder there, no link: what
// is reached through it stays inside.
bool realFolders(const QString& folder, const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('/'));
    QString path = folder;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat status = {};
        if (::lstat(encoded(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return false;
    }
    return true;
}

// The name of the file inside the folder (through real sub-folders only); empty when it is not
// inside.
QString nameWithin(const QString& folder, const QString& file)
{
    const QString clean = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    if (!clean.startsWith(prefix))
        return QString();
    const QString name = clean.mid(prefix.size());
    return nameInside(name) && realFolders(folder, name) ? name : QString();
}

// What a target holds against the entry that names it.
enum TargetState { OLDER, NEWER, MIXED, FOREIGN };

// Reads a found file whole, when it is a regular file of at most limit bytes.
bool readAll(const QString& name, qint64 limit, QByteArray& bytes)
{
    return zlReadFoundFile(name, limit, bytes) == zlFOUND_READ;
}

// Whether the bytes are those of a rewrite in place of "from" by "to" stopped part-way: the first
// k bytes of "to", then the rest of "from" (cut to the length of "to" only at the very end).
bool rewriteOf(const QByteArray& bytes, const QByteArray& to, const QByteArray& from)
{
    int common = 0;
    const int shorter = std::min(bytes.size(), to.size());
    while (common < shorter && bytes.at(common) == to.at(common))
        ++common;
    if (bytes.size() > from.size())
        return common == bytes.size();
    if (bytes.size() < from.size())
        return false;
    // The latest point from which the bytes are those of "from" to the end.
    int tail = bytes.size();
    while (tail > 0 && bytes.at(tail - 1) == from.at(tail - 1))
        --tail;
    return tail <= common;
}

// The journal's files by their places, with the checks that make a journal obeyed. In a folder
// copied or moved to another file system (copied), no file is the one the journal recorded: the
// bytes alone tell, and only files that came along in the folder are taken.
class JournalFiles
{
  public:
    JournalFiles(const QString& folder, const QString& state, bool copied = false)
        : m_folder(folder), m_state(state), m_copied(copied)
    {
    }

    QString target(const Entry& e) const { return m_folder + '/' + e.target; }
    QString staged(const Entry& e) const { return place(e.stagedPlace) + '/' + e.staged; }
    QString kept(const Entry& e) const
    {
        return e.kept.isEmpty() ? QString() : place(e.keptPlace) + '/' + e.kept;
    }
    bool statePrivate() const { return !m_state.isEmpty() && zlPrivateFolder(m_state); }

    // What the target holds: its older bytes (or no file, for a new one), its new ones, a rewrite
    // in place of the one by the other stopped part-way, or something else. A link or anything
    // but a regular file is foreign: nothing is opened through it.
    TargetState stateOf(const Entry& e, QString& why) const
    {
        Identity now;
        if (!realFolders(m_folder, e.target) || !identify(target(e), now)) {
            why = e.target + QStringLiteral(" is not a regular file of the project's folder");
            return FOREIGN;
        }
        m_seen[e.target] = now;
        if (e.older.none() && now.none())
            return OLDER;
        if (!now.none() && now.sameBytes(e.newer) &&
            (m_copied || (e.inPlace ? now.sameFile(e.older) : now.sameFile(e.newer))))
            return NEWER;
        if (!e.older.none() && !now.none() && (m_copied || now.sameFile(e.older)) && now.sameBytes(e.older))
            return OLDER;
        if (e.inPlace && !now.none() && (m_copied || now.sameFile(e.older)) && now.size <= kCompareLimit) {
            // A rewrite stopped part-way, either way: told from the whole older and new bytes.
            QByteArray bytes;
            QByteArray older;
            QByteArray newer;
            if (keptWhole(e) && stagedWhole(e) && readAll(target(e), kCompareLimit, bytes) &&
                readAll(kept(e), kCompareLimit, older) && readAll(staged(e), kCompareLimit, newer) &&
                (rewriteOf(bytes, newer, older) || rewriteOf(bytes, older, newer)))
                return MIXED;
        }
        why = e.target +
              QStringLiteral(" holds neither the bytes it had before that save nor those the save wrote");
        return FOREIGN;
    }
    // Whether the staged file holds the new bytes whole (and is the very file a rename puts in place).
    bool stagedWhole(const Entry& e) const
    {
        Identity id;
        return (e.stagedPlace == IN_FOLDER ? realFolders(m_folder, e.staged) : !m_copied && statePrivate()) &&
               identify(staged(e), id) && !id.none() && id.sameBytes(e.newer) &&
               (e.inPlace || m_copied || id.sameFile(e.newer));
    }
    // Whether the kept file holds the older bytes whole.
    bool keptWhole(const Entry& e) const
    {
        Identity id;
        return !e.kept.isEmpty() &&
               (e.keptPlace == IN_FOLDER ? realFolders(m_folder, e.kept) : !m_copied && statePrivate()) &&
               identify(kept(e), id) && !id.none() && id.sameBytes(e.older);
    }
    // The file a write in place expects under the target's name: the older file, checked on the
    // descriptor that is written, so that a name exchanged for a link meanwhile is never written.
    // In a copy, where no file is the one recorded, the file that the check found there.
    zlExpectedFile expectedTarget(const Entry& e) const
    {
        if (m_copied) {
            const Identity seen = m_seen.value(e.target);
            return {seen.device, seen.inode};
        }
        return {e.older.device, e.older.inode};
    }
    // Removes the staged and kept files of the entries.
    void removeNamed(const QVector<Entry>& entries) const
    {
        for (const Entry& e : entries)
            for (const QString& name : {staged(e), kept(e)})
                if (!name.isEmpty()) {
                    removeFile(name);
                    zlReleaseWriterFile(encoded(name));
                }
    }

  private:
    QString place(Place p) const { return p == IN_STATE ? m_state : m_folder; }

    QString m_folder;
    QString m_state;
    bool m_copied = false;
    // The identity each target had when it was judged, by its name.
    mutable QHash<QString, Identity> m_seen;
};

// Puts the entries' new bytes in place, or, when a step fails or a staged file is missing, their
// older bytes back. The states are those the targets hold now.
zlJournalOutcome settleEntries(const JournalFiles& files, const QVector<Entry>& entries,
                               QVector<TargetState> states, QString* failedTarget, QString* reason)
{
    bool forward = true;
    for (int i = 0; i < entries.size() && forward; ++i) {
        const Entry& e = entries.at(i);
        if (states.at(i) == NEWER)
            continue;
        // A staged file that is not there whole is never taken for one put in place.
        const bool whole = files.stagedWhole(e);
        bool moved = false;
        const bool installed =
            whole && (e.inPlace ? zlWriteFileOver(encoded(files.staged(e)), encoded(files.target(e)),
                                                  files.expectedTarget(e))
                                : renameFile(files.staged(e), files.target(e), &moved));
        if (!installed) {
            forward = false;
            if (failedTarget)
                *failedTarget = files.target(e);
            if (reason)
                *reason = whole ? zlSystemReason() : QStringLiteral("its new bytes are missing");
            // A rewrite that failed part-way holds some of each; a rename whose folder could not be
            // synced holds the new bytes.
            if (e.inPlace && whole)
                states[i] = MIXED;
            if (moved)
                states[i] = NEWER;
            break;
        }
        states[i] = NEWER;
    }
    if (!forward) {
        // Back: every target that holds any of its new bytes gets its older ones again.
        for (int i = entries.size() - 1; i >= 0; --i) {
            const Entry& e = entries.at(i);
            if (states.at(i) == OLDER)
                continue;
            bool back;
            bool moved = false;
            if (e.older.none())
                back = removeFile(files.target(e));
            else
                back = files.keptWhole(e) &&
                       (e.inPlace ? zlWriteFileOver(encoded(files.kept(e)), encoded(files.target(e)),
                                                    files.expectedTarget(e))
                                  : renameFile(files.kept(e), files.target(e), &moved));
            // The older file is back under its name even where its folder could not be synced.
            back = back || moved;
            if (!back) {
                if (reason)
                    *reason += QStringLiteral("; the older bytes of %1 cannot be put back: %2")
                                   .arg(files.target(e), zlSystemReason());
                return zlJOURNAL_STUCK;
            }
            states[i] = OLDER;
        }
    }
    return forward ? zlJOURNAL_COMPLETED : zlJOURNAL_UNDONE;
}

// The journal's name beside the project file: "." and the project file's name, or, where that
// name leaves no room or lies in a sub-folder, its hash.
QString besideName(const QString& projectName)
{
    return QStringLiteral(".") +
           (encoded(projectName).size() + 11 <= NAME_MAX && !projectName.contains(QLatin1Char('/'))
                ? projectName
                : QString::fromLatin1(QCryptographicHash::hash(encoded(projectName), QCryptographicHash::Sha1)
                                          .toHex()
                                          .left(20))) +
           QStringLiteral(".zljournal");
}

// Whether this user may remove a file of that owner from the folder.
bool mayRemove(const QString& folder, uid_t owner)
{
    struct stat place = {};
    const uid_t self = ::geteuid();
    if (::access(encoded(folder).constData(), W_OK | X_OK) != 0 ||
        ::stat(encoded(folder).constData(), &place) != 0)
        return false;
    return !(place.st_mode & S_ISVTX) || self == 0 || owner == self || place.st_uid == self;
}

// Sets a journal that is not obeyed aside, under a name that says so; its name, or empty.
QString setAside(const QString& journal)
{
    for (int n = 1; n < 100; ++n) {
        const QString name =
            journal + QStringLiteral(".not-applied") + (n > 1 ? QString::number(n) : QString());
        if (zlLinkInFolder(journal, name)) {
            zlUnlinkInFolder(journal);
            zlSyncFolderOf(encoded(journal));
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

// Opens a journal found at the name and takes its lock, waiting a few seconds for a save that
// holds it. -1 with found set when there is none to take (missing, not a file, unreadable), or
// with held set when a save still holds it.
int takeJournal(const QString& name, zlFoundFile& found, bool& held, uid_t& owner)
{
    int taken = -1;
    held = !zlWaitForHeldFile([&] {
        struct stat status = {};
        zlTaken take = zlTAKE_NONE;
        const int fd = zlTakeFoundFile(name, LOCK_EX, status, found, take);
        if (take != zlTAKE_NONE)
            owner = status.st_uid;
        switch (take) {
        case zlTAKE_NONE:
            return zlHELD_DONE;
        case zlTAKE_HELD:
            return zlHELD_BUSY;
        // One that its save removed meanwhile is gone: look again.
        case zlTAKE_CHANGED:
            return zlHELD_AGAIN;
        // A lock that cannot be asked for at all (a network file system that wants a descriptor
        // open for writing, which this user may not have) is no save under way.
        case zlTAKEN:
        case zlTAKEN_UNLOCKED:
            break;
        }
        taken = fd;
        return zlHELD_DONE;
    });
    return taken;
}

// The staged and kept files that the journals in a folder name there: a leftover they name may
// hold the only whole bytes of a file, and waits for its journal (or for the user).
QSet<QString> namedByJournals(const QString& scanned, const QString& folder, const QString& state)
{
    QSet<QString> named;
    const QDir dir(scanned);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.contains(QStringLiteral(".zljournal")) && !name.startsWith(QStringLiteral("journal")))
            continue;
        QByteArray text;
        if (zlReadFoundFile(dir.filePath(name), kJournalLimit, text) != zlFOUND_READ)
            continue;
        const JournalFiles files(folder, state);
        for (const Entry& e : parseJournal(text).entries)
            named << files.staged(e) << files.kept(e);
        // Those of an earlier version name their files by whole paths.
        for (const QByteArray& line : text.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() == 4)
                for (int i = 2; i < 4; ++i)
                    named << QFileInfo(QFile::decodeName(QByteArray::fromPercentEncoding(f.at(i))))
                                 .absoluteFilePath();
        }
    }
    return named;
}

// Whether the user who owns a found journal may write the project file himself, so that what his
// journal says may be done in his stead: this user, the project file's owner, or a member of its
// group where the group may write it. Of a user who is no account of this machine, the journal's
// group tells it, since only a member gives a file that group (a folder that hands its group to
// every new file and that anyone may write tells nothing).
bool writerOfProject(const struct stat& journal, const QString& folder, const QString& project)
{
    if (journal.st_uid == ::geteuid() || journal.st_uid == 0)
        return true;
    struct stat file = {};
    if (::stat(encoded(project).constData(), &file) != 0)
        return false;
    if (journal.st_uid == file.st_uid || (file.st_mode & S_IWOTH))
        return true;
    if (!(file.st_mode & S_IWGRP))
        return false;
    if (const struct passwd* pw = ::getpwuid(journal.st_uid)) {
        const QByteArray user(pw->pw_name);
        const gid_t primary = pw->pw_gid;
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        if (::getgrouplist(user.constData(), primary, groups.data(), &count) < 0) {
            groups.resize(static_cast<size_t>(count));
            if (::getgrouplist(user.constData(), primary, groups.data(), &count) < 0)
                return false;
        }
        groups.resize(static_cast<size_t>(count));
        return std::find(groups.cbegin(), groups.cend(), file.st_gid) != groups.cend();
    }
    struct stat place = {};
    const bool anyonesGroup = ::stat(encoded(folder).constData(), &place) != 0 ||
                              ((place.st_mode & S_ISGID) && (place.st_mode & S_IWOTH));
    return journal.st_gid == file.st_gid && !anyonesGroup;
}

// Whether a target of a journal is one of the project's own files: by its name, or as the file
// that a link of such a name beside the project leads to inside the folder (a save writes through
// such links and records the file reached).
bool ownTarget(const QString& folder, const QString& target, const QString& project, const zlOwnFiles& own)
{
    auto isOwn = [&](const QString& name) { return name == project || (own && own(name)); };
    if (isOwn(target))
        return true;
    const QString real = QFileInfo(folder).canonicalFilePath();
    for (const QFileInfo& link : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (link.isSymLink() && isOwn(link.fileName()) && !real.isEmpty() &&
            nameWithin(real, link.symLinkTarget()) == target)
            return true;
    return false;
}

// Whether this user was told already of the found file as it is now; notes it, in the project's
// state folder, when not. A file that he may neither obey nor set aside is told of once, not at
// every open and save.
bool toldBefore(const zlSaveJournal& place, const struct stat& found)
{
    const QString state = place.stateFolder(true);
    if (state.isEmpty())
        return false;
    const QByteArray line =
        QByteArray::number(qint64(found.st_dev)) + ' ' + QByteArray::number(qint64(found.st_ino)) + ' ' +
        QByteArray::number(qint64(found.st_size)) + ' ' + QByteArray::number(qint64(found.st_mtim.tv_sec)) +
        '.' + QByteArray::number(qint64(found.st_mtim.tv_nsec)) + '\n';
    const QString told = state + QStringLiteral("/told");
    QByteArray text;
    zlReadFoundFile(told, 1 << 16, text);
    if (text.startsWith(line) || text.contains('\n' + line))
        return true;
    // A note that is lost only tells the user once more; a long list starts anew.
    if (text.size() > 60000)
        ::unlink(encoded(told).constData());
    const int fd =
        ::open(encoded(told).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size()) {
            // Told again next time.
        }
        ::close(fd);
    }
    return false;
}

// Removes the sets set aside in the state folder whose every target the completed set wrote: a
// later save of those very files supersedes them. A set that names another file, or that cannot
// be read, stays; the files a removed set named go where no other journal names them.
void removeSupersededSets(const QString& state, const QString& folder, const QVector<Entry>& written)
{
    if (state.isEmpty() || !zlPrivateFolder(state))
        return;
    QSet<QString> targets;
    for (const Entry& e : written)
        targets.insert(e.target);
    bool removed = false;
    for (const QString& name :
         QDir(state).entryList({QStringLiteral("journal.not-applied*")}, QDir::Files | QDir::Hidden)) {
        QByteArray text;
        if (zlReadFoundFile(state + '/' + name, kJournalLimit, text) != zlFOUND_READ)
            continue;
        const ReadJournal set = parseJournal(text);
        if (!set.whole || !set.malformed.isEmpty() ||
            !std::all_of(set.entries.cbegin(), set.entries.cend(),
                         [&](const Entry& e) { return targets.contains(e.target); }))
            continue;
        removed = ::unlink(encoded(state + '/' + name).constData()) == 0 || removed;
    }
    if (removed)
        zlRemoveUnheldWriterFiles({state}, namedByJournals(state, folder, state));
}

} // namespace

zlSaveJournal::zlSaveJournal(const QString& projectFile, bool inStateFolder)
{
    const QFileInfo project(projectFile);
    m_project = project.fileName();
    m_folder = QDir::cleanPath(project.absolutePath());
    // Every file of the project's save is reached through the folder held from here on.
    if (!inStateFolder)
        m_held = std::make_unique<zlProjectFolder>(m_folder);
    // A project file reached through a link inside its folder is saved as the file the link names.
    QString within;
    if (!inStateFolder && zlProjectFileWithin(projectFile, within))
        m_project = within;
    m_single = inStateFolder;
    if (!inStateFolder && ::access(encoded(m_folder).constData(), W_OK | X_OK) == 0) {
        m_fileName = m_folder + '/' + besideName(m_project);
        return;
    }
    // The state folder itself is made when the journal is claimed.
    const QString state = zlWriterStateFolder(true).isEmpty() ? QString() : stateFolder();
    if (!state.isEmpty())
        m_fileName = state + QStringLiteral("/journal");
    else if (!QFileInfo(m_folder).isDir())
        m_whyNowhere = QStringLiteral("the folder does not exist");
    else
        m_whyNowhere =
            QStringLiteral("its folder %1 cannot be written, and ").arg(m_folder) + zlNoStateFolderReason();
}

zlSaveJournal::~zlSaveJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString zlSaveJournal::stateFolder(bool make) const
{
    qint64 device = 0;
    qint64 inode = 0;
    const QString root = zlWriterStateFolder(make);
    if (root.isEmpty() || !folderIdentity(m_folder, device, inode))
        return QString();
    const QByteArray key =
        QByteArray::number(device) + ':' + QByteArray::number(inode) + '/' + encoded(m_project);
    const QString folder =
        root + '/' + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20);
    if (make && !QFileInfo::exists(folder)) {
        if (::mkdir(encoded(folder).constData(), 0700) != 0 && errno != EEXIST)
            return QString();
    }
    return !make || zlPrivateFolder(folder) ? folder : QString();
}

bool zlSaveJournal::claim(QString* reason)
{
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (m_fileName.isEmpty())
        return refuse(m_whyNowhere);
    if (!m_fileName.startsWith(m_folder + '/') && stateFolder(true).isEmpty())
        return refuse(
            QStringLiteral("no journal of the save of %1 can be kept: ").arg(m_folder + '/' + m_project) +
            zlNoStateFolderReason());
    bool refused = false;
    QString why;
    auto stop = [&](const QString& text) {
        refused = true;
        why = text;
        return zlHELD_DONE;
    };
    const bool free = zlWaitForHeldFile([&] {
        const int fd = zlMakeLockedFile(m_fileName, LOCK_EX | LOCK_NB);
        if (fd >= 0) {
            m_fd = fd;
            return zlHELD_DONE;
        }
        // Another save took the new journal between its making and its locking.
        if (errno == EWOULDBLOCK)
            return zlHELD_BUSY;
        if (errno != EEXIST)
            return stop(zlSystemReason());
        struct stat status = {};
        zlFoundFile found = zlFOUND_MISSING;
        const int other = zlOpenFoundFileToLock(m_fileName, status, found);
        const bool held = other >= 0 && zlFileLockHeld(other);
        if (other >= 0)
            ::close(other);
        const bool taken =
            !held && (other >= 0 || found == zlFOUND_NOT_A_FILE || found == zlFOUND_UNREADABLE);
        if (taken && m_fileName.startsWith(m_folder + '/')) {
            // What stays at the name beside the project after the open or recovery before this
            // save is not this user's to obey or to set aside (another user's file, a folder, a
            // pipe, a link): the journal goes to this user's state folder instead.
            const QString state = stateFolder(true);
            if (state.isEmpty())
                return stop(m_fileName + QStringLiteral(" stands where the save's journal goes, and ") +
                            zlNoStateFolderReason());
            m_fileName = state + QStringLiteral("/journal");
            return zlHELD_ANEW;
        }
        if (taken)
            return stop(
                m_single ? QStringLiteral("an interrupted write of %1 waits in %2; start the program again "
                                          "to finish it")
                               .arg(m_folder + '/' + m_project, m_fileName)
                         : QStringLiteral("an interrupted save of %1 waits in %2; open the project again to "
                                          "finish it")
                               .arg(m_folder + '/' + m_project, m_fileName));
        return zlHELD_BUSY;
    });
    if (!free)
        return refuse(QStringLiteral("Another save of ") + m_folder + '/' + m_project +
                      QStringLiteral(" is under way"));
    return refused ? refuse(why) : true;
}

bool zlSaveJournal::write(const QVector<zlJournalEntry>& entries, QString* reason)
{
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    qint64 device = 0;
    qint64 inode = 0;
    const QString state = stateFolder();
    if (m_fd < 0 || !folderIdentity(m_folder, device, inode))
        return refuse(QStringLiteral("the journal of the save is not claimed"));
    QVector<Entry> journal;
    for (const zlJournalEntry& given : entries) {
        Entry e;
        e.inPlace = given.inPlace;
        e.target = nameWithin(m_folder, given.target);
        if (e.target.isEmpty())
            return refuse(given.target +
                          QStringLiteral(" is not inside the project's folder (a link leads out of it); a "
                                         "save writes the files of its project only inside its folder"));
        auto placeOf = [&](const QString& file, Place& place, QString& name) {
            name = nameWithin(m_folder, file);
            place = IN_FOLDER;
            if (!name.isEmpty())
                return true;
            const QFileInfo info(file);
            qint64 fd = 0;
            qint64 fi = 0;
            qint64 sd = 0;
            qint64 si = 0;
            name = info.fileName();
            place = IN_STATE;
            return !state.isEmpty() && folderIdentity(info.absolutePath(), fd, fi) &&
                   folderIdentity(state, sd, si) && sd == fd && si == fi;
        };
        // Every new file is there, whole, and this process's own before the journal names it.
        if (!placeOf(given.staged, e.stagedPlace, e.staged) || !zlWriterFileHeld(encoded(given.staged)) ||
            !identify(given.staged, e.newer) || e.newer.none())
            return refuse(QStringLiteral("the new bytes of ") + given.target +
                          QStringLiteral(" are not there whole"));
        if (!identify(given.target, e.older))
            return refuse(given.target + QStringLiteral(" is not a regular file"));
        if (!given.kept.isEmpty() && (!placeOf(given.kept, e.keptPlace, e.kept) || e.older.none()))
            return refuse(QStringLiteral("the older bytes of ") + given.target +
                          QStringLiteral(" cannot be kept in the project's folder or the program's own"));
        if (given.kept.isEmpty() != e.older.none())
            return refuse(QStringLiteral("the older bytes of ") + given.target +
                          QStringLiteral(" are not kept"));
        journal.append(e);
    }
    m_text = journalText(m_project, device, inode,
                         m_fileName.startsWith(m_folder + '/') ? QString() : m_folder, journal);
    // What the next open would not obey is never written.
    const ReadJournal check = parseJournal(m_text);
    if (!check.malformed.isEmpty())
        return refuse(QStringLiteral("the files of the save cannot be journalled: ") + check.malformed);
    if (!zlWriteDescriptor(m_fd, m_text))
        return refuse(zlSystemReason());
    // Whoever may write the project may finish its save: the whole journal takes the project
    // file's group and bits before it reaches the disk.
    struct stat project = {};
    if (m_fileName.startsWith(m_folder + '/') && zlStatInFolder(m_folder + '/' + m_project, project)) {
        if (::fchown(m_fd, static_cast<uid_t>(-1), project.st_gid) != 0) {
            // A group this user is no member of stays the folder's; the bits still follow.
        }
        ::fchmod(m_fd, project.st_mode & 0666);
    }
    if (!zlSyncDescriptor(m_fd) || !zlSyncFolderOf(encoded(m_fileName)))
        return refuse(zlSystemReason());
    return true;
}

zlJournalOutcome zlSaveJournal::settle(QString* failedTarget, QString* reason)
{
    const ReadJournal journal = parseJournal(m_text);
    const JournalFiles files(m_folder, stateFolder());
    QVector<TargetState> states(journal.entries.size(), OLDER);
    const zlJournalOutcome outcome = settleEntries(files, journal.entries, states, failedTarget, reason);
    if (outcome == zlJOURNAL_STUCK)
        return outcome;
    // One state or the other throughout: the journal goes, then the files it names.
    if (removeFile(m_fileName))
        zlSyncFolderOf(encoded(m_fileName));
    files.removeNamed(journal.entries);
    ::close(m_fd);
    m_fd = -1;
    if (outcome == zlJOURNAL_COMPLETED)
        removeSupersededSets(stateFolder(), m_folder, journal.entries);
    ::rmdir(encoded(stateFolder()).constData());
    return outcome;
}

void zlSaveJournal::abandon()
{
    if (m_fd < 0)
        return;
    zlUnlinkInFolder(m_fileName);
    ::close(m_fd);
    m_fd = -1;
    ::rmdir(encoded(stateFolder()).constData());
}

QString zlNoStateFolderReason()
{
    return QStringLiteral("the program's own folder %1 cannot be made private to this user (it lies in the "
                          "folder that XDG_DATA_HOME names, else under HOME: set one of them to a folder "
                          "of this user's own)")
        .arg(QDir::cleanPath(zlWriterStateFolder(false)));
}

bool zlKeepOlderFile(const QString& target, bool inPlace, const QString& folder, QString& kept)
{
    QByteArray name;
    const int fd = zlCreateWriterFile(encoded(folder) + '/', name);
    if (fd < 0)
        return false;
    kept = QFile::decodeName(name);
    // A second name of the older file costs no space and keeps it as it was, owner and all.
    if (!inPlace) {
        if (!zlWriteStepAllowed("link"))
            return (::close(fd), false);
        const QString decoded = QFile::decodeName(name);
        if (zlUnlinkInFolder(decoded) && zlLinkInFolder(target, decoded)) {
            ::close(fd);
            return zlHoldWriterFile(name) || (zlUnlinkInFolder(decoded), false);
        }
        // Where no second name can be had (a file system or an owner that refuses it), a copy.
        ::close(fd);
        zlReleaseWriterFile(name);
        kept.clear();
        return zlKeepOlderFile(target, true, folder, kept);
    }
    // A copy takes the target's group and bits once whole, so that whoever may write the target
    // may put it back.
    struct stat older = {};
    const bool copied = zlWriteFileOver(encoded(target), name) && zlStatInFolder(target, older);
    // One in the program's private folder stays private.
    if (copied && QFileInfo(folder).absoluteFilePath() == QFileInfo(target).absolutePath()) {
        if (::fchown(fd, static_cast<uid_t>(-1), older.st_gid) != 0) {
            // Not a member of the target's group: the copy stays in the user's own.
        }
        ::fchmod(fd, older.st_mode & 0666);
    }
    ::close(fd);
    return copied;
}

bool zlRecoverInterruptedSave(const QString& projectFile, QString* reason, QString* notice,
                              const zlOwnFiles& ownFiles)
{
    const zlSaveJournal place(projectFile);
    const QString project = QFileInfo(projectFile).absoluteFilePath();
    const QString folder = place.folder();
    // Only this user's own private state folder is read: what another put there is none of his.
    const QString state = zlPrivateFolder(place.stateFolder()) ? place.stateFolder() : QString();
    auto tell = [notice](const QString& text) {
        zlProgramLog().writeLine(text);
        if (notice)
            *notice = notice->isEmpty() ? text : *notice + '\n' + text;
    };
    auto refuse = [reason](const QString& why) {
        zlProgramLog().writeLine(why);
        if (reason)
            *reason = why;
        return false;
    };
    qint64 device = -1;
    qint64 inode = -1;
    folderIdentity(folder, device, inode);
    for (const QString& name : {folder + '/' + besideName(place.projectName()),
                                state.isEmpty() ? QString() : state + QStringLiteral("/journal")}) {
        if (name.isEmpty())
            continue;
        zlFoundFile found = zlFOUND_MISSING;
        bool held = false;
        uid_t owner = 0;
        const int fd = takeJournal(name, found, held, owner);
        if (held)
            return refuse(QStringLiteral("Another save of ") + project + QStringLiteral(" is under way"));
        if (fd < 0) {
            // A file this user may not read is none he may obey: he hears of it once, and it stays.
            // Anything but a regular file of that name is none of a save's: it stays as it is.
            struct stat status = {};
            if (found == zlFOUND_UNREADABLE && ::lstat(encoded(name).constData(), &status) == 0 &&
                !toldBefore(place, status))
                tell(QStringLiteral("An interrupted save of %1 was found and not applied: this user may not "
                                    "read its journal. The journal %2, a file of %3, stays where it lies; "
                                    "nothing was changed, the project is as it is.")
                         .arg(project, name, userName(status.st_uid)));
            continue;
        }
        struct stat status = {};
        ::fstat(fd, &status);
        const QString journalFolder = QFileInfo(name).absolutePath();
        const bool removable = mayRemove(journalFolder, owner);
        QByteArray text;
        const zlFoundFile read = zlReadFoundFile(name, kJournalLimit, text);
        const ReadJournal journal = read == zlFOUND_READ ? parseJournal(text) : ReadJournal();
        // A journal of one entry that waits in the state folder is that of a single file written in
        // place, which the next start of the program finishes: told of as a file.
        const bool single = journal.whole && journal.malformed.isEmpty() && journal.entries.size() == 1 &&
                            !journal.path.isEmpty();
        const QString what = single ? QStringLiteral("An interrupted write of ") + project
                                    : QStringLiteral("An interrupted save of ") + project;
        const QString whole = single ? QStringLiteral("the file") : QStringLiteral("the project");
        const bool copied = journal.device != device || journal.inode != inode;
        const JournalFiles files(folder, state, copied);
        auto notApplied = [&](const QString& why) {
            const QString aside = removable ? setAside(name) : QString();
            QString where;
            if (!aside.isEmpty()) {
                // The set stays whole where it lies, and the box says where that is.
                where =
                    QStringLiteral("Its journal was set aside as %1; it and the files it names stay in %2")
                        .arg(aside, journalFolder) +
                    (journalFolder == state
                         ? QStringLiteral(" until a completed save of the project replaces them")
                         : QString());
            } else {
                if (toldBefore(place, status))
                    return;
                where = QStringLiteral("The journal %1, a file of %2, stays where it lies")
                            .arg(name, userName(owner));
            }
            tell(what + QStringLiteral(" was found and not applied: %1. ").arg(why) + where +
                 QStringLiteral("; nothing was changed, %1 is as it is.").arg(whole));
        };
        QString foreign;
        if (read == zlFOUND_READ && journal.whole && journal.malformed.isEmpty())
            for (const Entry& e : journal.entries)
                if (foreign.isEmpty() && !ownTarget(folder, e.target, journal.project, ownFiles))
                    foreign = e.target;
        if (read == zlFOUND_TOO_LARGE) {
            notApplied(QStringLiteral("its journal is larger than any save writes"));
        } else if (read != zlFOUND_READ) {
            notApplied(QStringLiteral("its journal cannot be read"));
        } else if (journal.torn && removable && (owner == ::geteuid() || text.isEmpty())) {
            // Made, but never written whole: the save had not begun to replace any file. Another
            // user's is removed only while it is empty, as his claim left it: nothing is lost.
            if (removeFile(name))
                zlSyncFolderOf(encoded(name));
            tell(QStringLiteral("An interrupted save of ") + project +
                 QStringLiteral(" had not yet replaced any file; the project is as it was before it"));
        } else if (text.startsWith("zelt save journal 1\n")) {
            notApplied(QStringLiteral("its journal was written by an earlier version of the program, which "
                                      "named files by their paths"));
        } else if (!journal.whole) {
            notApplied(journal.torn ? QStringLiteral("its journal was never written whole")
                                    : QStringLiteral("its journal is not one of this program's"));
        } else if (!journal.malformed.isEmpty()) {
            notApplied(QStringLiteral("its journal is not one of this project's saves (") +
                       journal.malformed + QStringLiteral(")"));
        } else if (journal.project != place.projectName()) {
            notApplied(QStringLiteral("its journal is that of another project, ") + journal.project);
        } else if (!writerOfProject(status, folder, project)) {
            notApplied(QStringLiteral("its journal was written by %1, who may not write the project")
                           .arg(userName(owner)));
        } else if (!foreign.isEmpty()) {
            notApplied(QStringLiteral("it names %1, which is not one of the project's files").arg(foreign));
        } else {
            QVector<TargetState> states;
            QString why;
            for (const Entry& e : journal.entries) {
                states.append(files.stateOf(e, why));
                if (states.last() == FOREIGN)
                    break;
            }
            // A copy is finished or undone only with the files of one road or the other whole in
            // its own folder.
            bool forward = true;
            bool back = true;
            for (int i = 0; copied && i < states.size(); ++i) {
                const Entry& e = journal.entries.at(i);
                forward = forward && (states.at(i) == NEWER || files.stagedWhole(e));
                back = back && (states.at(i) == OLDER || e.older.none() || files.keptWhole(e));
            }
            const QString copiedHere =
                QStringLiteral("its last save was interrupted before the project was copied or moved here");
            if (states.contains(FOREIGN)) {
                notApplied(why + QStringLiteral(": a later save or a change of the files came after it"));
            } else if (copied && !forward && !back) {
                notApplied(copiedHere +
                           QStringLiteral(", and the files it kept did not all come along whole"));
            } else if (!removable) {
                ::close(fd);
                return refuse(
                    QStringLiteral("an interrupted save of %1 by %2 waits to be finished, and this "
                                   "user may not remove its journal %3; the next open or save of the "
                                   "project by %2 finishes it")
                        .arg(project, userName(owner), name));
            } else {
                QString failed;
                const zlJournalOutcome outcome = settleEntries(files, journal.entries, states, &failed, &why);
                if (outcome == zlJOURNAL_STUCK) {
                    ::close(fd);
                    return refuse(
                        what.at(0).toLower() + what.mid(1) +
                        QStringLiteral(" could be neither completed nor undone (%1: %2); its journal "
                                       "stays: %3; ")
                            .arg(failed, why, name) +
                        (single ? QStringLiteral("the next start of the program tries again")
                                : QStringLiteral("the next open or save of the project tries again")));
                }
                if (removeFile(name))
                    zlSyncFolderOf(encoded(name));
                files.removeNamed(journal.entries);
                const QString there = copied ? QStringLiteral(" (") + copiedHere +
                                                   QStringLiteral(", and was finished in this folder)")
                                             : QString();
                if (outcome == zlJOURNAL_COMPLETED)
                    tell(single ? QStringLiteral("Completed an interrupted write of ") + project +
                                      QStringLiteral(": the file is as that write left it")
                                : QStringLiteral("Completed an interrupted save of ") + project + there +
                                      QStringLiteral(": the project is as that save left it"));
                else
                    tell(what + there + QStringLiteral(" could not be completed (") + failed +
                         QStringLiteral(": ") + why + QStringLiteral("); it was undone, ") +
                         (single ? QStringLiteral("the file has its older bytes")
                                 : QStringLiteral("the older project is whole")));
            }
        }
        ::close(fd);
    }
    // The writer's files that nobody holds, but those a journal still names: in the project's
    // folder, the folders of it that only the program writes, and the state folder.
    QStringList folders{folder, state, zlWriterStateFolder(false)};
    for (const QString& own : {QStringLiteral("calc_tmp"), QStringLiteral("calc_gap"),
                               QStringLiteral("BestFit"), QStringLiteral("cfem")})
        folders << folder + '/' + own;
    QSet<QString> named = namedByJournals(folder, folder, state);
    if (!state.isEmpty())
        named += namedByJournals(state, folder, state);
    zlRemoveUnheldWriterFiles(folders, named);
    if (!state.isEmpty())
        ::rmdir(encoded(state).constData());
    return true;
}

QString zlRecoverInterruptedWrites()
{
    QString notices;
    const QString root = zlWriterStateFolder(false);
    if (zlPrivateFolder(root))
        for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            // What a run stopped before its journal left, this user's alone, goes.
            const QString state = root + '/' + sub;
            zlRemoveUnheldWriterFiles({state}, namedByJournals(state, QString(), state));
            ::rmdir(encoded(state).constData());
            // A journal that a run still holds is that run's; one made but never written whole is
            // a write that had not yet begun to replace its file.
            const QString name = state + QStringLiteral("/journal");
            struct stat status = {};
            zlFoundFile found = zlFOUND_MISSING;
            const int fd = zlOpenFoundFileToLock(name, status, found);
            if (fd < 0)
                continue;
            const bool held = zlFileLockHeld(fd);
            ::close(fd);
            QByteArray text;
            if (held || zlReadFoundFile(name, kJournalLimit, text) != zlFOUND_READ)
                continue;
            const ReadJournal journal = parseJournal(text);
            if (journal.torn) {
                ::unlink(encoded(name).constData());
                ::rmdir(encoded(state).constData());
                continue;
            }
            // A project's save waits for the next open or save of its project, which knows the
            // project's files.
            if (!journal.malformed.isEmpty() || journal.path.isEmpty() || !journal.path.startsWith('/') ||
                journal.entries.size() != 1)
                continue;
            // The journal is found again, and checked, as the file's own: in the state folder its
            // folder and name lead to.
            const QString file = journal.path + '/' + journal.project;
            if (zlSaveJournal(file).stateFolder() != root + '/' + sub)
                continue;
            QString reason;
            QString notice;
            if (!zlRecoverInterruptedSave(file, &reason, &notice))
                notice += (notice.isEmpty() ? QString() : QStringLiteral("\n")) + reason;
            if (!notice.isEmpty())
                notices += (notices.isEmpty() ? QString() : QStringLiteral("\n")) + notice;
        }
    zlRemoveUnheldWriterFiles({root}, {});
    zlRemoveUnheldWriterFiles({QDir::tempPath()}, {}, true);
    return notices;
}

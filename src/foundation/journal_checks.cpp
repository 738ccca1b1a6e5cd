// The checks a found journal must pass before it is obeyed, answered without changing anything.
#include "foundation/journal_checks.h"

#include "foundation/file_identity.h"
#include "foundation/journal_place.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace zlJournal
{

using namespace zlJournalText;

namespace
{

// Bytes compared to tell a file cut part-way through its rewrite from a foreign one.
constexpr qint64 kCompareLimit = qint64(256) << 20;

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Whether every sub-folder the name passes through in the folder is a folder there, no link: what
// is reached through it stays inside.
bool realFolders(const zlProjectFolder* held, const QString& folder, const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('/'));
    QString path = folder;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat status = {};
        if (!zlStatInFolder(held, path, status) || !S_ISDIR(status.st_mode))
            return false;
    }
    return true;
}

// Reads a found file whole, when it is a regular file of at most limit bytes.
bool readAll(const zlProjectFolder* held, const QString& name, qint64 limit, QByteArray& bytes)
{
    return zlReadFoundFile(zlFoundFileTarget(held, name), zlLINKS_REFUSED, limit, bytes) == zlFOUND_READ;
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

// The status of the file or folder at the name, its links followed: in the project's folder (or the
// folder itself) as its resolver follows them, through the folder held; outside it by its name.
bool statusFollowed(const zlProjectFolder* held, const QString& name, struct stat& status)
{
    QString relative;
    if (held && zlCleanPath(name) == held->path())
        return held->status(QString(), status);
    if (held && held->relativeOf(name, relative)) {
        const zlReach reach = held->reach(relative);
        return reach.kind == zlREACH_WITHIN && held->status(reach.name, status);
    }
    return ::stat(encoded(name).constData(), &status) == 0;
}

// Whether the user who owns a found journal may write the project file himself, so that what his
// journal says may be done in his stead: this user, the project file's owner, or a member of its
// group where the group may write it. Of a user who is no account of this machine, the journal's
// group tells it, since only a member gives a file that group (a folder that hands its group to
// every new file and that anyone may write tells nothing).
bool writerOfProject(const zlProjectFolder* held, const struct stat& journal, const QString& folder,
                     const QString& project)
{
    if (journal.st_uid == ::geteuid() || journal.st_uid == 0)
        return true;
    struct stat file = {};
    if (!statusFollowed(held, project, file))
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
    const bool anyonesGroup =
        !statusFollowed(held, folder, place) || ((place.st_mode & S_ISGID) && (place.st_mode & S_IWOTH));
    return journal.st_gid == file.st_gid && !anyonesGroup;
}

// Whether a target of a journal is one of the project's own files: by its name, or as the file
// that a link of such a name beside the project leads to inside the folder (a save writes through
// such links and records the file reached).
bool ownTarget(const zlProjectFolder* held, const QString& folder, const QString& target,
               const QString& project, const zlOwnFiles& own)
{
    auto isOwn = [&](const QString& name) { return name == project || (own && own(name)); };
    if (isOwn(target))
        return true;
    // The links are followed by the folder's resolver, as the save followed them.
    // They are those the folder held lists, whatever its name stands for now.
    QVector<zlFolderEntry> entries;
    if (!held || held->path() != zlCleanPath(folder) || !held->entries(QString(), entries))
        return false;
    for (const zlFolderEntry& link : qAsConst(entries))
        if (S_ISLNK(link.mode) && isOwn(link.name)) {
            const zlReach reach = held->reach(link.name);
            if (reach.kind == zlREACH_WITHIN && reach.name == target)
                return true;
        }
    return false;
}

// The first target of the journal that is none of the project's files; empty when there is none.
QString foreignTarget(const ReadJournal& journal, const JudgedProject& project)
{
    for (const Entry& e : journal.entries)
        if (!ownTarget(project.held, project.folder, e.target, journal.project, project.own))
            return e.target;
    return QString();
}

// Why a journal that passed every check on its own is still not obeyed, by what its files hold;
// empty when it is to be obeyed. The states of its targets come back (up to the first foreign one).
QString filesRefuse(Judgement& j)
{
    QString why;
    for (const Entry& e : j.journal.entries) {
        j.states.append(j.files.stateOf(e, why));
        if (j.states.last() == FOREIGN)
            return why + QStringLiteral(": a later save or a change of the files came after it");
    }
    // A copy is finished or undone only with the files of one road or the other whole in its own
    // folder.
    bool forward = true;
    bool back = true;
    for (int i = 0; j.copied && i < j.states.size(); ++i) {
        const Entry& e = j.journal.entries.at(i);
        forward = forward && (j.states.at(i) == NEWER || j.files.stagedWhole(e));
        back = back && (j.states.at(i) == OLDER || e.older.none() || j.files.keptWhole(e));
    }
    if (j.copied && !forward && !back)
        return copiedHere() + QStringLiteral(", and the files it kept did not all come along whole");
    return QString();
}

} // namespace

// The identity of a file, read without following a link; false for anything but a regular file
// (a missing one is none()).
bool identify(const zlProjectFolder* held, const QString& name, Identity& id)
{
    id = Identity();
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFile(zlFoundFileTarget(held, name), zlLINKS_REFUSED, status, found);
    if (fd < 0)
        return found == zlFOUND_MISSING;
    const bool read = zlIdentifyOpenFile(fd, zlHASH_JOURNAL, id);
    ::close(fd);
    return read;
}

QString nameWithin(const zlProjectFolder* held, const QString& folder, const QString& file)
{
    const QString clean = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    if (!clean.startsWith(prefix))
        return QString();
    const QString name = clean.mid(prefix.size());
    return nameInside(name) && realFolders(held, folder, name) ? name : QString();
}

QString copiedHere()
{
    return QStringLiteral("its last save was interrupted before the project was copied or moved here");
}

bool mayRemove(const zlProjectFolder* held, const QString& folder, uid_t owner)
{
    // The project's folder answers through the folder held; the state folder by its name.
    const std::shared_ptr<zlProjectFolder> at = zlHoldFolder(zlFolderTargetIn(held, folder));
    struct stat place = {};
    const uid_t self = ::geteuid();
    if (!at || ::faccessat(at->descriptor(), ".", W_OK | X_OK, 0) != 0 ||
        ::fstat(at->descriptor(), &place) != 0)
        return false;
    return !(place.st_mode & S_ISVTX) || self == 0 || owner == self || place.st_uid == self;
}

bool JournalFiles::statePrivate() const
{
    return !m_state.isEmpty() && zlPrivateFolder(m_state);
}

TargetState JournalFiles::stateOf(const Entry& e, QString& why) const
{
    Identity now;
    if (!realFolders(m_held, m_folder, e.target) || !identify(m_held, target(e), now)) {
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
        if (keptWhole(e) && stagedWhole(e) && readAll(m_held, target(e), kCompareLimit, bytes) &&
            readAll(m_held, kept(e), kCompareLimit, older) &&
            readAll(m_held, staged(e), kCompareLimit, newer) &&
            (rewriteOf(bytes, newer, older) || rewriteOf(bytes, older, newer)))
            return MIXED;
    }
    why = e.target +
          QStringLiteral(" holds neither the bytes it had before that save nor those the save wrote");
    return FOREIGN;
}

bool JournalFiles::stagedWhole(const Entry& e) const
{
    Identity id;
    return (e.stagedPlace == IN_FOLDER ? realFolders(m_held, m_folder, e.staged)
                                       : !m_copied && statePrivate()) &&
           identify(m_held, staged(e), id) && !id.none() && id.sameBytes(e.newer) &&
           (e.inPlace || m_copied || id.sameFile(e.newer));
}

bool JournalFiles::keptWhole(const Entry& e) const
{
    Identity id;
    return !e.kept.isEmpty() &&
           (e.keptPlace == IN_FOLDER ? realFolders(m_held, m_folder, e.kept) : !m_copied && statePrivate()) &&
           identify(m_held, kept(e), id) && !id.none() && id.sameBytes(e.older);
}

zlExpectedFile JournalFiles::expectedTarget(const Entry& e) const
{
    if (m_copied) {
        const Identity seen = m_seen.value(e.target);
        return {seen.device, seen.inode};
    }
    return {e.older.device, e.older.inode};
}

Judgement judgeJournal(const FoundJournal& found, const JudgedProject& project)
{
    Judgement j;
    const ReadJournal& journal = j.journal =
        found.read == zlFOUND_READ ? parseJournal(found.text) : ReadJournal();
    const bool wellFormed = journal.whole && journal.malformed.isEmpty();
    // A journal of one entry that waits in the state folder is that of a single file written in
    // place, which the next start of the program finishes: told of as a file.
    j.single = wellFormed && journal.entries.size() == 1 && !journal.path.isEmpty();
    qint64 device = -1;
    qint64 inode = -1;
    zlFolderIdentity(project.held, project.folder, device, inode);
    j.copied = journal.device != device || journal.inode != inode;
    j.files = JournalFiles(project.held, project.folder, project.state, j.copied);
    const uid_t owner = found.status.st_uid;
    const QString foreign =
        found.read == zlFOUND_READ && wellFormed ? foreignTarget(journal, project) : QString();
    auto setAside = [&j](const QString& why) {
        j.verdict = SET_ASIDE;
        j.why = why;
        return j;
    };
    if (found.read == zlFOUND_TOO_LARGE)
        return setAside(QStringLiteral("its journal is larger than any save writes"));
    if (found.read != zlFOUND_READ)
        return setAside(QStringLiteral("its journal cannot be read"));
    if (journal.torn && found.removable && (owner == ::geteuid() || found.text.isEmpty())) {
        // Made, but never written whole: the save had not begun to replace any file. Another
        // user's is removed only while it is empty, as his claim left it: nothing is lost.
        j.verdict = UNBEGUN;
        return j;
    }
    if (found.text.startsWith("zelt save journal 1\n"))
        return setAside(QStringLiteral("its journal was written by an earlier version of the program, which "
                                       "named files by their paths"));
    if (!journal.whole) {
        // Neither this version's text nor an earlier one's: a file that only bears the name.
        j.stranger = !journal.torn && !found.text.startsWith("zelt save journal ");
        return setAside(journal.torn ? QStringLiteral("its journal was never written whole")
                                     : QStringLiteral("its journal is not one of this program's"));
    }
    if (!journal.malformed.isEmpty())
        return setAside(QStringLiteral("its journal is not one of this project's saves (") +
                        journal.malformed + QStringLiteral(")"));
    if (journal.project != project.name)
        return setAside(QStringLiteral("its journal is that of another project, ") +
                        zlQuotedName(journal.project));
    if (!writerOfProject(project.held, found.status, project.folder, project.file))
        return setAside(QStringLiteral("its journal was written by %1, who may not write the project")
                            .arg(zlUserName(owner)));
    if (!foreign.isEmpty())
        return setAside(QStringLiteral("it names %1, which is not one of the project's files")
                            .arg(zlQuotedName(foreign)));
    const QString refused = filesRefuse(j);
    if (!refused.isEmpty())
        return setAside(refused);
    j.verdict = found.removable ? OBEY : OTHERS;
    return j;
}

QSet<QString> namedByJournals(const zlProjectFolder* held, const QString& scanned, const QString& folder,
                              const QString& state)
{
    QSet<QString> named;
    // The project's folder is listed through the folder held, the state folder by its name.
    QVector<zlFolderEntry> entries;
    zlListFolder(zlFolderTargetIn(held, scanned), entries);
    const QDir dir(scanned);
    for (const zlFolderEntry& entry : qAsConst(entries)) {
        const QString& name = entry.name;
        if (S_ISDIR(entry.mode) ||
            (!name.contains(QStringLiteral(".zljournal")) && !name.startsWith(QStringLiteral("journal"))))
            continue;
        QByteArray text;
        if (zlReadFoundFile(zlFoundFileTarget(held, dir.filePath(name)), zlLINKS_REFUSED, kJournalLimit,
                            text) != zlFOUND_READ)
            continue;
        const JournalFiles files(held, folder, state);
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

} // namespace zlJournal

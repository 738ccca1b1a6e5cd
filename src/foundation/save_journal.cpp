// The journal of files replaced together, and the commit of a set through it: claim, keep,
// journal, install, clean.
#include "foundation/save_journal.h"

#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/journal_checks.h"
#include "foundation/journal_settle.h"
#include "foundation/lock_table.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal_format.h"
#include "foundation/shown_text.h"
#include "foundation/writer_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace zlJournal;
using namespace zlJournalText;

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Makes the kept copy of a target before it is replaced: a second name of the older file beside
// it when the staged file is renamed over it, else a copy (synced) in the folder with the target's
// bits; the caller syncs the folder. False, with errno, when none can be made.
bool keepOlderFile(const zlProjectFolder* held, const QString& target, bool inPlace, const QString& folder,
                   QString& kept)
{
    QByteArray name;
    const int fd = zlCreateWriterFile(held, encoded(folder) + '/', name);
    if (fd < 0)
        return false;
    kept = QFile::decodeName(name);
    // A second name of the older file costs no space and keeps it as it was, owner and all.
    if (!inPlace) {
        if (!zlWriteStepAllowed("link"))
            return (::close(fd), false);
        const QString decoded = QFile::decodeName(name);
        if (zlUnlinkInFolder(held, decoded) && zlLinkInFolder(held, target, held, decoded)) {
            ::close(fd);
            return zlHoldWriterFile(held, name) || (zlUnlinkInFolder(held, decoded), false);
        }
        // Where no second name can be had (a file system or an owner that refuses it), a copy.
        ::close(fd);
        zlReleaseWriterFile(name);
        kept.clear();
        return keepOlderFile(held, target, true, folder, kept);
    }
    // A copy takes the target's group and bits once whole, so that whoever may write the target
    // may put it back.
    struct stat older = {};
    const bool copied = zlWriteFileOver(held, encoded(target), name) && zlStatInFolder(held, target, older);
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

} // namespace

zlProjectFileState zlProjectFileOnDisk(const zlProjectFolder* folder, const QString& projectFile)
{
    zlProjectFileState state;
    const QString name = QDir::cleanPath(QFileInfo(projectFile).absoluteFilePath());
    struct stat status = {};
    if (!zlStatInFolder(folder, name, status))
        return state;
    state.atName = zlFileIdentity::ofStatus(status);
    state.ownerAtName = status.st_uid;
    state.modeAtName = status.st_mode;
    if (S_ISDIR(status.st_mode)) {
        state.kind = zlSTANDS_FOLDER;
        state.replaceable = false;
        return state;
    }
    if (S_ISREG(status.st_mode)) {
        state.kind = zlSTANDS_FILE;
        state.within = QFileInfo(name).fileName();
        state.identity = state.atName;
        state.owner = status.st_uid;
        // The save puts its file at the name only where this user may write the one there.
        QByteArray leaf;
        const int parent = zlOpenParentFolder(folder, name, leaf);
        state.replaceable =
            parent >= 0 && ::faccessat(parent, leaf.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
        if (parent >= 0)
            ::close(parent);
        return state;
    }
    if (!S_ISLNK(status.st_mode)) {
        state.kind = zlSTANDS_OTHER;
        return state;
    }
    state.kind = zlSTANDS_LINK;
    state.linkText = QFile::decodeName(zlReadLinkInFolder(folder, name));
    // The file the link leads to, while it stays inside the folder: the one its save writes.
    QString within;
    if (!zlProjectFileWithin(folder, name, within) || within == QFileInfo(name).fileName())
        return state;
    struct stat led = {};
    const QString file = QFileInfo(name).absolutePath() + '/' + within;
    if (zlStatInFolder(folder, file, led) && S_ISREG(led.st_mode)) {
        state.within = within;
        state.identity = zlFileIdentity::ofStatus(led);
        state.owner = led.st_uid;
    }
    return state;
}

zlSaveJournal::zlSaveJournal(const QString& projectFile, std::shared_ptr<zlProjectFolder> folder,
                             bool inStateFolder)
    : m_projectFile(projectFile), m_folder(std::move(folder))
{
    // Every file of the project's save is reached through the folder handed down.
    m_place = zlJournalPlaceOf(m_folder.get(), projectFile, inStateFolder);
}

zlSaveJournal::~zlSaveJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool zlSaveJournal::claim(QString* reason, bool* waitGivenUp)
{
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (m_place.fileName.isEmpty())
        return refuse(m_place.whyNowhere);
    if (!m_place.fileName.startsWith(m_place.folder + '/') && stateFolder(true).isEmpty())
        return refuse(QStringLiteral("no journal of the save of %1 can be kept: ")
                          .arg(zlQuotedName(m_place.folder + '/' + m_place.project)) +
                      zlNoStateFolderReason());
    bool refused = false;
    QString why;
    auto stop = [&](const QString& text) {
        refused = true;
        why = text;
        return zlHELD_DONE;
    };
    // Who holds the journal: a save of the project, or another process's file at its name.
    const auto holder = [this] {
        return zlJournalHolderWords(m_folder.get(), m_place.fileName, m_place.folder + '/' + m_place.project,
                                    !m_place.fileName.startsWith(m_place.folder + '/'));
    };
    QString gaveUp;
    const bool free = zlWaitForHeldFile(
        zlHostHolderWait(),
        [&] {
            const int fd = zlMakeLockedFile(m_folder.get(), m_place.fileName, LOCK_EX | LOCK_NB);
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
            const int other = zlOpenFoundFileToLock(m_folder.get(), m_place.fileName, status, found);
            const bool held = other >= 0 && zlFileLockHeld(other);
            if (other >= 0)
                ::close(other);
            // An empty journal nobody holds is another save's between its making and its locking, or
            // one stopped there: it replaced nothing. Taken away (locked, then removed), it leaves that
            // save to make its journal anew, and wait for this one's.
            if (!held && other >= 0 && status.st_size == 0 &&
                zlRemoveLeftover(m_folder.get(), m_place.fileName,
                                 [](const struct stat& now) { return now.st_size == 0; }))
                return zlHELD_AGAIN;
            const bool taken =
                !held && (other >= 0 || found == zlFOUND_NOT_A_FILE || found == zlFOUND_UNREADABLE);
            if (taken && m_place.fileName.startsWith(m_place.folder + '/')) {
                // What stays at the name beside the project after the open or recovery before this
                // save is not this user's to obey or to set aside (another user's file, a folder, a
                // pipe, a link): the journal goes to this user's state folder instead.
                const QString state = stateFolder(true);
                if (state.isEmpty())
                    return stop(m_place.fileName +
                                QStringLiteral(" stands where the save's journal goes, and ") +
                                zlNoStateFolderReason());
                m_place.fileName = state + QStringLiteral("/journal");
                return zlHELD_ANEW;
            }
            if (taken)
                return stop(
                    m_place.single
                        ? QStringLiteral("an interrupted write of %1 waits in %2; start the program again "
                                         "to finish it")
                              .arg(m_place.folder + '/' + m_place.project, m_place.fileName)
                        : QStringLiteral("an interrupted save of %1 waits in %2; open the project again to "
                                         "finish it")
                              .arg(m_place.folder + '/' + m_place.project, m_place.fileName));
            return zlHELD_BUSY;
        },
        holder, &gaveUp);
    if (!free) {
        *waitGivenUp = true;
        return refuse(gaveUp);
    }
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
    if (m_fd < 0 || !zlFolderIdentity(m_folder.get(), m_place.folder, device, inode))
        return refuse(QStringLiteral("the journal of the save is not claimed"));
    QVector<Entry> journal;
    for (const zlJournalEntry& given : entries) {
        Entry e;
        e.inPlace = given.inPlace;
        e.target = nameWithin(m_folder.get(), m_place.folder, given.target);
        if (e.target.isEmpty())
            return refuse(zlQuotedName(given.target) +
                          QStringLiteral(" is not inside the project's folder (a link leads out of it); a "
                                         "save writes the files of its project only inside its folder"));
        auto placeOf = [&](const QString& file, Place& place, QString& name) {
            name = nameWithin(m_folder.get(), m_place.folder, file);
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
            return !state.isEmpty() && zlFolderIdentity(m_folder.get(), info.absolutePath(), fd, fi) &&
                   zlFolderIdentity(nullptr, state, sd, si) && sd == fd && si == fi;
        };
        // Every new file is there, whole, and this process's own before the journal names it.
        if (!placeOf(given.staged, e.stagedPlace, e.staged) ||
            !zlWriterFileHeld(m_folder.get(), encoded(given.staged)) ||
            !identify(m_folder.get(), given.staged, e.newer) || e.newer.none())
            return refuse(QStringLiteral("the new bytes of ") + zlQuotedName(given.target) +
                          QStringLiteral(" are not there whole"));
        if (!identify(m_folder.get(), given.target, e.older))
            return refuse(zlQuotedName(given.target) + QStringLiteral(" is not a regular file"));
        if (!given.kept.isEmpty() && (!placeOf(given.kept, e.keptPlace, e.kept) || e.older.none()))
            return refuse(QStringLiteral("the older bytes of ") + zlQuotedName(given.target) +
                          QStringLiteral(" cannot be kept in the project's folder or the program's own"));
        if (given.kept.isEmpty() != e.older.none())
            return refuse(QStringLiteral("the older bytes of ") + zlQuotedName(given.target) +
                          QStringLiteral(" are not kept"));
        journal.append(e);
    }
    m_text =
        journalText(m_place.project, device, inode,
                    m_place.fileName.startsWith(m_place.folder + '/') ? QString() : m_place.folder, journal);
    // What the next open would not obey is never written.
    const ReadJournal check = parseJournal(m_text);
    if (!check.malformed.isEmpty())
        return refuse(QStringLiteral("the files of the save cannot be journalled: ") + check.malformed);
    if (!zlWriteDescriptor(m_fd, m_text))
        return refuse(zlSystemReason());
    // Whoever may write the project may finish its save: the whole journal takes the project
    // file's group and bits before it reaches the disk.
    struct stat project = {};
    if (m_place.fileName.startsWith(m_place.folder + '/') &&
        zlStatInFolder(m_folder.get(), m_place.folder + '/' + m_place.project, project)) {
        if (::fchown(m_fd, static_cast<uid_t>(-1), project.st_gid) != 0) {
            // A group this user is no member of stays the folder's; the bits still follow.
        }
        ::fchmod(m_fd, project.st_mode & 0666);
    }
    if (!zlSyncDescriptor(m_fd) || !zlSyncFolderOf(m_folder.get(), encoded(m_place.fileName)))
        return refuse(zlSystemReason());
    return true;
}

zlJournalOutcome zlSaveJournal::settle(QString* failedTarget, QString* reason)
{
    const ReadJournal journal = parseJournal(m_text);
    const JournalFiles files(m_folder.get(), m_place.folder, stateFolder());
    QVector<TargetState> states(journal.entries.size(), OLDER);
    const zlJournalOutcome outcome = settleEntries(files, journal.entries, states, failedTarget, reason);
    if (outcome == zlJOURNAL_STUCK)
        return outcome;
    // One state or the other throughout: the journal goes, then the files it names.
    if (removeFile(m_folder.get(), m_place.fileName))
        zlSyncFolderOf(m_folder.get(), encoded(m_place.fileName));
    removeNamed(files, journal.entries);
    ::close(m_fd);
    m_fd = -1;
    if (outcome == zlJOURNAL_COMPLETED)
        removeSupersededSets(m_folder.get(), stateFolder(), m_place.folder, journal.entries);
    // by name: the program's state folder
    ::rmdir(encoded(stateFolder()).constData());
    return outcome;
}

void zlSaveJournal::abandon()
{
    if (m_fd < 0)
        return;
    zlUnlinkInFolder(m_folder.get(), m_place.fileName);
    ::close(m_fd);
    m_fd = -1;
    // by name: the program's state folder
    ::rmdir(encoded(stateFolder()).constData());
}

bool zlSaveJournal::standsAsExpected(const zlExpectedAtName& atName)
{
    if (!atName.compared())
        return true;
    m_found = zlProjectFileOnDisk(m_folder.get(), m_projectFile);
    if (!m_found.same(atName.state()))
        return false;
    // The journal was placed for the file that stands there now, not one a link at the name led
    // to for a moment.
    return m_found.within.isEmpty() || m_found.within == m_place.project;
}

bool zlSaveJournal::commit(QVector<zlJournalEntry> entries, const zlExpectedAtName& atName,
                           zlCommitFailure* failure)
{
    auto fail = [&](zlCommitStep step, int entry, const QString& target, const QString& reason) {
        // Nothing was put in place: the kept copies and the journal go.
        if (step != zlCOMMIT_INSTALL) {
            for (const zlJournalEntry& e : qAsConst(entries))
                if (!e.kept.isEmpty()) {
                    zlUnlinkInFolder(m_folder.get(), e.kept);
                    zlReleaseWriterFile(encoded(e.kept));
                }
            abandon();
        }
        if (failure) {
            failure->step = step;
            failure->entry = entry;
            failure->target = target;
            failure->reason = reason;
            failure->entries = entries;
        }
        return false;
    };
    if (failure) {
        failure->outcome = zlJOURNAL_UNDONE;
        failure->step = zlCOMMIT_INSTALL;
    }
    // The readers of the project's files (an open, a Save As's copy) and this commit exclude each
    // other, from before the journal is claimed to the end of the install: a reader sees the files
    // of one save, never some of the next. Taken before the claim, so that every save and reader
    // waits for the folder first and none holds a journal while it waits.
    const zlFolderLockHold renames(zlHostHolderWait(), m_place.single ? nullptr : m_folder, true);
    bool waitGivenUp = !renames.taken();
    if (failure)
        failure->waitGivenUp = waitGivenUp;
    if (waitGivenUp)
        return fail(zlCOMMIT_CLAIM, -1, m_place.fileName, renames.whyNot());
    // What it replaces is still what its scene knows: no save of another came in between, and no
    // link, file or anything else was put at the name.
    const QString project = m_place.folder + '/' + m_place.project;
    const QString changed =
        QStringLiteral("something else stands at the project's name than the save replaces");
    m_changedSince = false;
    if (!standsAsExpected(atName)) {
        m_changedSince = true;
        return fail(zlCOMMIT_CLAIM, -1, project, changed);
    }
    // 1. Claim: the journal is this save's alone from here on; another save of the project waits.
    QString why;
    const bool claimed = claim(&why, &waitGivenUp);
    if (failure)
        failure->waitGivenUp = waitGivenUp;
    if (!claimed)
        return fail(zlCOMMIT_CLAIM, -1, m_place.fileName, why);
    // 2. Keep: every new file is complete and synced (by the writer that wrote it); the older
    // bytes of each target are kept before the journal says the set goes in place.
    for (int i = 0; i < entries.size(); ++i) {
        zlJournalEntry& e = entries[i];
        e.kept.clear();
        // What stands at the target now, the claim made: a save that came first may have made a
        // file this one's writers found missing, or removed one they found.
        struct stat standing = {};
        if (!e.inPlace)
            e.replacesFile = zlStatInFolder(m_folder.get(), e.target, standing) || errno != ENOENT;
        if (!e.replacesFile)
            continue;
        const QString beside = QFileInfo(e.target).absolutePath();
        const QString folder =
            !m_place.single && (!e.inPlace || ::access(encoded(beside).constData(), W_OK) == 0)
                ? beside
                : stateFolder(true);
        if (folder.isEmpty() || !keepOlderFile(m_folder.get(), e.target, e.inPlace, folder, e.kept)) {
            const QString reason =
                !folder.isEmpty() ? zlSystemReason()
                : m_place.whyNowhere.isEmpty()
                    ? QStringLiteral("its folder cannot be written, and ") + zlNoStateFolderReason()
                    : m_place.whyNowhere;
            return fail(zlCOMMIT_KEEP, i, e.target, reason);
        }
    }
    // The names of the kept files reach the disk with their folders, each folder once.
    QSet<QString> keptFolders;
    for (const zlJournalEntry& e : qAsConst(entries))
        if (!e.kept.isEmpty() && !keptFolders.contains(QFileInfo(e.kept).absolutePath())) {
            keptFolders.insert(QFileInfo(e.kept).absolutePath());
            if (!zlSyncFolderOf(m_folder.get(), encoded(e.kept)))
                return fail(zlCOMMIT_KEEP, -1, e.target, zlSystemReason());
        }
    // 3. Journal: from here on the set is completed or undone, whatever stops the process.
    if (!write(entries, &why))
        return fail(zlCOMMIT_JOURNAL, -1, m_place.fileName, why);
    // Looked at again through the folder held, now that the older bytes are kept and journalled:
    // a file renamed onto the name since the first look is seen, and nothing is put in place.
    if (!standsAsExpected(atName)) {
        m_changedSince = true;
        // The journal goes before the kept files: a set whose journal is gone was never begun.
        abandon();
        return fail(zlCOMMIT_JOURNAL, -1, project, changed);
    }
    // 4. Install, and 5. clean: the journal goes, then the files it named.
    QString failed;
    const zlJournalOutcome outcome = settle(&failed, &why);
    if (outcome == zlJOURNAL_COMPLETED) {
        // What stands at the project's name as this commit left it, while the folder is still held.
        m_found = zlProjectFileOnDisk(m_folder.get(), m_projectFile);
        return true;
    }
    if (failure)
        failure->outcome = outcome;
    int entry = -1;
    for (int k = 0; k < entries.size() && entry < 0; ++k)
        if (entries.at(k).target == failed)
            entry = k;
    return fail(zlCOMMIT_INSTALL, entry, failed, why);
}

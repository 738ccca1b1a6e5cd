// The recovery of stopped saves at an open or a save of a project, and at the start of the
// program: each journal found, locked, read, judged, settled or set aside, and told of; then the
// leftovers that nobody holds swept.
#include "foundation/journal_recovery.h"

#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/journal_place.h"
#include "foundation/journal_settle.h"
#include "foundation/lock_table.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"
#include "foundation/writer_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

// How many sets set aside at one journal's name are kept: the newest. Older ones go when another
// is set aside, so that a user's saves never wait on names used up.
constexpr int kSetsKept = 5;

// The sets set aside at the journal's name ("<journal>.not-applied", then "...not-applied<n>"),
// by their number, oldest first.
QVector<QPair<int, QString>> setsAside(const zlProjectFolder* held, const QString& journal)
{
    const QFileInfo info(journal);
    const QString prefix = info.fileName() + QStringLiteral(".not-applied");
    // The project's folder is listed through the folder held, the state folder by its name.
    QVector<zlFolderEntry> entries;
    zlListFolder(zlFolderTargetIn(held, info.absolutePath()), entries);
    QVector<QPair<int, QString>> sets;
    for (const zlFolderEntry& entry : qAsConst(entries)) {
        const QString& name = entry.name;
        if (S_ISDIR(entry.mode) || S_ISLNK(entry.mode) || !name.startsWith(prefix))
            continue;
        const QString number = name.mid(prefix.size());
        bool plain = number.isEmpty();
        const int n = plain ? 1 : number.toInt(&plain);
        if (plain && n >= 1 && (number.isEmpty() || !number.startsWith('0')))
            sets.append(qMakePair(n, info.absolutePath() + '/' + name));
    }
    std::sort(sets.begin(), sets.end());
    return sets;
}

// Sets a journal that is not obeyed aside, under a name that says so, after the oldest sets set
// aside before at its name, beyond the newest few, went (the files they named go with the sweep
// that follows); its name, or empty with refusal set to why the system refused the new name (the
// link it takes: a file system without links refuses it).
QString setAside(const zlProjectFolder* held, const QString& journal, int& refusal)
{
    refusal = 0;
    const QVector<QPair<int, QString>> sets = setsAside(held, journal);
    for (int i = 0; i + kSetsKept - 1 < sets.size(); ++i) {
        struct stat status = {};
        if (zlStatInFolder(held, sets.at(i).second, status) && S_ISREG(status.st_mode))
            zlUnlinkInFolder(held, sets.at(i).second);
    }
    // Numbers go on from the newest, so that the order of the sets is that of their setting aside.
    const int first = sets.isEmpty() ? 1 : sets.last().first + 1;
    for (int n = first; n < first + 100 && n > 0; ++n) {
        const QString name =
            journal + QStringLiteral(".not-applied") + (n > 1 ? QString::number(n) : QString());
        if (zlWriteStepAllowed("link") && zlLinkInFolder(held, journal, held, name)) {
            zlUnlinkInFolder(held, journal);
            zlSyncFolderOf(held, encoded(journal));
            return name;
        }
        refusal = errno;
        if (refusal != EEXIST)
            break;
    }
    return QString();
}

// The folder of the program's test runs ("gaps_TEST") and the folders below it, to the depth the
// runs write at ("gaps_TEST/random_forces_tests", a sample folder's): a run killed part-way leaves
// its writer's temporaries there. Each listed through the project's folder held, a link at a name
// never followed.
QStringList testRunFolders(const zlProjectFolder* held, const QString& folder)
{
    QStringList found;
    QStringList level{folder + QStringLiteral("/gaps_TEST")};
    for (int depth = 0; depth < 3 && !level.isEmpty(); ++depth) {
        QStringList below;
        for (const QString& at : qAsConst(level)) {
            QVector<zlFolderEntry> entries;
            if (!zlListFolder(zlFolderTargetIn(held, at), entries))
                continue;
            found << at;
            for (const zlFolderEntry& entry : qAsConst(entries))
                if (S_ISDIR(entry.mode))
                    below << at + QLatin1Char('/') + entry.name;
        }
        level = below;
    }
    return found;
}

// Why a file this user may remove was not set aside, in words: the system's refusal of its new
// name.
QString notSetAsideText(int refusal)
{
    if (refusal == 0)
        return QStringLiteral("it could not be renamed");
    return QStringLiteral("it could not be renamed (the system refused the link its new name takes: %1)")
        .arg(zlSystemReason(refusal));
}

// Opens a journal found at the name and takes its lock, waiting for a save of the project that
// holds it for as long as the host waits on. -1 with found set when there is none to take
// (missing, not a file, unreadable), or with held set when a save still holds it (gaveUp then says
// so, and how long the wait lasted).
int takeJournal(const zlProjectFolder* folder, const QString& name, const QString& project, bool inPrivate,
                zlFoundFile& found, bool& held, uid_t& owner, QString& gaveUp)
{
    int taken = -1;
    held = !zlWaitForHeldFile(
        zlHostHolderWait(),
        [&] {
            struct stat status = {};
            zlTaken take = zlTAKE_NONE;
            const int fd = zlTakeFoundFile(folder, name, LOCK_EX, status, found, take);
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
        },
        [&] { return zlJournalHolderWords(folder, name, project, inPrivate); }, &gaveUp);
    return taken;
}

// Whether this user was told already of the found file as it is now; notes it, in the project's
// state folder, when not. A file that he may neither obey nor set aside is told of once, not at
// every open and save.
bool toldBefore(const zlJournalPlace& place, const struct stat& found)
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
    zlReadFoundFile(zlOutsidePath(told), zlLINKS_REFUSED, 1 << 16, text);
    if (text.startsWith(line) || text.contains('\n' + line))
        return true;
    // A note that is lost only tells the user once more; a long list starts anew.
    if (text.size() > 60000)
        // by name: the program's state folder and its notes
        ::unlink(encoded(told).constData());
    const int fd =
        // by name: the program's state folder and its notes
        ::open(encoded(told).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size()) {
            // Told again next time.
        }
        ::close(fd);
    }
    return false;
}

// Closes a taken journal's descriptor, and with it lets its lock go.
struct TakenJournal {
    int fd = -1;
    ~TakenJournal()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The recovery of one project: the journals at its place's names, each found, judged and acted on.
class Recovery
{
  public:
    Recovery(const zlProjectFolder* held, const zlJournalPlace& place, const QString& projectFile,
             QString* reason, QString* notice, const zlOwnFiles& own, QString* title, bool* waitGivenUp)
        : m_place(place), m_reason(reason), m_notice(notice), m_title(title), m_waitGivenUp(waitGivenUp)
    {
        m_project.held = held;
        m_project.file = QFileInfo(projectFile).absoluteFilePath();
        m_project.folder = place.folder;
        m_project.name = place.project;
        // Only this user's own private state folder is read: what another put there is none of his.
        m_project.state = zlPrivateFolder(place.stateFolder()) ? place.stateFolder() : QString();
        m_project.own = own;
    }

    // The names a journal of the project is found at: beside it, and in its state folder.
    QStringList journalNames() const
    {
        QStringList names{m_project.folder + '/' + zlJournalBesideName(m_place.project)};
        if (!m_project.state.isEmpty())
            names << m_project.state + QStringLiteral("/journal");
        return names;
    }

    // Finds, locks, reads and judges the journal at the name, and does what the judgement says;
    // false when the project must not be opened or saved now.
    bool recover(const QString& name)
    {
        FoundJournal found;
        found.name = name;
        bool held = false;
        uid_t owner = 0;
        QString gaveUp;
        TakenJournal taken{takeJournal(m_project.held, name, m_project.file,
                                       !name.startsWith(m_project.folder + '/'), found.read, held, owner,
                                       gaveUp)};
        // A caller told of a wait given up says what became of its work itself.
        if (held && m_waitGivenUp) {
            *m_waitGivenUp = true;
            return refuse(gaveUp);
        }
        if (held)
            return refuse(gaveUp + QStringLiteral("; try again when it is done"));
        if (taken.fd < 0) {
            tellUnreadable(name, found.read);
            return true;
        }
        ::fstat(taken.fd, &found.status);
        found.removable = mayRemove(m_project.held, QFileInfo(name).absolutePath(), owner);
        found.read = zlReadFoundFile(zlFoundFileTarget(m_project.held, name), zlLINKS_REFUSED, kJournalLimit,
                                     found.text);
        const Judgement judged = judgeJournal(found, m_project);
        noteFolders(judged.journal.entries);
        switch (judged.verdict) {
        case UNBEGUN:
            removeJournal(name);
            tell(QStringLiteral("An interrupted save of ") + zlQuotedName(m_project.file) +
                 QStringLiteral(" had not yet replaced any file: the project is in the older state, "
                                "from before that save"));
            return true;
        case SET_ASIDE:
            notApplied(found, judged);
            return true;
        case OTHERS:
            return refuse(
                QStringLiteral("an interrupted save of %1 by %2 waits to be finished, and this user "
                               "may not remove its journal %3; the next open or save of the "
                               "project by %2 finishes it")
                    .arg(zlQuotedName(m_project.file), zlUserName(owner), zlQuotedName(name)));
        case OBEY:
            break;
        }
        return settle(name, judged);
    }

    // The journals beside other project files of the folder: a save as into this folder under
    // another name, stopped part-way, here or in a folder this one was copied or moved from. One
    // claimed but never written replaced nothing and goes; one of this user's that replaces only
    // that project's own files (its project file, the files named after it and the fastening
    // library), each holding exactly the bytes it records (in a copy, with the files of one road
    // or the other whole), is settled as that project's own open would, so that the copy asked
    // for is whole. Any other waits for the open of its own project. One that a save holds is
    // left to it, unwaited.
    void recoverOtherProjects() const
    {
        const QString& folder = m_project.folder;
        const QString own = zlJournalBesideName(m_place.project);
        // The journals are those of the folder held, whatever its name stands for now.
        QVector<zlFolderEntry> entries;
        zlListFolder(zlFolderTargetIn(m_project.held, folder), entries);
        for (const zlFolderEntry& entry : qAsConst(entries)) {
            const QString& name = entry.name;
            if (S_ISDIR(entry.mode) || name == own || !name.startsWith('.') ||
                !name.endsWith(QStringLiteral(".zljournal")))
                continue;
            FoundJournal found;
            found.name = folder + '/' + name;
            zlTaken take = zlTAKE_NONE;
            const TakenJournal taken{
                zlTakeFoundFile(m_project.held, found.name, LOCK_EX, found.status, found.read, take)};
            if (taken.fd < 0 || !mayRemove(m_project.held, folder, found.status.st_uid))
                continue;
            found.removable = true;
            found.read = zlReadFoundFile(zlFoundFileTarget(m_project.held, found.name), zlLINKS_REFUSED,
                                         kJournalLimit, found.text);
            if (found.read != zlFOUND_READ)
                continue;
            const ReadJournal journal = parseJournal(found.text);
            if (journal.torn) {
                if (found.text.isEmpty() || found.status.st_uid == ::geteuid())
                    removeJournal(found.name);
                continue;
            }
            if (!journal.whole || !journal.malformed.isEmpty() ||
                zlJournalBesideName(journal.project) != name)
                continue;
            const QString base = journal.project.left(journal.project.lastIndexOf('.')) + '_';
            const JudgedProject copy{m_project.held,
                                     folder + '/' + journal.project,
                                     folder,
                                     journal.project,
                                     QString(),
                                     zlOwnFiles(
                                         [base](const QString& file) {
                                             return file == QStringLiteral("fixlib.dat") ||
                                                    (file.startsWith(base) && !file.contains('/'));
                                         },
                                         QStringList())};
            const Judgement judged = judgeJournal(found, copy);
            if (judged.verdict != OBEY)
                continue;
            QString failed;
            QString why;
            const zlJournalOutcome outcome =
                settleEntries(judged.files, judged.journal.entries, judged.states, &failed, &why);
            if (outcome == zlJOURNAL_STUCK)
                continue;
            removeJournal(found.name);
            removeNamed(judged.files, judged.journal.entries);
            const QString there = judged.copied ? QStringLiteral(" (") + copiedHere() +
                                                      QStringLiteral(", and was finished in this folder)")
                                                : QString();
            tell(outcome == zlJOURNAL_COMPLETED
                     ? QStringLiteral("Completed an interrupted save of %1, found in its folder%2: that "
                                      "project is in the newer state, as that save wrote it")
                           .arg(zlQuotedName(copy.file), there)
                     : QStringLiteral("An interrupted save of %1, found in its folder%2, could not be "
                                      "completed (%3: %4); it was undone, the files it had made were removed")
                           .arg(zlQuotedName(copy.file), there, zlQuotedName(failed), why));
        }
    }

    // Removes the writer's files that nobody holds, but those a journal still names: in the
    // project's folder and every folder below it that a save of the project writes in (those of
    // the files its project file keeps in sub-folders, and those a journal found names), the
    // folders of it that only the program writes, and the state folder; each through the folder
    // held, a link never followed. Files that a save or write left with no journal to name them
    // are told of, with how many went from where.
    void sweep()
    {
        const QString& folder = m_project.folder;
        const QString& state = m_project.state;
        QStringList folders{zlWriterStateFolder(false)};
        for (const zlOwnFolderName& own : zlOwnFolderNames())
            folders << folder + '/' + QLatin1String(own.name);
        QSet<QString> named = namedByJournals(m_project.held, folder, folder, state);
        if (!state.isEmpty())
            named += namedByJournals(m_project.held, state, folder, state);
        // The journals still there (set aside, or left to their users) name files in their folders.
        for (const QString& name : qAsConst(named)) {
            QString below;
            if (m_project.held && m_project.held->relativeOf(QFileInfo(name).absolutePath(), below))
                m_wroteIn.insert(below);
        }
        for (const QString& below : m_project.own.folders())
            m_wroteIn.insert(below);
        QStringList written{folder, state};
        // Sub-folders are reached only through the project's folder as it is held.
        if (!m_project.held || m_project.held->path() != zlCleanPath(folder))
            m_wroteIn.clear();
        else
            folders << testRunFolders(m_project.held, folder);
        QStringList sorted = m_wroteIn.values();
        std::sort(sorted.begin(), sorted.end());
        for (const QString& below : qAsConst(sorted))
            written << folder + '/' + below;
        QStringList removed;
        for (const QString& place : qAsConst(written)) {
            const int count = zlRemoveUnheldWriterFiles(m_project.held, {place}, named);
            if (count > 0)
                removed << QStringLiteral("%1 from %2").arg(QString::number(count), zlQuotedName(place));
        }
        zlRemoveUnheldWriterFiles(m_project.held, folders, named);
        if (!removed.isEmpty())
            tell(m_told
                     ? QStringLiteral("Files of an interrupted save or write that no journal names were "
                                      "removed as well: %1.")
                           .arg(removed.join(QStringLiteral(", ")))
                     : QStringLiteral("An interrupted save or other write in %1 left files it had begun, "
                                      "which no journal names; they were removed: %2. They had replaced no "
                                      "file of the project: the project is as the last save that replaced "
                                      "its files left it")
                           .arg(zlQuotedName(folder), removed.join(QStringLiteral(", "))));
        if (!state.isEmpty())
            // by name: the program's state folder and its notes
            ::rmdir(encoded(state).constData());
    }

  private:
    // What the user is told of a journal: "An interrupted save (or write) of <project>".
    QString what(const Judgement& j) const
    {
        return (j.single ? QStringLiteral("An interrupted write of ")
                         : QStringLiteral("An interrupted save of ")) +
               zlQuotedName(m_project.file);
    }

    // aboutASave: the words tell of a save that was stopped (every notice but that of a file that
    // is no journal).
    void tell(const QString& text, bool aboutASave = true) const
    {
        m_told = true;
        if (aboutASave && m_title)
            *m_title = zlInterruptedSaveTitle();
        else if (m_title && m_title->isEmpty())
            *m_title = zlNotAJournalTitle();
        zlProgramLog().writeLine(text);
        if (m_notice)
            *m_notice = m_notice->isEmpty() ? text : *m_notice + '\n' + text;
    }

    bool refuse(const QString& why) const
    {
        zlProgramLog().writeLine(why);
        if (m_reason)
            *m_reason = why;
        return false;
    }

    void removeJournal(const QString& name) const
    {
        if (removeFile(m_project.held, name))
            zlSyncFolderOf(m_project.held, encoded(name));
    }

    // A file this user may not read is none he may obey: he hears of it once, and it stays.
    // Anything but a regular file of that name is none of a save's: it stays as it is.
    void tellUnreadable(const QString& name, zlFoundFile found) const
    {
        struct stat status = {};
        if (found == zlFOUND_UNREADABLE && zlStatInFolder(m_project.held, name, status) &&
            !toldBefore(m_place, status))
            tell(QStringLiteral("An interrupted save of %1 was found and not applied: this user may not "
                                "read its journal. The journal %2, a file of %3, stays where it lies; "
                                "nothing was changed, the project is as it is.")
                     .arg(zlQuotedName(m_project.file), zlQuotedName(name), zlUserName(status.st_uid)));
    }

    // Sets the journal aside where this user may, else leaves it where it lies (told of once).
    void notApplied(const FoundJournal& found, const Judgement& j) const
    {
        const QString journalFolder = QFileInfo(found.name).absolutePath();
        int refusal = 0;
        const QString aside = found.removable ? setAside(m_project.held, found.name, refusal) : QString();
        // A file this user may remove stays only where the system refused its new name: the words
        // give that refusal. Whose file it is they give where it is another user's (the system may
        // refuse a link to another's file); this user's own is no reason.
        const QString notRenamed = found.removable ? notSetAsideText(refusal) : QString();
        const QString owner = zlUserName(found.status.st_uid);
        const bool others = found.status.st_uid != ::geteuid();
        if (aside.isEmpty() && toldBefore(m_place, found.status))
            return;
        if (j.stranger) {
            // No save was interrupted: the user hears of the file as what it is, once.
            tell(QStringLiteral("The file %1 has the name the program gives the record of a save of %2, "
                                "but it is no journal of this program, and no save of the project was "
                                "interrupted; the project was not changed. ")
                         .arg(zlQuotedName(found.name), zlQuotedName(m_project.file)) +
                     (aside.isEmpty()
                          ? (notRenamed.isEmpty() ? QStringLiteral("It is a file of %1").arg(owner)
                             : others ? QStringLiteral("It is a file of %1; ").arg(owner) + notRenamed
                                      : notRenamed.at(0).toUpper() + notRenamed.mid(1)) +
                                QStringLiteral(" and was left alone; the saves of the project keep their "
                                               "record in this user's own folder instead. Rename or remove "
                                               "the file if it is not needed.")
                          : QStringLiteral("It was renamed %1, so that the saves of the project may use its "
                                           "name; look into it, and remove it if it is not needed.")
                                .arg(zlQuotedName(aside))),
                 false);
            return;
        }
        QString where;
        if (!aside.isEmpty()) {
            // The set stays whole where it lies, and the box says where that is.
            where = QStringLiteral("Its journal was set aside as %1; it and the files it names stay in %2")
                        .arg(zlQuotedName(aside), zlQuotedName(journalFolder)) +
                    (journalFolder == m_project.state
                         ? QStringLiteral(" until a completed save of the project replaces them")
                         : QString()) +
                    QStringLiteral(" (the newest %1 sets set aside there are kept, older ones removed)")
                        .arg(kSetsKept);
        } else if (!notRenamed.isEmpty()) {
            where =
                (others
                     ? QStringLiteral("The journal %1, a file of %2, stays where it lies: ")
                           .arg(zlQuotedName(found.name), owner)
                     : QStringLiteral("The journal %1 stays where it lies: ").arg(zlQuotedName(found.name))) +
                notRenamed;
        } else {
            where = QStringLiteral("The journal %1, a file of %2, stays where it lies")
                        .arg(zlQuotedName(found.name), zlUserName(found.status.st_uid));
        }
        tell(what(j) + QStringLiteral(" was found and not applied: %1. ").arg(j.why) + where +
             QStringLiteral("; nothing was changed, %1 is as it is.")
                 .arg(j.single ? QStringLiteral("the file") : QStringLiteral("the project")));
    }

    // Completes the journal's set, or undoes it, and says which; false when it could be neither.
    bool settle(const QString& name, const Judgement& j) const
    {
        QString failed;
        QString why;
        const zlJournalOutcome outcome = settleEntries(j.files, j.journal.entries, j.states, &failed, &why);
        const QString what = this->what(j);
        if (outcome == zlJOURNAL_STUCK)
            return refuse(what.at(0).toLower() + what.mid(1) +
                          QStringLiteral(" could be neither completed nor undone (%1: %2); its journal "
                                         "stays: %3; ")
                              .arg(zlQuotedName(failed), why, zlQuotedName(name)) +
                          (j.single ? QStringLiteral("the next start of the program tries again")
                                    : QStringLiteral("the next open or save of the project tries again")));
        removeJournal(name);
        removeNamed(j.files, j.journal.entries);
        const QString there = j.copied ? QStringLiteral(" (") + copiedHere() +
                                             QStringLiteral(", and was finished in this folder)")
                                       : QString();
        // Either way the user hears which state the project is in now.
        if (outcome == zlJOURNAL_COMPLETED)
            tell(j.single
                     ? QStringLiteral("Completed an interrupted write of ") + zlQuotedName(m_project.file) +
                           QStringLiteral(": the file is as that write left it")
                     : QStringLiteral("Completed an interrupted save of ") + zlQuotedName(m_project.file) +
                           there +
                           QStringLiteral(": the project is in the newer state, as that save wrote it"));
        else
            tell(what + there + QStringLiteral(" could not be completed (") + zlQuotedName(failed) +
                 QStringLiteral(": ") + why + QStringLiteral("); it was undone, ") +
                 (j.single ? QStringLiteral("the file has its older bytes")
                           : QStringLiteral("the older project is whole: the project is in the older "
                                            "state, from before that save")));
        return true;
    }

    // The folders below the project's folder that the journals found name files in ("gaps").
    void noteFolders(const QVector<Entry>& entries)
    {
        for (const Entry& e : entries)
            for (const QString& name : {e.target, e.stagedPlace == IN_FOLDER ? e.staged : QString(),
                                        e.keptPlace == IN_FOLDER ? e.kept : QString()}) {
                const int slash = name.lastIndexOf('/');
                if (slash > 0)
                    m_wroteIn.insert(name.left(slash));
            }
    }

    zlJournalPlace m_place;
    JudgedProject m_project;
    QString* m_reason;
    QString* m_notice;
    QString* m_title;
    bool* m_waitGivenUp = nullptr; // set when a wait for a journal's holder was given up
    mutable bool m_told = false;   // the user was told of a stopped save already
    QSet<QString> m_wroteIn;       // folders below the project's that a save of it writes in
};

} // namespace

QString zlInterruptedSaveTitle()
{
    return QStringLiteral("Interrupted save");
}

QString zlNotAJournalTitle()
{
    return QStringLiteral("Not a journal");
}

bool zlRecoverInterruptedSave(const zlProjectFolder* held, const zlJournalPlace& place,
                              const QString& projectFile, QString* reason, QString* notice,
                              const zlOwnFiles& ownFiles, QString* title, bool* waitGivenUp)
{
    if (title)
        title->clear();
    if (waitGivenUp)
        *waitGivenUp = false;
    Recovery recovery(held, place, projectFile, reason, notice, ownFiles, title, waitGivenUp);
    for (const QString& name : recovery.journalNames())
        if (!recovery.recover(name))
            return false;
    recovery.recoverOtherProjects();
    recovery.sweep();
    return true;
}

bool zlRecoverInterruptedSave(const zlProjectFolder* held, const QString& projectFile, QString* reason,
                              QString* notice, const zlOwnFiles& ownFiles, QString* title, bool* waitGivenUp)
{
    // Every file of the project is reached through its folder: the one handed (the open project's),
    // or, with none of that folder handed (a stopped write found at the start), one opened once for
    // the recovery, which lists and acts through it alone. A folder that cannot be held has nothing
    // recovered by its name: its journal waits.
    const QString folder = zlCleanPath(QFileInfo(projectFile).absolutePath());
    std::shared_ptr<zlProjectFolder> opened;
    if (!held || held->path() != folder) {
        opened = zlProjectFolder::open(folder);
        if (!opened)
            return true;
        held = opened.get();
    }
    return zlRecoverInterruptedSave(held, zlJournalPlaceOf(held, projectFile), projectFile, reason, notice,
                                    ownFiles, title, waitGivenUp);
}

QString zlRecoverInterruptedWrites()
{
    QString notices;
    const QString root = zlWriterStateFolder(false);
    if (zlPrivateFolder(root))
        for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            // What a run stopped before its journal left, this user's alone, goes.
            const QString state = root + '/' + sub;
            zlRemoveUnheldWriterFiles(nullptr, {state}, namedByJournals(nullptr, state, QString(), state));
            // by name: the program's state folder and its notes
            ::rmdir(encoded(state).constData());
            // A journal that a run still holds is that run's; one made but never written whole is
            // a write that had not yet begun to replace its file.
            const QString name = state + QStringLiteral("/journal");
            struct stat status = {};
            zlFoundFile found = zlFOUND_MISSING;
            const int fd = zlOpenFoundFileToLock(nullptr, name, status, found);
            if (fd < 0)
                continue;
            const bool held = zlFileLockHeld(fd);
            ::close(fd);
            QByteArray text;
            if (held ||
                zlReadFoundFile(zlOutsidePath(name), zlLINKS_REFUSED, kJournalLimit, text) != zlFOUND_READ)
                continue;
            const ReadJournal journal = parseJournal(text);
            if (journal.torn) {
                // by name: the program's state folder and its notes
                ::unlink(encoded(name).constData());
                // by name: the program's state folder and its notes
                ::rmdir(encoded(state).constData());
                continue;
            }
            // A project's save waits for the next open or save of its project, which knows the
            // project's files.
            if (!journal.malformed.isEmpty() || journal.path.isEmpty() || !journal.path.startsWith('/') ||
                journal.entries.size() != 1)
                continue;
            // The journal is found again, and checked, as the file's own: in the state folder its
            // folder and name lead to. The folder is held once, for the check and the recovery
            // alike: both look at the one folder, whatever its name stands for meanwhile.
            const QString file = journal.path + '/' + journal.project;
            const std::shared_ptr<zlProjectFolder> fileFolder = zlProjectFolder::open(journal.path);
            if (!fileFolder || zlJournalPlaceOf(fileFolder.get(), file).stateFolder() != root + '/' + sub)
                continue;
            QString reason;
            QString notice;
            if (!zlRecoverInterruptedSave(fileFolder.get(), file, &reason, &notice))
                notice += (notice.isEmpty() ? QString() : QStringLiteral("\n")) + reason;
            if (!notice.isEmpty())
                notices += (notices.isEmpty() ? QString() : QStringLiteral("\n")) + notice;
        }
    zlRemoveUnheldWriterFiles(nullptr, {root}, {});
    return notices;
}

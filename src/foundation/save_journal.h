// The journal of a set of files replaced together, and the commit of such a set: written once
// every new file is complete, so that a save stopped at any point is completed, or undone, by the
// next open or save of its project, and by nothing else.
#pragma once

#include "foundation/file_identity.h"
#include "foundation/journal_place.h"
#include "foundation/journal_settle.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class zlProjectFolder;

// What stands at the name of the project file, reached through the folder held (null: by its
// name); a link there is read and followed only while it stays inside the folder.
zlProjectFileState zlProjectFileOnDisk(const zlProjectFolder* folder, const QString& projectFile);

// What a commit expects at its project's name, given to every commit: what stood there when the
// project was read or last written, or when a Save As chose the name; nothing, for a file the
// commit makes new; or, for a set of no project's save, nothing compared. There is no default: a
// commit that does not say what it replaces does not compile.
class zlExpectedAtName
{
  public:
    // What stood at the name (as zlProjectFileOnDisk found it).
    static zlExpectedAtName as(const zlProjectFileState& state) { return zlExpectedAtName(true, state); }
    // No file at the name: the commit makes the project file new.
    static zlExpectedAtName nothing() { return zlExpectedAtName(true, zlProjectFileState()); }
    // A set of no project's save (a single file written in place by the writer that found it and
    // holds it, a set without a journal): no project file stands at a name to compare.
    static zlExpectedAtName notAProjectSave() { return zlExpectedAtName(false, zlProjectFileState()); }

    bool compared() const { return m_compared; }
    const zlProjectFileState& state() const { return m_state; }

  private:
    zlExpectedAtName(bool compared, const zlProjectFileState& state) : m_compared(compared), m_state(state) {}
    bool m_compared;
    zlProjectFileState m_state;
};

// One file of a set replaced through the journal.
struct zlJournalEntry {
    QString target; // the file replaced (its links followed), in the project's folder
    QString staged; // its new bytes, complete and synced: a writer file beside it or in the state folder
    // The older bytes (a second name of the older file, or a private copy); empty for a new file.
    QString kept;
    bool inPlace = false;      // the new bytes are written over the target's own; else renamed over it
    bool replacesFile = false; // a file is there to be replaced: a commit keeps its older bytes first
};

// The steps of a commit, in their order.
enum zlCommitStep {
    zlCOMMIT_CLAIM,   // the journal made empty and locked
    zlCOMMIT_KEEP,    // the older bytes of every target kept, their folders synced
    zlCOMMIT_JOURNAL, // the entries written and synced
    zlCOMMIT_INSTALL, // every new file in its target's place; then the journal and the files it named go
};

// Where and why a commit stopped.
struct zlCommitFailure {
    zlCommitStep step = zlCOMMIT_CLAIM;
    // After the install step: every target has its older bytes again (undone), or the journal stays
    // with the files it names (stuck). Before it nothing was replaced, and nothing of it stays.
    zlJournalOutcome outcome = zlJOURNAL_UNDONE;
    int entry = -1; // the entry that failed, by its place in the set; -1 when it was none of them
    QString target; // else what failed: the journal (empty when it has no place), or a target as the
                    // journal names it
    QString reason;
    QVector<zlJournalEntry> entries; // the set with the kept file of each
    // The claim waited for another holder of the project's folder or of the journal, and the wait
    // was given up (its user cancelled it, or its bound passed): nothing of the set was touched.
    bool waitGivenUp = false;
};

// The journal of one project's save: "<folder>/.<project file name>.zljournal" beside the project
// file, or "journal" in this user's private state folder of the project when the project's folder
// cannot be written. It names its files by their names in the project's folder and in the state
// folder, never by a path, and records what identifies the older and the new bytes of each
// target, so that it is obeyed only for the files of the save that wrote it. A save holds the
// journal's lock from its claim to its end: a journal nobody holds is an interrupted save.
class zlSaveJournal
{
  public:
    // folder: the project's folder, held by whoever hands it (the open project for a save in place,
    // the save for a Save As): every file of the save is reached through it while the journal lives.
    // inStateFolder: the journal of a single file written in place waits in the state folder
    // whatever its folder, so that the next start of the program finds it; the folder of a file of
    // a project still reaches it (null for a file of no project).
    zlSaveJournal(const QString& projectFile, std::shared_ptr<zlProjectFolder> folder,
                  bool inStateFolder = false);
    // Lets the journal's lock go.
    ~zlSaveJournal();
    zlSaveJournal(const zlSaveJournal&) = delete;
    zlSaveJournal& operator=(const zlSaveJournal&) = delete;

    // The project file as it was named.
    const QString& projectFile() const { return m_projectFile; }
    // The journal's place: the folder, the project file's name, where the journal goes.
    const zlJournalPlace& place() const { return m_place; }
    // The project's folder (absolute, as reached).
    const QString& folder() const { return m_place.folder; }
    // The folder handed down, held while the journal lives; null for a file of no project.
    const std::shared_ptr<zlProjectFolder>& heldFolder() const { return m_folder; }
    // The project file's name in that folder: the file a link there names, when the project file
    // is reached through one that stays inside it.
    const QString& projectName() const { return m_place.project; }
    // This user's private state folder of the project (zlJournalPlace::stateFolder).
    QString stateFolder(bool make = false) const { return m_place.stateFolder(make); }
    // Where the journal goes; empty when neither the project's folder nor a private state folder
    // can hold it (whyNowhere() says why): such a save is refused before it touches anything. A
    // name beside the project that a file this user may neither use nor set aside holds (another
    // user's file, a folder, a pipe, a link) sends the claimed journal to the state folder.
    const QString& fileName() const { return m_place.fileName; }
    const QString& whyNowhere() const { return m_place.whyNowhere; }
    // Commits the set, in the one order of every commit: claims the journal, keeps the older bytes
    // of each target that replacesFile (beside it, or in the state folder for bytes written in
    // place where its folder cannot be written and for a single file), syncs their folders, writes
    // the journal, and settles the set. Every staged file is complete and synced, and held by this
    // process. failure->step tells the step reached, also when the commit is done
    // (zlCOMMIT_INSTALL): from the install on the journal named the staged files, and their writers
    // let them go. False, with where and why in failure, when a step fails: before the install
    // nothing is replaced and the kept copies and the journal are gone again (the staged files stay
    // the caller's); at the install the set is undone or stuck.
    // atName: what the commit replaces at the project's name. Once the commit holds the project's
    // folder, before it claims the journal, and again once the journal is written, it compares what
    // stands at the name, its link not followed, and that the journal writes the file found there;
    // anything else (another's save since, a link or a file put there, a folder, a pipe) fails it
    // (changedSince()), nothing touched.
    bool commit(QVector<zlJournalEntry> entries, const zlExpectedAtName& atName, zlCommitFailure* failure);
    // The project file as the last commit found it (one refused with changedSince), or left it
    // (one done): what the next save of the scene expects.
    const zlProjectFileState& projectFileFound() const { return m_found; }
    // The last commit was refused so: another save's project file stood there.
    bool changedSince() const { return m_changedSince; }

  private:
    // The steps of the commit.
    // Makes the journal, empty, and takes its lock; a journal that another save holds is waited
    // for a few seconds, then refused with "Another save of <project> is under way". Nothing of
    // the set is touched before, and an empty journal is a save that had not begun to replace.
    bool claim(QString* reason, bool* waitGivenUp);
    // Writes the entries into the claimed journal, synced, with the identities of every target's
    // older bytes (as they are now) and new bytes (its staged file, which must be there and be this
    // process's own): from then on the set is completed, or undone, whatever stops the process.
    // The journal then takes the project file's group and bits, so that whoever may write the
    // project may finish it. False, with the reason, when it is not written; nothing is touched.
    bool write(const QVector<zlJournalEntry>& entries, QString* reason);
    // Puts every staged file in place, in order: renamed over its target, or written over it and
    // cut to length. When a step fails, or a staged file is missing, every target gets its older
    // bytes back. The journal, the staged files and the kept ones are removed once either is done.
    // The target and the reason of a failed step are handed back. A completed set removes the
    // sets set aside in the state folder that it supersedes: those whose every target it wrote.
    zlJournalOutcome settle(QString* failedTarget, QString* reason);
    // Removes a claimed journal whose set was not put in place.
    void abandon();
    // Whether what stands at the project's name is what the commit expects, and the file the
    // journal writes is the one found there (projectFileFound() gets what stands there).
    bool standsAsExpected(const zlExpectedAtName& atName);

    QString m_projectFile;
    std::shared_ptr<zlProjectFolder> m_folder;
    // Where the journal goes; a claim that finds the name beside the project taken moves it to the
    // state folder.
    zlJournalPlace m_place;
    int m_fd = -1;
    QByteArray m_text;
    zlProjectFileState m_found;
    bool m_changedSince = false;
};

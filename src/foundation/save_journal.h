// The journal of a set of files replaced together: written once every new file is complete, so
// that a save stopped at any point is completed, or undone, by the next open or save.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One file of a set replaced through the journal.
struct zlJournalEntry {
    QString target; // the file replaced (its links followed)
    QString staged; // its new bytes, complete and synced
    QString
        kept; // the older bytes (a second name of the older file, or a private copy); empty for a new file
    bool inPlace = false; // the new bytes are written over the target's own; else renamed over it
};

// How a set of files replaced through a journal ended.
enum zlJournalOutcome {
    zlJOURNAL_COMPLETED, // every target has its new bytes
    zlJOURNAL_UNDONE,    // every target has its older bytes (a new one is gone again)
    zlJOURNAL_STUCK,     // neither: the journal stays, with the files it names, for the next try
};

// The journal of one project: "<folder>/.<project file name>.zljournal" beside the project file,
// or "journal" in the project's state folder when that folder cannot be written (in the system's
// temporary folder where not even the state folder can be made).
class zlSaveJournal
{
  public:
    explicit zlSaveJournal(const QString& projectFile);

    // The program's own folder for the files of this project's saves that cannot wait beside it
    // (a folder the user may not write): a sub-folder of zlWriterStateFolder() named after the
    // project file's absolute path; made, private, when asked for.
    QString stateFolder(bool make = false) const;
    // Where the older bytes and the new ones of files that cannot wait beside their files go:
    // the state folder, or where it cannot be made, the system's temporary folder.
    QString spareFolder() const;
    // Where the journal is written.
    QString fileName() const;
    // Writes the journal of the entries (to a file of its own, synced, then renamed into place,
    // its folder synced): from then on the set is completed, or undone, whatever stops the
    // process. False, with the reason, when it is not written; nothing of the set is touched then.
    bool write(const QVector<zlJournalEntry>& entries, QString* reason);
    // Puts every staged file in place, in order: renamed over its target, or written over it and
    // cut to length. When a step fails, every target gets its older bytes back. The journal, the
    // staged files and the kept ones are removed once either is done. The target and the reason
    // of a failed step are handed back.
    zlJournalOutcome settle(const QVector<zlJournalEntry>& entries, QString* failedTarget, QString* reason);

  private:
    QString m_project;
    QString m_fileName;
};

// Makes the kept copy of a target before it is replaced: a second name of the older file beside
// it when the staged file is renamed over it, else a private copy (synced) in the folder; the
// caller syncs the folder. False, with errno, when none can be made.
bool zlKeepOlderFile(const QString& target, bool inPlace, const QString& folder, QString& kept);

// Completes (or undoes, when its journal is torn or a step fails) a save of the project that was
// stopped, saying so in the program log, then removes the writer's files that processes no longer
// running left in the project's folder, its state folder and the system's temporary folder.
// False, with the reason, when a journal could neither be completed nor undone: the project
// might then show files of both states.
bool zlRecoverInterruptedSave(const QString& projectFile, QString* reason = nullptr);
// Removes the writer's files (temporary, staged, kept) left in the folders by processes that are
// no longer running, except those a journal there still names.
void zlRemoveLeftWriterFiles(const QStringList& folders);

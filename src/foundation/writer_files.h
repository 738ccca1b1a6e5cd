// The writer's own files (temporary, staged and kept bytes): their names, the lock each holds for
// as long as the process that made it runs, and the careful reading of files the program finds
// rather than writes.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "foundation/reading/found_files.h"

class zlProjectFolder;

// A new private (0600) file of a short name of the writer's own, ".zl<process id>-<n>.tmp", in
// the folder (a name ending in a slash, or empty for the current folder), open for writing and
// locked for as long as this process holds it (zlReleaseWriterFile): another process, here or on
// another machine sharing the folder, takes it for a leftover only once nobody holds it. -1, with
// errno, when none is made.
int zlCreateWriterFile(const zlProjectFolder* project, const QByteArray& folder, QByteArray& name);
// The same next to the file (in the folder that holds it), reached as the file is: made gets the
// writer file, a file of the same folder (or an outside path beside an outside one), whose absolute
// name (made->path()) names its lock.
int zlCreateWriterFileNextTo(const zlFileTarget& file, std::optional<zlFileTarget>& made);
// Takes the lock of a writer file made under this name by other means (a second name of an older
// file); false when it cannot be held.
bool zlHoldWriterFile(const zlProjectFolder* project, const QByteArray& name);
// Lets the lock of the writer file go: it has taken its target's place, is removed, or is left
// to a journal that names it.
void zlReleaseWriterFile(const QByteArray& name);
// A writer file renamed over another writer file that this process holds (a staged file written
// by name through a whole-file writer): the lock of the one renamed goes on as that of the name.
// Otherwise the lock of the one renamed is let go.
void zlHandOverWriterFile(const QByteArray& from, const QByteArray& to);
// Whether the name (without its folder) is one the writer gives its own files.
bool zlIsWriterFileName(const QString& name);
// The file at the name for the acts of the writer and the journals, handed the folder they hold, if
// any: through it where the name lies in it, else by its name (the program's state folder).
zlFileTarget zlFoundFileTarget(const zlProjectFolder* project, const QString& name);
// zlFolderTargetIn where the save's journals may hold no folder (null: every name is an outside one).
zlFileTarget zlFolderTargetIn(const zlProjectFolder* folder, const QString& name);

// Whether a process holds the lock of the open file (a writer file or a journal); false when it
// is free, or when the lock cannot be asked for at all (a network file system that wants a
// descriptor open for writing). A probe that takes the lock lets it go again.
bool zlFileLockHeld(int fd);
// What one try at a file that another process may hold (locked) came to.
enum zlHeldTry {
    zlHELD_DONE,  // no more tries: the caller has its answer
    zlHELD_AGAIN, // try again at once (the file changed under its name meanwhile)
    zlHELD_ANEW,  // try again at once, with a whole wait of its own (another file is tried now)
    zlHELD_BUSY,  // another process holds it: try again after a moment
};
// How a wait for a holder is shown to whoever runs the program: the host seam hands one in
// (zlHostHolderWait), so that the writer's files call nothing above them.
class zlHolderWait
{
  public:
    virtual ~zlHolderWait() = default;
    // Called every 50 ms of the wait with the words that name the holder and how long the wait
    // has lasted (0 at the first call of each wait): true to wait on.
    virtual bool waitOn(const QString& holder, int waitedMs) = 0;
    // How a wait given up ended, said after the holder's words.
    virtual QString givenUp(int waitedMs) = 0;
    // The wait is over: its box goes.
    virtual void over() = 0;
};
// Who holds what a wait is for, in words that name the holder as the kernel names it ("the project
// folder is locked exclusively, as a save locks it, by process N ("zelt") of alice",
// zlFolderHolderWords); asked again every second of a wait, since one holder may follow another.
using zlHolderWords = std::function<QString()>;
// Tries until a try is done, trying again at every 50 ms of the wait after one that finds the file
// held, for as long as the current host waits on (the window until its user cancels, a run without
// one up to zlBusyWaitSeconds()). How long the wait lasted is time on the clock, the tries, the
// lookups of the holder and the host's box included. False when the wait was given up: *gaveUp then
// says who held it and how the wait ended ("... (waited 5.0 s, as ZELT_WAIT_SECONDS sets)",
// zlHost::waitGivenUp).
bool zlWaitForHeldFile(zlHolderWait& wait, const std::function<zlHeldTry()>& attempt,
                       const zlHolderWords& holder, QString* gaveUp);
// The clock of those waits, in milliseconds of a steady clock; replaceable for tests.
extern qint64 (*zlHeldWaitClock)();
// A hold of a project folder's lock for as long as it lives: shared for a reader of the project's
// files as one state (an open, a copy of its inputs), exclusive for a save's commit. Waited for as
// a held file is; where the file system carries no such lock, nothing is held and the holder goes
// on without.
class zlFolderLockHold
{
  public:
    zlFolderLockHold(zlHolderWait& wait, std::shared_ptr<zlProjectFolder> folder, bool exclusive);
    ~zlFolderLockHold();
    zlFolderLockHold(const zlFolderLockHold&) = delete;
    zlFolderLockHold& operator=(const zlFolderLockHold&) = delete;
    // False when another process held the lock throughout the wait.
    bool taken() const { return m_taken; }
    // When not taken: who held the folder throughout the wait, and how long it lasted.
    const QString& whyNot() const { return m_whyNot; }

  private:
    std::shared_ptr<zlProjectFolder> m_folder;
    bool m_exclusive;
    bool m_taken = false;
    bool m_held = false;
    QString m_whyNot;
};

// zlOpenFoundFile, open for writing where this user may write the file, so that an exclusive lock
// can be asked for where locks are byte-range locks; for reading only otherwise.
int zlOpenFoundFileToLock(const zlProjectFolder* project, const QString& fileName, struct stat& status,
                          zlFoundFile& found);

// The one way a locked file is made, taken and removed: the writer files and the journal are each
// a file made new (O_EXCL, never through a link, inside a held project folder reached through it),
// locked for as long as their process runs, and a leftover once nobody holds the lock; a file
// locked is checked to be still the one under its name.

// Makes a new private (0600) file at the name, open for reading and writing, and locks it (how:
// LOCK_SH or LOCK_EX, with LOCK_NB not to wait). The locked descriptor, still the file under its
// name; -1 with errno otherwise: EEXIST when something stands at the name, EWOULDBLOCK when
// another process took the new file between its making and its locking (or removed it). A file
// made that can be locked by nobody is removed again.
int zlMakeLockedFile(const zlProjectFolder* project, const QString& name, int how);
// The same at the target, made, looked at and removed through the target's acts.
int zlMakeLockedTarget(const zlFileTarget& file, int how);
// What a take of a found file came to.
enum zlTaken {
    zlTAKEN,          // locked, and still the file under its name
    zlTAKEN_UNLOCKED, // still the file under its name, but no lock can be asked for here at all (a
                      // network file system that wants a descriptor open for writing): no holder seen
    zlTAKE_NONE,      // nothing to take: found tells what stands there
    zlTAKE_HELD,      // another process holds it
    zlTAKE_CHANGED,   // the name stood for another file meanwhile: try again
};
// Opens the found file at the name as zlOpenFoundFileToLock does, locks it without waiting (how:
// LOCK_SH or LOCK_EX) and checks that it is still the file under its name. The descriptor when
// taken (zlTAKEN or zlTAKEN_UNLOCKED), with its status; -1 otherwise.
int zlTakeFoundFile(const zlProjectFolder* project, const QString& name, int how, struct stat& status,
                    zlFoundFile& found, zlTaken& taken);
// Removes the leftover at the name when nobody holds it and leftover(its status) agrees: taken
// (locked exclusively), then unlinked while held, so that whoever makes the name anew finds it
// gone. True when removed.
bool zlRemoveLeftover(const zlProjectFolder* project, const QString& name,
                      const std::function<bool(const struct stat&)>& leftover);

// Removes the writer's files that nobody holds any more from the folders: regular files of a
// writer's name, except those in spared (absolute names). A link, folder or pipe of such a name
// is left alone; with ownOnly (a folder that every user may write, such as the system's temporary
// folder), only this user's own files are removed. How many were removed.
int zlRemoveUnheldWriterFiles(const zlProjectFolder* project, const QStringList& folders,
                              const QSet<QString>& spared, bool ownOnly = false);

// The program's own folder for what a writer keeps outside a folder it may not write (under the
// application's data folder), made private when missing and asked for; empty when it cannot be
// had, or when what stands there is not this user's private folder.
QString zlWriterStateFolder(bool make = true);
// Whether the folder is this user's own and private (no link, no access for others).
bool zlPrivateFolder(const QString& folder);
// Whether this process still holds the writer file of that name: it is there, and is the very
// file this process made and locked under it.
bool zlWriterFileHeld(const zlProjectFolder* project, const QByteArray& name);

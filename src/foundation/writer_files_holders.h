// Who holds a lock that a wait is for: the kernel's table of locks names the process and its user,
// and the record each hold of this program keeps says which save or read of which project it is.
#pragma once

#include <QByteArray>
#include <QString>

class zlProjectFolder;

// The record of one hold of a project folder's lock by this process (a save's commit, or a read of
// the project's files as one state), for as long as it lives: a small file in the system's
// temporary folder, readable by every user, locked while its process holds it, that names the
// folder, the kind of hold and the project. Made before the lock is asked for, so that whoever
// finds this process holding the lock finds the record complete. Where it cannot be made the hold
// goes on without one.
class zlHolderRecord
{
  public:
    // save: a save's commit; else a read. project: the project file, in the folder or by its name.
    zlHolderRecord(const zlProjectFolder& folder, bool save, const QString& project);
    ~zlHolderRecord();
    zlHolderRecord(const zlHolderRecord&) = delete;
    zlHolderRecord& operator=(const zlHolderRecord&) = delete;

  private:
    QByteArray m_name;
    int m_fd = -1;
    qint64 m_pid = 0;
};

// Whether the name (without its folder) is one a holder's record is given.
bool zlIsHolderRecordName(const QString& name);

// The words that name whoever holds the lock of the project's folder, one clause for each process
// that holds it, joined by "; ":
// - a save of this program: "Another save of <project> is under way (user U, process N)" for the
//   waiter's project, "A save of <project> is under way (user U, process N)" for another project
//   of the same folder;
// - a read of this program: "An open of <project> (or a copy of it by Save As) is reading its files
//   (user U, process N)";
// - any other process: "another process (user U, process N) holds a lock on the project folder; it
//   is no save or open of this program";
// - where the kernel names no process that is there (a lock taken on another machine that shares
//   the folder, a process out of sight, one that ended and left the lock to a process it forked):
//   "another process holds a lock on the project folder; the kernel does not tell which one".
// project: the waiter's project file. The lock of the waiter's own open file is nobody else's.
QString zlFolderHolderWords(const zlProjectFolder& folder, const QString& project);

// The same for the lock of a journal at the name (its folder held, or null): a process that holds
// it and a save's record of the project's folder is "Another save of <project> is under way (user
// U, process N)", as is any holder of a journal in this user's private state folder (inPrivate),
// which only his own saves write; any other is told as the file it holds: "<journal>, a file of
// user V at the name of the journal of <project>, is locked by another process (user U, process
// N); it is no save of this program".
QString zlJournalHolderWords(const zlProjectFolder* folder, const QString& journal, const QString& project,
                             bool inPrivate);

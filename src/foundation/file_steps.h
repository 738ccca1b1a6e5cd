// The single steps a write to disk is made of (write, sync, close, copy over, folder of), each
// asking the test hook first: what every layer of the writer above them uses.
#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <functional>

class zlFileTarget;
class zlProjectFolder;

// How a whole file reaches the disk: a file the user keeps is synced before it replaces the old
// one; a cache or trace that is made again whenever it is missing or cut is only renamed into
// place, without waiting for the disk.
enum zlWriteDurability { zlWRITE_SYNCED, zlWRITE_UNSYNCED };

// The text of a system error (errno unless another is given), as the system words it.
QString zlSystemReason(int error = errno);
// The folder part of a name, with its closing slash; empty for a name in the current folder.
QByteArray zlFolderOf(const QByteArray& name);

// How many syncs of written files this process has made: what a user keeps costs one, a cache
// none.
long zlSyncCount();
// A seam for tests that stop a write at a chosen step: while set, the hook is asked before each
// step of the writers that reaches the disk (a write, a sync, a rename, a cut, a link, a
// removal), named by the step; when it returns false the step fails with the errno the hook set.
// A hook may end the process there too. Null removes it.
void zlSetWriteStepHook(const std::function<bool(const char* step)>& hook);
// Asks the hook, if any, whether the step may go on; false with errno set when it may not.
bool zlWriteStepAllowed(const char* step);

// The steps the writers are made of, each asking the step hook first; false with errno when one
// fails.
// Writes every byte to the descriptor, retrying short writes and interrupted calls.
bool zlWriteDescriptor(int fd, const QByteArray& bytes);
// Reads the open file from where it stands to its end in blocks of at most blockSize bytes,
// retrying interrupted calls, and hands each block to take; false when a read fails (errno
// tells) or take answers false to stop.
bool zlReadDescriptor(int fd, int blockSize, const std::function<bool(const char* bytes, int size)>& take);
// Syncs the open file; a device or pipe that cannot be synced is no failure when deviceMayRefuse.
bool zlSyncDescriptor(int fd, bool deviceMayRefuse = false);
// Closes the descriptor; false when the close reports that data may not have arrived.
bool zlCloseDescriptor(int fd);
// The device and inode that a write over a file expects under its name; a negative device expects
// any file.
struct zlExpectedFile {
    qint64 device = -1;
    qint64 inode = -1;
};
// Writes the bytes of the file "from" over the start of the file "to", cuts it to their length
// and, unless zlWRITE_UNSYNCED, syncs it. Both must be regular files, reached without following a
// link inside a held project folder; "to" must be the expected file (ESTALE otherwise), checked on
// the descriptor that is then written. Names in the project's folder (null: none) are reached
// through it.
bool zlCopyFileOver(const zlProjectFolder* project, const QByteArray& from, const QByteArray& to,
                    zlWriteDurability durability, const zlExpectedFile& expected = zlExpectedFile());
// zlCopyFileOver, synced.
bool zlWriteFileOver(const zlProjectFolder* project, const QByteArray& from, const QByteArray& to,
                     const zlExpectedFile& expected = zlExpectedFile());
// Syncs the named file.
bool zlSyncFileNamed(const zlProjectFolder* project, const QByteArray& name);
// Syncs the folder that holds the named file.
bool zlSyncFolderOf(const zlProjectFolder* project, const QByteArray& name);
// Syncs the folder that holds the target's last part, opened as the target's acts open it.
bool zlSyncFolderHolding(const zlFileTarget& file);

// Whole files of bytes: read in one piece, and written so that a short write, a failed flush or
// a full disk is seen by the caller.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

#include <sys/types.h>

class QFile;
class QFileDevice;
class QIODevice;

// How a whole file reaches the disk: a file the user keeps is synced before it replaces the old
// one; a cache or trace that is made again whenever it is missing or cut is only renamed into
// place, without waiting for the disk.
enum zlWriteDurability { zlWRITE_SYNCED, zlWRITE_UNSYNCED };

// Writes every byte and, on a file, flushes; false when the device takes fewer bytes or the
// flush fails.
bool zlWriteAll(QIODevice& device, const QByteArray& bytes);
// Makes the bytes the whole content of the file, replacing it only when all of them are on disk:
// they go to a temporary file (every write, the sync and the close checked) that then takes its
// place, as zlFileReplacement describes: a link is followed and its target replaced, a file keeps
// its permissions, group, owner and extended attributes, a device or pipe is written directly. False when any
// step fails: the file is then as it was (short of a failure while written in place), no temporary file is
// left, and the reason (when asked for) says why. An empty name is such a failure, never attempted. A file
// the user may not write is refused.
bool zlWriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr,
                      zlWriteDurability durability = zlWRITE_SYNCED);
// Where the new bytes of a file wait until all of them are there, and how they then take the
// file's place. The name is followed through its links, so that a link stays a link. A new or
// replaceable file gets a temporary file of a short name of its own beside it (made new, so two
// writers never share one), with the permissions, group and extended attributes (an access
// control list among them) of the file it replaces and its owner where the process may give it;
// it is renamed over the file, which thus stays whole until then. Where the replacement could not
// keep the file as it was (a folder the user may not write, a group or an extended attribute the
// process may not give, a file of several names, another user's file in a folder that lets only
// the owner rename it), the bytes wait beside the file, or in the spare folder when its folder
// cannot be written, and are then written over the file's own bytes, as the file is cut to their
// length. The temporary file is private (0600, widened only by an access control list the older
// file has) until its bytes are complete: close() gives it the permissions of the file it
// replaces. A device or pipe is written directly.
class zlFileReplacement
{
  public:
    zlFileReplacement() = default;
    // Removes a temporary file not yet installed.
    ~zlFileReplacement();
    zlFileReplacement(const zlFileReplacement&) = delete;
    zlFileReplacement& operator=(const zlFileReplacement&) = delete;

    // Where the bytes of a file written in place wait when its own folder cannot be written; set
    // before open(). The writer's state folder when none is set.
    void setSpareFolder(const QString& folder) { m_spare = folder; }
    // Makes the temporary file for the named one, open for writing; false, with the reason,
    // when none can be made or the file may not be written (nothing is left behind then).
    bool open(const QString& fileName);
    // The file replaced, its links followed.
    QString targetName() const;
    // Whether a file is there to be replaced (else one is made).
    bool replacesFile() const { return m_existed; }
    // The descriptor to write to; -1 once closed or failed.
    int descriptor() const { return m_fd; }
    // The name of the temporary file; empty for a device or pipe written directly.
    QString temporaryName() const;
    // Whether the bytes will be written over the file's own when installed.
    bool inPlace() const { return m_inPlace; }
    // Closes the descriptor, synced unless zlWRITE_UNSYNCED; false when the sync or close fails.
    bool close(zlWriteDurability durability);
    // Puts the closed temporary file in the file's place (with its folder synced, or the file
    // itself when written in place, unless zlWRITE_UNSYNCED). False when a step fails; the
    // temporary file is gone either way.
    bool install(zlWriteDurability durability);
    // Closes and removes the temporary file; the file stays as it was.
    void discard();
    // Forgets the temporary file without removing it: a journal that names it takes it over.
    void release();
    // Why the last step failed.
    const QString& reason() const { return m_reason; }

  private:
    bool fail();

    QByteArray m_target;
    QByteArray m_temporary;
    QString m_spare;
    QString m_reason;
    int m_fd = -1;
    mode_t m_mode = 0;
    bool m_inPlace = false;
    bool m_existed = false;
};

// The call that gives a replacement an extended attribute, with fsetxattr's arguments (no flags)
// and result; tests put one in its place that refuses, as some file systems do. Null gives the
// system's call back.
using zlSetAttributeCall = int (*)(int fd, const char* name, const void* value, size_t size);
void zlSetExtendedAttributeCall(zlSetAttributeCall call);

// zlWriteWholeFile of what the writer puts on a device, gathered in memory first; the writer's
// false is a failure too (the file stays as it was).
bool zlWriteWholeFileThrough(const QString& fileName, const std::function<bool(QIODevice&)>& writer,
                             QString* reason = nullptr);
// The writer under zlWriteWholeFile, for a file written in pieces: the pieces go to the
// temporary file, and commit() puts it in place once all are written. Destroyed without a commit,
// or after a failure, it leaves the file as it was and no temporary file.
class zlWholeFileWriter
{
  public:
    explicit zlWholeFileWriter(const QString& fileName, zlWriteDurability durability = zlWRITE_SYNCED);
    ~zlWholeFileWriter();
    zlWholeFileWriter(const zlWholeFileWriter&) = delete;
    zlWholeFileWriter& operator=(const zlWholeFileWriter&) = delete;

    // Appends the bytes; false once any write has failed.
    bool write(const QByteArray& bytes);
    // The temporary file as an unbuffered device, for writers that write through one (seeking and
    // resizing included) instead of write(); its failures are seen by commit(). Null once the
    // writer has failed.
    QFileDevice* device();
    // Closes the temporary file, all but the rename of commit(): files replaced as a set
    // are each closed first, and committed only when all closed. False when any step, or an
    // earlier write, failed.
    bool close();
    // Closes the temporary file (synced unless zlWRITE_UNSYNCED) and renames it over the target;
    // false when any step, or an earlier write, failed.
    bool commit();
    // Why the writer failed; empty while it has not.
    const QString& reason() const { return m_reason; }

  private:
    void discard();
    void fail(const QString& reason);

    QString m_fileName;
    zlFileReplacement m_file;
    QString m_reason;
    bool m_closed = false;
    zlWriteDurability m_durability = zlWRITE_SYNCED;
    std::unique_ptr<QFile> m_device;
};

// Appends the bytes to the file (created when missing); false when any of them does not
// reach it, with the file cut back to its length before and the reason when asked for.
bool zlAppendToFile(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);
// How many syncs of written files this process has made: what a user keeps costs one, a cache
// none.
long zlSyncCount();
// A seam for tests that stop a write at a chosen step: while set, the hook is asked before each
// step of the writers above that reaches the disk (a write, a sync, a rename, a cut, a link, a
// removal), named by the step; when it returns false the step fails with the errno the hook set.
// A hook may end the process there too. Null removes it.
void zlSetWriteStepHook(const std::function<bool(const char* step)>& hook);
// Asks the hook, if any, whether the step may go on; false with errno set when it may not.
bool zlWriteStepAllowed(const char* step);

// The steps that a journal of files replaced together (foundation/save_journal.h) is made of,
// each asking the step hook first; false with errno when one fails.
// A new private (0600) file of a short name of the writer's own, ".zl<process id>-<n>.tmp", in
// the folder (a name ending in a slash, or empty for the current folder); -1 when none is made.
int zlCreateWriterFile(const QByteArray& folder, QByteArray& name);
// The process that made the writer's file of that name (without its folder); 0 for another name.
qint64 zlWriterFileProcess(const QString& name);
// Writes the bytes of the file "from" over the start of the file "to", cuts it to their length
// and syncs it.
bool zlWriteFileOver(const QByteArray& from, const QByteArray& to);
// Syncs the named file.
bool zlSyncFileNamed(const QByteArray& name);
// Syncs the folder that holds the named file.
bool zlSyncFolderOf(const QByteArray& name);
// The program's own folder for what a writer keeps outside a folder it may not write (under the
// application's data folder), made private when missing and asked for; empty when it cannot be.
QString zlWriterStateFolder(bool make = true);
// "file: reason" of the last write of this thread through the writers above that failed.
QString zlLastWriteFailure();

// While it lives, every failed write of its thread through the writers above (and the text-file
// writer of the log) is noted, once per file, so that a long run can name them in its final
// message. Collectors nest; each notes what fails while it lives.
class zlWriteFailures
{
  public:
    zlWriteFailures();
    ~zlWriteFailures();
    zlWriteFailures(const zlWriteFailures&) = delete;
    zlWriteFailures& operator=(const zlWriteFailures&) = delete;

    // Notes a failure with every collector of the thread; the writers call it.
    static void note(const QString& fileName, const QString& reason);
    // Makes the folder with its parents; a folder that cannot be made is noted as a failure.
    static bool makeFolder(const QString& folder);
    bool isEmpty() const { return m_lines.isEmpty(); }
    // One "file: reason" line per file, in the order they first failed. A temporary file of a
    // replacement under way is noted by the name of the file it replaces.
    const QStringList& lines() const { return m_lines; }
    // The reason noted first for the file; empty when none was.
    QString reason(const QString& fileName) const;
    // The message followed, when writes failed, by a line saying so and the list (the first 20
    // files and how many more).
    QString appendedTo(const QString& message) const;

  private:
    QSet<QString> m_files;
    QStringList m_lines;
    zlWriteFailures* m_outer = nullptr;
};

// A collector that, when it ends with failures noted, shows them in a warning box after its
// message: the closing word of a run that has no box of its own, on every way out of it.
class zlWriteFailureBox : public zlWriteFailures
{
  public:
    zlWriteFailureBox(const QString& title, const QString& message);
    ~zlWriteFailureBox();
    zlWriteFailureBox(const zlWriteFailureBox&) = delete;
    zlWriteFailureBox& operator=(const zlWriteFailureBox&) = delete;

  private:
    QString m_title;
    QString m_message;
};

// The whole content of the file; empty when it cannot be read.
QByteArray zlReadWholeFile(const QString& fileName);
// Whether two names reach the same file (both existing) or are the same absolute path; an
// output named so must not be written over its input.
bool zlSameFile(const QString& a, const QString& b);

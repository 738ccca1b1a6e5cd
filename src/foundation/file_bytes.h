// Whole files of bytes: read in one piece, and written so that a short write, a failed flush or
// a full disk is seen by the caller.
#pragma once

// The disk steps the writers are made of, for the callers that use them beside the writers.
#include "foundation/file_steps.h"
#include "foundation/outside_path.h"
#include "foundation/write_failures.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QFile;
class QFileDevice;
class QIODevice;
class zlFileReplacement;
class zlProjectFolder;

// Writes every byte and, on a file, flushes; false when the device takes fewer bytes or the
// flush fails.
bool zlWriteAll(QIODevice& device, const QByteArray& bytes);
// Makes the bytes the whole content of the file, replacing it only when all of them are on disk:
// they go to a temporary file (every write, the sync and the close checked) that then takes its
// place, as zlFileReplacement describes: a link is followed and its target replaced, a file keeps
// its permissions, group, owner and extended attributes, a device or pipe is refused, never waited on. False
// when any step fails: the file is then as it was (short of a failure while written in place), no temporary
// file is left, and the reason (when asked for) says why. An empty name is such a failure, never attempted. A
// file the user may not write is refused. A file of a project is reached through its folder, as
// zlFileReplacement says; an outside path (a file the user chose) by its name.
bool zlWriteWholeFile(const zlFileTarget& file, const QByteArray& bytes, QString* reason = nullptr,
                      zlWriteDurability durability = zlWRITE_SYNCED);
// zlWriteWholeFile of what the writer puts on a device, gathered in memory first; the writer's
// false is a failure too (the file stays as it was).
bool zlWriteWholeFileThrough(const zlFileTarget& file, const std::function<bool(QIODevice&)>& writer,
                             QString* reason = nullptr);
// The writer under zlWriteWholeFile, for a file written in pieces: the pieces go to the
// temporary file, and commit() puts it in place once all are written. Destroyed without a commit,
// or after a failure, it leaves the file as it was and no temporary file.
class zlWholeFileWriter
{
  public:
    explicit zlWholeFileWriter(const zlFileTarget& file, zlWriteDurability durability = zlWRITE_SYNCED);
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
    std::unique_ptr<zlFileReplacement> m_file;
    QString m_reason;
    bool m_closed = false;
    zlWriteDurability m_durability = zlWRITE_SYNCED;
    bool m_own = false;
    std::unique_ptr<QFile> m_device;
};

// Appends the bytes to the file (created when missing); false when any of them does not
// reach it, with the file cut back to its length before (a file the append created is removed
// again: a failed write leaves no empty file) and the reason when asked for. Only a
// regular file is appended to, and the open never waits: a pipe or a device is refused.
// A file of a project is reached through its folder; the program's own file (zlFileTarget::isOwn)
// is opened with zlOpenOwnFile.
bool zlAppendToFile(const zlFileTarget& file, const QByteArray& bytes, QString* reason = nullptr);
// Appends the bytes to the regular file open on the descriptor (held open by its writer, which
// opened it with zlOpenOwnFile), as zlAppendToFile does; the descriptor stays open. The file's name
// is for the words of a failure.
bool zlAppendToHeldFile(int fd, const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);
// Whether two names reach the same file (both existing) or are the same absolute path; an
// output named so must not be written over its input.
bool zlSameFile(const QString& a, const QString& b);

// Whole files of bytes: read in one piece, and written so that a short write, a failed flush or
// a full disk is seen by the caller.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Writes every byte and, on a file, flushes; false when the device takes fewer bytes or the
// flush fails.
bool zlWriteAll(QIODevice& device, const QByteArray& bytes);
// Makes the bytes the whole content of the file, replacing it only when all of them are on disk:
// they go to a temporary file beside it (every write, the sync and the close checked), which is
// then renamed over it. A link is followed and its target replaced; a device or pipe is written
// directly. False when any step fails: the file is then as it was, no temporary file is left, and
// the reason (when asked for) says why. An empty name is such a failure, never attempted.
bool zlWriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);
// Appends the bytes to the file (created when missing), synced; false when any of them does not
// reach it, with the file cut back to its length before and the reason when asked for.
bool zlAppendToFile(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);
// The whole content of the file; empty when it cannot be read.
QByteArray zlReadWholeFile(const QString& fileName);
// Whether two names reach the same file (both existing) or are the same absolute path; an
// output named so must not be written over its input.
bool zlSameFile(const QString& a, const QString& b);

// Whole files of bytes: read in one piece, and written so that a short write, a failed flush or
// a full disk is seen by the caller.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Writes every byte and, on a file, flushes; false when the device takes fewer bytes or the
// flush fails.
bool zlWriteAll(QIODevice& device, const QByteArray& bytes);
// Creates or truncates the file and writes the bytes into it; false when it cannot be opened or
// not every byte reaches it.
bool zlWriteWholeFile(const QString& fileName, const QByteArray& bytes);
// The whole content of the file; empty when it cannot be read.
QByteArray zlReadWholeFile(const QString& fileName);
// Whether two names reach the same file (both existing) or are the same absolute path; an
// output named so must not be written over its input.
bool zlSameFile(const QString& a, const QString& b);

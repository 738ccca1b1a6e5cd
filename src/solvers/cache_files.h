// The files the solvers and the calculation keep in a project's cache folder, read back as
// outside input: only a regular file of the size its content must have is opened, and whatever
// else stands at a cache's name is removed, so that the cache is made again.
#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Opens the cache file for reading when it is a regular file of minSize to maxSize bytes, reached
// without following a link and without waiting on a pipe or device; the file is then open on its
// own descriptor (and has no file name). Nothing of that name: false, and nothing is said. Anything
// else at the name (a link, folder, pipe, device or socket, a file of another size, one this user
// may not read) is no cache of the program's: the name is removed, never what a link leads to, with
// a line in the program log that names it, and false.
bool zlOpenCacheFile(QFile& file, const QString& name, qint64 minSize, qint64 maxSize);
// The whole cache file, opened as zlOpenCacheFile does; false (bytes empty) otherwise.
bool zlReadCacheFile(const QString& name, qint64 minSize, qint64 maxSize, QByteArray& bytes);
// Removes the name of a cache that opened but whose content does not fit (a header of another
// record, a solve that failed on it), with the reason in the program log. The name is removed only
// while it is still the file that was read (device and inode), when those are given.
void zlDropCacheFile(const QString& name, const QString& why, quint64 device = 0, quint64 inode = 0);
// Removes whatever is at the name but a regular file, as zlOpenCacheFile does: for a cache that is
// written before it is read, so that its writer never opens a pipe or writes through a link.
// True when the name was free of such a thing or is now.
bool zlClearCacheName(const QString& name);

// The files the solvers and the calculation keep in a project's cache folder, read back as
// outside input: only a regular file of the size its content must have is opened, and whatever
// else stands at a cache's name is removed, so that the cache is made again. A cache's writer
// records beside it what it wrote (its length and content hashes); its reader takes it only when
// it still holds those bytes.
#pragma once

#include "foundation/outside_path.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;

// Every cache is a file of a project's folder only the program writes ("calc_tmp/..."), reached
// through the project's folder held by the open project; a cache of no project (a test's or a
// benchmark's own folder) is an outside path, reached by its name. Each call is handed the cache
// as such a target.

// A cache file a problem names: a file of a project's folder or an outside path, or none (no file
// named). The target of none is an outside path without a name, which every act on a cache
// refuses, as it refuses no name.
class zlCacheFile
{
  public:
    zlCacheFile() : m_file(zlOutsidePath(QString())) {}
    zlCacheFile(const zlFileTarget& file) : m_file(file) {}
    zlCacheFile(const zlProjectFile& file) : m_file(file) {}
    zlCacheFile(const zlOutsidePath& file) : m_file(file) {}

    bool isEmpty() const { return m_file.path().isEmpty(); }
    // The absolute name, for messages; empty for none.
    const QString& path() const { return m_file.path(); }
    // The file the acts reach.
    const zlFileTarget& target() const { return m_file; }
    // The cache whose name is this one's with the suffix, in the same folder, reached the same way
    // ("..._dual_" beside "..."); none beside none.
    zlCacheFile beside(const QString& suffix) const;

    // The same name, reached through the same folder (or both by name).
    bool operator==(const zlCacheFile& o) const
    {
        return path() == o.path() && m_file.folder() == o.m_file.folder();
    }
    bool operator!=(const zlCacheFile& o) const { return !(*this == o); }

  private:
    zlFileTarget m_file;
};

// Opens the cache file for reading when it is a regular file of minSize to maxSize bytes, reached
// without following a link and without waiting on a pipe or device; the file is then open on its
// own descriptor (and has no file name). Nothing of that name: false, and nothing is said. Anything
// else at the name (a link, folder, pipe, device or socket, a file of another size, one this user
// may not read) is no cache of the program's: the name is removed, never what a link leads to, with
// a line in the program log that names it, and false.
bool zlOpenCacheFile(QFile& file, const zlFileTarget& cache, qint64 minSize, qint64 maxSize);
// The whole cache file, opened as zlOpenCacheFile does; false (bytes empty) otherwise.
bool zlReadCacheFile(const zlFileTarget& cache, qint64 minSize, qint64 maxSize, QByteArray& bytes);
// Removes the name of a cache that opened but whose content does not fit (a header of another
// record, a solve that failed on it), with the reason in the program log. The name is removed only
// while it is still the file that was read (device and inode), when those are given.
void zlDropCacheFile(const zlFileTarget& cache, const QString& why, quint64 device = 0, quint64 inode = 0);
// Removes whatever is at the name but a regular file, as zlOpenCacheFile does: for a cache that is
// written before it is read, so that its writer never opens a pipe or writes through a link.
// True when the name was free of such a thing or is now.
bool zlClearCacheName(const zlFileTarget& cache);

// Whether something stands at the cache's name, looked at through the folder (a link is not
// followed): what a reader then opens as zlOpenCacheFile does.
bool zlCacheNameTaken(const zlFileTarget& cache);

// Removes the cache file and its record (names only, never what a link leads to).
void zlRemoveCacheFile(const zlFileTarget& cache);

// A cache file is hashed in pieces of this many bytes (the last one shorter), each on its own,
// so that a reader checks the pieces it reads as it reads them, on any thread.
constexpr qint64 zlCachePieceBytes = qint64(1) << 20;

// Bytes of a cache file held in memory from the file's offset on; what no stretch covers is zeros.
struct zlCacheStretch {
    qint64 offset;
    qint64 length;
    const char* bytes;
};

// What a cache file holds: its length and the XXH3 hash of each piece; the hash of those hashes
// is the file's content hash.
class zlCacheDigest
{
  public:
    zlCacheDigest() = default;
    explicit zlCacheDigest(qint64 size);

    qint64 size() const { return m_size; }
    qint64 pieceCount() const { return static_cast<qint64>(m_pieces.size()); }
    uint64_t piece(qint64 k) const { return m_pieces[static_cast<std::size_t>(k)]; }
    void setPiece(qint64 k, uint64_t hash) { m_pieces[static_cast<std::size_t>(k)] = hash; }
    // Bytes [begin, end) of the file that piece k covers.
    qint64 pieceBegin(qint64 k) const { return k * zlCachePieceBytes; }
    qint64 pieceEnd(qint64 k) const;
    // Hashes piece k of the stretches, which are ordered by offset and do not overlap. A piece
    // of zeros only is hashed without reading any memory.
    void hashPiece(qint64 k, const std::vector<zlCacheStretch>& stretches);
    // Every piece, on the threads in force when parallel.
    void hashAll(const std::vector<zlCacheStretch>& stretches, bool parallel);
    uint64_t contentHash() const;
    bool operator==(const zlCacheDigest& o) const { return m_size == o.m_size && m_pieces == o.m_pieces; }

  private:
    qint64 m_size = -1;
    std::vector<uint64_t> m_pieces;
};

// The name of the record of what the cache file holds.
QString zlCacheRecordName(const QString& cache);
// The record of the cache file, beside it, reached as the cache is.
zlFileTarget zlCacheRecordOf(const zlFileTarget& cache);
// Records beside the cache file, just written, what it holds. A cache whose record cannot be
// written is dropped at its next read: false, with a line in the program log.
bool zlWriteCacheRecord(const zlFileTarget& cache, const zlCacheDigest& digest);

// Writes the bytes as the whole cache file and records beside it what they are: a cache that is
// read whole. False, with the reason, when the file itself cannot be written.
bool zlWriteCacheBytes(const zlFileTarget& cache, const QByteArray& bytes, QString* reason = nullptr);
// The whole cache file, read as zlReadCacheFile reads it, only when it holds what its record says
// was written to it; one that holds other bytes, or has no record, is dropped with a line in the
// program log that names it: false (bytes empty).
bool zlReadCheckedCacheFile(const zlFileTarget& cache, qint64 minSize, qint64 maxSize, QByteArray& bytes);

// The check of a cache file open for reading against the record its writer left: the record is
// read on construction; a cache without a record of its length is dropped then (valid() false).
// The bytes read are then confirmed, all or the pieces read; a cache that holds other bytes than
// its writer wrote is dropped with a line in the program log that names it.
class zlCacheCheck
{
  public:
    zlCacheCheck(const zlFileTarget& cache, int fd);
    bool valid() const { return m_valid; }
    const zlCacheDigest& recorded() const { return m_recorded; }
    // True when every piece found is the one recorded; the cache is dropped otherwise.
    bool confirm(const zlCacheDigest& found);
    // The same for the pieces [first, end) of found only.
    bool confirmPieces(const zlCacheDigest& found, qint64 first, qint64 end);

  private:
    bool differs(qint64 piece);

    zlFileTarget m_cache;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    zlCacheDigest m_recorded;
    bool m_valid = false;
};

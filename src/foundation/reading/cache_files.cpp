// Cache files read back through the reader of found files, and the names of those that cannot be
// caches removed with a line in the program log; the records of what each cache's writer wrote.
#include "foundation/reading/cache_files.h"

#include "foundation/content_hash.h"
#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/writer_files.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Removes the name: a folder only when empty, else it is moved aside beside it (it may hold what
// is not the program's). False with errno when neither can be done.
bool removeName(const zlFileTarget& cache)
{
    if (zlRemoveFile(cache))
        return true;
    // A directory makes unlink fail with EISDIR on Linux and EPERM under POSIX, so these two codes
    // lead on to the folder steps; another failure is final and its errno stays for the log line.
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (zlRemoveEmptyFolder(cache))
        return true;
    return zlMoveAside(cache);
}

void dropName(const zlFileTarget& cache, const QString& what)
{
    // A record goes with its cache; a record whose cache is gone describes nothing.
    zlRemoveFile(zlCacheRecordOf(cache));
    // This runs after the record's removal, so the errno reported below comes from the cache name
    // and not from its record.
    const bool removed = removeName(cache);
    const QString how = removed
                            ? QStringLiteral("it is removed and made again")
                            : QStringLiteral("it cannot be removed (") + zlSystemReason() + QLatin1Char(')');
    zlProgramLog().writeLine(QStringLiteral("The cache file ") + cache.path() + QLatin1Char(' ') + what +
                             QStringLiteral(": ") + how);
}

// Equal bounds print as one number: 10 bytes against 32 and 32 reads "holds 10 bytes where 32 are
// expected", against 32 and 64 "where 32 to 64 are expected".
QString sizeText(qint64 size, qint64 minSize, qint64 maxSize)
{
    const QString expected = minSize == maxSize ? QStringLiteral("%1").arg(minSize)
                                                : QStringLiteral("%1 to %2").arg(minSize).arg(maxSize);
    return QStringLiteral("holds %1 bytes where %2 are expected").arg(size).arg(expected);
}

} // namespace

zlCacheFile zlCacheFile::beside(const QString& suffix) const
{
    // An empty name stays empty, so no file named by the suffix alone can come out of it.
    return isEmpty() ? zlCacheFile() : zlCacheFile(zlFileBeside(m_file, suffix));
}

// Kind and size are judged on the opened descriptor, not on the name, so the file that passes is
// the one the caller reads. A file that fails either test loses its name and its record here.
bool zlOpenCacheFile(QFile& file, const zlFileTarget& cache, qint64 minSize, qint64 maxSize)
{
    if (cache.path().isEmpty())
        return false;
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = zlOpenFoundFile(cache, zlLINKS_REFUSED, status, found);
    if (fd < 0) {
        // A missing cache is the ordinary first-run case: nothing is logged and nothing removed.
        if (found == zlFOUND_MISSING)
            return false;
        // Saved at once, because the zlStatFile call below may overwrite errno before the reason
        // is put into words.
        const int error = errno;
        struct stat at = {};
        QString what;
        if (found == zlFOUND_UNREADABLE)
            what = QStringLiteral("cannot be read (") + zlSystemReason(error) + QLatin1Char(')');
        else if (zlStatFile(cache, at))
            what = QStringLiteral("is ") + zlFileKind(at) + QStringLiteral(", not a file of the program's");
        else
            what = QStringLiteral("is no regular file");
        dropName(cache, what);
        return false;
    }
    if (status.st_size < minSize || status.st_size > maxSize) {
        ::close(fd);
        // The identity taken from the descriptor goes along, so a file that has replaced this one
        // under the same name is left alone.
        zlDropCacheFile(cache, sizeText(status.st_size, minSize, maxSize), status.st_dev, status.st_ino);
        return false;
    }
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds; after a failed open
    // it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool zlReadCacheFile(const zlFileTarget& cache, qint64 minSize, qint64 maxSize, QByteArray& bytes)
{
    // Cleared before the open, so a failure never leaves the caller with bytes of an earlier read.
    bytes.clear();
    QFile file;
    if (!zlOpenCacheFile(file, cache, minSize, maxSize))
        return false;
    // The size was checked on the descriptor; a file that grows meanwhile is read no further.
    bytes = file.read(std::min(maxSize, file.size()));
    // A file that shrank after the size check, or a read that stopped early, counts as a failure,
    // but the file keeps its name.
    if (bytes.size() < minSize) {
        bytes.clear();
        return false;
    }
    return true;
}

void zlDropCacheFile(const zlFileTarget& cache, const QString& why, quint64 device, quint64 inode)
{
    // Device and inode both zero mean that the caller has no identity to compare, and the name is
    // dropped whatever it holds now.
    if (device != 0 || inode != 0) {
        struct stat now = {};
        // Another file took the name meanwhile: it is not the one found wanting.
        if (!zlStatFile(cache, now) || quint64(now.st_dev) != device || quint64(now.st_ino) != inode)
            return;
    }
    dropName(cache, why);
}

bool zlClearCacheName(const zlFileTarget& cache)
{
    struct stat status = {};
    // A free name or a regular file needs no clearing; the regular file stays in place with its
    // record.
    if (cache.path().isEmpty() || !zlStatFile(cache, status) || S_ISREG(status.st_mode))
        return true;
    dropName(cache,
             QStringLiteral("is ") + zlFileKind(status) + QStringLiteral(", not a file of the program's"));
    // dropName returns nothing, so a second look at the name tells whether it is free. A folder
    // that could be neither removed nor moved aside gives false.
    struct stat after = {};
    return !zlStatFile(cache, after);
}

bool zlCacheNameTaken(const zlFileTarget& cache)
{
    struct stat status = {};
    return !cache.path().isEmpty() && zlStatFile(cache, status);
}

void zlRemoveCacheFile(const zlFileTarget& cache)
{
    // An empty path has to stop here, since the record's name is still built from it below.
    // Removal is silent and its results are ignored, so names already gone do no harm.
    if (cache.path().isEmpty())
        return;
    zlRemoveFile(cache);
    zlRemoveFile(zlCacheRecordOf(cache));
}

namespace
{

// Zeros fed to a hash where no stretch covers a piece.
constexpr std::size_t kZeroBytes = 1 << 16;
const char* zeros()
{
    // Initialisation of a local static is thread-safe, which matters because hashPiece reaches
    // this from several threads under hashAll.
    static const std::vector<char> block(kZeroBytes, '\0');
    return block.data();
}

void addZeros(zlContentHash& hash, qint64 count)
{
    // 150000 zeros go in as 65536, 65536 and 18928; a count of zero adds nothing.
    while (count > 0) {
        const qint64 step = std::min<qint64>(count, kZeroBytes);
        hash.add(zeros(), static_cast<std::size_t>(step));
        count -= step;
    }
}

// The hash of a whole piece of zeros, the same for every such piece.
uint64_t zeroPieceHash()
{
    static const uint64_t hash = []() {
        zlContentHash h;
        addZeros(h, zlCachePieceBytes);
        return h.result();
    }();
    return hash;
}

// The record: its form, the cache's length, the piece length, the content hash, then the hash of
// each piece, little-endian.
const char kRecordForm[8] = {'z', 'l', 'c', 'a', 'c', 'h', 'e', '1'};
// Four fields of 8 bytes: form at 0, cache length at 8, piece length at 16, content hash at 24. A
// cache of three pieces therefore has a record of 32 + 24 = 56 bytes.
constexpr qint64 kRecordHead = 32;

void putWord(char* at, uint64_t value)
{
    qToLittleEndian<quint64>(value, at);
}

uint64_t wordAt(const char* at)
{
    return qFromLittleEndian<quint64>(at);
}

// The hashes are laid out little-endian before they are hashed, so the result does not depend on
// the machine's byte order.
uint64_t hashOfPieces(const std::vector<uint64_t>& pieces)
{
    std::vector<char> bytes(8 * pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k)
        putWord(bytes.data() + 8 * k, pieces[k]);
    zlContentHash h;
    h.add(bytes.data(), bytes.size());
    return h.result();
}

} // namespace

// The piece count rounds up: one byte more than a full piece makes two pieces, and size 0 makes
// none. It is computed from m_size, which must therefore stay declared before m_pieces.
zlCacheDigest::zlCacheDigest(qint64 size)
    : m_size(std::max<qint64>(size, 0)),
      m_pieces(static_cast<std::size_t>((m_size + zlCachePieceBytes - 1) / zlCachePieceBytes), 0)
{
}

qint64 zlCacheDigest::pieceEnd(qint64 k) const
{
    return std::min(m_size, (k + 1) * zlCachePieceBytes);
}

// The stretches must be sorted by offset with their ends ascending too, since both the binary
// search and the early end of the loop rely on it. Gaps between them are hashed as zeros.
void zlCacheDigest::hashPiece(qint64 k, const std::vector<zlCacheStretch>& stretches)
{
    const qint64 begin = pieceBegin(k);
    const qint64 end = pieceEnd(k);
    // The first stretch that reaches into the piece.
    auto s = std::lower_bound(stretches.begin(), stretches.end(), begin,
                              [](const zlCacheStretch& t, qint64 at) { return t.offset + t.length <= at; });
    // The shared hash fits full-length pieces alone; a shorter last piece of zeros has fewer bytes
    // and must be hashed below.
    if (end - begin == zlCachePieceBytes && (s == stretches.end() || s->offset >= end)) {
        setPiece(k, zeroPieceHash());
        return;
    }
    zlContentHash hash;
    qint64 at = begin;
    for (; s != stretches.end() && s->offset < end; ++s) {
        // Starting no earlier than at keeps overlapping bytes from being hashed twice: after a
        // stretch over 0 to 10, one over 5 to 15 adds just bytes 10 to 15.
        const qint64 from = std::max(at, s->offset);
        const qint64 to = std::min(end, s->offset + s->length);
        if (to <= from)
            continue;
        addZeros(hash, from - at);
        hash.add(s->bytes + (from - s->offset), static_cast<std::size_t>(to - from));
        at = to;
    }
    addZeros(hash, end - at);
    setPiece(k, hash.result());
}

void zlCacheDigest::hashAll(const std::vector<zlCacheStretch>& stretches, bool parallel)
{
    // Each turn works on its own piece, so the order of the turns does not matter. They are handed
    // out one at a time because a piece of zeros costs far less than a filled one.
    const qint64 count = pieceCount();
#pragma omp parallel for schedule(dynamic, 1) if (parallel && count > 1)
    for (qint64 k = 0; k < count; ++k)
        hashPiece(k, stretches);
}

uint64_t zlCacheDigest::contentHash() const
{
    // This is a hash over the piece hashes, not over the cache's bytes, so it can be recomputed
    // from a record alone.
    return hashOfPieces(m_pieces);
}

QString zlCacheRecordName(const QString& cache)
{
    return cache + QStringLiteral(".sum");
}

zlFileTarget zlCacheRecordOf(const zlFileTarget& cache)
{
    // The record's name is the cache's with the record's suffix.
    return zlFileBeside(cache, zlCacheRecordName(QString()));
}

bool zlWriteCacheRecord(const zlFileTarget& cache, const zlCacheDigest& digest)
{
    std::vector<char> bytes(static_cast<std::size_t>(kRecordHead + 8 * digest.pieceCount()));
    std::memcpy(bytes.data(), kRecordForm, 8);
    putWord(bytes.data() + 8, static_cast<uint64_t>(digest.size()));
    // Storing the piece length makes a record written with another piece size fail the check
    // instead of being compared piece by piece.
    putWord(bytes.data() + 16, static_cast<uint64_t>(zlCachePieceBytes));
    putWord(bytes.data() + 24, digest.contentHash());
    for (qint64 k = 0; k < digest.pieceCount(); ++k)
        putWord(bytes.data() + kRecordHead + 8 * k, digest.piece(k));
    QString reason;
    const zlFileTarget record = zlCacheRecordOf(cache);
    if (zlWriteWholeFile(record, QByteArray(bytes.data(), static_cast<int>(bytes.size())), &reason,
                         zlWRITE_UNSYNCED))
        return true;
    zlProgramLog().writeLine(QStringLiteral("The record ") + record.path() +
                             QStringLiteral(" of the cache file ") + cache.path() +
                             QStringLiteral(" cannot be written (") + reason +
                             QStringLiteral("): the cache is made again when next read"));
    return false;
}

zlCacheCheck::zlCacheCheck(const zlFileTarget& cache, int fd) : m_cache(cache)
{
    struct stat status = {};
    // Without a usable descriptor the check ends before m_valid is set, and the cache is not
    // dropped.
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return;
    m_device = quint64(status.st_dev);
    m_inode = quint64(status.st_ino);
    // The record's exact length follows from the cache's present size, so a record with another
    // number of pieces is already refused by the read.
    const zlCacheDigest expected(status.st_size);
    const qint64 length = kRecordHead + 8 * expected.pieceCount();
    QByteArray bytes;
    if (!zlReadCacheFile(zlCacheRecordOf(cache), length, length, bytes)) {
        zlDropCacheFile(cache, QStringLiteral("has no record of the bytes written to it"), m_device, m_inode);
        return;
    }
    m_recorded = expected;
    // The piece hashes are copied before the header is tested, because the content hash below is
    // computed from them. That test also catches a record whose own piece hashes were damaged.
    for (qint64 k = 0; k < expected.pieceCount(); ++k)
        m_recorded.setPiece(k, wordAt(bytes.constData() + kRecordHead + 8 * k));
    if (std::memcmp(bytes.constData(), kRecordForm, 8) != 0 ||
        wordAt(bytes.constData() + 8) != uint64_t(expected.size()) ||
        wordAt(bytes.constData() + 16) != uint64_t(zlCachePieceBytes) ||
        wordAt(bytes.constData() + 24) != m_recorded.contentHash()) {
        zlDropCacheFile(cache, QStringLiteral("has a record that does not fit it"), m_device, m_inode);
        return;
    }
    m_valid = true;
}

bool zlCacheCheck::differs(qint64 piece)
{
    // The message names the start of the first differing piece, not the exact byte.
    zlDropCacheFile(m_cache,
                    QStringLiteral("holds other bytes than were written to it (from byte %1 on)")
                        .arg(m_recorded.pieceBegin(piece)),
                    m_device, m_inode);
    // Later confirmations then fail at once, without dropping or logging a second time. The false
    // result lets callers return this call directly.
    m_valid = false;
    return false;
}

bool zlCacheCheck::confirm(const zlCacheDigest& found)
{
    return confirmPieces(found, 0, m_recorded.pieceCount());
}

// Compares pieces from first up to but not including end, cut to the recorded range, so a caller
// can confirm a cache part by part. The digest must still be built for the whole cache size, or
// the check fails as from byte 0.
bool zlCacheCheck::confirmPieces(const zlCacheDigest& found, qint64 first, qint64 end)
{
    if (!m_valid)
        return false;
    if (found.size() != m_recorded.size())
        return differs(0);
    for (qint64 k = std::max<qint64>(first, 0); k < end && k < m_recorded.pieceCount(); ++k)
        if (found.piece(k) != m_recorded.piece(k))
            return differs(k);
    return true;
}

bool zlWriteCacheBytes(const zlFileTarget& cache, const QByteArray& bytes, QString* reason)
{
    if (!zlWriteWholeFile(cache, bytes, reason, zlWRITE_UNSYNCED))
        return false;
    zlCacheDigest digest(bytes.size());
    digest.hashAll({{0, bytes.size(), bytes.constData()}}, false);
    // The result is ignored on purpose of the return value: the cache itself is written, and if
    // its record is missing the next checked read drops the cache.
    zlWriteCacheRecord(cache, digest);
    return true;
}

bool zlReadCheckedCacheFile(const zlFileTarget& cache, qint64 minSize, qint64 maxSize, QByteArray& bytes)
{
    bytes.clear();
    QFile file;
    if (!zlOpenCacheFile(file, cache, minSize, maxSize))
        return false;
    // Uses the descriptor already open, so the record is matched against the very file that is
    // read below.
    zlCacheCheck check(cache, file.handle());
    if (!check.valid())
        return false;
    // The size was checked on the descriptor; a file that grows meanwhile is read no further.
    QByteArray read = file.read(std::min(maxSize, file.size()));
    zlCacheDigest found(read.size());
    found.hashAll({{0, read.size(), read.constData()}}, false);
    // A short read returns before confirm and leaves the file in place; a read of another length
    // than recorded, or with other bytes, goes through confirm and drops it.
    if (read.size() < minSize || !check.confirm(found))
        return false;
    // Handed over after the check has passed, so on failure the caller's array stays empty.
    bytes = read;
    return true;
}

// The matrix record and its files.
#include "dense_matrix.h"

#include "foundation/reading/cache_files.h"

#include "foundation/binary_stream.h"
#include "foundation/memory_info.h"
#include "foundation/outside_path.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Gives v count zeros in fresh storage: nothing is written, the pages are the system's zero pages
// until the matrix writes them. Large storage is not advised into huge pages: where the system
// makes advised regions huge by compacting memory on the spot, the first touch of a matrix of some
// GB then waits for the compaction whenever memory is fragmented (full of cached files, as after
// writing caches): seconds per GB against a tenth of that in ordinary pages.
void zeroFilled(zlMatrixValues& v, std::size_t count)
{
    zlMatrixValues().swap(v);
    v.resize(count);
}

} // namespace

zlDenseMatrix::zlDenseMatrix(int rows, int cols) : rows(rows), cols(cols)
{
    zeroFilled(values, static_cast<std::size_t>(rows > 0 ? rows : 0) * (cols > 0 ? cols : 0));
}

zlDenseMatrix zlDenseMatrix::packed(int n)
{
    zlDenseMatrix m(0, 0);
    m.rows = n;
    m.cols = -1;
    zeroFilled(m.values, n > 0 ? zlPackedSize(n) : 0);
    return m;
}

namespace
{

// The header and the values of the runs; the zeros between the runs and the pages of zeros in
// them (the factors are zero outside their diagonal blocks, the dense ones above the diagonal)
// are left to the file system instead of being copied. A cache (unsynced) gets its record of the
// bytes written, hashed from the header and the runs, the rest being zeros.
bool saveWithHeader(const zlFileTarget& target, const zlDenseMatrix& m, int32_t colsField,
                    const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                    zlWriteDurability durability)
{
    if (target.path().isEmpty())
        return false;
    zlWholeFileWriter writer(target, durability);
    QFileDevice* file = writer.device();
    if (!file)
        return false;
    const int32_t header[2] = {m.rows, colsField};
    if (!zlWriteInt32s(*file, header, 2))
        return false;
    for (const auto& run : runs)
        if (!file->seek(8 + static_cast<qint64>(run.first) * 8) ||
            !zlWriteDoublesSkippingZeroPages(*file, m.values.data() + run.first, run.second - run.first))
            return false;
    const qint64 total = 8 + static_cast<qint64>(m.values.size()) * 8;
    if (!(file->size() >= total || (file->flush() && file->resize(total))) || !writer.commit())
        return false;
    if (durability == zlWRITE_SYNCED)
        return true;
    char head[8];
    zlEncodeInt32s(header, 2, head);
    std::vector<zlCacheStretch> stretches = {{0, 8, head}};
    for (const auto& run : runs)
        if (run.second > run.first)
            stretches.push_back({8 + static_cast<qint64>(run.first) * 8,
                                 static_cast<qint64>(run.second - run.first) * 8,
                                 reinterpret_cast<const char*>(m.values.data() + run.first)});
    zlCacheDigest digest(total);
    digest.hashAll(stretches, false);
    zlWriteCacheRecord(target, digest);
    return true;
}

} // namespace

bool zlDenseMatrix::save(const zlFileTarget& file, zlWriteDurability durability) const
{
    return saveWithHeader(file, *this, cols, {{0, values.size()}}, durability);
}

bool zlDenseMatrix::savePacked(const zlFileTarget& file, zlWriteDurability durability) const
{
    return saveWithHeader(file, *this, -1, {{0, values.size()}}, durability);
}

bool zlDenseMatrix::saveRuns(const zlFileTarget& file,
                             const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                             zlWriteDurability durability) const
{
    return saveWithHeader(file, *this, isPacked() ? -1 : cols, runs, durability);
}

namespace
{

// Opens the file as a cache found in its folder and checks its length and header for a record of
// rows x cols (cols < 0: packed) of count values, leaving it just after the header. A file of
// another length or header is no cache of this record: its name goes.
bool openFitting(const zlFileTarget& target, QFile& file, int rows, int cols, std::size_t count)
{
    const qint64 length = 8 + static_cast<qint64>(count) * 8;
    if (target.path().isEmpty() || !zlOpenCacheFile(file, target, length, length))
        return false;
    const QByteArray header = file.read(8);
    if (header.size() != 8)
        return false;
    int32_t dims[2];
    zlDecodeInt32s(header.constData(), dims, 2);
    const int32_t wanted[2] = {rows, cols < 0 ? -1 : cols};
    if (dims[0] == wanted[0] && dims[1] == wanted[1])
        return true;
    struct stat status = {};
    const bool known = ::fstat(file.handle(), &status) == 0;
    file.close();
    zlDropCacheFile(target,
                    QStringLiteral("holds a matrix of %1 x %2 where %3 x %4 is expected")
                        .arg(dims[0])
                        .arg(dims[1])
                        .arg(wanted[0])
                        .arg(wanted[1]),
                    known ? quint64(status.st_dev) : 0, known ? quint64(status.st_ino) : 0);
    return false;
}

// Reads want bytes at offset into out; false on a short read.
bool readAt(int fd, char* out, qint64 want, off_t offset)
{
    while (want > 0) {
        const ssize_t got = pread(fd, out, static_cast<std::size_t>(want), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        want -= got;
    }
    return true;
}

// The values of the file after its header into bytes, the file's data extents read and its holes
// cleared, unless the storage is fresh and holds zeros there already. A file system that reports
// no extents gives the whole file as data. The extents read are added to read.
bool readExtents(int fd, char* bytes, qint64 want, bool fresh, std::vector<zlCacheStretch>& read)
{
    const off_t end = 8 + static_cast<off_t>(want);
    off_t pos = 8;
    while (pos < end) {
        off_t data = lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            data = errno == ENXIO ? end : pos;
        data = std::min(data, end);
        if (data > pos && !fresh)
            std::memset(bytes + (pos - 8), 0, static_cast<std::size_t>(data - pos));
        if (data >= end)
            break;
        off_t hole = lseek(fd, data, SEEK_HOLE);
        hole = hole < 0 ? end : std::min(hole, end);
        if (hole <= data)
            hole = end;
        if (!readAt(fd, bytes + (data - 8), hole - data, data))
            return false;
        read.push_back({static_cast<qint64>(data), static_cast<qint64>(hole - data), bytes + (data - 8)});
        pos = hole;
    }
    return true;
}

} // namespace

bool zlDenseMatrix::openMatching(const zlFileTarget& file, QFile& opened) const
{
    return openFitting(file, opened, rows, isPacked() ? -1 : cols, values.size());
}

bool zlDenseMatrix::fileFits(const zlFileTarget& file, int rows, int cols)
{
    if (rows < 0)
        return false;
    const std::size_t count =
        cols < 0 ? zlPackedSize(rows) : static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    QFile opened;
    return openFitting(file, opened, rows, cols, count);
}

bool zlDenseMatrix::load(const zlFileTarget& target, Storage storage)
{
    QFile file;
    if (!openMatching(target, file))
        return false;
    zlCacheCheck check(target, file.handle());
    if (!check.valid())
        return false;
    // The values straight into the record's own storage, decoded there (nothing to do on a
    // little-endian host): no second copy of a large matrix. The file's length was checked
    // above; a read that still fails part way leaves the values in between.
    char* bytes = reinterpret_cast<char*>(values.data());
    const qint64 want = static_cast<qint64>(values.size()) * 8;
    const int fd = file.handle();
    char head[8];
    const int32_t header[2] = {rows, isPacked() ? -1 : cols};
    zlEncodeInt32s(header, 2, head);
    std::vector<zlCacheStretch> read = {{0, 8, head}};
    if (fd >= 0) {
        if (!readExtents(fd, bytes, want, storage == Storage::Fresh, read))
            return false;
    } else {
        qint64 done = 0;
        while (done < want) {
            const qint64 got = file.read(bytes + done, want - done);
            if (got <= 0)
                return false;
            done += got;
        }
        read.push_back({8, want, bytes});
    }
    // The holes are zeros as the record has them; only the bytes read are hashed.
    zlCacheDigest found(8 + want);
    found.hashAll(read, true);
    if (!check.confirm(found))
        return false;
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        zlDecodeDoubles(bytes, values.data(), values.size());
    return true;
}

void zlReleaseZeroPages(double* begin, double* end)
{
    constexpr std::uintptr_t page = zlPageSize;
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const std::uintptr_t e = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (e >= b + 4 * page)
        madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
}

void zlAskHugePages(double* begin, double* end)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = zlHugePageSize;
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(begin) + huge - 1) / huge * huge;
    const std::uintptr_t e = reinterpret_cast<std::uintptr_t>(end) / huge * huge;
    if (e > b && zlFreeHugeBlocksNow() >= static_cast<long>((e - b) / huge))
        madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)end;
#endif
}

// The matrix record and its files.
#include "dense_matrix.h"

#include "foundation/binary_stream.h"

#include <QFile>
#include <QSysInfo>

#include <cstdint>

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

bool saveWithHeader(const zlDenseMatrix& m, const QString& name, int32_t colsField,
                    zlWriteDurability durability)
{
    if (name.isEmpty())
        return false;
    zlWholeFileWriter writer(name, durability);
    QFileDevice* file = writer.device();
    if (!file)
        return false;
    const int32_t header[2] = {m.rows, colsField};
    // The factors are zero outside their diagonal blocks (and the dense ones above the diagonal):
    // those pages are left to the file system instead of being copied.
    return zlWriteInt32s(*file, header, 2) &&
           zlWriteDoublesSkippingZeroPages(*file, m.values.data(), m.values.size()) && writer.commit();
}

} // namespace

bool zlDenseMatrix::save(const QString& name, zlWriteDurability durability) const
{
    return saveWithHeader(*this, name, cols, durability);
}

bool zlDenseMatrix::savePacked(const QString& name, zlWriteDurability durability) const
{
    return saveWithHeader(*this, name, -1, durability);
}

bool zlDenseMatrix::openMatching(QFile& file) const
{
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() != 8 + static_cast<qint64>(values.size()) * 8)
        return false;
    const QByteArray header = file.read(8);
    if (header.size() != 8)
        return false;
    int32_t dims[2];
    zlDecodeInt32s(header.constData(), dims, 2);
    return dims[0] == rows && dims[1] == (isPacked() ? -1 : cols);
}

bool zlDenseMatrix::load(const QString& name)
{
    QFile file(name);
    if (!openMatching(file))
        return false;
    // The values in one read straight into the record's own storage, decoded there (nothing to do
    // on a little-endian host): no second copy of a large matrix. The file's length was checked
    // above; a read that still fails part way leaves the values in between.
    char* bytes = reinterpret_cast<char*>(values.data());
    const qint64 want = static_cast<qint64>(values.size()) * 8;
    qint64 done = 0;
    while (done < want) {
        const qint64 got = file.read(bytes + done, want - done);
        if (got <= 0)
            return false;
        done += got;
    }
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        zlDecodeDoubles(bytes, values.data(), values.size());
    return true;
}

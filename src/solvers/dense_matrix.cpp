// The matrix record and its files.
#include "dense_matrix.h"

#include "foundation/binary_stream.h"

#include <QFile>
#include <QSysInfo>

zlDenseMatrix::zlDenseMatrix(int rows, int cols)
    : rows(rows), cols(cols),
      values(static_cast<std::size_t>(rows > 0 ? rows : 0) * (cols > 0 ? cols : 0), 0.0)
{
}

zlDenseMatrix zlDenseMatrix::packed(int n)
{
    zlDenseMatrix m(0, 0);
    m.rows = n;
    m.cols = -1;
    m.values.assign(n > 0 ? zlPackedSize(n) : 0, 0.0);
    return m;
}

namespace
{

bool saveWithHeader(const zlDenseMatrix& m, const QString& name, int32_t colsField)
{
    if (name.isEmpty())
        return false;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const int32_t header[2] = {m.rows, colsField};
    return zlWriteInt32s(file, header, 2) && zlWriteDoubles(file, m.values.data(), m.values.size());
}

} // namespace

bool zlDenseMatrix::save(const QString& name) const
{
    return saveWithHeader(*this, name, cols);
}

bool zlDenseMatrix::savePacked(const QString& name) const
{
    return saveWithHeader(*this, name, -1);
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
    // The values in one read straight into their place, decoded there (nothing to do on a
    // little-endian host); a short read leaves the matrix as it was.
    std::vector<double> fresh(values.size());
    char* bytes = reinterpret_cast<char*>(fresh.data());
    const qint64 want = static_cast<qint64>(fresh.size()) * 8;
    qint64 done = 0;
    while (done < want) {
        const qint64 got = file.read(bytes + done, want - done);
        if (got <= 0)
            return false;
        done += got;
    }
    if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        zlDecodeDoubles(bytes, fresh.data(), fresh.size());
    values.swap(fresh);
    return true;
}

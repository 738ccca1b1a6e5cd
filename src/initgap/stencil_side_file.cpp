// The stencil side file "initGapStencil.bin": every stg point set with its points, master and
// slave numbers and quadrangles, little-endian, no header.
#include "foundation/binary_stream.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "scene/net_scene.h"

#include <QBuffer>
#include <QFile>

namespace
{

// Smallest records the counts are checked against: a point with an empty name, a quadrangle
// without masters, a set without points, numbers or quadrangles.
const int kMinPointBytes = 4 + 12 + 4 + 1 + 4;
const int kMinQuadBytes = 4 + 16 + 4;
const int kMinSetBytes = 3 * 4 + 3 * 4;

// A list of point numbers (masters, slaves), field naming it in the words.
bool readNumbers(zlBinaryReader& reader, const char* field, int numPoints, QVector<int>& out)
{
    int32_t count = 0;
    if (!reader.getCount(field, count, 4))
        return false;
    out.clear();
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        int32_t n = 0;
        if (!reader.getInt(field, n))
            return false;
        if (n < 1 || n > numPoints)
            return reader.refuse(QStringLiteral("a point number %1 of %2 points").arg(n).arg(numPoints));
        out.append(n);
    }
    return true;
}

} // namespace

bool zlStgPointSet::save(QIODevice& device) const
{
    zlBinaryWriter w(device);
    w.putInt(partA);
    w.putInt(partB);
    w.putInt(numPoints);
    for (int i = 0; i < numPoints; ++i) {
        const zlStgPoint p = point(i);
        w.putInt(p.node);
        w.putFloat(p.x);
        w.putFloat(p.y);
        w.putFloat(p.z);
        w.putText(p.name);
        w.putFloat(p.value);
    }
    w.putInt(masters.size());
    for (int n : masters)
        w.putInt(n);
    w.putInt(slaves.size());
    for (int n : slaves)
        w.putInt(n);
    w.putInt(quadrangles.size());
    for (const zlStgQuadrangle& q : quadrangles) {
        w.putInt(q.number);
        for (int c : q.corners)
            w.putInt(c);
        w.putInt(q.masters.size());
        for (int n : q.masters)
            w.putInt(n);
    }
    return true;
}

bool zlStgPointSet::load(zlBinaryReader& reader)
{
    int32_t n = 0;
    if (!reader.getInt("partA", partA) || !reader.getInt("partB", partB) ||
        !reader.getCount("numPoints", n, kMinPointBytes))
        return false;
    points.clear();
    allocatePoints(n);
    for (int k = 0; k < n; ++k) {
        zlStgPoint p;
        int32_t length = 0;
        if (!reader.getInt("node", p.node) || !reader.getFloat("x", p.x) || !reader.getFloat("y", p.y) ||
            !reader.getFloat("z", p.z) || !reader.getCount("name length", length, 1) ||
            !reader.getTextBytes("name", length, p.name) || !reader.getFloat("value", p.value))
            return false;
        setPoint(k, p);
    }
    if (!readNumbers(reader, "master", n, masters) || !readNumbers(reader, "slave", n, slaves))
        return false;
    int32_t quadCount = 0;
    if (!reader.getCount("quadrangle count", quadCount, kMinQuadBytes))
        return false;
    quadrangles.clear();
    for (int i = 0; i < quadCount; ++i) {
        zlStgQuadrangle q;
        if (!reader.getInt("quadrangle number", q.number))
            return false;
        for (int32_t& c : q.corners) {
            if (!reader.getInt("corner", c))
                return false;
            if (c < 1 || c > n)
                return reader.refuse(
                    QStringLiteral("a corner of a quadrangle is the point %1 of %2").arg(c).arg(n));
        }
        if (!readNumbers(reader, "quadrangle master", n, q.masters))
            return false;
        appendQuadrangle(q);
    }
    return true;
}

int zlNetScene::readStencilFile(const QString& path)
{
    QFile file;
    if (!zlOpenInputFileOrRefuse(file, targetOf(path), path, QIODevice::ReadOnly))
        return zlLoadCannotOpenFile;
    zlBinaryReader reader(file, path);
    int32_t count = 0;
    std::vector<std::unique_ptr<zlStgPointSet>> read;
    bool good = reader.getCount("set count", count, kMinSetBytes);
    for (int i = 0; good && i < count; ++i) {
        auto set = std::make_unique<zlStgPointSet>();
        good = set->load(reader);
        read.push_back(std::move(set));
    }
    // A file that is cut, holds a value that is not finite or more than its sets is refused with
    // the byte where that shows.
    if (good && reader.remaining() > 0)
        reader.refuse(QStringLiteral("%1 bytes follow its last point set").arg(reader.remaining()));
    file.close();
    if (!good || reader.refused())
        return reader.registered(zlLoadReadError);
    for (auto& set : read) {
        updateStgInterpolation(*set);
        appendStencilRecord(std::move(set));
        appendStencilFlag();
    }
    return 0;
}

bool zlNetScene::writeStencilFile(const zlFileTarget& file) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    zlBinaryWriter w(buffer);
    w.putInt(static_cast<int32_t>(stgPointSets.size()));
    for (const auto& set : stgPointSets)
        set->save(buffer);
    buffer.close();
    // The old file is replaced only by a whole new one.
    return zlWriteWholeFile(file, bytes, nullptr, zlWRITE_SYNCED);
}

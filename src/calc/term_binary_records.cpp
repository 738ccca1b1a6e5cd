// Binary records of the fixture terms inside a stage record: little-endian, texts as a 32-bit
// byte count, the Latin-1 bytes and a zero byte. Counts are checked against the bytes left.
#include "calc/fixture_terms.h"
#include "foundation/binary_stream.h"

#include <QIODevice>

namespace
{

const int kVectorBytes = 12;
// Part index, start and end position.
const int kPartBytes = 4 + 2 * kVectorBytes;

void putVector(zlBinaryWriter& out, const zlV3d& v)
{
    out.putFloat(v.x);
    out.putFloat(v.y);
    out.putFloat(v.z);
}

bool getVector(zlBinaryReader& in, zlV3d& v)
{
    return in.getFloat(v.x) && in.getFloat(v.y) && in.getFloat(v.z);
}

} // namespace

// ---- base part ----

void zlThroughConnectionTerm::writeBaseBinary(zlBinaryWriter& out) const
{
    out.putInt(type);
    out.putText(name);
    putVector(out, normal);
    putVector(out, pivotPosition);
    out.putInt(subAreaIndex);
    out.putInt(partIndices.size());
    for (int i = 0; i < partIndices.size(); ++i) {
        out.putInt(partIndices.at(i));
        putVector(out, i < startPositions.size() ? startPositions.at(i) : zlV3d());
        putVector(out, i < endPositions.size() ? endPositions.at(i) : zlV3d());
    }
}

bool zlThroughConnectionTerm::readBaseBinary(zlBinaryReader& in)
{
    int32_t length = 0;
    if (!in.getCount(length, 1) || !in.getTextBytes(length, name))
        return false;
    if (!getVector(in, normal) || !getVector(in, pivotPosition) || !in.getInt(subAreaIndex))
        return false;
    int32_t count = 0;
    if (!in.getCount(count, kPartBytes))
        return false;
    partIndices.reserve(partIndices.size() + count);
    startPositions.reserve(startPositions.size() + count);
    endPositions.reserve(endPositions.size() + count);
    for (int i = 0; i < count; ++i) {
        int32_t part = 0;
        zlV3d start, end;
        if (!in.getInt(part) || !getVector(in, start) || !getVector(in, end))
            return false;
        partIndices.append(part);
        startPositions.append(start);
        endPositions.append(end);
    }
    return true;
}

bool zlThroughConnectionTerm::writeBinary(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    writeBaseBinary(out);
    return true;
}

bool zlThroughConnectionTerm::readBinary(zlBinaryReader& in)
{
    return readBaseBinary(in);
}

// ---- clamp ----

bool zlClampTerm::writeBinary(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    writeBaseBinary(out);
    out.putInt(partIndices.size());
    for (int i = 0; i < partIndices.size(); ++i)
        putVector(out, forceAt(i));
    out.putFloat(result);
    out.putFloat(thickness);
    return true;
}

bool zlClampTerm::readBinary(zlBinaryReader& in)
{
    if (!readBaseBinary(in))
        return false;
    int32_t count = 0;
    if (!in.getInt(count))
        return false;
    if (count < 1 || count > partIndices.size())
        return in.refuse(
            QStringLiteral("a clamp of %1 parts holds %2 forces").arg(partIndices.size()).arg(count));
    for (int i = 0; i < count; ++i) {
        zlV3d force;
        if (!getVector(in, force))
            return false;
        forces.append(force);
    }
    return in.getFloat(result) && in.getFloat(thickness);
}

// ---- rivet, fastener, black-fix ----

bool zlFixtureTerm::writeBinary(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    writeBaseBinary(out);
    out.putFloat(forceX);
    out.putFloat(forceY);
    out.putFloat(forceZ);
    out.putFloat(result);
    out.putFloat(length);
    out.putFloat(thickness);
    out.putFloat(diameter);
    out.putInt(holeIndex);
    out.putInt(static_cast<int32_t>(color));
    return true;
}

bool zlFixtureTerm::readBinary(zlBinaryReader& in)
{
    if (!readBaseBinary(in))
        return false;
    if (!in.getFloat(forceX) || !in.getFloat(forceY) || !in.getFloat(forceZ))
        return false;
    updateForceN();
    int32_t argb = 0;
    if (!in.getFloat(result) || !in.getFloat(length) || !in.getFloat(thickness) || !in.getFloat(diameter) ||
        !in.getInt(holeIndex) || !in.getInt(argb))
        return false;
    color = static_cast<uint32_t>(argb);
    return true;
}

// ---- drill ----

bool zlDrillTerm::writeBinary(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    writeBaseBinary(out);
    out.putInt(partIndices.size());
    for (int i = 0; i < partIndices.size(); ++i)
        out.putFloat(normalForceAt(i));
    out.putFloat(result);
    out.putFloat(length);
    out.putFloat(thickness);
    out.putFloat(diameter);
    out.putInt(holeIndex);
    return true;
}

bool zlDrillTerm::readBinary(zlBinaryReader& in)
{
    if (!readBaseBinary(in))
        return false;
    int32_t count = 0;
    if (!in.getCount(count, 4))
        return false;
    if (count > partIndices.size())
        return in.refuse(
            QStringLiteral("a drill of %1 parts holds %2 forces").arg(partIndices.size()).arg(count));
    for (int i = 0; i < count; ++i) {
        float force = 0.0f;
        if (!in.getFloat(force))
            return false;
        normalForces.append(force);
    }
    return in.getFloat(result) && in.getFloat(length) && in.getFloat(thickness) && in.getFloat(diameter) &&
           in.getInt(holeIndex);
}

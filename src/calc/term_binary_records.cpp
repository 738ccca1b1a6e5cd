// Binary records of the fixture terms inside a stage record: little-endian, texts as a 32-bit
// byte count, the Latin-1 bytes and a zero byte. Counts are checked against the bytes left.
#include "calc/fixture_terms.h"
#include "foundation/binary_stream.h"

#include <QIODevice>

namespace
{

// Three floats of four bytes each.
const int kVectorBytes = 12;
// Part index, start and end position.
const int kPartBytes = 4 + 2 * kVectorBytes;

void putVector(zlBinaryWriter& out, const zlV3d& v)
{
    out.putFloat(v.x);
    out.putFloat(v.y);
    out.putFloat(v.z);
}

// The three floats of a vector; field names it in the words.
bool getVector(zlBinaryReader& in, const char* field, zlV3d& v)
{
    return in.getFloat(field, v.x) && in.getFloat(field, v.y) && in.getFloat(field, v.z);
}

} // namespace

// ---- base part ----

void zlThroughConnectionTerm::writeBaseBinary(zlBinaryWriter& out) const
{
    // readBaseBinary starts at the name, so the type must already have been taken from the stream,
    // to choose the class, before readBinary is called.
    out.putInt(type);
    out.putText(name);
    putVector(out, normal);
    putVector(out, pivotPosition);
    out.putInt(subAreaIndex);
    out.putInt(partIndices.size());
    for (int i = 0; i < partIndices.size(); ++i) {
        out.putInt(partIndices.at(i));
        // A part without a stored position gets a default vector, so that each part takes the same
        // 28 bytes the reader counts on.
        putVector(out, i < startPositions.size() ? startPositions.at(i) : zlV3d());
        putVector(out, i < endPositions.size() ? endPositions.at(i) : zlV3d());
    }
}

// Stops at the first field that cannot be read and leaves the earlier ones set. Parts are appended
// to what the lists hold, so the term should be newly made.
bool zlThroughConnectionTerm::readBaseBinary(zlBinaryReader& in)
{
    int32_t length = 0;
    if (!in.getCount("name length", length, 1) || !in.getTextBytes("name", length, name))
        return false;
    if (!getVector(in, "normal", normal) || !getVector(in, "pivot position", pivotPosition) ||
        !in.getInt("sub-area", subAreaIndex))
        return false;
    int32_t count = 0;
    // The count is tested against the bytes left at 28 per part before memory is reserved: 10
    // parts need 280 bytes. A damaged count therefore cannot ask for a huge reserve.
    if (!in.getCount("part count", count, kPartBytes))
        return false;
    partIndices.reserve(partIndices.size() + count);
    startPositions.reserve(startPositions.size() + count);
    endPositions.reserve(endPositions.size() + count);
    for (int i = 0; i < count; ++i) {
        int32_t part = 0;
        zlV3d start, end;
        // All three values are read before one is appended, which keeps the three lists equally
        // long when the data ends inside a part.
        if (!in.getInt("part", part) || !getVector(in, "start", start) || !getVector(in, "end", end))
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
    // The number of forces repeats the part count. A clamp needs at least one part for its record
    // to be read back, since readBinary refuses a count below 1.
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
    // A plain integer is enough here because the part count, already checked against the data,
    // limits it next: a clamp of 3 parts may hold 1 to 3 forces.
    if (!in.getInt("force count", count))
        return false;
    if (count < 1 || count > partIndices.size())
        return in.refuse(
            QStringLiteral("a clamp of %1 parts holds %2 forces").arg(partIndices.size()).arg(count));
    for (int i = 0; i < count; ++i) {
        zlV3d force;
        if (!getVector(in, "force", force))
            return false;
        forces.append(force);
    }
    return in.getFloat("result", result) && in.getFloat("thickness", thickness);
}

// ---- rivet, fastener, black-fix ----

bool zlFixtureTerm::writeBinary(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    writeBaseBinary(out);
    // From here on the order is the format and must match readBinary. The text record puts
    // thickness before length, so the two cannot share one order.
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
    if (!in.getFloat("force", forceX) || !in.getFloat("force", forceY) || !in.getFloat("force", forceZ))
        return false;
    // forceN is not part of the record; it is brought up to date once all three components are in.
    updateForceN();
    // The colour travels as a signed number with the same 32 bits: 0xffff0000 is stored as -65536,
    // and the cast below brings it back unchanged.
    int32_t argb = 0;
    if (!in.getFloat("result", result) || !in.getFloat("length", length) ||
        !in.getFloat("thickness", thickness) || !in.getFloat("diameter", diameter) ||
        !in.getInt("hole", holeIndex) || !in.getInt("colour", argb))
        return false;
    color = static_cast<uint32_t>(argb);
    return true;
}

// ---- drill ----

bool zlDrillTerm::writeBinary(QIODevice* device) const
{
    zlBinaryWriter out(*device);
    writeBaseBinary(out);
    // A drill stores one number per part, the force along its normal, where a clamp stores a whole
    // vector.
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
    // Each force takes four bytes, and the count is held against the bytes left before the loop
    // starts.
    if (!in.getCount("force count", count, 4))
        return false;
    // There may be fewer forces than parts but not more: 3 forces for 2 parts are refused. Unlike
    // the clamp, this test sets no lower limit.
    if (count > partIndices.size())
        return in.refuse(
            QStringLiteral("a drill of %1 parts holds %2 forces").arg(partIndices.size()).arg(count));
    for (int i = 0; i < count; ++i) {
        float force = 0.0f;
        if (!in.getFloat("force", force))
            return false;
        normalForces.append(force);
    }
    // Reading stops at the first value that fails, so the ones after it keep what they had.
    return in.getFloat("result", result) && in.getFloat("length", length) &&
           in.getFloat("thickness", thickness) && in.getFloat("diameter", diameter) &&
           in.getInt("hole", holeIndex);
}

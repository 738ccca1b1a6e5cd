// Binary records of the finite-element objects: elements, property groups, materials, coordinate
// systems and connectors. A record starts with the object's type or kind code, which the save
// writes and whoever reads the stream reads before choosing the object that loads the rest.
// Counts that size an array are checked against the object (fixed sizes) or against the bytes
// that remain (connector lists), and a record that ends early does not load.
#include "fem/coord_system.h"
#include "fem/fem_connector.h"
#include "fem/fem_element.h"
#include "fem/fem_group.h"
#include "fem/fem_material.h"
#include "foundation/binary_stream.h"

#include <QIODevice>

namespace
{

// A count that must equal the object's own.
bool getExactCount(zlBinaryReader& in, const char* field, int expected)
{
    // The arrays already have the size that the object's type gives them, so a differing count
    // means a record for another shape and is refused instead of resizing.
    int32_t count = 0;
    return in.getInt(field, count) && count == expected;
}

// A text that must not be empty.
bool getName(zlBinaryReader& in, QString& name)
{
    // Zero and negative lengths are refused before any text is read, so an object saved with an
    // empty name does not load again.
    int32_t length = 0;
    return in.getInt("name length", length) && length > 0 && in.getTextBytes("name", length, name);
}

void putPairs(zlBinaryWriter& out, const std::vector<zlFemGridComponent>& pairs)
{
    out.putInt(static_cast<int32_t>(pairs.size()));
    for (const zlFemGridComponent& p : pairs) {
        out.putInt(p.grid);
        out.putInt(p.component);
    }
}

bool getPairs(zlBinaryReader& in, std::vector<zlFemGridComponent>& pairs)
{
    int32_t count = 0;
    // One pair takes 8 bytes, two 32-bit integers; with 20 bytes left, at most 2 pairs can follow.
    if (!in.getCount("pair count", count, 8))
        return false;
    for (int i = 0; i < count; ++i) {
        zlFemGridComponent p;
        if (!in.getInt("grid", p.grid) || !in.getInt("component", p.component))
            return false;
        // Pairs are appended, not replaced, so the list must be empty before the load. A failure
        // midway leaves the pairs read so far in it.
        pairs.push_back(p);
    }
    return true;
}

} // namespace

// Elements

bool zlFemElement::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    // The type code is for whoever reads the stream and picks the class; loadBinary starts at the
    // element id and must not read the code again.
    out.putInt(typeCode);
    out.putInt(elementId);
    out.putInt(propertyId);
    out.putInt(cornerCount());
    out.putInts(corners.data(), cornerCount());
    out.putInt(furtherCount());
    out.putInts(further.data(), furtherCount());
    out.putInts(reserved, 2);
    return true;
}

bool zlFemElement::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    if (!in.getInt("element id", elementId) || elementId <= 0)
        return false;
    if (!in.getInt("property id", propertyId) || propertyId <= 0)
        return false;
    // The count is compared before the array is read, and the && keeps that order: a record with 4
    // corners is refused by an element with 3 before any corner is overwritten.
    if (!getExactCount(in, "corner count", cornerCount()) ||
        !in.getInts("corners", corners.data(), cornerCount()))
        return false;
    if (!getExactCount(in, "further count", furtherCount()) ||
        !in.getInts("further", further.data(), furtherCount()))
        return false;
    // The two reserved integers are carried through unchanged; they have to be read even though
    // nothing here uses them, because the fields of the derived classes follow directly after
    // them.
    return in.getInts("reserved", reserved, 2);
}

bool zlFemElement2D::saveBinary(QIODevice& device) const
{
    // The common part comes first in the stream, and the load calls its base in the same place. A
    // field added to the base record therefore shifts the fields of every derived element.
    zlFemElement::saveBinary(device);
    zlBinaryWriter out(device);
    // No count of its own is written: there is one thickness per corner, and the corner count in
    // the base part has already been checked when these are read.
    out.putFloats(thickness.data(), cornerCount());
    out.putInt(mcid);
    out.putFloat(theta);
    out.putFloat(zoffs);
    out.putInt(tflag);
    return true;
}

bool zlFemElement2D::loadBinary(QIODevice& device)
{
    if (!zlFemElement::loadBinary(device))
        return false;
    // A second reader on the same device goes on where the base part ended, so the order of the
    // two calls fixes which bytes each one sees.
    zlBinaryReader in(device, zlDeviceFileName(device));
    return in.getFloats("thickness", thickness.data(), cornerCount()) && in.getInt("MCID", mcid) &&
           in.getFloat("THETA", theta) && in.getFloat("ZOFFS", zoffs) && in.getInt("TFLAG", tflag);
}

bool zlFemElement1D::saveBinary(QIODevice& device) const
{
    zlFemElement::saveBinary(device);
    zlBinaryWriter out(device);
    out.putInt(g0);
    out.putFloats(x, 3);
    out.putInt(listLength);
    out.putInts(list.data(), listLength);
    // The value count is stored as a number only; all six values follow whatever it is, which
    // keeps this part the same length. With a count of 4 the last two are still written and read
    // back.
    out.putInt(valueCount);
    out.putFloats(values, 6);
    return true;
}

bool zlFemElement1D::loadBinary(QIODevice& device)
{
    if (!zlFemElement::loadBinary(device))
        return false;
    // The list length is fixed by the object and must match, while the value count below may vary
    // from 0 to 6. The upper limit matters because the card writer uses it as a loop bound over
    // the six values.
    zlBinaryReader in(device, zlDeviceFileName(device));
    if (!in.getInt("G0", g0) || !in.getFloats("X", x, 3))
        return false;
    if (!getExactCount(in, "list length", listLength) || !in.getInts("list", list.data(), listLength))
        return false;
    // The value count says how many offsets the card writer takes from the six values.
    int32_t count = 0;
    if (!in.getInt("value count", count) || count < 0 || count > 6)
        return false;
    valueCount = count;
    return in.getFloats("values", values, 6);
}

bool zlFemElementFast::saveBinary(QIODevice& device) const
{
    zlFemElement::saveBinary(device);
    zlBinaryWriter out(device);
    out.putInt(gs);
    out.putFloats(piercing, 3);
    out.putInt(ida);
    out.putInt(idb);
    // The text is stored as a code, 0 for ELEM and 1 for PROP. Other text becomes -1, which the
    // load refuses, so connection must hold one of the two words for the record to be readable.
    out.putInt(connection == QLatin1String("ELEM") ? 0 : connection == QLatin1String("PROP") ? 1 : -1);
    return true;
}

bool zlFemElementFast::loadBinary(QIODevice& device)
{
    if (!zlFemElement::loadBinary(device))
        return false;
    zlBinaryReader in(device, zlDeviceFileName(device));
    int32_t type = -1;
    if (!in.getInt("GS", gs) || !in.getFloats("piercing", piercing, 3) || !in.getInt("IDA", ida) ||
        !in.getInt("IDB", idb) || !in.getInt("connection", type))
        return false;
    // The code is turned back into the very text that the card writer puts into its field.
    if (type == 0)
        connection = QStringLiteral("ELEM");
    else if (type == 1)
        connection = QStringLiteral("PROP");
    else
        return false;
    return true;
}

// Property groups

bool zlFemGroup::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    // The kind goes first for the choice of the class; the load begins with the name, which must
    // not be empty.
    out.putInt(kind);
    out.putText(name);
    out.putInt(propertyId);
    out.putInt(static_cast<int32_t>(ints.size()));
    out.putInts(ints.data(), static_cast<int>(ints.size()));
    out.putInt(static_cast<int32_t>(reals.size()));
    out.putFloats(reals.data(), static_cast<int>(reals.size()));
    out.putInts(reserved, 2);
    return true;
}

bool zlFemGroup::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    if (!getName(in, name))
        return false;
    if (!in.getInt("property id", propertyId) || propertyId <= 0)
        return false;
    // The sizes come from the group object as it was created, not from the stream. The object of
    // the right kind must therefore exist before the load, and a record with one integer or real
    // more or less is refused.
    const int intCount = static_cast<int>(ints.size());
    if (!getExactCount(in, "integer count", intCount) || !in.getInts("integers", ints.data(), intCount))
        return false;
    const int realCount = static_cast<int>(reals.size());
    if (!getExactCount(in, "real count", realCount) || !in.getFloats("reals", reals.data(), realCount))
        return false;
    return in.getInts("reserved", reserved, 2);
}

namespace
{

// A group's value count: how many of its reals were given, so at most their number.
bool getValueCount(zlBinaryReader& in, int realCount, int32_t& valueCount)
{
    // The card writer for bars loops up to this count over the reals, so a larger number would
    // index past their end. The member is set only once the range has been checked; equal to the
    // number of reals is allowed.
    int32_t count = 0;
    if (!in.getInt("value count", count) || count < 0 || count > realCount)
        return false;
    valueCount = count;
    return true;
}

} // namespace

bool zlFemGroupSolid::saveBinary(QIODevice& device) const
{
    zlFemGroup::saveBinary(device);
    zlBinaryWriter(device).putInt(cordm);
    return true;
}

bool zlFemGroupSolid::loadBinary(QIODevice& device)
{
    // The && makes the base part load first and skips CORDM when it failed.
    return zlFemGroup::loadBinary(device) &&
           zlBinaryReader(device, zlDeviceFileName(device)).getInt("CORDM", cordm);
}

bool zlFemGroupBar::saveBinary(QIODevice& device) const
{
    zlFemGroup::saveBinary(device);
    zlBinaryWriter(device).putInt(valueCount);
    return true;
}

bool zlFemGroupBar::loadBinary(QIODevice& device)
{
    if (!zlFemGroup::loadBinary(device))
        return false;
    // The base load leaves the size of reals unchanged, so it can serve here as the upper limit
    // for the value count.
    zlBinaryReader in(device, zlDeviceFileName(device));
    return getValueCount(in, static_cast<int>(reals.size()), valueCount);
}

bool zlFemGroupBush::saveBinary(QIODevice& device) const
{
    zlFemGroup::saveBinary(device);
    zlBinaryWriter(device).putInt(valueCount);
    return true;
}

bool zlFemGroupBush::loadBinary(QIODevice& device)
{
    if (!zlFemGroup::loadBinary(device))
        return false;
    zlBinaryReader in(device, zlDeviceFileName(device));
    return getValueCount(in, static_cast<int>(reals.size()), valueCount);
}

bool zlFemGroupBeam::saveBinary(QIODevice& device) const
{
    zlFemGroup::saveBinary(device);
    zlBinaryWriter out(device);
    out.putInt(valueCount);
    // Follows the value count; the load reads the two in this order, and both are plain integers,
    // so swapping them on one side would go unnoticed by the reader's types.
    out.putInt(stationKeyword);
    return true;
}

bool zlFemGroupBeam::loadBinary(QIODevice& device)
{
    if (!zlFemGroup::loadBinary(device))
        return false;
    zlBinaryReader in(device, zlDeviceFileName(device));
    return getValueCount(in, static_cast<int>(reals.size()), valueCount) &&
           in.getInt("station keyword", stationKeyword);
}

bool zlFemGroupFast::saveBinary(QIODevice& device) const
{
    zlFemGroup::saveBinary(device);
    zlBinaryWriter out(device);
    out.putInt(mcid);
    out.putInt(mflag);
    return true;
}

bool zlFemGroupFast::loadBinary(QIODevice& device)
{
    if (!zlFemGroup::loadBinary(device))
        return false;
    zlBinaryReader in(device, zlDeviceFileName(device));
    return in.getInt("MCID", mcid) && in.getInt("MFLAG", mflag);
}

// Materials

bool zlFemMaterial::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    out.putInt(kindCode);
    out.putText(name);
    out.putInt(materialId);
    // The number of values is that of the material's class and is written before them, so a reader
    // knows how many floats follow.
    out.putInt(valueCount());
    out.putFloats(values(), valueCount());
    return true;
}

bool zlFemMaterial::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    if (!getName(in, name))
        return false;
    if (!in.getInt("material id", materialId) || materialId <= 0)
        return false;
    int32_t count = 0;
    // Unlike the groups, a material takes a record with fewer values than it holds: the first ones
    // are overwritten and the rest keep what they had. More values than it holds are refused,
    // since they would run past the array. The 4 is the size of one float.
    if (!in.getCount("value count", count, 4) || count > valueCount())
        return false;
    return in.getFloats("values", values(), count);
}

// Coordinate systems

bool zlCoordSystem::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    out.putInt(kindCode);
    out.putText(name);
    // The grid count is stored for the reader's benefit; the derived classes write a fixed 6 ids
    // or 9 coordinates and do not size anything by it.
    out.putInt(gridCount);
    out.putInt(systemId);
    out.putInt(secondId);
    return true;
}

bool zlCoordSystem::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    // Both ids are taken as they come. The second one may rightly be -1, which is what a system on
    // grids has when its card gave no second system.
    return getName(in, name) && in.getInt("grid count", gridCount) && in.getInt("system id", systemId) &&
           in.getInt("second id", secondId);
}

bool zlCoordSystem1::saveBinary(QIODevice& device) const
{
    zlCoordSystem::saveBinary(device);
    // All six ids are written, with -1 for a second triple that was not given, so the record has
    // one length with or without a second system.
    zlBinaryWriter(device).putInts(grids, 6);
    return true;
}

bool zlCoordSystem1::loadBinary(QIODevice& device)
{
    return zlCoordSystem::loadBinary(device) &&
           zlBinaryReader(device, zlDeviceFileName(device)).getInts("grids", grids, 6);
}

bool zlCoordSystem2::saveBinary(QIODevice& device) const
{
    zlCoordSystem::saveBinary(device);
    zlBinaryWriter(device).putFloats(points, 9);
    return true;
}

bool zlCoordSystem2::loadBinary(QIODevice& device)
{
    return zlCoordSystem::loadBinary(device) &&
           zlBinaryReader(device, zlDeviceFileName(device)).getFloats("points", points, 9);
}

// Connectors

namespace
{

void putHead(zlBinaryWriter& out, const zlFemConnector& c)
{
    // Kind code and id open every connector record; the loads below read only the id, because the
    // code has been consumed in choosing the class.
    out.putInt(c.kindCode);
    out.putInt(c.id);
}

bool getId(zlBinaryReader& in, int32_t& id)
{
    return in.getInt("id", id) && id > 0;
}

} // namespace

bool zlFemConnectorRBE1::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    putHead(out, *this);
    putPairs(out, independent);
    putPairs(out, dependent);
    return true;
}

bool zlFemConnectorRBE1::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    // Independent pairs come before dependent ones, as in the save. The two lists look alike in
    // the stream, so nothing but this order tells them apart.
    return getId(in, id) && getPairs(in, independent) && getPairs(in, dependent);
}

bool zlFemConnectorRBE2::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    putHead(out, *this);
    out.putInt(independent.grid);
    out.putInt(independent.component);
    out.putInt(static_cast<int32_t>(dependentGrids.size()));
    out.putInts(dependentGrids.data(), static_cast<int>(dependentGrids.size()));
    return true;
}

bool zlFemConnectorRBE2::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    // The independent grid has to be a real id above 0; the component read after it is not
    // restricted.
    if (!getId(in, id) || !in.getInt("GN", independent.grid) || independent.grid <= 0)
        return false;
    int32_t count = 0;
    if (!in.getInt("CM", independent.component) || !in.getCount("grid count", count, 4))
        return false;
    // Room is made behind any grids already present, and the data pointer is taken after the
    // resize, which may move the storage.
    const size_t first = dependentGrids.size();
    dependentGrids.resize(first + count);
    return in.getInts("GM", dependentGrids.data() + first, count);
}

bool zlFemConnectorRBE3::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    putHead(out, *this);
    out.putInt(reference.grid);
    out.putInt(reference.component);
    out.putInt(static_cast<int32_t>(weightGroups.size()));
    for (const zlFemWeightGroup& g : weightGroups) {
        out.putFloat(g.weight);
        out.putInt(g.component);
        out.putInt(static_cast<int32_t>(g.grids.size()));
        out.putInts(g.grids.data(), static_cast<int>(g.grids.size()));
    }
    putPairs(out, dependent);
    return true;
}

bool zlFemConnectorRBE3::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    if (!getId(in, id) || !in.getInt("REFGRID", reference.grid) || reference.grid <= 0)
        return false;
    // A weight group takes at least 12 bytes, a float and two integers, even without grids. With
    // 30 bytes left, at most 2 groups are possible, which bounds the loop before anything is
    // allocated.
    int32_t groupCount = 0;
    // WT, C and the grid count
    if (!in.getInt("REFC", reference.component) || !in.getCount("group count", groupCount, 12))
        return false;
    for (int i = 0; i < groupCount; ++i) {
        // The group is added first and filled in place. The reference stays valid because nothing
        // else is pushed during the same turn; after a failed read the incomplete group remains in
        // the list.
        weightGroups.push_back(zlFemWeightGroup());
        zlFemWeightGroup& g = weightGroups.back();
        int32_t gridCount = 0;
        if (!in.getFloat("WT", g.weight) || !in.getInt("C", g.component) ||
            !in.getCount("grid count", gridCount, 4))
            return false;
        g.grids.resize(gridCount);
        if (!in.getInts("G", g.grids.data(), gridCount))
            return false;
    }
    return getPairs(in, dependent);
}

bool zlFemConnectorMPC::saveBinary(QIODevice& device) const
{
    zlBinaryWriter out(device);
    putHead(out, *this);
    out.putInt(static_cast<int32_t>(terms.size()));
    for (size_t i = 0; i < terms.size(); ++i) {
        out.putInt(terms[i].grid);
        out.putInt(terms[i].component);
        // A term without a coefficient is written with 0, so each term has the same 12 bytes that
        // the load counts with.
        out.putFloat(i < coefficients.size() ? coefficients[i] : 0.0f);
    }
    return true;
}

bool zlFemConnectorMPC::loadBinary(QIODevice& device)
{
    zlBinaryReader in(device, zlDeviceFileName(device));
    int32_t count = 0;
    if (!getId(in, id) || !in.getCount("term count", count, 12))
        return false;
    for (int i = 0; i < count; ++i) {
        zlFemGridComponent term;
        float a = 0.0f;
        if (!in.getInt("G", term.grid) || !in.getInt("C", term.component) || !in.getFloat("A", a))
            return false;
        // Term and coefficient are added together and only after all three reads succeeded, so the
        // two lists stay parallel even when the record breaks off.
        terms.push_back(term);
        coefficients.push_back(a);
    }
    return true;
}

// Bulk-data card writers of the finite-element objects: elements, property groups, materials
// (large fields) and connectors. Each appends one whole card to the caller's buffer.
#include "fem/bdf_format.h"
#include "fem/bdf_values.h"
#include "fem/fem_connector.h"
#include "fem/fem_element.h"
#include "fem/fem_group.h"
#include "fem/fem_material.h"

#include <algorithm>
#include <cmath>

using namespace zlBdfFormat;

namespace
{

// Number of further nodes up to the last one that is given (not 0).
int furtherGiven(const std::vector<int32_t>& further)
{
    // Only zeros at the end are dropped: {5, 0, 7, 0} gives 3, and the gap in the middle keeps its
    // field so that node 7 stays in its place. An empty or all-zero list gives 0.
    int count = static_cast<int>(further.size());
    while (count > 0 && further[count - 1] == 0)
        --count;
    return count;
}

// Ends the line and starts a continuation line with a blank name field.
void continueLine(QByteArray& buffer)
{
    endLine(buffer);
    writeBlanks(buffer, 8);
}

// Name, PID and MID of PROD and PBAR, the numbers right-justified.
void writeRightIdsHead(QByteArray& buffer, const char* name, int pid, int mid)
{
    writeText(buffer, QLatin1String(name), 8);
    writeIntRight(buffer, pid, 8);
    writeIntRight(buffer, mid, 8);
}

// The THETA/MCID field of a shell: MCID when one is set, else THETA or a blank.
void writeAngleField(QByteArray& buffer, int mcid, float theta)
{
    // A coordinate system id takes precedence; both share one field, so an angle is not written
    // beside it.
    if (mcid > 0)
        writeInt(buffer, mcid, 8);
    else
        writeReal8OrBlank(buffer, theta);
}

} // namespace

// Elements

QString zlFemElementCardName(int typeCode)
{
    // The position in this list is the type code that the card writers test: 8 is the bar, 9 the
    // beam and 11 the bush. Codes outside the list give a null string.
    static const char* const kNames[] = {"CTRIA3", "CQUAD4", "CTRIA6", "CQUAD8", "CTETRA", "CPENTA",
                                         "CHEXA",  "CROD",   "CBAR",   "CBEAM",  "CFAST",  "CBUSH"};
    if (typeCode < 0 || typeCode >= int(sizeof(kNames) / sizeof(kNames[0])))
        return QString();
    return QLatin1String(kNames[typeCode]);
}

namespace
{

// Name, EID, PID and the nodes up to the last further node given, in fields of the width (8 or
// 16); a line holds 8 or 4 data fields, continuation lines start with 8 blanks or "*".
void writeCommonFieldsOf(QByteArray& buffer, const zlFemElement& e, const QString& name, int width)
{
    const bool large = width == 16;
    // The asterisk that marks large fields belongs to the name and shares its 8 columns.
    writeText(buffer, large ? name + QLatin1Char('*') : name, 8);
    writeInt(buffer, e.elementId, width);
    writeInt(buffer, e.propertyId, width);
    const int perLine = large ? 4 : 8;
    // Element and property id already take two fields. In small fields 6 nodes fit on the first
    // line, so a CHEXA with its 8 corners breaks before the seventh; in large fields only 2 nodes
    // fit.
    int count = 2;
    const auto writeNode = [&](int node) {
        // The line is broken only when another node is due, so a card that just fills its line
        // gets no empty continuation.
        if (count == perLine) {
            endLine(buffer);
            writeText(buffer, large ? QStringLiteral("*") : QString(), 8);
            count = 0;
        }
        writeInt(buffer, node, width);
        ++count;
    };
    for (int node : e.corners)
        writeNode(node);
    const int given = furtherGiven(e.further);
    for (int i = 0; i < given; ++i)
        writeNode(e.further[i]);
}

} // namespace

void zlFemElement::writeCommonFields(QByteArray& buffer, const QString& cardName) const
{
    writeCommonFieldsOf(buffer, *this, cardName, 8);
}

void zlFemElement::writeCommonFieldsLarge(QByteArray& buffer, const QString& cardName) const
{
    writeCommonFieldsOf(buffer, *this, cardName, 16);
}

void zlFemElement2D::writeCard(QByteArray& buffer) const
{
    writeCommonFields(buffer, zlFemElementCardName(typeCode));
    const float t1 = thickness[0];
    // These flags decide how far the card has to reach; optional fields behind the last one needed
    // are left out.
    const bool angle = mcid > 0 || theta > 0.0f;
    const bool offset = std::fabs(zoffs) > 1e-6f;

    if (typeCode == 0 || typeCode == 1) { // CTRIA3, CQUAD4
        // The level is the furthest optional field in use, tested from the back. Everything before
        // it is written too, blank if unset, to keep the columns: an offset without an angle gives
        // level 2, a blank angle field and then the offset.
        const int level = t1 > 0.0f ? 4 : tflag > 0 ? 3 : offset ? 2 : angle ? 1 : 0;
        if (level >= 1)
            writeAngleField(buffer, mcid, theta);
        if (level >= 2)
            writeReal8OrBlank(buffer, zoffs);
        if (level >= 3) {
            endLine(buffer);
            // Covers the name field and one empty data field, so TFLAG lands in the second data
            // field and the thicknesses follow it.
            writeBlanks(buffer, 16);
            writeInt8(buffer, tflag);
        }
        if (level == 4)
            for (float t : thickness)
                writeReal8OrBlank(buffer, t);
    } else if (typeCode == 2) { // CTRIA6
        const int level = t1 > 0.0f ? 3 : offset ? 2 : angle ? 1 : 0;
        if (level >= 1) {
            // Two ids, 3 corners and 3 further nodes fill the 8 fields of the first line. Missing
            // trailing nodes are padded, 24 blanks when none is given, before the continuation
            // starts.
            writeBlanks(buffer, 8 * (furtherCount() - furtherGiven(further)));
            continueLine(buffer);
            writeAngleField(buffer, mcid, theta);
        }
        if (level >= 2)
            writeReal8OrBlank(buffer, zoffs);
        if (level == 3) {
            for (float t : thickness)
                writeReal8OrBlank(buffer, t);
            if (tflag > 0)
                writeInt(buffer, tflag, 8);
        }
    } else { // CQUAD8
        // This card has its thicknesses before the angle and the offset, so the order of the
        // levels differs from the triangles above.
        const int level = offset ? 3 : angle ? 2 : t1 > 0.0f ? 1 : 0;
        if (level >= 1) {
            const int given = furtherGiven(further);
            // Two ids, 4 corners and 2 further nodes fill the first line; the other 2 further
            // nodes open the second. With one given, 8 blanks complete the first line and 16 stand
            // for the nodes on the next. With 3 given the second line is already begun and lacks
            // one field; with 4 nothing is missing.
            if (given <= 2) {
                writeBlanks(buffer, 8 * (2 - given));
                continueLine(buffer);
                writeBlanks(buffer, 16);
            } else if (given == 3) {
                writeBlanks(buffer, 8);
            }
            for (float t : thickness)
                writeReal8OrBlank(buffer, t);
        }
        if (level >= 2)
            writeAngleField(buffer, mcid, theta);
        if (level == 3) {
            writeReal8OrBlank(buffer, zoffs);
            // Two nodes, 4 thicknesses, angle and offset have filled the second line, so TFLAG
            // needs a third.
            if (tflag > 0) {
                continueLine(buffer);
                writeInt8(buffer, tflag);
            }
        }
    }
    endLine(buffer);
}

void zlFemElement3D::writeCard(QByteArray& buffer) const
{
    writeCommonFields(buffer, zlFemElementCardName(typeCode));
    endLine(buffer);
}

void zlFemElementRod::writeCard(QByteArray& buffer) const
{
    writeCommonFields(buffer, zlFemElementCardName(typeCode));
    endLine(buffer);
}

void zlFemElement1D::writeCard(QByteArray& buffer) const
{
    writeCommonFields(buffer, zlFemElementCardName(typeCode));
    const auto writeVector = [&] {
        for (float c : x)
            writeReal8(buffer, c);
    };

    if (typeCode == 11) { // CBUSH: list CID, OCID; values S, S1, S2, S3
        const int cid = list[0];
        // The orientation occupies three fields before CID: a grid and two blanks, a vector of
        // three numbers, or 24 blanks when neither is given. The blanks are written only when CID
        // follows them.
        if (g0 > 0) {
            writeInt(buffer, g0, 8);
            if (cid >= 0)
                writeBlanks(buffer, 16);
        } else if (g0 == -1) {
            writeVector();
        } else if (cid >= 0) {
            writeBlanks(buffer, 24);
        }
        if (cid >= 0)
            writeInt(buffer, cid, 8);
        continueLine(buffer);
        writeReal8(buffer, values[0]);
        // The location of the second part needs all four values; with fewer, or without OCID, only
        // the first value is written.
        if (valueCount == 4 && list[1] >= 0) {
            writeInt(buffer, list[1], 8);
            for (int i = 1; i < 4; ++i)
                writeReal8(buffer, values[i]);
        }
        endLine(buffer);
        return;
    }

    const int pa = list[0];
    const int pb = list[1];
    if (typeCode == 8) { // CBAR
        const bool more = valueCount > 0 || pa > 0 || pb > 0;
        if (g0 < 0) {
            writeVector();
        } else {
            writeInt(buffer, g0, 8);
            if (more)
                writeBlanks(buffer, 8);
        }
        continueLine(buffer);
        if (more) {
            // Both pin fields are written even when only offsets are given, because the offsets
            // must start in the third data field.
            writeInt8(buffer, pa);
            writeInt8(buffer, pb);
            for (int i = 0; i < valueCount; ++i)
                writeReal8OrBlank(buffer, values[i]);
        }
        endLine(buffer);
        return;
    }

    // CBEAM: list PA, PB, SA, SB
    const int sa = list[2];
    const int sb = list[3];
    // Again the furthest part in use: 1 for pins, 2 for offsets, 3 for SA and SB. A beam with SA
    // alone still writes its pin fields and pads the offsets.
    const int level = sa > 0 || sb > 0 ? 3 : valueCount > 0 ? 2 : pa > 0 || pb > 0 ? 1 : 0;
    if (g0 < 0) {
        writeVector();
    } else {
        writeInt(buffer, g0, 8);
        // A grid with two blanks is as wide as the vector of three components, so the next field
        // has the same column in both cases.
        if (level > 0)
            writeBlanks(buffer, 16);
    }
    if (level > 0) {
        writeBlanks(buffer, 8); // OFFT/BIT
        continueLine(buffer);
        writeInt8(buffer, pa);
        writeInt8(buffer, pb);
    }
    if (level >= 2)
        for (int i = 0; i < valueCount; ++i)
            writeReal8OrBlank(buffer, values[i]);
    if (level == 3) {
        // Two pins and six offsets fill the line; with 3 offsets given, 24 blanks complete it.
        // This relies on a value count of at most 6.
        writeBlanks(buffer, 8 * (6 - valueCount));
        continueLine(buffer);
        writeInt8(buffer, sa);
        writeInt8(buffer, sb);
    }
    endLine(buffer);
}

void zlFemElementFast::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("CFAST"), 8);
    writeInt(buffer, elementId, 8);
    writeInt(buffer, propertyId, 8);
    writeText(buffer, connection, 8);
    writeInt(buffer, ida, 8);
    writeInt(buffer, idb, 8);
    writeInt8(buffer, gs);
    writeInt8(buffer, corners[0]);
    writeInt8(buffer, corners[1]);
    // The piercing point is needed only when neither GS nor the first grid locates the fastener.
    if (gs <= 0 && corners[0] == 0) {
        continueLine(buffer);
        for (float c : piercing)
            writeReal8(buffer, c);
    }
    endLine(buffer);
}

// Property groups

void zlFemGroupSolid::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("PSOLID"), 8);
    writeInt(buffer, propertyId, 8);
    writeInt(buffer, materialId(), 8);
    if (cordm > 0)
        writeInt(buffer, cordm, 8);
    endLine(buffer);
}

void zlFemGroupShell::writeCard(QByteArray& buffer) const
{
    const int mid1 = ints[0], mid2 = ints[1], mid3 = ints[2], mid4 = ints[3];
    const float t = reals[0], bending = reals[1], shear = reals[2], nsm = reals[3], z1 = reals[4],
                z2 = reals[5];
    // The number of the last optional field after MID1 that is needed, searched from the back. A
    // shell with only T and MID2 gets 2; one with NSM gets 6, and the unset fields before it are
    // still written to hold the columns.
    int w = 0;
    // MID4 counts only if it differs from at least one of the other three; equal to all of them,
    // it is left out.
    if (mid4 >= 0 && (mid4 != mid1 || mid4 != mid2 || mid4 != mid3))
        w = 9;
    else if (std::fabs(z2) > 1e-5f)
        w = 8;
    else if (std::fabs(z1) > 1e-5f)
        w = 7;
    else if (nsm > 0.0f)
        w = 6;
    else if (shear > 0.0f)
        w = 5;
    else if (mid3 >= 0)
        w = 4;
    else if (bending > 0.0f)
        w = 3;
    else if (mid2 >= 0)
        w = 2;
    else if (t > 0.0f)
        w = 1;

    writeText(buffer, QStringLiteral("PSHELL"), 8);
    writeInt(buffer, propertyId, 8);
    writeInt(buffer, mid1, 8);
    if (w >= 1)
        writeReal8OrBlank(buffer, t);
    if (w >= 2)
        writeInt8(buffer, mid2);
    if (w >= 3)
        writeReal8OrBlank(buffer, bending);
    if (w >= 4)
        writeInt8(buffer, mid3);
    if (w >= 5)
        writeReal8OrBlank(buffer, shear);
    if (w >= 6)
        writeReal8OrBlank(buffer, nsm);
    // PID, MID1 and six optional fields make 8, so the first line is full and Z1 opens the next.
    if (w >= 7) {
        continueLine(buffer);
        writeReal8OrBlank(buffer, z1);
    }
    if (w >= 8)
        writeReal8OrBlank(buffer, z2);
    if (w == 9)
        writeInt8(buffer, mid4);
    endLine(buffer);
}

void zlFemGroupRod::writeCard(QByteArray& buffer) const
{
    writeRightIdsHead(buffer, "PROD", propertyId, materialId());
    for (float v : reals)
        writeReal8OrBlank(buffer, v);
    endLine(buffer);
}

void zlFemGroupBar::writeCard(QByteArray& buffer) const
{
    writeRightIdsHead(buffer, "PBAR", propertyId, materialId());
    // The count ends the card after the last value given. The first line takes 4 reals, the second
    // up to 8 and the third the rest: 14 values split into 4, 8 and 2.
    const int n = valueCount;
    for (int i = 0; i < std::min(n, 4); ++i)
        writeReal8OrBlank(buffer, reals[i]);
    if (n > 4) {
        continueLine(buffer);
        for (int i = 4; i < std::min(n, 12); ++i)
            writeReal8OrBlank(buffer, reals[i]);
    }
    if (n > 12) {
        continueLine(buffer);
        for (int i = 12; i < n; ++i)
            writeReal8OrBlank(buffer, reals[i]);
    }
    endLine(buffer);
}

void zlFemGroupBush::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("PBUSH"), 8);
    writeInt(buffer, propertyId, 8);
    writeText(buffer, QStringLiteral("K"), 8);
    for (int i = 0; i < 6; ++i)
        writeReal8(buffer, reals[i]);
    endLine(buffer);
    // The recovery line only when the deck gave at least one of its coefficients.
    if (std::all_of(reals.begin() + 6, reals.begin() + 10, [](float r) { return zlBdfIsBlank(r); }))
        return;
    // Name field and one empty data field, which puts RCV into the same column as the K above.
    writeBlanks(buffer, 16);
    writeText(buffer, QStringLiteral("RCV"), 8);
    // A missing coefficient keeps its field as blanks, so those after it are not shifted.
    for (int i = 6; i < 10; ++i) {
        if (zlBdfIsBlank(reals[i]))
            writeBlanks(buffer, 8);
        else
            writeReal8(buffer, reals[i]);
    }
    endLine(buffer);
}

// Materials

void zlFemMaterial::writeValuesLarge(QByteArray& buffer, const QString& cardName) const
{
    // The name arrives with its asterisk already attached, unlike in the element writer, which
    // appends it.
    writeText(buffer, cardName, 8);
    writeInt(buffer, materialId, 16);
    const float* v = values();
    for (int i = 0; i < valueCount(); ++i) {
        // The id and 3 values fill the first line of four large fields, and each further line
        // takes 4 values, so the breaks come before the values with index 3, 7, 11 and so on.
        if (i >= 3 && (i - 3) % 4 == 0) {
            endLine(buffer);
            writeText(buffer, QStringLiteral("*"), 8);
        }
        // Values within 1e-25 of zero become a blank field, so a given 0 and an unset value that
        // is 0 look the same on the card.
        if (std::fabs(v[i]) > 1e-25f)
            writeText(buffer, realNoE(v[i]), 16);
        else
            writeBlanks(buffer, 16);
    }
    endLine(buffer);
}

void zlFemMaterial1::writeCard(QByteArray& buffer) const
{
    writeValuesLarge(buffer, QStringLiteral("MAT1*"));
}

void zlFemMaterial2::writeCard(QByteArray& buffer) const
{
    writeValuesLarge(buffer, QStringLiteral("MAT2*"));
}

void zlFemMaterial8::writeCard(QByteArray& buffer) const
{
    writeValuesLarge(buffer, QStringLiteral("MAT8*"));
}

void zlFemMaterial9::writeCard(QByteArray& buffer) const
{
    writeValuesLarge(buffer, QStringLiteral("MAT9*"));
}

// Connectors

namespace
{

void writePairs(QByteArray& buffer, const std::vector<zlFemGridComponent>& pairs, int startCount,
                int& counter)
{
    // The counter belongs to the caller and carries on from pair to pair, so a line may break
    // between a grid and its component.
    for (const zlFemGridComponent& p : pairs) {
        writeIntCont(buffer, p.grid, startCount, counter);
        writeIntCont(buffer, p.component, startCount, counter);
    }
}

} // namespace

bool zlFemConnectorMPC::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("MPC"), 8);
    writeInt(buffer, id, 8);
    // One counter runs through all terms; starting it anew for a term would lose track of the
    // place in the line.
    int counter = 2;
    for (size_t i = 0; i < terms.size(); ++i) {
        writeIntCont(buffer, terms[i].grid, 2, counter);
        writeIntCont(buffer, terms[i].component, 2, counter);
        // A term beyond the end of the coefficient list gets 0, the same substitute as in the
        // binary record.
        writeRealCont(buffer, i < coefficients.size() ? coefficients[i] : 0.0f, 2, counter);
    }
    endLine(buffer);
    return true;
}

bool zlFemConnectorRBE1::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("RBE1"), 8);
    writeInt(buffer, id, 8);
    int counter = 2;
    writePairs(buffer, independent, 2, counter);
    endLine(buffer);
    // The dependent pairs start a line of their own, marked UM, hence the counter is set back.
    // Without such pairs the whole UM line is left out.
    if (!dependent.empty()) {
        writeBlanks(buffer, 8);
        writeText(buffer, QStringLiteral("UM"), 8);
        counter = 2;
        writePairs(buffer, dependent, 2, counter);
        endLine(buffer);
    }
    return true;
}

bool zlFemConnectorRBE2::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("RBE2"), 8);
    writeInt(buffer, id, 8);
    writeInt(buffer, independent.grid, 8);
    writeInt(buffer, independent.component, 8);
    const int count = static_cast<int>(dependentGrids.size());
    for (int i = 0; i < count; ++i) {
        writeInt(buffer, dependentGrids[i], 8);
        const int position = i + 1;
        // Id, GN, CM and 5 grids fill the first line, and later lines take 8 grids: with 7 grids
        // the break follows the fifth and two stand on the second line. The test on the count
        // keeps a card with exactly 5 grids on one line.
        if (count > 5 && position >= 5 && (position - 5) % 8 == 0) {
            continueLine(buffer);
        }
    }
    endLine(buffer);
    return true;
}

bool zlFemConnectorRBE3::writeCard(QByteArray& buffer) const
{
    writeText(buffer, QStringLiteral("RBE3"), 8);
    writeInt(buffer, id, 8);
    // The field between the id and the reference grid stays empty.
    writeBlanks(buffer, 8);
    writeInt(buffer, reference.grid, 8);
    writeInt(buffer, reference.component, 8);
    // Four data fields are used up: id, blank, grid and component. The groups then run on without
    // a break of their own, each as weight, component and grids.
    int counter = 4;
    for (const zlFemWeightGroup& g : weightGroups) {
        writeRealCont(buffer, g.weight, 0, counter);
        writeIntCont(buffer, g.component, 0, counter);
        for (int grid : g.grids)
            writeIntCont(buffer, grid, 0, counter);
    }
    if (!dependent.empty()) {
        continueLine(buffer);
        writeText(buffer, QStringLiteral("UM"), 8);
        // UM itself takes the first data field of the new line, so counting resumes at 1.
        counter = 1;
        writePairs(buffer, dependent, 0, counter);
    }
    endLine(buffer);
    return true;
}

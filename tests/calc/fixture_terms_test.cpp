// Fixture terms: type keywords, codes and kinds, constructor defaults and state colours.
#include "calc/fixture_terms.h"
#include "view3d/gl_shapes.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

zlV3d v(float x, float y, float z)
{
    return zlV3d(x, y, z);
}

// Rebuilds the part list and both position arrays together, since they run in parallel: slot i of
// each array belongs to partIndices[i]. The x coordinate holds the slot, not the part number: {2,
// 4} gives starts (0, 0, 0) and (1, 0, 0), with each end one unit up in z. Clearing first lets a
// test call it on a term that already has parts.
void setParts(zlThroughConnectionTerm& term, const QVector<int32_t>& parts)
{
    term.partIndices = parts;
    term.startPositions.clear();
    term.endPositions.clear();
    for (int i = 0; i < parts.size(); ++i) {
        term.startPositions.append(v(float(i), 0.0f, 0.0f));
        term.endPositions.append(v(float(i), 0.0f, 1.0f));
    }
}

} // namespace

// The row of a keyword in the table is its type code, so one loop checks the whole round trip:
// code to keyword, keyword to code, and code to a new term carrying that code.
TEST(TermTypes, KeywordsCodesAndKinds)
{
    const char* keywords[] = {"RIVET", "FASTENER", "CLAMP", "PROBE", "DRILL", "HOLE", "BLACKFIX"};
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(zlTermTypeName(code), QLatin1String(keywords[code]));
        EXPECT_EQ(zlTermTypeCode(QLatin1String(keywords[code])), code);
        std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(code));
        ASSERT_TRUE(term);
        EXPECT_EQ(term->type, code);
        // Only rivets (0), fasteners (1) and drills (4) count as sitting in a hole; the hole term
        // itself (5) does not.
        EXPECT_EQ(term->isInHole(), code == 0 || code == 1 || code == 4) << code;
    }
    EXPECT_EQ(zlTermTypeName(7), "unknown_type");
    EXPECT_EQ(zlTermTypeName(-1), "unknown_type");
    // The keyword lookup is exact: lower case, a trailing space or an empty text all give -1. The
    // factory answers -1 with null, so a caller that chains the two has to check the pointer.
    EXPECT_EQ(zlTermTypeCode("rivet"), -1);
    EXPECT_EQ(zlTermTypeCode("RIVET "), -1);
    EXPECT_EQ(zlTermTypeCode(""), -1);
    EXPECT_EQ(zlCreateTerm(7), nullptr);
    EXPECT_EQ(zlCreateTerm(-1), nullptr);

    // The type name is a mixed-case text separate from the upper-case keyword, and zlTermTypeCode
    // would not find it. A hole has no fixed one and answers with its own name.
    EXPECT_EQ(zlRivetTerm().typeName(), "Rivet");
    EXPECT_EQ(zlFastenerTerm().typeName(), "Fastener");
    EXPECT_EQ(zlClampTerm().typeName(), "Clamp");
    EXPECT_EQ(zlProbeTerm().typeName(), "Probe");
    EXPECT_EQ(zlDrillTerm().typeName(), "Drill");
    EXPECT_EQ(zlBlackFixTerm().typeName(), "BlackFix");
    zlHoleTerm hole;
    hole.name = "H17";
    EXPECT_EQ(hole.typeName(), "H17");
}

TEST(TermTypes, ConstructorDefaults)
{
    zlFastenerTerm f;
    EXPECT_EQ(f.name, "NONAME");
    EXPECT_EQ(f.index, -1);
    EXPECT_EQ(f.subAreaIndex, -1);
    EXPECT_EQ(f.normal, v(0, 0, 1));
    EXPECT_EQ(f.uTexCoord, -1.0f);
    EXPECT_EQ(f.diameter, 1.0f);
    EXPECT_EQ(f.length, 10.0f);
    EXPECT_EQ(f.color, 0xffaaaa1fu);
    EXPECT_EQ(f.holeIndex, -1);
    EXPECT_TRUE(f.shown);
    EXPECT_EQ(zlProbeTerm().result, 3.4e38f);
    EXPECT_EQ(zlClampTerm().result, 3.4e38f);
    // The starting result is the literal 3.4e38f, slightly below the largest float (about
    // 3.4028e38). Code that tests for a result not yet set must compare with this literal, not
    // with numeric_limits.
    EXPECT_NE(zlProbeTerm().result, std::numeric_limits<float>::max());
    zlHoleTerm h;
    EXPECT_EQ(h.gap, -1.0f);
    EXPECT_EQ(h.size, 0.1f);
    EXPECT_EQ(h.perforationStructure, nullptr);
    EXPECT_TRUE(h.defaultFastenerName().isEmpty());
}

TEST(TermStateColor, FixtureRuleExamples)
{
    struct Case {
        uint32_t color, highlighted, selected;
    };
    // Selecting sets alpha to 0x96 and moves each channel by 10, up for the low and middle values
    // and down near the top: 0xaa becomes 0xb4, 0xff becomes 0xf5. Highlighting keeps alpha 0xff
    // here, but its step is 50 or 80 depending on the channel: 0xaa becomes 0xdc (+50), while 0xfa
    // becomes 0xaa (-80).
    const Case cases[] = {{0xffaaaa1fu, 0xffdcdc51u, 0x96b4b429u},
                          {0xffff0000u, 0xffcd5050u, 0x96f50a0au},
                          {0xff0000ffu, 0xff5050cdu, 0x960a0af5u},
                          {0xfffafafau, 0xffaaaaaau, 0x96f0f0f0u}};
    for (const Case& c : cases) {
        zlFastenerTerm f;
        f.color = c.color;
        EXPECT_EQ(f.stateColor(0), c.color);
        EXPECT_EQ(f.stateColor(1), c.highlighted) << std::hex << c.color;
        EXPECT_EQ(f.stateColor(2), c.selected) << std::hex << c.color;
        // States other than 0, 1 and 2 fall back to opaque red, so a bad state shows up on screen
        // instead of failing.
        EXPECT_EQ(f.stateColor(3), 0xffff0000u);
        EXPECT_EQ(f.stateColor(-1), 0xffff0000u);
    }
    // State 0 keeps the stored alpha.
    zlFastenerTerm translucent;
    translucent.color = 0x40102030u;
    EXPECT_EQ(translucent.stateColor(0), 0x40102030u);
}

// These kinds take their three state colours from constants, unlike the fastener, which derives
// them from its colour field. The red fallback for an unknown state is the same.
TEST(TermStateColor, FixedTables)
{
    struct Case {
        int code;
        uint32_t s0, s1, s2;
    };
    const Case cases[] = {{3, 0xff8c0000u, 0xffc80000u, 0xffff6464u},
                          {2, 0xff006400u, 0xff00b400u, 0xff64ff64u},
                          {0, 0xff000050u, 0xff0000c8u, 0xff7878ffu},
                          {4, 0xff646464u, 0xffb4b4b4u, 0xffffffffu},
                          {5, 0xff787878u, 0xffb4b4b4u, 0xfff0f0f0u}};
    for (const Case& c : cases) {
        std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(c.code));
        EXPECT_EQ(term->stateColor(0), c.s0) << c.code;
        EXPECT_EQ(term->stateColor(1), c.s1) << c.code;
        EXPECT_EQ(term->stateColor(2), c.s2) << c.code;
        EXPECT_EQ(term->stateColor(3), 0xffff0000u) << c.code;
    }
    // A rivet's table ignores its colour field.
    zlRivetTerm rivet;
    rivet.color = 0xff123456u;
    EXPECT_EQ(rivet.stateColor(0), 0xff000050u);
    // Black-fix terms ignore the state completely: even -1 and 99 give black, so the red fallback
    // does not apply to them.
    zlBlackFixTerm blackFix;
    for (int state : {-1, 0, 1, 2, 3, 99})
        EXPECT_EQ(blackFix.stateColor(state), 0xff000000u);
}

// Whether the colour is copied depends on the kind of the source, not of the destination: a
// rivet's colour never reaches the fastener, while a fastener's colour does reach the rivet, which
// does not use it for drawing states.
TEST(TermCopy, ColourOnlyFromAFastener)
{
    zlRivetTerm rivet;
    rivet.color = 0xff010203u;
    rivet.diameter = 4.0f;
    rivet.name = "R";
    zlFastenerTerm fastener;
    fastener.color = 0xff0a0b0cu;
    fastener.copyFrom(rivet);
    EXPECT_EQ(fastener.color, 0xff0a0b0cu);
    EXPECT_EQ(fastener.diameter, 4.0f);
    EXPECT_EQ(fastener.name, "R");
    EXPECT_EQ(fastener.type, 0); // the type code travels, the class stays

    zlFastenerTerm source;
    source.color = 0xff445566u;
    zlRivetTerm destination;
    destination.copyFrom(source);
    EXPECT_EQ(destination.color, 0xff445566u);
    EXPECT_EQ(destination.type, 1);
}

// The source differs from the defaults in the fields checked below, so a value that was not copied
// shows up as the destination's default.
TEST(TermCopy, FixtureFieldsCopiedAndKept)
{
    zlFastenerTerm source;
    setParts(source, {2, 4});
    source.netComplexNodes = {7, 8};
    source.treePicked = true;
    source.highlighted = true;
    source.fieldMask = 5;
    source.shownPartIndex = 1;
    source.forceX = 1;
    source.forceY = 2;
    source.forceZ = 3;
    source.forceN = 4;
    source.forceT = 5;
    source.forceAbs = 6;
    source.result = 7;
    source.thickness = 8;
    source.holeIndex = 9;
    source.rigidity = 10;
    source.sliping = true;
    source.partIndex = 11;
    source.shown = false;

    zlFastenerTerm d;
    // Starting with three parts against the source's two proves that copyFrom replaces the arrays
    // and neither appends nor leaves a third entry behind.
    setParts(d, {1, 1, 1});
    d.copyFrom(source);
    EXPECT_EQ(d.partIndices, source.partIndices);
    EXPECT_EQ(d.startPositions, source.startPositions);
    EXPECT_EQ(d.endPositions, source.endPositions);
    EXPECT_EQ(d.netComplexNodes, source.netComplexNodes);
    // The tree pick stays with the destination although the highlight two fields on is copied.
    // Plain assignment does copy it; see AssignmentCopiesEveryField.
    EXPECT_FALSE(d.treePicked);
    EXPECT_TRUE(d.highlighted);
    EXPECT_EQ(d.fieldMask, 5);
    EXPECT_EQ(d.shownPartIndex, 1);
    EXPECT_EQ(d.forceX, 1.0f);
    EXPECT_EQ(d.forceN, 4.0f);
    EXPECT_EQ(d.forceT, 5.0f);
    EXPECT_EQ(d.result, 7.0f);
    EXPECT_EQ(d.holeIndex, 9);
    EXPECT_EQ(d.rigidity, 10.0f);
    EXPECT_TRUE(d.sliping);
    // Kept by the destination.
    EXPECT_EQ(d.forceAbs, 0.0f);
    EXPECT_EQ(d.partIndex, -1);
    EXPECT_TRUE(d.shown);
}

TEST(TermCopy, BlackFixSource)
{
    zlBlackFixTerm blackFix;
    blackFix.name = "BF";
    blackFix.diameter = 6.0f;
    blackFix.forceZ = 300.0f;
    blackFix.color = 0xff000001u;
    setParts(blackFix, {3});

    // Onto other kinds nothing is copied.
    zlFastenerTerm fastener;
    fastener.copyFrom(blackFix);
    EXPECT_EQ(fastener.name, "NONAME");
    // Even the type code stays 1. With a rivet as the source it would have been overwritten, so
    // the black-fix source is turned away before any field is touched.
    EXPECT_EQ(fastener.type, 1);
    EXPECT_EQ(fastener.diameter, 1.0f);
    EXPECT_TRUE(fastener.partIndices.isEmpty());
    zlDrillTerm drill;
    drill.copyFrom(blackFix);
    EXPECT_EQ(drill.type, 4);
    EXPECT_EQ(drill.name, "NONAME");

    // Onto a black-fix term (and so by clone) everything is.
    std::unique_ptr<zlThroughConnectionTerm> copy(blackFix.clone());
    // The cast checks the real class of the clone. The type code alone would not prove it, as
    // copyFrom can leave a term with the code of another kind.
    auto* copied = dynamic_cast<zlBlackFixTerm*>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->name, "BF");
    EXPECT_EQ(copied->diameter, 6.0f);
    EXPECT_EQ(copied->forceZ, 300.0f);
    EXPECT_EQ(copied->color, 0xff000001u);
    EXPECT_EQ(copied->partIndices, blackFix.partIndices);
}

// The copied force list always ends up as long as the source's part list: missing entries become
// zero vectors and surplus ones are dropped, so forces can be indexed by part slot.
TEST(TermCopy, ClampForcesPaddedToParts)
{
    zlClampTerm source;
    setParts(source, {1, 2, 3});
    source.forces = {v(1, 2, 3)};
    source.result = 5.0f;
    source.thickness = 2.0f;
    zlClampTerm d;
    // Four old entries against three source parts: any (9, 9, 9) left in the result would mean
    // that old forces survived the copy.
    d.forces = {v(9, 9, 9), v(9, 9, 9), v(9, 9, 9), v(9, 9, 9)};
    d.copyFrom(source);
    ASSERT_EQ(d.forces.size(), 3);
    EXPECT_EQ(d.forces[0], v(1, 2, 3));
    EXPECT_EQ(d.forces[1], v(0, 0, 0));
    EXPECT_EQ(d.forces[2], v(0, 0, 0));
    EXPECT_EQ(d.result, 5.0f);
    EXPECT_EQ(d.thickness, 2.0f);

    // Extra forces of the source beyond its parts are not taken.
    source.forces = {v(1, 0, 0), v(2, 0, 0), v(3, 0, 0), v(4, 0, 0)};
    d.copyFrom(source);
    EXPECT_EQ(d.forces.size(), 3);
    EXPECT_EQ(d.forces[2], v(3, 0, 0));
}

// Unlike clamp forces, drill forces are merged slot by slot. Only slots that have both a source
// part and a source force are written; the destination grows if needed but is never trimmed or
// padded. With three parts and the single force 10, {1, 2} becomes {10, 2}.
TEST(TermCopy, DrillNormalForces)
{
    struct Case {
        int sourceType;
        QVector<int32_t> sourceParts;
        QVector<float> sourceForces;
        QVector<float> destinationForces;
        QVector<float> expected;
    };
    const Case cases[] = {
        {4, {1, 2}, {10, 20}, {}, {10, 20}},
        {4, {1, 2}, {10, 20}, {1, 2, 3}, {10, 20, 3}}, // overwrites, keeps the rest
        {4, {1, 2, 3}, {10}, {1, 2}, {10, 2}},         // fewer forces than parts
        {4, {}, {10, 20}, {1}, {1}},                   // no parts: untouched
        {4, {1}, {}, {1}, {1}},                        // no forces: untouched
        {1, {1, 2}, {10, 20}, {1}, {1}},               // source code not a drill
    };
    for (const Case& c : cases) {
        zlDrillTerm source;
        setParts(source, c.sourceParts);
        source.normalForces = c.sourceForces;
        // The source stays a zlDrillTerm object and only its code changes, so the last case shows
        // that the copy is decided by the type code and not by the class.
        source.type = c.sourceType;
        zlDrillTerm d;
        d.normalForces = c.destinationForces;
        d.copyFrom(source);
        EXPECT_EQ(d.normalForces, c.expected);
    }
}

TEST(TermCopy, ProbeResultNeverCopiedAndCloneOfProbe)
{
    zlProbeTerm probe;
    probe.result = 5.0f;
    probe.name = "P";
    std::unique_ptr<zlThroughConnectionTerm> copy(probe.clone());
    auto* p = dynamic_cast<zlProbeTerm*>(copy.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->result, 3.4e38f);
    EXPECT_EQ(p->name, "P");
    zlProbeTerm d;
    d.result = 1.0f;
    d.copyFrom(probe);
    // Copying does not merely skip the result: the 1.0 held before is reset to the unset value, so
    // a measured value never survives next to fields taken from another probe.
    EXPECT_EQ(d.result, 3.4e38f);

    // A clone is created from the type code, so a code outside the known range gives null even
    // though the object itself is a valid fastener. Callers must check the pointer.
    zlFastenerTerm odd;
    odd.type = 9;
    EXPECT_EQ(odd.clone(), nullptr);
    odd.type = -1;
    EXPECT_EQ(odd.clone(), nullptr);
}

TEST(TermCopy, HoleCopyFromLeavesShiftNameAndMarkers)
{
    zlHoleTerm source;
    source.gap = 0.5f;
    source.size = 4.0f;
    source.shift = v(1, 1, 1);
    source.setDefaultFastenerName("F");
    source.orientations.append(zlMatrix4f());
    zlFastenerTerm fixture;
    // The link is a borrowed pointer: both holes end up pointing at the same local fixture, and
    // neither may delete it.
    source.perforationStructure = &fixture;
    zlHoleTerm d;
    d.copyFrom(source);
    EXPECT_EQ(d.gap, 0.5f);
    EXPECT_EQ(d.size, 4.0f);
    EXPECT_EQ(d.perforationStructure, &fixture);
    EXPECT_EQ(d.orientations.size(), 1);
    EXPECT_EQ(d.shift, v(0, 0, 0));
    EXPECT_TRUE(d.defaultFastenerName().isEmpty());
}

// Diameter, tree pick and shown part do not take part in equals, so two equal terms can still
// differ in size. Each field that does count is changed alone and put back before the next, so
// that every failure has a single cause.
TEST(TermEquals, BaseFieldsOnly)
{
    zlFastenerTerm a, b;
    setParts(a, {1, 2});
    setParts(b, {1, 2});
    b.diameter = 7.0f;
    b.treePicked = true;
    b.shownPartIndex = 1;
    EXPECT_TRUE(a.equals(b));
    b.selected = true;
    EXPECT_FALSE(a.equals(b));
    b.selected = false;
    b.endPositions[1].z = 2.0f;
    EXPECT_FALSE(a.equals(b));
    b.endPositions[1].z = 1.0f;
    b.fieldMask = 1;
    EXPECT_FALSE(a.equals(b));
    b.fieldMask = 0;
    b.uTexCoord = 0.0f;
    EXPECT_FALSE(a.equals(b));

    // Normals are compared as plain floats, and NaN differs from itself. A term with a NaN normal
    // is therefore not even equal to itself, so equals cannot stand in for an identity check.
    zlFastenerTerm n1, n2;
    n1.normal.x = std::nanf("");
    n2.normal.x = std::nanf("");
    EXPECT_FALSE(n1.equals(n2));
    EXPECT_FALSE(n1.equals(n1));
}

// The number is padded to two digits and grows beyond that: 7 gives 07, 100 stays 100. Black-fix
// terms (6) get the bare number without a prefix.
TEST(TermNames, DefaultNames)
{
    struct Case {
        int code, number;
        const char* name;
    };
    const Case cases[] = {{0, 7, "Rivet07"}, {0, 12, "Rivet12"}, {6, 3, "03"},       {1, 10, "Fastener10"},
                          {2, 1, "Clamp01"}, {3, 0, "Probe00"},  {4, 99, "Drill99"}, {5, 100, "Hole100"}};
    for (const Case& c : cases) {
        std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(c.code));
        term->setDefaultName(c.number);
        EXPECT_EQ(term->name, QLatin1String(c.name));
    }
}

// After sorting, positions are looked up by part number, and the first match wins. Part 5 sits in
// slots 0 and 2, so both sorted entries get slot 0's (0, 0, 0), and slot 2's (2, 2, 2) is lost.
// Positions of a repeated part do not survive a sort.
TEST(TermParts, SortPartsWithDuplicates)
{
    zlClampTerm term;
    term.partIndices = {5, 2, 5};
    term.startPositions = {v(0, 0, 0), v(1, 1, 1), v(2, 2, 2)};
    term.endPositions = {v(10, 0, 0), v(11, 1, 1), v(12, 2, 2)};
    term.sortParts();
    EXPECT_EQ(term.partIndices, (QVector<int32_t>{2, 5, 5}));
    EXPECT_EQ(term.startPositions, (QVector<zlV3d>{v(1, 1, 1), v(0, 0, 0), v(0, 0, 0)}));
    EXPECT_EQ(term.endPositions, (QVector<zlV3d>{v(11, 1, 1), v(10, 0, 0), v(10, 0, 0)}));
}

TEST(TermParts, CopyPartsFromHole)
{
    zlHoleTerm hole;
    setParts(hole, {4, 6});
    hole.pivotPartIndex = 4;
    hole.pivotCellIndex = 17;
    hole.pivotPosition = v(1, 2, 3);
    hole.uTexCoord = 0.25f;
    hole.vTexCoord = 0.75f;
    hole.normal = v(1, 0, 0);

    zlDrillTerm drill;
    drill.forceN = 40.0f;
    drill.normalForces = {1, 2, 3, 4};
    drill.copyParts(hole);
    EXPECT_EQ(drill.partIndices, hole.partIndices);
    EXPECT_EQ(drill.startPositions, hole.startPositions);
    EXPECT_EQ(drill.endPositions, hole.endPositions);
    EXPECT_EQ(drill.pivotPartIndex, 4);
    EXPECT_EQ(drill.pivotCellIndex, 17);
    EXPECT_EQ(drill.pivotPosition, v(1, 2, 3));
    EXPECT_EQ(drill.uTexCoord, 0.25f);
    EXPECT_EQ(drill.vTexCoord, 0.75f);
    // The normal is the one placement field here that is not taken over: the hole's is (1, 0, 0),
    // but the drill keeps its default.
    EXPECT_EQ(drill.normal, v(0, 0, 1));
    // The old four forces are thrown away and rebuilt from the drill's own forceN: the first part
    // gets 40 and the other gets 0.
    EXPECT_EQ(drill.normalForces, (QVector<float>{40, 0}));

    zlHoleTerm empty;
    drill.copyParts(empty);
    // Without parts the list still holds one entry, forceN, so here normalForces is longer than
    // partIndices.
    EXPECT_EQ(drill.normalForces, QVector<float>{40});
}

TEST(HoleMarkers, AssignedCopySharesWithoutOwning)
{
    // A QPointer turns null when its object is deleted, which lets the test see the moment the
    // owner frees the cone.
    QPointer<zlGlCone> cone = new zlGlCone;
    {
        // On the heap so that the owner can be deleted while both copies are still alive. Their
        // marker pointers dangle from then on, and their destructors must leave them alone.
        auto* hole = new zlHoleTerm;
        hole->markers.append(cone.data());
        zlHoleTerm copy;
        copy = *hole;
        EXPECT_EQ(copy.markers, hole->markers);
        EXPECT_FALSE(copy.ownsMarkers());
        EXPECT_TRUE(hole->ownsMarkers());
        zlHoleTerm constructed(*hole);
        EXPECT_FALSE(constructed.ownsMarkers());
        // Assigning the copy back keeps the source the owner.
        *hole = copy;
        EXPECT_TRUE(hole->ownsMarkers());
        delete hole;
        EXPECT_TRUE(cone.isNull());
    }
    // The copies outlived the source without deleting anything twice.

    // An owner given another hole's markers deletes its own.
    QPointer<zlGlCone> own = new zlGlCone;
    QPointer<zlGlCone> other = new zlGlCone;
    zlHoleTerm a, b;
    a.markers.append(own.data());
    b.markers.append(other.data());
    // The assignment must free a's own cone first, as nothing else points to it afterwards. The
    // cone of b is now shared, and b remains the one to delete it.
    a = b;
    EXPECT_TRUE(own.isNull());
    EXPECT_FALSE(other.isNull());
    EXPECT_FALSE(a.ownsMarkers());
}

// Each factor applies to the current size, not to the size as built: two calls with 2 take the
// radius from 1 to 2 to 4 and the apex from 0.15 to 0.6. The base stays fixed, so the cone grows
// away from its foot.
TEST(HoleMarkers, ScaleMarkersIsRelative)
{
    zlHoleTerm hole;
    setParts(hole, {1, 2});
    for (int i = 0; i < 2; ++i) {
        auto* cone = new zlGlCone;
        cone->build(v(0, 0, 0), v(0, 0.15f, 0), 1.0f);
        hole.markers.append(cone);
    }
    hole.scaleMarkers(2.0f);
    hole.scaleMarkers(2.0f);
    for (zlGlGeo* marker : hole.markers) {
        auto* cone = qobject_cast<zlGlCone*>(marker);
        ASSERT_TRUE(cone);
        EXPECT_FLOAT_EQ(cone->radius, 4.0f);
        EXPECT_FLOAT_EQ(cone->apex.y, 0.6f);
        EXPECT_EQ(cone->base, v(0, 0, 0));
        // The pick triangles must be rebuilt along with the drawn ones, or clicks would go by the
        // old shape.
        EXPECT_EQ(cone->pickTriangles.size(), size_t(cone->triangleCount));
    }
    // A marker without a part is not touched.
    hole.partIndices.removeLast();
    // One part is left for two markers, so only marker 0 shrinks, from 4 to 2.
    hole.scaleMarkers(0.5f);
    EXPECT_FLOAT_EQ(qobject_cast<zlGlCone*>(hole.markers[0])->radius, 2.0f);
    EXPECT_FLOAT_EQ(qobject_cast<zlGlCone*>(hole.markers[1])->radius, 4.0f);
}

// Assignment is the full copy, in contrast to copyFrom: it also takes the tree pick, forceAbs,
// partIndex and shown flag. They are checked one by one because equals ignores some of them, such
// as the tree pick.
TEST(TermCopy, AssignmentCopiesEveryField)
{
    zlDrillTerm a;
    setParts(a, {1});
    a.treePicked = true;
    a.forceAbs = 3.0f;
    a.partIndex = 2;
    a.shown = false;
    a.normalForces = {5};
    zlDrillTerm b;
    b = a;
    EXPECT_TRUE(b.treePicked);
    EXPECT_EQ(b.forceAbs, 3.0f);
    EXPECT_EQ(b.partIndex, 2);
    EXPECT_FALSE(b.shown);
    EXPECT_EQ(b.normalForces, a.normalForces);
    EXPECT_TRUE(b.equals(a));
}

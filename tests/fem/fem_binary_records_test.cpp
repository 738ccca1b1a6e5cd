// Binary records of the finite-element model: round trips and the record layout.
#include "byte_builder.h"
#include "fem/coord_system.h"
#include "fem/fem_connector.h"
#include "fem/fem_element.h"
#include "fem/fem_group.h"
#include "fem/fem_material.h"
#include "foundation/binary_stream.h"
#include "qt_print.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Distinct values for every field of a source object, so that a field the load forgets shows.
struct Counter {
    // Integers and floats draw on one sequence: i() gives 11 first, and an f() right after it
    // gives 12.25. The sequence stays clear of 0 and -1, which unset fields hold, and the quarter
    // is exact in a float, so records can be compared byte for byte.
    int next = 11;
    int i() { return next++; }
    float f() { return float(next++) + 0.25f; }
};

// Saves into the buffer's own byte array and returns it. A failed save is reported here but the
// bytes written so far still come back, so the comparison in the caller may fail as well.
template <class T> QByteArray recordOf(const T& object)
{
    // With no array passed in, the buffer keeps its own, and data() stays readable without closing
    // it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(object.saveBinary(buffer));
    return buffer.data();
}

// Reads the code as a stream reader does, then lets the object load the rest.
template <class T>
bool load(T& object, const QByteArray& record, int32_t* code = nullptr, bool* atEnd = nullptr)
{
    // QBuffer needs a modifiable array that outlives it, hence a local copy declared ahead of the
    // buffer.
    QByteArray bytes = record;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    int32_t c = 0;
    // The code is consumed here, so loadBinary starts at the field after it. With fewer than four
    // bytes the function returns before the object is touched.
    if (!zlBinaryReader(buffer, QString()).getInt("code", c))
        return false;
    // Handed out before the load, so the caller gets the code even when the rest of the record is
    // refused.
    if (code)
        *code = c;
    const bool ok = object.loadBinary(buffer);
    // A load can succeed and still leave bytes behind; this lets the caller tell the two apart.
    if (atEnd)
        *atEnd = buffer.atEnd();
    return ok;
}

// Sets the common fields first and then, by dynamic_cast, those of the family the object belongs
// to; a solid or a rod gets no more than the common part. Ids come out nonzero, which the load
// requires: elementId is 11, propertyId 12 and the first corner 15.
void fill(zlFemElement& e, Counter& n)
{
    e.elementId = n.i();
    e.propertyId = n.i();
    e.reserved[0] = n.i();
    e.reserved[1] = n.i();
    for (int32_t& node : e.corners)
        node = n.i();
    for (int32_t& node : e.further)
        node = n.i();
    if (auto* s = dynamic_cast<zlFemElement2D*>(&e)) {
        for (float& t : s->thickness)
            t = n.f();
        s->mcid = n.i();
        s->theta = n.f();
        s->zoffs = n.f();
        s->tflag = n.i();
    }
    if (auto* l = dynamic_cast<zlFemElement1D*>(&e)) {
        l->g0 = n.i();
        for (float& x : l->x)
            x = n.f();
        for (int32_t& v : l->list)
            v = n.i();
        // A fixed count instead of the next number, since the load checks its range. For a CBAR
        // the counter stands at 23 here, while a count of 7 is already refused. The loop below
        // still fills the whole array, also past the count.
        l->valueCount = 5;
        for (float& v : l->values)
            v = n.f();
    }
    if (auto* f = dynamic_cast<zlFemElementFast*>(&e)) {
        f->gs = n.i();
        for (float& x : f->piercing)
            x = n.f();
        // The connection is stored as a code, and a text without one is saved as -1, which does
        // not load. A made-up text would therefore break the round trip.
        f->connection = "PROP";
        f->ida = n.i();
        f->idb = n.i();
    }
}

// Same scheme as for elements. Name and propertyId must be set, because a group record with an
// empty name or a PID of 0 is refused.
void fill(zlFemGroup& g, Counter& n)
{
    g.name = "Group07";
    g.propertyId = n.i();
    for (int32_t& v : g.ints)
        v = n.i();
    for (float& v : g.reals)
        v = n.f();
    g.reserved[0] = n.i();
    g.reserved[1] = n.i();
    if (auto* s = dynamic_cast<zlFemGroupSolid*>(&g))
        s->cordm = n.i();
    if (auto* b = dynamic_cast<zlFemGroupBar*>(&g))
        b->valueCount = 9;
    // The counts are fixed numbers within the size of the value array, here 9 of the 14 reals of a
    // PBAR. They tell how many values are in use, while the loop above has filled the whole array.
    if (auto* b = dynamic_cast<zlFemGroupBush*>(&g))
        b->valueCount = 10;
    if (auto* b = dynamic_cast<zlFemGroupBeam*>(&g)) {
        // A beam has a second field of its own besides the count, so both get a value that the
        // comparison of records can show.
        b->valueCount = 30;
        b->stationKeyword = 3;
    }
    if (auto* f = dynamic_cast<zlFemGroupFast*>(&g)) {
        f->mcid = n.i();
        f->mflag = 1;
    }
}

// Compares objects through their saved bytes, so the classes need no equality operator. The source
// is filled and saved, a new object loads the record, and saving that object must give the same
// bytes. Calling make again gives a fresh object each time.
template <class T>
void expectRoundTrip(const std::function<std::unique_ptr<T>()>& make, int code,
                     const std::function<void(T&)>& fillSource)
{
    std::unique_ptr<T> source = make();
    fillSource(*source);
    const QByteArray record = recordOf(*source);
    std::unique_ptr<T> copy = make();
    // Without this check the test could pass for nothing: if an unfilled object already saved the
    // same bytes, the comparison after the load would prove nothing.
    EXPECT_NE(recordOf(*copy), record);
    // A number that is no class's code, so that a code left unread shows.
    int32_t readCode = -99;
    bool atEnd = false;
    EXPECT_TRUE(load(*copy, record, &readCode, &atEnd));
    EXPECT_EQ(readCode, code);
    // The load must consume the record to its last byte; in a stream of records, a leftover would
    // be read as the code of the next one.
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(recordOf(*copy), record);

    // Every shorter record fails: a short read is never taken for data.
    for (int size = 4; size < record.size(); ++size) {
        // The cuts begin at four bytes, the code alone, because a shorter record would fail in the
        // helper and not in the object. A CQUAD4 record has 19 values of four bytes, 76 in total,
        // so it is cut at 4 to 75. A new object for each cut keeps earlier partial loads out of
        // the result.
        std::unique_ptr<T> cut = make();
        EXPECT_FALSE(load(*cut, record.left(size))) << "code " << code << " cut at " << size;
    }
}

} // namespace

TEST(FemBinaryRecords, ElementsRoundTrip)
{
    using Make = std::function<std::unique_ptr<zlFemElement>()>;
    // Pairs the code at the head of a record with the class it stands for. The numbers belong to
    // the stored format: with another number, records saved before would no longer match their
    // class.
    const std::vector<std::pair<int, Make>> classes = {
        {0, [] { return std::make_unique<zlFemElementTri3>(); }},
        {1, [] { return std::make_unique<zlFemElementQuad4>(); }},
        {2, [] { return std::make_unique<zlFemElementTri6>(); }},
        {3, [] { return std::make_unique<zlFemElementQuad8>(); }},
        {4, [] { return std::make_unique<zlFemElementTetra>(); }},
        {5, [] { return std::make_unique<zlFemElementPenta>(); }},
        {6, [] { return std::make_unique<zlFemElementHexa>(); }},
        {7, [] { return std::make_unique<zlFemElementRod>(); }},
        {8, [] { return std::make_unique<zlFemElementBar>(); }},
        {9, [] { return std::make_unique<zlFemElementBeam>(); }},
        {10, [] { return std::make_unique<zlFemElementFast>(); }},
        {11, [] { return std::make_unique<zlFemElementBush>(); }},
    };
    for (const auto& c : classes) {
        // The checks sit in a shared helper, so the trace is what names the class in a failure
        // message.
        SCOPED_TRACE(c.first);
        expectRoundTrip<zlFemElement>(c.second, c.first, [](zlFemElement& e) {
            // A new counter for each object, so its values start at 11 whatever ran before and do
            // not depend on the order of the table.
            Counter n;
            fill(e, n);
        });
    }
}

TEST(FemBinaryRecords, GroupsMaterialsSystemsRoundTrip)
{
    using MakeGroup = std::function<std::unique_ptr<zlFemGroup>()>;
    // Group codes are numbered apart from element codes: 3 is a solid here and a CQUAD8 above. The
    // code alone does not identify a class without knowing which kind of record is read.
    const std::vector<std::pair<int, MakeGroup>> groups = {
        {3, [] { return std::make_unique<zlFemGroupSolid>(); }},
        {2, [] { return std::make_unique<zlFemGroupShell>(); }},
        {4, [] { return std::make_unique<zlFemGroupRod>(); }},
        {5, [] { return std::make_unique<zlFemGroupBar>(); }},
        {6, [] { return std::make_unique<zlFemGroupBeam>(); }},
        {1, [] { return std::make_unique<zlFemGroupFast>(); }},
        {7, [] { return std::make_unique<zlFemGroupBush>(); }},
    };
    for (const auto& c : groups) {
        SCOPED_TRACE(c.first);
        expectRoundTrip<zlFemGroup>(c.second, c.first, [](zlFemGroup& g) {
            Counter n;
            fill(g, n);
        });
    }

    using MakeMaterial = std::function<std::unique_ptr<zlFemMaterial>()>;
    // The codes follow the card numbers, so they have gaps: MAT8 has code 8 and there is none from
    // 3 to 7 in this table.
    const std::vector<std::pair<int, MakeMaterial>> materials = {
        {1, [] { return std::make_unique<zlFemMaterial1>(); }},
        {2, [] { return std::make_unique<zlFemMaterial2>(); }},
        {8, [] { return std::make_unique<zlFemMaterial8>(); }},
        {9, [] { return std::make_unique<zlFemMaterial9>(); }},
    };
    for (const auto& c : materials) {
        SCOPED_TRACE(c.first);
        // Values are set through the index, up to valueCount(), so one filler serves the four
        // classes whatever number of values they hold. The id is 12 because a MID of 0 does not
        // load.
        expectRoundTrip<zlFemMaterial>(c.second, c.first, [](zlFemMaterial& m) {
            Counter n;
            m.name = "Material12";
            m.materialId = 12;
            for (int i = 0; i < m.valueCount(); ++i)
                m.setValue(i, n.f());
        });
    }

    using MakeSystem = std::function<std::unique_ptr<zlCoordSystem>()>;
    // The kind is also the record code. Kinds 1 to 3 are defined by grids and 4 to 6 by point
    // coordinates, so the class follows from the kind.
    for (int kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        const MakeSystem make = [kind]() -> std::unique_ptr<zlCoordSystem> {
            if (kind <= 3)
                return std::make_unique<zlCoordSystem1>(kind);
            return std::make_unique<zlCoordSystem2>(kind);
        };
        expectRoundTrip<zlCoordSystem>(make, kind, [](zlCoordSystem& s) {
            Counter n;
            // The name has to be non-empty for the record to load, but it need not agree with the
            // kind: the same text goes through for all six.
            s.name = "CORD2R5";
            s.systemId = n.i();
            s.secondId = n.i();
            if (auto* s1 = dynamic_cast<zlCoordSystem1*>(&s))
                for (int32_t& g : s1->grids)
                    g = n.i();
            if (auto* s2 = dynamic_cast<zlCoordSystem2*>(&s))
                for (float& p : s2->points)
                    p = n.f();
        });
    }
}

TEST(FemBinaryRecords, ConnectorsRoundTrip)
{
    // Connectors hold lists of free length, so their records carry counts, and the cuts in the
    // helper also fall inside the lists. The static_cast is valid because the factory beside it
    // builds exactly that class.
    expectRoundTrip<zlFemConnector>([] { return std::make_unique<zlFemConnectorRBE1>(); }, 0,
                                    [](zlFemConnector& c) {
                                        auto& r = static_cast<zlFemConnectorRBE1&>(c);
                                        r.id = 4;
                                        r.independent = {{1, 123}, {2, 456}};
                                        r.dependent = {{3, 1}};
                                    });
    expectRoundTrip<zlFemConnector>([] { return std::make_unique<zlFemConnectorRBE2>(); }, 1,
                                    [](zlFemConnector& c) {
                                        auto& r = static_cast<zlFemConnectorRBE2&>(c);
                                        r.id = 5;
                                        r.independent = {10, 123};
                                        r.dependentGrids = {11, 12, 13};
                                    });
    expectRoundTrip<zlFemConnector>([] { return std::make_unique<zlFemConnectorRBE3>(); }, 2,
                                    [](zlFemConnector& c) {
                                        auto& r = static_cast<zlFemConnectorRBE3&>(c);
                                        r.id = 6;
                                        r.reference = {100, 123456};
                                        // The groups differ in length, three grids and one, so a
                                        // count applied to the wrong group would shift what
                                        // follows and show in the bytes.
                                        r.weightGroups = {{1.5f, 123, {1, 2, 3}}, {0.5f, 12, {4}}};
                                        r.dependent = {{7, 3}, {8, 4}};
                                    });
    expectRoundTrip<zlFemConnector>([] { return std::make_unique<zlFemConnectorMPC>(); }, 3,
                                    [](zlFemConnector& c) {
                                        auto& r = static_cast<zlFemConnectorMPC&>(c);
                                        r.id = 7;
                                        r.terms = {{1, 3}, {2, 3}};
                                        // One coefficient for each term, in the same order; the
                                        // two lists must have equal length.
                                        r.coefficients = {1.0f, -1.0f};
                                    });
}

// The layout of a shell record, field by field.
TEST(FemBinaryRecords, Quad4RecordLayout)
{
    zlFemElementQuad4 e;
    e.elementId = 9;
    e.propertyId = 2;
    e.corners = {1, 2, 3, 4};
    e.thickness = {0.5f, 0.5f, 0.25f, 0.25f};
    e.mcid = 3;
    e.theta = 30.0f;
    e.zoffs = -1.0f;
    e.tflag = 1;
    zlByteBuilder expected;
    // Code 1, element id 9, property id 2, then the corner count 4 with its corners, the further
    // count 0 with nothing after it, and the two reserved fields, which are -1 when unset.
    expected.i32(1).i32(9).i32(2).i32(4).i32(1).i32(2).i32(3).i32(4).i32(0).i32(-1).i32(-1);
    // The shell part follows the common part: four thicknesses, mcid, theta, zoffs and tflag.
    expected.f32(0.5f).f32(0.5f).f32(0.25f).f32(0.25f).i32(3).f32(30.0f).f32(-1.0f).i32(1);
    EXPECT_EQ(recordOf(e), expected.bytes());

    zlFemElementFast f;
    f.elementId = 1;
    f.propertyId = 2;
    // A text without a code of its own still saves, with -1 in its place.
    f.connection = "OTHER";
    zlByteBuilder fast;
    // The corner count is 2 although no corner was set; the unset corners are written as 0, so the
    // length of the record does not depend on what is filled in.
    fast.i32(10).i32(1).i32(2).i32(2).i32(0).i32(0).i32(0).i32(-1).i32(-1);
    fast.i32(-1).f32(0).f32(0).f32(0).i32(-1).i32(-1).i32(-1);
    EXPECT_EQ(recordOf(f), fast.bytes());
}

TEST(FemBinaryRecords, RecordsThatDoNotFit)
{
    // A CQUAD4 record loads into a CQUAD4 and not into a CQUAD8 (further count 0 against 4).
    zlFemElementQuad4 quad;
    quad.elementId = 1;
    quad.propertyId = 1;
    quad.corners = {1, 2, 3, 4};
    const QByteArray quadRecord = recordOf(quad);
    zlFemElementQuad8 quad8;
    // The helper reads the code but does not compare it with the class, so the refusal has to come
    // from loadBinary. Both classes have four corners, which leaves the further count to tell them
    // apart.
    EXPECT_FALSE(load(quad8, quadRecord));
    zlFemElementQuad4 quadBack;
    EXPECT_TRUE(load(quadBack, quadRecord));

    // A CFAST with TYPE "PROP" comes back as "PROP"; a TYPE code -1 does not load.
    zlFemElementFast fast;
    fast.elementId = 1;
    fast.propertyId = 2;
    fast.connection = "PROP";
    zlFemElementFast fastBack;
    EXPECT_TRUE(load(fastBack, recordOf(fast)));
    EXPECT_EQ(fastBack.connection, QString("PROP"));
    // Saving succeeds, since recordOf expects it to; the refusal comes with the load.
    fast.connection = "OTHER";
    zlFemElementFast rejected;
    EXPECT_FALSE(load(rejected, recordOf(fast)));

    // The load is held as a function, so that one table can mix elements, groups, materials and
    // connectors.
    struct Case {
        const char* what;
        std::function<bool(const QByteArray&)> load;
        QByteArray record;
    };
    // Builds the part that elements share: code, ids, n corners numbered from 1, m further nodes
    // numbered from 10 and two reserved fields. It returns the builder and not the bytes, so that
    // a caller can append its own fields.
    const auto common = [](int type, int eid, int pid, int n, int m) {
        zlByteBuilder b;
        b.i32(type).i32(eid).i32(pid).i32(n);
        for (int i = 0; i < n; ++i)
            b.i32(i + 1);
        b.i32(m);
        for (int i = 0; i < m; ++i)
            b.i32(i + 10);
        b.i32(-1).i32(-1);
        return b;
    };
    // The list gets as many entries as its length announces, and six values follow whatever
    // valueCount says. The record with list length 4 or value count -1 is thus refused for the
    // number itself and not for a short read.
    const auto bar = [&](int listLength, int valueCount) {
        zlByteBuilder b = common(8, 1, 1, 2, 0);
        b.i32(-1).f32(0).f32(0).f32(1).i32(listLength);
        for (int i = 0; i < listLength; ++i)
            b.i32(-1);
        b.i32(valueCount);
        for (int i = 0; i < 6; ++i)
            b.f32(0);
        return b.bytes();
    };
    // A PBAR record with code 5. The counts and the fields agree with each other, so 13 reals are
    // complete but too few for the class. The last integer is the value count, 3.
    const auto group = [](const QString& name, int pid, int ints, int reals) {
        zlByteBuilder b;
        b.i32(5).text(name).i32(pid).i32(ints);
        for (int i = 0; i < ints; ++i)
            b.i32(1);
        b.i32(reals);
        for (int i = 0; i < reals; ++i)
            b.f32(1);
        b.i32(-1).i32(-1).i32(3);
        return b.bytes();
    };
    // std::function needs a callable that can be copied, which a captured unique_ptr would
    // prevent; the object therefore moves into a shared_ptr.
    const auto element = [](std::unique_ptr<zlFemElement> e) {
        return [e = std::shared_ptr<zlFemElement>(std::move(e))](const QByteArray& r) { return load(*e, r); };
    };
    const auto barLoad = [](const QByteArray& r) {
        zlFemGroupBar g;
        return load(g, r);
    };
    const auto mat1 = [](const QByteArray& r) {
        zlFemMaterial1 m;
        return load(m, r);
    };
    const auto mpc = [](const QByteArray& r) {
        zlFemConnectorMPC c;
        return load(c, r);
    };
    const auto rbe2 = [](const QByteArray& r) {
        zlFemConnectorRBE2 c;
        return load(c, r);
    };
    const auto rbe3 = [](const QByteArray& r) {
        zlFemConnectorRBE3 c;
        return load(c, r);
    };
    // Each record departs from a loadable one in the point its text names. The large counts must
    // be met with a refusal: 100000000 MPC terms at 12 bytes would need 1.2 GB, while 12 bytes
    // follow.
    const Case cases[] = {
        {"EID 0", element(std::make_unique<zlFemElementRod>()), common(7, 0, 1, 2, 0).bytes()},
        {"PID 0", element(std::make_unique<zlFemElementRod>()), common(7, 1, 0, 2, 0).bytes()},
        {"three corners for a rod", element(std::make_unique<zlFemElementRod>()),
         common(7, 1, 1, 3, 0).bytes()},
        {"CBAR list length 4", element(std::make_unique<zlFemElementBar>()), bar(4, 0)},
        {"CBAR value count 7", element(std::make_unique<zlFemElementBar>()), bar(2, 7)},
        {"CBAR value count -1", element(std::make_unique<zlFemElementBar>()), bar(2, -1)},
        {"group name length 0", barLoad, group("", 1, 1, 14)},
        {"group PID 0", barLoad, group("Group00", 0, 1, 14)},
        {"PBAR with 13 reals", barLoad, group("Group01", 1, 1, 13)},
        {"PBAR with 2 integers", barLoad, group("Group01", 1, 2, 14)},
        {"group name longer than the record", barLoad, zlByteBuilder().i32(5).i32(1000000).i32(1).bytes()},
        {"MAT1 with 5 values", mat1,
         zlByteBuilder().i32(1).text("Material1").i32(1).i32(5).f32(1).f32(1).f32(1).f32(1).f32(1).bytes()},
        {"MAT1 with MID 0", mat1, zlByteBuilder().i32(1).text("Material0").i32(0).i32(1).f32(1).bytes()},
        {"MPC id 0", mpc, zlByteBuilder().i32(3).i32(0).i32(0).bytes()},
        {"MPC term count beyond the record", mpc,
         zlByteBuilder().i32(3).i32(1).i32(100000000).i32(1).i32(1).f32(1).bytes()},
        {"MPC negative term count", mpc, zlByteBuilder().i32(3).i32(1).i32(-1).bytes()},
        {"RBE2 GN 0", rbe2, zlByteBuilder().i32(1).i32(1).i32(0).i32(123).i32(0).bytes()},
        {"RBE2 grid count beyond the record", rbe2,
         zlByteBuilder().i32(1).i32(1).i32(2).i32(123).i32(2).i32(5).bytes()},
        {"RBE3 REFGRID 0", rbe3, zlByteBuilder().i32(2).i32(1).i32(0).i32(123).i32(0).i32(0).bytes()},
        {"RBE3 group grid count beyond the record", rbe3,
         zlByteBuilder()
             .i32(2)
             .i32(1)
             .i32(5)
             .i32(123)
             .i32(1)
             .f32(1)
             .i32(123)
             .i32(3)
             .i32(1)
             .i32(2)
             .i32(0)
             .bytes()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.load(c.record)) << c.what;

    // PBAR restores its value count.
    zlFemGroupBar pbar;
    // The same builder with fitting numbers does load, which shows that the refusals above come
    // from the changed argument. The count 3 is taken from the record, not derived from its 14
    // reals.
    EXPECT_TRUE(load(pbar, group("Group01", 1, 1, 14)));
    EXPECT_EQ(pbar.valueCount, 3);
    EXPECT_EQ(pbar.name, QString("Group01"));
}

TEST(FemBinaryRecords, PartialMaterialAndSystemLoads)
{
    // Three values into a MAT1: the fourth keeps its value.
    zlFemMaterial1 m;
    // A marker in the value that the record does not reach. Fewer values than the class holds are
    // accepted, unlike the five values refused above.
    m.setValue(3, 7.5f);
    EXPECT_TRUE(load(m, zlByteBuilder().i32(1).text("Material4").i32(4).i32(3).f32(1).f32(2).f32(3).bytes()));
    EXPECT_EQ(m.name, QString("Material4"));
    EXPECT_EQ(m.materialId, 4);
    EXPECT_EQ(m.values()[0], 1.0f);
    EXPECT_EQ(m.values()[2], 3.0f);
    EXPECT_EQ(m.values()[3], 7.5f);

    // A system record with an empty name fails before its grids are read.
    zlCoordSystem1 s(2);
    const QByteArray record = zlByteBuilder()
                                  .i32(2)
                                  .text("")
                                  .i32(6)
                                  .i32(1)
                                  .i32(-1)
                                  .i32(1)
                                  .i32(2)
                                  .i32(3)
                                  .i32(4)
                                  .i32(5)
                                  .i32(6)
                                  .bytes();
    EXPECT_FALSE(load(s, record));
    // Grids start as -1, so finding -1 here proves that none of the 1 to 6 in the record was
    // stored.
    for (int g : s.grids)
        EXPECT_EQ(g, -1);

    // An RBE3 with groups of 3 and 1 grids comes back with the same groups.
    zlFemConnectorRBE3 r;
    // Code 2, id 5, reference grid 100 with component 123, then two groups. Each group is weight,
    // component, grid count and grids; the final 0 is the count of dependent pairs.
    const QByteArray rbe3 = zlByteBuilder()
                                .i32(2)
                                .i32(5)
                                .i32(100)
                                .i32(123)
                                .i32(2)
                                .f32(1.0f)
                                .i32(123)
                                .i32(3)
                                .i32(1)
                                .i32(2)
                                .i32(3)
                                .f32(0.5f)
                                .i32(12)
                                .i32(1)
                                .i32(4)
                                .i32(0)
                                .bytes();
    EXPECT_TRUE(load(r, rbe3));
    // Stops the test on a wrong size, because the lines below index into the groups.
    ASSERT_EQ(r.weightGroups.size(), 2u);
    EXPECT_EQ(r.weightGroups[0].grids, std::vector<int32_t>({1, 2, 3}));
    EXPECT_EQ(r.weightGroups[1].weight, 0.5f);
    EXPECT_EQ(r.weightGroups[1].component, 12);
    EXPECT_EQ(r.weightGroups[1].grids, std::vector<int32_t>({4}));
    EXPECT_TRUE(r.dependent.empty());
}

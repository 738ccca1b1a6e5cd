// Fixture terms as script text: record layouts, validity rules, type and term lists.
#include "script/script_term_text.h"

#include "calc/fixture_terms.h"
#include "script/script_text.h"

#include <gtest/gtest.h>

#include <QScriptEngine>
#include <memory>
#include <random>

namespace
{

// Checks how fixture terms become script text and are filled again from it. A term is written as a
// named record of its own fields followed by a nested record of the base fields, and a reader
// fills an existing term of the same kind. Lists need two steps: the type list gives the codes,
// and the term list reader then creates one term per code and fills it from the matching record.
// Texts written by hand fix the layout, seeded random terms fix the round trip, and damaged texts
// fix what is refused and what has already changed by then. Terms made by a list reader belong to
// the caller.
const QString& sep = zlScriptSeparator;

std::string str(const QString& s)
{
    return s.toStdString();
}

// The fastener whose record is written out by hand below.
zlFastenerTerm handFastener()
{
    // The normal, partIndex and several forces keep their defaults, so the expected texts show
    // Normal(0, 0, 1), partIndex: -1 and zeros for them.
    zlFastenerTerm f;
    f.name = "Fastener01";
    f.index = 3;
    f.subAreaIndex = 1;
    f.pivotPartIndex = 0;
    f.pivotCellIndex = 17;
    f.pivotPosition = zlV3d(1, 2, 3);
    f.uTexCoord = 0.25f;
    f.vTexCoord = 0.5f;
    f.geometryType = 2;
    f.partIndices = {0, 1};
    // The part, start and end lists run in parallel: part 0 goes from z 3 to 2.5 and part 1 from z
    // 2 to 1.5. The reader refuses a record whose lists differ in length.
    f.startPositions = {zlV3d(1, 2, 3), zlV3d(1, 2, 2)};
    f.endPositions = {zlV3d(1, 2, 2.5f), zlV3d(1, 2, 1.5f)};
    f.fieldMask = 5;
    f.diameter = 4.8f;
    f.length = 20.0f;
    f.forceZ = 100.0f;
    f.forceN = 100.0f;
    f.thickness = 2.5f;
    f.holeIndex = 7;
    f.sliping = true;
    return f;
}

// The text starts with the 14 characters of "ConnectionTerm". The hole test cuts exactly these off
// to put another record name in front, so a change of the name here must change that number too.
const char* const handFastenerBase =
    "ConnectionTerm(type: FIXTURE_FASTENER, name: Fastener01, index: 3, subAreaIndex: 1, pivotPartIndex: 0, "
    "pivotCellIndex: 17, uTexCoord: 0.25, vTexCoord: 0.5, geometryType: 2D, fieldMask: 5, "
    "PivotPosition(1, 2, 3), Normal(0, 0, 1), PartIndices(0, 1), "
    "StartPositions(Vector3(1, 2, 3), Vector3(1, 2, 2)), EndPositions(Vector3(1, 2, 2.5), Vector3(1, 2, "
    "1.5)))";

// Values k / 4 with |k| < 40000 survive the six-digit text exactly.
class Seeded
{
  public:
    // A fixed seed repeats the same terms on each run, so a failing round can be run again.
    explicit Seeded(unsigned seed) : m_random(seed) {}
    // The largest value is 39999 / 4 = 9999.75, which just fills six digits. A value such as
    // 10000.25 would need seven and lose its last digit in the text.
    float value() { return std::uniform_int_distribution<int>(-39999, 39999)(m_random) / 4.0f; }
    // The range reaches below zero so that negative indices, -1 among them, pass through the text
    // as well.
    int integer() { return std::uniform_int_distribution<int>(-5, 500)(m_random); }
    // C++ does not fix the order in which the three arguments are evaluated, so tests compare with
    // the filled term and not with fixed numbers.
    zlV3d point() { return zlV3d(value(), value(), value()); }

    void fillBase(zlThroughConnectionTerm& t)
    {
        // The name is never empty and holds a single blank without a comma, so it stays one item
        // when the record is split.
        t.name = QString("term %1").arg(integer());
        t.index = integer();
        t.subAreaIndex = integer();
        t.pivotPartIndex = integer();
        t.pivotCellIndex = integer();
        t.pivotPosition = point();
        t.uTexCoord = value();
        t.vTexCoord = value();
        t.normal = point();
        // The mask gives 0 to 3 for negative draws too, for example -5 & 3 = 3. Larger geometry
        // codes have no name of their own and would come back as 0.
        t.geometryType = integer() & 3;
        // Two separate draws: the first decides whether the mask is -1, the second supplies the
        // value otherwise. Negative masks are written as unsigned numbers and must still come back
        // unchanged.
        t.fieldMask = integer() == 0 ? -1 : integer();
        // The remainder of a negative draw is negative or zero, as in -5 % 4 = -1. The loop below
        // then does not run and the term has no parts, which is a valid case.
        const int parts = integer() % 4;
        // Emptied first, so that filling a term a second time would not add to its earlier parts.
        t.partIndices.clear();
        t.startPositions.clear();
        t.endPositions.clear();
        for (int i = 0; i < parts; ++i) {
            // The three lists grow together, which keeps them at the equal length the reader
            // demands.
            t.partIndices.append(integer());
            t.startPositions.append(point());
            t.endPositions.append(point());
        }
    }

    void fillFixture(zlFixtureTerm& t)
    {
        fillBase(t);
        // Going through pointers gives each float field its own draw, so two fields swapped by a
        // writer or reader would show up as different values.
        for (float* f : {&t.diameter, &t.length, &t.forceX, &t.forceY, &t.forceZ, &t.forceN, &t.forceT,
                         &t.forceAbs, &t.result, &t.thickness, &t.rigidity})
            *f = value();
        t.holeIndex = integer();
        // Comparing with zero and not with 1 matters for negative odd draws, where -5 % 2 is -1.
        t.sliping = integer() % 2 != 0;
        t.partIndex = integer();
    }

  private:
    std::mt19937 m_random;
};

// Compares a fixture's own fields, which stand beside the base fields, as exact floats. That works
// because the values used in these tests come back from the six-digit text without rounding.
void expectFixtureFields(const zlFixtureTerm& a, const zlFixtureTerm& b)
{
    EXPECT_EQ(a.diameter, b.diameter);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.forceX, b.forceX);
    EXPECT_EQ(a.forceY, b.forceY);
    EXPECT_EQ(a.forceZ, b.forceZ);
    EXPECT_EQ(a.forceN, b.forceN);
    EXPECT_EQ(a.forceT, b.forceT);
    EXPECT_EQ(a.forceAbs, b.forceAbs);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.thickness, b.thickness);
    EXPECT_EQ(a.holeIndex, b.holeIndex);
    EXPECT_EQ(a.rigidity, b.rigidity);
    EXPECT_EQ(a.sliping, b.sliping);
    EXPECT_EQ(a.partIndex, b.partIndex);
}

// Owns the terms a list reader made.
struct Terms {
    QVector<zlThroughConnectionTerm*> list;
    // A failed ASSERT leaves the test at once, so the terms are freed here and not at the end of
    // the test. A Terms object must not be copied, since both copies would delete the same
    // pointers.
    ~Terms() { qDeleteAll(list); }
};

} // namespace

TEST(ScriptTermText, RecordLayoutsWrittenByHand)
{
    const zlFastenerTerm f = handFastener();
    EXPECT_EQ(str(zlScriptText::writeConnectionTerm(sep, &f, "ConnectionTerm", false)), handFastenerBase);
    // The base record is the last item of the fixture record, so the text ends with its own
    // parenthesis and one more.
    EXPECT_EQ(str(zlScriptText::writeFixtureTerm(sep, &f, "Fixture", false)),
              std::string(
                  "Fixture(diameter: 4.8, length: 20, forceX: 0, forceY: 0, forceZ: 100, forceN: 100, "
                  "forceT: 0, forceAbs: 0, result: 0, thickness: 2.5, holeIndex: 7, rigidity: 0, sliping: 1, "
                  "partIndex: -1, ") +
                  handFastenerBase + ")");

    zlClampTerm clamp;
    clamp.thickness = 2.0f;
    // The last argument true puts the whole record between quotes. The values come from an
    // untouched clamp, so this also fixes the defaults of a new term.
    EXPECT_EQ(
        str(zlScriptText::writeClampTerm(sep, &clamp, "Clamp", true)),
        "\"Clamp(result: 3.4e+38, thickness: 2, ConnectionTerm(type: FIXTURE_CLAMP, name: NONAME, index: -1, "
        "subAreaIndex: -1, pivotPartIndex: -1, pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, "
        "geometryType: Undefined geometry type, fieldMask: 0, PivotPosition(0, 0, 0), Normal(0, 0, 1), "
        "PartIndices(), StartPositions(), EndPositions()))\"");

    zlProbeTerm probe;
    probe.result = 0.125f;
    // A code without a name, such as 7, is written with the undefined geometry text. The field
    // mask -1 appears as 4294967295, its unsigned 32-bit form.
    probe.geometryType = 7;
    probe.fieldMask = -1;
    EXPECT_EQ(
        str(zlScriptText::writeProbeTerm(sep, &probe, "Probe", false)),
        "Probe(result: 0.125, ConnectionTerm(type: FIXTURE_PROBE, name: NONAME, index: -1, subAreaIndex: -1, "
        "pivotPartIndex: -1, pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, "
        "geometryType: Undefined geometry type, fieldMask: 4294967295, PivotPosition(0, 0, 0), "
        "Normal(0, 0, 1), PartIndices(), StartPositions(), EndPositions()))");

    zlHoleTerm hole;
    hole.name = "H1";
    hole.gap = 0.5f;
    const std::string holeBase =
        "ConnectionTerm(type: FIXTURE_HOLE, name: H1, index: -1, subAreaIndex: -1, pivotPartIndex: -1, "
        "pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, geometryType: Undefined geometry type, fieldMask: "
        "0, "
        "PivotPosition(0, 0, 0), Normal(0, 0, 1), PartIndices(), StartPositions(), EndPositions())";
    // Without a perforation the third item is the bare word nullptr, so the number of items stays
    // the same.
    EXPECT_EQ(str(zlScriptText::writeHoleTerm(sep, &hole, "Hole", false)),
              "Hole(gap: 0.5, size: 0.1, nullptr, Orientations(), " + holeBase + ")");
    // The field takes a pointer to a non-const term, hence the cast. The fastener lives on the
    // stack, so the hole can only borrow it and must not delete it.
    hole.perforationStructure = const_cast<zlFastenerTerm*>(&f);
    hole.orientations = {zlMatrix4f()};
    // The perforation is written as a base record under another name, without diameter and the
    // other fastener fields. Cutting 14 characters leaves the text from the opening parenthesis
    // on.
    EXPECT_EQ(str(zlScriptText::writeHoleTerm(sep, &hole, "Hole", false)),
              "Hole(gap: 0.5, size: 0.1, PerforationStructure" + std::string(handFastenerBase).substr(14) +
                  ", Orientations(Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)), " + holeBase +
                  ")");

    // A null term gives an empty text, without even the quotes asked for.
    EXPECT_EQ(zlScriptText::writeFixtureTerm(sep, nullptr, "Fixture", true), QString());
    EXPECT_EQ(zlScriptText::writeHoleTerm(sep, nullptr, "Hole", true), QString());
    EXPECT_EQ(zlScriptText::writeConnectionTerm(sep, nullptr, "ConnectionTerm", true), QString());
}

TEST(ScriptTermText, WriteReadWriteGivesTheSameText)
{
    Seeded seeded(102);
    for (int round = 0; round < 20; ++round) {
        // Rounds alternate between bare and quoted text. The same flag goes to the writer and to
        // the reader, which has to know whether to remove quotes.
        const bool quoted = round % 2 == 1;
        // These three kinds share one record layout and the zlFixtureTerm base, which makes the
        // casts below valid.
        for (int code : {zlTermRivet, zlTermFastener, zlTermDrill}) {
            std::unique_ptr<zlFixtureTerm> a(static_cast<zlFixtureTerm*>(zlCreateTerm(code)));
            // The target is created from the same code because the reader refuses a base record of
            // another kind.
            std::unique_ptr<zlFixtureTerm> b(static_cast<zlFixtureTerm*>(zlCreateTerm(code)));
            seeded.fillFixture(*a);
            const QString text = zlScriptText::writeFixtureTerm(sep, a.get(), "Fixture", quoted);
            ASSERT_TRUE(zlScriptText::readFixtureTerm(sep, text, "Fixture", *b, quoted)) << str(text);
            EXPECT_TRUE(a->equals(*b)) << str(text);
            expectFixtureFields(*a, *b);
            // Writing the copy again must give the same text, which also covers the order and form
            // of the written items.
            EXPECT_EQ(zlScriptText::writeFixtureTerm(sep, b.get(), "Fixture", quoted), text);
        }
        zlClampTerm clamp, clamp2;
        seeded.fillBase(clamp);
        clamp.result = seeded.value();
        clamp.thickness = seeded.value();
        QString text = zlScriptText::writeClampTerm(sep, &clamp, "Clamp", quoted);
        ASSERT_TRUE(zlScriptText::readClampTerm(sep, text, "Clamp", clamp2, quoted)) << str(text);
        EXPECT_TRUE(clamp.equals(clamp2));
        // The clamp's own values are compared one by one, in addition to equals.
        EXPECT_EQ(clamp2.result, clamp.result);
        EXPECT_EQ(clamp2.thickness, clamp.thickness);
        EXPECT_EQ(zlScriptText::writeClampTerm(sep, &clamp2, "Clamp", quoted), text);

        zlProbeTerm probe, probe2;
        seeded.fillBase(probe);
        probe.result = seeded.value();
        text = zlScriptText::writeProbeTerm(sep, &probe, "Probe", quoted);
        ASSERT_TRUE(zlScriptText::readProbeTerm(sep, text, "Probe", probe2, quoted)) << str(text);
        EXPECT_TRUE(probe.equals(probe2));
        EXPECT_EQ(probe2.result, probe.result);
        EXPECT_EQ(zlScriptText::writeProbeTerm(sep, &probe2, "Probe", quoted), text);

        zlHoleTerm hole, hole2;
        seeded.fillBase(hole);
        hole.gap = seeded.value();
        hole.size = seeded.value();
        // The rounds take turns with zero, one and two orientations: round 5, for instance, gives
        // 5 % 3 = 2.
        for (int i = round % 3; i > 0; --i) {
            zlMatrix4f m;
            // Each of the elements gets its own value, so a shifted or swapped element would be
            // noticed.
            for (float& x : m.m)
                x = seeded.value();
            hole.orientations.append(m);
        }
        text = zlScriptText::writeHoleTerm(sep, &hole, "Hole", quoted);
        ASSERT_TRUE(zlScriptText::readHoleTerm(sep, text, "Hole", hole2, quoted)) << str(text);
        EXPECT_TRUE(hole.equals(hole2));
        EXPECT_EQ(hole2.gap, hole.gap);
        EXPECT_EQ(hole2.size, hole.size);
        EXPECT_EQ(hole2.orientations, hole.orientations);
        EXPECT_EQ(zlScriptText::writeHoleTerm(sep, &hole2, "Hole", quoted), text);
    }
}

TEST(ScriptTermText, NewClampReadsBackWithItsNoResultValue)
{
    zlClampTerm clamp;
    clamp.thickness = 2.0f;
    clamp.name = "C1";
    const QString text = zlScriptText::writeClampTerm(sep, &clamp, "Clamp", true);
    zlClampTerm back;
    // Set to something other than the default, so that the check below proves the value was read
    // from the text.
    back.result = 1.0f;
    ASSERT_TRUE(zlScriptText::readClampTerm(sep, text, "Clamp", back, true));
    // The default is written as 3.4e+38, and that short text leads back to the very same float.
    EXPECT_EQ(back.result, 3.4e38f);
    EXPECT_EQ(back.thickness, 2.0f);
    EXPECT_TRUE(back.equals(clamp));
}

TEST(ScriptTermText, BaseRecordValidity)
{
    const zlFastenerTerm f = handFastener();
    // The reader splits the record at comma and blank and drops empty items. A name with the
    // separator therefore adds an item and an empty name removes one, while "a,b" stays a single
    // item.
    const struct {
        const char* what;
        QString name;
        bool valid;
    } names[] = {
        {"plain", "Fastener 6x20", true},         {"empty name drops a part", "", false},
        {"separator in the name", "a, b", false}, {"PivotPosition in the name", "aPivotPositionb", false},
        {"comma without blank", "a,b", true},
    };
    for (const auto& c : names) {
        zlFastenerTerm t = f;
        t.name = c.name;
        // A new target for each name, so nothing read in an earlier round can make a later
        // comparison pass.
        zlFastenerTerm back;
        EXPECT_EQ(zlScriptText::readConnectionTerm(
                      sep, zlScriptText::writeConnectionTerm(sep, &t, "ConnectionTerm", false),
                      "ConnectionTerm", back),
                  c.valid)
            << c.what;
        if (c.valid) {
            EXPECT_TRUE(back.equals(t)) << c.what;
        }
    }

    // A Normal of two numbers reads as valid and leaves the normal as it was.
    QString text = handFastenerBase;
    text.replace("Normal(0, 0, 1)", "Normal(0, 1)");
    zlFastenerTerm back;
    // The sevens mark the old normal: the default could not be told from a value read out of the
    // text.
    back.normal = zlV3d(7, 7, 7);
    EXPECT_TRUE(zlScriptText::readConnectionTerm(sep, text, "ConnectionTerm", back));
    EXPECT_EQ(back.normal, zlV3d(7, 7, 7));
    EXPECT_EQ(back.name, QString("Fastener01"));

    // Highlighted and selected are not written and come back cleared.
    back.highlighted = back.selected = true;
    EXPECT_TRUE(zlScriptText::readConnectionTerm(sep, handFastenerBase, "ConnectionTerm", back));
    EXPECT_FALSE(back.highlighted);
    EXPECT_FALSE(back.selected);

    // One term serves the four damaged texts, so the single comparison after the loop covers each
    // of them.
    zlFastenerTerm untouched;
    for (const char* bad : {"ConnectionTerm()", "ConnectionTerm(", "Connection(type: FIXTURE_FASTENER)",
                            "ConnectionTerm(type: FIXTURE_FASTENER, name: x)"})
        EXPECT_FALSE(zlScriptText::readConnectionTerm(sep, bad, "ConnectionTerm", untouched)) << bad;
    EXPECT_TRUE(untouched.equals(zlFastenerTerm()));
}

TEST(ScriptTermText, BaseRecordThatWouldBreakTheTermIsRejected)
{
    // A record of another kind than the term: nothing changes.
    zlRivetTerm rivet;
    rivet.name = "R";
    EXPECT_FALSE(zlScriptText::readConnectionTerm(sep, handFastenerBase, "ConnectionTerm", rivet));
    EXPECT_EQ(rivet.type, int(zlTermRivet));
    EXPECT_EQ(rivet.name, QString("R"));

    // Two parts but one start position: the three lists stay as they were.
    zlFastenerTerm f = handFastener();
    QString text = handFastenerBase;
    // The text still has two part indices and two end positions, so only the count of start
    // positions is wrong.
    text.replace("StartPositions(Vector3(1, 2, 3), Vector3(1, 2, 2))", "StartPositions(Vector3(1, 2, 3))");
    zlFastenerTerm back;
    // Marker entries that occur nowhere in the text, so a partly stored list would show up below.
    back.partIndices = {4};
    back.startPositions = {zlV3d(4, 4, 4)};
    back.endPositions = {zlV3d(5, 5, 5)};
    EXPECT_FALSE(zlScriptText::readConnectionTerm(sep, text, "ConnectionTerm", back));
    EXPECT_EQ(back.partIndices, QVector<int>({4}));
    EXPECT_EQ(back.startPositions, QVector<zlV3d>({zlV3d(4, 4, 4)}));
    EXPECT_EQ(back.endPositions, QVector<zlV3d>({zlV3d(5, 5, 5)}));

    // An empty list in the text empties the term's lists.
    zlFastenerTerm none;
    // The record name is an argument, here "T", and must match between writer and reader. The
    // fastener starts with two parts, so empty lists afterwards prove that they were cleared.
    EXPECT_TRUE(zlScriptText::readConnectionTerm(
        sep, zlScriptText::writeConnectionTerm(sep, &none, "T", false), "T", f));
    EXPECT_TRUE(f.partIndices.isEmpty());
    EXPECT_TRUE(f.startPositions.isEmpty());
    EXPECT_TRUE(f.endPositions.isEmpty());
}

TEST(ScriptTermText, MalformedInnerRecordByKind)
{
    // The same defect (an empty name) in the inner record: a fixture still reads with its own
    // fields, a clamp, probe or hole does not.
    zlFastenerTerm f = handFastener();
    f.name = "";
    zlFastenerTerm fBack;
    EXPECT_TRUE(zlScriptText::readFixtureTerm(sep, zlScriptText::writeFixtureTerm(sep, &f, "Fixture", true),
                                              "Fixture", fBack, true));
    expectFixtureFields(fBack, f);
    // The inner record was refused as a whole, so the name is still the default of a new term.
    EXPECT_EQ(fBack.name, QString("NONAME"));

    zlClampTerm clamp, clampBack;
    clamp.name = "";
    clamp.thickness = 3.0f;
    EXPECT_FALSE(zlScriptText::readClampTerm(sep, zlScriptText::writeClampTerm(sep, &clamp, "Clamp", false),
                                             "Clamp", clampBack, false));
    EXPECT_EQ(clampBack.thickness, 3.0f); // set before the failure

    zlProbeTerm probe, probeBack;
    probe.name = "";
    EXPECT_FALSE(zlScriptText::readProbeTerm(sep, zlScriptText::writeProbeTerm(sep, &probe, "Probe", false),
                                             "Probe", probeBack, false));
    zlHoleTerm hole, holeBack;
    hole.name = "";
    EXPECT_FALSE(zlScriptText::readHoleTerm(sep, zlScriptText::writeHoleTerm(sep, &hole, "Hole", false),
                                            "Hole", holeBack, false));

    // Thirteen fixture items are one too few; "Fixture()" is valid and changes nothing.
    zlFastenerTerm g;
    // The fastener still has its empty name, which a fixture record tolerates. The item removed
    // below is then the sole reason for the refusal.
    QString text = zlScriptText::writeFixtureTerm(sep, &f, "Fixture", false);
    text.replace("rigidity: 0, ", "");
    EXPECT_FALSE(zlScriptText::readFixtureTerm(sep, text, "Fixture", g, false));
    EXPECT_TRUE(zlScriptText::readFixtureTerm(sep, "Fixture()", "Fixture", g, false));
    // An empty clamp record is accepted in the same way, here with quotes that the last argument
    // tells the reader to remove.
    EXPECT_TRUE(zlScriptText::readClampTerm(sep, "\"Clamp()\"", "Clamp", clampBack, true));
    EXPECT_FALSE(zlScriptText::readProbeTerm(sep, "Probe(x", "Probe", probeBack, false));
    // Neither the refused record, which held 4.8, nor the empty one changed the default diameter.
    EXPECT_EQ(g.diameter, 1.0f);
}

TEST(ScriptTermText, HolePerforation)
{
    zlFastenerTerm fastener = handFastener();
    zlFastenerTerm other;
    zlHoleTerm hole;
    hole.name = "Hole01";

    // Without perforation: "nullptr" in third place, read back as none.
    zlHoleTerm back;
    // Set beforehand to show that the word nullptr in the text clears the pointer and does not
    // merely leave it alone.
    back.perforationStructure = &other;
    const QString bare = zlScriptText::writeHoleTerm(sep, &hole, "Hole", true);
    EXPECT_TRUE(bare.startsWith("\"Hole(gap: -1, size: 0.1, nullptr, Orientations(), ConnectionTerm("));
    ASSERT_TRUE(zlScriptText::readHoleTerm(sep, bare, "Hole", back, true));
    EXPECT_EQ(back.perforationStructure, nullptr);

    // With one: the record is not read and the hole keeps the perforation it had.
    hole.perforationStructure = &fastener;
    // The written perforation is the other fastener, so the pointer checked below can only be the
    // one set here.
    back.perforationStructure = &other;
    ASSERT_TRUE(zlScriptText::readHoleTerm(sep, zlScriptText::writeHoleTerm(sep, &hole, "Hole", true), "Hole",
                                           back, true));
    EXPECT_EQ(back.perforationStructure, &other);
    EXPECT_EQ(back.name, QString("Hole01"));

    // Orientations that do not read make the hole invalid.
    QString text = zlScriptText::writeHoleTerm(sep, &hole, "Hole", false);
    // The matrix gets two numbers where sixteen are needed, and the failure passes from the
    // orientations to the whole hole.
    text.replace("Orientations()", "Orientations(Matrix4(1, 2))");
    EXPECT_FALSE(zlScriptText::readHoleTerm(sep, text, "Hole", back, false));
    EXPECT_FALSE(zlScriptText::readHoleTerm(sep, "Hole(gap: 1, Orientations(), ConnectionTerm(x))", "Hole",
                                            back, false));
}

TEST(ScriptTermText, TypeLists)
{
    // One term of each of four kinds, the last without a name in the table, so that a failed
    // lookup appears in the text.
    zlRivetTerm rivet;
    zlClampTerm clamp;
    zlHoleTerm hole;
    zlBlackFixTerm blackFix;
    const QVector<zlThroughConnectionTerm*> terms = {&rivet, &clamp, &hole, &blackFix};
    const QString text = zlScriptText::writeTermTypeList(sep, terms, "FixtureTypes");
    EXPECT_EQ(str(text),
              "\"FixtureTypes(FIXTURE_RIVET, FIXTURE_CLAMP, FIXTURE_HOLE, Fixture type undefined)\"");
    EXPECT_EQ(zlScriptText::writeTermTypeList2(
                  sep, QList<zlThroughConnectionTerm*>(terms.begin(), terms.end()), "FixtureTypes"),
              text);
    // The 9 already in the list shows that the codes read are appended. A caller that wants just
    // the new codes has to start with an empty list.
    QVector<int> types = {9};
    EXPECT_TRUE(zlScriptText::readTermTypeList(sep, text, "FixtureTypes", types));
    // The undefined name reads as -1 and is kept as an entry, so the codes still line up with the
    // terms. Reading the type list succeeds all the same.
    EXPECT_EQ(types, QVector<int>({9, 0, 2, 5, -1}));
    EXPECT_TRUE(zlScriptText::readTermTypeList(sep, "FixtureTypes()", "FixtureTypes", types));
    EXPECT_EQ(types.size(), 5);
    EXPECT_FALSE(zlScriptText::readTermTypeList(sep, "Types(FIXTURE_RIVET)", "FixtureTypes", types));
    EXPECT_EQ(str(zlScriptText::writeTermTypeList(sep, QVector<zlThroughConnectionTerm*>(), "FixtureTypes")),
              "\"FixtureTypes()\"");
}

TEST(ScriptTermText, TermLists)
{
    Seeded seeded(21);
    zlFastenerTerm fastener;
    zlDrillTerm drill;
    zlClampTerm clamp;
    zlProbeTerm probe;
    zlHoleTerm hole;
    seeded.fillFixture(fastener);
    seeded.fillFixture(drill);
    seeded.fillBase(clamp);
    seeded.fillBase(probe);
    seeded.fillBase(hole);
    clamp.thickness = 1.5f;
    probe.result = 8.0f;
    hole.size = 6.0f;
    // Kinds with different record layouts are mixed, so the reader has to choose the right one for
    // each position.
    const QVector<zlThroughConnectionTerm*> terms = {&fastener, &clamp, &drill, &probe, &hole};
    const QString text = zlScriptText::writeTermList(sep, terms, "Fixtures", "Fixture");
    EXPECT_TRUE(text.startsWith("\"Fixtures(Fixture(diameter: "));
    EXPECT_EQ(zlScriptText::writeTermList2(sep, QList<zlThroughConnectionTerm*>(terms.begin(), terms.end()),
                                           "Fixtures", "Fixture"),
              text);

    // The statement's string as the script engine hands it over.
    QVector<int> types;
    // This step comes first because the term list reader takes one code per record to know which
    // term to create.
    ASSERT_TRUE(zlScriptText::readTermTypeList(
        sep, zlScriptText::writeTermTypeList(sep, terms, "FixtureTypes"), "FixtureTypes", types));
    QScriptEngine engine;
    // Evaluating the quoted statement text removes its outer quotes and undoes its escapes. The
    // term list reader gets this bare form.
    const QString handed = engine.evaluate(text).toString();
    Terms back;
    ASSERT_TRUE(zlScriptText::readTermList(sep, handed, "Fixtures", "Fixture", types, back.list));
    ASSERT_EQ(back.list.size(), terms.size());
    for (int i = 0; i < terms.size(); ++i) {
        EXPECT_EQ(back.list[i]->type, terms[i]->type);
        EXPECT_TRUE(back.list[i]->equals(*terms[i])) << i;
    }
    // The casts rely on the order checked in the loop above: entry 0 is a fastener, 1 a clamp, 3 a
    // probe and 4 a hole.
    expectFixtureFields(static_cast<zlFixtureTerm&>(*back.list[0]), fastener);
    EXPECT_EQ(static_cast<zlClampTerm*>(back.list[1])->thickness, 1.5f);
    EXPECT_EQ(static_cast<zlProbeTerm*>(back.list[3])->result, 8.0f);
    EXPECT_EQ(static_cast<zlHoleTerm*>(back.list[4])->size, 6.0f);
    QList<zlThroughConnectionTerm*> back2;
    ASSERT_TRUE(zlScriptText::readTermList2(sep, handed, "Fixtures", "Fixture", types, back2));
    EXPECT_EQ(back2.size(), terms.size());
    // This list has no owning wrapper, so its terms are freed by hand once the size has been
    // checked.
    qDeleteAll(back2);

    // Three records and two codes: rejected before any term is made.
    Terms none;
    // mid(0, 4) leaves four codes for the five records in the text.
    EXPECT_FALSE(zlScriptText::readTermList(sep, handed, "Fixtures", "Fixture", types.mid(0, 4), none.list));
    EXPECT_TRUE(none.list.isEmpty());

    // The empty list makes no term.
    EXPECT_TRUE(zlScriptText::readTermList(sep, "Fixtures()", "Fixtures", "Fixture", {}, none.list));
    EXPECT_TRUE(none.list.isEmpty());
    EXPECT_FALSE(zlScriptText::readTermList(sep, "Fixtures(", "Fixtures", "Fixture", {}, none.list));
}

TEST(ScriptTermText, TermListFailures)
{
    zlFastenerTerm a, c;
    a.name = "A";
    c.name = "C";
    zlFastenerTerm broken;
    broken.name = ""; // its inner record is malformed, but a fixture record still reads
    zlProbeTerm badProbe;
    badProbe.name = "";
    zlBlackFixTerm blackFix;

    // A failed record: the later terms are made with their defaults, unread.
    {
        // The probe's empty name makes its inner record malformed, which a probe does not
        // tolerate, so the second of three records fails.
        const QVector<zlThroughConnectionTerm*> terms = {&a, &badProbe, &c};
        const QString text = QScriptEngine()
                                 .evaluate(zlScriptText::writeTermList(sep, terms, "Fixtures", "Fixture"))
                                 .toString();
        Terms back;
        // The codes are given directly: 1 for a fastener and 3 for a probe.
        EXPECT_FALSE(zlScriptText::readTermList(sep, text, "Fixtures", "Fixture", {1, 3, 1}, back.list));
        // The list is full although the result is false, so a caller has to free the terms after a
        // failure too and must not take them for read ones.
        ASSERT_EQ(back.list.size(), 3);
        EXPECT_EQ(back.list[0]->name, QString("A"));
        EXPECT_EQ(back.list[2]->name, QString("NONAME"));
        EXPECT_EQ(back.list[2]->type, int(zlTermFastener));
    }
    // A black-fix term is written as a base record under "Fixture type undefined"; reading stops there.
    {
        const QVector<zlThroughConnectionTerm*> terms = {&a, &blackFix, &c};
        QVector<int> types;
        ASSERT_TRUE(zlScriptText::readTermTypeList(
            sep, zlScriptText::writeTermTypeList(sep, terms, "FixtureTypes"), "FixtureTypes", types));
        EXPECT_EQ(types, QVector<int>({1, -1, 1}));
        const QString text = QScriptEngine()
                                 .evaluate(zlScriptText::writeTermList(sep, terms, "Fixtures", "Fixture"))
                                 .toString();
        EXPECT_TRUE(text.contains("Fixture(type: Fixture type undefined, name: NONAME, "));
        Terms back;
        EXPECT_FALSE(zlScriptText::readTermList(sep, text, "Fixtures", "Fixture", types, back.list));
        // Code -1 creates no term and ends the reading, so just the first fastener is there. A
        // record that fails under a known code, as above, still leaves a term for each position.
        EXPECT_EQ(back.list.size(), 1);
    }
    // A fixture whose inner record is malformed counts as read.
    {
        const QVector<zlThroughConnectionTerm*> terms = {&broken, &c};
        const QString text = QScriptEngine()
                                 .evaluate(zlScriptText::writeTermList(sep, terms, "Fixtures", "Fixture"))
                                 .toString();
        Terms back;
        // The result is true even though the first fastener's base fields were not taken over, and
        // the second is read normally.
        EXPECT_TRUE(zlScriptText::readTermList(sep, text, "Fixtures", "Fixture", {1, 1}, back.list));
        EXPECT_EQ(back.list[1]->name, QString("C"));
    }
}

TEST(ScriptTermText, ReadTermList3TakesOneTypeForEveryRecord)
{
    zlHoleTerm h1, h2, h3;
    h1.name = "Hole01";
    h2.name = "Hole02";
    h3.name = "Hole03";
    // Only the middle hole gets an orientation, so the check below shows that each record fills
    // its own term.
    h2.orientations = {zlMatrix4f()};
    const QString text = QScriptEngine()
                             .evaluate(zlScriptText::writeTermList(
                                 sep, QVector<zlThroughConnectionTerm*>({&h1, &h2, &h3}), "Holes", "Hole"))
                             .toString();
    Terms back;
    // One code stands for each record in the list, so no type list has to be read first.
    ASSERT_TRUE(zlScriptText::readTermList3(sep, text, "Holes", "Hole", zlTermHole, back.list));
    ASSERT_EQ(back.list.size(), 3);
    EXPECT_EQ(back.list[1]->name, QString("Hole02"));
    EXPECT_EQ(static_cast<zlHoleTerm*>(back.list[1])->orientations.size(), 1);
    Terms wrong;
    // No term is created for this code, so the list stays empty and there is nothing to free.
    EXPECT_FALSE(zlScriptText::readTermList3(sep, text, "Holes", "Hole", zlTermBlackFix, wrong.list));
    EXPECT_TRUE(wrong.list.isEmpty());
}

TEST(ScriptTermText, QuotedNamesSurviveTheEngine)
{
    zlFastenerTerm f = handFastener();
    // The name holds a backslash, quotes, a line break and a Latin-1 letter, which need care
    // inside a quoted literal. It has no comma and blank, which would split the record.
    f.name = QString::fromLatin1("M6 \\ \"special\"\r\n\xe9");
    QScriptEngine engine;
    const QString handed =
        engine.evaluate(zlScriptText::writeFixtureTerm(sep, &f, "Fixture", true)).toString();
    // The evaluated quoted record must equal the unquoted one, so the escapes exist only between
    // the writer and the engine.
    EXPECT_EQ(handed, zlScriptText::writeFixtureTerm(sep, &f, "Fixture", false));
    Terms back;
    ASSERT_TRUE(zlScriptText::readTermList(
        sep,
        engine
            .evaluate(zlScriptText::writeTermList(sep, QVector<zlThroughConnectionTerm*>({&f}), "Fixtures",
                                                  "Fixture"))
            .toString(),
        "Fixtures", "Fixture", {1}, back.list));
    EXPECT_EQ(back.list[0]->name, f.name);
}

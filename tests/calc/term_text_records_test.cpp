// Text records of fixture terms: the blocks of each kind, round trips and the type peek.
#include "calc/fixture_terms.h"
#include "calc/term_text_records.h"
#include "foundation/text_fields.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>

namespace
{

// Collects what writeText produces in a memory buffer. The buffer is opened without Qt's Text
// flag, so line ends reach the comparisons as the term wrote them, and a writer that reports
// failure fails the calling test.
QByteArray textOf(const zlThroughConnectionTerm& term)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(term.writeText(&buffer));
    return buffer.data();
}

// Reads one block of text into a fresh term of the code's class; rest receives what follows.
std::unique_ptr<zlThroughConnectionTerm> readBlock(const QByteArray& text, bool& ok,
                                                   QByteArray* rest = nullptr)
{
    // The eight zero bytes end the text for code that scans raw characters. This local copy has to
    // live until the end of the function, because start points into it and next is read as a
    // string below.
    const QByteArray padded = text + QByteArray(8, '\0');
    const char* start = padded.constData();
    std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(zlReadTermTypeCode(start)));
    ok = false;
    // An unknown type code gives no term. The caller then gets a null pointer with ok false, and
    // rest is left as it was.
    if (!term)
        return term;
    const char* next = nullptr;
    zlTextFields fields(QStringLiteral("terms.txt"), padded);
    ok = term->readText(fields, start, &next);
    // The copy runs from the reader's stopping point to the first zero byte, so the padding never
    // shows up in rest. After a failed read rest keeps its old value.
    if (ok && rest)
        *rest = QByteArray(next);
    return term;
}

// Joins the given lines, ending each one, the last included, with CR LF. Blocks can therefore be
// put together with plain +.
QByteArray lines(std::initializer_list<const char*> list)
{
    QByteArray out;
    for (const char* line : list)
        out += QByteArray(line) + "\r\n";
    return out;
}

const QByteArray kBaseOnePart = lines({"normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=1", "partIndex=0",
                                       "posStart=1.6, 1.5, 0.5", "posEnd=1.6, 1.5, 0.5"});

zlV3d v(float x, float y, float z)
{
    return zlV3d(x, y, z);
}

} // namespace

// Pins the complete drill text, so a change in key order, number format or line ends fails here.
// The force line is the part's normal force times the term's normal: -25 along (0, 0, 1) gives "0,
// 0, -25". The result field appears under the key pressure, and length=10 and diameter=1 are the
// values of a new term.
TEST(TermText, DrillBlockByteForByte)
{
    zlDrillTerm drill;
    drill.name = "SmallDrill";
    drill.partIndices = {0};
    drill.startPositions = {v(1.6f, 1.5f, 0.5f)};
    drill.endPositions = {v(1.6f, 1.5f, 0.5f)};
    drill.normalForces = {-25.0f};
    drill.result = 0.2f;
    drill.thickness = 400.0f;
    drill.holeIndex = 0;
    const QByteArray expected =
        lines({"type=DRILL", "name=SmallDrill"}) + kBaseOnePart +
        lines({"force=0, 0, -25", "pressure=0.2", "thickness=400", "length=10", "diameter=1", "holeIndex=0"});
    EXPECT_EQ(textOf(drill), expected);

    // A fastener with the same values ends with the default colour.
    zlFastenerTerm fastener;
    fastener.name = "F";
    // Here the force comes from the fastener's own component, where the drill above takes it from
    // normalForces per part.
    fastener.forceZ = 1000.0f;
    const QByteArray fastenerText = textOf(fastener);
    EXPECT_TRUE(fastenerText.endsWith("holeIndex=-1\r\ncolor=170, 170, 31\r\n")) << fastenerText.constData();
    EXPECT_TRUE(fastenerText.contains("\r\nforce=0, 0, 1000\r\n"));
}

// Shows which lines each kind adds after the common part: per-part forces and thickness for a
// clamp, nothing for a probe or a hole, and a closing colour for a black fix.
TEST(TermText, BlocksOfEachKind)
{
    zlClampTerm clamp;
    clamp.name = "C";
    clamp.partIndices = {3, 4};
    clamp.startPositions = {v(1, 2, 3), v(4, 5, 6)};
    clamp.endPositions = {v(1, 2, 4), v(4, 5, 7)};
    // One force for two parts: the writer still puts out one force line per part and fills the
    // second with zeros. These lines follow all part positions instead of being mixed in with
    // them.
    clamp.forces = {v(0, 0, 10)};
    clamp.thickness = 1.5f;
    const QByteArray clampText =
        lines({"type=CLAMP", "name=C", "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=2", "partIndex=3",
               "posStart=1, 2, 3", "posEnd=1, 2, 4", "partIndex=4", "posStart=4, 5, 6", "posEnd=4, 5, 7",
               "force=0, 0, 10", "force=0, 0, 0", "thickness=1.5"});
    EXPECT_EQ(textOf(clamp), clampText);

    zlProbeTerm probe;
    // A probe has no line for its result, so the 5 set here must not appear in the text.
    probe.result = 5.0f;
    EXPECT_EQ(textOf(probe),
              lines({"type=PROBE", "name=NONAME", "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=0"}));
    zlHoleTerm hole;
    hole.name = "H1";
    hole.size = 5.0f;
    EXPECT_TRUE(textOf(hole).startsWith("type=HOLE\r\nname=H1\r\n"));
    // The text ends at numParts, which shows that the size of 5 is not written.
    EXPECT_TRUE(textOf(hole).endsWith("numParts=0\r\n"));

    zlBlackFixTerm blackFix;
    // Only red, green and blue are written; the alpha byte ff has no place in the text.
    blackFix.color = 0xff000000u;
    EXPECT_TRUE(textOf(blackFix).startsWith("type=BLACKFIX\r\n"));
    EXPECT_TRUE(textOf(blackFix).endsWith("color=0, 0, 0\r\n"));

    // A drill without parts has no force line.
    zlDrillTerm drill;
    // The force is kept although there is no part for it. It must be ignored, with pressure coming
    // straight after numParts.
    drill.normalForces = {5};
    EXPECT_TRUE(textOf(drill).contains("numParts=0\r\npressure=0\r\n"));
}

// Writes and reads back a term of every code from 0 to 6, with a probe's type line behind it to
// show where reading stops. The values are compared exactly, so they are chosen to survive being
// written with six significant digits.
TEST(TermText, RoundTripOfEachKind)
{
    // The normal has length 1 (0.36 + 0.64). That lets a force written as a vector along it come
    // back as the same signed number through the dot product.
    const zlV3d unitNormal(0.6f, 0.0f, 0.8f);
    for (int code = 0; code < 7; ++code) {
        std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(code));
        term->name = "T" + QString::number(code);
        term->normal = unitNormal;
        term->pivotPosition = v(1.25f, -2.5f, 3.0f);
        term->partIndices = {7, 2};
        term->startPositions = {v(1, 2, 3), v(-1, -2, -3)};
        term->endPositions = {v(0.5f, 0.25f, 0.125f), v(100, 200, 300)};
        if (auto* clamp = dynamic_cast<zlClampTerm*>(term.get())) {
            clamp->forces = {v(1, 2, 3), v(4, 5, 6)};
            clamp->thickness = 0.75f;
        }
        if (auto* fixture = dynamic_cast<zlFixtureTerm*>(term.get())) {
            // The vector (60, 0, 80) is 100 times the normal, which gives the forceN of 100
            // expected after reading.
            fixture->forceX = 60.0f;
            fixture->forceY = 0.0f;
            fixture->forceZ = 80.0f;
            fixture->result = 0.5f;
            fixture->thickness = 3.0f;
            fixture->length = 20.0f;
            fixture->diameter = 4.8f;
            fixture->holeIndex = 12;
            fixture->color = 0xff102030u;
        }
        if (auto* drill = dynamic_cast<zlDrillTerm*>(term.get()))
            drill->normalForces = {100.0f, -50.0f};

        bool ok = false;
        QByteArray rest;
        std::unique_ptr<zlThroughConnectionTerm> back =
            readBlock(textOf(*term) + "type=PROBE\r\n", ok, &rest);
        ASSERT_TRUE(ok) << code;
        // The reader stops right behind the last value, before its line end, so the rest begins
        // with CR LF. The type peek has to skip that line end to find the next block.
        EXPECT_EQ(rest, "\r\ntype=PROBE\r\n") << code;
        EXPECT_EQ(back->type, code);
        EXPECT_EQ(back->name, term->name);
        EXPECT_EQ(back->normal, term->normal);
        EXPECT_EQ(back->pivotPosition, term->pivotPosition);
        EXPECT_EQ(back->partIndices, term->partIndices);
        EXPECT_EQ(back->startPositions, term->startPositions);
        EXPECT_EQ(back->endPositions, term->endPositions);
        if (auto* clamp = dynamic_cast<zlClampTerm*>(back.get())) {
            EXPECT_EQ(clamp->forces, (QVector<zlV3d>{v(1, 2, 3), v(4, 5, 6)}));
            EXPECT_EQ(clamp->thickness, 0.75f);
        }
        if (auto* fixture = dynamic_cast<zlFixtureTerm*>(back.get())) {
            EXPECT_EQ(fixture->result, 0.5f);
            EXPECT_EQ(fixture->thickness, 3.0f);
            EXPECT_EQ(fixture->length, 20.0f);
            EXPECT_EQ(fixture->diameter, 4.8f);
            EXPECT_EQ(fixture->holeIndex, 12);
        }
        // A drill is also a fixture term, so it has to be tested first; the fixture branch would
        // expect the wrong force and colour. Its second force is written as (-30, 0, -40) and read
        // back as -18 - 32 = -50.
        if (auto* drill = dynamic_cast<zlDrillTerm*>(back.get())) {
            // Written as force x normal, read back as the component along normal and snapped.
            EXPECT_EQ(drill->normalForces, (QVector<float>{100.0f, -50.0f}));
            // The colour set before writing is lost, since a drill block has no colour line, and
            // the new term's default stands.
            EXPECT_EQ(drill->color, 0xffaaaa1fu);
            // With several parts forceN ends up equal to the last part's value, here -50 and not
            // 100.
            EXPECT_EQ(drill->forceN, -50.0f);
        } else if (auto* fixture = dynamic_cast<zlFixtureTerm*>(back.get())) {
            EXPECT_EQ(fixture->forceX, 60.0f);
            EXPECT_EQ(fixture->forceZ, 80.0f);
            EXPECT_EQ(fixture->forceN, 100.0f); // 0.6 * 60 + 0.8 * 80
            EXPECT_EQ(fixture->color, 0xff102030u);
        }
    }
}

// The peek skips leading blanks and line ends, then needs the exact key and kind in their exact
// case. The end of the text serves as well as a line end after the kind. Everything else gives -1,
// the empty text included.
TEST(TermText, TypePeek)
{
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {{"type=RIVET\r\n", 0},  {"\r\n \t type=BLACKFIX\r\n", 6},
                          {"type=rivet\r\n", -1}, {"type=SCREW\r\n", -1},
                          {"name=RIVET\r\n", -1}, {"", -1},
                          {"type=HOLE", 5},       {"Type=DRILL\r\n", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(zlReadTermTypeCode(c.text), c.code) << c.text;
}

TEST(TermText, NamesWithSeparatorsAndLongNames)
{
    bool ok = true;
    readBlock(lines({"type=PROBE", "name=my probe"}) +
                  lines({"normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=0"}),
              ok);
    // The blank inside the name makes the whole block fail, instead of giving a term with a
    // shortened name.
    EXPECT_FALSE(ok);

    // The name is written unchanged even though it cannot be read back.
    zlProbeTerm probe;
    probe.name = "a=b";
    EXPECT_TRUE(textOf(probe).contains("\r\nname=a=b\r\n"));

    const QByteArray longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto term = readBlock(lines({"type=PROBE"}) + "name=" + longName + "\r\n" +
                              lines({"normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=0"}),
                          ok);
    ASSERT_TRUE(ok);
    // Of the 36 characters the first 30 remain, ending in "Z0123". The surplus is passed over, as
    // the keys after the name are still found.
    EXPECT_EQ(term->name, QString::fromLatin1(longName.left(30)));
}

// A fastener block may lack its colour line. The reader must then use the default and leave the
// following line unread, so that the next block starts intact.
TEST(TermText, ColourLineOptional)
{
    const QByteArray fastenerNoColour = lines({"type=FASTENER", "name=F"}) + kBaseOnePart +
                                        lines({"force=0, 0, 1000", "pressure=0.9", "thickness=300",
                                               "length=20", "diameter=3.2", "holeIndex=0"});
    bool ok = false;
    QByteArray rest;
    auto term = readBlock(fastenerNoColour + "type=DRILL\r\n", ok, &rest);
    ASSERT_TRUE(ok);
    // 0xffaaaa1f is the opaque form of the written default 170, 170, 31.
    EXPECT_EQ(static_cast<zlFixtureTerm*>(term.get())->color, 0xffaaaa1fu);
    // Code 4 is the drill, so looking for a colour has not consumed any of its type line.
    EXPECT_EQ(zlReadTermTypeCode(rest.constData()), 4);

    // A drill followed by a colour line leaves that line; the next block's peek fails on it.
    const QByteArray drill = lines({"type=DRILL", "name=D"}) + kBaseOnePart +
                             lines({"force=0, 0, -25", "pressure=0.2", "thickness=400", "length=10",
                                    "diameter=1", "holeIndex=0", "color=1, 2, 3"});
    term = readBlock(drill, ok, &rest);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<zlFixtureTerm*>(term.get())->color, 0xffaaaa1fu);
    EXPECT_EQ(zlReadTermTypeCode(rest.constData()), -1);
}

// Covers the loss of precision in the text and the snapping of forceN to a nearby whole number
// after reading.
TEST(TermText, NumbersRoundedSnappedAndCut)
{
    zlFastenerTerm big;
    big.forceZ = 1234567.0f;
    EXPECT_TRUE(textOf(big).contains("\r\nforce=0, 0, 1.23457e+06\r\n"));
    bool ok = false;
    auto back = readBlock(textOf(big), ok);
    ASSERT_TRUE(ok);
    // Six significant digits turn 1234567 into 1.23457e+06, so the value comes back 3 larger.
    EXPECT_EQ(static_cast<zlFixtureTerm*>(back.get())->forceZ, 1234570.0f);

    zlFastenerTerm tiny;
    tiny.diameter = 0.00001f;
    EXPECT_TRUE(textOf(tiny).contains("\r\ndiameter=1e-05\r\n"));

    struct Case {
        const char* normal;
        const char* force;
        float forceN;
    };
    // The first force gives 0.6 * 600.004 + 0.8 * 800.004 = 1000.0056 along the normal. Distances
    // of 0.0056 and 0.005 from a whole number snap, while 0.02 does not. In the last case, losing
    // the exponent would leave 2.5 in place of 250.
    const Case cases[] = {
        {"normal=0.6, 0, 0.8", "force=600.004, 0, 800.004", 1000.0f},   // 1000.0056 snaps
        {"normal=0, 0, 1", "force=0, 0, 1000.02", 1000.02f},            // too far to snap
        {"normal=0, 0, 1", "force=0, 0, -2.5", -2.5f},                  // half stays
        {"normal=0, 0, 1", "force=0, 0, 2.995", 3.0f},                  // snaps up
        {"normal=0, 0, 1", "force=0, 0, 2.50000000000000e+02", 250.0f}, // read whole, not cut
    };
    for (const Case& c : cases) {
        const QByteArray text =
            lines({"type=FASTENER", "name=F", c.normal, "pivotPosition=0, 0, 0", "numParts=0", c.force,
                   "pressure=0", "thickness=0", "length=1", "diameter=1", "holeIndex=-1"});
        auto term = readBlock(text, ok);
        ASSERT_TRUE(ok) << c.force;
        EXPECT_EQ(static_cast<zlFixtureTerm*>(term.get())->forceN, c.forceN) << c.force;
    }
}

// A clamp block is first shown to be readable, then damaged one key at a time and cut at each
// length. The type key is not in the list because it is the peek that reads it.
TEST(TermText, MissingOrMisspeltKeysFail)
{
    const QByteArray good =
        lines({"type=CLAMP", "name=C", "normal=0, 0, 1", "pivotPosition=0, 0, 0", "numParts=1", "partIndex=3",
               "posStart=1, 2, 3", "posEnd=1, 2, 4", "force=0, 0, 10", "thickness=1.5"});
    bool ok = false;
    auto clamp = readBlock(good, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<zlClampTerm*>(clamp.get())->forces, QVector<zlV3d>{v(0, 0, 10)});

    const char* keys[] = {"name=",     "normal=", "pivotPosition=", "numParts=", "partIndex=",
                          "posStart=", "posEnd=", "force=",         "thickness="};
    for (const char* key : keys) {
        QByteArray bad = good;
        // The preceding line feed ties the match to the start of a line. It also shifts the index:
        // at + 1 is the key's first letter and at + 2 its second, so "name=" becomes "nXme=".
        const int at = bad.indexOf(QByteArray("\n") + key);
        ASSERT_GE(at, 0) << key;
        bad[at + 2] = 'X'; // misspelt
        readBlock(bad, ok);
        EXPECT_FALSE(ok) << key;
    }
    // Cut anywhere before its last value, the block fails.
    for (int cut = 0; cut < good.indexOf("thickness=") + 9; ++cut) {
        // The longest piece tried ends in "thicknes". The shortest ones lack a full type line and
        // fail before a term exists, the later ones while the fields are read.
        readBlock(good.left(cut), ok);
        EXPECT_FALSE(ok) << cut;
    }
    // A clamp with no parts goes from numParts to thickness.
    auto empty = readBlock(lines({"type=CLAMP", "name=C", "normal=0, 0, 1", "pivotPosition=0, 0, 0",
                                  "numParts=0", "thickness=2"}),
                           ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(static_cast<zlClampTerm*>(empty.get())->thickness, 2.0f);
}

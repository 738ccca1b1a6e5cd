// Card writers of the finite-element model: shells, solids, line elements, property groups.
#include "card_builder.h"
#include "fem/fem_connector.h"
#include "fem/fem_element.h"
#include "fem/fem_group.h"
#include "fem/fem_material.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// One line of a card: every field left-justified in the width, then CR LF.
QString line(const QStringList& fields, int width = 8)
{
    // leftJustified does not cut a longer text, so an oversized field would shift the rest.
    // Trailing blanks stay, since the tests check how far a card is padded: line({""}) is eight
    // blanks and the line end.
    QString s;
    for (const QString& f : fields)
        s += f.leftJustified(width, ' ');
    return s + "\r\n";
}

QString blanks(int fields)
{
    return QString(8 * fields, ' ');
}

// Takes the text alone and drops the return value of writeCard, so a class that writes nothing
// gives an empty string here.
template <class T> QString cardOf(const T& object)
{
    QByteArray b;
    object.writeCard(b);
    return QString::fromLatin1(b);
}

// Copies the lists to the front of the node arrays without a size check, so a list must not be
// longer than the array of the class. Nodes that are not listed keep their initial value, 0, which
// means no node.
void setNodes(zlFemElement& e, int eid, int pid, std::initializer_list<int> corners,
              std::initializer_list<int> further = {})
{
    e.elementId = eid;
    e.propertyId = pid;
    std::copy(corners.begin(), corners.end(), e.corners.begin());
    std::copy(further.begin(), further.end(), e.further.begin());
}

// The card is produced by a function, so the object is built while its case is checked and a
// failed expectation inside it is reported at that time.
struct CardCase {
    const char* what;
    std::function<QString()> written;
    QString expected;
};

// Uses EXPECT and not ASSERT, so a wrong card does not hide the result of the cases after it.
void checkCases(const std::vector<CardCase>& cases)
{
    for (const CardCase& c : cases)
        EXPECT_EQ(c.written(), c.expected) << c.what;
}

} // namespace

TEST(FemCardWriters, Shells)
{
    // Seven fields of eight columns: name, element id 1, property id 2 and corners 3 to 6. The
    // CQUAD4 cases append to it from field 8 on.
    const QString quad = "CQUAD4  1       2       3       4       5       6       ";
    checkCases({
        {"CQUAD4 with nothing else set",
         [] {
             zlFemElementQuad4 e;
             setNodes(e, 1, 2, {3, 4, 5, 6});
             return cardOf(e);
         },
         quad + "\r\n"},
        {"CQUAD4 with ZOFFS only",
         [] {
             zlFemElementQuad4 e;
             setNodes(e, 1, 2, {3, 4, 5, 6});
             // The offset belongs in field 9, so the empty field 8 before it must be written as
             // blanks to hold the position.
             e.zoffs = 0.5f;
             return cardOf(e);
         },
         quad + blanks(1) + "0.5000  \r\n"},
        {"CQUAD4 with four thicknesses",
         [] {
             zlFemElementQuad4 e;
             setNodes(e, 1, 2, {3, 4, 5, 6});
             // Thicknesses stand on the continuation line from field 4 on. The first line is
             // therefore filled up to field 9, and field 3, the place of TFLAG, stays blank.
             e.thickness = {0.1f, 0.1f, 0.1f, 0.1f};
             return cardOf(e);
         },
         quad + blanks(2) + "\r\n" + blanks(3) + "0.1000  0.1000  0.1000  0.1000  \r\n"},
        {"CQUAD4 with MCID and TFLAG",
         [] {
             zlFemElementQuad4 e;
             setNodes(e, 1, 2, {3, 4, 5, 6});
             // MCID and THETA share field 8. With both set the material system wins: the card
             // shows 7 and the 30 degrees do not appear.
             e.mcid = 7;
             e.theta = 30.0f;
             e.tflag = 1;
             return cardOf(e);
         },
         quad + "7       " + blanks(1) + "\r\n" + blanks(2) + "1       \r\n"},
        {"CTRIA3 with THETA",
         [] {
             zlFemElementTri3 e;
             setNodes(e, 10, 20, {1, 2, 3});
             // A triangle has one corner less, so the shared field moves to 7, and an angle is
             // written with four decimals.
             e.theta = 45.0f;
             return cardOf(e);
         },
         line({"CTRIA3", "10", "20", "1", "2", "3", "45.0000"})},
        {"CTRIA6 with all further nodes, ZOFFS",
         [] {
             zlFemElementTri6 e;
             setNodes(e, 1, 2, {3, 4, 5}, {6, 7, 8});
             // The six nodes fill the first line to field 9. The continuation keeps field 2 for
             // THETA, blank here, and puts the offset in field 3.
             e.zoffs = -0.25f;
             return cardOf(e);
         },
         line({"CTRIA6", "1", "2", "3", "4", "5", "6", "7", "8"}) + line({"", "", "-0.2500"})},
        {"CTRIA6 with G5 missing, thicknesses and TFLAG",
         [] {
             zlFemElementTri6 e;
             // A node number of 0 stands for a missing node and is written as blanks, because data
             // follow on the next line and must keep their columns.
             setNodes(e, 1, 2, {3, 4, 5}, {6, 0, 0});
             e.thickness = {1.0f, 2.0f, 3.0f};
             e.tflag = 1;
             return cardOf(e);
         },
         line({"CTRIA6", "1", "2", "3", "4", "5", "6", "", ""}) +
             line({"", "", "", "1.0000", "2.0000", "3.0000", "1"})},
        {"CTRIA6 with nothing else set",
         [] {
             zlFemElementTri6 e;
             // The same two missing nodes, but with nothing after them: the line ends at the last
             // node that is set.
             setNodes(e, 1, 2, {3, 4, 5}, {6, 0, 0});
             return cardOf(e);
         },
         line({"CTRIA6", "1", "2", "3", "4", "5", "6"})},
        {"CQUAD8 without mid-side nodes, T1",
         [] {
             zlFemElementQuad8 e;
             setNodes(e, 1, 2, {3, 4, 5, 6});
             // T1 has its place after G7 and G8, in field 4 of the second line, so the four
             // missing nodes are written as blanks. The line is padded through T4.
             e.thickness[0] = 0.1f;
             return cardOf(e);
         },
         line({"CQUAD8", "1", "2", "3", "4", "5", "6", "", ""}) + line({"", "", "", "0.1000", "", "", ""})},
        {"CQUAD8 with three mid-side nodes, ZOFFS and TFLAG",
         [] {
             zlFemElementQuad8 e;
             setNodes(e, 1, 2, {3, 4, 5, 6}, {7, 8, 9, 0});
             e.zoffs = 1.0f;
             // The second line is full with ZOFFS in field 9, which pushes TFLAG to field 2 of a
             // third line.
             e.tflag = 1;
             return cardOf(e);
         },
         line({"CQUAD8", "1", "2", "3", "4", "5", "6", "7", "8"}) +
             line({"", "9", "", "", "", "", "", "", "1.0000"}) + line({"", "1"})},
        {"CQUAD8 with four mid-side nodes and THETA",
         [] {
             zlFemElementQuad8 e;
             setNodes(e, 1, 2, {3, 4, 5, 6}, {7, 8, 9, 10});
             e.theta = 2.0f;
             // A thickness of 0 counts as not given: T2 and T4 come out blank between the two
             // values of 0.5, and THETA keeps field 8.
             e.thickness = {0.5f, 0.0f, 0.5f, 0.0f};
             return cardOf(e);
         },
         line({"CQUAD8", "1", "2", "3", "4", "5", "6", "7", "8"}) +
             line({"", "9", "10", "0.5000", "", "0.5000", "", "2.0000"})},
    });
}

TEST(FemCardWriters, SolidsRodAndLargeCommonFields)
{
    checkCases({
        {"CTETRA with ten nodes",
         [] {
             zlFemElementTetra e;
             // The first line has room for the two ids and six nodes, so nodes 5 and 6 still fit
             // there and 7 to 10 move to the continuation.
             setNodes(e, 100, 1, {1, 2, 3, 4}, {5, 6, 7, 8, 9, 10});
             return cardOf(e);
         },
         line({"CTETRA", "100", "1", "1", "2", "3", "4", "5", "6"}) + line({"", "7", "8", "9", "10"})},
        {"CHEXA with a missing mid-side node before the last",
         [] {
             zlFemElementHexa e;
             // Solids write a gap as 0 where shells write blanks. The two zeros before node 21 are
             // needed to keep its position; the nine zeros after it are dropped.
             setNodes(e, 5, 6, {1, 2, 3, 4, 11, 12, 13, 14}, {0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0});
             return cardOf(e);
         },
         line({"CHEXA", "5", "6", "1", "2", "3", "4", "11", "12"}) + line({"", "13", "14", "0", "0", "21"})},
        {"CROD",
         [] {
             zlFemElementRod e;
             setNodes(e, 3, 4, {7, 8});
             return cardOf(e);
         },
         line({"CROD", "3", "4", "7", "8"})},
        {"large common fields",
         [] {
             zlFemElementTetra e;
             setNodes(e, 100, 1, {1, 2, 3, 4}, {5});
             QByteArray b;
             // Calls the shared part directly, with the card name passed in. Large fields are 16
             // columns wide, four to a line, and the continuation starts with an asterisk. No line
             // end follows, so the caller can go on with its own fields.
             e.writeCommonFieldsLarge(b, "CTETRA");
             return QString::fromLatin1(b);
         },
         "CTETRA* " + QString("100").leftJustified(16) + QString("1").leftJustified(16) +
             QString("1").leftJustified(16) + QString("2").leftJustified(16) + "\r\n*       " +
             QString("3").leftJustified(16) + QString("4").leftJustified(16) +
             QString("5").leftJustified(16)},
    });
}

TEST(FemCardWriters, LineElementsAndFastener)
{
    checkCases({
        {"CBAR without pin flags and offsets",
         [] {
             zlFemElementBar e;
             setNodes(e, 1, 2, {3, 4});
             // The vector is written in full, zeros included. A CBAR gets its continuation line
             // even when it has nothing to carry, as a single blank field.
             e.x[2] = 1.0f;
             return cardOf(e);
         },
         line({"CBAR", "1", "2", "3", "4", "0.0000", "0.0000", "1.0000"}) + line({""})},
        {"CBAR with G0, a pin flag and two offsets",
         [] {
             zlFemElementBar e;
             setNodes(e, 1, 2, {3, 4});
             // G0 takes the place of the vector, so 9 stands in field 6 where the first component
             // would be.
             e.g0 = 9;
             e.list[1] = 456;
             // Two values are in use. The first is 0 and stays blank, the second lands in field 5;
             // the unset pin flag list[0] leaves field 2 blank.
             e.valueCount = 2;
             e.values[1] = -0.5f;
             return cardOf(e);
         },
         line({"CBAR", "1", "2", "3", "4", "9", ""}) + line({"", "", "456", "", "-0.5000"})},
        {"CBEAM with G0 and nothing else",
         [] {
             zlFemElementBeam e;
             setNodes(e, 1, 2, {3, 4});
             // Unlike a CBAR, a CBEAM without pin flags, offsets and scalar points ends with its
             // first line.
             e.g0 = 9;
             return cardOf(e);
         },
         line({"CBEAM", "1", "2", "3", "4", "9"})},
        {"CBEAM with a vector, offsets and scalar points",
         [] {
             zlFemElementBeam e;
             setNodes(e, 1, 2, {3, 4});
             e.x[0] = 1.0f;
             // The count is 3, yet the line is padded for six offsets because a third line
             // follows. The value 2.0 stands in field 6, after two pin flags and two zero offsets
             // left blank.
             e.valueCount = 3;
             e.values[2] = 2.0f;
             // list[2] and list[3] are the scalar points on the third line; the first of them is
             // unset, so 12 goes to field 3.
             e.list[3] = 12;
             return cardOf(e);
         },
         line({"CBEAM", "1", "2", "3", "4", "1.0000", "0.0000", "0.0000", ""}) +
             line({"", "", "", "", "", "2.0000", "", "", ""}) + line({"", "", "12"})},
        {"CBEAM with G0 and pin flags",
         [] {
             zlFemElementBeam e;
             setNodes(e, 1, 2, {3, 4});
             e.g0 = 9;
             // A pin flag alone is enough for the second line, and the first is then filled up to
             // field 9.
             e.list[0] = 123;
             return cardOf(e);
         },
         line({"CBEAM", "1", "2", "3", "4", "9", "", "", ""}) + line({"", "123", ""})},
        {"CBUSH with G0, CID, OCID 0 and the location",
         [] {
             zlFemElementBush e;
             setNodes(e, 1, 2, {3, 4});
             e.g0 = 9;
             // The first entry goes to field 9 of the first line, the second to field 3 of the
             // continuation. A system number of 0 is a real value and is written as 0, not left
             // blank.
             e.list = {5, 0};
             e.valueCount = 4;
             e.values[0] = 0.5f;
             e.values[1] = 1.0f;
             e.values[2] = 2.0f;
             e.values[3] = 3.0f;
             return cardOf(e);
         },
         line({"CBUSH", "1", "2", "3", "4", "9", "", "", "5"}) +
             line({"", "0.5000", "0", "1.0000", "2.0000", "3.0000"})},
        {"CBUSH with a vector and no systems",
         [] {
             zlFemElementBush e;
             setNodes(e, 1, 2, {3, 4});
             e.x[1] = 1.0f;
             // The count, not the value, decides what is written: with one value in use its 0
             // appears as 0.0000. With no system set, the first line stops after the vector.
             e.valueCount = 1;
             return cardOf(e);
         },
         line({"CBUSH", "1", "2", "3", "4", "0.0000", "1.0000", "0.0000"}) + line({"", "0.0000"})},
        {"CBUSH with an incomplete vector and CID",
         [] {
             zlFemElementBush e;
             setNodes(e, 1, 2, {3, 4});
             // With this G0 neither a grid nor a vector is written. Three blank fields take their
             // place, so that system 0 still stands in field 9.
             e.g0 = -10;
             e.list[0] = 0;
             e.valueCount = 1;
             return cardOf(e);
         },
         line({"CBUSH", "1", "2", "3", "4", "", "", "", "0"}) + line({"", "0.0000"})},
        {"CFAST by properties with a piercing point",
         [] {
             zlFemElementFast e;
             e.elementId = 1;
             e.propertyId = 2;
             e.connection = "PROP";
             e.ida = 3;
             e.idb = 4;
             // With GS 0 and no corner nodes the last three fields are blank, and the piercing
             // point locates the fastener on the second line.
             e.gs = 0;
             e.piercing[0] = 1.0f;
             e.piercing[1] = 2.0f;
             e.piercing[2] = 3.0f;
             return cardOf(e);
         },
         line({"CFAST", "1", "2", "PROP", "3", "4", "", "", ""}) + line({"", "1.0000", "2.0000", "3.0000"})},
        {"CFAST by elements with GS and GA",
         [] {
             zlFemElementFast e;
             // The connection is not set here, and ELEM is written. The two corners go to fields 8
             // and 9, after GS, and no second line is needed.
             setNodes(e, 1, 2, {5, 6});
             e.ida = 3;
             e.idb = 4;
             e.gs = 7;
             return cardOf(e);
         },
         line({"CFAST", "1", "2", "ELEM", "3", "4", "7", "5", "6"})},
    });
}

TEST(FemCardWriters, PropertyGroups)
{
    checkCases({
        {"PSOLID without and with CORDM",
         [] {
             zlFemGroupSolid g, h;
             // Two cards in one text: the first shows that an unset CORDM leaves no field behind,
             // the second that a set one goes to field 4.
             g.propertyId = h.propertyId = 7;
             g.setMaterialId(3);
             h.setMaterialId(3);
             h.cordm = 2;
             return cardOf(g) + cardOf(h);
         },
         line({"PSOLID", "7", "3"}) + line({"PSOLID", "7", "3", "2"})},
        {"PSHELL with T and MID2",
         [] {
             zlFemGroupShell g;
             g.propertyId = 1;
             // Here -1 means no material. Materials and reals alternate on the card, so T stands
             // between the first two materials, and the line ends after MID2.
             g.ints = {2, 2, -1, -1};
             g.reals[0] = 1.5f;
             return cardOf(g);
         },
         line({"PSHELL", "1", "2", "1.5000", "2"})},
        {"PSHELL with only MID1",
         [] {
             zlFemGroupShell g;
             g.propertyId = 1;
             g.ints[0] = 2;
             return cardOf(g);
         },
         line({"PSHELL", "1", "2"})},
        {"PSHELL with Z1, Z2 and a distinct MID4",
         [] {
             zlFemGroupShell g;
             g.propertyId = 12;
             g.ints = {2, 2, 2, 5};
             // Zero reals become blanks: reals[1] between MID2 and MID3, and reals[3] in field 9.
             // The last two go to the second line, followed by MID4, which is written because 5
             // differs from the other materials.
             g.reals = {1.0f, 0.0f, 0.8333f, 0.0f, -0.5f, 0.5f};
             return cardOf(g);
         },
         line({"PSHELL", "12", "2", "1.0000", "2", "", "2", "0.8333", ""}) +
             line({"", "-0.5000", "0.5000", "5"})},
        {"PSHELL whose MID4 repeats the others",
         [] {
             zlFemGroupShell g;
             g.propertyId = 12;
             // A fourth material equal to the others is left out, and with no Z1 or Z2 there is no
             // second line.
             g.ints = {2, 2, 2, 2};
             g.reals[3] = 0.1f;
             return cardOf(g);
         },
         line({"PSHELL", "12", "2", "", "2", "", "2", "", "0.1000"})},
        {"PROD with right-justified ids",
         [] {
             zlFemGroupRod g;
             g.propertyId = 4;
             g.setMaterialId(12);
             // Ids are right-justified and reals left-justified in eight columns, so the two run
             // together: 122.0000 in the expected text is material 12 followed by 2.0000. The zero
             // in the middle gives a blank field.
             g.reals = {2.0f, 0.0f, 0.5f};
             return cardOf(g);
         },
         "PROD           4      122.0000          0.5000  \r\n"},
        {"PBAR with all fourteen values",
         [] {
             zlFemGroupBar g;
             g.propertyId = 4;
             g.setMaterialId(5);
             for (int i = 0; i < 14; ++i)
                 g.reals[i] = float(i + 1);
             // Four values fit beside the name and the two ids, eight go on the second line and
             // the last two on a third. The expected text starts by hand because the line helper
             // justifies to the left.
             g.valueCount = 14;
             return cardOf(g);
         },
         "PBAR           4       5" + line({"1.0000", "2.0000", "3.0000", "4.0000"}) +
             line({"", "5.0000", "6.0000", "7.0000", "8.0000", "9.0000", "10.0000", "11.0000", "12.0000"}) +
             line({"", "13.0000", "14.0000"})},
        {"PBAR with five values",
         [] {
             zlFemGroupBar g;
             g.propertyId = 4;
             g.setMaterialId(5);
             g.reals[0] = 1.0f;
             g.reals[4] = 0.5f;
             // The count ends the card after the fifth value, which opens the second line. The
             // three zeros before it lie within the count and come out blank.
             g.valueCount = 5;
             return cardOf(g);
         },
         "PBAR           4       5" + line({"1.0000", "", "", ""}) + line({"", "0.5000"})},
        {"PBUSH",
         [] {
             zlFemGroupBush g;
             g.propertyId = 3;
             // Six stiffnesses stand on the K line and four recovery values on the RCV line. The
             // first value is 0 and is written as 0.0000, so on this card a zero is not a blank.
             for (int i = 0; i < 10; ++i)
                 g.reals[i] = float(i);
             return cardOf(g);
         },
         line({"PBUSH", "3", "K", "0.0000", "1.0000", "2.0000", "3.0000", "4.0000", "5.0000"}) +
             line({"", "", "RCV", "6.0000", "7.0000", "8.0000", "9.0000"})},
        // Read from a deck and written back: what the deck left out stays out.
        {"PBUSH read without its recovery line",
         [] {
             // The reading has to record how far the card went: the object built by hand above
             // writes its RCV line, this one must stop after K.
             zlFemGroupBush g;
             EXPECT_TRUE(
                 g.setFromPropertyCard(*zlTestCard({"PBUSH", "3", "K", "1.", "2.", "3.", "4.", "5.", "6."})));
             return cardOf(g);
         },
         line({"PBUSH", "3", "K", "1.0000", "2.0000", "3.0000", "4.0000", "5.0000", "6.0000"})},
        {"PBUSH read with part of its recovery line",
         [] {
             // The list has no entry for field 1 of the continuation, so the empty text before RCV
             // is its field 2. The gaps before 0.5 and 2. must come back as blanks and not as
             // 0.0000, so a blank has to be kept apart from a zero.
             zlFemGroupBush g;
             EXPECT_TRUE(g.setFromPropertyCard(*zlTestCard(
                 {"PBUSH", "3", "K", "1.", "2.", "3.", "4.", "5.", "6.", "", "RCV", "", "0.5", "", "2."})));
             return cardOf(g);
         },
         line({"PBUSH", "3", "K", "1.0000", "2.0000", "3.0000", "4.0000", "5.0000", "6.0000"}) +
             line({"", "", "RCV", "", "0.5000", "", "2.0000"})},
        {"PBEAM and PFAST write nothing",
         [] {
             zlFemGroupBeam b;
             zlFemGroupFast f;
             b.propertyId = f.propertyId = 1;
             return cardOf(b) + cardOf(f);
         },
         ""},
    });
}

TEST(FemCardWriters, MaterialsInLargeFields)
{
    // Pads a text to the 16 columns of a large field.
    const auto f16 = [](const QString& s) { return s.leftJustified(16); };
    checkCases({
        {"MAT1",
         [] {
             zlFemMaterial1 m;
             m.materialId = 3;
             // Seven digits and a signed exponent without the letter E: 2.1e11 becomes 2.100000+11
             // and 0.3 becomes 3.000000-01. The fourth value is unset, but its line is still
             // written as a blank field.
             m.setValue(0, 2.1e11f);
             m.setValue(1, 8.0e10f);
             m.setValue(2, 0.3f);
             return cardOf(m);
         },
         "MAT1*   " + f16("3") + f16("2.100000+11") + f16("8.000000+10") + f16("3.000000-01") +
             "\r\n*       " + f16("") + "\r\n"},
        {"MAT8 with a zero value and a tiny one",
         [] {
             zlFemMaterial8 m;
             m.materialId = 12;
             for (int i = 0; i < 7; ++i)
                 m.setValue(i, float(i + 1));
             // Both a plain 0 and 1e-26 are written as blanks, so a value this small is treated as
             // not given. The fields after the zero keep their places.
             m.setValue(1, 0.0f);
             m.setValue(6, 1e-26f);
             return cardOf(m);
         },
         "MAT8*   " + f16("12") + f16("1.000000+00") + f16("") + f16("3.000000+00") + "\r\n*       " +
             f16("4.000000+00") + f16("5.000000+00") + f16("6.000000+00") + f16("") + "\r\n"},
    });
    // A MAT9 holds 22 values: MID and 3 on the first line, then five lines of at most four.
    zlFemMaterial9 m9;
    m9.materialId = 1;
    const QStringList lines = cardOf(m9).split("\r\n");
    // MID and 22 values make 23 fields, which at four to a line fill five lines and three fields
    // of a sixth. The seventh piece is the empty text after the final line end.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "MAT9*   " + f16("1") + QString(48, ' '));
    EXPECT_EQ(lines[5], "*       " + QString(48, ' '));
    EXPECT_EQ(lines[6], QString());
    zlFemMaterial2 m2;
    EXPECT_TRUE(cardOf(m2).startsWith("MAT2*   "));
}

TEST(FemCardWriters, Connectors)
{
    checkCases({
        {"MPC with two terms",
         [] {
             zlFemConnectorMPC c;
             c.id = 7;
             c.terms = {{1, 3}, {2, 3}};
             // Two terms of three fields fill the first line up to field 8. The next line is
             // opened with two blank fields although no term follows.
             c.coefficients = {1.0f, -1.0f};
             return cardOf(c);
         },
         line({"MPC", "7", "1", "3", "1.0000", "2", "3", "-1.0000"}) + line({"", ""})},
        {"MPC with three terms",
         [] {
             zlFemConnectorMPC c;
             c.id = 7;
             c.terms = {{1, 3}, {2, 3}, {10, 123}};
             // A further term starts in field 3 of the continuation, so field 2 stays blank and
             // terms line up in the same columns on both lines.
             c.coefficients = {1.0f, -1.0f, 0.5f};
             return cardOf(c);
         },
         line({"MPC", "7", "1", "3", "1.0000", "2", "3", "-1.0000"}) + line({"", "", "10", "123", "0.5000"})},
        {"RBE2 with five grids",
         [] {
             zlFemConnectorRBE2 c;
             c.id = 5;
             c.independent = {10, 123};
             // The first line has room for five grids after the id, GN and CM. Exactly five fill
             // it, and no empty continuation may follow.
             c.dependentGrids = {11, 12, 13, 14, 15};
             return cardOf(c);
         },
         line({"RBE2", "5", "10", "123", "11", "12", "13", "14", "15"})},
        {"RBE2 with six grids",
         [] {
             zlFemConnectorRBE2 c;
             c.id = 5;
             c.independent = {10, 123};
             // The sixth grid is the first to need a second line, where grids start in field 2.
             c.dependentGrids = {11, 12, 13, 14, 15, 16};
             return cardOf(c);
         },
         line({"RBE2", "5", "10", "123", "11", "12", "13", "14", "15"}) + line({"", "16"})},
        {"RBE2 with fourteen grids",
         [] {
             zlFemConnectorRBE2 c;
             c.id = 5;
             c.independent = {10, 123};
             // Fourteen grids split into 5, 8 and 1: a continuation carries eight.
             for (int g = 1; g <= 14; ++g)
                 c.dependentGrids.push_back(g);
             return cardOf(c);
         },
         line({"RBE2", "5", "10", "123", "1", "2", "3", "4", "5"}) +
             line({"", "6", "7", "8", "9", "10", "11", "12", "13"}) + line({"", "14"})},
        {"RBE1 with four independent pairs and UM",
         [] {
             zlFemConnectorRBE1 c;
             c.id = 1;
             // Three pairs fit on the first line, up to field 8, and the fourth moves to field 3
             // of the next. The dependent pairs start on a line of their own behind the word UM.
             c.independent = {{10, 123}, {11, 456}, {12, 1}, {13, 2}};
             c.dependent = {{20, 123}};
             return cardOf(c);
         },
         line({"RBE1", "1", "10", "123", "11", "456", "12", "1"}) + line({"", "", "13", "2"}) +
             line({"", "UM", "20", "123"})},
        {"RBE3 with two weight groups and UM",
         [] {
             zlFemConnectorRBE3 c;
             c.id = 5;
             c.reference = {100, 123456};
             c.weightGroups.resize(2);
             c.weightGroups[0] = {1.0f, 123, {1, 2, 3}};
             // Groups run on without a break: the third grid of the first group opens the second
             // line and the weight 0.5 follows at once. The five grids of this group end exactly
             // in field 9, and in that case a blank line comes before UM.
             c.weightGroups[1] = {0.5f, 123, {4, 5, 6, 7, 8}};
             c.dependent = {{100, 4}};
             return cardOf(c);
         },
         line({"RBE3", "5", "", "100", "123456", "1.0000", "123", "1", "2"}) +
             line({"", "3", "0.5000", "123", "4", "5", "6", "7", "8"}) + line({""}) +
             line({"", "UM", "100", "4"})},
    });
}

// An MPC card written and parsed again gives the same terms and coefficients.
TEST(FemCardWriters, MpcReadsBack)
{
    zlFemConnectorMPC source;
    source.id = 31;
    // Seven terms at two to a line need four lines, the last with a single term. A component of 0
    // and the five-digit grid 60000 are among them.
    source.terms = {{1, 3}, {2, 3}, {17, 123456}, {4, 0}, {5, 12}, {60000, 6}, {7, 1}};
    // These values have few digits and are exact in a float, so the comparison below can ask for
    // equality. With four decimals 1234.5 would take nine characters, one more than the field, so
    // it needs a shorter text.
    source.coefficients = {1.0f, -1.0f, 0.25f, -2.125f, 3.0f, 1234.5f, -0.0625f};
    QByteArray text;
    ASSERT_TRUE(source.writeCard(text));

    // The field texts of the record: line 1 fields 1..9, continuation lines fields 2..9.
    QStringList texts;
    // Drops the empty piece after the last line end. A continuation made of blanks is not empty
    // and would be kept.
    const QStringList lines = QString::fromLatin1(text).split("\r\n", Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i) {
        // Padding to nine fields of eight columns gives a shortened line its blank fields back, so
        // the position of a text in the list still tells its column.
        const QString padded = lines[i].leftJustified(72);
        for (int f = (i == 0 ? 0 : 1); f < 9; ++f)
            texts << padded.mid(8 * f, 8).trimmed();
    }
    // The four lines give 9 + 3 * 8 = 33 texts, and the last coefficient is the 29th. The four
    // blanks after it are not part of the card; blanks between terms stay.
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();

    std::unique_ptr<zlBdfElementAbstract> card = zlTestCard(texts);
    ASSERT_TRUE(card);
    zlFemConnectorMPC back;
    ASSERT_TRUE(back.setFromCard(*card));
    EXPECT_EQ(back.id, 31);
    // Must hold before the loop, which indexes the terms and coefficients read back by the size of
    // the source.
    ASSERT_EQ(back.terms.size(), source.terms.size());
    for (size_t i = 0; i < source.terms.size(); ++i) {
        EXPECT_EQ(back.terms[i].grid, source.terms[i].grid) << i;
        EXPECT_EQ(back.terms[i].component, source.terms[i].component) << i;
        EXPECT_EQ(back.coefficients[i], source.coefficients[i]) << i;
    }
}

// Finite elements: accepted and rejected cards, type codes, node counts and components.
#include "card_builder.h"
#include "fem/fem_element.h"
#include "qt_print.h"

#include <gtest/gtest.h>

namespace
{

// An empty vector gives an empty string, so an element without further nodes shows "m:" with
// nothing after it.
QString list(const std::vector<int32_t>& v)
{
    QStringList parts;
    for (int x : v)
        parts << QString::number(x);
    return parts.join(',');
}

// A bare pointer carries no length, so the caller passes the count. QString::number keeps six
// significant digits by default, which lets a float read from "0.1" print as 0.1 and match the
// expected text.
QString list(const float* v, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QString::number(v[i]);
    return parts.join(',');
}

// The stored fields of an element as one line.
QString summary(const zlFemElement& e)
{
    // This part is common to all elements. Blank further nodes are stored as 0 and keep their
    // place: the CPENTA row with a blank and then 9 prints m:0,9 followed by seven zeros.
    QString s = QString("E%1 P%2 n:%3 m:%4")
                    .arg(e.elementId)
                    .arg(e.propertyId)
                    .arg(list(e.corners))
                    .arg(list(e.further));
    // Only as many thicknesses as the shell has corners are printed: three for CTRIA6, four for
    // CQUAD8, whatever the number of further nodes.
    if (auto* shell = dynamic_cast<const zlFemElement2D*>(&e))
        s += QString(" t:%1 mcid:%2 theta:%3 z:%4 tf:%5")
                 .arg(list(shell->thickness.data(), shell->cornerCount()))
                 .arg(shell->mcid)
                 .arg(shell->theta)
                 .arg(shell->zoffs)
                 .arg(shell->tflag);
    // The list length and the value count are printed beside the lists themselves, so a wrong
    // count shows up even when the stored values are right.
    if (auto* line = dynamic_cast<const zlFemElement1D*>(&e))
        s += QString(" g0:%1 x:%2 k:%3 list:%4 vc:%5 v:%6")
                 .arg(line->g0)
                 .arg(list(line->x, 3))
                 .arg(line->listLength)
                 .arg(list(line->list))
                 .arg(line->valueCount)
                 .arg(list(line->values, 6));
    // A fastener prints no bar or shell part; its n: entries are 0,0 in the rows that locate it by
    // a point instead of by two grids.
    if (auto* fast = dynamic_cast<const zlFemElementFast*>(&e))
        s += QString(" gs:%1 p:%2 %3 ids:%4,%5")
                 .arg(fast->gs)
                 .arg(list(fast->piercing, 3))
                 .arg(fast->connection)
                 .arg(fast->ida)
                 .arg(fast->idb);
    return s;
}

} // namespace

TEST(FemElement, AcceptRejectTable)
{
    struct Case {
        // Entries are positional, with the card name at 0, so a blank must stay in the list to
        // keep the later entries in place. In the CQUAD4 row with thicknesses, three blanks after
        // the corners put TFLAG at 10 and the first thickness at 11.
        QStringList card;
        bool accepted;
        const char* stored; // checked when accepted
    };
    // A corner may not be blank, 0 or a repeat of another node, and the repeat check also covers
    // further nodes. For shells, one entry serves two fields: "7" has no decimal point and is
    // stored as mcid, while "30.0" is stored as theta and leaves mcid at -1. For bars, a blank pin
    // entry is stored as -1 but "0" as 0, and "17" and "10" are refused. The value count is the
    // position of the last value given, so a lone "2." in the sixth place gives vc:6.
    const Case cases[] = {
        // Common fill.
        {{"CROD", "3", "4", "7", "8"}, true, "E3 P4 n:7,8 m:"},
        {{"CROD", "0", "4", "7", "8"}, false, ""},
        {{"CROD", "3", "", "7", "8"}, false, ""},
        {{"CROD", "3", "4", "7"}, false, ""}, // blank G2
        {{"CROD", "3", "4", "7", "7"}, false, ""},
        {{"CROD", "3", "4", "0", "8"}, false, ""},                 // an id missing from the GRID table
        {{"CQUAD4", "1", "2", "10", "11", "10", "13"}, false, ""}, // G3 = G1
        {{"CTETRA", "1", "2", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         true,
         "E1 P2 n:1,2,3,4 m:5,6,7,8,9,10"},
        {{"CTETRA", "1", "2", "1", "2", "3", "4", "5", "6", "2"}, false, ""}, // G7 = G2
        {{"CTETRA", "1", "2", "1", "2", "3", "4", "5", "", "5"}, false, ""},  // G7 = G5
        {{"CHEXA", "1", "2", "1", "2", "3", "4", "5", "6", "7", "8"},
         true,
         "E1 P2 n:1,2,3,4,5,6,7,8 m:0,0,0,0,0,0,0,0,0,0,0,0"},
        {{"CPENTA", "1", "2", "1", "2", "3", "4", "5", "6", "", "9"},
         true,
         "E1 P2 n:1,2,3,4,5,6 m:0,9,0,0,0,0,0,0,0"},
        // Shells.
        {{"CTRIA6", "1", "2", "1", "2", "3", "4", "", "6"},
         true,
         "E1 P2 n:1,2,3 m:4,0,6 t:0,0,0 mcid:-1 theta:0 z:0 tf:-1"},
        {{"CTRIA3", "1", "2", "1", "2", "3", "7"}, true, "E1 P2 n:1,2,3 m: t:0,0,0 mcid:7 theta:0 z:0 tf:-1"},
        {{"CTRIA3", "1", "2", "1", "2", "3", "30.0", "0.5"},
         true,
         "E1 P2 n:1,2,3 m: t:0,0,0 mcid:-1 theta:30 z:0.5 tf:-1"},
        {{"CQUAD4", "1", "2", "1", "2", "3", "4", "", "", "", "1", "0.1", "0.2", "", "0.4"},
         true,
         "E1 P2 n:1,2,3,4 m: t:0.1,0.2,0,0.4 mcid:-1 theta:0 z:0 tf:1"},
        {{"CQUAD4", "1", "2", "1", "2", "3", "4", "", "", "", "2"}, false, ""}, // TFLAG 2
        {{"CQUAD4", "1", "2", "1", "2", "3", "4", "", "", "", "", "-0.1"}, false, ""},
        {{"CTRIA6", "1", "2", "1", "2", "3", "", "", "", "45.", "1.5", "1.", "2.", "3.", "0"},
         true,
         "E1 P2 n:1,2,3 m:0,0,0 t:1,2,3 mcid:-1 theta:45 z:1.5 tf:0"},
        {{"CQUAD8", "1", "2", "1", "2", "3", "4", "5", "", "", "", "1.", "1.", "1.", "1.", "3", "-0.5", "1"},
         true,
         "E1 P2 n:1,2,3,4 m:5,0,0,0 t:1,1,1,1 mcid:3 theta:0 z:-0.5 tf:1"},
        // Bars.
        {{"CBAR", "1", "2", "1", "2", "0.", "1.", "0.", "", "1234", "0", "", "0.5", "", "", "", ""},
         true,
         "E1 P2 n:1,2 m: g0:-1 x:0,1,0 k:2 list:1234,0 vc:2 v:0,0.5,0,0,0,0"},
        {{"CBAR", "1", "2", "1", "2", "0.", "1.", "0.", "", "17"}, false, ""},
        {{"CBAR", "1", "2", "1", "2", "0.", "1.", "0.", "", "10"}, false, ""},
        {{"CBAR", "1", "2", "1", "2", "0.", "1.", "0.", "", "", "1"},
         true,
         "E1 P2 n:1,2 m: g0:-1 x:0,1,0 k:2 list:-1,1 vc:0 v:0,0,0,0,0,0"},
        {{"CBAR", "1", "2", "1", "2", "1"}, false, ""}, // G0 = GA
        {{"CBAR", "1", "2", "1", "2", "0"}, false, ""},
        {{"CBAR", "1", "2", "1", "2", "9", "", "", "", "", "", "", "", "", "", "", "2."},
         true,
         "E1 P2 n:1,2 m: g0:9 x:0,0,0 k:2 list:-1,-1 vc:6 v:0,0,0,0,0,2"},
        {{"CBEAM", "1", "2", "1", "2", "3", "", "", "", "", "", "", "", "", "", "", "", "5", "6"},
         true,
         "E1 P2 n:1,2 m: g0:3 x:0,0,0 k:4 list:-1,-1,5,6 vc:0 v:0,0,0,0,0,0"},
        {{"CBEAM", "1", "2", "1", "2", "3", "", "", "", "", "", "", "", "", "", "", "", "5", "0"}, false, ""},
        // Bushes.
        {{"CBUSH", "1", "2", "1", "2", "1.0"},
         true,
         "E1 P2 n:1,2 m: g0:-10 x:1,0,0 k:2 list:-1,-1 vc:1 v:0,0,0,0,0,0"},
        {{"CBUSH", "1", "2", "1", "2", "1.", "0.", "0.", "", "", "5"}, false, ""}, // OCID 5
        {{"CBUSH", "1", "2", "1", "2", "1.", "0.", "0.", "2.5"}, false, ""},       // real CID
        {{"CBUSH", "1", "2", "1", "2", "1.", "0.", "0.", "3", "0.5", "0", "1.", "", "3."},
         true,
         "E1 P2 n:1,2 m: g0:-1 x:1,0,0 k:2 list:3,0 vc:4 v:0.5,1,0,3,0,0"},
        {{"CBUSH", "1", "2", "1", "2", "7", "", "", "", "", "-1"},
         true,
         "E1 P2 n:1,2 m: g0:7 x:0,0,0 k:2 list:-1,-1 vc:1 v:0,0,0,0,0,0"},
        // Fasteners.
        {{"CFAST", "1", "2", "PROP", "3", "4", "", "5", "6"},
         true,
         "E1 P2 n:5,6 m: gs:-1 p:0,0,0 PROP ids:3,4"},
        {{"CFAST", "1", "2", "ELEM", "3", "4", "7", "", "", "1.", "2.", "3."},
         true,
         "E1 P2 n:0,0 m: gs:0 p:1,2,3 ELEM ids:3,4"},
        {{"CFAST", "1", "2", "ELEM", "3", "4", "", "", "", "", "2."},
         true,
         "E1 P2 n:0,0 m: gs:0 p:0,2,0 ELEM ids:3,4"},
        {{"CFAST", "1", "2", "PROPX", "3", "4"}, false, ""},
        {{"CFAST", "1", "2", "prop", "3", "4"}, false, ""},
        {{"CFAST", "1", "2", "PROP", "3", "3"}, false, ""},
        {{"CFAST", "1", "2", "PROP", "3", "4", "0"}, false, ""},
    };
    // Two bush and fastener results are easy to misread. A bush without any values still reports
    // vc:1, unlike a bar, which reports 0. A fastener given a point stores gs 0 even when the card
    // names grid 7, and blank coordinates of that point become 0.
    for (const Case& c : cases) {
        // The trace prints the card with a failure, which is the only way to tell which row of the
        // loop it came from.
        SCOPED_TRACE(c.card.join(',').toStdString());
        auto card = zlTestCard(c.card);
        ASSERT_TRUE(card);
        std::unique_ptr<zlFemElement> element = zlFemCreateElement(card->type());
        ASSERT_TRUE(element);
        // This is an assertion that ends the test, so the summary below is never read from an
        // element whose fill went differently than expected. What a refused fill leaves in the
        // element is not checked.
        ASSERT_EQ(element->setFromCard(*card), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(summary(*element), QString(c.stored));
        }
    }
}

TEST(FemElement, TypeCodesAndNodeCounts)
{
    // The two counts are separate: a ten-node CTETRA has 4 corners and 6 further nodes, and a
    // CHEXA has 8 and 12, which makes 20.
    struct Case {
        zlBdfCardType card;
        int type, corners, further;
    };
    // The codes run from 0 to 11 without gaps. Their order is not that of the enumerators or of
    // the node counts, so a new element needs its own row rather than a derived number.
    const Case cases[] = {
        {zlBdfCardType::Tria3, 0, 3, 0}, {zlBdfCardType::Quad4, 1, 4, 0}, {zlBdfCardType::Tria6, 2, 3, 3},
        {zlBdfCardType::Quad8, 3, 4, 4}, {zlBdfCardType::Tetra, 4, 4, 6}, {zlBdfCardType::Penta, 5, 6, 9},
        {zlBdfCardType::Hexa, 6, 8, 12}, {zlBdfCardType::Rod, 7, 2, 0},   {zlBdfCardType::Bar, 8, 2, 0},
        {zlBdfCardType::Beam, 9, 2, 0},  {zlBdfCardType::Fast, 10, 2, 0}, {zlBdfCardType::Bush, 11, 2, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<zlFemElement> e = zlFemCreateElement(c.card);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->typeCode, c.type);
        EXPECT_EQ(e->cornerCount(), c.corners);
        EXPECT_EQ(e->furtherCount(), c.further);
        // A fresh element that has not been filled carries -1 as its id, which no accepted card in
        // these tests produces.
        EXPECT_EQ(e->elementId, -1);
        EXPECT_EQ(e->reserved[0], -1);
    }
    // Nodes and properties are not elements, so the factory returns an empty pointer for them
    // instead of a default class.
    EXPECT_FALSE(zlFemCreateElement(zlBdfCardType::Grid));
    EXPECT_FALSE(zlFemCreateElement(zlBdfCardType::PShell));
}

TEST(FemElement, NodesAndComponents)
{
    struct Case {
        QStringList card;
        bool accepted;
        float x, y, z;
        // The mask has one bit per component digit, where digit d sets the value 2 to the power d
        // - 1. Components 135 therefore give 1 + 4 + 16 = 21.
        int components;
    };
    // Blank coordinates count as 0. A blank or 0 in the third entry is accepted but 2 is refused,
    // and so are a component digit above 6 and a grid id of 0.
    const Case cases[] = {
        {{"GRID", "5", "", "1.5", "", "-2."}, true, 1.5f, 0.0f, -2.0f, 0},
        {{"GRID", "5", "0", "1.", "2.", "3.", "", "135"}, true, 1.0f, 2.0f, 3.0f, 21},
        {{"GRID", "5", "2", "1.", "2.", "3."}, false, 0, 0, 0, 0},
        {{"GRID", "5", "", "1.", "2.", "3.", "", "17"}, false, 0, 0, 0, 0},
        {{"GRID", "0", "", "1."}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.join(',').toStdString());
        auto card = zlTestCard(c.card);
        zlBdfNode node;
        ASSERT_EQ(node.setFromCard(*card), c.accepted);
        if (c.accepted) {
            // The id is fixed here because the accepted rows all use grid 5; a row with another id
            // would need its own column.
            EXPECT_EQ(node.id, 5);
            // Exact comparison works because the coordinates in the table, such as 1.5 and -2,
            // have exact float values. A value like 0.1 would have to be written as a float in the
            // row too.
            EXPECT_EQ(node.x, c.x);
            EXPECT_EQ(node.y, c.y);
            EXPECT_EQ(node.z, c.z);
            EXPECT_EQ(node.components, c.components);
        }
    }

    zlBdfNode node;
    // Digits arrive as characters and in any order. 6 sets 32 and 1 sets 1, and the refused 0 and
    // 7 must leave the mask alone, so the sum stays 33.
    EXPECT_TRUE(node.addComponent('6'));
    EXPECT_TRUE(node.addComponent('1'));
    EXPECT_FALSE(node.addComponent('0'));
    EXPECT_FALSE(node.addComponent('7'));
    EXPECT_EQ(node.components, 33);

    // An empty string and a lone 0 both pass, as does any of the listed runs of digits from 1 to
    // 6.
    for (const char* good : {"", "0", "1", "6", "123", "123456", "16"})
        EXPECT_TRUE(zlIsComponentString(good)) << good;
    // A 0 next to other digits is refused wherever it stands, as in 01 and 120. A single wrong
    // character, even a blank in the middle, spoils the whole string.
    for (const char* bad : {"7", "x", "1a", "01", "120", "1 2", "a23"})
        EXPECT_FALSE(zlIsComponentString(bad)) << bad;
}

// List cards of bulk data: parsing, layout, members and renumbering.
#include "fem/bdf_list_cards.h"
#include "qt_print.h"

#include <gtest/gtest.h>

namespace
{

QStringList fieldTexts(const zlBdfElementAbstract& card)
{
    QStringList texts;
    for (const zlBdfField* f : card.fields())
        texts << f->toText();
    return texts;
}

} // namespace

// Each row: the record's texts, whether the parse takes it, and the field list it lays out
// (the card's lines of eight data fields, with blank positions where field 9 and the next
// line's field 2 fall).
TEST(BdfListCards, ParseAndLayout)
{
    struct Case {
        QStringList texts;
        bool ok;
        QStringList fields;
    };
    const Case cases[] = {
        // RBE2: the last text is a grid, or ALPHA.
        {{"RBE2", "9", "100", "123456", "101", "102"}, true, {"9", "100", "123456", "101", "102"}},
        {{"RBE2", "9", "100", "123456", "101", "1.0E-5"}, true, {"9", "100", "123456", "101", "1e-05"}},
        {{"RBE2", "9", "100", "123456"}, false, {}},
        {{"RBE2", "9", "100", "123456", "101", "102", "103", "104", "105", "", "106"},
         true,
         {"9", "100", "123456", "101", "102", "103", "104", "105", "106"}},
        {{"RBE2", "9", "100", "123456", "x", "102"}, false, {}},
        {{"RBE2", "9", "100", "123456", "101", "x"}, false, {}},
        // RBE1: two pairs on the first line, "UM" in field 2 of the second.
        {{"RBE1", "1", "10", "123", "11", "456", "", "", "", "UM", "20", "123", "21", "456"},
         true,
         {"1", "10", "123", "11", "456", "", "", "", "UM", "20", "123", "21", "456"}},
        // RBE1: four pairs over two lines, four dependent pairs over two lines, ALPHA.
        {{"RBE1", "2", "1",  "1", "2",   "2", "3",   "3", "",    "", "4", "4", "",    "",    "",
          "",     "",  "UM", "5", "123", "6", "123", "7", "123", "", "",  "8", "123", "1.-4"},
         true,
         {"2", "1", "1",  "2", "2",   "3", "3",   "",  "",    "4", "4", "",  "",    "",
          "",  "",  "UM", "5", "123", "6", "123", "7", "123", "",  "",  "8", "123", "0.0001"}},
        // RBE1: independent pairs only.
        {{"RBE1", "3", "10", "123", "11", "456"}, true, {"3", "10", "123", "11", "456", "", "", ""}},
        {{"RBE1", "1", "10", "123", "11", "456", "", "", "", "UX", "20", "123"}, false, {}},
        {{"RBE1", "1", "10", "123", "11"}, false, {}}, // the last text is a GN
        {{"RBE1", "1", "10", "123", "11", "456", "", "", "", "UM", "20", "123", "x", "1"}, false, {}},
        {{"RBE1", "1", "10", "123", "", "", "", "", "7"}, false, {}}, // field 9 not empty
        // RBE3: two weight groups.
        {{"RBE3", "5", "", "100", "123456", "1.0", "123", "1", "2", "3", "0.5", "123", "4"},
         true,
         {"5", "", "100", "123456", "1.", "123", "1", "2", "3", "0.5", "123", "4"}},
        // RBE3: a blank grid inside a group, kept in place.
        {{"RBE3", "7", "", "100", "123", "1.0", "123", "1", "", "3"},
         true,
         {"7", "", "100", "123", "1.", "123", "1", "", "3"}},
        // RBE3: "UM" pairs, filler to the end of the line, then "ALPHA".
        {{"RBE3", "6", "", "100", "123", "1.0", "123", "1", "2", "UM", "10", "1", "11", "2", "ALPHA", "1.-5"},
         true,
         {"6", "", "100", "123", "1.", "123", "1", "2", "UM", "10", "1", "11", "2", "", "", "", "ALPHA",
          "1e-05"}},
        // RBE3: a trailing weight without a group is dropped.
        {{"RBE3", "7", "", "100", "123", "1.0", "123", "1", "2", "0.5"},
         true,
         {"7", "", "100", "123", "1.", "123", "1", "2"}},
        {{"RBE3", "7", "", "100", "123", "1.0", "123", "1", "ALPHA", "1.-5"}, false, {}}, // no "UM" part
        {{"RBE3", "7", "", "100", "123", "1.0", "123"}, false, {}},
        // SPC1: a range or a list of grids.
        {{"SPC1", "3", "123", "10", "THRU", "20"}, true, {"3", "123", "10", "THRU", "20"}},
        {{"SPC1", "3", "123", "10", "THRU", "20", "30"}, false, {}},
        {{"SPC1", "3", "123", "10", "11", "12"}, true, {"3", "123", "10", "11", "12"}},
        {{"SPC1", "3", "0", "5", "", "6"}, true, {"3", "0", "5", "6"}},
        // SPC1 ranges are checked before anything expands them.
        {{"SPC1", "3", "123", "20", "THRU", "10"}, false, {}},
        {{"SPC1", "3", "123", "1", "THRU", "2000000000"}, false, {}},
        {{"SPC1", "3", "123", "", "THRU", "10"}, false, {}},
        {{"SPC1", "3", "123", "0", "THRU", "10"}, false, {}},
        // MPC triples, the second line starting in field 3.
        {{"MPC", "7", "1", "3", "1.0", "2", "3", "-1.0"}, true, {"7", "1", "3", "1.", "2", "3", "-1."}},
        {{"MPC", "7", "1", "3", "1.0", "2", "3", "-1.0", "", "", "4", "1", "2.5"},
         true,
         {"7", "1", "3", "1.", "2", "3", "-1.", "4", "1", "2.5"}},
        {{"MPC", "5", "10", "3", "1.0", "11", "3", "-1.0", "x"}, false, {}},
        {{"MPC", "5", "10", "3", "1.0", "11", "3", "-1.0", "", "x"}, false, {}},
        {{"MPC", "7", "1", "3", "", "2", "3", "1."}, true, {"7", "1", "3", "0.", "2", "3", "1."}},
        {{"MPC", "7", "1", "3", "1.", "2"}, true, {"7", "1", "3", "1.", "2"}},
        {{"MPC", "7", "", "3", "1."}, false, {}},
        {{"MPC", "7", "1", "3", "1.5D0"}, false, {}},
        {{"MPC", "7", "1"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(',').toStdString());
        std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(c.texts.at(0));
        ASSERT_TRUE(card);
        ASSERT_EQ(card->parseFields(c.texts), c.ok);
        if (c.ok) {
            EXPECT_EQ(fieldTexts(*card), c.fields);
        }
    }
}

TEST(BdfListCards, Members)
{
    zlBdfElementRBE2 rbe2;
    ASSERT_TRUE(rbe2.parseFields({"RBE2", "9", "100", "123456", "101", "1.0E-5"}));
    ASSERT_EQ(rbe2.gm.size(), 1u);
    EXPECT_EQ(rbe2.gm[0].value, 101);
    EXPECT_EQ(rbe2.alpha.value, 1.0e-5f);
    EXPECT_EQ(rbe2.intAt(1), 100);
    EXPECT_EQ(rbe2.textAt(2), QString("123456"));
    // RBE2 and RBE3 keep every text in their record text, the others the first nine.
    EXPECT_EQ(rbe2.recordText(), QString("RBE2     9        100      123456   101      1.0E-5   "));

    zlBdfElementRBE3 rbe3;
    ASSERT_TRUE(
        rbe3.parseFields({"RBE3", "5", "", "100", "123456", "1.0", "123", "1", "2", "3", "0.5", "123", "4"}));
    ASSERT_EQ(rbe3.groups.size(), 2u);
    EXPECT_EQ(rbe3.groups[1]->wt.value, 0.5f);
    EXPECT_EQ(rbe3.groups[1]->c.text, QString("123"));
    ASSERT_EQ(rbe3.groups[1]->grids.size(), 1u);
    EXPECT_EQ(rbe3.groups[1]->grids[0].value, 4);
    EXPECT_EQ(rbe3.recordText().size(), 13 * 9);

    zlBdfElementSpc1 range, list;
    ASSERT_TRUE(range.parseFields({"SPC1", "3", "123", "10", "THRU", "20"}));
    ASSERT_TRUE(list.parseFields({"SPC1", "3", "123", "10", "11", "12"}));
    EXPECT_TRUE(range.isRange());
    EXPECT_FALSE(list.isRange());
    EXPECT_EQ(list.grids.size(), 3u);

    zlBdfElementMpc mpc;
    ASSERT_TRUE(
        mpc.parseFields({"MPC", "7", "1", "3", "1.0", "2", "3", "-1.0", "", "", "4", "1", "2.5", "5", "1"}));
    EXPECT_EQ(mpc.g.size(), 4u);
    EXPECT_EQ(mpc.c.size(), 4u);
    EXPECT_EQ(mpc.a.size(), 3u);
    EXPECT_EQ(mpc.a[2].value, 2.5f);
}

// The list cards renumber only their grids; blank grids stay blank. SPC1 and MPC look a grid up
// among the scalar points when its component is empty or "0".
TEST(BdfListCards, Renumbering)
{
    const zlBdfIdTable grids = {{10, 0}, {20, 1}, {30, 2}};
    const zlBdfIdTable points = {{7, 5}, {8, 6}};
    struct Case {
        QStringList texts;
        bool gridList;
        QStringList fields;
    };
    const Case cases[] = {
        {{"RBE3", "7", "", "30", "123", "1.0", "123", "10", "", "25", "UM", "20", "1"},
         false,
         {"7", "", "3", "123", "1.", "123", "1", "", "0", "UM", "2", "1", "", "", "", "", ""}},
        {{"RBE2", "9", "20", "123", "10", "30", "1.-5"}, false, {"9", "2", "123", "1", "3", "1e-05"}},
        {{"RBE1", "1", "10", "123", "", "", "30", "1", "", "UM", "20", "1"},
         false,
         {"1", "1", "123", "", "", "3", "1", "", "UM", "2", "1"}},
        {{"SPC1", "3", "0", "7", "8"}, true, {"3", "0", "6", "7"}},
        {{"SPC1", "3", "", "7", "10"}, true, {"3", "", "6", "0"}},
        {{"SPC1", "3", "12", "10", "THRU", "30"}, true, {"3", "12", "1", "THRU", "3"}},
        {{"MPC", "7", "10", "3", "1.", "7", "0", "-1.", "", "", "8", "", "1.", "20"},
         true,
         {"7", "1", "3", "1.", "6", "0", "-1.", "7", "", "1.", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.join(',').toStdString());
        std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(c.texts.at(0));
        ASSERT_TRUE(card->parseFields(c.texts));
        if (c.gridList) {
            card->renumberNodes(grids); // does nothing for these cards
            card->renumberGridList(grids, points);
        } else {
            card->renumberGridList(grids, points); // does nothing for these cards
            card->renumberNodes(grids);
        }
        EXPECT_EQ(fieldTexts(*card), c.fields);
    }
}

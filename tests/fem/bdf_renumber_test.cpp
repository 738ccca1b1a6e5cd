// Renumbering after reading: categories and id tables, scalar points, merging of equal materials
// and of equal properties of one part, property offsets, element ids, local grid positions and
// the property groups of each file. Expected ids are worked out by hand from the decks.
#include "deck_lines.h"
#include "fem/bdf_card_order.h"
#include "fem/bdf_reader.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Ids = std::vector<int>;

// Reads each text as one file and renumbers.
void readAndRenumber(zlBdfReader& reader, std::initializer_list<std::string> files)
{
    for (const std::string& text : files)
        ASSERT_TRUE(reader.read(QByteArray::fromStdString(text))) << reader.errorMessage().toStdString();
    ASSERT_TRUE(reader.renumber()) << reader.errorMessage().toStdString();
}

// Entry k of every card of a category list.
Ids column(const zlBdfReader& reader, int category, int k)
{
    Ids out;
    for (const zlBdfElementAbstract* card : reader.categoryList(category))
        out.push_back(card->intAt(k));
    return out;
}

Ids tableIds(const zlBdfReader& reader, int category)
{
    Ids out;
    for (const zlBdfIdPair& e : reader.idTable(category))
        out.push_back(e.id);
    return out;
}

Ids tablePositions(const zlBdfReader& reader, int category)
{
    Ids out;
    for (const zlBdfIdPair& e : reader.idTable(category))
        out.push_back(e.index);
    return out;
}

std::string grids(int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += line({"GRID", std::to_string(i).c_str(), "", "0.", "0.", "0."}) + "\n";
    return out;
}

TEST(BdfRenumber, GridsGetTheirPlaceInIdOrder)
{
    zlBdfReader reader;
    readAndRenumber(reader, {lines({line({"GRID", "30", "", "3."}), line({"GRID", "10", "", "1."}),
                                    line({"GRID", "20", "", "2."}), line({"PSHELL", "1", "1", ".1"}),
                                    line({"CQUAD4", "1", "1", "20", "25", "10", "30"})})});
    EXPECT_EQ(column(reader, zlSPEC_GRID, 0), Ids({1, 2, 3}));
    std::vector<float> x;
    for (const zlBdfElementAbstract* card : reader.categoryList(zlSPEC_GRID))
        x.push_back(card->realAt(2));
    EXPECT_EQ(x, std::vector<float>({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(tableIds(reader, zlSPEC_GRID), Ids({10, 20, 30}));
    EXPECT_EQ(tablePositions(reader, zlSPEC_GRID), Ids({0, 1, 2}));
    // Node 20 is the second grid, 25 names none, 10 the first, 30 the third.
    const zlBdfElementAbstract* quad = reader.categoryList(zlSPEC_ELEMENTS).at(0);
    EXPECT_EQ((Ids{quad->intAt(2), quad->intAt(3), quad->intAt(4), quad->intAt(5)}), Ids({2, 0, 1, 3}));
    // Categories without records have empty tables.
    EXPECT_TRUE(reader.idTable(zlSPEC_PSOLID).empty());
    EXPECT_TRUE(reader.categoryList(zlSPEC_MATERIALS).empty());
}

TEST(BdfRenumber, ScalarPointsExpandAndFollowTheGrids)
{
    struct Case {
        const char* label;
        std::string spoint;
        Ids ids; // as read, ascending
    };
    const Case cases[] = {
        {"range", line({"SPOINT", "7", "THRU", "10"}), {7, 8, 9, 10}},
        {"list", line({"SPOINT", "7", "9", "12"}), {7, 9, 12}},
        {"list up to the first blank", line({"SPOINT", "7", "9", "", "12"}), {7, 9}},
        {"range without an end", line({"SPOINT", "7", "THRU"}), {7}},
        {"single", line({"SPOINT", "3"}), {3}},
        {"blank first id", line({"SPOINT", "", "5"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zlBdfReader reader;
        readAndRenumber(reader, {grids(5) + c.spoint + "\n"});
        EXPECT_EQ(tableIds(reader, zlSPEC_POINT), c.ids);
        // Scalar points are numbered after the five grids: 6, 7, ...
        Ids expected;
        for (size_t i = 0; i < c.ids.size(); ++i)
            expected.push_back(static_cast<int>(6 + i));
        EXPECT_EQ(column(reader, zlSPEC_POINT, 0), expected);
        // The new cards belong to the records; the SPOINT card itself is in no list.
        EXPECT_EQ(reader.records().size(), 6 + c.ids.size());
    }
}

TEST(BdfRenumber, ScalarPointRangesThatCannotBeExpandedFail)
{
    // Below its first id, and more ids than a model can hold.
    struct Case {
        const char* last;
        const char* recordText;
    };
    const Case cases[] = {{"5", "SPOINT   7        THRU     5        "},
                          {"20000008", "SPOINT   7        THRU     20000008 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        zlBdfReader reader;
        ASSERT_TRUE(reader.read(
            QByteArray::fromStdString(grids(2) + lines({line({"SPOINT", "7", "THRU", c.last})}))));
        EXPECT_FALSE(reader.renumber());
        EXPECT_EQ(reader.errorMessage(), c.recordText);
    }
}

TEST(BdfRenumber, EqualMaterialsAreListedOnce)
{
    zlBdfReader reader;
    readAndRenumber(reader,
                    {lines({line({"MAT1", "9", "2.1+5", "", ".3"}), line({"MAT1", "5", "2.1+5", "", ".3"}),
                            line({"MAT1", "7", "7.0+4", "", ".3"}), line({"PSHELL", "1", "9", ".1"}),
                            line({"PSHELL", "2", "5", ".1", "7"}), line({"PSOLID", "3", "4"})})});
    // Ids 5 and 9 hold one content: listed once, as 5; 7 follows.
    EXPECT_EQ(column(reader, zlSPEC_MATERIALS, 0), Ids({1, 2}));
    EXPECT_EQ(tableIds(reader, zlSPEC_MATERIALS), Ids({5, 7, 9}));
    EXPECT_EQ(tablePositions(reader, zlSPEC_MATERIALS), Ids({0, 1, 0}));
    // PSHELL MID1 (entry 1) and MID2 (entry 3); PSOLID names a material that does not exist.
    EXPECT_EQ(column(reader, zlSPEC_PSHELL, 1), Ids({1, 1}));
    EXPECT_EQ(column(reader, zlSPEC_PSHELL, 3), Ids({zlBdfBlankInt, 2}));
    EXPECT_EQ(column(reader, zlSPEC_PSOLID, 1), Ids({0}));
}

TEST(BdfRenumber, EqualPropertiesMergeOnlyWithinAPart)
{
    const std::string shells = lines(
        {line({"PSHELL", "4", "1", ".1"}), line({"PSHELL", "8", "1", ".1"}), line({"PSHELL", "6", "1", ".2"}),
         line({"MAT1", "1", "2.1+5", "", ".3"}), line({"CQUAD4", "1", "8", "1", "2", "3", "4"}),
         line({"CQUAD4", "2", "6", "1", "2", "3", "4"})});
    struct Case {
        const char* label;
        std::string parts;
        Ids kept;      // PSHELL ids of the list after merging
        Ids positions; // table positions of ids 4, 6, 8
        Ids quadPids;  // property references of the two elements
    };
    const Case cases[] = {
        {"no parts", "", {1, 2, 3}, {0, 1, 2}, {3, 2}},
        {"4 and 8 in one part", "$PART 1 PSHELL 4 8\n", {1, 2}, {0, 1, 0}, {1, 2}},
        {"4 and 8 in two parts", "$PART 1 PSHELL 4\n$PART 2 PSHELL 8\n", {1, 2, 3}, {0, 1, 2}, {3, 2}},
        {"4 and 8 in no part, 6 in one", "$PART 1 PSHELL 6\n", {1, 2}, {0, 1, 0}, {1, 2}},
        {"first listing part wins", "$PART 1 PSHELL 4\n$PART 2 PSHELL 8 4\n", {1, 2, 3}, {0, 1, 2}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zlBdfReader reader;
        readAndRenumber(reader, {c.parts + shells});
        EXPECT_EQ(column(reader, zlSPEC_PSHELL, 0), c.kept);
        EXPECT_EQ(tablePositions(reader, zlSPEC_PSHELL), c.positions);
        EXPECT_EQ(column(reader, zlSPEC_ELEMENTS, 1), c.quadPids);
        // The part comments now hold property positions + 1.
        for (const zlBdfPartComment& part : reader.partComments())
            for (int32_t id : part.properties[zlSPEC_PSHELL])
                EXPECT_TRUE(id >= 1 && id <= static_cast<int>(c.kept.size())) << id;
    }
}

TEST(BdfRenumber, PropertyPositionsRunOverTheCategories)
{
    zlBdfReader reader;
    readAndRenumber(
        reader,
        {lines({line({"PSHELL", "20", "1", ".1"}), line({"PSHELL", "10", "1", ".2"}),
                line({"PSOLID", "3", "1"}), line({"PSOLID", "1", "1"}), line({"PSOLID", "2", "1"}),
                line({"PBUSH", "4", "K", "1.", "1.", "1.", "1.", "1.", "1."}),
                line({"MAT1", "1", "2.1+5", "", ".3"}), line({"CQUAD4", "1", "20", "1", "2", "3", "4"}),
                line({"CHEXA", "2", "2", "1", "2", "3", "4", "5", "6"}),
                line({"CBUSH", "3", "4", "1", "2"})})});
    EXPECT_EQ(column(reader, zlSPEC_PSOLID, 0), Ids({1, 2, 3}));
    EXPECT_EQ(column(reader, zlSPEC_PSHELL, 0), Ids({4, 5}));
    EXPECT_EQ(column(reader, zlSPEC_PBUSH, 0), Ids({6}));
    EXPECT_EQ(column(reader, zlSPEC_ELEMENTS, 1), Ids({5, 2, 6}));
}

TEST(BdfRenumber, ElementsKeepReadingOrderAndShellsComeFirst)
{
    zlBdfReader reader;
    readAndRenumber(reader, {grids(8) + lines({line({"CHEXA", "100", "1", "1", "2", "3", "4", "5", "6"}),
                                               line({"CQUAD4", "50", "2", "1", "2", "3", "4"}),
                                               line({"CQUAD4", "20", "2", "5", "6", "7", "8"}),
                                               line({"CBAR", "7", "3", "1", "2", "0.", "0.", "1."}),
                                               line({"CFAST", "8", "4", "ELEM", "50", "20", "", "1", "2"}),
                                               line({"CFAST", "9", "4", "PROP", "2", "9", "", "1", "2"}),
                                               line({"CFAST", "10", "4", "OTHER", "50", "20"})})});
    EXPECT_EQ(column(reader, zlSPEC_ELEMENTS, 0), Ids({3, 2, 1, 4, 5, 6, 7}));
    EXPECT_EQ(tableIds(reader, zlSPEC_ELEMENTS), Ids({20, 50}));
    // CFAST IDA and IDB: shell elements by their new ids, shell properties by position, other
    // connection types untouched. No property exists, so every PID is 0.
    const Ids ida = column(reader, zlSPEC_ELEMENTS, 3), idb = column(reader, zlSPEC_ELEMENTS, 4);
    EXPECT_EQ(Ids(ida.begin() + 4, ida.end()), Ids({2, 0, 50}));
    EXPECT_EQ(Ids(idb.begin() + 4, idb.end()), Ids({1, 0, 20}));
    EXPECT_EQ(column(reader, zlSPEC_ELEMENTS, 1), Ids({0, 0, 0, 0, 0, 0, 0}));
}

struct Point {
    float x, y, z;
};

// The GRID cards' CP and coordinates after renumbering.
std::vector<std::pair<int, Point>> gridPositions(const zlBdfReader& reader)
{
    std::vector<std::pair<int, Point>> out;
    for (const zlBdfElementAbstract* card : reader.categoryList(zlSPEC_GRID))
        out.push_back({card->intAt(1), {card->realAt(2), card->realAt(3), card->realAt(4)}});
    return out;
}

TEST(BdfRenumber, LocalGridPositionsGoToTheBasicSystem)
{
    struct Case {
        const char* label;
        std::string systems;
        const char* local[3];
        Point basic;
    };
    // Expected positions of grid 9 (CP 3) by hand. CORD2R at A (1, 0, 0) with the basic axes; the
    // rotated CORD2R has its first axis along basic y and its third along basic z, so its second
    // axis is basic -x; CORD2C at A (1, 2, 3): radius 2 at 90 degrees is (0, 2) in the plane;
    // CORD2S: radius 2, polar angle 90, azimuth 90 is (0, 2, 0); CORD1R on grids 1 (the origin,
    // at (1, 1, 1)), 2 (on the third axis) and 4 (first axis along basic y), as the first or the
    // second system of its card.
    const Case cases[] = {
        {"CORD2R",
         line({"CORD2R", "3", "", "1.", "0.", "0.", "1.", "0.", "1."}) + "\n" + line({"", "2.", "0.", "0."}),
         {"1.", "2.", "3."},
         {2.0f, 2.0f, 3.0f}},
        {"CORD2R rotated",
         line({"CORD2R", "3", "0", "0.", "0.", "0.", "0.", "0.", "1."}) + "\n" + line({"", "0.", "1.", "0."}),
         {"1.", "2.", "3."},
         {-2.0f, 1.0f, 3.0f}},
        {"CORD2C",
         line({"CORD2C", "3", "", "1.", "2.", "3.", "1.", "2.", "4."}) + "\n" + line({"", "2.", "2.", "3."}),
         {"2.", "90.", "5."},
         {1.0f, 4.0f, 8.0f}},
        {"CORD2S",
         line({"CORD2S", "3", "", "0.", "0.", "0.", "0.", "0.", "1."}) + "\n" + line({"", "1.", "0.", "0."}),
         {"2.", "90.", "90."},
         {0.0f, 2.0f, 0.0f}},
        {"CORD1R first system",
         line({"CORD1R", "3", "1", "2", "4"}),
         {"1.", "2.", "3."},
         {-1.0f, 2.0f, 4.0f}},
        {"CORD1R second system",
         line({"CORD1R", "8", "1", "2", "4", "3", "1", "2", "4"}),
         {"1.", "2.", "3."},
         {-1.0f, 2.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string deck =
            lines({line({"GRID", "1", "", "1.", "1.", "1."}), line({"GRID", "2", "", "1.", "1.", "2."}),
                   line({"GRID", "4", "0", "1.", "2.", "1."}),
                   line({"GRID", "9", "3", c.local[0], c.local[1], c.local[2]}), c.systems});
        zlBdfReader reader;
        readAndRenumber(reader, {deck});
        const auto g = gridPositions(reader);
        ASSERT_EQ(g.size(), 4u);
        EXPECT_EQ(g[3].first, 0);
        EXPECT_NEAR(g[3].second.x, c.basic.x, 1e-5);
        EXPECT_NEAR(g[3].second.y, c.basic.y, 1e-5);
        EXPECT_NEAR(g[3].second.z, c.basic.z, 1e-5);
    }
}

TEST(BdfRenumber, AnUnresolvedSystemStopsTheConversion)
{
    struct Case {
        const char* label;
        std::string system;
    };
    const Case cases[] = {
        {"no system 4",
         line({"CORD2R", "5", "", "0.", "0.", "0.", "0.", "0.", "1."}) + "\n" + line({"", "1.", "0.", "0."})},
        {"system on a reference system", line({"CORD2R", "4", "5", "0.", "0.", "0.", "0.", "0.", "1."}) +
                                             "\n" + line({"", "1.", "0.", "0."})},
        {"grid of the system missing", line({"CORD1R", "4", "1", "2", "77"})},
        {"grid of the system in a local system", line({"CORD1R", "4", "1", "2", "30"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Grid 10 (CP 3) converts; grid 20 (CP 4) stops the conversion, so grid 30 (CP 3) stays.
        const std::string deck =
            lines({line({"GRID", "1", "", "0.", "0.", "0."}), line({"GRID", "2", "", "0.", "0.", "1."}),
                   line({"GRID", "10", "3", "1.", "1.", "1."}), line({"GRID", "20", "4", "1.", "1.", "1."}),
                   line({"GRID", "30", "3", "1.", "1.", "1."}),
                   line({"CORD2R", "3", "", "5.", "0.", "0.", "5.", "0.", "1."}),
                   line({"", "6.", "0.", "0."}), c.system});
        zlBdfReader reader;
        readAndRenumber(reader, {deck});
        const auto g = gridPositions(reader);
        ASSERT_EQ(g.size(), 5u);
        EXPECT_EQ(g[2].first, 0);
        EXPECT_EQ(g[2].second.x, 6.0f);
        EXPECT_EQ(g[3].first, 4);
        EXPECT_EQ(g[3].second.x, 1.0f);
        EXPECT_EQ(g[4].first, 3);
        EXPECT_EQ(g[4].second.x, 1.0f);
    }
}

TEST(BdfRenumber, PartGroupsFollowTheFiles)
{
    auto shells = [](int from, int to) {
        std::string out;
        for (int id = from; id <= to; ++id)
            out += line({"PSHELL", std::to_string(id).c_str(), "1", ".1"}) + "\n";
        return out;
    };
    struct Case {
        const char* label;
        int first[2], second[2];
        Ids firstIds, secondIds;
    };
    const Case cases[] = {
        {"ids grow from file to file",
         {1, 10},
         {11, 20},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // Groups take the table in id order: the first file's group gets the lower ids.
        {"ids fall from file to file", {6, 10}, {1, 5}, {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zlBdfReader reader;
        readAndRenumber(reader, {shells(c.first[0], c.first[1]), shells(c.second[0], c.second[1])});
        ASSERT_TRUE(reader.buildPartGroups());
        ASSERT_EQ(reader.fileGroups().size(), 2u);
        EXPECT_EQ(reader.fileGroups()[0].ids, std::vector<int32_t>(c.firstIds.begin(), c.firstIds.end()));
        EXPECT_EQ(reader.fileGroups()[1].ids, std::vector<int32_t>(c.secondIds.begin(), c.secondIds.end()));
        // Positions of PSHELL id k are k - 1 (no other property category, no merging).
        std::vector<int32_t> positions;
        for (int id : c.secondIds)
            positions.push_back(id - 1);
        EXPECT_EQ(reader.fileGroups()[1].positions, positions);
    }

    // One file makes no groups; a file without properties stops them.
    zlBdfReader single;
    readAndRenumber(single, {shells(1, 3)});
    EXPECT_FALSE(single.buildPartGroups());
    zlBdfReader gap;
    readAndRenumber(gap, {shells(1, 3), grids(2), shells(4, 5)});
    EXPECT_FALSE(gap.buildPartGroups());
    EXPECT_EQ(gap.fileGroups().size(), 1u);
}

TEST(BdfCardOrder, EqualityComparesEveryFieldButTheId)
{
    auto card = [](QStringList texts) {
        std::unique_ptr<zlBdfElementAbstract> c = zlBdfCreateCard(texts.at(0));
        EXPECT_TRUE(c->parseFields(texts));
        return c;
    };
    struct Case {
        const char* label;
        QStringList a, b;
        bool equal;
    };
    const Case cases[] = {
        {"ids differ", {"MAT1", "1", "2.1+5", "", ".3"}, {"MAT1", "2", "2.1+5", "", ".3"}, true},
        {"a real differs by one step", {"MAT1", "1", "1.0"}, {"MAT1", "1", "1.0000001"}, false},
        {"tiny reals differ by less than 1e-12", {"MAT1", "1", "1.0-13"}, {"MAT1", "1", "5.0-13"}, true},
        {"tiny reals differ by 1e-12 or more", {"MAT1", "1", "1.0-13"}, {"MAT1", "1", "2.0-12"}, false},
        {"blank against zero", {"MAT1", "1", ""}, {"MAT1", "1", "0."}, false},
        {"names differ", {"MAT1", "1", "2.1+5"}, {"MAT8", "1", "2.1+5"}, false},
        {"mixed integer against real",
         {"PSOLID", "1", "1", "0", "1"},
         {"PSOLID", "1", "1", "0", "1."},
         false},
        {"mixed keywords", {"PSOLID", "1", "1", "0", "", "YES"}, {"PSOLID", "1", "1", "0", "", "YES"}, true},
        {"mixed keywords differ",
         {"PSOLID", "1", "1", "0", "", "YES"},
         {"PSOLID", "1", "1", "0", "", "NO"},
         false},
        {"texts differ", {"PBUSH", "1", "K", "1."}, {"PBUSH", "1", "", "1."}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto a = card(c.a), b = card(c.b);
        EXPECT_EQ(zlBdfCardsEqual(*a, *b), c.equal);
        EXPECT_EQ(zlBdfCardsEqual(*b, *a), c.equal);
        if (c.equal) {
            EXPECT_EQ(zlBdfCardHash(*a), zlBdfCardHash(*b));
        }
    }
    const auto low = card({"GRID", "3"}), high = card({"GRID", "8"});
    EXPECT_EQ(zlBdfCompareIds(*low, *high), -1);
    EXPECT_EQ(zlBdfCompareIds(*high, *low), 1);
    EXPECT_EQ(zlBdfCompareIds(*low, *low), 0);
}

} // namespace

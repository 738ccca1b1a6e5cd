// Bulk-data cards: blank layouts, parsing of generic and mixed fields, renumbering.
#include "fem/bdf_card.h"
#include "foundation/keyword_tables.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// The card layouts as the record formats list them: each entry "NAME KIND", kinds I, R, C, M.
struct LayoutRow {
    const char* card;
    // Given apart from the field text, so that a slip in a row is caught by comparing the two
    // before the card itself is judged.
    int entries;
    // Entries are separated by a comma and a blank. A name may hold blanks or brackets itself, as
    // in "(blank) I", because only the last character of an entry is read as its kind.
    const char* fields;
};

// A card name may stand here only once, and the order of the entries within a row is the field
// index used throughout these tests.
const LayoutRow kRows[] = {
    {"GRID", 8, "ID I, CP I, X1 R, X2 R, X3 R, CD I, PS C, SEID I"},
    {"PSOLID", 6, "PID I, MID I, CORDM I, IN M, STRESS M, ISOP M"},
    {"CTETRA", 12, "EID I, PID I, G1 I, G2 I, G3 I, G4 I, G5 I, G6 I, G7 I, G8 I, G9 I, G10 I"},
    {"CPENTA", 17,
     "EID I, PID I, G1 I, G2 I, G3 I, G4 I, G5 I, G6 I, G7 I, G8 I, G9 I, G10 I, G11 I, G12 I, G13 I, "
     "G14 I, G15 I"},
    {"CHEXA", 22,
     "EID I, PID I, G1 I, G2 I, G3 I, G4 I, G5 I, G6 I, G7 I, G8 I, G9 I, G10 I, G11 I, G12 I, G13 I, "
     "G14 I, G15 I, G16 I, G17 I, G18 I, G19 I, G20 I"},
    {"PSHELL", 11, "PID I, MID1 I, T R, MID2 I, 12I/T**3 R, MID3 I, TS/T R, NSM R, Z1 R, Z2 R, MID4 I"},
    {"CTRIA3", 13,
     "EID I, PID I, G1 I, G2 I, G3 I, THETA/MCID M, ZOFFS R, (blank) I, (blank) I, TFLAG I, T1 R, T2 R, "
     "T3 R"},
    {"CQUAD4", 14,
     "EID I, PID I, G1 I, G2 I, G3 I, G4 I, THETA/MCID M, ZOFFS R, (blank) I, TFLAG I, T1 R, T2 R, T3 R, "
     "T4 R"},
    {"CTRIA6", 14,
     "EID I, PID I, G1 I, G2 I, G3 I, G4 I, G5 I, G6 I, THETA/MCID M, ZOFFS R, T1 R, T2 R, T3 R, TFLAG I"},
    {"CQUAD8", 17,
     "EID I, PID I, G1 I, G2 I, G3 I, G4 I, G5 I, G6 I, G7 I, G8 I, T1 R, T2 R, T3 R, T4 R, THETA/MCID M, "
     "ZOFFS R, TFLAG I"},
    {"PROD", 6, "PID I, MID I, A R, J R, C R, NSM R"},
    {"CROD", 4, "EID I, PID I, G1 I, G2 I"},
    {"PBAR", 19,
     "PID I, MID I, A R, I1 R, I2 R, J R, NSM R, (blank) I, C1 R, C2 R, D1 R, D2 R, E1 R, E2 R, F1 R, "
     "F2 R, K1 R, K2 R, I12 R"},
    {"CBAR", 16,
     "EID I, PID I, GA I, GB I, X1/G0 M, X2 M, X3 M, OFFT C, PA I, PB I, W1A R, W2A R, W3A R, W1B R, "
     "W2B R, W3B R"},
    {"PBUSH", 14,
     "PID I, keyword C, K1 R, K2 R, K3 R, K4 R, K5 R, K6 R, (blank) C, keyword C, SA R, ST R, EA R, ET R"},
    {"CBUSH", 13, "EID I, PID I, GA I, GB I, X1/GO M, X2 M, X3 M, CID M, S R, OCID M, S1 R, S2 R, S3 R"},
    {"PBEAM", 48,
     "PID I, MID I, A R, I1 R, I2 R, I12 R, J R, NSM R, C1 R, C2 R, D1 R, D2 R, E1 R, E2 R, F1 R, F2 R, "
     "SO M, X/XB R, A R, I1 R, I2 R, I12 R, J R, NSM R, C1 R, C2 R, D1 R, D2 R, E1 R, E2 R, F1 R, F2 R, "
     "K1 R, K2 R, S1 R, S2 R, NSI(A) R, NSI(B) R, CW(A) R, CW(B) R, M1(A) R, M2(A) R, M1(B) R, M2(B) R, "
     "N1(A) R, N2(A) R, N1(B) R, N2(B) R"},
    {"CBEAM", 18,
     "EID I, PID I, GA I, GB I, X1/G0 M, X2 M, X3 M, OFFT/BIT M, PA I, PB I, W1A R, W2A R, W3A R, W1B R, "
     "W2B R, W3B R, SA I, SB I"},
    {"SPOINT", 8, "ID1 I, ID2orTHRU M, ID3 I, ID4 I, ID5 I, ID6 I, ID7 I, ID8 I"},
    {"PFAST", 12, "PID I, D R, MCID I, MFLAG I, KT1 R, KT2 R, KT3 R, KR1 R, KR2 R, KR3 R, MASS R, GE R"},
    {"CFAST", 11, "EID I, PID I, TYPE C, IDA I, IDB I, GS I, GA I, GB I, XS R, YS R, ZS R"},
    {"RBE1", 1, "EID I"},
    {"RBE2", 3, "EID I, GN I, CM C"},
    {"RBE3", 4, "EID I, (blank) C, REFGRID I, REFC C"},
    {"MAT1", 12, "MID I, E R, G R, NU R, RHO R, A R, TREF R, GE R, ST R, SC R, SS R, MCSID I"},
    {"MAT2", 17,
     "MID I, G11 R, G12 R, G13 R, G22 R, G23 R, G33 R, RHO R, A1 R, A2 R, A3 R, TREF R, GE R, ST R, SC R, "
     "SS R, MCSID I"},
    {"MAT8", 19,
     "MID I, E1 R, E2 R, NU12 R, G12 R, G1Z R, G2Z R, RHO R, A1 R, A2 R, TREF R, Xt R, Xc R, Yt R, Yc R, "
     "S R, GE R, F12 R, STRN R"},
    {"MAT9", 31,
     "MID I, G11 R, G12 R, G13 R, G14 R, G15 R, G16 R, G22 R, G23 R, G24 R, G25 R, G26 R, G33 R, G34 R, "
     "G35 R, G36 R, G44 R, G45 R, G46 R, G55 R, G56 R, G66 R, RHO R, A1 R, A2 R, A3 R, A4 R, A5 R, A6 R, "
     "TREF R, GE R"},
    {"SPC1", 2, "SID I, C C"},
    {"SPC", 7, "SID I, G1 I, C1 C, D1 R, G2 I, C2 C, D2 R"},
    {"MPC", 1, "SID I"},
    {"CORD1C", 8, "CIDA I, G1A I, G2A I, G3A I, CIDB I, G1B I, G2B I, G3B I"},
    {"CORD1R", 8, "CIDA I, G1A I, G2A I, G3A I, CIDB I, G1B I, G2B I, G3B I"},
    {"CORD1S", 8, "CIDA I, G1A I, G2A I, G3A I, CIDB I, G1B I, G2B I, G3B I"},
    {"CORD2C", 11, "CID I, RID I, A1 R, A2 R, A3 R, B1 R, B2 R, B3 R, C1 R, C2 R, C3 R"},
    {"CORD2R", 11, "CID I, RID I, A1 R, A2 R, A3 R, B1 R, B2 R, B3 R, C1 R, C2 R, C3 R"},
    {"CORD2S", 11, "CID I, RID I, A1 R, A2 R, A3 R, B1 R, B2 R, B3 R, C1 R, C2 R, C3 R"},
};

// Makes the card named by the first text and fills it from the whole list. The card comes back
// even when parsing was expected to fail, so a test can look at what was kept. The name must be
// one zlBdfCreateCard knows, since the callers use the result without testing it.
std::unique_ptr<zlBdfElementAbstract> parsed(const QStringList& texts, bool expectOk = true)
{
    std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(texts.at(0));
    EXPECT_TRUE(card);
    if (card) {
        // The name stays in the list, so field k is read from text k + 1: in {"GRID", "7"} the "7"
        // becomes field 0.
        EXPECT_EQ(card->parseFields(texts), expectOk) << texts.join(',').toStdString();
    }
    return card;
}

} // namespace

TEST(BdfCard, EveryLayoutStartsBlank)
{
    std::set<QString> seen;
    for (const LayoutRow& row : kRows) {
        SCOPED_TRACE(row.card);
        const QString name = QString::fromLatin1(row.card);
        std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(name);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->name(), name);
        EXPECT_EQ(card->recordText(), QString());
        // insert reports false for a name already in the set, which exposes a row entered twice.
        EXPECT_TRUE(seen.insert(name).second);
        EXPECT_EQ(zlBdfLayout(card->type()).name, name);
        const QStringList fields = QString::fromLatin1(row.fields).split(", ");
        // Both sizes are asserted, not just expected, because the loop below indexes the split
        // texts and the card's fields up to row.entries.
        ASSERT_EQ(fields.size(), row.entries);
        ASSERT_EQ(card->fieldCount(), row.entries);
        for (int k = 0; k < row.entries; ++k) {
            SCOPED_TRACE(fields[k].toStdString());
            // "12I/T**3 R" yields R, whatever the name before it contains.
            const QChar kind = fields[k].back();
            const zlBdfField* f = card->field(k);
            if (kind == 'I') {
                // The kind is asserted before the cast; static_cast checks nothing, and a field of
                // another kind would be read as the wrong type.
                ASSERT_EQ(f->kind, zlBdfField::KindInt);
                // A blank number is held as this marker value, for integers and reals alike. The
                // float represents it exactly, so comparing with == is sound.
                EXPECT_EQ(static_cast<const zlBdfFieldInt*>(f)->value, -999999);
            } else if (kind == 'R') {
                ASSERT_EQ(f->kind, zlBdfField::KindFloat);
                EXPECT_EQ(static_cast<const zlBdfFieldFloat*>(f)->value, -999999.0f);
            } else if (kind == 'C') {
                ASSERT_EQ(f->kind, zlBdfField::KindString);
                // PBUSH is the one layout with texts already in place: field 1 starts as K and
                // field 9 as RCV.
                const char* expected = name == "PBUSH" && k == 1   ? "K"
                                       : name == "PBUSH" && k == 9 ? "RCV"
                                                                   : "";
                EXPECT_EQ(f->toText(), QString(expected));
            } else {
                ASSERT_EQ(kind, QChar('M'));
                ASSERT_EQ(f->kind, zlBdfField::KindUnion);
                // A blank mixed field counts as a keyword (3) with slot 0, not as a number with
                // the blank marker.
                EXPECT_EQ(static_cast<const zlBdfFieldUnion*>(f)->valueKind, 3);
                EXPECT_EQ(static_cast<const zlBdfFieldUnion*>(f)->slot, 0);
                EXPECT_EQ(f->toText(), QString());
            }
            // The two preset PBUSH keywords are the only fields of a new card that do not count as
            // blank.
            EXPECT_EQ(card->isBlankAt(k), !(name == "PBUSH" && (k == 1 || k == 9)));
        }
        // The index one past the last field gives null instead of a field.
        EXPECT_EQ(card->field(row.entries), nullptr);
    }
    // The 31 names of the card-name table and the six cards of the extra category.
    EXPECT_EQ(seen.size(), 37u);
    for (const QString& name : zlBdfCardNames)
        EXPECT_TRUE(seen.count(name)) << name.toStdString();
    for (const char* extra : {"RBE1", "RBE2", "RBE3", "SPC1", "SPC", "MPC"})
        EXPECT_TRUE(seen.count(extra));
    // Card names are matched with their case, and an unknown or empty name gives a null card.
    EXPECT_FALSE(zlBdfCreateCard("grid"));
    EXPECT_FALSE(zlBdfCreateCard("ENDDATA"));
    EXPECT_FALSE(zlBdfCreateCard(""));
}

TEST(BdfCard, GenericParse)
{
    auto grid = parsed({"GRID", "7", "", "1.5", "2.", "-3.5-1"});
    EXPECT_EQ(grid->intAt(0), 7);
    EXPECT_EQ(grid->intAt(1), -999999);
    EXPECT_EQ(grid->realAt(2), 1.5f);
    EXPECT_EQ(grid->realAt(3), 2.0f);
    // An exponent may follow the mantissa with its sign alone: "-3.5-1" is -3.5 × 10^-1 = -0.35.
    EXPECT_EQ(grid->realAt(4), -0.35f);
    EXPECT_EQ(grid->intAt(5), -999999);
    EXPECT_EQ(grid->textAt(6), QString());
    // Only five texts follow the name, so fields 5 to 7 were never reached and stay blank, just
    // like field 1 with its empty text.
    EXPECT_EQ(grid->intAt(7), -999999);
    // Six texts of nine columns each make 54 characters. The empty second field takes up its nine
    // blanks, while the fields without a text add nothing.
    EXPECT_EQ(grid->recordText(), QString("GRID     7                 1.5      2.       -3.5-1   "));

    // A real number is refused in an integer field; it is not rounded or cut to 1.
    parsed({"GRID", "1.5"}, false);
    parsed({"GRID", "1", "", "abc"}, false);
    parsed({"GRID", "99999999999"}, false);      // beyond 32 bits
    parsed({"GRID", "1", "", "1.0E5-3"}, false); // no number, though every character is allowed

    // Fields before the failing text keep their values.
    auto half = parsed({"GRID", "4", "0", "x"}, false);
    EXPECT_EQ(half->intAt(0), 4);
    // A written 0 is a value of its own and differs from the blank marker seen in the same field
    // above.
    EXPECT_EQ(half->intAt(1), 0);

    // More texts than entries: the rest is ignored. The record text keeps nine texts.
    auto tria =
        parsed({"CTRIA3", "1", "2", "3", "4", "5", "", "", "", "", "1", "0.1", "0.2", "0.3", "9", "9"});
    // Fifteen values meet 13 entries: text 10 is field 9, text 13 is field 12, and the two 9s at
    // the end find no field.
    EXPECT_EQ(tria->intAt(9), 1);
    EXPECT_EQ(tria->realAt(12), 0.3f);
    // The name and eight fields, none longer than nine characters: 9 × 9 = 81.
    EXPECT_EQ(tria->recordText().size(), 81);

    // A CQUAD4 continuation line: blank field 2, TFLAG in field 3, T1..T4 in fields 4 to 7.
    auto quad = parsed({"CQUAD4", "1", "2", "3", "4", "5", "6", "", "", "", "1", "0.1", "0.1", "0.1", "0.1"});
    EXPECT_EQ(quad->intAt(9), 1);
    for (int k = 10; k <= 13; ++k)
        EXPECT_EQ(quad->realAt(k), 0.1f);

    // A record with its name only.
    auto bare = parsed({"CROD"});
    EXPECT_EQ(bare->intAt(0), -999999);
    // Even a record without any field text pads its name to the nine columns.
    EXPECT_EQ(bare->recordText(), QString("CROD     "));
}

// The record text keeps each of the first nine texts whole, padded to nine characters, whatever
// its characters and length, read from strings or from bytes, and whether or not the first text
// names the card's class.
TEST(BdfCard, RecordTextKeepsEveryText)
{
    const QString digits127(127, QLatin1Char('7'));
    const QString digits128(128, QLatin1Char('8'));
    const QString letters130(130, QLatin1Char('q'));
    const QString digits125(125, QLatin1Char('5')), digits126(126, QLatin1Char('6'));
    // Several of these texts cannot be parsed, such as "+1.5E+3" in the integer field ID or a
    // number of 127 digits. The record text has to come out whole all the same.
    const QList<QStringList> records = {
        {"GRID", "+1.5E+3", "1.e-5", "-0", "12", "123", "1234567890123456", "0.1234567890123-7", "9"},
        {"GRID", "1", "", "E", "e+", "-.", "2.5 ", "1,5", "1.5x"},
        {"GRID", digits127, digits128, letters130, "255255", digits125, digits126},
        {"FORCE", "1", "2.0"},
        {"CROD"},
    };
    for (const QStringList& texts : records) {
        // Nine texts at most, each padded with blanks to nine characters.
        QString expected;
        // leftJustified pads but does not cut, so a longer text widens the record. The third
        // record gives 9 + 127 + 128 + 130 + 9 + 125 + 126 = 654 characters.
        for (int i = 0; i < std::min(9, static_cast<int>(texts.size())); ++i)
            expected += texts.at(i).leftJustified(9, QLatin1Char(' '));
        // The FORCE record is parsed by a GRID card, which shows that the first nine columns come
        // from the texts and not from the card's own name.
        const QString cardName = texts.at(0) == "FORCE" ? QString("GRID") : texts.at(0);

        std::unique_ptr<zlBdfElementAbstract> fromStrings = zlBdfCreateCard(cardName);
        // The result is ignored on purpose: the record text must be the same whether or not the
        // fields could be read.
        fromStrings->parseFields(texts);
        EXPECT_EQ(fromStrings->recordText(), expected);

        std::vector<QByteArray> bytes;
        std::vector<zlBdfByteText> views;
        for (const QString& t : texts)
            bytes.push_back(t.toLatin1());
        // The views point into the arrays held by bytes, so they are made once that vector is
        // complete, and it must stay unchanged until the last parse from views.
        for (const QByteArray& b : bytes)
            views.push_back({b.constData(), b.size()});
        std::unique_ptr<zlBdfElementAbstract> fromBytes = zlBdfCreateCard(cardName);
        fromBytes->parseFieldBytes(views.data(), static_cast<int>(views.size()));
        EXPECT_EQ(fromBytes->recordText(), expected);

        // The same in the room the reader hands the card it makes of the record, and in rooms
        // too small for the text (which then goes apart) or larger than it needs.
        if (texts.at(0) != "FORCE") {
            // The room is worked out from the texts alone, before a card exists, because it has to
            // be passed in when the card is created.
            const int room =
                zlBdfElementAbstract::recordTextRoom(views.data(), static_cast<int>(views.size()));
            for (const int given : {room, 1, room + 64}) {
                std::unique_ptr<zlBdfElementAbstract> reserved = zlBdfCreateCard(cardName, given);
                reserved->parseFieldBytes(views.data(), static_cast<int>(views.size()));
                EXPECT_EQ(reserved->recordText(), expected) << "room " << given;
            }
        }
    }
}

TEST(BdfCard, MixedFields)
{
    struct Case {
        const char* text;
        bool ok;
        // 1 stands for an integer, 2 for a real and 3 for a keyword or a blank.
        int valueKind;
        const char* printed;
    };
    // toText prints the value rather than the text read, so "1.-2" comes back as 0.01. A refused
    // text such as "ABC", or "yes" in small letters, leaves the field as blank as it was.
    const Case cases[] = {
        {"12", true, 1, "12"},   {"2.5", true, 2, "2.5"},   {"1.-2", true, 2, "0.01"},
        {"YES", true, 3, "YES"}, {"THRU", true, 3, "THRU"}, {"", true, 3, ""},
        {"ABC", false, 3, ""},   {"yes", false, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The tested text is the fifth in the list and so lands in field 3, the first mixed field
        // of PSOLID.
        auto card = parsed({"PSOLID", "1", "2", "", c.text}, c.ok);
        const zlBdfFieldUnion* mixed = card->unionAt(3);
        ASSERT_TRUE(mixed);
        EXPECT_EQ(mixed->valueKind, c.valueKind);
        EXPECT_EQ(mixed->toText(), QString(c.printed));
    }
    auto keyword = parsed({"PSOLID", "1", "2", "", "YES"});
    // The accepted word is kept as a number: YES is 2, and the untouched field after it still has
    // 0.
    EXPECT_EQ(keyword->unionAt(3)->keyword(), 2);
    EXPECT_EQ(keyword->unionAt(4)->keyword(), 0);
}

namespace
{

// Grid ids 10, 20, 30 at positions 0, 1, 2; scalar points 7 and 8 numbered after five grids.
const zlBdfIdTable kGrids = {{10, 0}, {20, 1}, {30, 2}};
// The tables give positions counted from 0, while the cards receive position + 1. Scalar point 7
// at position 5 therefore becomes 6, and 0 is left free to mean an id that is not in the table.
const zlBdfIdTable kPoints = {{7, 5}, {8, 6}};
const zlBdfIdTable kProps = {{4, 0}, {9, 1}};

enum class Op { Id, SecondId, Nodes, GridList, CordGrids, PatchIds };

// Runs one operation on the card in place, with the table that suits it. Ids, nodes and coordinate
// grids are looked up in kGrids, second ids and patches in kProps, and the grid list in kGrids and
// kPoints together.
void apply(zlBdfElementAbstract& card, Op op)
{
    switch (op) {
    case Op::Id:
        // Works on field 0. A blank there is looked up like an id, is not found and becomes 0.
        card.renumberId(kGrids);
        break;
    case Op::SecondId:
        // This reaches further than field 1 on some cards: for PSHELL the material ids in fields
        // 1, 5 and 10 turn from 9, 4, 5 into 2, 1, 0, while the blank in field 3 stays blank.
        card.renumberSecondId(kProps);
        break;
    case Op::Nodes:
        // Blank nodes stay blank and absent ones become 0. In field 4 of a CBAR the kind decides:
        // the integer 30 is a grid and becomes 3, but the real 30. is part of a vector and is
        // kept.
        card.renumberNodes(kGrids);
        break;
    case Op::GridList:
        // On an SPC card, 7 is no grid but a scalar point and becomes 6, while grid 10 becomes 1.
        // A CQUAD4 is left as it is by this operation.
        card.renumberGridList(kGrids, kPoints);
        break;
    case Op::CordGrids:
        // The ids of the two systems in fields 0 and 4 are kept even when they equal a grid id: in
        // the CORD1R row the leading 10 stays 10, and the 10 after it becomes 1.
        card.renumberCordGrids(kGrids);
        break;
    case Op::PatchIds:
        // The cast is unchecked, so this operation may only be used in rows with a CFAST record.
        // It changes fields 3 and 4, whereas renumbering nodes changes fields 5 to 7 of the same
        // card.
        static_cast<zlBdfElementFast&>(card).renumberPatchIds(kProps);
        break;
    }
}

} // namespace

// Each row: a record, one renumbering operation, and the texts of the whole field list after it.
TEST(BdfCard, RenumberTable)
{
    struct Case {
        QStringList record;
        Op op;
        // Lists the fields without the card name, so record text k + 1 belongs to expected text k,
        // and it must run to the last field of the layout, blanks included.
        QStringList expected;
    };
    const Case cases[] = {
        {{"GRID", "20", "", "1."}, Op::Id, {"2", "", "1.", "", "", "", "", ""}},
        {{"GRID", "25"}, Op::Id, {"0", "", "", "", "", "", "", ""}},     // absent id
        {{"GRID", "", "5"}, Op::Id, {"0", "5", "", "", "", "", "", ""}}, // a blank id has no blank test
        {{"CQUAD4", "20", "9", "10", "20", "30", ""},
         Op::Nodes,
         {"20", "9", "1", "2", "3", "", "", "", "", "", "", "", "", ""}},
        {{"CTRIA3", "1", "4", "30", "25", "10"},
         Op::Nodes,
         {"1", "4", "3", "0", "1", "", "", "", "", "", "", "", ""}},
        {{"CBAR", "1", "4", "10", "20", "30", "", "", "", "", "", "", "", "", "", "", ""},
         Op::Nodes,
         {"1", "4", "1", "2", "3", "", "", "", "", "", "", "", "", "", "", ""}},
        {{"CBAR", "1", "4", "10", "20", "30.", "0.", "1."},
         Op::Nodes,
         {"1", "4", "1", "2", "30.", "0.", "1.", "", "", "", "", "", "", "", "", ""}},
        {{"CBEAM", "1", "4", "10", "20", "", "", "", "", "", "", "", "", "", "", "", "", "30", "20"},
         Op::Nodes,
         {"1", "4", "1", "2", "", "", "", "", "", "", "", "", "", "", "", "", "3", "2"}},
        {{"CFAST", "1", "4", "PROP", "4", "9", "10", "20", "30"},
         Op::Nodes,
         {"1", "4", "PROP", "4", "9", "1", "2", "3", "", "", ""}},
        {{"CFAST", "1", "4", "PROP", "4", "9", "10", "20", "30"},
         Op::PatchIds,
         {"1", "4", "PROP", "1", "2", "10", "20", "30", "", "", ""}},
        {{"CHEXA", "1", "4", "10", "20"}, Op::SecondId, {"1", "1", "10", "20", "", "", "", "", "", "", "",
                                                         "",  "",  "",   "",   "", "", "", "", "", "", ""}},
        {{"PSHELL", "1", "9", "1.", "", "", "4", "", "", "", "", "5"},
         Op::SecondId,
         {"1", "2", "1.", "", "", "1", "", "", "", "", "0"}},
        {{"PSOLID", "1"}, Op::SecondId, {"1", "0", "", "", "", ""}}, // blank MID has no blank test
        {{"CORD1R", "10", "10", "20", "30", "20", "30", "", "25"},
         Op::CordGrids,
         {"10", "1", "2", "3", "20", "3", "", "0"}},
        {{"GRID", "10", "20"}, Op::CordGrids, {"10", "2", "", "", "", "", "", ""}}, // base: fields 1-3, 5-7
        {{"SPC", "1", "7", "0", "", "10", "123"}, Op::GridList, {"1", "6", "0", "", "1", "123", ""}},
        {{"SPC", "1", "8", "", "", "30", "1"}, Op::GridList, {"1", "7", "", "", "3", "1", ""}},
        {{"CQUAD4", "20", "9", "10"},
         Op::GridList,
         {"20", "9", "10", "", "", "", "", "", "", "", "", "", "", ""}},
        {{"MAT1", "9", "1."}, Op::Nodes, {"9", "1.", "", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.join(',').toStdString());
        auto card = parsed(c.record);
        apply(*card, c.op);
        QStringList texts;
        // All fields are compared, not just the renumbered ones, so an operation that touches a
        // field it should leave alone fails as well.
        for (const zlBdfField* f : card->fields())
            texts << f->toText();
        EXPECT_EQ(texts, c.expected);
    }
    auto card = parsed({"GRID", "10"});
    // setId stores the number as given, without a table or the added 1.
    card->setId(42);
    EXPECT_EQ(card->intAt(0), 42);
}

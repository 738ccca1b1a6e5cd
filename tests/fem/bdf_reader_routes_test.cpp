// The reader hands a record's bytes to the cards that take the generic parse, and strings to
// the list cards; every card may also read its fields from strings. Both routes must give the
// same records, texts, reports and failures, over real decks and over texts of every form a
// field may take.
#include "deck_lines.h"
#include "fem/bdf_reader.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace
{

// The reader with every card reading its fields from strings.
class StringRouteReader : public zlBdfReader
{
  public:
    StringRouteReader() { m_fieldsAsStrings = true; }
};

// Everything a card holds: name, width, record text, card text and each field's kind, bits
// and text.
QStringList describe(const zlBdfReader& reader)
{
    QStringList out;
    for (const auto& card : reader.records()) {
        QString d = card->name() + QLatin1Char('|') + QString::number(card->fieldWidth()) + QLatin1Char('|') +
                    card->recordText() + QLatin1Char('|') + card->cardText();
        for (int k = 0; k < card->fieldCount(); ++k) {
            const zlBdfField* f = card->field(k);
            uint32_t bits = 0;
            switch (f->kind) {
            case zlBdfField::KindInt:
                std::memcpy(&bits, &static_cast<const zlBdfFieldInt*>(f)->value, sizeof bits);
                break;
            case zlBdfField::KindFloat:
                std::memcpy(&bits, &static_cast<const zlBdfFieldFloat*>(f)->value, sizeof bits);
                break;
            case zlBdfField::KindUnion: {
                const zlBdfFieldUnion* u = static_cast<const zlBdfFieldUnion*>(f);
                bits = static_cast<uint32_t>(u->slot) ^ (static_cast<uint32_t>(u->valueKind) << 28);
                break;
            }
            default:
                break;
            }
            d += QStringLiteral("|%1:%2:").arg(f->kind).arg(bits, 8, 16, QLatin1Char('0')) + f->toText();
        }
        out.append(d);
    }
    return out;
}

// Whether the text was read.
bool expectSameRoutes(const QByteArray& text)
{
    zlBdfReader bytes;
    StringRouteReader strings;
    const bool okBytes = bytes.read(text);
    const bool okStrings = strings.read(text);
    EXPECT_EQ(okBytes, okStrings);
    EXPECT_EQ(bytes.errorMessage(), strings.errorMessage());
    EXPECT_EQ(bytes.unrecognizedText(), strings.unrecognizedText());
    const QStringList a = describe(bytes), b = describe(strings);
    EXPECT_EQ(a.size(), b.size());
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        EXPECT_EQ(a.at(i), b.at(i)) << "record " << i;
    return okBytes;
}

QByteArray deckOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

TEST(BdfReaderRoutes, RealDecksGiveTheSameRecordsByBothRoutes)
{
    for (const char* file : {"plate_py.dat", "wingbox_stitched_together-000.bdf", "W1000BOstat.dat",
                             "model1_sim1-solution_1.bdf"}) {
        SCOPED_TRACE(file);
        const QByteArray bytes = zlReadFileBytes(QStringLiteral(ZELT_FEM_TEST_DATA "/") + file);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(expectSameRoutes(bytes));
    }
}

// Integers, reals and mixed fields in their common and their rarer forms (sign, implicit
// exponent, long mantissa, blanks, characters beyond ASCII, keywords), large fields with
// continuations and the list cards, then one failing text per field kind.
TEST(BdfReaderRoutes, FieldTextsOfEveryFormGiveTheSameRecords)
{
    const std::string valid = lines({
        line({"GRID", "1", "", "1.0", "2.0", "3.0"}),
        line({"GRID", "+2", "007", "1.5-3", "-.5E+2", "+3.", "-0"}),
        line({"GRID", "3", "-0", "-0.0", "1.E5", "2.5+38", "", "123456"}),
        line({"GRID*", "4", "0", "1.2345678901234", "9.99999000e-01"}, 16, "*G4"),
        line({"*G4", "5.00000000e-04", "1"}, 16),
        line({"GRID*", "5", "", "1234567890123456", "-.12345678901234567"}, 16, "*G5"),
        line({"*G5", "+1.0000000000+10"}, 16),
        line({"GRID", "2147483647", "", "1e-45", "3.4e38", "0.000000000000000000001"}),
        line({"CQUAD4", "1", "1", "1", "2", "3", "4", "30.", "0.05"}, 8, "+Q1"),
        line({"+Q1", "", "1", "0.04", "0.04", "0.04", "0.04"}),
        line({"CQUAD4", "2", "1", "1", "2", "3", "4", "7", "-1.5-2"}),
        line({"CQUAD4", "3", "1", "1", "2", "3", "4", "+8"}),
        line({"PSOLID", "1", "1", "0", "YES", "7", "2.5"}),
        line({"PSOLID", "2", "1", "", "", "NO", "YESA"}),
        line({"SPOINT", "10", "THRU", "20"}),
        line({"CBAR", "5", "1", "1", "2", "0.", "1.", "0.", "GGG"}),
        line({"CBAR", "6", "1", "1", "2", "3", "", "", "\xc4\x42\x43"}),
        line({"PBUSH", "1", "K", "1.e6", "2.E+06", "3", "", "", ""}),
        line({"+", "", "RCV", "1.", "1.", "1.", "1."}),
        line({"MAT1", "1", "7.+4", "", ".3", "2.7-9"}),
        line({"RBE2", "9", "1", "123456", "2", "3", "4", "1.-6"}),
        line({"SPC1", "1", "123", "1", "THRU", "4"}),
        line({"CTRIA3", "7", "1", "1", "2", "3", "\xa0"}),
        line({"NOTACARD", "1", "2"}),
    });
    EXPECT_TRUE(expectSameRoutes(deckOf(valid)));
    for (const std::string& failing : {
             line({"GRID", "1.5", "", "1.0"}),             // a real in an integer field
             line({"GRID", "1", "", "1.0x"}),              // no real
             line({"GRID", "1", "", "1.0.0"}),             // two points
             line({"GRID*", "99999999999", "", "1."}, 16), // an integer beyond 32 bits
             line({"PSOLID", "1", "1", "0", "MAYBE"}),     // no keyword
             line({"GRID", "1", "", "1.0e"}),              // an exponent without digits
         }) {
        SCOPED_TRACE(failing);
        EXPECT_FALSE(expectSameRoutes(deckOf(lines({line({"GRID", "8", "", "0.", "0.", "0."}), failing}))));
    }
}

} // namespace

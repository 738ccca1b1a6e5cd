// The reader over real bulk-data decks: each is read without error and yields the cards that
// an independent count of the deck's bulk-data section finds (see data/README.md).
#include "fem/bdf_reader.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>

namespace
{

// Each deck is checked against this whole list, so a type left out of a deck's counts must not
// occur in it at all. A count given for a name missing here would not be compared.
const char* const kCountedNames[] = {"GRID",   "CQUAD4", "CTRIA3", "CHEXA", "CTETRA", "CBAR",   "CBUSH",
                                     "PSHELL", "PSOLID", "PBAR",   "PBUSH", "MAT1",   "CORD2R", "CORD2C"};

struct DeckCase {
    const char* file;
    std::map<QString, int> counts;
    // Card names of the deck that the reader does not know.
    std::vector<const char*> unknown;
};

const DeckCase kDecks[] = {
    {"plate_py.dat",
     {{"GRID", 231}, {"CQUAD4", 200}, {"PSHELL", 1}, {"MAT1", 1}, {"CORD2C", 1}},
     {"PARAM", "EIGRL", "MAT4"}},
    {"wingbox_stitched_together-000.bdf",
     {{"GRID", 2675},
      {"CQUAD4", 2464},
      {"CBUSH", 193},
      {"PSHELL", 3},
      {"PBUSH", 2},
      {"MAT1", 2},
      {"CORD2C", 1}},
     {"PARAM", "PLOAD4"}},
    {"W1000BOstat.dat",
     {{"GRID", 6375},
      {"CQUAD4", 5641},
      {"CTRIA3", 99},
      {"CBAR", 12},
      {"PSHELL", 14},
      {"PBAR", 1},
      {"MAT1", 3},
      {"CORD2R", 4}},
     {"PARAM", "CELAS2"}},
    {"model1_sim1-solution_1.bdf",
     {{"GRID", 2363}, {"CHEXA", 128}, {"CTETRA", 1326}, {"PSOLID", 5}, {"MAT1", 1}},
     {"PARAM", "CPYRAM"}},
};

TEST(BdfReaderDecks, EveryDeckReadsWithTheIndependentCardCounts)
{
    for (const DeckCase& deck : kDecks) {
        SCOPED_TRACE(deck.file);
        const QString path = QStringLiteral(ZELT_FEM_TEST_DATA "/") + deck.file;
        const QByteArray bytes = zlReadFileBytes(path);
        // An unreadable deck stops the whole test here, before an empty text could be mistaken for
        // a reader failure.
        ASSERT_FALSE(bytes.isEmpty());
        zlBdfReader reader;
        reader.addFile(path);
        ASSERT_TRUE(reader.read(bytes)) << reader.errorMessage().toStdString();
        // The deck must include no other file, since the counts cover this one text alone.
        EXPECT_TRUE(reader.nextFile().isEmpty());

        std::map<QString, int> found;
        for (const auto& card : reader.records())
            ++found[card->name()];
        for (const char* name : kCountedNames) {
            // A name without an entry must be found zero times: plate_py.dat lists no CBAR, so a
            // single CBAR record there fails the check.
            const auto want = deck.counts.find(name);
            EXPECT_EQ(found[name], want == deck.counts.end() ? 0 : want->second) << name;
        }
        for (const char* name : deck.unknown) {
            // The name must open a line and be followed by a blank, a comma or a star, so "PARAM
            // POST" matches but a longer name that merely begins with PARAM does not.
            const QRegularExpression record(QStringLiteral("(^|\\n)%1[ ,*]").arg(name));
            EXPECT_TRUE(reader.unrecognizedText().contains(record)) << name;
        }
    }
}

} // namespace

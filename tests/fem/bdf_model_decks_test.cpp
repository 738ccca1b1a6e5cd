// The model load over real bulk-data decks: each deck loads, and the model holds the nodes and
// the elements of each kind that an independent count of the deck finds (see data/README.md).
#include "fem/bdf_model.h"
#include "foundation/outside_path.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

struct DeckCase {
    const char* file;
    int nodes;
    // Elements by card name; materials and property groups as the model keeps them.
    std::map<QString, int> elements;
    int materials;
    int groups;
};

// Counts of the deck README. No two materials of a deck are equal and no deck declares parts,
// so merging keeps every material and property card.
const DeckCase kDecks[] = {
    {"plate_py.dat", 231, {{"CQUAD4", 200}}, 1, 1},
    {"wingbox_stitched_together-000.bdf", 2675, {{"CQUAD4", 2464}, {"CBUSH", 193}}, 2, 5},
    {"W1000BOstat.dat", 6375, {{"CQUAD4", 5641}, {"CTRIA3", 99}, {"CBAR", 12}}, 3, 15},
    {"model1_sim1-solution_1.bdf", 2363, {{"CHEXA", 128}, {"CTETRA", 1326}}, 1, 5},
};

TEST(BdfModelDecks, EveryDeckLoadsWithTheIndependentCounts)
{
    for (const DeckCase& deck : kDecks) {
        SCOPED_TRACE(deck.file);
        zlBdfModel model;
        ASSERT_TRUE(model.load(zlOutsidePath(QStringLiteral(ZELT_FEM_TEST_DATA "/") + deck.file)))
            << model.reader->errorMessage().toStdString();
        EXPECT_EQ(model.nodeCount, deck.nodes);
        ASSERT_EQ(model.nodes.size(), static_cast<size_t>(deck.nodes));
        std::map<QString, int> found;
        for (const auto& element : model.elements)
            ++found[zlFemElementCardName(element->typeCode)];
        EXPECT_EQ(found, deck.elements);
        EXPECT_EQ(static_cast<int>(model.materials.size()), deck.materials);
        EXPECT_EQ(static_cast<int>(model.groups.size()), deck.groups);

        // Internal ids are positions + 1, and the GRID table gives back ascending card ids.
        const zlBdfIdTable& grids = model.reader->idTable(zlSPEC_GRID);
        ASSERT_EQ(grids.size(), model.nodes.size());
        for (size_t k = 0; k < model.nodes.size(); ++k) {
            ASSERT_EQ(model.nodes[k].id, static_cast<int>(k + 1));
            if (k > 0) {
                ASSERT_LT(grids[k - 1].id, grids[k].id);
            }
        }
        // Every element names existing nodes and an existing group.
        for (const auto& element : model.elements) {
            ASSERT_GE(element->propertyId, 1);
            ASSERT_LE(element->propertyId, static_cast<int>(model.groups.size()));
            for (int32_t node : element->corners) {
                ASSERT_GE(node, 1);
                ASSERT_LE(node, model.nodeCount);
            }
        }
    }
}

} // namespace

// The exports on an opened generated project with every pair of the active net closed: the deck
// read back, and the indexed look-ups of each export equal to their literal scans.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "fem/bdf_reader.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The deck goes to memory, so two search forms can be compared byte for byte. The count that
// writeContactBdf returns leaves through points.
QByteArray deckOf(const zlNetScene& scene, zlSearchForm form, int* points)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    *points = scene.writeContactBdf(buffer, form);
    return buffer.data();
}

// Walks the records the reader kept from its last read and counts exact name matches, so a card
// type that is absent gives 0.
int countCards(const zlBdfReader& reader, const QString& name)
{
    int n = 0;
    for (const auto& card : reader.records())
        n += card->name() == name ? 1 : 0;
    return n;
}

TEST(ExportsOnProject, ClosedPairsOfAGeneratedProject)
{
    QTemporaryDir dir;
    zlScriptedHost host;
    host.folder = dir.path();
    zlExampleOptions options;
    options.gridSize = 6;
    options.twoNets = true;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    zlNetScene scene;
    ASSERT_EQ(scene.openProject(zlExampleProjectPath(options, dir.path())), 0);

    const zlCalcNet* active = scene.netSet->activeNet();
    int closed = 0;
    for (int c = 0; c < scene.complexNodes.size(); ++c) {
        // With twoNets set, points of another net keep their gaps, so closed counts pairs of the
        // active net alone.
        if (scene.complexNodes.at(c).net != active)
            continue;
        scene.complexNodes.update(c, [&](zlComplexNode& point) {
            for (zlComplexNodePair& p : point.pairs) {
                p.computedGap = 0.0f;
                ++closed;
            }
        });
    }
    // A grid size of 6 gives 6 x 6 = 36 nodes, with one pair closed at each.
    ASSERT_EQ(closed, 36);

    int indexed = 0;
    int literal = 0;
    const QByteArray deck = deckOf(scene, zlSEARCH_INDEXED, &indexed);
    EXPECT_EQ(deck, deckOf(scene, zlSEARCH_LITERAL, &literal));
    EXPECT_EQ(indexed, closed);
    EXPECT_EQ(literal, closed);
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(deck));
    // Each closed pair adds one MPC and one GRID card, 36 of each here, while the deck holds two
    // SPC1 cards in all.
    EXPECT_EQ(countCards(reader, "MPC"), closed);
    EXPECT_EQ(countCards(reader, "GRID"), closed);
    EXPECT_EQ(countCards(reader, "SPC1"), 2);

    ASSERT_TRUE(scene.exportContact(zlChosenOnCommandLine(dir.filePath("i.txt")), zlSEARCH_INDEXED));
    ASSERT_TRUE(scene.exportContact(zlChosenOnCommandLine(dir.filePath("l.txt")), zlSEARCH_LITERAL));
    EXPECT_EQ(zlReadFileBytes(dir.filePath("i.txt")), zlReadFileBytes(dir.filePath("l.txt")));

    // Both states of nets[0] are exported. The second pass reuses the file names, so the files are
    // compared within the pass that wrote them.
    for (bool furtherActive : {false, true}) {
        scene.netSet->nets[0]->active = furtherActive;
        ASSERT_TRUE(scene.exportNet(zlChosenOnCommandLine(dir.filePath("i.net")), zlSEARCH_INDEXED));
        ASSERT_TRUE(scene.exportNet(zlChosenOnCommandLine(dir.filePath("l.net")), zlSEARCH_LITERAL));
        // One chosen name yields a file per part: i.net becomes i_Plate0.net and i_Plate1.net.
        for (const char* part : {"_Plate0.net", "_Plate1.net"}) {
            const QByteArray a = zlReadFileBytes(dir.filePath(QStringLiteral("i") + part));
            // Two empty results would compare equal, so emptiness is ruled out first.
            EXPECT_FALSE(a.isEmpty());
            EXPECT_EQ(a, zlReadFileBytes(dir.filePath(QStringLiteral("l") + part))) << part;
        }
        // The node count of part 0 stays at 36 whichever state nets[0] has.
        EXPECT_EQ(scene.partNodes(0).size(), 36);
    }
}

} // namespace

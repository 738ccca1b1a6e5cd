// The default-fastener table: entries by diameter, adding and removing holes, the check, the
// fastener lists, the links file, and the indexed build against the scanning one.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "default_fastener_table_literal.h"
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/random.h"
#include "scene/default_fasteners.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Holds a scene without holes or table. A test adds holes first and then builds the table, because
// the table's entries refer to holes by their index in scene.holes.
class DefaultFasteners : public ::testing::Test
{
  protected:
    // Appends in argument order, so in a scene without holes the position of a size in the list is
    // the hole index the tests expect. The table is not touched.
    void addHoles(std::initializer_list<float> sizes)
    {
        for (float s : sizes) {
            auto* h = new zlHoleTerm;
            h->size = s;
            scene.holes.append(h);
        }
    }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    zlScriptedHost host;
    zlNetScene scene;
    QTemporaryDir dir;
};

TEST_F(DefaultFasteners, EntriesByDiameter)
{
    // Sorted by size the holes are 0, 3, 1, 2. Holes 0 and 3 are equal and keep their list order,
    // hole 1 is about 5e-6 larger and joins them, and hole 2 starts the second entry.
    addHoles({4.0f, 4.0f + 5e-6f, 5.0f, 4.0f});
    scene.buildDefaultFastenerTable();
    ASSERT_EQ(scene.defaultFasteners.size(), 2);
    EXPECT_EQ(scene.defaultFasteners.at(0).diameter, 4.0f);
    EXPECT_EQ(scene.defaultFasteners.at(0).holeIndices, QVector<int>({0, 3, 1}));
    EXPECT_EQ(scene.defaultFasteners.at(1).holeIndices, QVector<int>({2}));
    EXPECT_EQ(scene.holeFlags, std::vector<uint8_t>({1, 1}));
    // The search uses a tolerance as well: 9e-6 away from the entry's diameter is found, 2e-5 away
    // gives -1.
    EXPECT_EQ(scene.findDefaultFastenerByDiameter(4.0f + 9e-6f), 0);
    EXPECT_EQ(scene.findDefaultFastenerByDiameter(4.0f + 2e-5f), -1);
    EXPECT_EQ(scene.defaultFastenerName(0), QString());
}

TEST_F(DefaultFasteners, DriftingSizesStartANewEntry)
{
    // Each size is within 1e-5 of the one before, but the third is 1.6e-5 from the first.
    addHoles({4.0f, 4.0f + 8e-6f, 4.0f + 1.6e-5f});
    scene.buildDefaultFastenerTable();
    // An entry keeps the diameter of its first hole, and later sizes are compared with that, not
    // with the hole before. So 8e-6 joins and 1.6e-5 does not, and a long run of small steps
    // cannot grow one entry without limit.
    ASSERT_EQ(scene.defaultFasteners.size(), 2);
    EXPECT_EQ(scene.defaultFasteners.at(0).holeIndices, QVector<int>({0, 1}));
    EXPECT_EQ(scene.defaultFasteners.at(1).holeIndices, QVector<int>({2}));
}

TEST_F(DefaultFasteners, AddRemoveApplyAndCheck)
{
    // Without holes there is nothing to cover, so the empty table passes.
    EXPECT_TRUE(scene.checkDefaultFastenerTable());
    addHoles({3.2f, 3.2f, 4.8f});
    // Now there are holes but no entries yet, and the check fails until the table is built and
    // named.
    EXPECT_FALSE(scene.checkDefaultFastenerTable());
    scene.buildDefaultFastenerTable();
    scene.fastenerLibrary.addNew(zlTermFastener)->name = QStringLiteral("F32");
    scene.fastenerLibrary.addNew(zlTermFastener)->name = QStringLiteral("F48");
    scene.defaultFasteners[0].fastenerName = QStringLiteral("F32");
    // One entry of two has a name, which is not enough.
    EXPECT_FALSE(scene.checkDefaultFastenerTable());
    scene.defaultFasteners[1].fastenerName = QStringLiteral("F48");
    EXPECT_TRUE(scene.checkDefaultFastenerTable());
    // The names above were written straight into the entries, which changes no hole. This call
    // carries them over to the holes.
    scene.applyDefaultFasteners();
    // Hole 1 is the second hole of its entry, so this shows that the name reaches more than the
    // first one.
    EXPECT_EQ(scene.holes.at(1)->defaultFastenerName(), "F32");
    EXPECT_EQ(scene.holes.at(2)->defaultFastenerName(), "F48");

    // Removing the last hole of an entry removes the entry and its flag.
    scene.removeHoleFromFastenerTable(scene.holes.at(2));
    // Removal also clears the name the hole had taken from its entry.
    EXPECT_EQ(scene.holes.at(2)->defaultFastenerName(), QString());
    ASSERT_EQ(scene.defaultFasteners.size(), 1);
    EXPECT_EQ(scene.holeFlags.size(), 1u);
    // The entry that is left has its name, but hole 2 is still in scene.holes and now belongs to
    // no entry, so the check fails.
    EXPECT_FALSE(scene.checkDefaultFastenerTable());
    // Entering it again by its size: a new entry without a name.
    scene.addHoleToFastenerTable(scene.holes.at(2));
    ASSERT_EQ(scene.defaultFasteners.size(), 2);
    EXPECT_EQ(scene.defaultFasteners.at(1).fastenerName, QString());
    EXPECT_EQ(scene.defaultFasteners.at(1).holeIndices, QVector<int>({2}));
    EXPECT_EQ(scene.holeFlags.size(), 2u);
    // Every hole is covered again; this time it is the new entry's missing name that fails the
    // check.
    EXPECT_FALSE(scene.checkDefaultFastenerTable());
    // A hole of an existing size takes the entry's name.
    auto* h = new zlHoleTerm;
    h->size = 3.2f;
    // The hole has to be in scene.holes before it is entered, since the entry records its index
    // there, here 3.
    scene.holes.append(h);
    scene.addHoleToFastenerTable(h);
    EXPECT_EQ(h->defaultFastenerName(), "F32");
    EXPECT_EQ(scene.defaultFasteners.at(0).holeIndices, QVector<int>({0, 1, 3}));
    // A hole whose size matches no entry is not taken out of any.
    auto* stray = new zlHoleTerm;
    stray->size = 9.0f;
    stray->setDefaultFastenerName(QStringLiteral("X"));
    scene.holes.append(stray);
    // Size 9 matches no entry, so the call changes nothing, and the hole even keeps the name X
    // that it was given by hand.
    scene.removeHoleFromFastenerTable(stray);
    EXPECT_EQ(stray->defaultFastenerName(), "X");
    EXPECT_EQ(scene.defaultFasteners.size(), 2);
}

TEST_F(DefaultFasteners, FastenerLists)
{
    // Hole 0 is one float step above 4 (about 4.8e-7) and counts as diameter 4 below. Hole 1 is
    // about 1e-5 above and does not, so this list uses a finer tolerance than the table.
    addHoles({4.0f + 5e-7f, 4.0f + 1e-5f, 4.0f});
    scene.addStage(QStringLiteral("S"));
    zlFastenerTerm fastener;
    fastener.name = QStringLiteral("A");
    zlRivetTerm rivet;
    rivet.name = QStringLiteral("A");
    // The fixtures are installed in hole order, so fixture k sits in hole k.
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 0));
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 1));
    ASSERT_TRUE(scene.installFixtureInHole(rivet, 2));
    // Renames the installed fixture 1 alone; fixture 0, installed from the same term, is still
    // found as A.
    scene.fixture(1)->name = QStringLiteral("B");
    // Hole 2 has exactly the diameter 4 but holds a rivet, and rivets are not listed.
    EXPECT_EQ(scene.fastenersInHolesOfDiameter(4.0f), QList<int>({0}));
    // The rivet is called A too and is left out here as well.
    EXPECT_EQ(scene.fastenersWithName(QStringLiteral("A")), QList<int>({0}));
    EXPECT_EQ(scene.fastenersWithName(QStringLiteral("B")), QList<int>({1}));
}

TEST_F(DefaultFasteners, LinksFileBytes)
{
    addHoles({4.0f, 5.5f, 0.1f, 3.14159274f});
    scene.buildDefaultFastenerTable();
    // Entries by size: 0.1, 3.14159, 4, 5.5.
    scene.defaultFasteners[1].fastenerName = QStringLiteral("Pi");
    scene.defaultFasteners[3].fastenerName = QStringLiteral("Big");
    // The count covers the named entries, 2 of 4, and the unnamed ones are not written. Diameters
    // have six significant digits: 3.14159274 becomes 3.14159, off by about 2.7e-6, which is still
    // within the table's tolerance.
    ASSERT_EQ(scene.writeFastHoleLinks(path("p.zlt"), zlOutsidePath(path("links.dat"))), 0);
    EXPECT_EQ(zlReadFileBytes(path("links.dat")), QByteArray("numLinks=2\r\n"
                                                             "Hole diameter  / Fastener name\r\n"
                                                             "3.14159   Pi\r\n"
                                                             "5.5   Big\r\n"));
    // An empty name takes the project's default and keeps it.
    scene.defaultFasteners[1].fastenerName.clear();
    scene.defaultFasteners[3].fastenerName.clear();
    ASSERT_EQ(scene.writeFastHoleLinks(path("p.zlt"), zlOutsidePath(QString())), 0);
    // The default name is the project path with its extension replaced: p.zlt gives
    // p_fastHole.dat.
    EXPECT_EQ(scene.project.fastenerHoleLinksFile, path("p_fastHole.dat"));
    // With no named entry the file is the count line alone, without the heading line.
    EXPECT_EQ(zlReadFileBytes(path("p_fastHole.dat")), QByteArray("numLinks=0\r\n"));

    // The folder "no" does not exist, so the file cannot be created; the result 12 is also the
    // number of the message that names the file.
    EXPECT_EQ(scene.writeFastHoleLinks(path("p.zlt"), zlOutsidePath(path("no/links.dat"))), 12);
    EXPECT_EQ(zlErrorText(12), "Cannot create file \"" + path("no/links.dat") + "\"");
}

TEST_F(DefaultFasteners, ReadingLinks)
{
    // Holes 0 and 2 share the entry for 4 and hole 1 has the entry for 5, so a link for 4 has to
    // reach two holes.
    addHoles({4.0f, 5.0f, 4.0f});
    scene.buildDefaultFastenerTable();
    struct Case {
        const char* what;
        QByteArray bytes;
        int status;
        QStringList names; // of the entries 4 and 5 afterwards
        const char* words; // of a refusal, "@" for the file's name
    };
    // A refused file gives no name at all.
    const Case cases[] = {
        {"two links", "numLinks=2\r\nheader\r\n4   F4\r\n5.000001\tF5\r\n", 0, {"F4", "F5"}, ""},
        {"two announced, one present",
         "numLinks = 2\r\nHole diameter  / Fastener name\r\n4   F4\r\n",
         4,
         {"", ""},
         "line 3 of @: the file ends after 1 of its 2 links"},
        {"no count line",
         "Hole diameter\r\n4   F4\r\n",
         4,
         {"", ""},
         "line 1 of @: it does not start with numLinks"},
        {"empty file", "", 4, {"", ""}, "@: it is empty"},
        {"only line ends", "\r\n\n\r\n", 4, {"", ""}, "@: it is empty"},
        {"three parts and an unknown size", "numLinks=2\nh\n4 F 4\n6 F6\n", 0, {"", ""}, ""},
        {"LF lines and blank lines", "numLinks=1\n\n\nh\n5 F5\n", 0, {"", "F5"}, ""},
        {"a count that is no number",
         "numLinks=x\r\nh\r\n4 F4\r\n",
         4,
         {"", ""},
         "line 1 of @, field numLinks: \"x\" is not a whole number"},
        {"nan as a diameter",
         "numLinks=2\r\nh\r\n4 F4\r\nnan F5\r\n",
         4,
         {"", ""},
         "line 4 of @, field Hole diameter: \"nan\" is not a finite number"},
        {"1e999 as a diameter",
         "numLinks=1\r\nh\r\n1e999 F4\r\n",
         4,
         {"", ""},
         "line 3 of @, field Hole diameter: \"1e999\" is beyond the range of a float"},
        {"cut inside a line",
         "numLinks=2\r\nh\r\n4 F4\r\n5 F",
         4,
         {"", ""},
         "line 4 of @: it has no line end: the file ends inside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the names of the row before, first in the entries and then, through the apply
        // call, in the holes. Otherwise a refused file could seem to have given names.
        for (zlFastenerHoleLink& e : scene.defaultFasteners)
            e.fastenerName.clear();
        scene.applyDefaultFasteners();
        zlWriteFileBytes(path("l.dat"), c.bytes);
        // Forgets the file name of the last error, so that the reason read below comes from this
        // row.
        zlSetErrorFileName(QString());
        EXPECT_EQ(scene.readFastHoleLinks(path("l.dat")), c.status);
        // For the rows that succeed the expected words are empty, so a successful read must leave
        // no reason behind.
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path("l.dat") + "\""));
        EXPECT_EQ(QStringList({scene.defaultFastenerName(0), scene.defaultFastenerName(1)}), c.names);
        // No apply call follows the read: reading the links passes the names on to the holes by
        // itself, also to the second hole of entry 4.
        EXPECT_EQ(scene.holes.at(2)->defaultFastenerName(), c.names.at(0));
        EXPECT_EQ(scene.holes.at(1)->defaultFastenerName(), c.names.at(1));
    }
    // An empty path gives the same result as a file that is not there.
    EXPECT_EQ(scene.readFastHoleLinks(QString()), 1);
    EXPECT_EQ(scene.readFastHoleLinks(path("none.dat")), 1);
    EXPECT_EQ(zlErrorText(1), "Cannot open file \"" + path("none.dat") + "\"");
}

TEST_F(DefaultFasteners, WrittenLinksReadBack)
{
    addHoles({2.5f, 3.2f, 2.5f});
    scene.buildDefaultFastenerTable();
    scene.defaultFasteners[0].fastenerName = QStringLiteral("Small");
    scene.defaultFasteners[1].fastenerName = QStringLiteral("Large");
    ASSERT_EQ(scene.writeFastHoleLinks(path("p.zlt"), zlOutsidePath(path("l.dat"))), 0);
    zlNetScene other;
    // The sizes come in the opposite order and number from the first scene, so the names can find
    // their holes by diameter only, not by index.
    for (float s : {3.2f, 2.5f}) {
        auto* h = new zlHoleTerm;
        h->size = s;
        other.holes.append(h);
    }
    // Has to come before the read, because the links give names to entries that the table already
    // has.
    other.buildDefaultFastenerTable();
    ASSERT_EQ(other.readFastHoleLinks(path("l.dat")), 0);
    EXPECT_EQ(other.holes.at(0)->defaultFastenerName(), "Large");
    EXPECT_EQ(other.holes.at(1)->defaultFastenerName(), "Small");
}

TEST_F(DefaultFasteners, ExampleProjectLinks)
{
    zlExampleOptions options;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    // Both holes have the diameter that the example's links file names, so they share one entry
    // and hole 1 gets the name through it.
    addHoles({3.2f, 3.2f});
    scene.buildDefaultFastenerTable();
    ASSERT_EQ(scene.readFastHoleLinks(path("example_fastHole.dat")), 0);
    EXPECT_EQ(scene.holes.at(1)->defaultFastenerName(), "ExampleFastener");
}

// Sizes with many exact ties, near ties and drifting runs, from the program's generator.
std::vector<float> generatedSizes(int n)
{
    // The fixed state gives the same sizes in every run, so a difference between the two builds
    // can be repeated.
    zlSetRandomState(12345u);
    std::vector<float> sizes;
    sizes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // One draw picks the base, 2.0 to 6.4 in steps of 0.4, and also decides about the nudge.
        // Since 12 is a multiple of 3, the bases at 0, 3, 6 and 9 occur as exact ties only; r = 14
        // gives 2.8 with a nudge.
        const int r = zlRandom();
        const float base = 2.0f + 0.4f * float(r % 12);
        // The nudge is 0 to 1.6e-5. Up to 8e-6 a size stays in the entry that starts at its base;
        // 1.2e-5 and 1.6e-5 are beyond the tolerance and open another.
        const float nudge = float(zlRandom() % 5) * 4e-6f;
        sizes.push_back(r % 3 == 0 ? base : base + nudge);
    }
    return sizes;
}

TEST(DefaultFastenerTable, IndexedBuildEqualsTheScanningOne)
{
    zlScriptedHost host;
    const std::vector<float> sizes = generatedSizes(10000);
    zlNetScene indexed;
    zlNetScene literal;
    for (float s : sizes)
        for (zlNetScene* sc : {&indexed, &literal}) {
            auto* h = new zlHoleTerm;
            h->size = s;
            // A stale name that the build must overwrite, as the last loop checks.
            h->setDefaultFastenerName(QStringLiteral("old"));
            sc->holes.append(h);
        }
    indexed.buildDefaultFastenerTable();
    zlBuildDefaultFastenerTableLiteral(literal);
    ASSERT_EQ(indexed.defaultFasteners.size(), literal.defaultFasteners.size());
    // There are 12 bases, so more than 12 entries proves that some nudged sizes were split off and
    // the tolerance was put to work.
    EXPECT_GT(indexed.defaultFasteners.size(), 12);
    for (int e = 0; e < literal.defaultFasteners.size(); ++e) {
        EXPECT_EQ(indexed.defaultFasteners.at(e).diameter, literal.defaultFasteners.at(e).diameter);
        // Compares the order too, so the indexed build must leave equal sizes in list order, as
        // the stable sort of the scanning build does.
        EXPECT_EQ(indexed.defaultFasteners.at(e).holeIndices, literal.defaultFasteners.at(e).holeIndices);
    }
    EXPECT_EQ(indexed.holeFlags, literal.holeFlags);
    // New entries have no name, so after the build the "old" of every hole must be gone.
    for (int i = 0; i < indexed.holes.size(); ++i)
        EXPECT_EQ(indexed.holes.at(i)->defaultFastenerName(), QString());
}

} // namespace

// Fixtures and holes in the scene: accessors, insertion, installation, removal, the links both
// ways, renumbering across stages, flagging and the derived values.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Builds a heap-allocated hole whose position lists run parallel to its parts: part number k
// starts at (k, 0, 0) and ends at (k, 0, 1), so the default two parts give starts (0, 0, 0) and
// (1, 0, 0). The caller takes the raw pointer and must pass it on: SetUp appends it to
// scene.holes, and the adoption test wraps it in a unique_ptr.
zlHoleTerm* makeHole(float size, const QVector<int32_t>& parts = {0, 1})
{
    auto* h = new zlHoleTerm;
    h->size = size;
    h->partIndices = parts;
    for (int k = 0; k < parts.size(); ++k) {
        h->startPositions.append(zlV3d(float(k), 0.0f, 0.0f));
        h->endPositions.append(zlV3d(float(k), 0.0f, 1.0f));
    }
    // A marker value that the tests read back: an installed fastener must show 7 too, and the
    // sub-area lookups rely on 7 being neither 3 nor 8.
    h->subAreaIndex = 7;
    return h;
}

// Gives null for a null pointer and for a term that is not a zlFixtureTerm. snapshot() tests for
// that null; several tests dereference the result at once, so a wrong term type there crashes
// instead of failing an expectation.
zlFixtureTerm* asFixture(zlThroughConnectionTerm* t)
{
    return dynamic_cast<zlFixtureTerm*>(t);
}

// Google Test builds a new object of this class for each test, so changes to the scene or the
// host's record do not carry over. Expected indices throughout are counted from the four holes and
// one stage made in SetUp.
class SceneFixtures : public ::testing::Test
{
  protected:
    // Four holes (sizes 4, 4, 5, 6) and one stage of two parts.
    void SetUp() override
    {
        scene.project.partCount = 2;
        // The two equal sizes are deliberate: holes 0 and 1 share one table entry while sizes 5
        // and 6 get one each, so the default table starts as 4 -> {0, 1}, 5 -> {2}, 6 -> {3}.
        const float sizes[4] = {4.0f, 4.0f, 5.0f, 6.0f};
        for (float s : sizes)
            scene.holes.append(makeHole(s));
        for (int i = 0; i < 4; ++i)
            scene.holes.at(i)->name = QStringLiteral("H%1").arg(i);
        // Must come after the holes are in the list, since the table entries group those holes by
        // size.
        scene.buildDefaultFastenerTable();
        scene.addStage(QStringLiteral("One"));
        // The host's list accumulates, so it is emptied here to let each test compare it with
        // exactly the states its own operations cause.
        host.calculateStates.clear();
    }

    // A snapshot of the lists that a failed operation must leave alone.
    struct Snapshot {
        // Holes and terms are compared by address: a replaced, moved or dropped object shows up,
        // but a changed field inside the same object does not, apart from the hole indices and
        // links captured separately below.
        QVector<zlHoleTerm*> holes;
        QVector<QVector<zlThroughConnectionTerm*>> stageTerms;
        QVector<QVector<int>> holeIndices;
        QVector<QVector<int>> table;
        QList<zlThroughConnectionTerm*> links;
        int currentStage;
        bool operator==(const Snapshot& o) const
        {
            return holes == o.holes && stageTerms == o.stageTerms && holeIndices == o.holeIndices &&
                   table == o.table && links == o.links && currentStage == o.currentStage;
        }
    };
    Snapshot snapshot() const
    {
        Snapshot s;
        s.holes = scene.holes;
        for (const zlStage* st : scene.stages) {
            s.stageTerms.append(st->terms());
            QVector<int> indices;
            // -9 stands for a term that is not a zlFixtureTerm, keeping one entry per term so that
            // the positions still line up with stageTerms.
            for (zlThroughConnectionTerm* t : st->terms())
                indices.append(asFixture(t) ? asFixture(t)->holeIndex : -9);
            s.holeIndices.append(indices);
        }
        // Only the hole lists of the table are kept, so a changed diameter in an entry would go
        // unnoticed by the comparison.
        for (const zlFastenerHoleLink& e : scene.defaultFasteners)
            s.table.append(e.holeIndices);
        for (const zlHoleTerm* h : scene.holes)
            s.links.append(h->perforationStructure);
        s.currentStage = scene.currentStage;
        return s;
    }

    // Declared before scene because members are destroyed in reverse order: the host exists before
    // the scene is built and until after it is gone.
    zlScriptedHost host;
    zlNetScene scene;
};

TEST_F(SceneFixtures, Accessors)
{
    EXPECT_EQ(scene.hole(-1), nullptr);
    EXPECT_EQ(scene.hole(4), nullptr);
    EXPECT_EQ(scene.hole(3), scene.holes.at(3));
    EXPECT_EQ(scene.holeIndex(scene.holes.at(2)), 2);
    EXPECT_EQ(scene.holeIndex(nullptr), -1);
    zlClampTerm clamp;
    ASSERT_TRUE(scene.insertFixture(clamp, 0));
    EXPECT_EQ(scene.fixtureCount(), 1);
    EXPECT_EQ(scene.fixture(1), nullptr);
    EXPECT_EQ(scene.fixture(-1), nullptr);
    EXPECT_EQ(scene.fixtureIndex(scene.fixture(0)), 0);
    EXPECT_EQ(scene.findFixture(clamp), 0);
    QList<int> indices;
    // findFixture matched the local clamp by content, but this lookup goes by address. The scene
    // holds its own copy, so the local's address yields -1. Unknown entries keep their place in
    // the result instead of being skipped.
    scene.fixtureIndices({scene.fixture(0), &clamp}, indices);
    EXPECT_EQ(indices, QList<int>({0, -1}));
    // The list still holds {0, -1} from the call before; expecting exactly three entries shows
    // that the output is replaced, not appended to.
    scene.holeIndices({scene.holes.at(3), nullptr, scene.holes.at(0)}, indices);
    EXPECT_EQ(indices, QList<int>({3, -1, 0}));

    // Node 9 is in both hole 1 and hole 2, so the lookup below also pins down that the lower hole
    // index wins.
    scene.holes.at(1)->netComplexNodes = {4, 9};
    scene.holes.at(2)->netComplexNodes = {9};
    scene.holes.at(2)->subAreaIndex = 3;
    EXPECT_EQ(scene.holeOfComplexNode(9), scene.holes.at(1));
    EXPECT_EQ(scene.holeOfComplexNode(5), nullptr);
    EXPECT_EQ(scene.holeOfSubArea(3), scene.holes.at(2));
    EXPECT_EQ(scene.holeOfSubArea(8), nullptr);

    // setFixture stores the caller's pointer and hands the old one back to the caller.
    zlThroughConnectionTerm* old = scene.fixture(0);
    auto* probe = new zlProbeTerm;
    scene.setFixture(0, probe);
    // With one fixture, index 1 is out of range and the call is ignored. The old term therefore
    // still belongs to the test, which deletes it; had it been stored, the stage would be left
    // with a dangling pointer.
    scene.setFixture(1, old);
    EXPECT_EQ(scene.fixture(0), probe);
    EXPECT_EQ(scene.fixtureCount(), 1);
    delete old;

    // Fixtures are reached through the current stage, so an index with no stage behind it, below
    // or above the range, reads as an empty list.
    scene.setCurrentStage(-1);
    EXPECT_EQ(scene.fixtureCount(), 0);
    EXPECT_EQ(scene.fixture(0), nullptr);
    scene.setCurrentStage(5);
    EXPECT_EQ(scene.fixtureCount(), 0);
    EXPECT_EQ(scene.fixture(0), nullptr);
}

// Remove hole 2 of 4 while fasteners sit in hole 3 in two stages, then insert it back.
TEST_F(SceneFixtures, HoleRemovalAndInsertionRenumberEveryStage)
{
    zlFastenerTerm fastener;
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 3));
    scene.addStage(QStringLiteral("Two"));
    // The holes' links describe one stage at a time, so they are rebuilt for the new stage before
    // hole 3 is used again. The same local fastener can serve both stages because installing
    // stores a copy.
    scene.relinkHolesAndFixtures();
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 3));
    zlHoleTerm* h3 = scene.holes.at(3);
    // A copy by value, taken before the removal, is what goes back in later; the removed hole's
    // pointer is not used again.
    const zlHoleTerm saved(*scene.holes.at(2));
    // Entries: 4 -> {0, 1}, 5 -> {2}, 6 -> {3}.
    ASSERT_EQ(scene.defaultFasteners.size(), 3);

    // Hole 2 is empty in both stages, which removal requires. Old hole 3 becomes hole 2, and
    // fixtures, clearances and table entries must follow in both stages, not just the current one.
    ASSERT_TRUE(scene.removeHole(scene.holes.at(2)));
    EXPECT_EQ(scene.holes.size(), 3);
    EXPECT_EQ(scene.holes.at(2), h3);
    for (const zlStage* st : scene.stages) {
        EXPECT_EQ(asFixture(st->termAt(0))->holeIndex, 2);
        ASSERT_EQ(st->holeClearances().size(), 1);
        EXPECT_EQ(st->holeClearances().at(0)->hole, 2);
    }
    // Entry 5 -> {2} has lost its only hole and disappears, which moves the size 6 entry to
    // position 1 with its hole renumbered from 3 to 2. holeFlags keeps one flag per table entry,
    // so it shrinks along with the table.
    ASSERT_EQ(scene.defaultFasteners.size(), 2);
    EXPECT_EQ(scene.holeFlags.size(), 2u);
    EXPECT_EQ(scene.defaultFasteners.at(1).holeIndices, QVector<int>({2}));
    EXPECT_EQ(h3->perforationStructure, scene.fixture(0));

    // Given a hole, insertFixture puts it into scene.holes rather than the stage's terms, and hole
    // indices from 2 upwards move up by one again.
    ASSERT_TRUE(scene.insertFixture(saved, 2));
    EXPECT_EQ(scene.holes.size(), 4);
    EXPECT_EQ(scene.holes.at(3), h3);
    EXPECT_EQ(scene.holes.at(2)->perforationStructure, nullptr);
    for (const zlStage* st : scene.stages) {
        EXPECT_EQ(asFixture(st->termAt(0))->holeIndex, 3);
        EXPECT_EQ(st->holeClearances().at(0)->hole, 3);
    }
    ASSERT_EQ(scene.defaultFasteners.size(), 3);
    EXPECT_EQ(scene.defaultFasteners.at(0).holeIndices, QVector<int>({0, 1}));
    EXPECT_EQ(scene.defaultFasteners.at(1).holeIndices, QVector<int>({3}));
    // The size 5 entry is created anew and goes to the end, not back between 4 and 6. The table is
    // thus not ordered by diameter, and the removal and insertion pair does not restore its old
    // order.
    EXPECT_EQ(scene.defaultFasteners.at(2).diameter, 5.0f);
    EXPECT_EQ(scene.defaultFasteners.at(2).holeIndices, QVector<int>({2}));
    EXPECT_EQ(scene.holeFlags.size(), 3u);
    // Links belong to the current stage: switching stages and relinking moves hole 3's link.
    scene.setCurrentStage(0);
    scene.relinkHolesAndFixtures();
    EXPECT_EQ(h3->perforationStructure, scene.stages.at(0)->termAt(0));
}

TEST_F(SceneFixtures, AdoptedHoleTakesItsPlaceAndOtherTermsAreRefused)
{
    // Requested position -> where the hole lands among the four holes; outside 0..4 appends.
    const struct {
        // Valid positions are 0 to 4, because inserting at the count appends. Both 5 and -1 fall
        // outside and land at 4.
        int position;
        int expected;
    } cases[] = {{0, 0}, {2, 2}, {4, 4}, {5, 4}, {-1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::unique_ptr<zlThroughConnectionTerm> term(makeHole(9.0f));
        // On success the returned pointer is the hole now held in scene.holes, so the test may use
        // it after giving up its unique_ptr.
        zlHoleTerm* added = scene.adoptHole(std::move(term), c.position);
        ASSERT_NE(added, nullptr);
        ASSERT_EQ(scene.holes.size(), 5);
        EXPECT_EQ(scene.holes.indexOf(added), c.expected);
        // Taking the hole straight out of the list and deleting it brings back the four holes for
        // the next case. This bypasses removeHole and its renumbering, which works only because no
        // fixture sits in a hole here.
        scene.holes.removeAt(c.expected);
        delete added;
    }
    // A term that is not a hole and a null pointer are both answered with null, and the hole count
    // stays at 4.
    std::unique_ptr<zlThroughConnectionTerm> rivet(zlCreateTerm(zlTermRivet));
    ASSERT_NE(rivet, nullptr);
    EXPECT_EQ(scene.adoptHole(std::move(rivet), 0), nullptr);
    EXPECT_EQ(scene.adoptHole(nullptr, 0), nullptr);
    EXPECT_EQ(scene.holes.size(), 4);
}

// Runs each refused operation on one shared scene and compares it with a single snapshot. Stage 0
// holds a fastener in hole 1 as fixture 0 and a clamp as fixture 1; stage 1 holds a fastener in
// hole 3. Because the cases share the scene, one that does change something also makes the later
// comparisons fail.
TEST_F(SceneFixtures, FailedOperationsChangeNothing)
{
    zlFastenerTerm fastener;
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 1));
    zlClampTerm clamp;
    ASSERT_TRUE(scene.insertFixture(clamp, 1));
    scene.addStage(QStringLiteral("Two"));
    scene.relinkHolesAndFixtures();
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 3));
    scene.setCurrentStage(0);
    // Back on stage 0, hole 1 is linked and hole 3 is not, although stage 1 still fills it.
    // Refusing to remove hole 3 therefore takes a look at the other stages, not only at the hole's
    // link.
    scene.relinkHolesAndFixtures();
    // Both records are reset after the setup so that the two checks at the end speak only for the
    // refused operations.
    host.calculateStates.clear();
    scene.calculationNeeded = false;
    const Snapshot before = snapshot();

    zlFastenerTerm inOccupied;
    inOccupied.holeIndex = 1;
    zlFastenerTerm inNone;
    // The holes are 0 to 3, so 4 is the first index without a hole.
    inNone.holeIndex = 4;
    zlDrillTerm drillNoHole;
    zlProbeTerm probe;
    zlHoleTerm otherHole;
    struct Case {
        const char* what;
        std::function<bool()> op;
    };
    // The indices sit just outside the valid ranges where they can: with two fixtures, inserting
    // at 2 would append, so 3 is refused; with four holes, a hole may go in at 4 but not at 5;
    // with two stages, stage 2 does not exist.
    const Case cases[] = {
        {"insert past the count", [&] { return scene.insertFixture(clamp, 3); }},
        {"insert at -1", [&] { return scene.insertFixture(clamp, -1); }},
        {"insert a hole past the hole count", [&] { return scene.insertFixture(otherHole, 5); }},
        {"insert a fastener into an occupied hole", [&] { return scene.insertFixture(inOccupied, 0); }},
        {"insert a fastener into no hole", [&] { return scene.insertFixture(inNone, 0); }},
        {"insert a drill without hole", [&] { return scene.insertFixture(drillNoHole, 0); }},
        {"install into an occupied hole", [&] { return scene.installFixtureInHole(fastener, 1); }},
        {"install a clamp", [&] { return scene.installFixtureInHole(clamp, 0); }},
        {"install into hole 4", [&] { return scene.installFixtureInHole(fastener, 4); }},
        {"fill an occupied hole", [&] { return scene.fillHoleWithDefault(0, 1); }},
        {"fill hole -1", [&] { return scene.fillHoleWithDefault(0, -1); }},
        {"empty an empty hole", [&] { return scene.setHoleFilled(0, false); }},
        {"set filled hole 9", [&] { return scene.setHoleFilled(9, true); }},
        {"remove the hole with a fixture", [&] { return scene.removeHole(scene.holes.at(1)); }},
        {"remove a hole filled in another stage", [&] { return scene.removeHole(scene.holes.at(3)); }},
        {"remove a hole not in the list", [&] { return scene.removeHole(&otherHole); }},
        {"remove fixture 2", [&] { return scene.removeFixtureAt(2, false); }},
        {"remove fixture -1", [&] { return scene.removeFixtureAt(-1, false); }},
        {"remove an absent probe", [&] { return scene.removeFixture(probe); }},
        {"remove a fastener by an unknown name", [&] { return scene.removeFastenerByName("None"); }},
        {"force on a clamp", [&] { return scene.setFastenerForce(1, 3.0f); }},
        {"force on fixture 5", [&] { return scene.setFastenerForce(5, 3.0f); }},
        {"delete stage 2", [&] { return scene.deleteStage(2); }},
        {"copy stage -1", [&] { return scene.copyStage(-1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.op());
        EXPECT_TRUE(snapshot() == before);
    }
    EXPECT_TRUE(host.calculateStates.isEmpty());
    EXPECT_FALSE(scene.calculationNeeded);
}

TEST_F(SceneFixtures, FixtureTakesTheHoleDirection)
{
    // The fixture's normal is the hole's with its components rotated, (x, y, z) -> (z, x, y):
    // (0.25, -0.5, 0.75) becomes (0.75, 0.25, -0.5). The three values differ so that a wrong order
    // cannot pass.
    scene.holes.at(2)->normal = zlV3d(0.25f, -0.5f, 0.75f);
    // Differs from the fastener's own pivot to show that installing keeps the fastener's pivot,
    // whereas fillHoleWithDefault takes the hole's.
    scene.holes.at(2)->pivotPosition = zlV3d(9.0f, 9.0f, 9.0f);
    zlFastenerTerm fastener;
    fastener.forceN = 2.0f;
    fastener.forceT = 5.0f;
    fastener.name = QStringLiteral("F");
    fastener.pivotPosition = zlV3d(1.0f, 2.0f, 3.0f);
    fastener.pivotPartIndex = 1;
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 2));
    auto* f = asFixture(scene.fixture(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->normal, zlV3d(0.75f, 0.25f, -0.5f));
    // The force vector is forceN times the new normal: 2 x (0.75, 0.25, -0.5) = (1.5, 0.5, -1).
    // The tangential force of 5 does not survive the installation. These values are exact in
    // binary, so plain equality is enough.
    EXPECT_EQ(f->forceX, 1.5f);
    EXPECT_EQ(f->forceY, 0.5f);
    EXPECT_EQ(f->forceZ, -1.0f);
    EXPECT_EQ(f->forceT, 0.0f);
    EXPECT_EQ(f->holeIndex, 2);
    EXPECT_EQ(f->subAreaIndex, 7);
    EXPECT_EQ(f->name, "F");
    EXPECT_EQ(f->pivotPosition, zlV3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(f->pivotPartIndex, 1);
    EXPECT_EQ(f->partIndices, scene.holes.at(2)->partIndices);
    EXPECT_EQ(f->endPositions, scene.holes.at(2)->endPositions);
    EXPECT_EQ(f->index, 0);
    EXPECT_EQ(scene.holes.at(2)->perforationStructure, f);
    EXPECT_EQ(host.calculateStates, QList<int>({1}));

    // A fastener's force along its own normal.
    ASSERT_TRUE(scene.setFastenerForce(0, 4.0f));
    // The components are recomputed from the stored normal, 4 x (0.75, 0.25, -0.5) = (3, 1, -2),
    // not scaled from the old force.
    EXPECT_EQ(f->forceN, 4.0f);
    EXPECT_EQ(f->forceX, 3.0f);
    EXPECT_EQ(f->forceY, 1.0f);
    EXPECT_EQ(f->forceZ, -2.0f);
}

TEST_F(SceneFixtures, InsertPutsARemovedFixtureBack)
{
    zlFastenerTerm fastener;
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 0));
    zlProbeTerm probe;
    ASSERT_TRUE(scene.addFixture(probe));
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 3));
    // The number in the name is the one-based position among the stage's fixtures, not a count of
    // probes: this is the first probe but the second fixture.
    EXPECT_EQ(scene.fixture(1)->name, "Probe02");
    EXPECT_EQ(scene.fixture(1)->index, 1);

    zlFastenerTerm copy;
    // The copy must be made while the fixture is still in the scene. It carries holeIndex 0, by
    // which the later insertion finds the hole and links it again.
    copy.copyFrom(*scene.fixture(0));
    ASSERT_TRUE(scene.removeFixtureAt(0, false));
    EXPECT_EQ(scene.holes.at(0)->perforationStructure, nullptr);
    EXPECT_EQ(scene.fixtureCount(), 2);
    // Inserting at the count appends; at the old position puts it back.
    ASSERT_TRUE(scene.insertFixture(copy, 0));
    EXPECT_EQ(scene.fixtureCount(), 3);
    EXPECT_EQ(scene.holes.at(0)->perforationStructure, scene.fixture(0));
    ASSERT_TRUE(scene.insertFixture(probe, 3));
    EXPECT_EQ(scene.fixture(3)->type, zlTermProbe);

    // Adding a hole names it after the hole count and appends it outside the table.
    zlHoleTerm newHole;
    // No table entry has size 9, and addFixture makes none, unlike insertFixture, which gave the
    // hole put back in the renumbering test an entry of its own.
    newHole.size = 9.0f;
    ASSERT_TRUE(scene.addFixture(newHole));
    EXPECT_EQ(scene.holes.size(), 5);
    EXPECT_EQ(scene.holes.at(4)->name, "Hole05");
    EXPECT_EQ(scene.holes.at(4)->index, 4);
    EXPECT_EQ(scene.findDefaultFastenerByDiameter(9.0f), -1);
}

// Probes and black-fix fasteners change nothing the Calculate button shows; clamps do.
TEST_F(SceneFixtures, FlaggingAsTheHostRecordsIt)
{
    zlProbeTerm probe;
    zlClampTerm clamp;
    zlBlackFixTerm blackFix;
    ASSERT_TRUE(scene.insertFixture(probe, 0));
    ASSERT_TRUE(scene.insertFixture(clamp, 1));
    ASSERT_TRUE(scene.insertFixture(blackFix, 2));
    // Insertion records the changed state for all three kinds; the difference between them appears
    // only on removal.
    EXPECT_EQ(host.calculateStates, QList<int>({1, 1, 1}));

    host.calculateStates.clear();
    scene.calculationNeeded = false;
    // Removal takes a term to match, not a pointer into the scene, so the local objects used for
    // insertion serve here as well.
    ASSERT_TRUE(scene.removeFixture(probe));
    ASSERT_TRUE(scene.removeFixture(blackFix));
    EXPECT_TRUE(host.calculateStates.isEmpty());
    EXPECT_FALSE(scene.calculationNeeded);
    ASSERT_TRUE(scene.removeFixture(clamp));
    EXPECT_EQ(host.calculateStates, QList<int>({1}));
    EXPECT_TRUE(scene.calculationNeeded);

    // Filling with the default shows the running state; removal by name the changed state.
    host.calculateStates.clear();
    // The library has no such name, yet filling succeeds and the fastener bears it, which is what
    // lets the removal by name below find it.
    scene.holes.at(0)->setDefaultFastenerName(QStringLiteral("Absent"));
    ASSERT_TRUE(scene.fillHoleWithDefault(0, 0));
    EXPECT_EQ(host.calculateStates, QList<int>({2}));
    host.calculateStates.clear();
    ASSERT_TRUE(scene.removeFastenerByName(QStringLiteral("Absent")));
    EXPECT_EQ(host.calculateStates, QList<int>({1}));
    EXPECT_EQ(scene.holes.at(0)->perforationStructure, nullptr);
    host.calculateStates.clear();
    ASSERT_TRUE(scene.setHoleFilled(1, true));
    // The number of notifications is checked too: setHoleFilled records the running state twice in
    // either direction, against once for a direct fillHoleWithDefault.
    EXPECT_EQ(host.calculateStates, QList<int>({2, 2}));
    host.calculateStates.clear();
    ASSERT_TRUE(scene.setHoleFilled(1, false));
    EXPECT_EQ(host.calculateStates, QList<int>({2, 2}));
    EXPECT_EQ(scene.fixtureCount(), 0);
    EXPECT_EQ(scene.holes.at(1)->perforationStructure, nullptr);
}

TEST_F(SceneFixtures, FillWithTheDefaultFastener)
{
    auto* entry = scene.fastenerLibrary.addNew(zlTermFastener);
    entry->name = QStringLiteral("Lib");
    // Deliberately not the hole's size of 4, so the check below shows that the diameter comes from
    // the library entry.
    entry->diameter = 4.2f;
    entry->forceN = 3.0f;
    entry->rigidity = 8.0f;
    zlHoleTerm* h = scene.holes.at(1);
    // Under the same rotation as for installed fixtures, (0, 0, 1) becomes (1, 0, 0), so the
    // library's forceN of 3 ends up wholly in forceX.
    h->normal = zlV3d(0.0f, 0.0f, 1.0f);
    h->pivotPosition = zlV3d(5.0f, 6.0f, 7.0f);
    h->pivotCellIndex = 12;
    h->uTexCoord = 0.25f;
    h->setDefaultFastenerName(QStringLiteral("Lib"));
    // The first argument is stored as the fixture's index as it stands; the fixture still goes to
    // list position 0 while its index reads 42. The second argument is the hole.
    ASSERT_TRUE(scene.fillHoleWithDefault(42, 1));
    auto* f = asFixture(scene.fixture(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, zlTermFastener);
    EXPECT_EQ(f->name, "Lib");
    EXPECT_EQ(f->index, 42);
    EXPECT_EQ(f->diameter, 4.2f);
    EXPECT_EQ(f->rigidity, 8.0f);
    EXPECT_EQ(f->normal, zlV3d(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(f->forceX, 3.0f);
    EXPECT_EQ(f->pivotPosition, h->pivotPosition);
    EXPECT_EQ(f->pivotCellIndex, 12);
    EXPECT_EQ(f->uTexCoord, 0.25f);
    EXPECT_EQ(f->holeIndex, 1);
    EXPECT_EQ(h->perforationStructure, f);

    // A name the library lacks still gives a fastener of that name with the defaults.
    scene.holes.at(2)->setDefaultFastenerName(QStringLiteral("Unknown"));
    ASSERT_TRUE(scene.fillHoleWithDefault(1, 2));
    auto* g = asFixture(scene.fixture(1));
    EXPECT_EQ(g->name, "Unknown");
    EXPECT_EQ(g->diameter, zlFastenerTerm().diameter);
    EXPECT_EQ(g->forceN, 0.0f);
}

TEST_F(SceneFixtures, RangesOverSizedFixtures)
{
    float lo = 0.0f, hi = 0.0f;
    // With nothing to measure the range comes back inverted, the low end far above the high end. A
    // caller must test for lo > hi before using it.
    scene.fixtureDiameterRange(lo, hi);
    EXPECT_EQ(lo, 3.4e38f);
    EXPECT_EQ(hi, -3.4e38f);
    zlDrillTerm drill;
    // Smaller than the diameters added later. If drills counted, it would show here and also
    // replace 2.5 as the low end further down.
    drill.diameter = 1.0f;
    drill.holeIndex = 0;
    zlClampTerm clamp;
    zlProbeTerm probe;
    ASSERT_TRUE(scene.insertFixture(drill, 0));
    ASSERT_TRUE(scene.insertFixture(clamp, 1));
    ASSERT_TRUE(scene.insertFixture(probe, 2));
    scene.fixtureDiameterRange(lo, hi);
    EXPECT_EQ(lo, 3.4e38f);
    EXPECT_EQ(hi, -3.4e38f);

    zlRivetTerm rivet;
    rivet.diameter = 2.5f;
    rivet.forceN = -4.0f;
    zlBlackFixTerm blackFix;
    blackFix.diameter = 7.0f;
    blackFix.forceN = 6.0f;
    zlFastenerTerm fastener;
    fastener.diameter = 3.0f;
    fastener.forceN = 1.0f;
    ASSERT_TRUE(scene.installFixtureInHole(rivet, 1));
    // Goes in at the front without a hole, between two installations. It supplies both upper ends:
    // diameters 2.5, 7 and 3 give 2.5 to 7, and forces -4, 6 and 1 give -4 to 6.
    ASSERT_TRUE(scene.insertFixture(blackFix, 0));
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 2));
    scene.fixtureDiameterRange(lo, hi);
    EXPECT_EQ(lo, 2.5f);
    EXPECT_EQ(hi, 7.0f);
    scene.fixtureForceRange(lo, hi);
    EXPECT_EQ(lo, -4.0f);
    EXPECT_EQ(hi, 6.0f);
}

// ((g - rigidity) x stiffness + forceAbs) / 10, halves away from zero; g from the hole's
// complex node.
TEST_F(SceneFixtures, FixtureValueByHand)
{
    zlComplexNode node;
    node.pairs.append(zlComplexNodePair());
    struct Case {
        float gap, rigidity, stiffness, forceAbs;
        double expected;
    };
    // The first two rows fix the rounding of halves: (0.5 - 0.25) x 100 / 10 = 2.5 must give 3 and
    // its mirror -3. Rounding halves to even would give 2 and -2, and floor(x + 0.5) would turn
    // -2.5 into -2. The last row, (0.25 x 20 - 10) / 10 = -0.5, checks the same near zero.
    const Case cases[] = {
        {0.5f, 0.25f, 100.0f, 0.0f, 3.0},   // 2.5
        {0.0f, 0.25f, 100.0f, 0.0f, -3.0},  // -2.5
        {1.0f, 0.0f, 17.0f, 3.0f, 2.0},     // 2
        {0.5f, 0.0f, 10.0f, 19.0f, 2.0},    // 2.4
        {0.75f, 0.5f, 20.0f, -10.0f, -1.0}, // -0.5
    };
    zlFastenerTerm fastener;
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 1));
    // This is a position in scene.complexNodes, so the loop puts an empty node at 0 before the one
    // that carries the gap.
    scene.holes.at(1)->netComplexNodes = {1};
    auto* f = asFixture(scene.fixture(0));
    for (const Case& c : cases) {
        scene.complexNodes.clear();
        scene.complexNodes.append(zlComplexNode());
        // The gap is set before the node is appended, because the scene's list receives a copy.
        node.pairs[0].computedGap = c.gap;
        scene.complexNodes.append(node);
        f->rigidity = c.rigidity;
        f->forceAbs = c.forceAbs;
        scene.stiffness = c.stiffness;
        EXPECT_EQ(scene.fixtureValue(0), c.expected) << c.gap << " " << c.rigidity;
        EXPECT_EQ(scene.holeValue(1), c.expected);
    }
    // A missing fixture, an empty hole and an invalid hole index all read as 0 rather than
    // failing.
    EXPECT_EQ(scene.fixtureValue(1), 0.0);
    EXPECT_EQ(scene.holeValue(0), 0.0);
    EXPECT_EQ(scene.holeValue(-1), 0.0);
    // A stiffness-mode force range clamps at 0.
    float lo = 0.0f, hi = 0.0f;
    // Works on what the last case left behind: stiffness 20 and forceAbs -10, with a negative
    // fixture value.
    scene.fixtureForceRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
}

TEST_F(SceneFixtures, HoleDistance)
{
    zlHoleTerm* a = scene.holes.at(0);
    zlHoleTerm* b = scene.holes.at(1);
    // Parts are matched by number, not by list position: 2 and 3 stand in opposite order in the
    // two holes, and part 0 belongs to only one. Each start position must stay at the same place
    // in its list as its part.
    a->partIndices = {0, 2, 3};
    a->startPositions = {zlV3d(0, 0, 0), zlV3d(1, 1, 1), zlV3d(5, 5, 5)};
    b->partIndices = {3, 2};
    b->startPositions = {zlV3d(5, 5, 8), zlV3d(1, 2, 1)};
    // Common parts 2 (offset (0, -1, 0)) and 3 (offset (0, 0, -3)): the longer one.
    EXPECT_EQ(scene.holeDistance(0, 1), zlV3d(0, 0, -3));
    // The offset is the first hole's start minus the second's, so swapping the holes flips the
    // sign: for part 3, 8 - 5 = 3 instead of 5 - 8 = -3.
    EXPECT_EQ(scene.holeDistance(1, 0), zlV3d(0, 0, 3));
    scene.holes.at(2)->partIndices = {7};
    scene.holes.at(2)->startPositions = {zlV3d(0, 0, 0)};
    // This value in all three components means no distance. It is returned both when the holes
    // share no part, as with part 7 here, and when an index has no hole.
    const zlV3d none(3.4e36f, 3.4e36f, 3.4e36f);
    EXPECT_EQ(scene.holeDistance(0, 2), none);
    EXPECT_EQ(scene.holeDistance(0, 4), none);
    EXPECT_EQ(scene.holeDistance(-1, 0), none);
}

} // namespace

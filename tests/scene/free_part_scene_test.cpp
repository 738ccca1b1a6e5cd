// The scene as the free-part solve sees it: motion groups, node records, the complex node of a
// contact point and sub-area sizes; the solve on the test plates gives the same results through
// the scene as through the plates' own test scene.
#include "free_part_plates.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{

// The plates' test scene as project records: one part record per motion group (in order, with
// its mode) whose sub-areas are records of the group's ids; sub-area sizes as the test scene
// gives them.
void fillFromPlates(zlNetScene& scene, const zlPlateScene& plates)
{
    // Nodes and complex nodes keep their order, so indices that point from one list into the other
    // remain valid.
    for (const zlNetNode& n : plates.nodes)
        scene.nodes.append(n);
    for (const zlComplexNode& c : plates.points)
        scene.complexNodes.append(c);
    // Collects each sub-area id once, in ascending order. The zero is a placeholder until the
    // numbering below.
    std::map<int, int> subAreaGroup; // sub-area id -> group index
    const int parts = static_cast<int>(plates.groups.size());
    for (const zlMotionGroup& m : plates.groups)
        for (int id : m.partIndices)
            subAreaGroup.emplace(id, 0);
    // Sub-area records follow the part records in scene.groups. With two parts and the ids 3, 7
    // and 8, the parts take positions 0 and 1 and the ids get 2, 3 and 4.
    int g = parts;
    for (auto& entry : subAreaGroup)
        entry.second = g++;
    for (int p = 0; p < parts; ++p) {
        auto* record = new zlPartGroup(plates.groups[p].name);
        record->kind = zlGROUP_PART;
        record->index = p;
        record->mode = plates.groups[p].mode;
        // The part refers to its sub-areas by position in scene.groups and not by id, so in that
        // example id 7 is stored as 3.
        for (int id : plates.groups[p].partIndices)
            record->subAreas.append(subAreaGroup[id]);
        scene.groups.append(record);
    }
    // Walks the map in the same order as the numbering, so each record lands at the position
    // already given to the parts.
    for (const auto& entry : subAreaGroup) {
        auto* record = new zlPartGroup(QString("S%1").arg(entry.first));
        record->kind = zlGROUP_SUBAREA;
        record->index = entry.first;
        // A sub-area without a listed count has one member.
        int members = 1;
        for (std::size_t k = 0; k < plates.subAreaNumbers.size(); ++k)
            if (plates.subAreaNumbers[k] == entry.first)
                members = plates.subAreaCounts[k];
        // Only the number of members is meant to match. The values just cycle through the part
        // indices: three members over two parts give 0, 1, 0. Without parts the map is empty, so
        // the remainder never divides by zero.
        for (int m = 0; m < members; ++m)
            record->members.append(m % parts);
        scene.groups.append(record);
    }
}

// The name is relative, so the file is looked for in the working folder. A missing file reads as
// empty text.
QByteArray readDebugFile()
{
    QFile f("moveAsRigidBody.txt");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SolveResult {
    int status = 0;
    std::vector<double> solution;
    QByteArray debugText;
};

// Builds fresh plates on every call, so the run through the scene and the run through the plates
// start from the same input and neither sees what the other left in the problem.
SolveResult solveOnce(const zlPlateSpec& layout, void (*setUp)(zlPlates&), bool throughScene)
{
    // Removes the text of an earlier run, which could otherwise be taken for the output of this
    // one.
    QFile::remove("moveAsRigidBody.txt");
    zlPlates p = zlMakePlates(layout);
    setUp(p);
    SolveResult r;
    if (throughScene) {
        zlNetScene scene;
        fillFromPlates(scene, p.scene);
        p.problem->solve(&scene);
    } else {
        p.problem->solve(&p.scene);
    }
    r.status = p.problem->status;
    r.solution = p.problem->solution;
    r.debugText = readDebugFile();
    return r;
}

TEST(FreePartScene, AnswersAsThePlatesTestScene)
{
    // Declared first so that it outlives the scene below.
    zlScriptedHost host;
    const zlPlates p = zlMakePlates({});
    zlNetScene scene;
    fillFromPlates(scene, p.scene);

    const std::vector<zlMotionGroup> mine = scene.motionGroups();
    // Must stop the test on a mismatch, because the loop indexes both lists.
    ASSERT_EQ(mine.size(), p.scene.groups.size());
    for (std::size_t k = 0; k < mine.size(); ++k) {
        EXPECT_EQ(mine[k].name, p.scene.groups[k].name);
        EXPECT_EQ(mine[k].mode, p.scene.groups[k].mode);
        EXPECT_EQ(mine[k].partIndices, p.scene.groups[k].partIndices);
    }
    for (int s : {-1, 0, 9, 10, 40, 1000}) {
        EXPECT_EQ(scene.node(s).id, p.scene.node(s).id) << s;
        // Compares addresses to see whether both scenes fall back to their first node for the same
        // arguments. Equal ids alone would not show that.
        EXPECT_EQ(&scene.node(s) == &scene.node(0), &p.scene.node(s) == &p.scene.node(0)) << s;
    }
    for (int sub : {3, 7, 8})
        EXPECT_EQ(scene.subAreaMemberCount(sub), p.scene.subAreaMemberCount(sub)) << sub;
    for (const zlNetNode& n : p.scene.nodes) {
        const zlComplexNode a = scene.complexNodeFor(n.subAreaId, n.partIndex, n.id);
        const zlComplexNode b = p.scene.complexNodeFor(n.subAreaId, n.partIndex, n.id);
        EXPECT_EQ(a.ownIndex, b.ownIndex) << n.id;
        EXPECT_EQ(a.nodeIndices, b.nodeIndices) << n.id;
    }
}

TEST(FreePartScene, SolveGivesIdenticalResults)
{
    zlScriptedHost host;
    struct Case {
        const char* what;
        zlPlateSpec layout;
        void (*setUp)(zlPlates&);
    };
    const Case cases[] = {
        {"uniform gap", {}, [](zlPlates& p) { p.problem->gaps.assign(p.problem->cnum, 0.5); }},
        {"tilted plate",
         {},
         [](zlPlates& p) {
             // The gap grows by 0.1 within each run of five contacts and by 0.05 from one run to
             // the next, so contact 7 gets 0.5 + 0.2 + 0.05 = 0.75.
             for (int c = 0; c < p.problem->cnum; ++c)
                 p.problem->gaps[c] = 0.5 + 0.1 * (c % 5) + 0.05 * (c / 5);
         }},
        {"pulling support replaced",
         {5, true},
         [](zlPlates& p) {
             auto& q = *p.problem;
             q.gaps.assign(q.cnum, 0.0);
             q.gaps[0] = q.gaps[1] = q.gaps[2] = 1.0;
             q.gaps[3] = 0.9;
             q.linearTerm[p.freeVar(18)] = -1.0;
         }},
        {"no replacement left",
         {},
         [](zlPlates& p) {
             p.problem->gaps.assign(p.problem->cnum, 0.5);
             p.problem->linearTerm[p.freeVar(12)] = 1.0;
         }},
    };
    for (const Case& c : cases) {
        const SolveResult plates = solveOnce(c.layout, c.setUp, false);
        const SolveResult scene = solveOnce(c.layout, c.setUp, true);
        EXPECT_EQ(scene.status, plates.status) << c.what;
        EXPECT_EQ(scene.solution, plates.solution) << c.what; // bitwise
        // Two empty texts would compare equal and prove nothing, so the reference run must have
        // written some.
        EXPECT_FALSE(plates.debugText.isEmpty()) << c.what;
        EXPECT_EQ(scene.debugText, plates.debugText) << c.what;
    }
}

// Checks the scene's lookup against a plain search while records are added and changed between the
// rounds.
TEST(FreePartScene, ComplexNodeForEqualsTheLiteralScan)
{
    zlScriptedHost host;
    zlNetScene scene;
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    // Three parts and sixteen ids give 48 pairs for 60 nodes, so some pairs are bound to occur
    // more than once.
    std::uniform_int_distribution<int> part(0, 2), id(0, 15), sub(0, 3);
    for (int k = 0; k < 60; ++k) {
        zlNetNode n;
        n.partIndex = part(rng);
        n.id = id(rng);
        scene.nodes.append(n);
    }
    // The reference answer is the first record of the sub-area that contains the node's index, or
    // -1. It takes the node index from the scene itself, so only the search for the record is
    // under test.
    auto literal = [&](int s, int p, int i) {
        const int n = scene.nodeIndexOf(p, i);
        if (n < 0)
            return -1;
        for (int c = 0; c < scene.complexNodes.size(); ++c) {
            const zlComplexNode& r = scene.complexNodes.at(c);
            if (r.subAreaId == s && r.nodeIndices.contains(n))
                return c;
        }
        return -1;
    };
    for (int round = 0; round < 10; ++round) {
        for (int k = 0; k < 20; ++k) {
            zlComplexNode c;
            c.ownIndex = scene.complexNodes.size();
            c.subAreaId = sub(rng);
            // The range includes -1, an index that belongs to no node, besides the 60 real ones.
            for (int m = 0; m < 3; ++m)
                c.nodeIndices.append(std::uniform_int_distribution<int>(-1, 59)(rng));
            scene.complexNodes.append(c);
        }
        // Records rewritten in place and replaced move the lookup with them.
        const int r = std::uniform_int_distribution<int>(0, scene.complexNodes.size() - 1)(rng);
        const int newSub = sub(rng);
        scene.complexNodes.update(r, [newSub](zlComplexNode& c) { c.subAreaId = newSub; });
        // Changes a copy and puts it back whole, the second way of altering a record next to the
        // update in place. The copy keeps its ownIndex.
        zlComplexNode replaced = scene.subAreaRecord(r / 2);
        replaced.nodeIndices = {std::uniform_int_distribution<int>(0, 59)(rng)};
        scene.setSubAreaRecord(r / 2, replaced);
        // Each range goes past the generated values, so lookups that must find nothing are tried
        // as well.
        for (int s = -1; s <= 4; ++s)
            for (int p = 0; p <= 3; ++p)
                for (int i = 0; i <= 16; ++i) {
                    const int expected = literal(s, p, i);
                    const zlComplexNode got = scene.complexNodeFor(s, p, i);
                    // ownIndex was set to the position at which the record was appended and is not
                    // altered afterwards, so it tells which record was found.
                    ASSERT_EQ(got.ownIndex, expected < 0 ? -1 : scene.complexNodes.at(expected).ownIndex);
                    if (expected >= 0) {
                        ASSERT_EQ(got.nodeIndices, scene.complexNodes.at(expected).nodeIndices);
                    }
                }
    }
    // An id that no node of the part has: the empty record.
    const zlComplexNode none = scene.complexNodeFor(0, 0, 999);
    EXPECT_EQ(none.ownIndex, -1);
    EXPECT_EQ(none.subAreaId, -1);
    EXPECT_TRUE(none.nodeIndices.isEmpty() && none.partIds.isEmpty() && none.pairs.isEmpty());
    EXPECT_EQ(none.net, nullptr);
}

} // namespace

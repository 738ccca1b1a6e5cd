// Forces in fasteners and nodal contact forces on the tiny example project: K = 100 I per
// plate and gap 0.5 at every node pair, so bringing a gap down to delta moves each of the two
// nodes by (0.5 - delta) / 2 and takes the multiplier 100 (0.5 - delta) / 2. On a larger
// example, the solve on the flexibility blocks against the rotated kernel.
#include "driver_project.h"
#include "factor_files_away.h"
#include "tiny_example.h"

#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "scene/fastener_hole_link.h"
#include "solvers/dense_matrix.h"
#include "solvers/range_space_solve.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

struct FastenerForces : ::testing::Test {
    void open(const zlExampleOptions& o = zlTinyExampleOptions())
    {
        QString why;
        ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
    }
    zlNetScene& scene() { return *p.scene; }
    zlCalculation& calc() { return *p.scene->calculation; }
    zlCalcNet& net() { return *p.scene->netSet->baseNet; }
    zlDriverProject p;
};

TEST_F(FastenerForces, TinyFastenerPullsTheGapDownToDelta)
{
    open();
    const QVector<QPair<float, float>> r = calc().calculateForces(0, 0.2f);
    ASSERT_EQ(r.size(), 1);
    EXPECT_FLOAT_EQ(r[0].first, 3.2f);
    EXPECT_EQ(r[0].second, 2.0f); // multiplier 15, 1.5 rounded away from zero
    const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    ASSERT_EQ(primal.forces.size(), 5u);
    const double u = (0.5 - static_cast<double>(0.2f)) / 2; // 0.15 less the float rounding of delta
    EXPECT_NEAR(primal.forces[4], 100 * u, 1e-9);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(primal.solution[k], k == 0 ? -u : k == 4 ? u : 0.0, 1e-12) << k;
    for (double load : primal.linearTerm)
        EXPECT_EQ(load, 0.0);
    EXPECT_EQ(net().holeForces, QVector<float>{2.0f});
    // The statistics lists grow with the holes and add up over runs.
    calc().calculateForces(0, 0.0f); // multiplier 25: 3
    EXPECT_EQ(net().holeForces, QVector<float>{3.0f});
    EXPECT_EQ(net().holeForceSums, QVector<float>{5.0f});
    EXPECT_EQ(net().holeForceMaxima, QVector<float>{3.0f});
    EXPECT_EQ(net().holeForceRuns, QVector<int32_t>{2});
    EXPECT_EQ(calc().calculateForces(0, 0.02f)[0].second, 2.0f); // multiplier 24
    EXPECT_TRUE(p.host.messages.isEmpty());
}

TEST_F(FastenerForces, HolesOfOneSizeShareALink)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.holeNodes = {0, 3};
    open(o);
    ASSERT_EQ(scene().holes.size(), 2);
    int count = 0;
    std::vector<double> values;
    std::vector<int> holeNumbers;
    QVector<zlFastenerHoleLink> links;
    calc().loadInitialGaps(0);
    const QVector<int> pairs = calc().fastenerNodes(0, count, values, links, 0.1f, holeNumbers);
    // Computation nodes: part 0's four, then part 1's; the reversed pairs (part 1, part 0).
    EXPECT_EQ(pairs, (QVector<int>{4, 0, 7, 3}));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 0.4, 1e-7);
    EXPECT_EQ(holeNumbers, (std::vector<int>{0, 1}));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].holeIndices, (QVector<int>{0, 1}));
    EXPECT_EQ(links[0].fastenerName, QStringLiteral("ExampleFastener"));
    EXPECT_TRUE(links[0].points.isEmpty());

    const QVector<QPair<float, float>> same = calc().calculateForces(0, 0.0f);
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0].second, 3.0f);
    EXPECT_EQ(net().holeForces, (QVector<float>{3.0f, 3.0f}));

    // Any difference in size gives a link of its own.
    scene().holes[1]->size = 3.2f + 1e-6f;
    EXPECT_EQ(calc().calculateForces(0, 0.0f).size(), 2);
}

TEST_F(FastenerForces, NoFastenerLeavesTheListsAlone)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.installFasteners = false;
    open(o);
    net().holeForceSums = {7.0f};
    EXPECT_TRUE(calc().calculateForces(0, 0.2f).isEmpty());
    EXPECT_TRUE(net().holeForces.isEmpty());
    EXPECT_EQ(net().holeForceSums, QVector<float>{7.0f});
    EXPECT_TRUE(net().holeForceRuns.isEmpty());
}

TEST_F(FastenerForces, MissingNodeStopsWithTheBoxAndKeepsThePairsBefore)
{
    open();
    // The fastener claims a third part the hole's contact point does not have.
    scene().holes[0]->perforationStructure->partIndices.append(2);
    const QVector<QPair<float, float>> r = calc().calculateForces(0, 0.2f);
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages[0].title, QStringLiteral("Calculate forces error"));
    EXPECT_EQ(p.host.messages[0].text,
              QStringLiteral("Not enough net nodes, cannot find nodes for all installed fasteners"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].second, 2.0f);
}

TEST_F(FastenerForces, NodalForcesAndPressure)
{
    open();
    QVector<QPair<float, float>> forces = {{9, 9}};
    calc().nodalForces(forces, 0, 0.0f);
    ASSERT_EQ(forces.size(), 8);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(forces[k].first, k < 4 ? 0.0f : 1.0f) << k;
        EXPECT_NEAR(forces[k].second, 25.0f, 1e-4f) << k;
    }
    // Delta -1 reads what the last solve left, without solving.
    zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    ASSERT_EQ(primal.forces.size(), 8u);
    primal.forces[4 + 2] = 7.0;
    primal.forces[4 + 3] = -1.0; // never below zero
    QVector<QPair<float, float>> again;
    calc().nodalForces(again, 0, -1.0f);
    ASSERT_EQ(again.size(), 8);
    EXPECT_NEAR(again[0].second, 25.0f, 1e-4f);
    EXPECT_EQ(again[2].second, 7.0f);
    EXPECT_EQ(again[6].second, 7.0f);
    EXPECT_EQ(again[3].second, 0.0f);
    EXPECT_EQ(again[7].second, 0.0f);

    calc().calculatePressure(0);
    const QVector<int> nodes = net().computationNodeIndices(false);
    ASSERT_EQ(nodes.size(), 8);
    for (int k = 0; k < 8; ++k) {
        const zlNetNode& n = scene().node(nodes[k]);
        ASSERT_GT(n.netAreas.value(0), 0.0);
        EXPECT_NEAR(n.scalarValue, 25.0 / n.netAreas.value(0), 1e-4 / n.netAreas.value(0)) << k;
    }
}

} // namespace

namespace
{
// The relative and dual forms find the same fastener force and nodal forces as the primal.
// Methods the extended solve does not know (interior point, Lemke) give way to the active-set
// method.
TEST_F(FastenerForces, RelativeFormAgrees)
{
    const struct {
        int type;
        bool relative;
        int method;
    } cases[] = {{0, true, 0}, {1, false, 2}, {0, true, 1}, {0, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.relative * 10 + c.method);
        zlDriverProject q;
        QString why;
        ASSERT_TRUE(q.open(zlTinyExampleOptions(), &why)) << why.toStdString();
        if (c.relative) {
            ASSERT_TRUE(q.buildRelative(0, false));
        }
        q.scene->problemType = c.type;
        q.scene->relativeProblem = c.relative;
        q.scene->solverMethod = c.method;
        const QVector<QPair<float, float>> r = q.scene->calculation->calculateForces(0, 0.2f);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].second, 2.0f);
        QVector<QPair<float, float>> forces;
        q.scene->calculation->nodalForces(forces, 0, 0.0f);
        ASSERT_EQ(forces.size(), 8);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(forces[k].second, 25.0f, 1e-3f) << k;
        EXPECT_TRUE(q.host.messages.isEmpty());
    }
}
} // namespace

namespace
{
// A solve that fails (a rigidity entry that is not a number: status 12) gives no forces, a log
// line and a warning; the run does not count and the previous statistics stay.
TEST_F(FastenerForces, FailedSolveGivesNoForces)
{
    open();
    ASSERT_EQ(calc().calculateForces(0, 0.0f)[0].second, 3.0f);
    zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    ASSERT_FALSE(primal.blocks.empty());
    // A changed block comes in storage of its own: the solves do not read again the blocks they
    // found finite while those stay the same.
    const zlDenseMatrix& block = *primal.blocks[0];
    auto changed = std::make_unique<zlDenseMatrix>(block.rows, block.cols);
    changed->values = block.values;
    changed->values[0] = std::nan("");
    primal.blocks[0] = std::move(changed);

    EXPECT_TRUE(calc().calculateForces(0, 0.2f).isEmpty());
    EXPECT_EQ(net().holeForces, QVector<float>{3.0f});
    EXPECT_EQ(net().holeForceSums, QVector<float>{3.0f});
    EXPECT_EQ(net().holeForceRuns, QVector<int32_t>{1});
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages[0].title, QStringLiteral("Warning"));
    EXPECT_TRUE(
        p.host.messages[0].text.startsWith(QStringLiteral("The forces in fasteners were not computed.")));
    EXPECT_TRUE(
        p.log().contains(QStringLiteral("The forces in fasteners of net 0 were not computed: the solve "
                                        "failed with status 12")));

    QVector<QPair<float, float>> forces = {{9, 9}};
    calc().nodalForces(forces, 0, 0.0f);
    EXPECT_TRUE(forces.isEmpty());
    ASSERT_EQ(p.host.messages.size(), 2);
    EXPECT_TRUE(
        p.host.messages[1].text.startsWith(QStringLiteral("The nodal contact forces were not computed.")));

    // In a run over samples the failure is logged and given to the run in plain words: what the
    // status means, never "Unknown errors".
    {
        const zlSampleFailuresHeld held;
        zlTakeSolveFailure();
        EXPECT_TRUE(calc().calculateForces(0, 0.2f).isEmpty());
        const QString why = zlTakeSolveFailure();
        EXPECT_TRUE(
            why.startsWith("The forces in fasteners were not computed: the problem's data hold a value "
                           "that is not finite"))
            << qPrintable(why);
        EXPECT_TRUE(why.endsWith("(status 12)")) << qPrintable(why);
    }
    EXPECT_EQ(p.host.messages.size(), 2) << "no box in the run";
    EXPECT_TRUE(
        p.log().contains("Warning: The forces in fasteners were not computed: the problem's data hold"));
    EXPECT_FALSE(p.log().contains("Unknown errors")) << p.log().toStdString();
}
} // namespace

namespace
{
// The extended solve on the rigidity and flexibility blocks finds the multipliers and hole forces
// of the rotated kernel, in the primal and the relative form, 2D and 3D (tangential rows and
// fastener rows), writes the rotated form's method line and reads no factor file.
TEST(FastenerForcesForms, RangeSpaceFormMatchesTheRotatedKernel)
{
    const struct {
        bool threeD;
        bool relative;
        const char* line;
    } cases[] = {{false, false, "ASM type: P | size: "},
                 {false, true, "ASM type: R | size: "},
                 {true, false, "ASM type: P 3D | size: "},
                 {true, true, "ASM type: R 3D | size: "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threeD * 10 + c.relative);
        zlDriverProject q;
        zlExampleOptions o;
        o.gridSize = 6;
        o.threeD = c.threeD;
        QString why;
        ASSERT_TRUE(q.open(o, &why)) << why.toStdString();
        zlNetScene& scene = *q.scene;
        scene.problem3D = c.threeD;
        if (c.relative) {
            ASSERT_TRUE(q.buildRelative(0, c.threeD));
        }
        scene.relativeProblem = c.relative;
        zlQuadraticProblem& primal = *q.problem(0, 0, c.threeD, 0);
        const zlQuadraticProblem& dual = *q.problem(0, 1, c.threeD, 0);
        zlQuadraticProblem& solved = c.relative ? *q.problem(0, 0, c.threeD, 1) : primal;
        ASSERT_TRUE(zlRangeSpaceServesExtended(solved, primal, dual));
        zlCalcNet& net = *scene.netSet->baseNet;

        // The factor files of the open are out of the way while the range-space form solves:
        // a solve that read them would find none.
        zlFactorFilesAway away({&primal, &solved});
        ASSERT_TRUE(away.moved());
        const QVector<QPair<float, float>> range = scene.calculation->calculateForces(0, 0.05f);
        EXPECT_EQ(q.log().count(c.line), 1) << q.log().toStdString();
        const std::vector<double> rangeForces = solved.forces;
        const QVector<float> rangeHoles = net.holeForces;
        ASSERT_TRUE(away.restore());

        zlAllowRangeSpace(false);
        const QVector<QPair<float, float>> rotated = scene.calculation->calculateForces(0, 0.05f);
        zlAllowRangeSpace(true);
        EXPECT_EQ(q.log().count(c.line), 2);
        const std::vector<double>& rotatedForces = solved.forces;
        ASSERT_FALSE(range.isEmpty());
        EXPECT_EQ(range, rotated);
        EXPECT_EQ(rangeHoles, net.holeForces);
        ASSERT_EQ(rangeForces.size(), rotatedForces.size());
        const double largest = *std::max_element(rotatedForces.begin(), rotatedForces.end());
        ASSERT_GT(largest, 0.0);
        int active = 0;
        for (std::size_t k = 0; k < rotatedForces.size(); ++k) {
            EXPECT_NEAR(rangeForces[k], rotatedForces[k], 1e-7 * largest) << k;
            active += rotatedForces[k] > 0.0 ? 1 : 0;
        }
        // The fastener rows follow the primal's own (and, in 3D, its tangential) rows.
        EXPECT_GT(static_cast<int>(rotatedForces.size()), primal.cnum);
        EXPECT_GT(active, 1);
        EXPECT_TRUE(q.host.messages.isEmpty());
    }
}
} // namespace

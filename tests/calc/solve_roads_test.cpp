// The roads of the computation and the forces in the relative form: the active set on the
// primal's blocks builds no relative matrices and finds what the rotated relative form finds;
// every choice the solver page accepts is solved.
#include "driver_project.h"
#include "tiny_example.h"

#include "calc/fixture_terms.h"
#include "calc/solver_choice.h"
#include "calc/stage.h"
#include "solvers/range_space_solve.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace
{

// What a solve in the relative form leaves: the contact set, the multipliers, the relative
// unknowns (the constraint values) and the displacements.
struct RelativeResult {
    std::vector<int> contacts;
    std::vector<double> multipliers, values, displacements;
    double residual = 0.0; // the largest miss of equilibrium, bounds and complementarity
};

struct Case {
    const char* name;
    bool threeD;
    bool friction;
    bool clamp;
    bool forces; // the fastener forces in place of a computation
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// A clamp pressing the plates together at grid node (1, 1).
void addClamp(zlNetScene& scene)
{
    auto* clamp = static_cast<zlClampTerm*>(zlCreateTerm(zlTermClamp));
    clamp->partIndices = {0, 1};
    clamp->startPositions = {zlV3d(20.0f, 20.0f, 2.0f), zlV3d(20.0f, 20.0f, -3.0f)};
    clamp->endPositions = clamp->startPositions;
    clamp->forces = {zlV3d(0.0f, 0.0f, -3000.0f), zlV3d(0.0f, 0.0f, 3000.0f)};
    scene.currentStageObject()->addTerm(clamp);
}

// Opens the example of the case in the relative form with the active-set method and solves it;
// with rotated, on the relative problem's own matrices. False (with why) when a step fails.
bool solveRelative(const Case& c, bool rotated, RelativeResult& out, std::string& why)
{
    zlDriverProject q;
    zlExampleOptions o;
    o.gridSize = c.threeD ? 6 : 8;
    o.threeD = c.threeD;
    if (!q.open(o)) {
        why = "open";
        return false;
    }
    zlNetScene& scene = *q.scene;
    scene.problem3D = c.threeD;
    scene.friction = c.friction;
    scene.relativeProblem = true;
    if (c.clamp)
        addClamp(scene);
    if (rotated && !q.buildRelative(0, c.threeD)) {
        why = "relative build";
        return false;
    }
    zlAllowRangeSpace(!rotated);
    bool solved = true;
    if (c.forces)
        solved = !scene.calculation->calculateForces(0, 0.05f).isEmpty();
    else
        solved = scene.netSet->computeNet(scene.netSet->baseNet.get());
    zlAllowRangeSpace(true);
    const zlQuadraticProblem& rel = *q.problem(0, 0, c.threeD, 1);
    if (!solved || !q.host.messages.isEmpty()) {
        why = "solve: " + q.log().toStdString();
        return false;
    }
    out.contacts = rel.activeSet;
    std::sort(out.contacts.begin(), out.contacts.end());
    out.multipliers = rel.forces;
    out.values = rel.solution;
    const zlQuadraticProblem& primal = *q.problem(0, 0, c.threeD, 0);
    out.displacements = primal.solution;
    if (!c.forces)
        out.residual = primal.residual(primal.pairs, primal.gaps, primal.solution, &rel.forces,
                                       c.threeD ? primal.tangentialCount : 0);
    return true;
}

// b equals a within 1e-9 of a's largest magnitude, entry by entry.
void expectClose(const std::vector<double>& a, const std::vector<double>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    double scale = 0.0;
    for (double v : a)
        scale = std::max(scale, std::fabs(v));
    ASSERT_GT(scale, 0.0) << what;
    for (std::size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], b[k], 1e-9 * scale) << what << " " << k;
}

class RelativeRoads : public ::testing::TestWithParam<Case>
{
};

// The relative form on the primal's blocks against the relative form on its own matrices: the
// same contact set, and multipliers, constraint values and displacements within 1e-9 relative.
TEST_P(RelativeRoads, BlocksEqualTheRotatedRelativeForm)
{
    const Case& c = GetParam();
    RelativeResult range, rotated;
    std::string why;
    ASSERT_TRUE(solveRelative(c, false, range, why)) << why;
    ASSERT_TRUE(solveRelative(c, true, rotated, why)) << why;
    EXPECT_GE(rotated.contacts.size(), 2u);
    EXPECT_EQ(range.contacts, rotated.contacts);
    expectClose(rotated.multipliers, range.multipliers, "multiplier");
    expectClose(rotated.values, range.values, "constraint value");
    expectClose(rotated.displacements, range.displacements, "displacement");
    // Refined on the active constraints, the range-space result is at least as tight as the
    // rotated relative form's (unrefined it misses by 1.3 to 2.7 times more on these cases).
    if (!c.forces) {
        EXPECT_LE(range.residual, rotated.residual);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, RelativeRoads,
                         ::testing::Values(Case{"Computation2D", false, false, false, false},
                                           Case{"Computation2DClamp", false, false, true, false},
                                           Case{"Computation3D", true, false, false, false},
                                           Case{"Computation3DFriction", true, true, false, false},
                                           Case{"Computation3DFrictionClamp", true, true, true, false},
                                           Case{"Forces2D", false, false, false, true},
                                           Case{"Forces2DClamp", false, false, true, true},
                                           Case{"Forces3D", true, false, false, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// The relative form with the active-set method builds, loads and asks for no relative matrix, in
// the computation and the forces, 2D and 3D; its preparation has nothing to do.
TEST(RelativeRoad, ActiveSetReadsNoRelativeMatrices)
{
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD);
        zlDriverProject q;
        zlExampleOptions o;
        o.gridSize = 5;
        o.threeD = threeD;
        ASSERT_TRUE(q.open(o));
        zlNetScene& scene = *q.scene;
        scene.problem3D = threeD;
        scene.relativeProblem = true;
        zlQuadraticProblem& rel = *q.problem(0, 0, threeD, 1);
        zlSolverChoice choice = zlSolverChoice::ofScene(scene);
        EXPECT_EQ(zlDerivedProblemRead(*scene.calculation, 0, choice), nullptr);
        EXPECT_TRUE(zlPrepareSolverChoice(*scene.calculation, 0, choice));
        ASSERT_TRUE(scene.netSet->computeNet(scene.netSet->baseNet.get())) << q.log().toStdString();
        EXPECT_EQ(q.log().count(threeD ? "ASM type: R 3D" : "ASM type:R | size:"), 1)
            << q.log().toStdString();
        EXPECT_FALSE(scene.calculation->calculateForces(0, 0.05f).isEmpty());
        EXPECT_FALSE(zlProblemHoldsMatrices(&rel));
        EXPECT_FALSE(QFileInfo::exists(rel.matrixFile.path()));
        EXPECT_FALSE(QFileInfo::exists(rel.factors.files().chol().path()));
        EXPECT_TRUE(q.host.questions.isEmpty());
        EXPECT_TRUE(q.host.messages.isEmpty());

        // A method that reads them makes the preparation name the relative problem.
        choice.method = zlGPM;
        EXPECT_EQ(zlDerivedProblemRead(*scene.calculation, 0, choice), &rel);
    }
}

// Every choice the solver page accepts (zlSolverChoice::fit) is computed on the tiny example, and
// every one it refuses is refused by the solve as well.
TEST(SolveRoads, PageAndSolveAgree)
{
    for (const bool threeD : {false, true}) {
        zlDriverProject q;
        zlExampleOptions o = zlTinyExampleOptions();
        o.threeD = threeD;
        ASSERT_TRUE(q.open(o));
        ASSERT_TRUE(q.buildRelative(0, threeD));
        zlNetScene& scene = *q.scene;
        scene.problem3D = threeD;
        for (const int form : {0, 1, 2}) // primal, relative, dual
            for (const int method : {zlASM, zlIPM, zlGPM, zlLM}) {
                SCOPED_TRACE(testing::Message()
                             << "3D " << threeD << " form " << form << " method " << method);
                scene.problemType = form == 2 ? zlDUAL : zlPRIMAL;
                scene.relativeProblem = form == 1;
                scene.solverMethod = method;
                scene.calculationNeeded = true;
                const bool accepted = zlSolverChoice::ofScene(scene).fit() == zlChoiceFit::supported;
                q.host.messages.clear();
                const bool computed = scene.netSet->computeNet(scene.netSet->baseNet.get());
                EXPECT_EQ(computed, accepted) << q.log().toStdString();
                EXPECT_EQ(q.host.messages.isEmpty(), accepted);
            }
    }
}

} // namespace

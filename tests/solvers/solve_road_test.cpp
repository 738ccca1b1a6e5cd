// The one choice of the kernel a contact solve runs on: the table of form, method, 2D or 3D and
// what the problems hold, the plan of a computation and of the forces, and the same answer read
// from a primal and its dual.
#include "contact_generator.h"

#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/solve_road.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using R = zlSolveRoad;
constexpr R X = R::refused;
constexpr R S = R::rangeSpace;
constexpr R T = R::rotated;

// Every form and method, 2D and 3D, with and without fitting blocks and with the comparison's
// own kernels. Worked out from the rule: the active set of the primal and relative forms goes on
// the blocks when they fit, unless the kernels are compared; the dual form, the interior point
// and gradient projection stay rotated; Lemke outside the dual form, the interior point in the
// primal form and, in 3D, outside the dual form are refused.
TEST(SolveRoad, TableOfFormMethodDimensionAndBlocks)
{
    const struct {
        zlSolveForm form;
        bool is3D;
        bool blocksFit;
        bool ownKernels;
        R roads[6]; // active set, interior point, gradient projection, Lemke, codes -1 and 4
    } rows[] = {
        {zlSolveForm::primal, false, true, false, {S, X, T, X, X, X}},
        {zlSolveForm::primal, false, false, false, {T, X, T, X, X, X}},
        {zlSolveForm::primal, false, true, true, {T, X, T, X, X, X}},
        {zlSolveForm::primal, true, true, false, {S, X, T, X, X, X}},
        {zlSolveForm::primal, true, false, false, {T, X, T, X, X, X}},
        {zlSolveForm::relative, false, true, false, {S, T, T, X, X, X}},
        {zlSolveForm::relative, false, false, false, {T, T, T, X, X, X}},
        {zlSolveForm::relative, false, true, true, {T, T, T, X, X, X}},
        {zlSolveForm::relative, true, true, false, {S, X, T, X, X, X}},
        {zlSolveForm::relative, true, false, false, {T, X, T, X, X, X}},
        {zlSolveForm::relative, true, true, true, {T, X, T, X, X, X}},
        {zlSolveForm::dual, false, true, false, {T, T, T, T, X, X}},
        {zlSolveForm::dual, false, false, true, {T, T, T, T, X, X}},
        {zlSolveForm::dual, true, true, false, {T, T, T, T, X, X}},
    };
    const int methods[] = {zlASM, zlIPM, zlGPM, zlLM, -1, 4};
    for (const auto& row : rows)
        for (int m = 0; m < 6; ++m) {
            zlRoadRequest request;
            request.form = row.form;
            request.method = methods[m];
            request.is3D = row.is3D;
            request.blocksFit = row.blocksFit;
            request.ownKernels = row.ownKernels;
            EXPECT_EQ(zlPickSolveRoad(request), row.roads[m])
                << "form " << static_cast<int>(row.form) << " 3D " << row.is3D << " fit " << row.blocksFit
                << " own " << row.ownKernels << " method " << methods[m];
        }
}

// The plan of a solve: the road, the method that runs and what the caller prepares, for the
// computation and the forces. Worked out from the rules the callers used to carry: the 3D dual
// form's computation and every dual form's forces run gradient projection whatever the method;
// the forces run the active set for any method but gradient projection in the primal and
// relative forms; a derived form's own matrices are read on the rotated road only; the primal's
// factors are put back before every solve off the blocks (a refused one too, which reports its
// status), the relative problem's before a rotated active set of a 2D computation or of the
// forces, and never the dual's.
TEST(SolveRoad, PlanOfKindFormMethodAndDimension)
{
    using K = zlSolveKind;
    using F = zlSolveForm;
    const K comp = K::computation, forces = K::forces;
    const struct {
        K kind;
        F form;
        bool is3D;
        bool blocksFit;
        int method;
        R road;
        int runs;
        bool derived, work;
    } rows[] = {
        {comp, F::primal, false, true, zlASM, S, zlASM, false, false},
        {comp, F::primal, false, false, zlASM, T, zlASM, false, true},
        {comp, F::primal, true, false, zlGPM, T, zlGPM, false, true},
        {comp, F::primal, false, true, zlIPM, X, zlIPM, false, true},
        {comp, F::relative, false, true, zlASM, S, zlASM, false, false},
        {comp, F::relative, false, false, zlASM, T, zlASM, true, true},
        {comp, F::relative, false, false, zlIPM, T, zlIPM, true, false},
        {comp, F::relative, true, false, zlASM, T, zlASM, true, false},
        {comp, F::relative, true, false, zlIPM, X, zlIPM, false, false},
        {comp, F::relative, false, true, zlLM, X, zlLM, false, false},
        {comp, F::dual, false, true, zlASM, T, zlASM, true, false},
        {comp, F::dual, false, false, zlLM, T, zlLM, true, false},
        {comp, F::dual, false, false, -1, X, -1, false, false},
        {comp, F::dual, true, true, zlASM, T, zlGPM, true, false},
        {comp, F::dual, true, false, zlLM, T, zlGPM, true, false},
        {comp, F::dual, true, false, -1, T, zlGPM, true, false},
        {forces, F::primal, false, true, zlIPM, S, zlASM, false, false},
        {forces, F::primal, false, false, zlLM, T, zlASM, false, true},
        {forces, F::primal, true, true, zlGPM, T, zlGPM, false, true},
        {forces, F::primal, true, true, -1, S, zlASM, false, false},
        {forces, F::relative, false, false, zlIPM, T, zlASM, true, true},
        {forces, F::relative, true, false, zlASM, T, zlASM, true, true},
        {forces, F::relative, true, true, zlGPM, T, zlGPM, true, false},
        {forces, F::relative, true, true, zlLM, S, zlASM, false, false},
        {forces, F::dual, false, true, zlASM, T, zlGPM, true, false},
        {forces, F::dual, true, false, zlIPM, T, zlGPM, true, false},
    };
    for (const auto& row : rows) {
        zlRoadRequest request;
        request.kind = row.kind;
        request.form = row.form;
        request.is3D = row.is3D;
        request.blocksFit = row.blocksFit;
        request.method = row.method;
        const zlSolvePlan plan = zlPlanSolve(request);
        SCOPED_TRACE(testing::Message() << (row.kind == forces ? "forces" : "computation") << " form "
                                        << static_cast<int>(row.form) << " 3D " << row.is3D << " fit "
                                        << row.blocksFit << " method " << row.method);
        EXPECT_EQ(plan.road, row.road);
        EXPECT_EQ(plan.method, row.runs);
        EXPECT_EQ(plan.derivedMatrices, row.derived);
        EXPECT_EQ(plan.workMatrices, row.work);
    }
}

// A primal of two blocks and the flexibility blocks its dual holds.
struct TwoBlocks {
    TwoBlocks()
    {
        primal.blocks.push_back(zlMatrixFrom(2, 2, {2.0, -1.0, -1.0, 2.0}));
        primal.blocks.push_back(zlMatrixFrom(1, 1, {4.0}));
        primal.blockSizes = {2, 1};
        primal.blockCount = 2;
        primal.size = 3;
        primal.linearTerm = {1.0, 0.0, -1.0};
        primal.pairs = {{1, 2}};
        primal.gaps = {0.0};
        primal.cnum = 1;
        dual = primal.makeDual(
            {std::shared_ptr<zlDenseMatrix>(zlMatrixFrom(2, 2, {2.0 / 3, 1.0 / 3, 1.0 / 3, 2.0 / 3})),
             std::shared_ptr<zlDenseMatrix>(zlMatrixFrom(1, 1, {0.25}))},
            false);
    }
    zlQuadraticProblem primal;
    std::unique_ptr<zlQuadraticProblem> dual;
};

// The blocks fit when the dual holds one flexibility block of each rigidity block's size and the
// range-space form is allowed; a missing or short block, no dual, or the form switched off leave
// the active set on the rotated kernel.
TEST(SolveRoad, BlocksReadFromThePrimalAndItsDual)
{
    TwoBlocks t;
    ASSERT_TRUE(t.dual);
    const auto road = [&](zlSolveForm form, const zlQuadraticProblem* dual) {
        return zlPickSolveRoad(form, zlASM, false, t.primal, dual);
    };
    EXPECT_EQ(road(zlSolveForm::primal, t.dual.get()), S);
    EXPECT_EQ(road(zlSolveForm::relative, t.dual.get()), S);
    EXPECT_EQ(road(zlSolveForm::dual, t.dual.get()), T);
    EXPECT_EQ(road(zlSolveForm::relative, nullptr), T);
    EXPECT_EQ(zlPickSolveRoad(zlSolveForm::relative, zlLM, false, t.primal, t.dual.get()), X);

    zlAllowRangeSpace(false);
    EXPECT_EQ(road(zlSolveForm::relative, t.dual.get()), T);
    zlAllowRangeSpace(true);

    t.dual->flexBlocks.pop_back();
    EXPECT_EQ(road(zlSolveForm::relative, t.dual.get()), T);
    t.dual->flexBlocks.push_back(std::shared_ptr<zlDenseMatrix>(zlMatrixFrom(2, 2, {1.0, 0.0, 0.0, 1.0})));
    EXPECT_EQ(road(zlSolveForm::primal, t.dual.get()), T);
}

} // namespace

// The one choice of the kernel a contact solve runs on: the table of form, method, 2D or 3D and
// what the problems hold, and the same answer read from a primal and its dual.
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

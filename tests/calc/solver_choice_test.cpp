// The solver choice: read from the scene and the settings' thread count, and the one rule of which
// problem forms and methods go together.
#include "calc/solver_choice.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

namespace
{

TEST(SolverChoice, FitOfEveryFormAndMethod)
{
    using F = zlChoiceFit;
    const F S = F::supported;
    const F U = F::unsupported;
    const F X = F::unknown;
    // Rows: primal, relative, dual; columns: active set, interior point, gradient projection,
    // Lemke, then the method codes -1 and 4 that name none.
    const struct {
        int form;
        bool relative;
        bool use3D;
        F fits[6];
    } rows[] = {
        {zlPRIMAL, false, false, {S, U, S, U, X, X}},
        {zlPRIMAL, true, false, {S, S, S, U, X, X}},
        {zlDUAL, false, false, {S, S, S, S, X, X}},
        {zlPRIMAL, false, true, {S, U, S, U, X, X}},
        // The 3D solve of the relative form knows the active set and gradient projection only.
        {zlPRIMAL, true, true, {S, U, S, U, X, X}},
        // The 3D dual form solves by gradient projection whatever the method says.
        {zlDUAL, false, true, {S, S, S, S, S, S}},
        // The relative flag belongs to the primal form: the dual form ignores it.
        {zlDUAL, true, false, {S, S, S, S, X, X}},
        {2, false, false, {X, X, X, X, X, X}},
        {-1, false, true, {X, X, X, X, X, X}},
    };
    const int methods[] = {zlASM, zlIPM, zlGPM, zlLM, -1, 4};
    for (const auto& row : rows)
        for (int m = 0; m < 6; ++m) {
            zlSolverChoice c;
            c.form = row.form;
            c.relative = row.relative;
            c.use3D = row.use3D;
            c.method = methods[m];
            EXPECT_EQ(c.fit(), row.fits[m]) << "form " << row.form << " relative " << row.relative << " 3D "
                                            << row.use3D << " method " << methods[m];
        }
}

TEST(SolverChoice, ReadFromTheSceneAndTheSettingsThreadCount)
{
    zlScriptedHost host;
    zlNetScene scene;
    const zlSolverChoice fresh = zlSolverChoice::ofScene(scene);
    EXPECT_EQ(fresh.form, zlPRIMAL);
    EXPECT_EQ(fresh.method, zlASM);
    EXPECT_FALSE(fresh.relative);
    EXPECT_FALSE(fresh.use3D);
    EXPECT_EQ(zlSolverThreadCount(), 0); // no setting: the count in force is kept

    scene.problemType = zlDUAL;
    scene.solverMethod = zlLM;
    scene.relativeProblem = true;
    scene.problem3D = true;
    host.solverThreadSetting = 5;
    const zlSolverChoice c = zlSolverChoice::ofScene(scene);
    EXPECT_EQ(c.form, zlDUAL);
    EXPECT_EQ(c.method, zlLM);
    EXPECT_TRUE(c.relative);
    EXPECT_TRUE(c.use3D);
    EXPECT_EQ(zlSolverThreadCount(), 5);
    EXPECT_TRUE(c.dualForm());
    EXPECT_FALSE(c.relativeForm());
}

} // namespace

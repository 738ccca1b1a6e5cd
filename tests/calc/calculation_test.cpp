// The calculation object: problem keys, buttstrap records, names and the reset of problems.
#include "net_scene_fixture.h"

#include "solvers/free_part_problem.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

// Exercises a calculation object that owns a list of problems, along with the records and name
// tables around it. Problems are created or pushed onto the list, then looked up by net, dual
// flag, dimension and relative kind. The lookup returns the first match in list order, so a later
// problem with an equal key stays hidden. Creating a problem also fills the buttstrap records from
// the scene's part names while there are none, and a reset works on the whole list. The tests
// build their own fixtures, so no state passes between them.
TEST(Calculation, FindProblemByItsFourKeys)
{
    zlNetSceneFixture f;
    zlCalculation& c = f.calc();
    EXPECT_EQ(c.findProblem(0, 0, false, 0), nullptr) << "empty object";
    EXPECT_EQ(c.scene, &f.scene);

    // The order of creation fixes the positions used in the table below: 0 to 2 here, 3 for the
    // duplicate, 4 for the dual and 5 for the relative problem.
    c.createProblem(0, false);
    c.createProblem(0, true);
    c.createProblem(1, false);
    c.createProblem(0, false); // same key as the first: never found
    auto dual = std::make_unique<zlQuadraticProblem>();
    dual->netIndex = 1;
    dual->isDual = 1;
    c.problems.push_back(std::move(dual));
    auto relative = std::make_unique<zlQuadraticProblem>();
    relative->netIndex = 1;
    relative->relativeKind = 1;
    relative->is3D = true;
    c.problems.push_back(std::move(relative));

    struct Case {
        int net, dual;
        bool is3D;
        int relative;
        int position; // in the problem list, -1 none
    } cases[] = {
        {0, 0, false, 0, 0},  {0, 0, true, 0, 1},    {1, 0, false, 0, 2}, {1, 1, false, 0, 4},
        {1, 0, true, 1, 5},   {1, 0, false, 1, -1},  {1, 0, true, 0, -1}, {2, 0, false, 0, -1},
        {0, 1, false, 0, -1}, {-1, 0, false, 0, -1},
    };
    // All four keys must match together: {1, 0, false, 1} finds nothing although net 1 has a
    // relative problem, because that one is 3D.
    for (const Case& k : cases) {
        zlQuadraticProblem* found = c.findProblem(k.net, k.dual, k.is3D, k.relative);
        if (k.position < 0)
            EXPECT_EQ(found, nullptr) << k.net << k.dual << k.is3D << k.relative;
        else
            EXPECT_EQ(found, c.problems[k.position].get()) << k.net << k.dual << k.is3D << k.relative;
    }
    // Net 0's 3D problem shows what createProblem leaves behind: a primal, non-relative problem of
    // size 0.
    const zlQuadraticProblem& p = *c.problems[1];
    EXPECT_EQ(p.isDual, 0);
    EXPECT_EQ(p.relativeKind, 0);
    EXPECT_TRUE(p.is3D);
    EXPECT_EQ(p.size, 0);
}

TEST(Calculation, FreePartProblemTakesThePrimalKey)
{
    zlNetSceneFixture f;
    zlCalculation& c = f.calc();
    ASSERT_TRUE(c.createFreePartProblem(0));
    // A free part problem answers to the same key as one made by createProblem(0, false), so the
    // cast below checks its type.
    zlQuadraticProblem* p = c.findProblem(0, 0, false, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<zlQuadraticProblemFreePart*>(p), nullptr);
    EXPECT_EQ(c.findProblem(0, 1, false, 0), nullptr) << "no dual problem with a free part";
}

TEST(Calculation, ButtstrapRecordsFromPartNames)
{
    struct Case {
        QStringList parts;
        QStringList records;
    } cases[] = {
        {{"Skin", "Buttstrap", "Wing"}, {}},
        {{"Skin", "outer buttstrap 2", "Wing", "buttstrap"}, {"outer buttstrap 2", "buttstrap"}},
        {{"mybuttstrapX"}, {"mybuttstrapX"}},
    };
    // The match is case-sensitive and may sit anywhere in the name: "Buttstrap" gives no record,
    // "mybuttstrapX" does.
    for (const Case& k : cases) {
        zlNetSceneFixture f(k.parts);
        zlCalculation& c = f.calc();
        c.createProblem(0, false);
        // A second creation must not append the records again, or the names compared below would
        // appear twice.
        c.createProblem(0, true);
        QStringList names;
        for (const auto& r : c.buttstrapRecords) {
            names << r->partName;
            EXPECT_EQ(r->centreHole, -1);
            EXPECT_TRUE(r->displacements.isEmpty());
            EXPECT_TRUE(r->forces.isEmpty());
        }
        EXPECT_EQ(names, k.records) << k.parts.join(",").toStdString();
    }
}

TEST(Calculation, ButtstrapScanRunsUntilItFindsOne)
{
    // Without such parts every creation looks again; a part renamed in between is found then.
    zlNetSceneFixture f({"Skin", "Wing"});
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    EXPECT_TRUE(c.buttstrapRecords.empty());
    f.scene.project.partNames[1] = "Wing buttstrap";
    c.createProblem(0, true);
    ASSERT_EQ(c.buttstrapRecords.size(), 1u);
    f.scene.project.partNames[0] = "Skin buttstrap";
    c.createProblem(1, false);
    EXPECT_EQ(c.buttstrapRecords.size(), 1u) << "the list is filled once";
}

TEST(Calculation, DefaultsAndNames)
{
    zlNetSceneFixture f;
    const zlCalculation& c = f.calc();
    EXPECT_TRUE(c.problems.empty());
    EXPECT_TRUE(c.solverTestSelection.empty());
    EXPECT_FALSE(c.removeShift);
    EXPECT_FALSE(c.removeRotation);
    EXPECT_FALSE(c.removeRotationZ);
    EXPECT_TRUE(c.autoRotationCentre);
    EXPECT_EQ(c.currentButtstrapRecord, 0);

    // The index is the code passed in. Type codes 2 and 3 and method code 4 have no name and must
    // give an empty text, as must -1.
    const char* types[] = {"zlPRIMAL", "zlDUAL", "", ""};
    const char* methods[] = {"zlASM", "zlIPM", "zlGPM", "zlLM", ""};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zlProblemTypeName(i), types[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zlSolverMethodName(i), methods[i]);
    EXPECT_EQ(zlProblemTypeName(-1), "");
    EXPECT_EQ(zlSolverMethodName(-1), "");
}

TEST(Calculation, ResetProblemsClearsSolutionsAndLoadsOnly)
{
    zlNetSceneFixture f;
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    c.createProblem(1, false);
    zlQuadraticProblem& p = *c.problems[0];
    p.size = 3;
    // One entry more than size: the reset zeroes the first three and leaves the 4.
    p.solution = {1, 2, 3, 4};
    p.linearTerm = {5, 6}; // shorter than size: only what is there
    p.status = 7;
    p.pairs = {{0, 1}};
    p.gaps = {0.5};
    p.activeSet = {0};
    c.problems[1]->status = 3;
    c.resetProblems();
    EXPECT_EQ(p.solution, (std::vector<double>{0, 0, 0, 4}));
    EXPECT_EQ(p.linearTerm, (std::vector<double>{0, 0}));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(c.problems[1]->status, 0);
    // Pairs, gaps and the active set survive the reset, which clears just the solution, the linear
    // term and the status.
    EXPECT_EQ(p.pairs.size(), 1u);
    EXPECT_EQ(p.gaps, std::vector<double>{0.5});
    EXPECT_EQ(p.activeSet, std::vector<int>{0});
}

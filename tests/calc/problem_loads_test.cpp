// Loads and initial gaps of a net's problem: the factor 10, the 3D entries along the node's
// frame, the bounds of the vectors, and the negated initial gaps in collection order.
#include "calc/problem_loads.h"

#include "contact_scene.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

namespace
{

// Normal (0, 0, 1), tangent (1, 0, 0): n x t = (0, 1, 0).
struct LoadScene : zlContactScene {
    LoadScene()
    {
        a = addNode(0, 1, true);
        b = addNode(1, 2, false);
        setForce(a, zlV3d(1, 2, 3));
        setForce(b, zlV3d(4, 5, 6));
    }
    void setForce(int n, const zlV3d& f)
    {
        scene.nodes.update(n, [&](zlNetNode& node) { node.fixtureForce = f; });
    }
    int a = -1, b = -1;
};

TEST(ProblemLoads, FactorTenAndFrames)
{
    struct Case {
        const char* what;
        bool use3D;
        std::vector<double> expected; // from a load vector of five 7s
    };
    const Case cases[] = {
        // 10 F.n per node; the entries after them keep their value.
        {"1D", false, {30, 60, 7, 7, 7}},
        // The 3D node adds 10 F.t and 10 F.(n x t); the 1D node still one entry.
        {"3D", true, {30, 10, 20, 60, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadScene s;
        zlQuadraticProblem p;
        p.linearTerm.assign(5, 7.0);
        zlFillLoads(*s.net, p, c.use3D);
        EXPECT_EQ(p.linearTerm, c.expected);
    }
}

TEST(ProblemLoads, PerpendicularAndZeroForces)
{
    LoadScene s;
    s.setForce(s.a, zlV3d(0.5f, 0, 0)); // along the tangent, perpendicular to the normal
    s.setForce(s.b, zlV3d());
    zlQuadraticProblem p1, p3;
    p1.linearTerm.assign(2, 9.0);
    p3.linearTerm.assign(4, 9.0);
    zlFillLoads(*s.net, p1, false);
    zlFillLoads(*s.net, p3, true);
    EXPECT_EQ(p1.linearTerm, (std::vector<double>{0, 0}));
    EXPECT_EQ(p3.linearTerm, (std::vector<double>{0, 5, 0, 0}));
}

TEST(ProblemLoads, StaysInsideTheVector)
{
    LoadScene s;
    zlQuadraticProblem p;
    p.linearTerm.assign(2, 0.0);
    zlFillLoads(*s.net, p, true);
    EXPECT_EQ(p.linearTerm, (std::vector<double>{30, 10}));
}

TEST(ProblemLoads, RelativeModeTakesPartZero)
{
    LoadScene s;
    s.scene.project.absoluteDisplacements = false;
    zlQuadraticProblem p;
    p.linearTerm.assign(3, 0.0);
    zlFillLoads(*s.net, p, true);
    EXPECT_EQ(p.linearTerm, (std::vector<double>{30, 10, 20}));
}

TEST(InitialGaps, NegatedInCollectionOrder)
{
    zlContactScene s;
    const int a = s.addNode(0, 1), b = s.addNode(1, 2), c = s.addNode(2, 3);
    const int d = s.addNode(0, 4), e = s.addNode(1, 5);
    s.addComplexNode({a, b, c}, {0.25f, -5000.0f});
    s.addComplexNode({a, e}, {9.0f}); // dropped: a started a pair
    s.addComplexNode({d, e}, {-0.125f});
    zlQuadraticProblem p;
    p.gaps.assign(4, 1.0);
    EXPECT_TRUE(zlFillInitialGaps(s.scene, *s.net, p));
    EXPECT_EQ(p.gaps, (std::vector<double>{-0.25, 5000.0, 0.125, 1.0}));

    // Parts 1 and 2 fixed: the pair b-c is left out, as the constraint builder leaves it.
    s.scene.fixedParts = {1, 2};
    p.gaps.assign(2, 1.0);
    zlFillInitialGaps(s.scene, *s.net, p);
    EXPECT_EQ(p.gaps, (std::vector<double>{-0.25, 0.125}));

    // A shorter vector is filled only as far as it goes.
    p.gaps.assign(1, 1.0);
    zlFillInitialGaps(s.scene, *s.net, p);
    EXPECT_EQ(p.gaps, (std::vector<double>{-0.25}));
}

} // namespace

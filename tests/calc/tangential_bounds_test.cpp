// Tangential bounds at fastener holes: the report "holeShifts.txt", the bound windows with and
// without friction, the fixation switches, and the sliding test after a solve.
#include "calc/tangential_bounds.h"

#include "calc/contact_constraints.h"
#include "calc/stage.h"
#include "contact_scene.h"
#include "solvers/quadratic_problem.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Two 3D nodes of parts 0 and 1 at hole 0 (size 8.4) with a fastener of diameter 8 installed;
// the reference node has normal z and tangent x. The 3D problem: contact 0, forward 1 and 2,
// twins 3 and 4.
struct BoundsScene : zlContactScene {
    explicit BoundsScene(int fixtureType = zlTermFastener)
    {
        a = addNode(0, 1, true);
        b = addNode(1, 2, true);
        hole = addHole({0, 1}, addComplexNode({a, b}, {0.5f}));
        hole->size = 8.4f;
        auto* fixture = static_cast<zlFixtureTerm*>(zlCreateTerm(fixtureType));
        fixture->diameter = 8.0f;
        fixture->holeIndex = 0;
        fixture->partIndices = {0, 1};
        fixture->startPositions = {zlV3d(), zlV3d()};
        fixture->endPositions = {zlV3d(), zlV3d()};
        stage.addTerm(fixture);
        hole->perforationStructure = fixture;
        zlFillConstraints(scene, *net, primal1);
        EXPECT_TRUE(zlFillTangentialConstraints(scene, *net, primal3));
    }
    // The bounds into the 3D gap vector; the report is returned.
    QString bounds()
    {
        return zlSetTangentialBounds(scene, *net, &stage, &primal1, &primal3, 2 * primal3.tangentialCount,
                                     primal3.gaps, scene.tangentialGap);
    }
    // The window in constraint order of the work array: forward T1, twin T1, forward T2, twin T2.
    std::vector<double> window() const
    {
        const std::vector<double>& g = primal3.gaps;
        return {g[1], g[3], g[2], g[4]};
    }
    zlFixtureTerm* fixture() const { return static_cast<zlFixtureTerm*>(hole->perforationStructure); }
    int a = -1, b = -1;
    zlHoleTerm* hole = nullptr;
    zlStage stage;
    zlQuadraticProblem primal1, primal3;
};

QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void expectWindow(const std::vector<double>& window, double w0, double w1, double w2, double w3,
                  double tol = 1e-3)
{
    ASSERT_EQ(window.size(), 4u);
    EXPECT_NEAR(window[0], w0, tol);
    EXPECT_NEAR(window[1], w1, tol);
    EXPECT_NEAR(window[2], w2, tol);
    EXPECT_NEAR(window[3], w3, tol);
}

TEST(TangentialBounds, ShiftedHoleReportAndWindow)
{
    QFile::remove(QStringLiteral("holeShifts.txt"));
    BoundsScene s;
    s.hole->shift = zlV3d(0.1f, 0, 0);
    s.bounds();
    // F = 0.4 / sqrt 2 = 0.2828: limits F -+ 0.1 along T1, F along T2.
    EXPECT_EQ(fileBytes(QStringLiteral("holeShifts.txt")),
              QByteArray("HoleId: 0 Ecc.: 0.1 DiamDiff: 0.4 EccT1.: 0.1 EccT2.: 0 LimitsT1.: 0.183 0.383 "
                         "LimitsT2.: 0.283 0.283\r\n"));
    expectWindow(s.window(), -0.183, -0.383, -0.283, -0.283);
    EXPECT_EQ(s.primal3.gaps[0], -static_cast<double>(0.5f)); // the contact entry from the 1D problem
}

TEST(TangentialBounds, ZeroShiftUsesDefaultPlay)
{
    BoundsScene s;
    const QString report = s.bounds();
    EXPECT_EQ(report,
              QStringLiteral("HoleId: 0 Ecc.: 0 DiamDiff: 0.2 EccT1.: 0 EccT2.: 0 LimitsT1.: 0.141 0.141 "
                             "LimitsT2.: 0.141 0.141\r\n"));
    const double f = 0.2 / std::sqrt(2.0);
    expectWindow(s.window(), -f, -f, -f, -f, 1e-6);
}

// Sets the reference node's loads and the relative displacement of the hole's nodes.
void setJoint(BoundsScene& s, const zlV3d& displacementA, const zlV3d& reaction)
{
    s.scene.nodes.update(s.a, [&](zlNetNode& n) {
        n.fixtureForce = zlV3d(0, 0, 1); // f = 10 (L . n) n: length 10
        n.reactionForce = reaction;
        n.displacement = displacementA;
    });
}

TEST(TangentialBounds, UnboundedWindows)
{
    struct Case {
        const char* what;
        int type;
        bool fastenerFixation;
        bool drillFixation;
        bool bounded;
    };
    const Case cases[] = {
        {"fastener", zlTermFastener, true, false, true},
        {"fastener without fixation", zlTermFastener, false, false, false},
        {"rivet", zlTermRivet, true, true, false},
        {"drill without fixation", zlTermDrill, true, false, false},
        {"drill with fixation", zlTermDrill, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoundsScene s(c.type);
        s.scene.fixFasteners = c.fastenerFixation;
        s.scene.fixDrills = c.drillFixation;
        const QString report = s.bounds();
        EXPECT_TRUE(report.startsWith(QStringLiteral("HoleId: 0 ")));
        for (double w : s.window())
            EXPECT_EQ(w == -1e300, !c.bounded);
    }
    // A hole without a fixture: no report line, unbounded windows.
    BoundsScene empty;
    empty.hole->perforationStructure = nullptr;
    EXPECT_TRUE(empty.bounds().isEmpty());
    for (double w : empty.window())
        EXPECT_EQ(w, -1e300);
    // A negative or missing complex-node entry for the net is no complex node: the same.
    for (const QVector<int32_t>& entries : {QVector<int32_t>{-1}, QVector<int32_t>{}}) {
        BoundsScene unbound;
        unbound.hole->netComplexNodes = entries;
        EXPECT_TRUE(unbound.bounds().isEmpty());
        for (double w : unbound.window())
            EXPECT_EQ(w, -1e300);
        setJoint(unbound, zlV3d(0.5f, 0, 0), zlV3d());
        EXPECT_FALSE(zlUpdateSlidingStates(unbound.scene, *unbound.net, &unbound.stage, &unbound.primal3));
        EXPECT_TRUE(unbound.stage.findHoleClearance(0)->sliding);
    }
}

TEST(TangentialBounds, FrictionWindowsFromClearance)
{
    BoundsScene s;
    s.scene.friction = true;
    s.bounds();
    expectWindow(s.window(), -1000, -1000, -1000, -1000, 0.0); // a new record: shift 0, clearance 1000
    zlHoleClearance* r = s.stage.findHoleClearance(0);
    ASSERT_NE(r, nullptr);
    r->shift1 = 0.25;
    r->shift2 = -0.125;
    r->clearance = 0.5;
    s.bounds();
    expectWindow(s.window(), 0.25 - 0.5, -0.5 - 0.25, -0.125 - 0.5, -0.5 + 0.125, 0.0);
    // No record for the hole: the window stays unbounded.
    s.stage.clearHoleRecords();
    s.bounds();
    for (double w : s.window())
        EXPECT_EQ(w, -1e300);
}

TEST(TangentialBounds, MissingProblemWritesNoGaps)
{
    BoundsScene s;
    std::vector<double> gaps(5, 7.0);
    zlSetTangentialBounds(s.scene, *s.net, &s.stage, nullptr, &s.primal3, 4, gaps, 0.2f);
    EXPECT_EQ(gaps, std::vector<double>(5, 7.0));
}

TEST(SlidingStates, InsidePlay)
{
    const float limit = 0.3f * 10.0f;
    struct Case {
        const char* what;
        float reaction;
        bool sliding;
        double clearance;
    };
    const Case cases[] = {
        {"exactly 0.3 |f| sticks", limit, false, 0.0},
        {"above slides", 4.0f, true, static_cast<double>(8.4f - 8.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoundsScene s;
        setJoint(s, zlV3d(0.1f, 0.05f, 0.3f), zlV3d(c.reaction, 0, 7)); // the normal parts play no role
        EXPECT_EQ(zlUpdateSlidingStates(s.scene, *s.net, &s.stage, &s.primal3), !c.sliding);
        const zlHoleClearance* r = s.stage.findHoleClearance(0);
        EXPECT_EQ(r->sliding, c.sliding);
        EXPECT_EQ(r->clearance, c.clearance);
        EXPECT_FLOAT_EQ(static_cast<float>(r->shift1), 0.1f);
        EXPECT_FLOAT_EQ(static_cast<float>(r->shift2), 0.05f);
    }
}

TEST(SlidingStates, ReachingThePlay)
{
    BoundsScene s;
    setJoint(s, zlV3d(0.5f, -0.5f, 0), zlV3d(9, 0, 0));
    EXPECT_TRUE(zlUpdateSlidingStates(s.scene, *s.net, &s.stage, &s.primal3));
    const zlHoleClearance* r = s.stage.findHoleClearance(0);
    EXPECT_FALSE(r->sliding);
    EXPECT_EQ(r->clearance, 0.0);
    EXPECT_EQ(r->shift1, static_cast<double>(8.4f - 8.0f));
    EXPECT_EQ(r->shift2, -static_cast<double>(8.4f - 8.0f));
    // Stuck and still there: nothing changes any more; a sticking joint keeps its shifts.
    EXPECT_FALSE(zlUpdateSlidingStates(s.scene, *s.net, &s.stage, &s.primal3));
    EXPECT_FALSE(zlUpdateSlidingStates(s.scene, *s.net, &s.stage, nullptr));
}

} // namespace

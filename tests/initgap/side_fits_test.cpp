// The trigonometric side polynomials and the side splines against numpy/scipy references
// (side_fits_reference.py), and their hand-worked cases.
#include "initgap/stg_point_set.h"
#include "initgap/stg_spline.h"
#include "initgap/trig_polynom.h"
#include "log_capture.h"
#include "side_fits_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace ref = zlSideFitsReference;

namespace
{

// A set whose masters are the given points, named by side, in the given order.
void addMasters(zlStgPointSet& set, const float* x, const float* v, int count, const QString& name,
                float y = 0.0f)
{
    // The earlier points are copied out and set again at their old indices after the new
    // allocation. Masters added by an earlier call therefore still name the right points, and a
    // second side can follow the first.
    const int start = set.numPoints;
    std::vector<zlStgPoint> keep = set.points;
    set.allocatePoints(start + count);
    for (int i = 0; i < start; ++i)
        set.setPoint(i, keep[static_cast<size_t>(i)]);
    for (int i = 0; i < count; ++i) {
        zlStgPoint p;
        p.x = x[i];
        p.y = y;
        p.name = name + QString::number(i);
        p.value = v[i];
        set.setPoint(start + i, p);
        // Masters are named by point number, which counts from 1, while setPoint takes an index
        // from 0.
        set.appendMaster(start + i + 1);
    }
}

// The references hold coordinates as flat x, y, z triples; count is the number of points, so the
// array must have 3 * count entries.
std::vector<zlV3d> positions(const float* xyz, int count)
{
    std::vector<zlV3d> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    return out;
}

} // namespace

// Both sides go into one set and are fitted in one call. The fitted values are held to a tighter
// bound than the coefficients, because quite different coefficients can give nearly the same
// curve.
TEST(TrigPolynom, LeastSquaresFitMatchesReference)
{
    zlStgPointSet set;
    const int na = static_cast<int>(std::size(ref::kTrigX));
    const int nb = static_cast<int>(std::size(ref::kTrigBX));
    // Side A given in reverse x order: the side points are sorted by x before the fit.
    std::vector<float> rx(ref::kTrigX, ref::kTrigX + na), rv(ref::kTrigV, ref::kTrigV + na);
    // Abscissae and values are reversed together, so each point keeps its own value and only the
    // order of the points changes.
    std::reverse(rx.begin(), rx.end());
    std::reverse(rv.begin(), rv.end());
    addMasters(set, rx.data(), rv.data(), na, QStringLiteral("A"));
    addMasters(set, ref::kTrigBX, ref::kTrigBV, nb, QStringLiteral("B"), 10.0f);

    ASSERT_TRUE(set.buildTrigPolynoms(ref::kTrigDegree));
    ASSERT_TRUE(set.trigA && set.trigB);
    EXPECT_EQ(set.trigA->degree, ref::kTrigDegree);
    // The stored abscissae must come out in the ascending order of the reference although the
    // points went in reversed.
    ASSERT_EQ(set.trigA->abscissae.size(), static_cast<size_t>(na));
    for (int i = 0; i < na; ++i)
        EXPECT_EQ(set.trigA->abscissae[static_cast<size_t>(i)], ref::kTrigX[i]);
    for (size_t j = 0; j < std::size(ref::kTrigQueryX); ++j)
        EXPECT_NEAR(set.trigA->value(ref::kTrigQueryX[j]), ref::kTrigQueryValue[j], 2e-3) << j;
    // The normal matrix is ill-conditioned on [0, pi]: coefficients agree to a looser bound.
    for (size_t j = 0; j < std::size(ref::kTrigCoefficients); ++j)
        EXPECT_NEAR(set.trigA->coefficients[j], ref::kTrigCoefficients[j],
                    2e-2 * (1.0 + std::fabs(ref::kTrigCoefficients[j])))
            << j;
    for (size_t j = 0; j < std::size(ref::kTrigBCoefficients); ++j)
        EXPECT_NEAR(set.trigB->coefficients[j], ref::kTrigBCoefficients[j],
                    2e-2 * (1.0 + std::fabs(ref::kTrigBCoefficients[j])))
            << j;
}

// The coefficients are laid out as c0, a1, b1, a2, b2, the cosine before the sine of each order.
// The range 2 to 8 maps to t = pi * (x - 2) / 6, so x = 5 is pi/2.
TEST(TrigPolynom, EvaluationAtTheEndsOfTheRange)
{
    zlTrigPolynom p;
    p.degree = 2;
    // The last coefficient, b2 = 2, belongs to sin(2t), which vanishes at all four tested places.
    // A mix-up in the layout would bring this large value into a result.
    p.coefficients = {1.0f, 0.5f, 0.25f, -0.75f, 2.0f};
    p.abscissae = {2.0f, 5.0f, 8.0f};
    // t = 0: c0 + a1 + a2; t = pi: c0 - a1 + a2 (sines vanish up to the float pi).
    EXPECT_NEAR(p.value(2.0f), 1.0f + 0.5f - 0.75f, 1e-6f);
    EXPECT_NEAR(p.value(8.0f), 1.0f - 0.5f - 0.75f, 1e-5f);
    // Midway, t = pi/2: c0 + b1 - a2.
    EXPECT_NEAR(p.value(5.0f), 1.0f + 0.25f + 0.75f, 1e-5f);
    // Beyond the range t leaves [0, pi] unclamped: x = 11 is t = 3pi/2.
    EXPECT_NEAR(p.value(11.0f), 1.0f - 0.25f + 0.75f, 1e-5f);
}

// Degree 2 has 2 * 2 + 1 = 5 coefficients, so five distinct points leave no residual and the curve
// passes through each. The spacing is uneven on purpose of the check: interpolation must not
// depend on equal steps.
TEST(TrigPolynom, ExactlyTwoNPlusOnePointsAreInterpolated)
{
    zlStgPointSet set;
    const float x[5] = {0.0f, 1.0f, 2.5f, 3.0f, 4.0f};
    const float v[5] = {0.2f, 0.5f, 0.1f, 0.4f, 0.3f};
    addMasters(set, x, v, 5, QStringLiteral("A"));
    auto poly = set.buildTrigPolynom(QStringLiteral("A"), 2);
    ASSERT_TRUE(poly);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(poly->value(x[i]), v[i], 1e-4f) << i;
    // Too few points give an empty result, not a fit of lower degree.
    EXPECT_FALSE(set.buildTrigPolynom(QStringLiteral("A"), 3)) << "7 coefficients from 5 points";
}

// Degree 0 leaves one constant, and its least-squares value is the mean: (0.1 + 0.2 + 0.6) / 3 =
// 0.3. The abscissa has no influence, so x = 100, far outside the range, gives the same.
TEST(TrigPolynom, DegreeZeroIsTheMeanEvenForOnePoint)
{
    zlStgPointSet set;
    const float x[3] = {1.0f, 2.0f, 7.0f};
    const float v[3] = {0.1f, 0.2f, 0.6f};
    addMasters(set, x, v, 3, QStringLiteral("A"));
    auto mean = set.buildTrigPolynom(QStringLiteral("A"), 0);
    ASSERT_TRUE(mean);
    EXPECT_NEAR(mean->value(100.0f), 0.3f, 1e-6f);

    zlStgPointSet single;
    // One point has an x range of zero, which is accepted here because a constant needs no mapping
    // of x to t.
    addMasters(single, x, v, 1, QStringLiteral("B"));
    auto one = single.buildTrigPolynom(QStringLiteral("B"), 0);
    ASSERT_TRUE(one);
    EXPECT_FLOAT_EQ(one->value(3.0f), 0.1f);
}

// Degree 4 needs 2 * 4 + 1 = 9 points. Side A has them and could be fitted alone, but with side B
// one short neither polynomial may be left in the set.
TEST(TrigPolynom, SidesAreBuiltTogetherOrNotAtAll)
{
    const float x[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const float v[9] = {0.1f, 0.2f, 0.3f, 0.2f, 0.1f, 0.2f, 0.3f, 0.2f, 0.1f};
    zlStgPointSet set;
    addMasters(set, x, v, 9, QStringLiteral("A"));
    addMasters(set, x, v, 8, QStringLiteral("B"), 5.0f);
    EXPECT_FALSE(set.buildTrigPolynoms(4)) << "side B has 8 of the 9 points degree 4 needs";
    EXPECT_FALSE(set.trigA);
    EXPECT_FALSE(set.trigB);

    // A side whose points share one x has no range: refused like a short side.
    zlStgPointSet flat;
    // Three points are enough for degree 1, so the refusal can only come from the zero range, by
    // which the mapping of x to t would have to divide.
    const float same[3] = {2, 2, 2};
    addMasters(flat, same, v, 3, QStringLiteral("A"));
    EXPECT_FALSE(flat.buildTrigPolynom(QStringLiteral("A"), 1));
}

// A point belongs to a side if its name contains the side's letter anywhere, in the same case. So
// AB counts for both sides and a1 for neither.
TEST(TrigPolynom, SidePointsByCaseSensitiveNameAndAscendingX)
{
    zlStgPointSet set;
    set.allocatePoints(5);
    const char* names[5] = {"A2", "AB", "a1", "B1", "A1"};
    const float xs[5] = {5.0f, 3.0f, 1.0f, 2.0f, 4.0f};
    for (int i = 0; i < 5; ++i) {
        zlStgPoint p;
        p.x = xs[i];
        p.name = QString::fromLatin1(names[i]);
        set.setPoint(i, p);
    }
    // By number these are A2, AB, a1 and A1; number 4, B1, becomes the slave. Ordered by x, side A
    // is AB at 3, A1 at 4 and A2 at 5.
    for (int n : {1, 2, 3, 5})
        set.appendMaster(n);
    set.appendSlave(4);
    std::vector<zlStgPoint> a = set.sidePoints(QStringLiteral("A"));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].name, QStringLiteral("AB"));
    EXPECT_EQ(a[1].name, QStringLiteral("A1"));
    EXPECT_EQ(a[2].name, QStringLiteral("A2"));
    std::vector<zlStgPoint> b = set.sidePoints(QStringLiteral("B"));
    ASSERT_EQ(b.size(), 1u) << "the slave B1 takes no part";
    EXPECT_EQ(b[0].name, QStringLiteral("AB"));
}

// Runs the four combinations of end condition and boundary handling over the same points, so only
// the two settings can account for a difference between the results.
TEST(StgSpline, SamplesMatchScipyForBothKindsWithAndWithoutBoundaryPoints)
{
    const int n = static_cast<int>(std::size(ref::kSplineV));
    const std::vector<zlV3d> pos = positions(ref::kSplineP, n);
    const std::vector<float> val(ref::kSplineV, ref::kSplineV + n);
    struct Case {
        bool natural;
        bool exclude;
        const double* expected;
        size_t count;
    } cases[] = {
        {true, false, ref::kSamplesNatural, std::size(ref::kSamplesNatural)},
        {false, false, ref::kSamplesClamped, std::size(ref::kSamplesClamped)},
        {true, true, ref::kSamplesNaturalExcluded, std::size(ref::kSamplesNaturalExcluded)},
        {false, true, ref::kSamplesClampedExcluded, std::size(ref::kSamplesClampedExcluded)},
    };
    for (const Case& c : cases) {
        zlStgInterpolationSettings settings;
        settings.naturalSpline = c.natural;
        settings.excludeBoundaryPoints = c.exclude;
        zlStgSpline spline(pos, val, ref::kSplineGrid, settings);
        ASSERT_EQ(spline.values.size(), c.count) << c.natural << c.exclude;
        // Each interval between points gives as many samples as the grid factor, and the last
        // point adds one. The count is the same with the boundary points excluded, so the samples
        // still span the whole side.
        ASSERT_EQ(static_cast<int>(c.count), (n - 1) * ref::kSplineGrid + 1);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_NEAR(spline.values[i], c.expected[i], 2e-5 * (1.0 + std::fabs(c.expected[i])))
                << "natural " << c.natural << " exclude " << c.exclude << " sample " << i;
        // The last sample must be the given end point exactly, not a value that merely comes close
        // to it.
        EXPECT_EQ(spline.points.back(), pos.back());
    }
}

// The knots are 1 apart, so piece i is a + b*s + c*s^2 + d*s^3 with s from 0 to 1. The natural
// spline through points on a line is that line: slope 1 and no higher terms.
TEST(StgSpline, ThreeCollinearPointsGiveLineAndClampedCubic)
{
    const std::vector<zlV3d> knots = {zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(2, 0, 0)};
    const std::vector<float> values = {0.0f, 1.0f, 2.0f};
    zlSplineCoefficients natural;
    ASSERT_TRUE(solveNaturalCubicSpline(knots, values, natural));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(natural.a[i], static_cast<float>(i));
        EXPECT_FLOAT_EQ(natural.b[i], 1.0f);
        EXPECT_FLOAT_EQ(natural.c[i], 0.0f);
        EXPECT_FLOAT_EQ(natural.d[i], 0.0f);
    }
    zlSplineCoefficients clamped;
    ASSERT_TRUE(solveCubicSpline(knots, values, clamped));
    // The clamped spline has slope 0 at both ends. The inner slope follows from m0 + 4*m1 + m2 = 3
    // * (v2 - v0), here 4*m1 = 6, so m1 = 1.5.
    EXPECT_FLOAT_EQ(clamped.b[1], 1.5f) << "m_1";
    EXPECT_FLOAT_EQ(clamped.a[0], 0.0f);
    EXPECT_FLOAT_EQ(clamped.b[0], 0.0f);
    // From the rise of 1 and the end slopes 0 and 1.5: c = 3*1 - 2*0 - 1.5 = 1.5 and d = 0 + 1.5 -
    // 2*1 = -0.5.
    EXPECT_FLOAT_EQ(clamped.c[0], 1.5f);
    EXPECT_FLOAT_EQ(clamped.d[0], -0.5f);
    // Still through all three values.
    EXPECT_FLOAT_EQ(clamped.a[0] + clamped.b[0] + clamped.c[0] + clamped.d[0], 1.0f);
    EXPECT_FLOAT_EQ(clamped.a[1] + clamped.b[1] + clamped.c[1] + clamped.d[1], 2.0f);
}

// Two knots are too few for either solver's system. In the second call the last two knots are 5e-6
// apart, which already counts as coinciding; dividing by so short an interval would blow up the
// coefficients.
TEST(StgSpline, SolversRefuseShortAndCoincidingKnotsWithTheirLogLines)
{
    const zlLogCapture log;
    zlSplineCoefficients out;
    EXPECT_FALSE(solveNaturalCubicSpline({zlV3d(0, 0, 0), zlV3d(1, 0, 0)}, {0.0f, 1.0f}, out));
    EXPECT_FALSE(
        solveCubicSpline({zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(1, 0, 5e-6f)}, {0.0f, 1.0f, 2.0f}, out));
    // The solvers write these lines themselves, one per refusal, and the comparison is letter by
    // letter.
    EXPECT_EQ(log.text(), QStringLiteral("Spline requers at least 3 points.\r\n"
                                         "During spline interpolatin: two points have the same coordinates, "
                                         "cannot build the spline.\r\n"));
}

// All cases share one log, which is compared at the end, so the order of the cases fixes the order
// of the expected lines.
TEST(StgSpline, SideSamplingCasesAndTheirLogLines)
{
    const zlLogCapture log;
    zlStgInterpolationSettings settings;
    // One point: empty, no line.
    EXPECT_TRUE(zlStgSpline({zlV3d(0, 0, 0)}, {1.0f}, 4, settings).isEmpty());
    // Two points, k = 2: 5 samples, midpoint inserted.
    zlStgSpline two({zlV3d(0, 0, 0), zlV3d(4, 0, 0)}, {0.0f, 4.0f}, 2, settings);
    // The inserted midpoint makes three knots out of two, so the count is (3 - 1) * 2 + 1 = 5 and
    // not 3. The samples then fall on x = 0, 1, 2, 3, 4 with values equal to x.
    ASSERT_EQ(two.points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(two.points[static_cast<size_t>(i)].x, static_cast<float>(i));
        EXPECT_FLOAT_EQ(two.values[static_cast<size_t>(i)], static_cast<float>(i));
    }
    // Four points without their ends leave two knots: the side cannot be built.
    settings.excludeBoundaryPoints = true;
    // This failure logs two lines: the solver's own, about the number of points, and then the one
    // of the side that could not be built.
    zlStgSpline four({zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(2, 0, 0), zlV3d(3, 0, 0)}, {0, 1, 2, 3}, 4,
                     settings);
    EXPECT_TRUE(four.isEmpty());
    // A grid factor below 1 counts as 1: one sample per point.
    settings.excludeBoundaryPoints = false;
    // With the factor taken as 1 the count is (3 - 1) * 1 + 1 = 3. A factor of 0 used as it stands
    // would leave a single sample.
    zlStgSpline coarse({zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(2, 0, 0)}, {0, 1, 2}, 0, settings);
    EXPECT_EQ(coarse.points.size(), 3u);
    EXPECT_EQ(
        log.text(),
        QStringLiteral("There is two stg points on the side of subarea. Linear interpolation is used between "
                       "this two points.\r\n"
                       "Spline requers at least 3 points.\r\n"
                       "Error occurs during spline interpolation\r\n"));
}

// Each side is sampled as its own spline, and samples of equal index form a rung. A query picks a
// rung and interpolates between the two values at its ends.
TEST(StgSplinePair, RungLookUpMatchesReference)
{
    const int n = static_cast<int>(std::size(ref::kPairAV));
    zlStgInterpolationSettings settings;
    settings.splineGridFactor = ref::kPairGrid;
    zlStgSplinePair pair(positions(ref::kPairA, n), std::vector<float>(ref::kPairAV, ref::kPairAV + n),
                         positions(ref::kPairB, n), std::vector<float>(ref::kPairBV, ref::kPairBV + n),
                         settings);
    ASSERT_TRUE(pair.isBuilt());
    const std::vector<zlV3d> queries =
        positions(ref::kPairQuery, static_cast<int>(std::size(ref::kPairValue)));
    for (size_t i = 0; i < queries.size(); ++i)
        EXPECT_NEAR(pair.valueAt(queries[i]), ref::kPairValue[i], 1e-4) << i;
}

// Both sides have 5 samples at x = 0 to 4. Rung 2 runs from value 2 at y = 0 to value 4 at y = 2,
// so y = 0.5 is a parameter of 0.25 and gives 2 + 0.25 * 2 = 2.5.
TEST(StgSplinePair, TwoPointSidesAndTheAxisOfTheRungParameter)
{
    zlStgInterpolationSettings settings;
    settings.splineGridFactor = 2;
    zlStgSplinePair pair({zlV3d(0, 0, 0), zlV3d(4, 0, 0)}, {0.0f, 4.0f}, {zlV3d(0, 2, 0), zlV3d(4, 2, 0)},
                         {2.0f, 6.0f}, settings);
    ASSERT_TRUE(pair.isBuilt());
    // Rung 2 at x = 2; its x difference is zero, so the parameter comes from y.
    EXPECT_FLOAT_EQ(pair.valueAt(zlV3d(2, 0.5f, 0)), 2.5f);
    // Beyond side B the value goes on along the rung: y = 3 is lambda 1.5.
    EXPECT_FLOAT_EQ(pair.valueAt(zlV3d(1, 3, 0)), 1.0f + 2.0f * 1.5f);

    // Rungs along z: the parameter comes from z.
    zlStgSplinePair vertical({zlV3d(0, 0, 0), zlV3d(4, 0, 0)}, {0.0f, 0.0f}, {zlV3d(0, 0, 2), zlV3d(4, 0, 2)},
                             {1.0f, 1.0f}, settings);
    // The rung from z = 0 to z = 2 has no extent in x or y. At z = 0.5 the parameter is 0.25, and
    // the values 0 and 1 give 0.25.
    EXPECT_FLOAT_EQ(vertical.valueAt(zlV3d(3, 0, 0.5f)), 0.25f);

    // A side of one point: no pair.
    zlStgSplinePair half({zlV3d(0, 0, 0)}, {0.0f}, {zlV3d(0, 2, 0), zlV3d(4, 2, 0)}, {2.0f, 6.0f}, settings);
    // One side without samples is enough to leave the pair unbuilt, and the look-up then answers 0
    // instead of reading samples.
    EXPECT_FALSE(half.isBuilt());
    EXPECT_EQ(half.valueAt(zlV3d(1, 1, 0)), 0.0f);
}

// Only the three rungs with a sample on both sides exist. The query at x = 5 lies past them all,
// which would tempt a look-up towards the unpaired fourth sample of the second side.
TEST(StgSplinePair, SidesOfDifferentLengthArePairedOverTheCommonSamples)
{
    zlStgInterpolationSettings settings;
    settings.splineGridFactor = 1;
    // First side 3 samples, second 4 (four points): the look-up never reads past the shorter.
    zlStgSplinePair pair({zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(2, 0, 0)}, {0, 0, 0},
                         {zlV3d(0, 1, 0), zlV3d(1, 1, 0), zlV3d(2, 1, 0), zlV3d(3, 1, 0)}, {1, 1, 1, 1},
                         settings);
    ASSERT_TRUE(pair.isBuilt());
    // Every rung goes from 0 to 1 over y = 0 to 1, so y = 0.5 gives 0.5 whichever common rung is
    // taken.
    EXPECT_NEAR(pair.valueAt(zlV3d(5, 0.5f, 0)), 0.5f, 1e-6f);
}

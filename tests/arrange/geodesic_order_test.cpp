// The weighted max-min order worked by hand on points of a line, the score rules, and the
// indexed forms against the literal ones on generated holes.
#include "arrange/geodesic_order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

// Distances along a line between the holes' abscissas.
zlGeodesicRowFn lineRows(const std::vector<float>& x)
{
    return [x](int h, std::vector<float>& row) {
        for (size_t k = 0; k < x.size(); ++k)
            row[k] = std::fabs(x[k] - x[static_cast<size_t>(h)]);
        return true;
    };
}

TEST(GeodesicOrder, ScoresAndWeightStatistics)
{
    // Weights 2 0 4 2: minW 2, sumW 8, meanW 2.
    const zlGeodesicWeightStats s = zlGeodesicStats({2.0, 0.0, 4.0, 2.0});
    EXPECT_EQ(s.minW, 2.0);
    EXPECT_EQ(s.sumW, 8.0);
    EXPECT_EQ(s.meanW, 2.0);
    struct Case {
        float d;
        double w;
        double a;
        double score;
    };
    const Case cases[] = {
        {4.0f, 0.0, 1.0, 2.0},   // half of minW over meanW: 0.5
        {4.0f, 0.0, 2.0, 1.0},   // 0.5^2
        {4.0f, 4.0, 2.0, 16.0},  // (4 / 2)^2
        {4.0f, -1.0, 1.0, -4.0}, // d * w
        {4.0f, 4.0, 0.0, 4.0},   // a = 0: the plain distance
        {4.0f, -1.0, 0.0, 4.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zlGeodesicScore(c.d, c.w, c.a, s), c.score) << c.w << " " << c.a;
    // No positive weight: minW 0.001 and sumW 1.0 (mean over 4 holes 0.25).
    const zlGeodesicWeightStats zero = zlGeodesicStats({0.0, 0.0, 0.0, 0.0});
    EXPECT_EQ(zero.minW, 0.001);
    EXPECT_EQ(zero.sumW, 1.0);
    EXPECT_EQ(zero.meanW, 0.25);
    EXPECT_EQ(zlGeodesicStats({-1.0, 0.0}).minW, 0.001);
}

TEST(GeodesicOrder, HandWorkedOrders)
{
    // Abscissas 0 1 3 7 10 from hole 0: 10 is farthest; then 3 and 7 both lie 3 from {0, 10}
    // and the later hole wins; then 3, then 1.
    const std::vector<float> x = {0, 1, 3, 7, 10};
    struct Case {
        const char* name;
        std::vector<int> preinstalled;
        std::vector<double> weights;
        double a;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"farthest points (a = 0)", {}, {1, 5, 0, 9, 2}, 0.0, {0, 4, 3, 2, 1}},
        {"equal weights", {}, {1, 1, 1, 1, 1}, 1.0, {0, 4, 3, 2, 1}},
        // Pre-installed holes 1 and 3 first, ascending; then from {1, 3}: 0 -> 1, 2 -> 1,
        // 4 -> 7: 4; then {1, 3, 4}: ties at 1 go to the later hole 2, then 0.
        {"pre-installed first", {1, 3}, {1, 1, 1, 1, 1}, 1.0, {1, 3, 4, 2, 0}},
        // meanW = 8 / 5 = 1.6: weight 2 scales by 1.25, weight 0 by 0.5 * 2 / 1.6 = 0.625. From
        // 0: hole 3 (8.75) beats hole 4 (6.25); from {0, 3}: hole 2 at 3 * 1.25 = 3.75, hole 4
        // at 3 * 0.625 = 1.875, hole 1 at 1.25; then hole 4 (1.875) before hole 1 (1.25).
        {"zero weight scaled by half minW", {}, {2, 2, 2, 2, 0}, 1.0, {0, 3, 2, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = c.preinstalled.empty() ? 0 : c.preinstalled.front();
        EXPECT_EQ(zlGeodesicOrderLiteral(first, c.preinstalled, c.weights, c.a, lineRows(x)), c.order);
        EXPECT_EQ(zlGeodesicOrder(first, c.preinstalled, c.weights, c.a, lineRows(x)), c.order);
    }
    // Every other hole scores negative: no winner, no order.
    EXPECT_TRUE(zlGeodesicOrder(0, {}, {1, -1, -1, -1, -1}, 1.0, lineRows(x)).empty());
    // A failed row gives no order either.
    EXPECT_TRUE(zlGeodesicOrder(0, {}, {1, 1}, 1.0, [](int, std::vector<float>&) { return false; }).empty());
}

TEST(GeodesicOrder, IndexedFormsMatchTheLiteralOnes)
{
    std::srand(7);
    auto uniform = [] { return static_cast<float>(std::rand() % 10000) / 100.0f; };
    const int count = 300;
    std::vector<zlV3d> points;
    std::vector<double> weights;
    for (int i = 0; i < count; ++i) {
        // Coarse coordinates make equal distances common, so the tie rules are exercised.
        points.emplace_back(std::floor(uniform() / 10.0f), std::floor(uniform() / 10.0f), 0.0f);
        const int kind = std::rand() % 4;
        weights.push_back(kind == 0 ? 0.0 : uniform());
    }
    const zlGeodesicRowFn rows = [&](int h, std::vector<float>& row) {
        for (size_t k = 0; k < points.size(); ++k)
            row[k] = (points[k] - points[static_cast<size_t>(h)]).length();
        return true;
    };
    for (double a : {0.0, 0.5, 1.0, 2.0}) {
        for (const std::vector<int>& pre : {std::vector<int>{}, std::vector<int>{3, 40, 41, 200}}) {
            const int first = pre.empty() ? 17 : pre.front();
            const std::vector<int> literal = zlGeodesicOrderLiteral(first, pre, weights, a, rows);
            ASSERT_EQ(literal.size(), static_cast<size_t>(count));
            EXPECT_EQ(zlGeodesicOrder(first, pre, weights, a, rows), literal) << a;
        }
    }
    std::vector<zlV3d> queries;
    for (int i = 0; i < 2000; ++i)
        queries.emplace_back(std::floor(uniform() / 10.0f) + 0.5f, std::floor(uniform() / 10.0f), 0.0f);
    EXPECT_EQ(zlNearestPoints(points, queries), zlNearestPointsLiteral(points, queries));
    EXPECT_EQ(zlNearestPoints({}, queries).front(), -1);
}

} // namespace

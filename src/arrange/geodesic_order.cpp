// Weighted max-min ordering of holes and nearest-point binding for geodesic positioning.
#include "arrange/geodesic_order.h"

#include "calc/node_search_tree.h"

#include <cmath>

// Orders holes by weighted max-min: each step takes the hole whose smallest score to the holes
// already placed is greatest. A score is the distance scaled by the hole's weight relative to the
// mean, raised to the power a. buildOrder holds the common loop and asks the caller's row function
// for the distances of the hole placed last, fold absorbs that row, and pick chooses the next
// hole. The literal forms recompute everything directly, while the other forms keep a running
// minimum or use a search tree.
zlGeodesicWeightStats zlGeodesicStats(const std::vector<double>& weights)
{
    zlGeodesicWeightStats s;
    double minW = 1e19;
    double sum = 0.0;
    for (double w : weights) {
        if (w > 0.0 && w < minW)
            minW = w;
        sum += w;
    }
    // The fallbacks keep the divisions in zlGeodesicScore defined. Four zero weights give minW
    // 0.001, sumW 1 and meanW 0.25.
    s.minW = minW == 1e19 ? 0.001 : minW;
    s.sumW = sum == 0.0 ? 1.0 : sum;
    s.meanW = weights.empty() ? s.sumW : s.sumW / static_cast<double>(weights.size());
    return s;
}

// Weights 0, 2 and 4 have minW 2 and meanW 2, so with a = 1 their distances are scaled by 0.5, 1
// and 2.
double zlGeodesicScore(float d, double w, double a, const zlGeodesicWeightStats& stats)
{
    const double dd = d;
    // Exponent 0 takes the weights out entirely, before the sign of w is looked at.
    if (a == 0.0)
        return dd;
    // A hole without force counts as half the smallest positive weight; a plain zero would make
    // its score 0 at any distance.
    if (w == 0.0)
        return std::pow(0.5 * stats.minW / stats.meanW, a) * dd;
    if (w < 0.0)
        return dd * w;
    return std::pow(w / stats.meanW, a) * dd;
}

namespace
{

// Start value of the minima, meant to lie above the scores so that the first row replaces it.
constexpr float kNoValue = 1e11f;

// Shared frame of both forms: the first hole, the pre-installed ones, then the winner of pick
// at each step; fold receives each new row before the step that uses it.
template <class Fold, class Pick>
std::vector<int> buildOrder(int first, const std::vector<int>& preinstalled, int count,
                            const zlGeodesicRowFn& row, Fold fold, Pick pick)
{
    std::vector<int> order;
    if (count <= 0)
        return order;
    std::vector<char> inOrder(static_cast<size_t>(count), 0);
    order.push_back(first);
    inOrder[static_cast<size_t>(first)] = 1;
    std::vector<float> r(static_cast<size_t>(count));
    // The row of the last hole is never requested, as nothing is left to choose after it.
    while (static_cast<int>(order.size()) < count) {
        // Any failure gives an empty order, never a partial one, so callers can test the size
        // alone.
        if (!row(order.back(), r))
            return {};
        fold(r);
        int next = -1;
        // The order's size serves as the index into preinstalled, which is right only if first is
        // preinstalled[0] whenever that list is not empty.
        if (order.size() < preinstalled.size())
            next = preinstalled[order.size()];
        else
            next = pick(inOrder);
        // Catches a pick without a winner as well as a pre-installed hole listed twice.
        if (next < 0 || inOrder[static_cast<size_t>(next)])
            return {};
        inOrder[static_cast<size_t>(next)] = 1;
        order.push_back(next);
    }
    return order;
}

// The winner among candidates of values m: the greatest from 0, ties to the later hole.
template <class Value> int winner(const std::vector<char>& inOrder, Value value)
{
    // Starting from 0 with >= lets a score of 0 win but not a negative one; if all are negative,
    // -1 ends the ordering.
    int best = -1;
    float bestValue = 0.0f;
    for (size_t s = 0; s < inOrder.size(); ++s) {
        if (inOrder[s])
            continue;
        const float m = value(static_cast<int>(s));
        if (m >= bestValue) {
            bestValue = m;
            best = static_cast<int>(s);
        }
    }
    return best;
}

} // namespace

std::vector<int> zlGeodesicOrderLiteral(int first, const std::vector<int>& preinstalled,
                                        const std::vector<double>& weights, double a,
                                        const zlGeodesicRowFn& row)
{
    const int count = static_cast<int>(weights.size());
    const zlGeodesicWeightStats stats = zlGeodesicStats(weights);
    // Keeps every row, so each step rescans all placed holes for each candidate.
    std::vector<std::vector<float>> table;
    return buildOrder(
        first, preinstalled, count, row, [&](const std::vector<float>& r) { table.push_back(r); },
        [&](const std::vector<char>& inOrder) {
            return winner(inOrder, [&](int s) {
                float m = kNoValue;
                for (const std::vector<float>& d : table) {
                    const double score =
                        zlGeodesicScore(d[static_cast<size_t>(s)], weights[static_cast<size_t>(s)], a, stats);
                    if (score < m)
                        m = static_cast<float>(score);
                }
                return m;
            });
        });
}

std::vector<int> zlGeodesicOrder(int first, const std::vector<int>& preinstalled,
                                 const std::vector<double>& weights, double a, const zlGeodesicRowFn& row)
{
    const int count = static_cast<int>(weights.size());
    const zlGeodesicWeightStats stats = zlGeodesicStats(weights);
    // Shared by both lambdas through references: fold lowers it with each new row and pick reads
    // it. This replaces the table of rows, since a minimum over placed holes can only fall.
    std::vector<float> minimum(static_cast<size_t>(count), kNoValue);
    return buildOrder(
        first, preinstalled, count, row,
        [&](const std::vector<float>& r) {
            for (size_t s = 0; s < minimum.size(); ++s) {
                const double score = zlGeodesicScore(r[s], weights[s], a, stats);
                if (score < minimum[s])
                    minimum[s] = static_cast<float>(score);
            }
        },
        [&](const std::vector<char>& inOrder) {
            return winner(inOrder, [&](int s) { return minimum[static_cast<size_t>(s)]; });
        });
}

std::vector<int> zlNearestPointsLiteral(const std::vector<zlV3d>& points, const std::vector<zlV3d>& queries)
{
    std::vector<int> out;
    out.reserve(queries.size());
    for (const zlV3d& q : queries) {
        // Stays -1 when there are no points; of equally near points the first is kept.
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            const float d = zlNodeSearchTree::distance(q, points[i]);
            if (best < 0 || d < bestDistance) {
                best = static_cast<int>(i);
                bestDistance = d;
            }
        }
        out.push_back(best);
    }
    return out;
}

std::vector<int> zlNearestPoints(const std::vector<zlV3d>& points, const std::vector<zlV3d>& queries)
{
    std::vector<zlNodeSearchTree::Item> items;
    items.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        zlNodeSearchTree::Item item;
        item.position = points[i];
        item.part = 0;
        item.order = static_cast<int>(i);
        // The index in points is stored as the node, because callers use the result as an index
        // into points.
        item.node = static_cast<int>(i);
        items.push_back(item);
    }
    zlNodeSearchTree tree;
    tree.build(items);
    std::vector<int> out;
    out.reserve(queries.size());
    for (const zlV3d& q : queries)
        out.push_back(tree.nearest(q, 0, -1));
    return out;
}

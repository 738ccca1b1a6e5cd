// Surface distances on a calculation net: graph of a part's quadrangles, joining of its pieces
// (a grid over the unreached centres in place of the all-pairs scan) and Dijkstra.
#include "calc/net_distance.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/net_quad.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>

namespace
{
// Measures distances over a net by taking the centre of each quadrangle as a graph vertex.
// buildGraph links quadrangles to their neighbours and to near second neighbours, joinComponents
// adds edges between pieces that start cannot reach, and dijkstra adds up the weights.
// distancesFrom and distanceField both follow this path, but the first keeps its graph for later
// calls. A vertex number is a position in the part's quadrangle list, so list, centres and graph
// must belong together. A vertex that stays unreached has the distance largest.
constexpr double largest = std::numeric_limits<double>::max();

float comp(const zlV3d& p, int k)
{
    return k == 0 ? p.x : (k == 1 ? p.y : p.z);
}

// A uniform grid over the projection of some centres on their two widest axes: projected
// distances never exceed the real ones, so a cell range bounds every search.
class zlCentreGrid
{
  public:
    // Sorts the members into cells by counting: those of cell c are m_items[m_start[c]] up to, but
    // not including, m_items[m_start[c + 1]]. A cell size that is not positive asks for one to be
    // chosen here. The centres are held by reference and must outlive the grid.
    zlCentreGrid(const std::vector<zlV3d>& centres, const std::vector<int>& members, double cell)
        : m_centres(centres)
    {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int v : members)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], comp(centres[v], k));
                hi[k] = std::max(hi[k], comp(centres[v], k));
            }
        int order[3] = {0, 1, 2};
        // The widest axis comes first; the narrowest is left out, as flattening it costs the least
        // separation.
        std::sort(order, order + 3, [&](int a, int b) { return hi[a] - lo[a] > hi[b] - lo[b]; });
        m_axis[0] = order[0];
        m_axis[1] = order[1];
        for (int k = 0; k < 2; ++k) {
            m_lo[k] = lo[m_axis[k]];
            m_hi[k] = hi[m_axis[k]];
        }
        const double extent0 = m_hi[0] - m_lo[0], extent1 = m_hi[1] - m_lo[1];
        // Aims at about one member per cell: 100 members over a 20 by 5 box give sqrt(100 / 100) =
        // 1. The lower limit of 1/4096 of the longer side keeps a long, thin box from needing too
        // many cells. Written as a negation, the test also catches a size that is not a number.
        if (!(cell > 0)) {
            const double area = std::max(extent0, 1e-12) * std::max(extent1, 1e-12);
            cell = std::sqrt(area / std::max<size_t>(members.size(), 1));
            cell = std::max(cell, std::max(extent0, extent1) / 4096.0);
        }
        m_cell = std::max(cell, 1e-12);
        m_dim[0] = std::min(4096, static_cast<int>(extent0 / m_cell) + 1);
        m_dim[1] = std::min(4096, static_cast<int>(extent1 / m_cell) + 1);
        m_start.assign(static_cast<size_t>(m_dim[0]) * m_dim[1] + 1, 0);
        // Counts are stored one slot late so that the running sum turns them into start offsets:
        // counts 2, 0, 3 become 0, 2, 2, 5.
        for (int v : members)
            ++m_start[cellOf(v) + 1];
        for (size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_items.resize(members.size());
        // A copy of the offsets moves forward as cells fill, which leaves m_start intact for
        // visit.
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        for (int v : members)
            m_items[fill[cellOf(v)]++] = v;
    }

    double cell() const { return m_cell; }
    int dim(int k) const { return m_dim[k]; }
    int coordinate(const zlV3d& p, int k) const
    {
        const double t = std::floor((comp(p, m_axis[k]) - m_lo[k]) / m_cell);
        // A point outside the box gets the border cell, so a search from far away begins at the
        // nearest edge. The limits are applied before the cast because a huge double does not fit
        // an int.
        return static_cast<int>(std::max(0.0, std::min<double>(m_dim[k] - 1, t)));
    }
    // Projected distance from p to the members' box.
    double boxDistance(const zlV3d& p) const
    {
        double s = 0;
        for (int k = 0; k < 2; ++k) {
            const double x = comp(p, m_axis[k]);
            // An axis on which p lies between the limits adds nothing. The sum is a lower bound
            // for the real distance to every member, which is why callers may skip a point by it.
            const double d = x < m_lo[k] ? m_lo[k] - x : (x > m_hi[k] ? x - m_hi[k] : 0.0);
            s += d * d;
        }
        return std::sqrt(s);
    }
    // Calls f(v) for every member of the cells whose coordinates lie in the ranges.
    template <class F> void visit(int i0, int i1, int j0, int j1, F&& f) const
    {
        // Callers may pass ranges that overhang the grid. A strip wholly outside becomes empty: i0
        // = i1 = -1 turns into 0 to -1.
        i0 = std::max(i0, 0);
        j0 = std::max(j0, 0);
        i1 = std::min(i1, m_dim[0] - 1);
        j1 = std::min(j1, m_dim[1] - 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const size_t c = static_cast<size_t>(j) * m_dim[0] + i;
                for (int k = m_start[c]; k < m_start[c + 1]; ++k)
                    f(m_items[k]);
            }
    }

  private:
    size_t cellOf(int v) const
    {
        return static_cast<size_t>(coordinate(m_centres[v], 1)) * m_dim[0] + coordinate(m_centres[v], 0);
    }

    const std::vector<zlV3d>& m_centres;
    int m_axis[2] = {0, 1};
    double m_lo[2] = {0, 0}, m_hi[2] = {0, 0};
    double m_cell = 1;
    int m_dim[2] = {1, 1};
    std::vector<int> m_start;
    std::vector<int> m_items;
};
} // namespace

zlNetGraph::zlNetGraph(int n)
    : m_vertexCount(std::max(n, 0)), m_adjacency(static_cast<size_t>(std::max(n, 0)))
{
}

void zlNetGraph::addEdge(int u, int v, double weight)
{
    if (u < 0 || v < 0 || u >= m_vertexCount || v >= m_vertexCount || u == v)
        return;
    // The smaller vertex goes into the high half, so (2, 5) and (5, 2) share one key. The weight
    // given first for a pair stays.
    const uint64_t key =
        (static_cast<uint64_t>(std::min(u, v)) << 32) | static_cast<uint32_t>(std::max(u, v));
    if (!m_edgeKeys.insert(key).second)
        return;
    m_adjacency[u].push_back({v, weight});
    m_adjacency[v].push_back({u, weight});
}

float zlNetGraph::centreDistance(const zlV3d& a, const zlV3d& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Works in two passes, because the limit depends on the smallest gap b over all pairs: with b = 2
// and a factor of 3, every pair closer than 6 gets an edge. isReached does not change meanwhile,
// so one unreached vertex can receive edges from several reached ones.
void zlNetGraph::joinLiteral(const std::vector<int>& reached, const std::vector<char>& isReached,
                             const std::vector<zlV3d>& centres, double joinFactor)
{
    double b = largest;
    for (int u : reached)
        for (int v = 0; v < m_vertexCount; ++v)
            if (!isReached[v])
                b = std::min(b, static_cast<double>(centreDistance(centres[u], centres[v])));
    for (int u : reached)
        for (int v = 0; v < m_vertexCount; ++v) {
            if (isReached[v])
                continue;
            const double d = centreDistance(centres[u], centres[v]);
            if (d < joinFactor * b)
                addEdge(u, v, d);
        }
}

// The grids hold the unreached centres and each reached centre queries them. The first grid finds
// the smallest gap, the second collects the pairs under the limit derived from it.
void zlNetGraph::joinIndexed(const std::vector<int>& reached, const std::vector<char>& isReached,
                             const std::vector<zlV3d>& centres, double joinFactor)
{
    std::vector<int> unreached;
    for (int v = 0; v < m_vertexCount; ++v)
        if (!isReached[v])
            unreached.push_back(v);

    // b: the smallest reached-unreached distance, by ring searches around each reached centre
    // that stop once a ring can hold nothing closer than the best so far.
    const zlCentreGrid fine(centres, unreached, 0.0);
    double b = largest;
    for (int u : reached) {
        const zlV3d& p = centres[u];
        // The factor 1.001 leaves room for the single precision of centreDistance, so rounding
        // cannot drop a centre that would lower b. While b is still largest the product overflows
        // to infinity and nothing is skipped.
        if (fine.boxDistance(p) > b * 1.001)
            continue;
        const int ci = fine.coordinate(p, 0), cj = fine.coordinate(p, 1);
        // The larger dimension is enough rings to cover the whole grid from any cell.
        const int rings = std::max(fine.dim(0), fine.dim(1));
        for (int r = 0; r <= rings; ++r) {
            // A member of ring r is at least r - 1 cells away in projection; r - 2 keeps one cell
            // in reserve. With a cell of 1 and b = 2.5, ring 4 is still searched and ring 5 ends
            // the loop, as 3 > 2.5025.
            if (r > 2 && (r - 2) * fine.cell() > b * 1.001)
                break;
            auto test = [&](int v) { b = std::min(b, static_cast<double>(centreDistance(p, centres[v]))); };
            if (r == 0) {
                fine.visit(ci, ci, cj, cj, test);
                continue;
            }
            // Two full rows, then the two side columns without their corners, so no cell of the
            // ring is visited twice.
            fine.visit(ci - r, ci + r, cj - r, cj - r, test);
            fine.visit(ci - r, ci + r, cj + r, cj + r, test);
            fine.visit(ci - r, ci - r, cj - r + 1, cj + r - 1, test);
            fine.visit(ci + r, ci + r, cj - r + 1, cj + r - 1, test);
        }
    }
    // No distance below largest was found, for example because the centres lie at infinity. No
    // edge is added, and joinComponents ends on that.
    if (b == largest)
        return;

    // Every unreached centre closer than joinFactor x b lies in the cells next but one around the
    // reached centre in a grid of that cell size; the candidates are taken in vertex order.
    const double bound = joinFactor * b;
    // Using fine.cell() as the lower limit keeps a very small bound from asking for more cells
    // than the grid allows.
    const zlCentreGrid coarse(centres, unreached, std::max(bound, fine.cell()));
    std::vector<int> candidates;
    for (int u : reached) {
        const zlV3d& p = centres[u];
        if (coarse.boxDistance(p) > bound * 1.001)
            continue;
        const int ci = coarse.coordinate(p, 0), cj = coarse.coordinate(p, 1);
        candidates.clear();
        coarse.visit(ci - 2, ci + 2, cj - 2, cj + 2, [&](int v) {
            if (centreDistance(p, centres[v]) < bound)
                candidates.push_back(v);
        });
        // The visit delivers members cell by cell. Sorting restores the ascending order of
        // joinLiteral, which the adjacency lists keep.
        std::sort(candidates.begin(), candidates.end());
        for (int v : candidates)
            addEdge(u, v, centreDistance(p, centres[v]));
    }
}

void zlNetGraph::joinComponents(int start, const std::vector<zlV3d>& centres, double joinFactor, bool indexed)
{
    if (start < 0 || start >= m_vertexCount || centres.size() < static_cast<size_t>(m_vertexCount))
        return;
    std::vector<char> isReached(m_vertexCount, 0);
    std::vector<int> reached{start};
    isReached[start] = 1;
    for (;;) {
        // The list grows while it is walked, hence the index instead of an iterator. Each round
        // starts again at 0, because the last join hung new edges on vertices walked before.
        for (size_t k = 0; k < reached.size(); ++k)
            for (const Edge& e : m_adjacency[reached[k]])
                if (!isReached[e.neighbour]) {
                    isReached[e.neighbour] = 1;
                    reached.push_back(e.neighbour);
                }
        if (static_cast<int>(reached.size()) >= m_vertexCount)
            return;
        if (indexed)
            joinIndexed(reached, isReached, centres, joinFactor);
        else
            joinLiteral(reached, isReached, centres, joinFactor);
        // Without a single new edge (centres at infinity or not numbers) nothing would change.
        bool grew = false;
        for (int u : reached)
            for (const Edge& e : m_adjacency[u])
                if (!isReached[e.neighbour])
                    grew = true;
        if (!grew)
            return;
    }
}

std::vector<double> zlNetGraph::dijkstra(int start) const
{
    // Vertices that no path reaches keep this value.
    std::vector<double> dist(static_cast<size_t>(m_vertexCount), largest);
    if (start < 0 || start >= m_vertexCount)
        return dist;
    dist[start] = 0;
    using Entry = std::pair<double, int>;
    // std::greater puts the smallest distance on top. A vertex whose distance improves is pushed
    // again, not changed in place, so the heap can hold several entries for it.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    heap.push({0.0, start});
    while (!heap.empty()) {
        const Entry top = heap.top();
        heap.pop();
        const int u = top.second;
        // An outdated entry would relax nothing: its vertex was processed at a smaller distance.
        if (top.first > dist[u])
            continue;
        for (const Edge& e : m_adjacency[u]) {
            const double d = dist[u] + e.weight;
            if (dist[e.neighbour] > d) {
                dist[e.neighbour] = d;
                heap.push({d, e.neighbour});
            }
        }
    }
    return dist;
}

std::vector<double> zlNetGraph::shortestDistances(int start, const std::vector<zlV3d>& centres,
                                                  double joinFactor)
{
    if (start < 0 || start >= m_vertexCount || centres.size() < static_cast<size_t>(m_vertexCount))
        return {};
    joinComponents(start, centres, joinFactor, true);
    return dijkstra(start);
}

zlNetDistance::zlNetDistance(zlNetScene* s) : scene(s)
{
    if (scene && scene->netSet)
        net = scene->netSet->activeNet();
    // Covers the whole net for now; the distance calls set it to the size of one part.
    count = net ? static_cast<int>(net->quads.size()) : 0;
}

zlNetDistance::~zlNetDistance() = default;

// Neither this nor buildGraph tests net for null; distancesFrom and distanceField do so before
// calling them. Centre j belongs to list[j].
std::vector<zlV3d> zlNetDistance::quadCentres(const QVector<int>& list) const
{
    std::vector<zlV3d> centres;
    centres.reserve(list.size());
    for (int q : list) {
        const zlNetQuad& quad = *net->quads[q];
        const int cell[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        zlV3d sum(0, 0, 0);
        for (const auto& c : cell)
            sum = sum + scene->node(quad.gridNode(c[0], c[1])).position;
        centres.push_back(zlV3d(sum.x / 4.0f, sum.y / 4.0f, sum.z / 4.0f));
    }
    return centres;
}

std::unique_ptr<zlNetGraph> zlNetDistance::buildGraph(const QVector<int>& list,
                                                      const std::vector<zlV3d>& centres,
                                                      bool smallestRule) const
{
    auto g = std::make_unique<zlNetGraph>(list.size());
    // The first vertex of each quadrangle id of the part.
    std::unordered_map<int, int> vertexOfId;
    for (int j = 0; j < list.size(); ++j)
        vertexOfId.emplace(net->quads[list[j]]->id, j);
    // Links hold quadrangle ids, not positions. An open side and a neighbour outside the part both
    // give -1.
    auto vertexOf = [&](int link) {
        if (link < 0)
            return -1;
        const auto it = vertexOfId.find(link);
        return it == vertexOfId.end() ? -1 : it->second;
    };
    // With smallestRule, r falls to the shortest direct link met so far in the whole walk, not per
    // quadrangle. The limit for second neighbours therefore tightens as the loop advances, and the
    // edges depend on the list order. At r = 2, second neighbours up to 3 away are linked.
    double r = smallestRule ? 999.0 : 99999.0;
    for (int j = 0; j < list.size(); ++j) {
        const zlNetQuad& quad = *net->quads[list[j]];
        for (int k = 0; k < 4; ++k) {
            const int e = vertexOf(quad.links[k]);
            if (e < 0)
                continue;
            const double d = zlNetGraph::centreDistance(centres[j], centres[e]);
            // When the neighbour links back, the same pair comes up again from its side; addEdge
            // ignores the repeat.
            g->addEdge(j, e, d);
            if (smallestRule ? d < r : d > r)
                r = d;
            const zlNetQuad& next = *net->quads[list[e]];
            for (int m = 0; m < 4; ++m) {
                const int gv = vertexOf(next.links[m]);
                // The neighbour's own link back to j is passed over here.
                if (gv < 0 || gv == j)
                    continue;
                const double d2 = zlNetGraph::centreDistance(centres[j], centres[gv]);
                if (d2 <= 1.5 * r)
                    g->addEdge(j, gv, d2);
            }
        }
    }
    return g;
}

std::vector<zlNetDistanceRecord>
zlNetDistance::distancesFrom(int start, const QVector<QPair<float, float>>& values, int part, int mode)
{
    // Handled before net is looked at, so the graph can be released without a net.
    if (mode == 2) {
        graph.reset();
        return {};
    }
    if (!net)
        return {};
    QVector<int> list = net->quadIndicesOfPart(part);
    if (list.isEmpty())
        list = net->quadIndicesOfPart(1);
    if (list.isEmpty()) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Error"),
                                 QStringLiteral("\r\nComputation net is missing "));
        return {};
    }
    count = list.size();
    if (start < 0 || start >= count)
        return {};
    // Mode 0 skips this and expects the part the graph was built for, as its vertices are
    // positions in that part's list.
    if (mode == 1)
        graph = buildGraph(list, quadCentres(list), true);
    if (!graph || graph->vertexCount() != count)
        return {};
    const std::vector<zlV3d> centres = quadCentres(list);

    // Node values by scene index, in the order of the computation nodes.
    std::unordered_map<int, float> valueOf;
    const QVector<int> computation = net->computationNodeIndices(false);
    // Stops at the shorter of the two lists. A node left without a value counts as zero in the
    // corner mean, which is still divided by four.
    for (int i = 0; i < computation.size() && i < values.size(); ++i)
        valueOf.emplace(computation[i], values[i].second);

    // The factor sets how widely pieces are joined: with a smallest gap of 0.1, all pairs closer
    // than 2 get an edge. These edges remain in the kept graph, so a later mode 0 call starts from
    // joined pieces.
    const std::vector<double> dist = graph->shortestDistances(start, centres, 20.0);
    std::vector<zlNetDistanceRecord> out(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        const zlNetQuad& quad = *net->quads[list[j]];
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const auto it = valueOf.find(quad.cornerNode(k));
            sum += it == valueOf.end() ? 0.0f : it->second;
        }
        out[j] = {centres[j].x, centres[j].y, centres[j].z, static_cast<float>(dist[j]), sum / 4.0f};
    }
    return out;
}

std::vector<zlNetDistanceFieldRecord> zlNetDistance::distanceField(int start, int part)
{
    if (!net)
        return {};
    // Unlike distancesFrom, this does not fall back to part 1 and shows no warning.
    const QVector<int> list = net->quadIndicesOfPart(part);
    count = list.size();
    if (start < 0 || start >= count)
        return {};
    const std::vector<zlV3d> centres = quadCentres(list);
    // A local graph leaves the member graph alone, though count is overwritten above.
    std::unique_ptr<zlNetGraph> g = buildGraph(list, centres, false);
    // The smaller factor joins more sparingly: a smallest gap of 0.1 links only pairs closer than
    // 0.3.
    const std::vector<double> dist = g->shortestDistances(start, centres, 3.0);
    std::vector<zlNetDistanceFieldRecord> out(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
        out[j] = {centres[j].x, centres[j].y, centres[j].z, static_cast<float>(dist[j])};
    return out;
}

// Contact constraints of a net's problems. The literal forms search a fresh copy of the
// computation-node list per constraint and scan the pairs per tangential constraint; the
// indexed forms read position and pair maps built once, with the same results.
#include "calc/contact_constraints.h"

#include "calc/calc_net.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{

bool isFixedPart(const zlNetScene& scene, int part)
{
    return scene.fixedParts.contains(part);
}

// Each index goes through uint32_t first, so that a negative b does not spread its sign over the
// upper half: (2, -1) gives 0x00000002FFFFFFFF. Without that step every key with b = -1 would be
// the same number, whatever a is.
uint64_t pairKey(int a, int b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// The position of the scene index in the list, by the chosen form.
struct PositionLookup {
    // A view over a list and a map owned by the caller, both of which must outlive it. A null map
    // selects the linear search; both ways give the first position, or -1 for an index not in the
    // list.
    const QVector<int>& list;
    const zlDofPositions* map;
    int operator()(int sceneIndex) const { return map ? (*map)(sceneIndex) : list.indexOf(sceneIndex); }
};

// The entry of each collected pair in the problem's pairs, from its two scene nodes and their
// positions in the computation list (3D or not), and its gap, the initial gap negated; the pairs
// side by side. The literal form looks up each pair in a fresh copy of the list.
template <class PairOf>
void fillPairs(const zlNetScene& scene, const zlCalcNet& net, bool threeD, const zlContactPairs& collected,
               zlSearchForm form, zlQuadraticProblem& problem, PairOf pairOf)
{
    // Stays null in the literal form, which is how the loop below knows to take its own copy of
    // the list.
    std::unique_ptr<zlDofPositions> map;
    QVector<int> shared;
    if (form != zlSEARCH_LITERAL) {
        shared = net.computationNodeIndices(threeD);
        map = std::make_unique<zlDofPositions>(shared, scene.nodes.size());
    }
    const int c = collected.size();
    const int* first = collected.first.constData();
    const int* second = collected.second.constData();
    const double* gaps = collected.initialGaps.constData();
#pragma omp parallel for schedule(static)
    // Round j writes entry j alone, so the rounds need no lock. The caller must have sized pairs
    // and gaps to at least the collected count, and pairOf runs on several threads at once, so it
    // may only read what it shares.
    for (int j = 0; j < c; ++j) {
        QVector<int> own;
        if (!map)
            own = net.computationNodeIndices(threeD);
        // The lookup refers to the list without copying it; own lives to the end of the round, as
        // long as the lookup does.
        const PositionLookup position{map ? shared : own, map.get()};
        problem.pairs[static_cast<size_t>(j)] = pairOf(first[j], second[j], position);
        problem.gaps[static_cast<size_t>(j)] = -gaps[j];
    }
}

} // namespace

// A count of zero or less gives an empty map, which answers -1 for every index.
zlDofPositions::zlDofPositions(const QVector<int>& list, int sceneNodeCount)
    : m_first(static_cast<size_t>(sceneNodeCount > 0 ? sceneNodeCount : 0), -1)
{
    // Walking backwards lets the earliest position be written last and win, as indexOf would find
    // it: for the list {7, 3, 7} node 7 gets 2 first and then 0, node 3 gets 1.
    for (int p = list.size() - 1; p >= 0; --p) {
        const int s = list.at(p);
        if (s >= 0 && s < sceneNodeCount)
            m_first[s] = p;
    }
}

// Both constraint builders start from this order, so contact constraint j stands for the same node
// pair in the 1D and the 3D problem as long as the scene and net are unchanged.
zlContactPairs zlCollectContactPairs(const zlNetScene& scene, const zlCalcNet& net, zlSearchForm form)
{
    zlContactPairs result;
    std::unordered_set<int> started;
    for (int ci : net.complexNodeIndices()) {
        const zlComplexNode record = scene.subAreaRecord(ci);
        for (int k = 0; k < record.pairs.size(); ++k) {
            const zlComplexNodePair& pair = record.pairs.at(k);
            const int a = pair.nodeA;
            // The set and result.first receive the same nodes together, so both tests agree; the
            // set spares a scan for each pair. With pairs (5, 8) and then (5, 9), only the first
            // is kept, even when they come from different complex nodes.
            const bool seen = form == zlSEARCH_LITERAL ? result.first.contains(a) : started.count(a) > 0;
            if (seen)
                continue;
            // Pair k joins the parts k and k + 1 of the record; a missing part id reads as -1. A
            // pair with one fixed side stays. A pair dropped here does not mark its first node as
            // started, so a later pair from that node can still be taken.
            if (isFixedPart(scene, record.partIds.value(k, -1)) &&
                isFixedPart(scene, record.partIds.value(k + 1, -1)))
                continue;
            result.first.append(a);
            result.second.append(pair.nodeB);
            result.initialGaps.append(static_cast<double>(pair.initialGap));
            started.insert(a);
        }
    }
    return result;
}

void zlFillConstraints(const zlNetScene& scene, const zlCalcNet& net, zlQuadraticProblem& primal,
                       zlSearchForm form)
{
    const zlContactPairs collected = zlCollectContactPairs(scene, net, form);
    const int c = collected.size();
    primal.cnum = c;
    const int n = net.computationSize(false);
    // The lists get their length before fillPairs, whose parallel loop writes by index and cannot
    // grow them.
    primal.gaps.resize(static_cast<size_t>(c));
    primal.activeForces.resize(static_cast<size_t>(c));
    primal.forces.resize(static_cast<size_t>(c));
    primal.tangentialCount = 0;
    primal.pairs.resize(static_cast<size_t>(c));
    const bool absolute = scene.project.absoluteDisplacements;

    fillPairs(scene, net, false, collected, form, primal,
              [&](int first, int second, const PositionLookup& position) {
                  return zlPrimalPairEntry(scene, absolute, n, first, second, position(first),
                                           position(second));
              });
}

// Works on positions already looked up, so its result does not depend on the search form.
zlIndexPair zlPrimalPairEntry(const zlNetScene& scene, bool absolute, int computationSize, int first,
                              int second, int firstPosition, int secondPosition)
{
    zlIndexPair entry(-1, -1);
    if (absolute) {
        if (!scene.isFixedPartNode(first))
            entry.first = firstPosition;
        if (!scene.isFixedPartNode(second))
            entry.second = secondPosition;
    } else {
        // With a computation size of 10, a first position of 4 gives (-1, 4), while 12 falls back
        // to the second position. A first position of -1 also passes the test, so the entry then
        // stays (-1, -1).
        entry.second = firstPosition < computationSize ? firstPosition : secondPosition;
    }
    return entry;
}

int zlHoleInterfaceCount(const zlNetScene& scene)
{
    int m = 0;
    // The same holes are skipped here as in zlHoleTangentialPairs; the two conditions must stay
    // alike, since this count sizes the block which that method fills.
    for (const zlHoleTerm* hole : scene.holes)
        if (hole && hole->partIndices.size() >= 2)
            m += hole->partIndices.size() - 1;
    return m;
}

// The pair list holds c contact rows, 2m forward tangential rows and 2m reversed ones. With c = 10
// and m = 3 these are rows 0 to 9, 10 to 15 and 16 to 21, and the constraint count becomes 16, so
// the reversed rows lie past it.
bool zlFillTangentialConstraints(const zlNetScene& scene, const zlCalcNet& net, zlQuadraticProblem& primal3D,
                                 zlSearchForm form)
{
    const zlContactPairs collected = zlCollectContactPairs(scene, net, form);
    const int c = collected.size();
    // Set to the contact rows alone first; the failure path leaves it so.
    primal3D.cnum = c;
    const int m = zlHoleInterfaceCount(scene);
    primal3D.gaps.resize(static_cast<size_t>(c + 4 * m));
    // The fill value reaches newly added rows only; rows from an earlier fill keep their pairs.
    primal3D.pairs.resize(static_cast<size_t>(c + 4 * m), zlIndexPair(0, 0));

    fillPairs(scene, net, true, collected, form, primal3D,
              [&](int first, int second, const PositionLookup& position) {
                  zlIndexPair entry(-1, -1);
                  // A fixed part's side stays -1. Unlike in the 1D problem, both sides are kept
                  // whether or not displacements are absolute.
                  if (!scene.isFixedPartNode(first))
                      entry.first = position(first);
                  if (!scene.isFixedPartNode(second))
                      entry.second = position(second);
                  return entry;
              });

    // Counts the integers of one direction, not pairs: two pairs of two values for each interface.
    // The block holds both directions, hence 2 * total.
    const int total = 4 * m;
    std::vector<int32_t> block(static_cast<size_t>(2 * total), 0);
    // The present rows are copied in first, so that places the call leaves unwritten come back
    // with the values they had.
    for (int k = 0; k < 2 * m * 2; ++k) {
        const zlIndexPair& p = primal3D.pairs[static_cast<size_t>(c + k)];
        block[static_cast<size_t>(2 * k)] = p.first;
        block[static_cast<size_t>(2 * k + 1)] = p.second;
    }
    const bool ok = zlHoleTangentialPairs(scene, net, &primal3D, total, block.data(), form);
    for (int k = 0; k < 2 * m * 2; ++k)
        primal3D.pairs[static_cast<size_t>(c + k)] =
            zlIndexPair(block[static_cast<size_t>(2 * k)], block[static_cast<size_t>(2 * k + 1)]);
    if (ok) {
        primal3D.cnum = c + 2 * m;
        primal3D.tangentialCount = 2 * m;
        return true;
    }
    zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                             QStringLiteral("Some nodes with tangential constraints are 1D"));
    primal3D.tangentialCount = 0;
    return false;
}

// For a 3D node at first position u the tangential rows use u + 1 and u + 2, so the computation
// list must keep those two places for the same node. The problem itself is tested for null and not
// read further.
bool zlHoleTangentialPairs(const zlNetScene& scene, const zlCalcNet& net, const zlQuadraticProblem* primal3D,
                           int total, int32_t* dest, zlSearchForm form)
{
    if (!primal3D)
        return false;
    const QVector<int> list = net.computationNodeIndices(true);
    std::unique_ptr<zlDofPositions> map;
    if (form != zlSEARCH_LITERAL)
        map = std::make_unique<zlDofPositions>(list, scene.nodes.size());
    const PositionLookup position{list, map.get()};
    // Entries past the destination are not written: a hole list that grew since the count was
    // taken must not run over it.
    auto put = [&](int i, int value) {
        if (i >= 0 && i < 2 * total)
            dest[i] = value;
    };
    // With a fixed part in the scene a missing node is accepted, and its side is written as -1.
    const bool anyFixed = !scene.fixedParts.isEmpty();
    int f = 0;
    for (const zlHoleTerm* hole : scene.holes) {
        if (!hole || hole->partIndices.size() < 2)
            continue;
        const int ci = hole->netComplexNodes.value(net.index, -1);
        const zlComplexNode record = ci >= 0 ? scene.subAreaRecord(ci) : zlComplexNode();
        // f moves on by four for each interface and runs on across the holes, so interface i fills
        // the places from 4i in each block.
        for (int j = 0; j + 1 < hole->partIndices.size(); ++j, f += 4) {
            const int h = record.nodeAt(j);
            const int l = record.nodeAt(j + 1);
            if ((h == -1 || l == -1) && !anyFixed) {
                zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Calculate forces error"),
                                         QStringLiteral("Not enough net nodes, cannot find nodes for all "
                                                        "installed fasteners"));
                return false;
            }
            const int u = position(h);
            const int v = position(l);
            if (u == -1) {
                put(f, -1);
                put(f + 2, -1);
                put(total + f + 1, -1);
                put(total + f + 3, -1);
            } else {
                // In a node that is not 3D, u + 1 and u + 2 would point at entries of other nodes.
                // What was written for earlier interfaces stays in dest.
                if (!scene.node(h).is3D)
                    return false;
                // With total = 12, f = 4, u = 30 and v = 45, the forward places 4 to 7 receive 31,
                // 46, 32, 47 and the reversed places 16 to 19 receive 46, 31, 47, 32: the same two
                // pairs with their sides swapped.
                put(f, u + 1);
                put(f + 2, u + 2);
                put(total + f + 1, u + 1);
                put(total + f + 3, u + 2);
            }
            if (v == -1) {
                put(f + 1, -1);
                put(f + 3, -1);
                put(total + f, -1);
                put(total + f + 2, -1);
            } else {
                if (!scene.node(l).is3D)
                    return false;
                put(f + 1, v + 1);
                put(f + 3, v + 2);
                put(total + f, v + 1);
                put(total + f + 2, v + 2);
            }
        }
    }
    return true;
}

std::vector<zlIndexPair> zlReversePairMap(int c, int t, const std::vector<zlIndexPair>& pairs,
                                          zlSearchForm form)
{
    std::vector<zlIndexPair> result(pairs.size(), zlIndexPair(0, 0));
    const int size = static_cast<int>(pairs.size());
    // Both counts are cut to the list, so the loops stay inside it: with 8 pairs, c = 5 and t = 6,
    // t becomes 3.
    c = std::max(0, std::min(c, size));
    t = std::max(0, std::min(t, size - c));
    if (form == zlSEARCH_LITERAL) {
        for (int k = c; k < c + t; ++k)
            for (int r = 0; r < c; ++r)
                if (pairs[r].first == pairs[k].second && pairs[r].second == pairs[k].first) {
                    result[k] = zlIndexPair(-1, r);
                    break;
                }
    } else {
        std::unordered_map<uint64_t, int> firstOf;
        firstOf.reserve(static_cast<size_t>(c));
        // emplace keeps an entry already there, so the lowest r wins among equal pairs, as the
        // break does in the literal form.
        for (int r = 0; r < c; ++r)
            firstOf.emplace(pairKey(pairs[r].first, pairs[r].second), r);
        for (int k = c; k < c + t; ++k) {
            // The sides are swapped for the search: if row 0 is (3, 7) and row k is (7, 3), row k
            // gets (-1, 0). A row without a match keeps (0, 0).
            const auto it = firstOf.find(pairKey(pairs[k].second, pairs[k].first));
            if (it != firstOf.end())
                result[k] = zlIndexPair(-1, it->second);
        }
    }
    for (int r = 0; r < c; ++r)
        result[r] = zlIndexPair(r, -1);
    return result;
}

std::vector<zlIndexPair> zlDualPairMap(int c, int t, const std::vector<zlIndexPair>& pairs)
{
    // The swap turns (r, -1) into (-1, r) for the rows below c and (-1, r) into (r, -1) for the
    // matched twins; (0, 0) is unchanged by it.
    std::vector<zlIndexPair> map = zlReversePairMap(c, t, pairs);
    for (zlIndexPair& p : map)
        std::swap(p.first, p.second);
    return map;
}

void zlDualLists(int c, int t, const std::vector<zlIndexPair>& primalPairs, const zlQuadraticProblem& dual,
                 std::vector<zlIndexPair>& pairs, std::vector<double>& gaps)
{
    pairs = zlDualPairMap(c, t, primalPairs);
    gaps = dual.gaps;
    // The padding gives the added rows a zero gap; a gap list longer than the pairs is cut to
    // their length.
    gaps.resize(pairs.size(), 0.0);
}

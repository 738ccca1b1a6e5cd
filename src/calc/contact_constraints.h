// Contact constraints of a net's problems: the node pairs of its complex nodes, the 1D and 3D
// constraint builders, the tangential pairs at the holes and the map of reversed pairs.
#pragma once

#include "calc/search_form.h"
#include "solvers/quadratic_problem.h"

#include <QVector>

#include <cstdint>
#include <vector>

class zlCalcNet;
class zlNetScene;

// The contact pairs of a net in collection order: complex nodes in the net's order, pairs in
// record order; a pair is dropped when its first node already started one, or when the parts
// of both its nodes are fixed parts.
struct zlContactPairs {
    QVector<int> first;          // scene node indices
    QVector<int> second;         // scene node indices
    QVector<double> initialGaps; // the pairs' initial gaps
    int size() const { return first.size(); }
};

zlContactPairs zlCollectContactPairs(const zlNetScene& scene, const zlCalcNet& net,
                                     zlSearchForm form = zlSEARCH_INDEXED);

// First position of every scene node in a computation-node index list; -1 for nodes that are
// not in it. Built once and only read afterwards, so parallel loops may share it.
class zlDofPositions
{
  public:
    zlDofPositions(const QVector<int>& list, int sceneNodeCount);
    int operator()(int sceneIndex) const
    {
        return sceneIndex >= 0 && sceneIndex < static_cast<int>(m_first.size()) ? m_first[sceneIndex] : -1;
    }

  private:
    std::vector<int> m_first;
};

// The constraints of the net's 1D primal problem: pairs, gaps (minus the initial gaps), forces
// and per-constraint force buffer sized to the contact pairs, tangential count 0.
void zlFillConstraints(const zlNetScene& scene, const zlCalcNet& net, zlQuadraticProblem& primal,
                       zlSearchForm form = zlSEARCH_INDEXED);

// The entry of the 1D primal problem for the contact pair of scene nodes (first, second) at
// those positions of the net's computation-node list: absolute displacements keep both sides
// (-1 for a node of a fixed part), relative ones the first node alone, as the second side.
zlIndexPair zlPrimalPairEntry(const zlNetScene& scene, bool absolute, int computationSize, int first,
                              int second, int firstPosition, int secondPosition);

// The constraints of the net's 3D primal problem: the contact pairs, then per hole interface two
// tangential constraints and, beyond the constraint count, their reversed twins. When the holes
// cannot be given tangential constraints the host shows "Error" / "Some nodes with tangential
// constraints are 1D" and the problem keeps its contact constraints only; false then.
bool zlFillTangentialConstraints(const zlNetScene& scene, const zlCalcNet& net, zlQuadraticProblem& primal3D,
                                 zlSearchForm form = zlSEARCH_INDEXED);

// Writes the tangential pairs of the holes into dest: 2 x total values, the forward block of
// total values, then the reversed block. False when primal3D is null, when a hole node is not 3D,
// or (after the box "Calculate forces error") when a hole lacks its nodes and no part is fixed.
bool zlHoleTangentialPairs(const zlNetScene& scene, const zlCalcNet& net, const zlQuadraticProblem* primal3D,
                           int total, int32_t* dest, zlSearchForm form = zlSEARCH_INDEXED);

// Number of hole interfaces: over the holes with two or more parts, parts - 1.
int zlHoleInterfaceCount(const zlNetScene& scene);

// For the tangential constraints c .. c + t - 1: (-1, r) with r the first contact constraint
// whose pair is their reverse; for the contact constraints (r, -1); (0, 0) elsewhere.
std::vector<zlIndexPair> zlReversePairMap(int c, int t, const std::vector<zlIndexPair>& pairs,
                                          zlSearchForm form = zlSEARCH_INDEXED);

// The dual problem's pairs over the primal's extended constraint list: the dual's own (-1, r)
// for the constraints r below c and, for each row k from c to c + t - 1, (r, -1) with r the first
// constraint whose primal pair is the reverse of k's, so the dual sees each reversed twin as the
// reverse of its forward constraint; (0, 0) elsewhere.
std::vector<zlIndexPair> zlDualPairMap(int c, int t, const std::vector<zlIndexPair>& pairs);

// The lists a dual problem is solved with over the primal's extended constraints: pairs from
// zlDualPairMap(c, t, primalPairs), and the dual's gaps padded with zeros to the same length.
void zlDualLists(int c, int t, const std::vector<zlIndexPair>& primalPairs, const zlQuadraticProblem& dual,
                 std::vector<zlIndexPair>& pairs, std::vector<double>& gaps);

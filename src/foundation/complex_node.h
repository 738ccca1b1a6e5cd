// A complex node: one contact point where the nodes of two or more parts meet, with the gaps of
// their pairs. A plain value held in the scene's list; nets refer to it by its index there.
#pragma once

#include <QVector>

class zlCalcNet;

// One pair of nodes that the gap net pairs at the point; a pair joins a and b in either order.
struct zlComplexNodePair {
    int nodeA = -1; // scene node index
    int nodeB = -1;
    float computedGap = -1.0f;   // -1: none
    float initialGap = -5000.0f; // -5000: undefined
};

struct zlComplexNode {
    int ownIndex = -1;        // position in the scene's list of complex nodes
    int subAreaId = -1;       // the contact sub-area the point lies in
    QVector<int> nodeIndices; // scene nodes meeting here, in the order they were added
    QVector<int> partIds;     // parts of those nodes, same order
    QVector<zlComplexNodePair> pairs;
    zlCalcNet* net = nullptr; // the net that created the record; not owned

    // The k-th node index; -1 when k is negative or past the end.
    int nodeAt(int k) const { return k >= 0 && k < nodeIndices.size() ? nodeIndices.at(k) : -1; }
};

// The indices of a net's complex nodes in the scene's list, as a calculation net keeps them.
class zlNetComplexNodes
{
  public:
    int complexNodeCount() const { return m_complexNodes.size(); }
    // The k-th index; the caller keeps k within 0 and complexNodeCount() - 1.
    int complexNodeIndexAt(int k) const { return m_complexNodes.at(k); }
    QVector<int>& complexNodeIndices() { return m_complexNodes; }
    const QVector<int>& complexNodeIndices() const { return m_complexNodes; }

  protected:
    QVector<int> m_complexNodes;
};

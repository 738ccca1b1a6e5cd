// A complex node: one contact point where the nodes of two or more parts meet, with the gaps of
// their pairs. A plain value held in the scene's list; nets refer to it by its index there. The
// operations that read nodes take the scene's node list; a node index outside it reads entry 0.
#pragma once

#include "foundation/v3d.h"

#include <QVector>

class zlCalcNet;
struct zlNetNode;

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

    // The result quantities a contact point offers (kinds 0..11); other kinds read 0.
    enum Kind {
        kindGap = 0,
        kindInitialGap = 1,
        kindSlip = 2,
        kindDisplacementX = 3,
        kindDisplacementY = 4,
        kindDisplacementZ = 5,
        kindNormalDisplacement = 6,
        kindDisplacement = 7,
        kindTangentialDisplacement = 8,
        kindPressure = 9,
        kindTangentialForce = 10,
        kindNormalForce = 11,
        kindCount = 12
    };
    // The value that stands for "no value" (the float nearest to -3.4e38).
    static constexpr float noValue = -3.4e38f;

    void appendNode(int sceneIndex) { nodeIndices.append(sceneIndex); }
    void appendPart(int partIndex) { partIds.append(partIndex); }
    // Sets the initial (or else the computed) gap of every pair joining a and b in either order.
    void setPairValue(int a, int b, float value, bool initial);
    // Sets the computed gap of a pair; an index outside the list changes nothing.
    void setGap(int pairIndex, float value);
    // Largest computed gap; noValue without pairs.
    float maxGap() const;
    // Largest (or smallest) difference of the tangential displacements of the two nodes of a
    // pair; starts at -3.4e38 (or 3.4e38), returned as it is without pairs.
    float extremeSlip(bool largest, const QVector<zlNetNode>& nodes) const;
    // Tangential displacement of the part's node less that of the first listed part present;
    // the part's own with an empty list; zero when a part is missing.
    zlV3d pairVector(int part, const QVector<int>& parts, const QVector<zlNetNode>& nodes) const;
    // Index of the pair joining the nodes of the two parts (last occurrence of each); -1 when
    // none.
    int pairIndex(int partA, int partB) const;
    // Quantity of a kind seen from the part, against the listed parts; noValue when it has none.
    float nodeValue(int part, const QVector<int>& parts, int kind, const QVector<zlNetNode>& nodes) const;
    float maxValue(int kind, const QVector<zlNetNode>& nodes) const;
    float minValue(int kind, const QVector<zlNetNode>& nodes) const;
    // Puts each pair at the position of its first node in the node list. Pairs whose first node
    // is the last node or not in the list are dropped; positions no pair reaches get
    // {-1, -1, -1, -1}. The list ends with at least nodes - 1 pairs.
    void sortPairs();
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

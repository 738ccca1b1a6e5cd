// Operations of a complex node: building it, pair gaps, sorting the pairs and the result
// quantities read at a contact point. All arithmetic is in single precision.
#include "foundation/complex_node.h"

#include "foundation/net_node.h"

#include <cmath>

namespace
{

// Computes gaps, slips, displacements and forces at a contact point where nodes of different parts
// meet. Position i in partIds leads through nodeAt to that part's node, and pair k belongs between
// the neighbours k and k + 1, the order that sortPairs sets up. nodeValue depends on this order
// when it adds the gaps between two parts, while maxValue and minValue reduce a quantity over the
// whole point. Gaps are stored in the pairs; everything else is computed from the node vector the
// caller passes.
const float kSmall = 1e-4f;
const float kBig = 3.4e38f;
const float kBigThreshold = 3.4e37f;

const zlNetNode& nodeOf(const QVector<zlNetNode>& nodes, int i)
{
    // Static, so that the reference returned for an empty vector stays valid after the call.
    static const zlNetNode empty;
    if (nodes.isEmpty())
        return empty;
    // An index out of range falls back to the first node: index 7 among 3 nodes gives node 0.
    // Callers that must tell a missing node apart test nodeAt for a negative index first.
    return i >= 0 && i < nodes.size() ? nodes.at(i) : nodes.front();
}

// Removes the part of v along the normal, which must have unit length: (3, 0, 4) with normal (0,
// 0, 1) gives (3, 0, 0).
zlV3d tangential(const zlV3d& v, const zlV3d& normal)
{
    return v - normal * v.dot(normal);
}

// Quantities 3..11 of one node.
float nodeQuantity(const zlNetNode& n, int kind)
{
    const zlV3d& u = n.displacement;
    switch (kind) {
    case zlComplexNode::kindDisplacementX:
        return u.x;
    case zlComplexNode::kindDisplacementY:
        return u.y;
    case zlComplexNode::kindDisplacementZ:
        return u.z;
    case zlComplexNode::kindNormalDisplacement:
        return u.dot(n.normal);
    case zlComplexNode::kindDisplacement:
        return u.length();
    case zlComplexNode::kindTangentialDisplacement:
        return tangential(u, n.normal).length();
    case zlComplexNode::kindPressure:
        return n.scalarValue;
    case zlComplexNode::kindTangentialForce:
        return tangential(n.reactionForce, n.normal).length();
    case zlComplexNode::kindNormalForce:
        return std::fabs(n.reactionForce.dot(n.normal));
    default:
        return 0.0f;
    }
}

bool isNodeQuantity(int kind)
{
    // A range test, so the node quantities must keep consecutive values between these two.
    return kind >= zlComplexNode::kindDisplacementX && kind <= zlComplexNode::kindNormalForce;
}

} // namespace

void zlComplexNode::setPairValue(int a, int b, float value, bool initial)
{
    for (zlComplexNodePair& p : pairs) {
        // A pair matches in either node order, and the loop goes on, so duplicates are all set.
        if (!((p.nodeA == a && p.nodeB == b) || (p.nodeA == b && p.nodeB == a)))
            continue;
        if (initial)
            p.initialGap = value;
        else
            p.computedGap = value;
    }
}

void zlComplexNode::setGap(int pairIndex, float value)
{
    if (pairIndex >= 0 && pairIndex < pairs.size())
        pairs[pairIndex].computedGap = value;
}

float zlComplexNode::maxGap() const
{
    // noValue comes back when there are no pairs or no computed gap lies above it.
    float result = noValue;
    for (const zlComplexNodePair& p : pairs)
        if (p.computedGap > result)
            result = p.computedGap;
    return result;
}

float zlComplexNode::extremeSlip(bool largest, const QVector<zlNetNode>& nodes) const
{
    float result = largest ? -kBig : kBig;
    for (int k = 0; k < pairs.size(); ++k) {
        const zlNetNode& a = nodeOf(nodes, nodeAt(k));
        const zlNetNode& b = nodeOf(nodes, nodeAt(k + 1));
        // Each displacement is projected with its own node's normal before the difference is
        // taken: (3, 0, 0) against (0, 4, 0) is a slip of 5.
        const float slip =
            (tangential(a.displacement, a.normal) - tangential(b.displacement, b.normal)).length();
        if (largest ? slip > result : slip < result)
            result = slip;
    }
    return result;
}

zlV3d zlComplexNode::pairVector(int part, const QVector<int>& parts, const QVector<zlNetNode>& nodes) const
{
    const int i = partIds.indexOf(part);
    if (i < 0 || nodeAt(i) < 0)
        return zlV3d();
    const zlNetNode& n = nodeOf(nodes, nodeAt(i));
    const zlV3d own = tangential(n.displacement, n.normal);
    if (parts.isEmpty())
        return own;
    // The first listed part present at this point decides the result; absent ones are skipped, and
    // if none is present the vector is zero.
    for (int q : parts) {
        const int j = partIds.indexOf(q);
        if (j < 0)
            continue;
        const zlNetNode& m = nodeOf(nodes, nodeAt(j));
        return own - tangential(m.displacement, m.normal);
    }
    return zlV3d();
}

int zlComplexNode::pairIndex(int partA, int partB) const
{
    // A part that occurs more than once is taken at its last position.
    const int i = partIds.lastIndexOf(partA);
    const int j = partIds.lastIndexOf(partB);
    if (i < 0 || j < 0)
        return -1;
    const int a = nodeAt(i);
    const int b = nodeAt(j);
    for (int k = 0; k < pairs.size(); ++k) {
        const zlComplexNodePair& p = pairs.at(k);
        if ((p.nodeA == a && p.nodeB == b) || (p.nodeA == b && p.nodeB == a))
            return k;
    }
    return -1;
}

float zlComplexNode::nodeValue(int part, const QVector<int>& parts, int kind,
                               const QVector<zlNetNode>& nodes) const
{
    if (kind < 0 || kind >= kindCount)
        return 0.0f;
    const int i = partIds.indexOf(part);
    if (i < 0 || nodeAt(i) < 0)
        return noValue;
    const zlNetNode& n = nodeOf(nodes, nodeAt(i));

    if (kind == kindGap || kind == kindInitialGap) {
        float sum = 0.0f;
        // Tells a sum that happens to be 0 from no pair at all, as when the only part listed is
        // the part itself.
        bool summed = false;
        for (int q : parts) {
            const int j = partIds.indexOf(q);
            if (j < 0)
                continue;
            // Adds the pairs lying between the two positions, whichever comes first: for i = 3 and
            // j = 1 these are pairs 1 and 2.
            const int first = i < j ? i : j;
            const int count = i < j ? j - i : i - j;
            for (int k = first; k < first + count; ++k) {
                if (k >= pairs.size())
                    break;
                sum += kind == kindGap ? pairs.at(k).computedGap : pairs.at(k).initialGap;
                summed = true;
            }
        }
        return summed ? sum : noValue;
    }

    if (kind == kindSlip) {
        const zlV3d own = tangential(n.displacement, n.normal);
        if (parts.isEmpty())
            return own.length();
        // Of the listed parts present here, the last one is the partner the slip is measured
        // against.
        int last = -1;
        for (int q : parts) {
            const int j = partIds.indexOf(q);
            if (j >= 0)
                last = j;
        }
        if (last < 0)
            return noValue;
        const zlNetNode& m = nodeOf(nodes, nodeAt(last));
        return (own - tangential(m.displacement, m.normal)).length();
    }

    // For the other quantities the listed parts only act as a condition: one must be present, but
    // the value comes from the part's own node. An empty list gives noValue.
    bool anyPresent = false;
    for (int q : parts)
        if (partIds.contains(q)) {
            anyPresent = true;
            break;
        }
    return anyPresent ? nodeQuantity(n, kind) : noValue;
}

float zlComplexNode::maxValue(int kind, const QVector<zlNetNode>& nodes) const
{
    if (kind == kindGap) {
        float computed = 0.0f;
        for (const zlComplexNodePair& p : pairs)
            computed += p.computedGap;
        if (std::fabs(computed) < kSmall)
            return 0.0f;
        // A negative total is replaced by the sum of the initial gaps: computed -0.02 with initial
        // 0.05 answers 0.05.
        if (computed < 0.0f) {
            float initial = 0.0f;
            for (const zlComplexNodePair& p : pairs)
                initial += p.initialGap;
            return initial;
        }
        return computed;
    }
    if (kind == kindInitialGap) {
        float initial = 0.0f;
        for (const zlComplexNodePair& p : pairs)
            initial += p.initialGap;
        return initial;
    }
    if (kind == kindSlip)
        return extremeSlip(true, nodes);
    if (!isNodeQuantity(kind))
        return 0.0f;
    float result = -kBig;
    for (int s : nodeIndices) {
        const float v = nodeQuantity(nodeOf(nodes, s), kind);
        if (v > result)
            result = v;
    }
    // Values within 1e-4 of zero are reported as 0, and so is the untouched start value -3.4e38
    // that remains when there are no nodes.
    return std::fabs(result) < kSmall || result < -kBigThreshold ? 0.0f : result;
}

float zlComplexNode::minValue(int kind, const QVector<zlNetNode>& nodes) const
{
    if (kind == kindSlip)
        return extremeSlip(false, nodes);
    float result = kBig;
    // Takes the smallest single gap, where maxValue adds them up: gaps 0.1 and 0.3 give 0.1 here
    // and 0.4 there.
    if (kind == kindGap || kind == kindInitialGap) {
        for (const zlComplexNodePair& p : pairs) {
            const float v = kind == kindGap ? p.computedGap : p.initialGap;
            if (v < result)
                result = v;
        }
    } else if (isNodeQuantity(kind)) {
        for (int s : nodeIndices) {
            const float v = nodeQuantity(nodeOf(nodes, s), kind);
            if (v < result)
                result = v;
        }
    } else {
        return 0.0f;
    }
    return result > kBigThreshold || std::fabs(result) < kSmall ? 0.0f : result;
}

void zlComplexNode::sortPairs()
{
    // A chain of n nodes has n - 1 neighbouring pairs; with fewer than two nodes there is nothing
    // to order.
    const int c = nodeIndices.size() - 1;
    if (c <= 0)
        return;
    // Positions that no pair claims keep this placeholder of -1 values.
    QVector<zlComplexNodePair> buffer(c, zlComplexNodePair{-1, -1, -1.0f, -1.0f});
    const int placed = c < pairs.size() ? c : pairs.size();
    for (int k = 0; k < placed; ++k) {
        // A pair goes where its nodeA stands: for nodes 5, 8, 2 the pairs (8, 2), (5, 8) become
        // (5, 8), (8, 2). A pair whose nodeA is unknown or the last node is dropped.
        const int position = nodeIndices.indexOf(pairs.at(k).nodeA);
        if (position < 0 || position >= c)
            continue;
        buffer[position] = pairs.at(k);
    }
    // The list only grows here; entries beyond the first c are left as they were.
    if (pairs.size() < c)
        pairs.resize(c);
    for (int k = 0; k < c; ++k)
        pairs[k] = buffer.at(k);
}

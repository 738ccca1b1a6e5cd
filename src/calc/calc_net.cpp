// The calculation net: its node list and lookups, nearest nodes, computation nodes, the copies
// of the base net's complex nodes and the gravity values.
#include "calc/calc_net.h"

#include "calc/calc_net_set.h"
#include "scene/net_scene.h"

#include <unordered_set>

// Keeps a net's nodes as a list of scene indices and answers lookups by key, by position and by
// role in the computation. Key lookups use maps that are brought up to date just before they are
// read. Position lookups use a forest over private copies of the nodes when one was built, and a
// scan of the list otherwise. Appending a node refreshes the maps on the next lookup but not the
// forest, so rebuildKdForest has to run after the list or the node positions change.
zlCalcNet::~zlCalcNet()
{
    // The forest resets the cell pointers of its items: it goes before the node copies.
    kdForest.reset();
    nodeCopies.clear();
}

void zlCalcNet::appendNode(int sceneIndex)
{
    m_nodeIndices.append(sceneIndex);
}

void zlCalcNet::clearNodes()
{
    m_nodeIndices.clear();
    m_byPartId.clear();
    m_unpartedById.clear();
    m_indexedCount = 0;
    // The forest goes before the copies here too, since it still points at them.
    kdForest.reset();
    nodeCopies.clear();
}

// Brings the (part, id) maps up to the node list: appended nodes are added; a scene whose
// nodes changed their keys since, or another scene, makes them anew.
void zlCalcNet::syncLookup() const
{
    if (!scene) {
        m_byPartId.clear();
        m_unpartedById.clear();
        m_indexedCount = 0;
        m_indexedScene = nullptr;
        return;
    }
    const uint64_t generation = scene->nodes.keyGeneration();
    // Besides a changed scene or key generation, a list shorter than the indexed count forces a
    // rebuild, because the maps would hold positions past its end.
    if (m_indexedScene != scene || m_indexedGeneration != generation ||
        m_indexedCount > m_nodeIndices.size()) {
        m_byPartId.clear();
        m_unpartedById.clear();
        m_indexedCount = 0;
        m_indexedScene = scene;
        m_indexedGeneration = generation;
    }
    for (int k = m_indexedCount; k < m_nodeIndices.size(); ++k) {
        const zlNetNode& n = scene->node(m_nodeIndices.at(k));
        // The maps hold positions in the node list, not scene indices. A key already present is
        // kept, so of several nodes with the same key the earliest in the list is found.
        m_byPartId.emplace(key(n.partIndex, n.id), k);
        if (n.partIndex < 0)
            m_unpartedById.emplace(n.id, k);
    }
    m_indexedCount = m_nodeIndices.size();
}

int zlCalcNet::nodeIndexOf(int part, int id) const
{
    syncLookup();
    if (!scene || scene->nodes.isEmpty())
        return -1;
    int best = -1;
    const auto a = m_byPartId.find(key(part, id));
    if (a != m_byPartId.end())
        best = a->second;
    const auto b = m_unpartedById.find(id);
    // A node without a part matches whatever part is asked for, and the earlier list position
    // wins: with an exact match at position 7 and an unparted node of that id at 4, the node at 4
    // is returned.
    if (b != m_unpartedById.end() && (best < 0 || b->second < best))
        best = b->second;
    return best < 0 ? -1 : m_nodeIndices.at(best);
}

// Gives the position within the list passed in, not the scene index found there; id, part and
// sub-area must all match.
int zlCalcNet::findNodeInList(const QVector<int>& list, int id, int part, int subAreaId) const
{
    if (!scene || scene->nodes.isEmpty())
        return -1;
    for (int k = 0; k < list.size(); ++k) {
        const zlNetNode& n = scene->node(list.at(k));
        if (n.id == id && n.partIndex == part && n.subAreaId == subAreaId)
            return k;
    }
    return -1;
}

QVector<int> zlCalcNet::nodeIndicesOfPart(int part, bool triple) const
{
    QVector<int> result;
    if (!scene || scene->nodes.isEmpty())
        return result;
    for (int s : m_nodeIndices) {
        const zlNetNode& n = scene->node(s);
        if (n.partIndex != part)
            continue;
        result.append(s);
        // With triple set, a 3D node fills three consecutive entries: node 5 (3D) followed by node
        // 8 (not 3D) gives 5, 5, 5, 8.
        if (triple && n.is3D) {
            result.append(s);
            result.append(s);
        }
    }
    return result;
}

void zlCalcNet::rebuildKdForest()
{
    kdForest.reset();
    nodeCopies.clear();
    // At or below the threshold no forest is kept, and nearestNode falls back to its scan. The old
    // forest is dropped first, so an early return leaves none that is out of date.
    if (!scene || scene->nodes.isEmpty() || m_nodeIndices.size() <= kdForestThreshold ||
        scene->project.partCount < 1)
        return;
    QVector<zlNetNode*> items;
    items.reserve(m_nodeIndices.size());
    nodeCopies.reserve(m_nodeIndices.size());
    for (int s : m_nodeIndices) {
        auto copy = std::make_unique<zlNetNode>(scene->node(s));
        // The forest returns a pointer to the copy, and this index is the way back to the scene's
        // node. The cell pointer copied from the source is cleared because the copy is not yet in
        // a cell.
        copy->sceneIndex = s;
        copy->kdCell = nullptr;
        items.append(copy.get());
        nodeCopies.push_back(std::move(copy));
    }
    kdForest = std::make_unique<zlKdForest>(scene->project.partCount);
    kdForest->rebuild(items);
}

int zlCalcNet::nearestNode(const zlV3d& point, int part) const
{
    // When the forest finds no node for the part, control falls through to the scan, which gives
    // the first node in list order among equals and -1 when the part has no node.
    if (kdForest) {
        if (const zlNetNode* n = kdForest->nearest(point.x, point.y, point.z, part))
            return n->sceneIndex;
    }
    if (!scene || scene->nodes.isEmpty())
        return -1;
    float best = 3.4e38f;
    int result = -1;
    for (int s : m_nodeIndices) {
        const zlNetNode& n = scene->node(s);
        if (n.partIndex != part)
            continue;
        const float d = (n.position - point).length();
        if (d < best) {
            best = d;
            result = s;
        }
    }
    return result;
}

namespace
{

// Membership of scene node indices in constant time: a flag per index of the scene's list, a
// hash set for indices outside it.
class zlCandidateSet
{
  public:
    // Filling the flags costs time in proportion to the whole scene, so a repeated search should
    // make one set and remove from it. Duplicate candidates collapse into one entry.
    zlCandidateSet(const QVector<int>& candidates, int nodeCount) : m_flags(static_cast<size_t>(nodeCount), 0)
    {
        for (int c : candidates)
            add(c);
    }
    bool contains(int i) const
    {
        if (i >= 0 && i < static_cast<int>(m_flags.size()))
            return m_flags[static_cast<size_t>(i)] != 0;
        return m_others.count(i) != 0;
    }
    void remove(int i)
    {
        if (i >= 0 && i < static_cast<int>(m_flags.size()))
            m_flags[static_cast<size_t>(i)] = 0;
        else
            m_others.erase(i);
    }

  private:
    void add(int i)
    {
        if (i >= 0 && i < static_cast<int>(m_flags.size()))
            m_flags[static_cast<size_t>(i)] = 1;
        else
            m_others.insert(i);
    }
    std::vector<char> m_flags;
    std::unordered_set<int> m_others;
};

int nearestAmong(const zlNetScene& scene, const QVector<int>& netNodes, const zlV3d& point, int part,
                 const zlCandidateSet& candidates, int subAreaId)
{
    float best = 3.4e38f;
    int result = -1;
    for (int s : netNodes) {
        const zlNetNode& n = scene.node(s);
        if (n.partIndex != part)
            continue;
        const float d = (n.position - point).length();
        // The distance is tested first, so membership is looked up only for nodes that would
        // improve the result. A subAreaId of -1 accepts every sub-area.
        if (!(d < best) || !candidates.contains(s) || (subAreaId != -1 && n.subAreaId != subAreaId))
            continue;
        best = d;
        result = s;
    }
    return result;
}

} // namespace

int zlCalcNet::nearestNodeAmong(const zlV3d& point, int part, const QVector<int>& candidates,
                                int subAreaId) const
{
    if (!scene || scene->nodes.isEmpty())
        return -1;
    const zlCandidateSet set(candidates, scene->nodes.size());
    return nearestAmong(*scene, m_nodeIndices, point, part, set, subAreaId);
}

QVector<int> zlCalcNet::nearestNodesWithGap(int count, const zlV3d& point, int part, int pairIndex) const
{
    QVector<int> result;
    if (!scene || scene->nodes.isEmpty())
        return result;
    zlCandidateSet candidates(computationNodeIndices(false), scene->nodes.size());
    // Looks at the count + 1 nearest candidates, nearest first, and keeps those whose pair passes
    // the test below. For count 3, four nodes are examined; if one is rejected, three are returned
    // and no replacement is sought.
    for (int pass = 0; pass < count + 1; ++pass) {
        const int b = nearestAmong(*scene, m_nodeIndices, point, part, candidates, -1);
        if (b < 0)
            continue;
        const int c = scene->complexNodeOfNode(b, index);
        const zlComplexNode record = scene->subAreaRecord(c);
        if (pairIndex >= 0 && pairIndex < record.pairs.size() &&
            record.pairs.at(pairIndex).initialGap != -5000.0f)
            result.append(b);
        // Rejected nodes are removed as well, or the next pass would find the same one again.
        candidates.remove(b);
    }
    return result;
}

bool zlCalcNet::isFixedNode(const zlNetNode& n) const
{
    // Reads scene without a check, so callers test it first.
    return scene->fixedParts.contains(n.partIndex);
}

QVector<zlNetNode> zlCalcNet::computationNodes() const
{
    QVector<zlNetNode> result;
    if (!scene || scene->nodes.isEmpty())
        return result;
    const bool absolute = scene->project.absoluteDisplacements;
    const bool anyFixed = !scene->fixedParts.isEmpty();
    for (int s : m_nodeIndices) {
        const zlNetNode& n = scene->node(s);
        // Absolute mode takes the nodes of all parts that are not fixed, relative mode those of
        // part 0 alone. The result holds copies, so changing them leaves the scene as it is.
        if (absolute ? (!anyFixed || !isFixedNode(n)) : n.partIndex == 0)
            result.append(n);
    }
    return result;
}

QVector<int> zlCalcNet::computationNodeIndices(bool perDof) const
{
    if (!scene || scene->nodes.isEmpty())
        return QVector<int>();
    const bool absolute = scene->project.absoluteDisplacements;
    // Nothing would be filtered out or repeated in this case, so the node list itself is the
    // answer.
    if (absolute && scene->fixedParts.isEmpty() && !perDof)
        return m_nodeIndices;
    QVector<int> result;
    for (int s : m_nodeIndices) {
        const zlNetNode& n = scene->node(s);
        if (!absolute && n.partIndex == 0) {
            result.append(s);
        } else if (perDof) {
            if (!isFixedNode(n)) {
                result.append(s);
                // In absolute mode a 3D node takes three entries and another node one, so the
                // length agrees with computationSize(true).
                if (n.is3D) {
                    result.append(s);
                    result.append(s);
                }
            }
        } else if (absolute && !isFixedNode(n)) {
            result.append(s);
        }
    }
    return result;
}

int zlCalcNet::computationSize(bool perDof) const
{
    if (!scene || scene->nodes.isEmpty())
        return 0;
    const bool anyFixed = !scene->fixedParts.isEmpty();
    if (!perDof) {
        int c = 0;
        for (int s : m_nodeIndices)
            if (!anyFixed || !isFixedNode(scene->node(s)))
                ++c;
        // With no fixed part, 10 nodes count as 10 in absolute mode and 5 in relative mode; the
        // half equals the number of part 0 nodes when two parts match node for node.
        return scene->project.absoluteDisplacements ? c : c / 2;
    }
    int size = 0;
    for (int s : m_nodeIndices) {
        const zlNetNode& n = scene->node(s);
        if (!isFixedNode(n))
            size += n.is3D ? 3 : 1;
    }
    return size;
}

void zlCalcNet::copyComplexNodes()
{
    if (!scene || !scene->netSet || !scene->netSet->baseNet || scene->netSet->baseNet.get() == this)
        return;
    // The base net's list is read by value: appending to the scene's list must not move it.
    const QVector<int> baseIndices = scene->netSet->baseNet->complexNodeIndices();
    for (int b : baseIndices) {
        if (b < 0 || b >= scene->complexNodes.size())
            continue;
        // This reference points into the list that is appended to below, so its fields are copied
        // out first and it must not be used after the append.
        const zlComplexNode& source = scene->complexNodes.at(b);
        zlComplexNode copy;
        copy.nodeIndices = source.nodeIndices;
        copy.partIds = source.partIds;
        copy.pairs = source.pairs;
        copy.subAreaId = source.subAreaId;
        // The size before the append is the place the copy will take: with 40 records present,
        // ownIndex is 40.
        copy.ownIndex = scene->complexNodes.size();
        copy.net = this;
        const int i = scene->complexNodes.append(copy);
        m_complexNodes.append(i);
        for (int s : copy.nodeIndices)
            scene->addComplexNodeToNode(s, i);
    }
}

bool zlCalcNet::gravityValues(int part, int nodeNumber, QVector<float>& values) const
{
    values.clear();
    if (part < 0 || part >= gravityMatrices.size() || !scene)
        return false;
    for (const zlGravityMatrix& m : gravityMatrices) {
        // The first matrix that matches both part and dimension decides: if it lacks the node, the
        // answer is false without trying later ones, and values stays empty.
        if (m.partIndex != part || m.is3D != scene->problem3D)
            continue;
        const zlGravityNodeForces* f = m.find(nodeNumber);
        if (!f)
            return false;
        values = f->values;
        return true;
    }
    return false;
}

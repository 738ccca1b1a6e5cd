// A calculation net: the grid laid on the contact zones of the parts. It lists scene indices
// of the scene's nodes and complex nodes and owns its kd-forest, node copies, gravity matrices
// and per-part vertex maps. Lookups of nodes by (part, id) read a map kept in step with the
// node list.
#pragma once

#include "calc/gravity_matrix.h"
#include "calc/net_quad.h"
#include "calc/search_form.h"
#include "fem/node_weights.h"
#include "foundation/complex_node.h"
#include "foundation/file_bytes.h"
#include "foundation/kd_forest.h"
#include "foundation/net_node.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class zlGlGeo;
class zlNetScene;

// The files of the names as the scene's project reads its inputs (zlNetScene::projectInput): a file
// of the folder the scene holds is reached through it, any other by its name.
std::vector<zlInputTarget> zlProjectInputs(const zlNetScene& scene, const QStringList& names);
class zlQuadraticProblem;
class zlStage;
class zlThroughConnectionTerm;

class zlCalcNet : public zlNetComplexNodes
{
  public:
    // Nets with more than this many nodes get a kd-forest for their nearest-node searches.
    static constexpr int kdForestThreshold = 100;

    zlCalcNet() = default;
    ~zlCalcNet();
    zlCalcNet(const zlCalcNet&) = delete;
    zlCalcNet& operator=(const zlCalcNet&) = delete;

    // The scene indices of the net's nodes, in structure-file order.
    const QVector<int>& nodeIndices() const { return m_nodeIndices; }
    int nodeCount() const { return m_nodeIndices.size(); }
    // Appends a scene node index to the net's node list.
    void appendNode(int sceneIndex);
    // Empties the node list (and drops the kd-forest and node copies).
    void clearNodes();

    // Scene index of the first net node with the id whose part is the given one or negative;
    // -1 when none.
    int nodeIndexOf(int part, int id) const;
    // First position in the list whose node has the id, part and sub-area; -1 when none.
    int findNodeInList(const QVector<int>& list, int id, int part, int subAreaId) const;
    // Net nodes of the part, in net order; with triple, a 3D node three times in a row.
    QVector<int> nodeIndicesOfPart(int part, bool triple) const;

    // Makes the node copies and the per-part kd-forest over them (when the net has more than
    // kdForestThreshold nodes and the scene at least one part); drops them otherwise.
    void rebuildKdForest();
    bool hasKdForest() const { return kdForest != nullptr; }
    // Scene index of the net node of the part nearest to the point; -1 when none.
    int nearestNode(const zlV3d& point, int part) const;
    // Scene index of the nearest net node of the part among the candidates (and of the
    // sub-area unless it is -1); -1 when none.
    int nearestNodeAmong(const zlV3d& point, int part, const QVector<int>& candidates, int subAreaId) const;
    // Up to count + 1 computation nodes of the part, nearest first, whose complex node in this
    // net has a defined initial gap at the pair index.
    QVector<int> nearestNodesWithGap(int count, const zlV3d& point, int part, int pairIndex) const;

    // Copies of the nodes that take part in the computation, in net order.
    QVector<zlNetNode> computationNodes() const;
    // Scene indices of the computation nodes; perDof lists a 3D node three times.
    QVector<int> computationNodeIndices(bool perDof) const;
    int computationSize(bool perDof) const;

    // For a further net: appends copies of the base net's complex nodes to the scene's list and
    // makes them this net's.
    void copyComplexNodes();

    // The gravity values of the part's node number for the scene's 3D flag; false (values
    // emptied) when there are none.
    bool gravityValues(int part, int nodeNumber, QVector<float>& values) const;
    // Replaces the gravity matrices by those of the files list[first] .. list[end - 1]: 0, or 1
    // at the first file that fails (the matrices read before it stay). A file of the project's
    // folder is reached through the folder held, an outside path by its name.
    int readGravityMatrices(const std::vector<zlInputTarget>& list, int first, int end);
    // Subtracts factor x the first gravity value of every computation node from its load entry
    // in the primal problem and writes its further values into the entries that follow: 0, or 7
    // (with a log line) at a node without gravity values or whose values would pass the end of
    // the load vector; then no load is changed.
    int applyGravityLoads(zlQuadraticProblem& primal, float factor);

    // --- Net structure files and quadrangles (calc/structure_file.cpp) ---
    // Reads the nodes, quadrangles, area weights and linked quadrangles of a structure file;
    // netCount sizes the area list of new nodes. 0, or 1 (cannot open), 3 (bad header or node
    // count), 7 (a quadrangle names a node the net lacks).
    int readStructureFile(const QString& path, int netCount, zlSearchForm form = zlSEARCH_INDEXED);
    // Takes ownership.
    void appendQuad(zlNetQuad* quad);
    void appendLinkedQuadId(int id) { linkedQuadIds.append(id); }
    // Positions in quads of the part's quadrangles, ascending.
    QVector<int> quadIndicesOfPart(int part) const;
    // The first quadrangle of the net with the id; null when none.
    const zlNetQuad* quadById(int id) const;
    // Whether a quadrangle on the link-5 or link-6 chain from quad lies on one of the parts.
    bool quadChainTouches(const zlNetQuad* quad, const QVector<int>& parts) const;
    // Whether every quadrangle on the two chains lies on a part of the sub-area; false for a
    // sub-area without parts.
    bool quadChainContains(const zlNetQuad* quad, int subAreaId) const;

    // --- Gap net files (calc/gap_net_file.cpp) ---
    // Pairs and gaps into complex nodes. 0, or 1 (cannot open), 3 (a row of fewer than three
    // tokens), 7 (a row names a node the net lacks); rows before a failing one stay read. A row
    // that joins no contact point in chain order is dropped with a log line naming its line.
    int readGapNetFile(const QString& path, bool reportProgress, zlSearchForm form = zlSEARCH_INDEXED);
    // The same for the bytes of the file of that name, already read (zlReadTextInput): a caller that
    // copies the file reads it once.
    int readGapNetText(const QString& path, const QByteArray& read, bool reportProgress,
                       zlSearchForm form = zlSEARCH_INDEXED);
    // The file writeGapNetFile writes: basePath + "_initgap_net" or "_net" + index + ".txt" or ".dat".
    QString gapNetFileName(const QString& basePath, bool initial, bool asText) const;
    // Writes the file gapNetFileName names for the base's name, whole; false (with a log line) when
    // not every byte reaches it. The computation's own files ask for zlWRITE_UNSYNCED. A base in the
    // project's folder is reached through the folder held; one the user chose elsewhere by name.
    bool writeGapNetFile(const zlFileTarget& base, bool initial, bool asText,
                         zlWriteDurability durability = zlWRITE_SYNCED) const;
    // Position in complexNodeIndices() of the first record of the sub-area that holds the net
    // node (part, id); -1 when none.
    int complexNodeOf(int subAreaId, int part, int id) const;

    // --- Quadrangles under the vertices of a part (calc/quad_search.cpp) ---
    // Appends to partVertexQuads the quadrangle position found under each vertex of the
    // drawable's secondary triangles (three per triangle), -1 where there is none.
    void mapPartVertices(const zlGlGeo& geo, int part, zlSearchForm form = zlSEARCH_INDEXED);

    // --- Fixture loads and weighted nodes (calc/fixture_loads.cpp) ---
    // Clears the fixture loads of the net's nodes and spreads every fixture of the stage onto
    // them. False without a stage, or at once when a fixture found no nodes (the loads applied
    // before stay); a fixture none of whose parts is in the stage is skipped with a log line.
    bool buildFixtureWeights(const zlStage* stage);
    void clearFixtureForces();
    void clearReactionForces();
    // The weighted nodes of the fixture's point p in the part, found on the net's quadrangles;
    // the loads (sign s) are added to the nodes as a side effect. Empty when none.
    zlNodeWeights fixtureWeights(const zlThroughConnectionTerm& term, int part, const zlV3d& p, float s);
    // The same with the single nearest node of the part (weight 1).
    zlNodeWeights fixtureWeightsNearest(const zlThroughConnectionTerm& term, int part, const zlV3d& p,
                                        float s);
    // Nodes a and b with weights by the position of p on their segment (split: by the ratio of
    // the distances); empty, nothing applied, when p is off the segment.
    zlNodeWeights edgeWeights(int a, int b, const zlV3d& force, const zlV3d& p, float s, int otherPart,
                              const zlV3d& direction, bool split);
    // The first of the four grid cells around node a of the quadrangle that yields nodes.
    zlNodeWeights cellWeightsAroundNode(const zlNetQuad& quad, int a, const zlV3d& p, const zlV3d& force,
                                        float s, int otherPart, int subArea, const zlV3d& direction);
    // The nodes of one grid cell (corners in cell order) that carry the sub-area, with bilinear
    // weights (those of the other corners shared among them), multiplied by s.
    zlNodeWeights cellWeights(const zlV3d& p, const zlV3d& force, const int corners[4], float s,
                              int otherPart, int subArea, const zlV3d& direction);

    int32_t index = 0;
    bool active = false;
    zlNetScene* scene = nullptr;
    std::unique_ptr<zlKdForest> kdForest;
    std::vector<std::unique_ptr<zlNetNode>> nodeCopies; // one per net node, with sceneIndex set
    std::vector<std::unique_ptr<zlNetQuad>> quads;      // in file order
    QVector<int> linkedQuadIds;
    QVector<zlGravityMatrix> gravityMatrices;
    // Per part: for each vertex of its surface triangles, the position in the quadrangle list
    // of the quadrangle under it, -1 when none.
    std::vector<std::vector<int32_t>> partVertexQuads;
    // Force at each node of the loaded part, in the order of its computation nodes; empty until
    // the forces in nodes are calculated.
    QVector<float> nodeForces;
    QVector<float> holeForces;
    QVector<float> holeForceSums;
    QVector<float> holeForceMaxima;
    QVector<int32_t> holeForceRuns;
    // Adds the current hole forces of the first holes to the statistics (sum, count and largest),
    // growing the lists to that many holes (calc/fastener_forces.cpp).
    void addHoleForceRun(int holes);

    // --- Gap and tangential displacement collectors (calc/gap_collectors.cpp) ---
    // Appends the computed gap of every pair (of the selected sub-areas) none of whose nodes
    // is on the excluded part.
    void collectGaps(QVector<float>& gaps, int excludedPart) const;
    // Both lists emptied, then the computed gap of every pair whose nodes both have a part and,
    // in the 3D form at a 3D first node, the largest slip of the pair's complex node.
    void collectGapsAndTangentialDisplacements(QVector<float>& gaps, QVector<float>& slips) const;

  private:
    static uint64_t key(int part, int id)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(part)) << 32) | static_cast<uint32_t>(id);
    }
    void syncLookup() const;
    // Position of this net's first own complex node: 0 for the base net, else the base net's
    // complex-node count (the copies of the base net's contact points come first).
    int firstOwnComplexNode() const;
    bool isFixedNode(const zlNetNode& n) const;

    QVector<int> m_nodeIndices;
    // Positions in the complex-node list of the base net's copies that this net's own gap file
    // named: they are this net's contact points too, so its gap files write them.
    QSet<int> m_namedCopies;
    // The first quadrangle of each id, rebuilt when the quadrangle list has grown.
    mutable QHash<int, const zlNetQuad*> m_quadById;
    mutable size_t m_quadIdCount = 0;
    // (part, id) -> first position; id -> first position among nodes with a negative part.
    mutable std::unordered_map<uint64_t, int> m_byPartId;
    mutable std::unordered_map<int, int> m_unpartedById;
    mutable int m_indexedCount = 0;
    mutable uint64_t m_indexedGeneration = 0;
    mutable const void* m_indexedScene = nullptr;
};

// The scene of an open project: the drawable scene plus the part records, the nodes and
// complex nodes of the calculation nets, the set of nets, the initial-gap data and the
// modelling, solver and display options. Member functions whose behaviour belongs to another
// folder are defined there, in a file named after their topic.
#pragma once

#include "calc/complex_node_list.h"
#include "calc/net_node_list.h"
#include "calc/search_form.h"
#include "scene/gl_scene.h"
#include "scene/part_group.h"
#include "solvers/free_part_scene.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class zlCalcNet;
class zlCalcNetSet;
class zlCfemModel;
class zlHoleTerm;
class zlNetQuad;

class zlNetScene : public zlGlScene, public zlFreePartScene
{
    Q_OBJECT
  public:
    // Sets every option to its default and tells the host that a calculation is needed.
    explicit zlNetScene(zlGlWidget* view = nullptr);
    ~zlNetScene() override;
    zlNetScene(const zlNetScene&) = delete;
    zlNetScene& operator=(const zlNetScene&) = delete;

    // Sets calculationNeeded; the Calculate button turns red with showRed, else follows the
    // flag (green when needed, grey when not).
    void setCalculationNeeded(bool needed, bool showRed);

    // --- Part, assembly and sub-area records ---
    // Position of the first record named exactly so; -1 when none.
    int groupIndexByName(const QString& name) const;
    zlPartGroup* groupByName(const QString& name) const;
    // Number of sub-area records.
    int subAreaCount() const;
    // Number of independent bodies: unfixed parts, an assembly of m parts counting as one.
    int partCount() const;
    // Members of the first sub-area record with that id; empty for a negative id or none.
    QVector<int> partsOfSubArea(int id) const;
    // The lowest sub-area id whose record holds every given part; -1 when none.
    int subAreaOfParts(const QVector<int>& parts) const;
    // Parts sharing a sub-area with the part, in sub-area and member order, once each.
    QVector<int> neighbourParts(int part) const;
    // Parts next to the part in the member order of its sub-areas, ascending.
    QVector<int> partsForGapGenerator(int part) const;
    // Parts sharing a sub-area with both parts, other than the two.
    QVector<int> partsForGeometryTree(int part, int other) const;
    // True when the part of scene node i is a fixed part; false for an index outside the list.
    bool isFixedPartNode(int i) const;

    // --- Accessors ---
    // Name of a part slot; empty outside 0..partCount - 1.
    QString partName(int slot) const;
    // A copy of complex node i; an empty record for an index outside the list.
    zlComplexNode subAreaRecord(int i) const;
    // Replaces complex node i; an index outside the list changes nothing.
    void setSubAreaRecord(int i, const zlComplexNode& record);
    // Fastener name of default-fastener entry i; empty outside the table.
    QString defaultFastenerName(int i) const;
    // Coordinate-grid label i; empty outside the list.
    QString gridLabel(int i) const;
    // Appends a hidden flag for a new point set.
    void appendStencilFlag() { stgPointSetVisible.push_back(0); }
    // One white label per monitor point, children of the view; their texts and places are set
    // when the results are drawn.
    void createMonitorLabels();
    // Draws the shown monitor points as balls: the last ball's draw result, 0 when none was
    // drawn, -1 without a ball glyph.
    int32_t drawMonitorPoints();
    // -1, 0 or 1 as the part of a is below, equal to or above that of b.
    static int compareNodesByPart(const zlNetNode& a, const zlNetNode& b);

    // --- Net nodes ---
    // Node record i; an index outside the list reads entry 0, an empty list a default record.
    const zlNetNode& node(int i) const override;
    // Replaces node i; an index outside the list changes nothing.
    void setNode(int i, const zlNetNode& record);
    // Appends the complex-node index to the node's list when both indices are in range.
    void addComplexNodeToNode(int node, int complexNode);
    // Index of the first node with the id; -1 when none.
    int nodeIndexById(int id) const;
    // Index of the first node with the part and id; -1 when none.
    int nodeIndexOf(int part, int id) const;
    // The node's first complex node that belongs to net netIndex; -1 when none.
    int complexNodeOfNode(int node, int netIndex) const;

    // The net of that index: the base net for 0, further net index - 1 above; null when there
    // is none.
    zlCalcNet* netByIndex(int netIndex) const;
    // The base net and the further nets.
    int netCount() const;

    // --- Result queries over the counted nets (calc/result_queries.cpp) ---
    // Smallest (start 1e9) and largest (start -100) value of a result kind over the complex
    // nodes of the counted nets, for the whole model or seen from a part against its partners.
    float minQuantity(int kind) const;
    float maxQuantity(int kind) const;
    float minQuantityOfPart(int kind, int part, const QVector<int>& partners) const;
    float maxQuantityOfPart(int kind, int part, const QVector<int>& partners) const;
    // The range of the shown result kind over the visible parts and the parts with partners.
    float minShownValue() const;
    float maxShownValue() const;
    // The value of the kind at a point of the part, interpolated in the net cell under it
    // (vertex: the point's position among the part's surface vertices, or -1); false (value
    // -1e10) when no counted net has a cell there with four corner values.
    bool gapAtPoint(int part, const QVector<int>& partners, const zlV3d& point, int kind, float& value,
                    int vertex) const;
    // Position in the net order plus one of the first flagged further net; 0 when none.
    int activeNetNumber() const;

    // --- Quadrangle search and holes on the nets (calc/quad_search.cpp, calc/hole_binding.cpp) ---
    // The quadrangle of the part under the point among all of the net's quadrangles: the first
    // holding it, else the nearest within the tolerances (later wins ties). Its position in the
    // net's list, -1 when none; *quad (when given) receives it or null.
    int findQuadByScan(int part, const QVector<int>& partners, int netIndex, const zlV3d& point,
                       const zlNetQuad** quad) const;
    // The same among the quadrangles of the net's node of the part nearest to the point; the
    // position in that node's quadrangle list, -1 when none.
    int findQuadNearNode(int part, const QVector<int>& partners, int netIndex, const zlV3d& point,
                         const zlNetQuad** quad) const;
    // The cell of the quadrangle's grid that holds the point: its corner nodes and positions in
    // cell corner order; false (outputs unchanged) when no cell passes the box test.
    bool findQuadCell(const zlV3d& point, const zlNetQuad* quad, int cornerNodes[4],
                      zlV3d cornerPositions[4]) const;
    // Binds every hole to the complex node under it in every net; each computation node serves
    // at most one hole per net, earlier holes choosing first.
    void bindHolesToNets(zlSearchForm form = zlSEARCH_INDEXED);
    // Smallest distance between the pivots of two holes; 3.4e38 with fewer than two holes.
    float minHoleDistance() const;
    // Position in the candidates of the hole without fixture (state -1) with the largest gap
    // above -10; -1 when none, best then -10.
    int bestFreeHole(const QVector<int>& candidates, QVector<int> states, float& best) const;

    // --- What the free-part solve reads ---
    std::vector<zlMotionGroup> motionGroups() const override;
    // The first complex node of the sub-area that holds the part's node with the id; an empty
    // record when none.
    zlComplexNode complexNodeFor(int subAreaId, int part, int id) const override;
    int subAreaMemberCount(int subAreaId) const override;

    QList<zlPartGroup*> groups; // owned
    QVector<int> fixedParts;    // group indices of the fixed parts, no duplicates
    int32_t freePart = -1;
    zlNetNodeList nodes;
    zlComplexNodeList complexNodes;
    std::unique_ptr<zlCalcNetSet> netSet;
    QVector<zlHoleTerm*> holes; // owned, in hole order
    QVector<int> netMatrixCounts;
    int32_t multiNetMode = 0; // 0 selective, 1 precise
    std::vector<std::array<int32_t, 4>> gapQuadrangles;
    QVector<int> slotParts;
    std::vector<uint8_t> stgPointSetVisible;
    bool bestFitLoaded = false;
    int32_t numStencilNodes = 0;
    int32_t numAddNodes = 0;
    int32_t numQuadrangles = 0;
    int32_t numAddQuadrangles = 0;
    std::vector<zlGlGeoLine*> gridLines; // owned
    QStringList gridLabels;
    int32_t firstNewId = 5550000;
    float maxComputedGap = 0.0f;
    float criticalGap = 0.2f;
    float tangentialGap = 0.2f;
    float gridScale = 1.0f;
    float quadTolerance[3] = {10.0f, 10.0f, 1.0f};
    bool refineLast = false;
    bool relativeProblem = false;
    bool problem3D = false;
    bool ffeOrderMode = false;
    bool friction = false;
    float stiffness = 0.0f;
    int32_t problemType = 0; // 0 primal, 1 dual
    int32_t interpolationKind = 0;
    int32_t trigDegree = 4;
    int32_t splineGridFactor = 5000;
    bool naturalSpline = true;
    bool excludeBoundaryPoints = false;
    int32_t solverMethod = 0;
    QString forceCloudFolder;
    QVector<float> gapClassBounds;
    QVector<zlV3d> gapQuadCorners;
    QColor subAreaMarkerColor = QColor(64, 255, 128);
    QColor subAreaMarkerColor2 = QColor(255, 128, 64);
    std::vector<zlGlSphere*> subAreaMarkerBalls; // owned
    QVector<int> selectedSubAreas;
    bool subAreaSelectionOn = false;
    bool fixFasteners = true;
    bool fixDrills = false;
    QString masterBdfPath;
    QString cfemOutputPath;
    std::unique_ptr<zlCfemModel> cfemModel;
    bool calculationNeeded = true;
    std::vector<zlGlSphere*> markerBalls; // owned
    float ballScale = 1.0f;
};

// The scene of an open project: the drawable scene plus the part records, the nodes and
// complex nodes of the calculation nets, the set of nets, the initial-gap data and the
// modelling, solver and display options. Member functions whose behaviour belongs to another
// folder are defined there, in a file named after their topic.
#pragma once

#include "calc/complex_node_list.h"
#include "calc/net_node_list.h"
#include "calc/search_form.h"
#include "initgap/stg_point_set.h"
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
    // Appends a point set; the scene owns it. Every creator then calls appendStencilFlag.
    void appendStencilRecord(zlStgPointSet* set);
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

    // --- Stg point sets and gap stencils (initgap/) ---
    // Position of the first set of the part pair in either order; -1 when none.
    int stgPointSetIndex(int a, int b) const;
    // The node of the part nearest to p (the first of equally near ones); -1 when none.
    int nearestNodeOnPart(const zlV3d& p, int part) const;
    // The interpolation options of this scene.
    zlStgInterpolationSettings stgInterpolationSettings() const;
    // Slave values of the set and, unless the project is being opened (no scene shown in the
    // view then), its polynomials or splines.
    void updateStgInterpolation(zlStgPointSet& set) const;
    // Empties the best-fit lists, the stencil quadrangles and slot parts, and zeroes the counts.
    void clearBestFit();
    // The stencil side file: 0, 1 when it cannot be opened, 3 when it is cut short or
    // implausible (no set of it is appended then).
    int readStencilFile(const QString& path);
    // Writes every set through a temporary file; false when the file cannot be written.
    bool writeStencilFile(const QString& path) const;
    // A gap stencil text file: 0 read (also after Cancel at the rewrite question), the 1-based
    // number of the offending line after a format error, -1 cannot be opened, -2 a slot
    // without master point.
    int readGapStencil(const QString& fileName);
    // Gap at p interpolated in the stencil quadrangles of the slot read last.
    float stencilGapAt(const zlV3d& p) const;
    // One stencil file per set, named from the chosen name ("_" partA "_" partB ".stg"); the
    // number of files written.
    int writeGapStencilFiles(const QString& fileName) const;
    // Rigid reset of the pivot part by the three stencil points (method m > 0, P points).
    void resetGapByThreePoints(int method, int pointCount);
    // The node moved along its normal by factor times the initial gap between its part a and
    // part b; (0, 0, 0) when the node is not of part a or no complex node pairs it with part b.
    zlV3d nodeGapPoint(int node, int partA, int partB, float factor) const;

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
    QVector<zlStgPoint> bestFitPatternPoints;
    QVector<zlBestFitPoint> bestFitMeasurements;
    QVector<zlStgPoint> bestFitPoints;
    std::vector<std::array<int32_t, 4>> gapQuadrangles;
    QVector<int> slotParts;
    QVector<zlStencilPoint> stencilPoints;
    std::vector<std::unique_ptr<zlStgPointSet>> stgPointSets;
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
    // Set while the project is being opened: no scene is shown in the view then, so the
    // interpolation of point sets stops at their slave values.
    bool projectOpening = false;
    std::vector<zlGlSphere*> markerBalls; // owned
    float ballScale = 1.0f;
};

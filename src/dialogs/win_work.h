// The workspace dock of the main window: tab pages with the trees of the open project (model and
// display options, initial-gap points, holes, fasteners, clamps, probes, monitor points, stages,
// best-fit points) and the script page. The trees are filled from the scene by the builders and
// their clicks and edits change the scene's display state, fixtures and stages.
#pragma once

#include <QColor>
#include <QDockWidget>
#include <QVector>

class QTabWidget;
class QTreeWidgetItem;
class zlDialogScript;
class zlGlWidget;
class zlNetScene;
class zlWinTree;
class zlWinTreeBestFit;
class zlWinTreeClump;
class zlWinTreeFFE;
class zlWinTreeGeometry;
class zlWinTreeHole;
class zlWinTreeInitGap;
class zlWinTreeMonitor;
class zlWinTreeOperation;
class zlWinTreeProbe;

// The 32 x 32 icon of a fixture type code 0..5; a null pixmap for other codes.
QPixmap zlFixtureTypePixmap(int code);

// The identifiers of the tree items (the Qt::UserRole data of column 0): the builders give them,
// the click and change handlers read them back.
namespace zlTreeItemId
{
constexpr int inlay = 0;            // the "Inlay" items with the type-visibility rows below
constexpr int colourBy = 10;        // the "Color by" items
constexpr int byDiameter = 11;      // fasteners coloured by diameter
constexpr int byTension = 12;       // fasteners coloured by tension
constexpr int holeColourMode = 21;  // plus a hole colour mode 0 to 2
constexpr int holeColourModes = 3;  // the hole colour modes with a row
constexpr int showBestFit = 5;      // the best-fit points of a stage
constexpr int externalLoad = 4000;  // plus a stage index
constexpr int fixtureBase = 10000;  // plus a fastener-library entry or a clamp's term index
constexpr int holeBase = 200000;    // plus a default-fastener group
constexpr int pointBase = 300000;   // plus a best-fit point or an initial-gap node
constexpr int probeBase = 50000000; // plus a probe's term index

// A fastener below the group of library entry k: term t.
constexpr int fastener(int k, int t)
{
    return fixtureBase * (k + 1) + t;
}
constexpr int fastenerTerm(int id)
{
    return id % fixtureBase;
}
// A hole below the group of default fastener g: hole h.
constexpr int hole(int g, int h)
{
    return holeBase * (g + 1) + h;
}
constexpr int holeOf(int id, int g)
{
    return id - holeBase * (g + 1);
}
} // namespace zlTreeItemId

class zlWinWork : public QDockWidget
{
    Q_OBJECT
  public:
    static constexpr int maxPartItems = 50;
    static constexpr int monitorKinds = 6;

    // The trees show the scene of the view.
    zlWinWork(QWidget* parent, zlGlWidget* view);
    ~zlWinWork() override;
    zlWinWork(const zlWinWork&) = delete;
    zlWinWork& operator=(const zlWinWork&) = delete;

    // The view's scene; null while no project is open.
    zlNetScene* scene() const;
    QTabWidget* tabs() const { return m_tabs; }

    // Empties every tree; the remembered items are none until the model tree is built again.
    void clearTrees();

    // --- Builders (win_work.cpp); each does nothing without a scene ---
    void buildModelTree();
    void buildFastenerTree();
    void buildProbeTree();
    void buildHoleTree();
    void buildStageTree();
    void buildBestFitTree();
    void buildInitGapTree();
    // Rewrites the value rows of every monitor point item.
    void updateMonitorValues();
    void invertMonitorPointChecks();

    // What the scene's labels and the monitor report ask: whether monitor point i's item is
    // checked, and whether a kind's "Name" (item 0) or "Position" (item 1) item is checked.
    bool monitorPointChecked(int index) const;
    bool monitorItemChecked(int kind, int item) const;

    // --- Handlers (win_work_clicks.cpp) ---
    void applyTreeItemClick(QTreeWidgetItem* item, int column);
    void editFixtureItem(QTreeWidgetItem* item, int column);

    zlWinTreeGeometry* m_treeGeometry = nullptr;
    zlWinTreeInitGap* m_treeInitGap = nullptr;
    zlWinTreeHole* m_treeHole = nullptr;
    zlWinTreeFFE* m_treeFFE = nullptr;
    zlWinTreeClump* m_treeClamp = nullptr;
    zlWinTreeProbe* m_treeProbe = nullptr;
    zlWinTreeMonitor* m_treeMonitor = nullptr;
    zlWinTreeOperation* m_treeOperation = nullptr;
    zlWinTreeBestFit* m_treeBestFit = nullptr;
    zlDialogScript* m_scriptPage = nullptr;

    bool m_building = false;
    bool m_treesReady = false;
    QTreeWidgetItem* m_partsItem = nullptr;
    QTreeWidgetItem* m_partItems[maxPartItems] = {};
    QTreeWidgetItem* m_netsItem = nullptr;
    QTreeWidgetItem* m_linesItem = nullptr;
    QTreeWidgetItem* m_nodesItem = nullptr;
    QTreeWidgetItem* m_roseItem = nullptr;
    QTreeWidgetItem* m_gridItem = nullptr;
    QTreeWidgetItem* m_projectedPointsItem = nullptr;
    QTreeWidgetItem* m_monitorKindItems[monitorKinds] = {};
    QTreeWidgetItem* m_monitorNameItems[monitorKinds] = {};
    QTreeWidgetItem* m_monitorPositionItems[monitorKinds] = {};
    QTreeWidgetItem* m_monitorPointsItem = nullptr;

    // Immediate redraws of the view asked by the handlers.
    int redrawCount = 0;

  public slots:
    void onItemChangedFastener(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onItemChangedGeometry(QTreeWidgetItem* item, int column);
    void onItemChangedMonitor(QTreeWidgetItem* item, int column);
    void onItemChangedBestFit(QTreeWidgetItem* item, int column);
    void onItemClickBestFit(QTreeWidgetItem* item, int column);
    void onItemClickInitGap(QTreeWidgetItem* item, int column);
    void onItemChangedInitGap(QTreeWidgetItem* item, int column);
    void onItemClickOperations(QTreeWidgetItem* item, int column);
    void onDblClickBestFit(QTreeWidgetItem* item, int column);
    void onClickMonitor(QTreeWidgetItem* item, int column);
    void onClickFastener(QTreeWidgetItem* item, int column);
    void onDblClickFastener(QTreeWidgetItem* item, int column);
    void onClickProbe(QTreeWidgetItem* item, int column);
    void onDblClickProbe(QTreeWidgetItem* item, int column);
    void onClickHole(QTreeWidgetItem* item, int column);
    void onDblClickHole(QTreeWidgetItem* item, int column);
    void onClickClump(QTreeWidgetItem* item, int column);
    void onDblClickClump(QTreeWidgetItem* item, int column);
    void onTabActivated(int index);
    void onNotifyNewScene();
    void notifyNewCalcNet();
    void hideCFEMPoints();
    void onPressedScript(int index);

  protected:
    // Keeps the tab widget 16 pixels below the dock's top edge, as wide as the dock, its tabs
    // fitted to that width.
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The nine trees.
    QVector<zlWinTree*> trees() const;
    void forgetRememberedItems();
    void redraw();
    // The tabs show their captions where all fit in width, else their icons alone; the caption
    // is always the tab's tip.
    void fitTabCaptions(int width);
    // Shows an indicator sphere at (x, y, z), placed as (y, z, x), in the scene's first or second
    // indicator list.
    void showIndicator(float x, float y, float z, const QColor& colour, float radius, bool second);

    zlGlWidget* m_view;
    QTabWidget* m_tabs = nullptr;
    QStringList m_tabCaptions;
};

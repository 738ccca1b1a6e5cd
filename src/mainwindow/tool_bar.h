// The "Main Tool Bar": the window's project, fixture, selection, arrangement and force actions,
// the actions the window shows only in its menus, the three combo boxes and the Calculate button.
#pragma once

#include "foundation/host.h"
#include "mainwindow/action_table.h"

#include <QPair>
#include <QToolBar>
#include <QVector>

class QAction;
class QActionGroup;
class QComboBox;
class QToolButton;
class zlWinMain;

// When an action of the window can be used.
enum zlActionRule {
    zlACTION_ALWAYS = 0,        // from the start, never disabled
    zlACTION_WITH_PROJECT = 1,  // enabled when a project opens, disabled when it closes
    zlACTION_ON_OPEN = 2,       // enabled when a project opens, before its library is read; disabled on close
    zlACTION_WITH_LIBRARY = 3,  // enabled once the project's fastening library is read, disabled on close
    zlACTION_BY_UNDO_STACK = 4, // follows the undo stack's can-undo and can-redo
    zlACTION_WHEN_STALE = 5     // with a project whose results are out of date (Calculate)
};

// What the window's actions are enabled from: an open project, its fastening library read, the
// undo stack's can-undo and can-redo, the open scene's calculation-needed flag, and a long run in
// progress (which leaves only the actions that are always enabled).
struct zlActionFlags {
    bool project = false;
    bool library = false;
    bool canUndo = false;
    bool canRedo = false;
    bool resultsStale = false; // the open scene's calculation-needed flag
    bool running = false;
};

// Whether an action of the given rule is enabled under the flags; the undo stack's rule reads
// canRedo when `redo`, canUndo otherwise.
bool zlActionEnabled(zlActionRule rule, const zlActionFlags& flags, bool redo = false);

class zlToolBar : public QToolBar
{
    Q_OBJECT
  public:
    static constexpr int toolCount = 15;

    explicit zlToolBar(zlWinMain* window);
    ~zlToolBar() override;

    // The icon and style sheet of a state; other values change nothing.
    void setCalcButtonState(int state);
    // The style sheet of a state ("" outside 0..2).
    static QString calcButtonStyle(int state);
    // Disables the actions that need an open project or its fastening library.
    void disableSceneActions();
    // Enables the actions that need the project's fastening library.
    void enableLibraryActions();
    // Disables every action that is not always enabled while a long run is in progress.
    void setRunning(bool running);
    // The enabling rule of an action of the bar; zlACTION_ALWAYS for any other action.
    zlActionRule rule(const QAction* action) const;

    QToolButton* calcButton() const { return m_calcButton; }
    QAction* calcAction() const { return m_calculate; }
    QComboBox* resultTypeBox() const { return m_resultType; }
    QComboBox* selectionModeBox() const { return m_selectionMode; }
    QComboBox* visualizationModeBox() const { return m_visualizationMode; }
    QAction* tool(int index) const;
    // The bar's actions that sit in the window's menus, with their places, in table order.
    const QVector<zlMenuEntry>& menuEntries() const { return m_menuEntries; }

    // Makes the tool of index t (-1 none, 0..14) the scene's tool, or none when it is the
    // current one already: check state, cursor and mouse mode of the view follow, and Select All
    // or Unselect All in a group mode push one selection command over the whole group. Nothing
    // without a scene.
    void setToolMode(int t);
    // The tool shown checked: the scene's tool, or -1 when there is none or it acts once (Select
    // All, Unselect All and Finish group are never shown checked). Without a scene, the first
    // checked action, scanning 0 to 14.
    int checkedToolIndex() const;
    // The fixture type a placing tool installs: Add Fastener a fastener, Add Rivet a rivet, Add
    // Dril a drill; -1 for any other tool.
    static int fixtureKind(int tool);

  public slots:
    // Enables the actions that a newly opened project makes usable.
    void onNewScene();
    // The scene's selection mode and the combo box; the tool groups shown for it, and the tool
    // cleared unless a single or quad selection tool stays active in a group mode.
    void onActionSelectionMode(int mode);
    // The scene's visualization mode, then a calculation that shows it.
    void onActionVisualizationMode(int mode);

    // Enables every action of the bar and its combo boxes as zlActionEnabled says for the flags,
    // the calculation-needed flag read from the open scene; the only place that enables them,
    // also after an action had disabled one of them itself.
    void applyActionFlags();
    // Calculate enabled exactly while the open scene's results are out of date: called whenever
    // the scene's calculation-needed flag may have changed.
    void followCalculationNeeded();

  private:
    // Checks the action of checkedToolIndex() and no other: the check marks follow the scene's tool.
    void showToolChecks();
    // The open scene's calculation-needed flag; false without a scene.
    bool sceneNeedsCalculation() const;

  public:
    QAction* actOpenProject = nullptr;
    QAction* actCloseProject = nullptr;
    QAction* actSaveProject = nullptr;
    QAction* actSaveProjectAs = nullptr;
    QAction* actLoadFastenings = nullptr;
    QAction* actRunFastCommand = nullptr;
    QAction* actSaveFastInExcel = nullptr;
    QAction* actExportNet = nullptr;
    QAction* actExportBinModel = nullptr;
    QAction* actExportContact = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actHelp = nullptr;
    QAction* actAddFastener = nullptr;
    QAction* actAddRivet = nullptr;
    QAction* actAddSwirl = nullptr;
    QAction* actAddClamp = nullptr;
    QAction* actAddProbe = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actUnselectAll = nullptr;
    QAction* actSelectIdentical = nullptr;
    QAction* actUnselectIdentical = nullptr;
    QAction* actSelectSingle = nullptr;
    QAction* actUnselectSingle = nullptr;
    QAction* actSelectQuad = nullptr;
    QAction* actUnselectQuad = nullptr;
    QAction* actFinishGroup = nullptr;
    QAction* actPointExplore = nullptr;
    QAction* actArrangeByNumber = nullptr;
    QAction* actArrangeByGap = nullptr;
    QAction* actArrangeByProbability = nullptr;
    QAction* actTestFastenersGap = nullptr;
    QAction* actTestFastenersForce = nullptr;
    QAction* actCalculateForces = nullptr;
    QAction* actCalculateForcesInNodes = nullptr;
    QAction* actCalculatePressure = nullptr;
    QAction* actCreateNewStage = nullptr;
    QAction* actCustomize = nullptr;
    QAction* actReportMonitor = nullptr;
    QAction* actLoadGapFromBin = nullptr;
    QAction* actSaveGapToBin = nullptr;
    QAction* actLoadStatisticFromBin = nullptr;
    QAction* actLoadGapFromTxt = nullptr;
    QAction* actReadStgData = nullptr;
    QAction* actCompareGaps = nullptr;
    QAction* actResetGapWithStencil = nullptr;
    QAction* actSaveGapStencil = nullptr;
    QAction* actSaveInitGapToFile = nullptr;
    QAction* actSaveCurrentGapToFile = nullptr;
    QAction* actSaveCloudOfGaps = nullptr;
    QAction* actTranslateGaps = nullptr;
    QAction* actReadTangGap = nullptr;
    QAction* actGenTangGap = nullptr;
    QAction* actReadBestFitPattern = nullptr;
    QAction* actFillBestFitData = nullptr;
    QAction* actResetGapWithBestFitData = nullptr;
    QAction* actSolidWire = nullptr;
    QAction* actLighting = nullptr;
    QAction* actLibrary = nullptr;
    QAction* actDefaultFasteners = nullptr;
    QAction* actRemoveFastenings = nullptr;
    QAction* actLoadForces = nullptr;
    QAction* actLoadForcesFromFile = nullptr;
    QAction* actLoadForcesForDiam = nullptr;
    QAction* actSaveCurrentFixinst = nullptr;
    QAction* actSaveCurrentSLV = nullptr;
    QAction* actSaveScreenshot = nullptr;
    QAction* actSaveListOfScreenshots = nullptr;
    QAction* actPrintPlot = nullptr;
    QAction* actExportHoleInd = nullptr;
    QAction* actContactBDF = nullptr;
    QAction* actContactForces = nullptr;
    QAction* actGravityLoad = nullptr;
    QAction* actLoadGrid = nullptr;

    QActionGroup* fixtureTools = nullptr;
    QActionGroup* pointTools = nullptr;
    QActionGroup* selectionTools = nullptr;

  private:
    zlWinMain* m_window = nullptr;
    QAction* m_calculate = nullptr;
    QToolButton* m_calcButton = nullptr;
    QComboBox* m_resultType = nullptr;
    QComboBox* m_selectionMode = nullptr;
    QComboBox* m_visualizationMode = nullptr;
    QAction* m_tools[toolCount] = {};
    // Every action built from the table with its rule, in table order.
    QVector<QPair<QAction*, zlActionRule>> m_rules;
    QVector<zlMenuEntry> m_menuEntries;
    zlActionFlags m_flags;
};

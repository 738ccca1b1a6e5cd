// The "Main Tool Bar": the window's project, fixture, selection, arrangement and force actions,
// the actions the window shows only in its menus, the three combo boxes and the Calculate button.
#pragma once

#include "foundation/host.h"

#include <QToolBar>

class QAction;
class QActionGroup;
class QComboBox;
class QToolButton;
class zlWinMain;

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
    // Disables the actions that need an open project.
    void disableSceneActions();

    QToolButton* calcButton() const { return m_calcButton; }
    QAction* calcAction() const { return m_calculate; }
    QComboBox* resultTypeBox() const { return m_resultType; }
    QComboBox* selectionModeBox() const { return m_selectionMode; }
    QComboBox* visualizationModeBox() const { return m_visualizationMode; }
    QAction* tool(int index) const;

  public slots:
    // Enables the actions that a newly opened project makes usable.
    void onNewScene();

  private:
    QAction* makeAction(const QString& caption, const QString& icon, const QString& shortcut, bool enabled,
                        bool shown, const QString& statusTip = QString());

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
};

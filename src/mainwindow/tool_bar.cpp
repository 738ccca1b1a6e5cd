// The Main Tool Bar: its actions, combo boxes and Calculate button, in the order they appear.
#include "mainwindow/tool_bar.h"

#include "mainwindow/icon_table.h"
#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QToolButton>
#include <QUndoStack>

namespace
{

const char* const kCalcIcons[3] = {":tb_calc_grey.png", ":tb_calc_green.png", ":tb_calc_red.png"};
const char* const kCalcStyles[3] = {"background-color: rgb(196, 196, 196);",
                                    "background-color: rgb(181, 230, 29);",
                                    "background-color: rgb(255, 174, 201);"};

QComboBox* makeCombo(QWidget* parent, const QString& tip, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setStatusTip(tip);
    box->setToolTip(tip);
    box->setEnabled(false);
    return box;
}

} // namespace

QString zlToolBar::calcButtonStyle(int state)
{
    if (state < 0 || state > 2)
        return QString();
    return QLatin1String(kCalcStyles[state]);
}

QAction* zlToolBar::makeAction(const QString& caption, const QString& icon, const QString& shortcut,
                               bool enabled, bool shown, const QString& statusTip)
{
    auto* action = new QAction(caption, this);
    if (!icon.isEmpty())
        action->setIcon(QIcon(zlResourcePixmap32(icon)));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    action->setStatusTip(statusTip.isEmpty() ? caption : statusTip);
    action->setEnabled(enabled);
    if (shown)
        QToolBar::addAction(action);
    return action;
}

zlToolBar::zlToolBar(zlWinMain* window) : QToolBar(window), m_window(window)
{
    setWindowTitle(tr("Main Tool Bar"));
    setObjectName(tr("Main Tool Bar"));
    setMovable(true);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setIconSize(QSize(24, 24));

    actOpenProject = makeAction(tr("Open project"), ":tb_open.png", "Ctrl+O", true, true);
    actCloseProject = makeAction(tr("Close project"), ":tb_closeProj.png", "", false, true);
    actSaveProject = makeAction(tr("Save project"), ":tb_save.png", "Ctrl+S", false, true);
    actSaveProjectAs = makeAction(tr("Save project as..."), "", "", true, false);
    actLoadFastenings = makeAction(tr("Load fastenings"), "", "", false, false);
    actRunFastCommand =
        makeAction(tr("Run fastening command"), "", "", false, false, tr("Run file with fastening command"));
    actSaveFastInExcel = makeAction(tr("Export fast data in Excel"), "", "", false, false,
                                    tr("Export fastening data in CSV format"));
    addSeparator();
    actExportNet = makeAction(tr("Export net"), ":ico_export_net.png", "", false, true);
    actExportBinModel = makeAction(tr("Export model for cluster version"), "", "", false, false,
                                   tr("Export model for Cluster"));
    actUndo = makeAction(tr("Undo"), ":tb_undo.png", "", false, true);
    actRedo = makeAction(tr("Redo"), ":tb_redo.png", "", false, true);
    addSeparator();
    actHelp = makeAction(tr("Help"), ":tb_question.png", "", true, true);
    addSeparator();

    fixtureTools = new QActionGroup(this);
    fixtureTools->setExclusive(false);
    pointTools = new QActionGroup(this);
    pointTools->setExclusive(false);
    selectionTools = new QActionGroup(this);
    selectionTools->setExclusive(false);
    auto tool = [this](const QString& caption, const QString& icon, QActionGroup* group,
                       const QString& tip = QString()) {
        QAction* a = makeAction(caption, icon, "", false, true, tip);
        a->setCheckable(true);
        if (group)
            group->addAction(a);
        return a;
    };
    actAddFastener = tool(tr("Add Fastener"), ":tb_add_fastener.png", fixtureTools);
    actAddRivet = tool(tr("Add Rivet"), ":tb_add_rivet.png", fixtureTools);
    actAddSwirl = tool(tr("Add Dril"), ":tb_add_swirl.png", fixtureTools, tr("Add Drill"));
    actAddClamp = tool(tr("Add Clamp"), ":tb_add_clamp.png", pointTools);
    actAddProbe = tool(tr("Add Probe"), ":tb_add_probe.png", pointTools);
    actSelectAll = tool(tr("Select All"), ":tb_select_sa.png", selectionTools);
    actUnselectAll = tool(tr("Unselect All"), ":tb_select_ua.png", selectionTools);
    actSelectIdentical = tool(tr("Select identical"), ":tb_select_si.png", selectionTools);
    actUnselectIdentical = tool(tr("Unselect identical"), ":tb_select_ui.png", selectionTools);
    actSelectSingle = tool(tr("Select single"), ":tb_select_ss.png", selectionTools);
    actUnselectSingle = tool(tr("Unselect single"), ":tb_select_us.png", selectionTools);
    actSelectQuad = tool(tr("Select quad"), ":tb_select_sq.png", selectionTools);
    actUnselectQuad = tool(tr("Unselect quad"), ":tb_select_uq.png", selectionTools);
    actFinishGroup =
        tool(tr("Finish group"), ":tb_select_fg.png", selectionTools, tr("Finish group management"));
    actPointExplore = tool(tr("Point explore"), ":tb_point_explore.png", nullptr);
    addSeparator();
    actArrangeByNumber = makeAction(tr("Arrange by number"), ":tb_arrange_by_number.png", "", false, true);
    actArrangeByGap = makeAction(tr("Arrange by gap"), ":tb_arrange_by_gap.png", "", false, true);
    actArrangeByProbability = makeAction(tr("Arrange by probability"), ":let_s.png", "", false, true);
    addSeparator();
    actTestFastenersGap =
        makeAction(tr("Random gap generator"), ":tb_test_fasteners_gap.png", "", false, true);
    actTestFastenersForce =
        makeAction(tr("Random force generator"), ":tb_test_fasteners_force.png", "", false, true);
    addSeparator();
    actCalculateForces = makeAction(tr("Calculate forces"), ":ico_calculate_forces.png", "", false, true);
    actCalculateForcesInNodes =
        makeAction(tr("Calculate forces in nodes"), ":ico_calculate_forces_in_nodes.png", "", false, true);
    actCalculatePressure = makeAction(tr("Calculate pressure"), ":ico_calc_pressure.png", "", false, true);
    addSeparator();
    actCreateNewStage = makeAction(tr("Create empty stage"), ":tb_copy_element.png", "", false, true);
    addSeparator();
    m_resultType = makeCombo(this, tr("Result type"),
                             {tr("Gap"), tr("Initial gap"), tr("Rel tang displacement"), tr("Displacement X"),
                              tr("Displacement Y"), tr("Displacement Z"), tr("Displacement normal"),
                              tr("Absolute displacement"), tr("Displacement tang"), tr("Pressure"),
                              tr("Tang force"), tr("Normal force"), tr("Mean force"), tr("Max force"),
                              tr("Force in nodes"), tr("Geodesic Distance")});
    addWidget(m_resultType);
    addSeparator();
    m_selectionMode =
        makeCombo(this, tr("Selection mode"),
                  {tr("Single"), tr("Hole group"), tr("FFE group"), tr("Probe group"), tr("Clamp group")});
    addWidget(m_selectionMode);
    addSeparator();
    m_visualizationMode =
        makeCombo(this, tr("Visualization mode"), {tr("Nodes"), tr("Holes"), tr("Empty holes")});
    addWidget(m_visualizationMode);

    // Actions that the window shows only in its menus.
    actCustomize = makeAction(tr("Customize"), ":ico_customize.png", "", true, false);
    actReportMonitor = makeAction(tr("Report monitor results"), "", "", false, false);
    actLoadGapFromBin = makeAction(tr("Load Init gap from bin file"), "", "", true, false,
                                   tr("Load initial gap from bin file"));
    actSaveGapToBin =
        makeAction(tr("Save Init gap to bin file"), "", "", true, false, tr("Save initial gap to bin file"));
    actLoadStatisticFromBin =
        makeAction(tr("Load statistics"), "", "", true, false, tr("Load statistics after verification"));
    actLoadGapFromTxt = makeAction(tr("Load Init gap from txt file"), "", "", true, false);
    actReadStgData = makeAction(tr("Load Init gaps based on stg points"), "", "", true, false,
                                tr("Load init gaps from stg points and interpolate it"));
    actCompareGaps =
        makeAction(tr("Compare Init gaps"), "", "", false, false, tr("Compare two clouds with init gaps"));
    actResetGapWithStencil =
        makeAction(tr("Reset stg template"), "", "", false, false, tr("Reset Init gap with stg template"));
    actSaveGapStencil = makeAction(tr("Save stg template"), "", "", false, false);
    actSaveInitGapToFile = makeAction(tr("Save Init gap to txt file"), "", "", false, false,
                                      tr("Save initial gap to txt files for all nets"));
    actSaveCurrentGapToFile = makeAction(tr("Save current gap to txt file"), "", "", false, false);
    actSaveCloudOfGaps = makeAction(tr("Save cloud of current gaps"), "", "", false, false,
                                    tr("Save cloud of current gaps to txt files"));
    actTranslateGaps = makeAction(tr("Export Init gaps for cluster version"), "", "", false, false);
    actReadTangGap = makeAction(tr("Load tangential gap in holes"), "", "", false, false);
    actGenTangGap = makeAction(tr("Generate tangential gap in holes"), "", "", false, false);
    zlGlWidget* view = window ? window->view() : nullptr;
    actSolidWire = makeAction(tr("Solid/wire"), "", "", true, false);
    actSolidWire->setCheckable(true);
    actSolidWire->setChecked(view && view->solid);
    actLighting = makeAction(tr("Light on/off"), "", "", true, false);
    actLighting->setCheckable(true);
    actLighting->setChecked(view && view->lighting);
    if (view)
        connect(actLighting, &QAction::triggered, view, [view]() { view->onActionLighting(); });
    actLibrary = makeAction(tr("Fastening library"), "", "", true, false);
    actDefaultFasteners = makeAction(tr("Default fasteners"), "", "", true, false);
    actRemoveFastenings = makeAction(tr("Remove fastenings"), "", "", true, false);
    actLoadForces =
        makeAction(tr("Load force results"), "", "", true, false, tr("Load forces after calculation"));
    actLoadForcesFromFile = makeAction(tr("Change forces in fasteners"), "", "", true, false,
                                       tr("Load forces from txt file to fasteners"));
    actLoadForcesForDiam = makeAction(tr("Load force by diameters"), "", "", true, false,
                                      tr("Load forces from file with loads and diameters"));
    actSaveCurrentFixinst = makeAction(tr("Save current fastenings"), "", "", true, false,
                                       tr("Save currently installed fastenings to DAT file"));
    actSaveCurrentSLV =
        makeAction(tr("Save SLV file"), "", "", true, false, tr("Save current fastener indexes to slv file"));
    actSaveScreenshot = makeAction(tr("Save screenshot"), "", "", false, false);
    actSaveListOfScreenshots = makeAction(tr("Save list of screenshots"), "", "", false, false);
    actPrintPlot = makeAction(tr("Plot statistics"), "", "", false, false);
    actExportHoleInd = makeAction(tr("Export node indices for holes"), "", "", false, false);
    actContactBDF = makeAction(tr("Add contact MPC to bdf file"), "", "", false, false,
                               tr("Add contact MPC to BDF file"));
    actContactForces = makeAction(tr("Add contact forces to bdf file"), "", "", false, false,
                                  tr("Add contact forces to BDF file"));
    actGravityLoad = makeAction(tr("Load gravity"), "", "", false, false);

    if (window && window->undoStack()) {
        connect(window->undoStack(), &QUndoStack::canRedoChanged, actRedo, &QAction::setEnabled);
        connect(window->undoStack(), &QUndoStack::canUndoChanged, actUndo, &QAction::setEnabled);
    }
    selectionTools->setVisible(false);

    QAction* const tools[toolCount] = {
        actAddFastener,  actAddRivet,       actAddSwirl,    actAddClamp,        actAddProbe,
        actPointExplore, actSelectAll,      actUnselectAll, actSelectIdentical, actUnselectIdentical,
        actSelectSingle, actUnselectSingle, actSelectQuad,  actUnselectQuad,    actFinishGroup};
    for (int i = 0; i < toolCount; ++i)
        m_tools[i] = tools[i];
    if (window)
        connect(window, &zlWinMain::newScene, this, &zlToolBar::onNewScene);

    addSeparator();
    m_calculate = new QAction(tr("Calculate "), this);
    m_calculate->setStatusTip(tr("Gap calculations for current arrangement"));
    m_calculate->setEnabled(false);
    m_calculate->setCheckable(false);
    if (window)
        connect(m_calculate, &QAction::triggered, window, [window]() { window->onActionCalculate(); });
    m_calcButton = new QToolButton(this);
    m_calcButton->setDefaultAction(m_calculate);
    m_calcButton->resize(152, 24);
    m_calcButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_calcButton->setStatusTip(tr("Calculate Gap for current arrangement"));
    addWidget(m_calcButton);
    setCalcButtonState(zlCALC_NEEDED);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
}

zlToolBar::~zlToolBar() = default;

QAction* zlToolBar::tool(int index) const
{
    if (index < 0 || index >= toolCount)
        return nullptr;
    return m_tools[index];
}

void zlToolBar::setCalcButtonState(int state)
{
    if (state < 0 || state > 2)
        return;
    m_calculate->setIcon(QIcon(zlResourcePixmap32(QLatin1String(kCalcIcons[state]))));
    m_calcButton->setStyleSheet(calcButtonStyle(state));
    // The button copies its default action's tip whenever the action changes; it keeps its own.
    m_calcButton->setStatusTip(tr("Calculate Gap for current arrangement"));
}

void zlToolBar::onNewScene()
{
    for (QAction* a : {actCloseProject,
                       actPointExplore,
                       actSaveProject,
                       actSaveInitGapToFile,
                       actSaveCurrentGapToFile,
                       actSaveCloudOfGaps,
                       actSaveProjectAs,
                       actReportMonitor,
                       actSaveScreenshot,
                       actSaveListOfScreenshots,
                       actPrintPlot,
                       actGravityLoad,
                       actExportNet,
                       actExportBinModel,
                       actTranslateGaps,
                       actReadTangGap,
                       actGenTangGap,
                       actLoadFastenings,
                       actRunFastCommand,
                       actSaveFastInExcel,
                       actAddFastener,
                       actAddRivet,
                       actAddSwirl,
                       actAddClamp,
                       actAddProbe,
                       actArrangeByNumber,
                       actArrangeByGap,
                       actArrangeByProbability,
                       actTestFastenersGap,
                       actTestFastenersForce,
                       actCalculateForces,
                       actCalculateForcesInNodes,
                       actCalculatePressure,
                       actCreateNewStage,
                       actCustomize,
                       actExportHoleInd,
                       actContactBDF,
                       actContactForces,
                       m_calculate})
        a->setEnabled(true);
    for (QAction* a : selectionTools->actions())
        a->setEnabled(true);
    m_resultType->setEnabled(true);
    m_selectionMode->setEnabled(true);
    m_visualizationMode->setEnabled(true);
}

void zlToolBar::disableSceneActions()
{
    for (QAction* a : {actCloseProject,
                       actAddFastener,
                       actAddRivet,
                       actAddSwirl,
                       actAddClamp,
                       actAddProbe,
                       actExportNet,
                       actExportBinModel,
                       actTranslateGaps,
                       actReadTangGap,
                       actGenTangGap,
                       actPointExplore,
                       actArrangeByNumber,
                       actArrangeByGap,
                       actTestFastenersGap,
                       actTestFastenersForce,
                       actCalculateForces,
                       actCalculateForcesInNodes,
                       actCalculatePressure,
                       actCreateNewStage,
                       actSaveScreenshot,
                       actSaveListOfScreenshots,
                       actPrintPlot,
                       actGravityLoad,
                       actExportHoleInd,
                       actContactBDF,
                       actContactForces,
                       actLibrary,
                       actDefaultFasteners,
                       actRemoveFastenings,
                       actLoadFastenings,
                       actRunFastCommand,
                       actSaveFastInExcel,
                       actLoadForces,
                       actLoadForcesFromFile,
                       actLoadForcesForDiam,
                       actSaveCurrentFixinst,
                       actSaveCurrentSLV,
                       actLoadGapFromBin,
                       actSaveGapToBin,
                       actLoadGapFromTxt,
                       actSaveInitGapToFile,
                       actSaveCurrentGapToFile,
                       actSaveCloudOfGaps,
                       actReadStgData,
                       actCompareGaps,
                       actLoadStatisticFromBin,
                       actResetGapWithStencil,
                       actSaveGapStencil})
        a->setEnabled(false);
    for (QAction* a : selectionTools->actions())
        a->setEnabled(false);
    m_resultType->setEnabled(false);
    m_selectionMode->setEnabled(false);
    m_visualizationMode->setEnabled(false);
}

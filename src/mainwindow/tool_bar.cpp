// The Main Tool Bar: its actions, combo boxes and Calculate button, in the order they appear.
#include "mainwindow/tool_bar.h"

#include "calc/fixture_terms.h"
#include "mainwindow/action_table.h"
#include "mainwindow/icon_table.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "script/add_commands.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QUndoStack>

namespace
{

// Builds the bar from one table of rows and keeps its actions in step with the window and the
// scene. The constructor turns each row into an action or a separator and records its rule, menu
// place and tool mode. Events such as a new scene, a run or a change of the undo stack then set a
// flag, and applyActionFlags works out from the flags what can be used. A tool's trigger goes to
// setToolMode, which keeps the active tool in the scene and derives check marks, cursor and mouse
// mode from it.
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
    // Starts disabled because there may be no project yet; applyActionFlags enables the box once
    // there is one and no run is going on.
    box->setEnabled(false);
    return box;
}

} // namespace

// The state picks the same entry in the icon and the style table: 0 grey, 1 green, 2 red. A state
// outside 0 to 2 gives a null string instead of a read past the table.
QString zlToolBar::calcButtonStyle(int state)
{
    if (state < 0 || state > 2)
        return QString();
    return QLatin1String(kCalcStyles[state]);
}

namespace
{

// Bits that a row combines: shown on the bar and checkable are independent, so "Solid/wire" is
// checkable although it appears only in a menu.
enum : unsigned { kShown = 1, kCheckable = 2 };
// The values index the groups array in the constructor, so the order here and there must agree.
enum zlToolGroup { kNoGroup, kFixtureTools, kPointTools, kSelectionTools };

// What a tool action sets while it is the scene's tool: its mode, the cursor (index into the
// window's cursor table, -1 the arrow), the view's mouse mode and the fixture type it places (-1
// none), and whether its action shows checked while it is (Select All, Unselect All and Finish
// group act once and never do). Actions that are no tool carry kNotATool, whose mouse mode is the
// view's when no tool is active.
struct zlToolColumns {
    int mode;
    zlCursorType cursor;
    zlGlMouseClickMode mouse;
    int fixture;
    bool shownChecked;
};
// Serves both as the default of a row that is no tool and as the answer of toolColumns for an
// unknown mode. Its mouse mode is what the view returns to when a tool is switched off.
constexpr zlToolColumns kNotATool = {zlTOOL_NONE, -1, zlMOUSE_SELECT_FIXTURE, -1, false};

// The tool columns of a tool row.
constexpr zlToolColumns toolSets(int mode, zlCursorType cursor, zlGlMouseClickMode mouse, int fixture,
                                 bool shownChecked = true)
{
    return {mode, cursor, mouse, fixture, shownChecked};
}

// One action of the bar: where it is kept, its text, icon, shortcut and status tip (the text when
// empty), whether the bar shows it and it can be checked, its group, when it can be used, what its
// trigger runs, its place in the window's menus and, for a tool, what the tool sets. A row
// without a member is a separator of the bar. The bar shows its actions in table order.
struct zlActionRow {
    // A pointer to the member of the bar that keeps the action; the constructor writes through it,
    // so one table can fill many different members. Null marks a separator.
    QAction* zlToolBar::*member;
    const char* text;
    const char* icon;
    const char* shortcut;
    const char* tip;
    unsigned flags;
    zlToolGroup group;
    zlActionRule rule;
    zlActionSlot slot;
    zlMenuPlace menu;
    zlToolColumns tool = kNotATool;
};

constexpr unsigned kTool = kShown | kCheckable;
// Only the null member counts: the constructor adds the separator and skips the rest of the row.
const zlActionRow kSeparator = {nullptr, nullptr, "", "", "", 0, kNoGroup, zlACTION_ALWAYS, nullptr, kNoMenu};

// Unused icons, shortcuts and tips must be "" and not null, because the constructor looks at their
// first character. A tool row has no slot of its own, since its trigger is connected to
// setToolMode. Each tool mode below toolCount needs a row here: the bar walks its tool array over
// the full count and uses each pointer unchecked. The text is only marked for translation here and
// translated when the action is made.
const zlActionRow kActionRows[] = {
    {&zlToolBar::actOpenProject, QT_TR_NOOP("Open project"), ":tb_open.png", "Ctrl+O", "", kShown, kNoGroup,
     zlACTION_ALWAYS, zlRunsInWindow<static_cast<void (zlWinMain::*)()>(&zlWinMain::onActionOpenProject)>,
     zlMenuAt(zlMENU_FILE, 101)},
    {&zlToolBar::actCloseProject, QT_TR_NOOP("Close project"), ":tb_closeProj.png", "", "", kShown, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionCloseProject>, zlMenuAt(zlMENU_FILE, 102)},
    {&zlToolBar::actSaveProject, QT_TR_NOOP("Save project"), ":tb_save.png", "Ctrl+S", "", kShown, kNoGroup,
     zlACTION_ON_OPEN, zlRunsInWindow<&zlWinMain::onActionSaveProject>, zlMenuAt(zlMENU_FILE, 103)},
    {&zlToolBar::actSaveProjectAs, QT_TR_NOOP("Save project as..."), "", "", "", 0, kNoGroup,
     zlACTION_ON_OPEN, zlRunsInWindow<&zlWinMain::onActionSaveProjectAs>, zlMenuAt(zlMENU_FILE, 104)},
    {&zlToolBar::actLoadFastenings, QT_TR_NOOP("Load fastenings"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT,
     zlRunsInWindow<static_cast<void (zlWinMain::*)()>(&zlWinMain::onActionLoadFastenings)>,
     zlMenuAt(zlMENU_FASTENING, 104)},
    {&zlToolBar::actRunFastCommand, QT_TR_NOOP("Run fastening command"), "", "",
     QT_TR_NOOP("Run file with fastening command"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionRunFastCommand>, zlMenuAt(zlMENU_FASTENING, 105)},
    {&zlToolBar::actSaveFastInExcel, QT_TR_NOOP("Export fast data in Excel"), "", "",
     QT_TR_NOOP("Export fastening data in CSV format"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionSaveFastInExcel>, zlMenuAt(zlMENU_FASTENING, 203)},
    kSeparator,
    {&zlToolBar::actExportNet, QT_TR_NOOP("Export net"), ":ico_export_net.png", "", "", kShown, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionExportNet>, zlMenuAt(zlMENU_FILE, 201)},
    {&zlToolBar::actExportBinModel, QT_TR_NOOP("Export model for cluster version"), "", "",
     QT_TR_NOOP("Export model for Cluster"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionExportBinModel>, zlMenuAt(zlMENU_FILE, 202)},
    {&zlToolBar::actExportContact, QT_TR_NOOP("Export contact zone"), "", "",
     QT_TR_NOOP("Export the contact node list and the contact deck"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionExportContact>, zlMenuAt(zlMENU_FILE, 203)},
    {&zlToolBar::actUndo, QT_TR_NOOP("Undo"), ":tb_undo.png", "", "", kShown, kNoGroup,
     zlACTION_BY_UNDO_STACK, zlRunsInWindow<&zlWinMain::onActionUndo>, kNoMenu},
    {&zlToolBar::actRedo, QT_TR_NOOP("Redo"), ":tb_redo.png", "", "", kShown, kNoGroup,
     zlACTION_BY_UNDO_STACK, zlRunsInWindow<&zlWinMain::onActionRedo>, kNoMenu},
    kSeparator,
    {&zlToolBar::actHelp, QT_TR_NOOP("Help"), ":tb_question.png", "", "", kShown, kNoGroup, zlACTION_ALWAYS,
     zlRunsInWindow<&zlWinMain::onHelpTopics>, kNoMenu},
    kSeparator,
    {&zlToolBar::actAddFastener, QT_TR_NOOP("Add Fastener"), ":tb_add_fastener.png", "", "", kTool,
     kFixtureTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_ADD_FASTENER, 0, zlMOUSE_SELECT_FIXTURE, zlTermFastener)},
    {&zlToolBar::actAddRivet, QT_TR_NOOP("Add Rivet"), ":tb_add_rivet.png", "", "", kTool, kFixtureTools,
     zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_ADD_RIVET, 1, zlMOUSE_SELECT_FIXTURE, zlTermRivet)},
    {&zlToolBar::actAddSwirl, QT_TR_NOOP("Add Dril"), ":tb_add_swirl.png", "", QT_TR_NOOP("Add Drill"), kTool,
     kFixtureTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_ADD_DRILL, 2, zlMOUSE_SELECT_FIXTURE, zlTermDrill)},
    {&zlToolBar::actAddClamp, QT_TR_NOOP("Add Clamp"), ":tb_add_clamp.png", "", "", kTool, kPointTools,
     zlACTION_WITH_PROJECT, nullptr, kNoMenu, toolSets(zlTOOL_ADD_CLAMP, 3, zlMOUSE_CLICK_GEO, -1)},
    {&zlToolBar::actAddProbe, QT_TR_NOOP("Add Probe"), ":tb_add_probe.png", "", "", kTool, kPointTools,
     zlACTION_WITH_PROJECT, nullptr, kNoMenu, toolSets(zlTOOL_ADD_PROBE, 4, zlMOUSE_CLICK_GEO, -1)},
    {&zlToolBar::actSelectAll, QT_TR_NOOP("Select All"), ":tb_select_sa.png", "", "", kTool, kSelectionTools,
     zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_SELECT_ALL, -1, zlMOUSE_SELECT_FIXTURE, -1, false)},
    {&zlToolBar::actUnselectAll, QT_TR_NOOP("Unselect All"), ":tb_select_ua.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_UNSELECT_ALL, -1, zlMOUSE_SELECT_FIXTURE, -1, false)},
    {&zlToolBar::actSelectIdentical, QT_TR_NOOP("Select identical"), ":tb_select_si.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_SELECT_IDENTICAL, 6, zlMOUSE_SELECT_FIXTURE, -1)},
    {&zlToolBar::actUnselectIdentical, QT_TR_NOOP("Unselect identical"), ":tb_select_ui.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_UNSELECT_IDENTICAL, 7, zlMOUSE_SELECT_FIXTURE, -1)},
    {&zlToolBar::actSelectSingle, QT_TR_NOOP("Select single"), ":tb_select_ss.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_SELECT_SINGLE, 6, zlMOUSE_SELECT_FIXTURE, -1)},
    {&zlToolBar::actUnselectSingle, QT_TR_NOOP("Unselect single"), ":tb_select_us.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_UNSELECT_SINGLE, 7, zlMOUSE_SELECT_FIXTURE, -1)},
    {&zlToolBar::actSelectQuad, QT_TR_NOOP("Select quad"), ":tb_select_sq.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_SELECT_QUAD, 6, zlMOUSE_RECT_SELECT, -1)},
    {&zlToolBar::actUnselectQuad, QT_TR_NOOP("Unselect quad"), ":tb_select_uq.png", "", "", kTool,
     kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_UNSELECT_QUAD, 7, zlMOUSE_RECT_SELECT, -1)},
    {&zlToolBar::actFinishGroup, QT_TR_NOOP("Finish group"), ":tb_select_fg.png", "",
     QT_TR_NOOP("Finish group management"), kTool, kSelectionTools, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_FINISH_GROUP, -1, zlMOUSE_SELECT_FIXTURE, -1, false)},
    {&zlToolBar::actPointExplore, QT_TR_NOOP("Point explore"), ":tb_point_explore.png", "", "", kTool,
     kNoGroup, zlACTION_WITH_PROJECT, nullptr, kNoMenu,
     toolSets(zlTOOL_POINT_EXPLORE, 5, zlMOUSE_SELECT_FIXTURE, -1)},
    kSeparator,
    {&zlToolBar::actArrangeByNumber, QT_TR_NOOP("Arrange by number"), ":tb_arrange_by_number.png", "", "",
     kShown, kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionArrangeByNumber>, kNoMenu},
    {&zlToolBar::actArrangeByGap, QT_TR_NOOP("Arrange by gap"), ":tb_arrange_by_gap.png", "", "", kShown,
     kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionArrangeByGap>, kNoMenu},
    {&zlToolBar::actArrangeByProbability, QT_TR_NOOP("Arrange by probability"), ":let_s.png", "", "", kShown,
     kNoGroup, zlACTION_ON_OPEN, zlRunsInWindow<&zlWinMain::onActionArrangeByProbability>, kNoMenu},
    kSeparator,
    {&zlToolBar::actTestFastenersGap, QT_TR_NOOP("Random gap generator"), ":tb_test_fasteners_gap.png", "",
     "", kShown, kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionTestFastenersGap>,
     kNoMenu},
    {&zlToolBar::actTestFastenersForce, QT_TR_NOOP("Random force generator"), ":tb_test_fasteners_force.png",
     "", "", kShown, kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionTestFastenersForce>,
     kNoMenu},
    kSeparator,
    {&zlToolBar::actCalculateForces, QT_TR_NOOP("Calculate forces"), ":ico_calculate_forces.png", "", "",
     kShown, kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionCalculateForces>, kNoMenu},
    {&zlToolBar::actCalculateForcesInNodes, QT_TR_NOOP("Calculate forces in nodes"),
     ":ico_calculate_forces_in_nodes.png", "", "", kShown, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionCalculateForcesInNodes>, kNoMenu},
    {&zlToolBar::actCalculatePressure, QT_TR_NOOP("Calculate pressure"), ":ico_calc_pressure.png", "", "",
     kShown, kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionCalculatePressure>, kNoMenu},
    kSeparator,
    {&zlToolBar::actCreateNewStage, QT_TR_NOOP("Create empty stage"), ":tb_copy_element.png", "", "", kShown,
     kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionCreateNewStage>, kNoMenu},
    kSeparator,

    // Actions that the window shows only in its menus.
    {&zlToolBar::actCustomize, QT_TR_NOOP("Customize"), ":ico_customize.png", "", "", 0, kNoGroup,
     zlACTION_ALWAYS, zlRunsInWindow<&zlWinMain::onActionCustomize>, zlMenuAt(zlMENU_TOOLS, 104)},
    {&zlToolBar::actReportMonitor, QT_TR_NOOP("Report monitor results"), "", "", "", 0, kNoGroup,
     zlACTION_ON_OPEN, zlRunsInWindow<&zlWinMain::onActionReportMonitor>, zlMenuAt(zlMENU_FILE, 301)},
    {&zlToolBar::actLoadGapFromBin, QT_TR_NOOP("Load Init gap from bin file"), "", "",
     QT_TR_NOOP("Load initial gap from bin file"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionLoadGapFromBin>, zlMenuAt(zlMENU_GAP, 101)},
    {&zlToolBar::actSaveGapToBin, QT_TR_NOOP("Save Init gap to bin file"), "", "",
     QT_TR_NOOP("Save initial gap to bin file"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionSaveGapToBin>, zlMenuAt(zlMENU_GAP, 201)},
    {&zlToolBar::actLoadStatisticFromBin, QT_TR_NOOP("Load statistics"), "", "",
     QT_TR_NOOP("Load statistics after verification"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionLoadStatisticFromBin>, zlMenuAt(zlMENU_GAP, 601)},
    {&zlToolBar::actLoadGapFromTxt, QT_TR_NOOP("Load Init gap from txt file"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_LIBRARY, zlRunsInWindow<&zlWinMain::onActionLoadGapFromTxt>, zlMenuAt(zlMENU_GAP, 102)},
    {&zlToolBar::actReadStgData, QT_TR_NOOP("Load Init gaps based on stg points"), "", "",
     QT_TR_NOOP("Load init gaps from stg points and interpolate it"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionReadStgData>, zlMenuAt(zlMENU_GAP, 503)},
    {&zlToolBar::actCompareGaps, QT_TR_NOOP("Compare Init gaps"), "", "",
     QT_TR_NOOP("Compare two clouds with init gaps"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionCompareGaps>, zlMenuAt(zlMENU_GAP, 401)},
    {&zlToolBar::actResetGapWithStencil, QT_TR_NOOP("Reset stg template"), "", "",
     QT_TR_NOOP("Reset Init gap with stg template"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionResetGapWithStencil>, zlMenuAt(zlMENU_GAP, 501)},
    {&zlToolBar::actSaveGapStencil, QT_TR_NOOP("Save stg template"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_LIBRARY, zlRunsInWindow<&zlWinMain::onActionSaveGapStencil>, zlMenuAt(zlMENU_GAP, 502)},
    {&zlToolBar::actSaveInitGapToFile, QT_TR_NOOP("Save Init gap to txt file"), "", "",
     QT_TR_NOOP("Save initial gap to txt files for all nets"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionSaveInitGapToFile>, zlMenuAt(zlMENU_GAP, 202)},
    {&zlToolBar::actSaveCurrentGapToFile, QT_TR_NOOP("Save current gap to txt file"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionSaveCurrentGapToFile>,
     zlMenuAt(zlMENU_GAP, 301)},
    {&zlToolBar::actSaveCloudOfGaps, QT_TR_NOOP("Save cloud of current gaps"), "", "",
     QT_TR_NOOP("Save cloud of current gaps to txt files"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionSaveCloudOfGaps>, zlMenuAt(zlMENU_GAP, 302)},
    {&zlToolBar::actTranslateGaps, QT_TR_NOOP("Export Init gaps for cluster version"), "", "", "", 0,
     kNoGroup, zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionTranslateGaps>,
     zlMenuAt(zlMENU_GAP, 701)},
    {&zlToolBar::actReadTangGap, QT_TR_NOOP("Load tangential gap in holes"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionReadTangGap>, zlMenuAt(zlMENU_GAP, 801)},
    {&zlToolBar::actGenTangGap, QT_TR_NOOP("Generate tangential gap in holes"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionGenTangGap>, zlMenuAt(zlMENU_GAP, 802)},
    {&zlToolBar::actReadBestFitPattern, QT_TR_NOOP("Read Best Fit pattern and data"), "", "",
     QT_TR_NOOP("Read a Best Fit pattern and measured data and write the Best Fit gap file"), 0, kNoGroup,
     zlACTION_WITH_LIBRARY, zlRunsInWindow<&zlWinMain::onActionReadBestFitPattern>,
     zlMenuAt(zlMENU_GAP, 901)},
    {&zlToolBar::actFillBestFitData, QT_TR_NOOP("Fill Best Fit data"), "", "",
     QT_TR_NOOP("Fill Best Fit data from the measuring tool's files"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionFillBestFitData>, zlMenuAt(zlMENU_GAP, 902)},
    {&zlToolBar::actResetGapWithBestFitData, QT_TR_NOOP("Reset Init gap with Best Fit data"), "", "",
     QT_TR_NOOP("Reset initial gaps from a Best Fit gap file"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionResetGapWithBestFitData>, zlMenuAt(zlMENU_GAP, 903)},
    {&zlToolBar::actSolidWire, QT_TR_NOOP("Solid/wire"), "", "", "", kCheckable, kNoGroup, zlACTION_ALWAYS,
     zlRunsInWindow<&zlWinMain::onActionSolidWire>, zlMenuAt(zlMENU_VIEW, 201)},
    {&zlToolBar::actLighting, QT_TR_NOOP("Light on/off"), "", "", "", kCheckable, kNoGroup, zlACTION_ALWAYS,
     zlRunsInView<&zlGlWidget::onActionLighting>, zlMenuAt(zlMENU_VIEW, 202)},
    {&zlToolBar::actLibrary, QT_TR_NOOP("Fastening library"), "", "", "", 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionLibrary>, zlMenuAt(zlMENU_FASTENING, 101)},
    {&zlToolBar::actDefaultFasteners, QT_TR_NOOP("Default fasteners"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_LIBRARY, zlRunsInWindow<&zlWinMain::onActionDefaultFasteners>,
     zlMenuAt(zlMENU_FASTENING, 102)},
    {&zlToolBar::actRemoveFastenings, QT_TR_NOOP("Remove fastenings"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_LIBRARY, zlRunsInWindow<&zlWinMain::onActionRemoveFastenings>,
     zlMenuAt(zlMENU_FASTENING, 103)},
    {&zlToolBar::actLoadForces, QT_TR_NOOP("Load force results"), "", "",
     QT_TR_NOOP("Load forces after calculation"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionLoadForces>, zlMenuAt(zlMENU_FASTENING, 301)},
    {&zlToolBar::actLoadForcesFromFile, QT_TR_NOOP("Change forces in fasteners"), "", "",
     QT_TR_NOOP("Load forces from txt file to fasteners"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionLoadForcesFromFile>, zlMenuAt(zlMENU_FASTENING, 302)},
    {&zlToolBar::actLoadForcesForDiam, QT_TR_NOOP("Load force by diameters"), "", "",
     QT_TR_NOOP("Load forces from file with loads and diameters"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionLoadForcesForDiam>, zlMenuAt(zlMENU_FASTENING, 303)},
    {&zlToolBar::actSaveCurrentFixinst, QT_TR_NOOP("Save current fastenings"), "", "",
     QT_TR_NOOP("Save currently installed fastenings to DAT file"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionSaveCurrentFixinst>, zlMenuAt(zlMENU_FASTENING, 201)},
    {&zlToolBar::actSaveCurrentSLV, QT_TR_NOOP("Save SLV file"), "", "",
     QT_TR_NOOP("Save current fastener indexes to slv file"), 0, kNoGroup, zlACTION_WITH_LIBRARY,
     zlRunsInWindow<&zlWinMain::onActionSaveCurrentSLV>, zlMenuAt(zlMENU_FASTENING, 202)},
    {&zlToolBar::actSaveScreenshot, QT_TR_NOOP("Save screenshot"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionSaveScreenshot>, zlMenuAt(zlMENU_TOOLS, 101)},
    {&zlToolBar::actSaveListOfScreenshots, QT_TR_NOOP("Save list of screenshots"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionSaveListOfScreenshots>,
     zlMenuAt(zlMENU_TOOLS, 102)},
    {&zlToolBar::actPrintPlot, QT_TR_NOOP("Plot statistics"), "", "", "", 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionPrintPlot>, zlMenuAt(zlMENU_TOOLS, 103)},
    {&zlToolBar::actExportHoleInd, QT_TR_NOOP("Export node indices for holes"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionExportHoleInd>, zlMenuAt(zlMENU_TOOLS, 301)},
    {&zlToolBar::actContactBDF, QT_TR_NOOP("Add contact MPC to bdf file"), "", "",
     QT_TR_NOOP("Add contact MPC to BDF file"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionContactBDF>, zlMenuAt(zlMENU_TOOLS, 401)},
    {&zlToolBar::actContactForces, QT_TR_NOOP("Add contact forces to bdf file"), "", "",
     QT_TR_NOOP("Add contact forces to BDF file"), 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionContactForces>, zlMenuAt(zlMENU_TOOLS, 402)},
    {&zlToolBar::actGravityLoad, QT_TR_NOOP("Load gravity"), "", "", "", 0, kNoGroup, zlACTION_WITH_PROJECT,
     zlRunsInWindow<&zlWinMain::onActionGravityLoad>, zlMenuAt(zlMENU_TOOLS, 201)},
    {&zlToolBar::actLoadGrid, QT_TR_NOOP("Load coordinate grid"), "", "", "", 0, kNoGroup,
     zlACTION_WITH_PROJECT, zlRunsInWindow<&zlWinMain::onActionLoadGrid>, zlMenuAt(zlMENU_TOOLS, 202)},
};

// The tool columns of a tool mode; kNotATool for none.
const zlToolColumns& toolColumns(int mode)
{
    // Searches the table row by row. The result refers to the table or to kNotATool, both of which
    // live as long as the program, so callers may read a column from it directly.
    for (const zlActionRow& row : kActionRows)
        if (row.member && row.tool.mode != zlTOOL_NONE && row.tool.mode == mode)
            return row.tool;
    return kNotATool;
}

} // namespace

zlToolBar::zlToolBar(zlWinMain* window) : QToolBar(window), m_window(window)
{
    setWindowTitle(tr("Main Tool Bar"));
    setObjectName(tr("Main Tool Bar"));
    setMovable(true);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setIconSize(QSize(24, 24));

    // The groups serve to show and hide tools together. They are not exclusive because a second
    // click must be able to uncheck a tool and because only one tool may be checked across all
    // three groups and "Point explore", which showToolChecks sees to.
    fixtureTools = new QActionGroup(this);
    fixtureTools->setExclusive(false);
    pointTools = new QActionGroup(this);
    pointTools->setExclusive(false);
    selectionTools = new QActionGroup(this);
    selectionTools->setExclusive(false);
    // Indexed by zlToolGroup; the null entry stands for kNoGroup, whose actions join no group.
    QActionGroup* const groups[] = {nullptr, fixtureTools, pointTools, selectionTools};

    for (const zlActionRow& row : kActionRows) {
        if (!row.member) {
            addSeparator();
            continue;
        }
        const QString text = tr(row.text);
        auto* action = new QAction(text, this);
        if (*row.icon)
            action->setIcon(QIcon(zlResourcePixmap32(QLatin1String(row.icon))));
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
        // A row without a tip shows its translated text in the status bar.
        action->setStatusTip(*row.tip ? tr(row.tip) : text);
        action->setCheckable((row.flags & kCheckable) != 0);
        action->setEnabled(zlActionEnabled(row.rule, m_flags));
        // Only the place on the bar depends on this flag. An action that is not shown is still a
        // child of the bar and still gets its rule, its slot and its menu entry.
        if (row.flags & kShown)
            QToolBar::addAction(action);
        if (groups[row.group])
            groups[row.group]->addAction(action);
        // From here on the action can be reached by its member name; code that uses such a member,
        // like the check marks set after the loop, has to come after the loop.
        this->*row.member = action;
        m_rules.append({action, row.rule});
        // Without a window the bar still builds all its actions, but none of them is bound to a
        // command.
        if (window && row.slot)
            row.slot(action, window);
        // The bar only notes the place; the entry waits in this list for whoever fills the menus.
        if (row.menu.menu != zlMENU_NONE)
            m_menuEntries.append({row.menu, action});
        if (row.tool.mode != zlTOOL_NONE) {
            // The array is indexed by tool mode and not by row, so the row order can change
            // without moving a tool's index.
            m_tools[row.tool.mode] = action;
            const int mode = row.tool.mode;
            // The signal triggered comes from a use of the action and not from setChecked, so the
            // check marks set by showToolChecks do not lead back into setToolMode. The mode is
            // captured by value because the row variable is gone when the click comes.
            connect(action, &QAction::triggered, this, [this, mode]() { setToolMode(mode); });
        }
    }

    QStringList kinds;
    // Items are added in the order of the kind numbers, so the index in the box is the result
    // kind.
    for (int k = 0; k < zlResultKindCount; ++k)
        kinds.append(zlResultKindName(k));
    m_resultType = makeCombo(this, tr("Result type"), kinds);
    addWidget(m_resultType);
    addSeparator();
    // The index in the box is stored as the scene's selection mode, so the items must stay in the
    // order of the zlSELECTION_ values.
    m_selectionMode =
        makeCombo(this, tr("Selection mode"),
                  {tr("Single"), tr("Hole group"), tr("FFE group"), tr("Probe group"), tr("Clamp group")});
    addWidget(m_selectionMode);
    addSeparator();
    m_visualizationMode =
        makeCombo(this, tr("Visualization mode"), {tr("Nodes"), tr("Holes"), tr("Empty holes")});
    addWidget(m_visualizationMode);

    zlGlWidget* view = window ? window->view() : nullptr;
    // The marks are taken from the view so that the first click switches away from what is really
    // shown; without a view both start unchecked.
    actSolidWire->setChecked(view && view->solid);
    actLighting->setChecked(view && view->lighting);

    // The undo stack must exist before the bar is made, since the connections are tried only here.
    // Each signal updates one flag and then applies all the rules again.
    if (window && window->undoStack()) {
        connect(window->undoStack(), &QUndoStack::canRedoChanged, this, [this](bool can) {
            m_flags.canRedo = can;
            applyActionFlags();
        });
        connect(window->undoStack(), &QUndoStack::canUndoChanged, this, [this](bool can) {
            m_flags.canUndo = can;
            applyActionFlags();
        });
    }
    // Matches the first item of the selection box, "Single", in which onActionSelectionMode hides
    // this group too.
    selectionTools->setVisible(false);

    // Connected only after the boxes are filled: the first item added to an empty box changes its
    // index from -1 to 0, which would run the handlers in the middle of the construction.
    connect(m_selectionMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlToolBar::onActionSelectionMode);
    connect(m_visualizationMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlToolBar::onActionVisualizationMode);
    if (window)
        connect(window, &zlWinMain::newScene, this, &zlToolBar::onNewScene);

    addSeparator();
    // Not a row of the table, because it is shown through a tool button with its own size and
    // color. Its trigger and its rule are therefore added by hand.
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
    // Without a project there is nothing to calculate: the button starts in its idle look.
    setCalcButtonState(zlCALC_CURRENT);
    // An empty widget that takes the free width, so the items before it stay together at the start
    // of the bar.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    // From now on applyActionFlags handles this action like the others; until its first call the
    // action stays disabled as set above.
    m_rules.append({m_calculate, zlACTION_WHEN_STALE});
}

zlToolBar::~zlToolBar() = default;

// The index is a tool mode; outside the range of the array the answer is null, so a caller has to
// check it.
QAction* zlToolBar::tool(int index) const
{
    if (index < 0 || index >= toolCount)
        return nullptr;
    return m_tools[index];
}

void zlToolBar::setCalcButtonState(int state)
{
    // A state outside the three table entries changes nothing, and the button keeps its last look.
    if (state < 0 || state > 2)
        return;
    // The icon goes to the action, from which the button takes it over, while the color goes to
    // the button. The tip is set last because the icon change has just replaced it.
    m_calculate->setIcon(QIcon(zlResourcePixmap32(QLatin1String(kCalcIcons[state]))));
    m_calcButton->setStyleSheet(calcButtonStyle(state));
    // The button copies its default action's tip whenever the action changes; it keeps its own.
    m_calcButton->setStatusTip(tr("Calculate Gap for current arrangement"));
}

zlActionRule zlToolBar::rule(const QAction* action) const
{
    for (const auto& entry : m_rules)
        if (entry.first == action)
            return entry.second;
    // An action that the bar does not know counts as usable at all times, even during a run.
    return zlACTION_ALWAYS;
}

// Works from its arguments alone, so the same flags give the same answer. With a project but no
// library and no run, "Export net" is enabled and "Fastening library" is not; once a run starts,
// both are disabled while "Open project" stays enabled by its rule.
bool zlActionEnabled(zlActionRule rule, const zlActionFlags& flags, bool redo)
{
    // Comes before the switch so that a run overrides the project, library and undo flags without
    // changing them; when it ends, the former state comes back by itself.
    if (flags.running && rule != zlACTION_ALWAYS)
        return false;
    switch (rule) {
    case zlACTION_ALWAYS:
        return true;
    case zlACTION_WITH_PROJECT:
    case zlACTION_ON_OPEN:
        return flags.project;
    case zlACTION_WITH_LIBRARY:
        return flags.library;
    case zlACTION_BY_UNDO_STACK:
        // Undo and redo share one rule, so the caller has to say which of the two it asks about.
        return redo ? flags.canRedo : flags.canUndo;
    case zlACTION_WHEN_STALE:
        // Calculate needs a project as well as stale results: with current results there is
        // nothing to compute.
        return flags.project && flags.resultsStale;
    }
    // Reached only with a value that is none of the rules above; such an action stays disabled.
    return false;
}

bool zlToolBar::sceneNeedsCalculation() const
{
    const zlNetScene* s = m_window ? m_window->scene() : nullptr;
    // No window or no scene counts as nothing to calculate.
    return s && s->calculationNeeded;
}

void zlToolBar::followCalculationNeeded()
{
    // Compares with the value last applied, so repeated calls without a change cost one comparison
    // and do not walk the rules.
    if (sceneNeedsCalculation() != m_flags.resultsStale)
        applyActionFlags();
}

void zlToolBar::applyActionFlags()
{
    // Read anew from the scene on each pass, so no caller has to set this flag, and Calculate
    // cannot be left on an old value by a change of another flag.
    m_flags.resultsStale = sceneNeedsCalculation();
    // Redo is told apart by its pointer. For the other rules the extra argument has no effect.
    for (const auto& entry : qAsConst(m_rules))
        entry.first->setEnabled(zlActionEnabled(entry.second, m_flags, entry.first == actRedo));
    // The boxes are not actions and have no rule, so the condition of a project without a run is
    // repeated for them here.
    const bool combos = m_flags.project && !m_flags.running;
    m_resultType->setEnabled(combos);
    m_selectionMode->setEnabled(combos);
    m_visualizationMode->setEnabled(combos);
}

void zlToolBar::setRunning(bool running)
{
    // The window's run lock calls this with true at the start of a run and with false at its end.
    // The lock also disables the bar as a whole, while this reaches the same actions where the
    // menus show them.
    m_flags.running = running;
    applyActionFlags();
}

void zlToolBar::onNewScene()
{
    // Only the project flag is raised. The actions that need the library wait for
    // enableLibraryActions, so a scene whose library did not load does not offer them.
    m_flags.project = true;
    applyActionFlags();
    // The new scene brings its own tool mode, so marks left from the one before must be replaced.
    showToolChecks();
}

void zlToolBar::enableLibraryActions()
{
    m_flags.library = true;
    applyActionFlags();
}

void zlToolBar::disableSceneActions()
{
    // Both flags fall together because the library belongs to the project. The undo flags are left
    // alone: they follow the signals of the stack.
    m_flags.project = false;
    m_flags.library = false;
    applyActionFlags();
}

// Works as a switch: a click on the active tool turns it off, a click on another one replaces it.
// With "Add Rivet" active, "Add Rivet" again leaves no tool, the arrow cursor and the default
// mouse mode, whereas "Add Clamp" takes over with its own cursor and mouse mode. Calling it with
// zlTOOL_NONE turns off whatever is active.
void zlToolBar::setToolMode(int t)
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s || t < zlTOOL_NONE || t >= toolCount)
        return;
    const bool activated = s->toolMode == zlTOOL_NONE || s->toolMode != t;
    s->toolMode = activated ? t : zlTOOL_NONE;
    // Must follow the change of the scene's mode, from which the marks are derived. It also
    // overrides the check that the click itself has just toggled on the action.
    showToolChecks();
    // The arrow is set first in every case, so a tool being switched off leaves no cursor of its
    // own behind.
    m_window->setQmzCursor(-1);
    if (s->infoLabel)
        s->infoLabel->hide();
    if (activated && t != zlTOOL_NONE)
        m_window->setQmzCursor(toolColumns(t).cursor);

    // Pushing applies the command, whose selection mode comes back through the host.
    if ((t == zlTOOL_SELECT_ALL || t == zlTOOL_UNSELECT_ALL) && s->selectionMode != zlSELECTION_SINGLE) {
        // The test above looks at the tool and not at whether it was switched on, so each further
        // click on "Select All" selects again. An empty group pushes nothing, which keeps steps
        // without effect out of the undo list. The stack owns the command once it is pushed.
        const QVector<int> indices = s->selectionGroupIndices(s->selectionMode);
        if (!indices.isEmpty())
            m_window->undoStack()->push(
                new zlCommandSelectSet(indices, s->selectionMode, t == zlTOOL_SELECT_ALL));
    }
    // Set last, after a possible push, so the view ends with the mouse mode of this click.
    if (zlGlWidget* view = m_window->view())
        view->mouseClickMode = activated ? toolColumns(t).mouse : kNotATool.mouse;
}

int zlToolBar::checkedToolIndex() const
{
    const zlNetScene* s = m_window ? m_window->scene() : nullptr;
    // With a scene its tool mode decides and the marks are not consulted. "Select All" as the
    // active mode yields zlTOOL_NONE here, because its columns say that it is never shown checked.
    if (s)
        return toolColumns(s->toolMode).shownChecked ? s->toolMode : zlTOOL_NONE;
    // Without a scene no tool is active; only a check set by hand can show.
    for (int i = 0; i < toolCount; ++i)
        if (m_tools[i]->isChecked())
            return i;
    return zlTOOL_NONE;
}

void zlToolBar::showToolChecks()
{
    const int checked = checkedToolIndex();
    // Goes over all tools, so setting the one mark and clearing the others is a single pass,
    // whatever was checked before.
    for (int i = 0; i < toolCount; ++i)
        m_tools[i]->setChecked(i == checked);
}

// "Add Rivet" gives zlTermRivet. Clamp, probe and selection tools give -1, as does a mode that has
// no row, so a caller must not use the result as a type before checking it.
int zlToolBar::fixtureKind(int tool)
{
    return toolColumns(tool).fixture;
}

void zlToolBar::onActionSelectionMode(int mode)
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s)
        return;
    // Stored before the box is touched, so that the nested call caused by setCurrentIndex already
    // finds the new mode. That call sets the same index again, which emits no signal, and the
    // recursion ends.
    s->selectionMode = mode;
    // A changed index comes back here once through currentIndexChanged.
    m_selectionMode->setCurrentIndex(mode);
    // "Single" shows the fixture and point tools, "Hole group" the fixture and selection tools,
    // and the remaining group modes the selection tools alone.
    fixtureTools->setVisible(mode == zlSELECTION_SINGLE || mode == zlSELECTION_HOLE_GROUP);
    pointTools->setVisible(mode == zlSELECTION_SINGLE);
    selectionTools->setVisible(mode != zlSELECTION_SINGLE);
    if (mode != zlSELECTION_SINGLE) {
        // A selection tool in this range stays active when the user moves from one group mode to
        // another. The test relies on the numeric order of the tool constants, so a constant
        // inserted between the two ends would be kept as well.
        if (s->toolMode >= zlTOOL_SELECT_SINGLE && s->toolMode <= zlTOOL_UNSELECT_QUAD)
            return;
        m_window->setQmzCursor(-1);
    }
    // Reached in "Single" mode or with a tool outside that range: the tool is dropped, since its
    // button may just have been hidden and could no longer be used to turn it off.
    setToolMode(zlTOOL_NONE);
}

void zlToolBar::onActionVisualizationMode(int mode)
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s)
        return;
    // The call below carries no argument, so the mode has to be in the scene before the host is
    // asked to calculate.
    s->visualizationMode = mode;
    zlCurrentHost()->calculate();
}

// The program's one main window: the 3D view, the two tool bars, the menus, the status bar with
// the colour-scale range fields, the undo stack, the script manager and the action journal. It is
// the host of the lower layers (progress, repaint, messages, the Calculate button).
#pragma once

#include "foundation/host.h"
#include "script/script_journal.h"

#include <QCursor>
#include <QMainWindow>
#include <QSet>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QDialog;
class QIODevice;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QProgressDialog;
class QSplashScreen;
class QUndoStack;
class zlChosenPath;
class zlGlWidget;
class zlLeftToolBar;
class zlNetScene;
class zlQMZScriptManager;
class zlSceneCalls;
class zlToolBar;
class zlWinWork;
struct zlV3d;
class zlThroughConnectionTerm;
class zlHoleTerm;

// Index into the window's cursor table; -1 is the standard arrow.
using zlCursorType = int;

// The key under which the recent list keeps a project file: its canonical path, or the cleaned
// absolute path of a file that does not exist.
QString zlRecentFileKey(const QString& path);
// The recent list's names of the files: each path's last components, as many as it takes for no
// other path of the list to end the same way.
QStringList zlRecentFileLabels(const QStringList& paths);

class zlWinMain : public QMainWindow, public zlHost
{
    Q_OBJECT
  public:
    static constexpr int cursorCount = 8;
    static constexpr int recentFileCount = 4;

    // Every member empty; registers the window as the process-wide main window.
    explicit zlWinMain(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~zlWinMain() override;
    zlWinMain(const zlWinMain&) = delete;
    zlWinMain& operator=(const zlWinMain&) = delete;

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    // Builds the user interface and installs the window as the host; called once after the
    // constructor.
    void initUi();

    // The process-wide main window; null before the constructor and after the destructor.
    static zlWinMain* instance();

    // --- Calculate, progress and the ranges of computed results (win_main_calculate.cpp) ---
    // The progress protocol for any long operation: kind 0 start, 1 stop, 2 set the bar to the
    // value (0..255); a changed bar is drawn and pending events other than user input run, at most
    // once every progressRefreshInterval ms. Other kinds do nothing. Nothing without a window.
    static void progressCallback(int kind, int value);
    // The shortest time between two drawings of the progress bar, in ms (about 20 a second).
    static constexpr int progressRefreshInterval = 50;
    // Drawings of the progress bar since the program started.
    static int progressRefreshCount;
    // The clock of the progress bar's drawings, in ms; replaceable for tests.
    static qint64 (*progressClock)();
    // The same without the repaint.
    static void progressCallbackNoRepaint(int kind, int value);
    // Repaints the widget at once and processes pending events other than user input for up to
    // 50 ms.
    static void forceRepaint(QWidget* widget);
    // Forced repaints of a shown widget since the program started.
    static int forcedRepaintCount;
    // The "Error log" box with the text of a calculation or arrangement error code.
    static void showErrorLog(int code);

    // --- Force results (force_actions.cpp) ---
    // Reads (hole index, value at column) pairs from force lines; false after a format error.
    static bool parseForceLine(const QStringList& lines, int column, QVector<int>& indices,
                               QVector<float>& values);

    QString tempPath() const { return m_tempPath; }
    // Replaces the temporary folder; the log file is not started anew here.
    void setTempPath(const QString& folder) { m_tempPath = folder; }
    QString projectFileName() const { return m_projectFileName; }

    zlGlWidget* view() const { return m_view; }

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    // The view's scene; null while no project is open.
    zlNetScene* scene() const;
    QUndoStack* undoStack() const { return m_undoStack; }
    zlQMZScriptManager* scriptManager() const { return m_scriptManager; }
    zlScriptJournal& journal() { return m_journal; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QLineEdit* minField() const { return m_minField; }
    QLineEdit* maxField() const { return m_maxField; }
    QLineEdit* boundField() const { return m_boundField; }
    // The status bar's line of what the last save or computation did.
    QLabel* statusLine() const { return m_statusLine; }
    QSplashScreen* splashScreen() const { return m_splash; }
    const QVector<QAction*>& recentFileActions() const { return m_recentActions; }
    QAction* recentSeparator() const { return m_recentSeparator; }
    // The cursor of a table index; the arrow for -1 and indices outside the table.
    QCursor tableCursor(zlCursorType index) const;
    QAction* workspaceAction() const { return m_actWorkspace; }
    QAction* statusBarAction() const { return m_actStatusBar; }
    QAction* rangeAction() const { return m_actRange; }
    QAction* mainToolBarAction() const { return m_actMainToolBar; }
    QAction* viewToolBarAction() const { return m_actViewToolBar; }
    // The workspace dock with the trees of the open project.
    zlWinWork* workspace() const { return m_work; }

    // Shows the recent projects of the settings store, at most four, newest first.
    void updateRecentFileActions();

    // --- Display and view actions (win_main_display.cpp) ---
    // Range fields: the global and local ranges of the result type, and a given range.
    void updateGlobalRange();
    void updateLocalRange();

    // --- Calculate, progress and the ranges of computed results (win_main_calculate.cpp) ---
    void updateUserRange(float min, float max);

    // Whether a Calculate run failed since the last clear; the command runner reads it after
    // each command, whatever road ran the calculation.
    bool calculationFailed() const { return m_calculationFailed; }
    void clearCalculationFailed() { m_calculationFailed = false; }

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    // Replaces the scene calls of the Calculate action (tests record them).
    void setSceneCalls(std::unique_ptr<zlSceneCalls> calls);
    zlSceneCalls& sceneCalls() const { return *m_sceneCalls; }

    // --- Opening, closing and saving a project (win_main_project.cpp) ---
    // Installs a scene in the view (which owns it) and the script manager, deleting the one before,
    // and empties the undo stack. Without a scene the actions that need a project are disabled; a
    // new scene's actions are enabled when its open is complete (newScene).
    void replaceScene(std::unique_ptr<zlNetScene> next);
    // The open core: a new scene read from the project file, installed and shown. 0, 20 (glyph
    // models or fastening library), 28 (action journal) or the project reader's status code.
    int loadProject(const QString& path);
    // The open of a running script; true when a project is open afterwards.
    bool openProjectFromScript(const QString& path) override;
    // The one question of Open, a recent entry, Close and Exit before they replace or close the
    // project, asked only while it differs from its files: "Save changes to <file> in <folder>?".
    // Save saves it in place (under a name chosen in the file dialog when it was never saved),
    // Don't save goes on, Cancel stops. True when the action goes on; false after Cancel, after a
    // save that failed or was cancelled and while a run works on the project, which then stays
    // open as it was, changes and all.
    bool askToSaveChanges();
    // Whether the open project's fasteners, stages, gaps or settings may differ from what its
    // files hold: a change since the open or the last save, through the undo stack or not.
    bool projectDiffersFromFiles() const;
    // What to do with a save refused because something else stands at the project's name since
    // (why: what stands there): Save As..., Replace their save, or Cancel, the default (also
    // Escape), which keeps the work in the window. Where the save cannot replace what stands there
    // (not replaceable: a folder, a file the user may not write) only Save As... or Cancel.
    enum ReplaceAnswer { REPLACE_SAVE_AS = 0, REPLACE_THEIRS = 1, REPLACE_CANCEL = 2 };
    ReplaceAnswer askToReplaceTheirSave(const QString& why, bool replaceable);
    // Ends the process once the window's close was accepted; tests replace it.
    std::function<void(int)> endProcess;

    QString exportFolder;
    QString gapFolder;
    QString bdfFolder;
    // The solver setting of the thread count: set from OMP_NUM_THREADS by the constructor (1 when
    // it is not set) and by the settings page; a run reads it where it starts (solverThreads).
    int solverThreadCount = 1;

    // --- zlHost (win_main_host.cpp) ---
    void progress(zlProgressKind kind, int value) override;
    // The forced repaint (events are processed); it hides QWidget::repaint for calls through a
    // zlWinMain, so a plain repaint of the window is written QWidget::repaint().
    void repaint() override;
    void showMessage(zlMessageKind kind, const QString& title, const QString& text) override;
    // The box of a wait for another process that holds the project: shown after half a second,
    // its label the holder's words, its Cancel gives the wait up.
    bool waitForHolder(const QString& holder, int waitedMs) override;
    QString waitGivenUp(int waitedMs) override;
    void waitForHolderOver() override;
    bool question(const QString& title, const QString& text, bool defaultAnswer) override;
    int choice(const QString& title, const QString& text, const QStringList& answers, int defaultAnswer,
               zlChoiceKind kind, const QString& informative, const QString& detailed) override;
    // The box with Save, Don't save and Cancel (the default Save, Escape Cancel).
    zlSaveAnswer askToSave(const QString& title, const QString& text) override;
    void errorLog(const QString& text) override;
    void setCalculateState(zlCalcButtonState state) override;
    // The one keeper of a change of the project outside the undo stack (see zlHost).
    void projectChanged() override;
    // The main tool bar's selection mode slot.
    void setSelectionMode(int mode) override;
    QString projectFolder() const override { return m_projectFolder; }
    bool calculate() override;
    QString askOpenFileName(const QString& title, const QString& folder, const QString& filter) override;
    QStringList askOpenFileNames(const QString& title, const QString& folder, const QString& filter) override;
    QString askSaveFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString askFolderName(const QString& title, const QString& folder) override;
    int getInt(const QString& title, const QString& label, int value, int minValue, int maxValue,
               bool* ok) override;
    double getDouble(const QString& title, const QString& label, double value, double minValue,
                     double maxValue, int decimals, bool* ok) override;
    QString getItem(const QString& title, const QString& label, const QStringList& items, int current,
                    bool* ok) override;
    QColor getColor(const QColor& initial, const QString& title, bool* ok) override;
    QString tempFolder() const override { return m_tempPath; }
    int solverThreads() const override { return solverThreadCount; }

    // --- Workspace trees and monitor points (win_main_workspace.cpp) ---
    // The workspace's trees and its monitor check states (win_main_workspace.cpp).
    void rebuildTree(zlTreeKind kind) override;
    bool monitorComponentChecked(int kind, int component) const override;
    bool monitorPointChecked(int index) const override;
    bool monitorItemChecked(int kind, int item) const override;

    // --- Histogram of hole forces (hole_force_histogram.cpp) ---
    // The histogram of the forces that a run over gap samples wrote for the hole, titled with the
    // fastener when it is 0 or more; nothing without the hole's force file (hole_force_histogram.cpp).
    void showHoleForceHistogram(int hole, int fastener, const QColor& colour);

    // --- The window during a long run (run_lock.cpp) ---
    // A long run started or ended (a zlHost call): while one is in progress the menus, tool bars,
    // workspace and view take no input, so nothing changes or replaces the project under it;
    // with stopDisplay a progress display with Stop is shown when there is a user.
    void runStateChanged(bool running, bool stopDisplay) override;
    // Locks or frees the window's input as zlRunInProgress says.
    void applyRunLock();
    // The Stop display of the run in progress; null when none is shown.
    QDialog* runStopDisplay() const { return m_runStopDisplay; }
    // The box of the wait for another process that holds the project, while one is shown.
    QProgressDialog* holderWaitBox() const { return m_holderWait; }

    // --- Fixture editing from the window (fixture_editing.cpp) ---
    // Edits the hole or fixture of a pick id (below the scene's fixturePickBase() a hole index,
    // else that base + a fixture position) in the Single selection mode with no placing tool.
    void editFixtureOfHole(int n);
    // The single-term dialog of the term's type run on the term, which the caller owns and the
    // dialog changes in place; its result code, 0 for a type without a dialog.
    int editTermDialog(zlThroughConnectionTerm* term);
    // The hole dialog on one hole; its result code and changed-field mask; -1, the mask as it
    // was, without a scene.
    int editHole(zlHoleTerm* hole, int& mask);
    // The set dialog of the first term's type on the terms, its result pushed as one command.
    void editTermsOfSet(const QList<zlThroughConnectionTerm*>& terms);
    // The library fixture of the kind for the selected holes; -1 for fasteners, which take each
    // hole's default fastener. False when nothing was chosen.
    bool selectFixtureForHoles(int& libIndex, int kind);
    // The library fixture of the kind for hole h (a negative h: no hole).
    bool selectFixtureForHoles2(int hole, int& libIndex, int kind);
    // True when the first count listed holes have default fasteners (ask false), or the whole
    // table is complete (ask true), after the default-fastener dialog when it was not.
    bool ensureDefaultFasteners(const QVector<int>& holes, int count, bool ask);
    // The default-fastener dialog; true once it has ended, false without a dialog in a batch run.
    bool assignDefaultFasteners() override;

  signals:
    void newScene();
    void sceneChanged();

  public slots:
    // --- Opening, closing and saving a project (win_main_project.cpp) ---
    // Opens a project by name and computes it; true when it is open and computed.
    bool onActionOpenProject(const QString& fileName);
    // The Open action: a project chosen in the file dialog.
    void onActionOpenProject();
    // The recent-file entries: opens the project the sending entry names.
    void onOpenRecentFile();
    void onActionCloseProject();

    // --- Settings dialog (win_main_customize.cpp) ---
    // The "Customize" settings dialog, run modally and deleted when it returns (win_main_customize.cpp).
    void onActionCustomize();

    // --- Opening, closing and saving a project (win_main_project.cpp) ---
    // Saves in place after a question; true when the project was saved.
    bool onActionSaveProject();
    // Saves under a name chosen in the file dialog; true when the project was saved.
    bool onActionSaveProjectAs();

    // --- Calculate, progress and the ranges of computed results (win_main_calculate.cpp) ---
    // Computes the current stage and refreshes the result display; false without a project or
    // when the computation failed.
    bool onActionCalculate();

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    void onStatusBarVis(bool visible);

    // --- Display and view actions (win_main_display.cpp) ---
    void onGapScaleVis(bool visible);

    // --- Fastening files and commands (win_main_fastenings.cpp) ---
    // Installs the fastenings of a file (the "-install" line); false, with a message, when no
    // project is open, the file cannot be read or not all of it was installed.
    bool onActionLoadFastenings(const zlChosenPath& fileName);
    // Appends the holes' positions, gaps and forces to a file and the gaps of every contact point
    // and the nodes' normal displacements to its two side files; false, with a message, when no
    // project is open or a table cannot be written.
    bool onActionSaveData(const zlChosenPath& fileName);
    // The fastening actions; each does nothing while no project is open.
    void onActionLoadFastenings();
    void onActionLoadFasteningsForOrder();
    void onActionRunFastCommand();
    void onActionSaveFastInExcel();
    void onActionSaveCurrentFixinst();
    void onActionSaveCurrentSLV();
    void onActionRemoveFastenings();

    // --- Force results (force_actions.cpp) ---
    // The force loaders and computations (force_actions.cpp); nothing while no project is open.
    void onActionLoadForces();
    void onActionLoadForcesFromFile();
    void onActionLoadForcesForDiam();
    void onActionCalculateForces();
    void onActionCalculateForcesInNodes();
    void onActionCalculatePressure();

    // --- Comparison of gaps (gap_comparison.cpp) ---
    // Two folders of gap samples compared into the test folder's log (gap_comparison.cpp).
    void onActionCompareGaps();

    // --- Best-fit patterns and data (best_fit_actions.cpp) ---
    // The best-fit actions (best_fit_actions.cpp), reached by name: no tool-bar row holds them.
    void onActionReadBestFitPattern();
    void onActionFillBestFitData();
    void onActionResetGapWithBestFitData();

    // --- Stencils and stg data (stencil_actions.cpp) ---
    // Gaps at stg points and stencil files (stencil_actions.cpp).
    void onActionReadStgData();
    void onActionSaveGapStencil();
    void onActionResetGapWithStencil();

    // --- Arrangement launchers (arrange_launchers.cpp) ---
    // The arrangement dialogs (arrange_launchers.cpp): after the default-fastener check, the
    // dialog runs modally and the window is repainted.
    void onActionArrangeByNumber();
    void onActionArrangeByGap();
    // With a project open: the dialog of the arrangement by probability.
    void onActionArrangeByProbability();

    // --- Gap files and clouds of gaps (gap_file_actions.cpp) ---
    // Gap net text files, gap sample files, statistics, the cloud of computed gaps, the translated
    // gap file and the hole shifts (gap_file_actions.cpp); all but onActionGenTangGap do nothing
    // while no project is open.
    void onActionLoadGapFromTxt();
    void onActionSaveInitGapToFile();
    void onActionSaveCurrentGapToFile();
    void onActionLoadGapFromBin();
    void onActionSaveGapToBin();
    void onActionLoadStatisticFromBin();
    void onActionSaveCloudOfGaps();
    void onActionTranslateGaps();
    void onActionReadTangGap();
    // The hole-shift generator dialog, run modally over the window.
    void onActionGenTangGap();
    zlToolBar* getHorToolBar() const { return m_mainToolBar; }
    zlLeftToolBar* getVertToolBar() const { return m_viewToolBar; }

    // --- Calculate, progress and the ranges of computed results (win_main_calculate.cpp) ---
    void onLoadingStart();
    void onLoadingStop();
    void onLoadingSet(int value);

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    void setQmzCursor(zlCursorType index);
    // The intro timer: closes the splash screen, shows the window and restores its layout.
    void onSignalTimerIntro();
    // Shows the window with its stored geometry and layout at once, without the splash screen;
    // the intro timer then does nothing.
    void showNow();

    // --- Display and view actions (win_main_display.cpp) ---
    // Part textures: none, rainbow, binary (the last two compute); the three actions act as one
    // radio group.
    void onActionNoTexture();
    void onActionTextureRainbow();
    void onActionTextureBinary();
    // Shows or hides the result balls, computes and takes the balls into the view's box.
    void onActionBallsRainbow();
    // The "Result type" entry: the scene's result kind, its display and its range fields.
    void onActionVisualizeDisplacementIndex(int index);
    // Colour-scale range modes; the three actions act as one radio group.
    void onActionGlobalScale();
    void onActionLocalScale();
    void onActionUserScale();
    // Editing finished in the Min, Max or Bound field.
    void onFinishEditMin();
    void onFinishEditMax();
    void onFinishEditBound();
    void onActionSolidWire();
    void onActionSeparateJunction();
    // "Camera rotate" or "Camera pan".
    void onActionGroupMouseTrig(QAction* action);
    // One of the seven camera directions.
    void onActionGroupCamOrientation(QAction* action);
    void onActionZoomFit();
    void onActionChangeProjection();
    // Camera files "*.cam"; the argument is not used.
    void onTriggeredCameraSave(bool checked);
    void onTriggeredCameraLoad(bool checked);
    void onActionSaveScreenshot();
    void onActionUndo();
    void onActionRedo();
    // Appends the stage "EmptyStage".
    void onActionCreateNewStage();
    void onResetHoleNormals();
    void onShowHoleNormals();
    void onShowNetNormals();
    // Removes every marker of the scene's indicator views.
    void onHideAllTestView();

    // --- Workspace trees and monitor points (win_main_workspace.cpp) ---
    // Refreshes the workspace's monitor values and inverts the monitor point check states.
    void onInversShowMP();

    // --- Rectangle selection (win_main_selection.cpp) ---
    // A rectangle dragged in the view (window corners): the holes or fixtures of the selection
    // mode in it are selected (tool mode 12) or unselected (13) by one undoable command.
    void onSelectRect(float x1, float y1, float x2, float y2);
    // --- Picks in the 3D view (view_picks.cpp); pick ids below the scene's fixturePickBase()
    // are holes, the others fixtures of the current stage ---
    // Highlights what the mouse is over and, in a group mode, the selection it belongs to.
    void onHighlightHole(int n);
    // A left click: selects by the selection tools, installs by the fixture tools, or opens the
    // edit dialog of what was clicked.
    void onSelectHole(int n);
    // A right click on a fastener: the force histogram of its hole.
    void onSelectFast(int n);
    // A click on the geometry: a clamp or probe at the nearest net node of the hit part, or the
    // point read-out of the displayed result.
    void onClickGeo(zlV3d& point, zlV3d& ray);

    // --- Nastran exports, points, grid and the binary model (nastran_exports.cpp,
    // point_actions.cpp, binary_model_export.cpp) ---
    // The calculation nets as ".net" files; the chosen file's folder becomes exportFolder.
    void onActionExportNet();
    // The contact zone under a ".jac" name and its contact deck beside it as ".ntc".
    void onActionExportContact();
    // The node id pairs of every hole's complex node in the active net, on one line.
    void onActionExportHoleInd();
    // The chosen deck merged with the contact forces ("_contForce.bdf") or the contact
    // constraints ("_contact.bdf"), each ending with ENDDATA; the deck's folder becomes bdfFolder.
    // A deck the bulk-data reader cannot read is refused: nothing is written.
    void onActionContactForces();
    void onActionContactBDF();
    // The gravity list of the current stage.
    void onActionGravityLoad();
    // Points of a ".xyz" file projected onto the outside-solver model and written to the
    // project's "projections.dat"; no action reaches it, only the meta-object.
    void onActionLoadPoints();
    // The coordinate grid of a file; its name is kept also when it does not read.
    void onActionLoadGrid();
    // The part to leave out of an analysis, asked only with more than two parts; -1 for none.
    int chooseExcludedPartDlg();
    // The active net's contact problems, holes, drills and complex-node constraints as binary
    // files and hole lists in a chosen folder.
    void onActionExportBinModel();

    // --- Dialog launchers (dialog_launchers.cpp): each dialog runs modally over the window,
    // followed by a forced repaint ---
    void onActionTestFastenersGap();
    void onActionTestFastenersForce();
    void onActionDefaultFasteners();
    // The scale settings page alone, and the rigid-motion dialog; reached by keys, no action.
    void onActionEditBalls();
    void onRigidMotionRemove();
    // The monitor report into a file chosen in the save dialog; nothing without a project.
    void onActionReportMonitor();
    // The user manual beside the program, handed to the desktop; nothing when it is missing
    // or in a batch run.
    void onHelpTopics();
    void onAbout();
    // The statistics plot dialog.
    void onActionPrintPlot();
    // Screenshots of every gap sample of a chosen folder (start "gaps_TEST" when it exists).
    void onActionSaveListOfScreenshots();

    // --- Fastening library editor (library_action.cpp) ---
    // Runs the library editor over the window, then repaints the window.
    void onActionLibrary();

    // The window's copy of the camera's perspective flag.
    bool perspective() const { return m_perspective; }

  protected:
    // --- Display and view actions (win_main_display.cpp) ---
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // --- Opening, closing and saving a project (win_main_project.cpp) ---
    // Asks to save a changed project; stores the window geometry and layout and ends the process when
    // it goes on, else the window stays open.
    void closeEvent(QCloseEvent* event) override;

  private:
    // replaceScene without the actions: an open clears the view while it reads, and an open that
    // fails after the read keeps the enabling it had.
    void installScene(std::unique_ptr<zlNetScene> next);
    // Empties the undo stack: the state the project is in becomes the stack's bottom, and results
    // current there stay current.
    void clearUndoStack();
    // The state of the project the undo stack stands at (zlUndoStateOf).
    uint64_t undoState() const;
    // After the stack moved (a command, an Undo or a Redo): results that are those of the state it
    // reached are current again, and the Calculate button says so.
    void followUndoState();
    // The one path of Save and Save As: the scene saved in the mode (zlNetScene::SaveMode) under
    // the wait cursor, a failure in a box, and the undo stack cleared after a save of the project
    // (a Save As writes a copy: the project still differs from its own files). A project file that
    // another saved since is replaced only on the user's word (askToReplaceTheirSave).
    bool saveProjectTo(zlNetScene& s, const QString& path, int mode);
    // The window without a project: its own title, the range fields as at start and the Calculate
    // button idle.
    void showNoProject();

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    void buildMenus();

    // --- Display and view actions (win_main_display.cpp) ---
    // Connects the result-type box and the range fields.
    void connectDisplayFields();
    // The range field of a finished edit: 0 Min, 1 Max, 2 Bound.
    void finishRangeEdit(int field);
    // The result kinds 14 and 15 show balls with their own range, written into the fields.
    void showForceOrDistanceRange(int kind);
    // Checks the action of a range mode (zlRANGE_…), enables the fields that mode edits and sets
    // it; the scene when its result kind takes the range fields after Calculate, null when there
    // is no scene or the kind's own range was shown.
    zlNetScene* enterRangeMode(int mode);

    // --- Calculate, progress and the ranges of computed results (win_main_calculate.cpp) ---
    // Results of a kind in the user scale whose range the user did not type: the kind's user
    // range becomes the range of the values shown; the first fit of a project also shows the
    // legend and fits the view beside it.
    void fitUserRangeToResults(zlNetScene& s, int kind);
    // Brings the result display (textures or balls, range fields, legend, monitor values, view)
    // up to the scene's present results; computes nothing and leaves the Calculate button as it is.
    void showResults(zlNetScene& s, bool fitRange);
    // The scene's computation and save of its nets; where its results were out of date, the
    // status bar says what was computed, or that the computation failed. True when it succeeded.
    bool computeAndTell(zlNetScene& s);
    // The status bar's line of a computation of the scene's current stage, done or failed.
    void tellComputation(const zlNetScene& s, bool computed);
    // After a long run: the picture shows the state the run left (its computed results, or the
    // initial gaps it put back, with Calculate asked for).
    void showStateAfterRun();

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    void buildStatusBar();
    // The status bar's line of what the last save or computation did, until the next one.
    void showStatusLine(const QString& text);

    // --- Arrangement launchers (arrange_launchers.cpp) ---
    // True when every hole has a default fastener, after the default-fastener dialog when one
    // lacks it; else the "Error" box.
    bool arrangeFastenersReady();

    // --- zlHost (win_main_host.cpp) ---
    bool interactive() const;

    // --- Nastran exports (nastran_exports.cpp) ---
    QString mergeDeck(const QString& suffix, const QStringList& stopWords,
                      const std::function<bool(QIODevice&)>& append);

    // --- Building the window: menus, status bar, recent files, cursors (win_main.cpp) ---
    void showWithStoredLayout();

    zlGlWidget* m_view = nullptr;
    zlWinWork* m_work = nullptr;
    QDialog* m_runStopDisplay = nullptr;     // a child of the window
    QProgressDialog* m_holderWait = nullptr; // the box of a wait for another process; a child too
    zlToolBar* m_mainToolBar = nullptr;
    zlLeftToolBar* m_viewToolBar = nullptr;
    QAction* m_actWorkspace = nullptr;
    QAction* m_actStatusBar = nullptr;
    QAction* m_actRange = nullptr;
    QAction* m_actMainToolBar = nullptr;
    QAction* m_actViewToolBar = nullptr;
    QVector<QAction*> m_recentActions;
    QAction* m_recentSeparator = nullptr;
    QSplashScreen* m_splash = nullptr;
    QLineEdit* m_minField = nullptr;
    QLineEdit* m_maxField = nullptr;
    QLineEdit* m_boundField = nullptr;
    QLabel* m_scalePicture = nullptr;
    QLabel* m_boundCaption = nullptr;
    QLabel* m_statusLine = nullptr;
    QProgressBar* m_progressBar = nullptr;
    // Something a save writes changed outside the undo stack since the project was read or saved
    // (a fastening file, a hole list, gaps or stages loaded, a stage copied or renamed, the library
    // edited): its files no longer hold it. Set by projectChanged alone; an open and a save that
    // succeeded clear it.
    bool m_changedOutsideStack = false;
    bool m_rangeFieldsBusy = false;
    QIcon* m_icon = nullptr;
    QVector<QCursor*> m_cursors;
    QUndoStack* m_undoStack = nullptr;
    QString m_projectFolder;
    QString m_tempPath;
    QString m_projectFileName;
    zlScriptJournal m_journal;
    zlQMZScriptManager* m_scriptManager = nullptr;
    std::unique_ptr<zlSceneCalls> m_sceneCalls;
    bool m_calculationFailed = false;
    // The states of the undo stack (undoState) whose results the scene holds: the one computed and
    // those reached from it by commands that ask for no calculation. Emptied by every change of
    // the scene outside the stack that asks for one.
    QSet<uint64_t> m_statesComputed;
    uint64_t m_stackBottom = 0;
    bool m_perspective = false;
    // Bit k: the user range of result kind k was set by the user since the project was opened
    // (typed, or changed from what the program fitted), and is kept; all bits while no project
    // was opened. A range the program fitted is fitted again to every later result.
    unsigned m_userRangesTyped = ~0u;
    // Bit k: the program fitted the user range of kind k, to m_fittedRanges[k] (minimum, maximum).
    unsigned m_userRangesFitted = 0;
    float m_fittedRanges[16][2] = {};
    // A picture refresh after a run is queued.
    bool m_afterRunQueued = false;
};

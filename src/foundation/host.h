// The seam through which lower layers reach what only the main window has: progress, forced
// repaint, message boxes and questions, the error-log box, the calculate-button state and the
// project folder. With no window the default host shows nothing and never blocks.
#pragma once

#include "foundation/chosen_path.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class zlProjectFolder;

enum zlMessageKind { zlMESSAGE_INFO = 0, zlMESSAGE_WARNING = 1, zlMESSAGE_CRITICAL = 2 };

// The icon of a box with named answers.
enum zlChoiceKind { zlCHOICE_QUESTION = 0, zlCHOICE_WARNING = 1 };

// The answers to the question whether to save a changed project before an action that would
// lose its changes.
enum zlSaveAnswer { zlSAVE_ANSWER_SAVE = 0, zlSAVE_ANSWER_DONT_SAVE = 1, zlSAVE_ANSWER_CANCEL = 2 };

// Progress kinds: start a bar (0..255), stop it, set its value (and repaint).
enum zlProgressKind { zlPROGRESS_START = 0, zlPROGRESS_STOP = 1, zlPROGRESS_SET = 2 };

// Looks of the Calculate button.
enum zlCalcButtonState {
    zlCALC_CURRENT = 0, // results current: grey
    zlCALC_NEEDED = 1,  // scene changed: green
    zlCALC_RUNNING = 2  // computing: pink, red icon
};

// The workspace trees a change can ask to be rebuilt.
enum zlTreeKind {
    zlTREE_STAGE = 0,
    zlTREE_HOLE = 1,
    zlTREE_FASTENER = 2,
    zlTREE_PROBE = 3,
    zlTREE_INITGAP = 4
};

class zlHost
{
  public:
    virtual ~zlHost() = default;

    virtual void progress(zlProgressKind kind, int value);
    virtual void repaint();
    // A message box, shown at once, or once the outermost zlHeldMessages scope ends where one is
    // alive (a box waits while the project's folder is locked for a read).
    void message(zlMessageKind kind, const QString& title, const QString& text);
    // How a host shows a message box; the default host writes "title: text" to the log and
    // standard error.
    virtual void showMessage(zlMessageKind kind, const QString& title, const QString& text);
    // A yes/no question; the default host logs it and takes the default answer.
    virtual bool question(const QString& title, const QString& text, bool defaultAnswer);
    // A question with named answers, the toolkit's standard buttons ("Save", "Close", "Cancel",
    // "Yes", "No", "Ok"); the index of the chosen answer. The box is a question or a warning and
    // may carry an informative and a detailed text. The default host logs it and takes the
    // default answer.
    virtual int choice(const QString& title, const QString& text, const QStringList& answers,
                       int defaultAnswer, zlChoiceKind kind = zlCHOICE_QUESTION,
                       const QString& informative = QString(), const QString& detailed = QString());
    // Whether to save the open project's changes before an action that would lose them: Save,
    // Don't save or Cancel (also Escape or the box closed). The default host logs it and answers
    // Save, the one answer that keeps the changes where there is no window to keep them in: they
    // go into the project's files, and a save that cannot be made (refused, or of a project never
    // saved, whose file dialog a batch run cancels) stops the action with the project as it was.
    virtual zlSaveAnswer askToSave(const QString& title, const QString& text);
    // While another process holds what a save or an open needs (the project's folder, a save's
    // journal), called every 50 ms of the wait with the words saying who holds it ("Another save
    // of <project> is under way") and how long the wait has lasted: true to wait on. The window
    // shows a progress box with Cancel; the default host waits up to zlBusyWaitSeconds().
    virtual bool waitForHolder(const QString& holder, int waitedMs);
    // How a wait that waitForHolder gave up ended, said after the holder's words: "waited 5.0 s, as
    // ZELT_WAIT_SECONDS sets" (the default host, where the variable set the bound; where it did not,
    // "waited 60.0 s; ZELT_WAIT_SECONDS=<seconds> sets another wait"), or "the wait was cancelled
    // after 0.3 s" (a window whose user cancelled it).
    virtual QString waitGivenUp(int waitedMs);
    // The wait is over (the holder let go, or the wait was given up): its box goes.
    virtual void waitForHolderOver();
    // The main window's "Error log" box.
    virtual void errorLog(const QString& text);
    // The Calculate button: 0 grey (results current), 1 green (scene changed), 2 red (computing).
    // It says nothing of whether the project differs from its files (projectChanged).
    virtual void setCalculateState(zlCalcButtonState state);
    // Something a save of the open project writes was changed: its fixtures, holes, stages (their
    // names and which one is current), initial gaps, stencil, default fasteners, fastening library
    // or the settings its files keep. The one road by which any layer says so; the window keeps it
    // as a change to offer for saving, but for a change an undoable command makes (the undo stack
    // keeps those) or one made while an action that puts back what it changes runs
    // (zlReportOnlyAction). Nothing by default.
    virtual void projectChanged();
    virtual QString projectFolder() const;

    // Whether the monitor report shows a component (kind, component); none by default.
    virtual bool monitorComponentChecked(int kind, int component) const;
    // Whether the Monitor tree's item of monitor point i is checked; none by default.
    virtual bool monitorPointChecked(int index) const;
    // Whether the Monitor tree's name (item 0) or position (item 1) item of a kind is checked;
    // none by default.
    virtual bool monitorItemChecked(int kind, int item) const;
    // Rebuilds one workspace tree; nothing without a window.
    virtual void rebuildTree(zlTreeKind kind);
    // The main tool bar's selection mode.
    virtual void setSelectionMode(int mode);
    // Runs the Calculate action; true when it computed. Without a window nothing is computed.
    virtual bool calculate();
    // The default-fastener dialog; true when the user finished it. Cancelled by default.
    virtual bool assignDefaultFasteners();
    // Opens a project for a running script; true when a project is open afterwards.
    virtual bool openProjectFromScript(const QString& path);
    // File dialogs: the name the user chose, as a chosen path (these four and the command line are
    // what make one); empty where cancelled, as every dialog is by default. A host shows them by the
    // ask... calls below.
    zlChosenPath openFileName(const QString& title, const QString& folder, const QString& filter);
    QVector<zlChosenPath> openFileNames(const QString& title, const QString& folder, const QString& filter);
    zlChosenPath saveFileName(const QString& title, const QString& folder, const QString& filter);
    // A folder dialog (folders only) starting in folder.
    zlChosenPath openFolderName(const QString& title, const QString& folder);
    // A number dialog; *ok false (cancelled) by default.
    virtual int getInt(const QString& title, const QString& label, int value, int minValue, int maxValue,
                       bool* ok);
    // A number dialog for a double with the given decimals; *ok false (cancelled) by default,
    // the value returned.
    virtual double getDouble(const QString& title, const QString& label, double value, double minValue,
                             double maxValue, int decimals, bool* ok);
    // A choice from a list of items starting at item current; *ok false (cancelled) by default,
    // the current item returned (empty when out of range).
    virtual QString getItem(const QString& title, const QString& label, const QStringList& items, int current,
                            bool* ok);
    // A colour dialog; *ok false (cancelled) by default, the initial colour returned.
    virtual QColor getColor(const QColor& initial, const QString& title, bool* ok);
    // The folder of temporary files: the "Temp path" setting, else the home folder + "/zelt".
    virtual QString tempFolder() const;
    // A long run started (running) or ended: the window locks what would change or replace the
    // project while it lasts and, with stopDisplay, shows a progress display whose Stop (or
    // Escape) asks the run to stop. Nothing by default.
    virtual void runStateChanged(bool running, bool stopDisplay);
    // The thread count of the solver settings, which every solve runs with; 0 (the count in
    // force is kept) without a window.
    virtual int solverThreads() const;

  protected:
    // How a host shows the file and folder dialogs; an empty answer (cancelled) by default.
    virtual QString askOpenFileName(const QString& title, const QString& folder, const QString& filter);
    virtual QStringList askOpenFileNames(const QString& title, const QString& folder, const QString& filter);
    virtual QString askSaveFileName(const QString& title, const QString& folder, const QString& filter);
    virtual QString askFolderName(const QString& title, const QString& folder);
};

// How long a run without a window waits for another process that holds the project before it
// gives up, and where that came from.
struct zlWaitSetting {
    int seconds = 60;
    bool fromVariable = false; // ZELT_WAIT_SECONDS set it
    QString refusal;           // why a value of the variable was not taken; empty when none was refused
};
// The wait a value of ZELT_WAIT_SECONDS sets (null: the variable is not set): whole seconds from 0
// to 86400, written in decimal digits only ("010" is 10); anything else (empty, a sign, a fraction,
// an exponent, letters, a number past 86400) is refused, and the wait is 60 s.
zlWaitSetting zlWaitSettingOf(const QByteArray* value);
// The same for the environment's ZELT_WAIT_SECONDS now.
zlWaitSetting zlCurrentWaitSetting();
// The seconds of zlCurrentWaitSetting().
int zlBusyWaitSeconds();
// At the start of the program: a value of ZELT_WAIT_SECONDS that is refused is told in one line
// ("Warning: ZELT_WAIT_SECONDS="5 " is not ...", the value quoted) in the program log and on standard error,
// as the default host says a message, whatever host is installed. The line, or empty when nothing was
// refused.
QString zlTellRefusedWaitSetting();

// The message boxes of the current host wait for the life of the scope (while the project's folder
// is locked for a read, so that no box left unanswered keeps another process's save waiting), and
// are shown in order when the outermost scope ends or is released.
class zlHeldMessages
{
  public:
    zlHeldMessages();
    ~zlHeldMessages();
    zlHeldMessages(const zlHeldMessages&) = delete;
    zlHeldMessages& operator=(const zlHeldMessages&) = delete;
    // Shows what waited now; the scope then holds nothing more.
    void release();

  private:
    bool m_holding = true;
};

// The current host: the installed one, else the process-wide default host.
zlHost* zlCurrentHost();
// Installs a host (not owned); null restores the default host.
void zlSetHost(zlHost* host);

// A progress bar of the current host for the life of the scope: started on creation, stopped
// when the scope ends, on every way out.
class zlProgressScope
{
  public:
    // An inactive scope reports nothing (a read that shows no progress).
    explicit zlProgressScope(bool active = true);
    ~zlProgressScope();
    zlProgressScope(const zlProgressScope&) = delete;
    zlProgressScope& operator=(const zlProgressScope&) = delete;

    // Sets the bar's value (0..255).
    void set(int value);
    // Stops the bar now, where the stop must come before what follows; the scope then reports
    // nothing more.
    void stop();

  private:
    bool m_active;
};

// One bar over a run of steps whose work reports progress of its own (a solve inside each sample of
// a cloud): the run starts and stops the bar, and while it lives the bars its steps start and stop
// are the run's bar and their values (0..256) fill the current step's share of it. Hosts that show
// progress pass each report through filter().
class zlProgressRun
{
  public:
    // Starts the bar of a run of steps (at least one); report, when given, takes the run's own
    // reports in place of the current host.
    explicit zlProgressRun(int steps, std::function<void(int, int)> report = {});
    ~zlProgressRun();
    zlProgressRun(const zlProgressRun&) = delete;
    zlProgressRun& operator=(const zlProgressRun&) = delete;

    // done steps are finished: the bar at done / steps, the next step's reports above it.
    void setDone(int done);
    // Stops the bar now; the run then reports and filters nothing more.
    void stop();

    // What a host shows of a report while a run lives: false drops it (a step's own start or
    // stop), else value is placed in the current step's share, never below what was shown. Every
    // report passes unchanged while no run lives.
    static bool filter(zlProgressKind kind, int& value);

  private:
    void own(zlProgressKind kind, int value);

    int m_steps;
    std::function<void(int, int)> m_report;
    bool m_active = true;
};

// The application's wait cursor for the life of the scope; nothing without a graphical
// application.
class zlWaitCursorScope
{
  public:
    zlWaitCursorScope();
    ~zlWaitCursorScope();
    zlWaitCursorScope(const zlWaitCursorScope&) = delete;
    zlWaitCursorScope& operator=(const zlWaitCursorScope&) = delete;

  private:
    bool m_set;
};

// The folder of gap samples the user picks in the current host's folder dialog, starting in
// start (the project folder when empty); none when cancelled.
zlChosenPath zlChooseInitialGapFolder(const QString& start = QString());

// True when the program runs without a user: the platform is "offscreen" or "minimal", or
// ZELT_BATCH=1 is set.
bool zlIsBatchRun();

class zlHolderWait;
// The wait for a file or folder another process holds, as the current host shows it
// (zlHost::waitForHolder, waitGivenUp, waitForHolderOver): what the writer's files are handed.
zlHolderWait& zlHostHolderWait();

// The run in progress, one at a time, that every long run over the scene holds and the window
// reads: the stop flag, the guard of a run, the questions between its samples and the refusal of
// a second run.
#pragma once

#include <QString>

#include <functional>

// Set by a dialog's Stop (or the Stop of a run's progress display); cleared when an arrangement
// dialog is built with a project open, at every Arrange and when a run starts; read by
// zlRunGoOn and the arrangement's progress calls.
extern bool arrangeStopRequested;

// A run in progress for the life of the scope. Runs nest (a dialog's Arrange holds one, the run
// it starts another); the outermost one clears the stop flag and tells the host, which locks
// what would change or replace the project and, when stopDisplay is set (a run without a dialog
// of its own), shows a progress display with Stop.
class zlRunGuard
{
  public:
    explicit zlRunGuard(bool stopDisplay = false);
    ~zlRunGuard();
    zlRunGuard(const zlRunGuard&) = delete;
    zlRunGuard& operator=(const zlRunGuard&) = delete;
};

// True while a run holds a zlRunGuard: a second run is refused and the project is not changed.
bool zlRunInProgress();

// An action that leaves what the project's files hold as it found it: what it changes in the scene
// on its way (the initial gaps of the samples it reads, the forces it tries) it puts back before it
// ends, and it writes only reports of its own. While one lives, the scene's requests for a
// calculation are no change a save would keep: the project does not count as changed by them.
// Actions nest. An action that may keep a change (fasteners of a set it installs) holds none.
class zlReportOnlyAction
{
  public:
    zlReportOnlyAction();
    ~zlReportOnlyAction();
    zlReportOnlyAction(const zlReportOnlyAction&) = delete;
    zlReportOnlyAction& operator=(const zlReportOnlyAction&) = delete;

    // Whether one lives now.
    static bool active();
};
// When a run is in progress and the user asks for a second one, or for what would change or
// replace the project: the box that refuses it (true); false, nothing shown, when none is.
bool zlRefuseDuringRun();
// Between two samples of a run: processes the pending events (a press of Stop included) and
// tells whether to go on; always true when no run is in progress.
bool zlRunGoOn();
// What a run over samples has written, said by the box that Stop ends it with: which files it
// wrote or replaced, or that it wrote none. The words are worked out once, when Stop ended the
// run and the object goes (or, should it outlive the run's guard, when the guard goes), so that
// what a run completes on its way out is said as it stands. A run makes one after the state its
// words read and hands it to every zlRunNextSample; a run nested in another may hand on the
// outer run's, when the outer one's files are all there is to say.
class zlRunWritten
{
  public:
    explicit zlRunWritten(std::function<QString()> words);
    ~zlRunWritten();
    zlRunWritten(const zlRunWritten&) = delete;
    zlRunWritten& operator=(const zlRunWritten&) = delete;

    QString words() const { return m_words(); }

  private:
    std::function<QString()> m_words;
};

// Before sample `done` (0-based) of `total` of a run over samples: true to go on. After Stop,
// false; the end of the outermost run then shows an information box titled `title`, "Interrupted
// by user: <done> of <total> <counted> done" (the innermost run's count when runs nest), where
// `counted` names what the run counts, and on the next line the words of `written`.
bool zlRunNextSample(const QString& title, int done, int total, const zlRunWritten& written,
                     const char* counted = "samples");
// Whether a run that ended after the watch was made ended by Stop between its samples (its box was
// shown), so that the caller shows no failure box of its own. Made before the call that may start
// the run: how an earlier run ended is no answer for a call that started none.
class zlRunStopWatch
{
  public:
    zlRunStopWatch();
    bool stopped() const;

  private:
    int m_stoppedBefore;
};
// Every pending event, user input included; nothing without an application.
void zlProcessPendingEvents();

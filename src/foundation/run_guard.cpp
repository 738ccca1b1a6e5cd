// The run in progress: its guard, the stop flag and the questions between samples.
#include "foundation/run_guard.h"

#include "foundation/host.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QString>

#include <utility>

bool arrangeStopRequested = false;

namespace
{

int runDepth = 0;

// The stop of the run in progress as its end reports it.
struct RunInterruption {
    bool noted = false;
    QString title;
    int done = 0;
    int total = 0;
    QString counted;
    // What the stopped run wrote: its words while the run's record of them lives, then the words.
    const zlRunWritten* written = nullptr;
    QString words;
} interruption;
// The outermost runs that ended by Stop so far.
int stoppedRuns = 0;

} // namespace

zlRunGuard::zlRunGuard(bool stopDisplay)
{
    if (runDepth++ > 0)
        return;
    arrangeStopRequested = false;
    interruption = RunInterruption();
    zlCurrentHost()->runStateChanged(true, stopDisplay);
}

zlRunGuard::~zlRunGuard()
{
    if (--runDepth > 0)
        return;
    zlHost* host = zlCurrentHost();
    host->runStateChanged(false, false);
    if (interruption.noted) {
        if (interruption.written)
            interruption.words = interruption.written->words();
        QString text = QStringLiteral("Interrupted by user: %1 of %2 %3 done")
                           .arg(interruption.done)
                           .arg(interruption.total)
                           .arg(interruption.counted);
        if (!interruption.words.isEmpty())
            text += QStringLiteral("\r\n") + interruption.words;
        host->message(zlMESSAGE_INFO, interruption.title, text);
    }
    if (interruption.noted)
        ++stoppedRuns;
    interruption = RunInterruption();
}

bool zlRunInProgress()
{
    return runDepth > 0;
}

namespace
{

// Actions run on the user-interface thread only.
int reportOnlyDepth = 0;

} // namespace

zlReportOnlyAction::zlReportOnlyAction()
{
    ++reportOnlyDepth;
}

zlReportOnlyAction::~zlReportOnlyAction()
{
    --reportOnlyDepth;
}

bool zlReportOnlyAction::active()
{
    return reportOnlyDepth > 0;
}

bool zlRefuseDuringRun()
{
    if (!zlRunInProgress())
        return false;
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Run in progress"),
                             QStringLiteral("A run is in progress. Stop it first."));
    return true;
}

bool zlRunGoOn()
{
    if (!zlRunInProgress())
        return true;
    zlProcessPendingEvents();
    return !arrangeStopRequested;
}

zlRunWritten::zlRunWritten(std::function<QString()> words) : m_words(std::move(words))
{
}

zlRunWritten::~zlRunWritten()
{
    if (interruption.written != this)
        return;
    interruption.words = m_words();
    interruption.written = nullptr;
}

bool zlRunNextSample(const QString& title, int done, int total, const zlRunWritten& written,
                     const char* counted)
{
    if (zlRunGoOn())
        return true;
    if (!interruption.noted)
        interruption = {true, title, done, total, QLatin1String(counted), &written, QString()};
    return false;
}

zlRunStopWatch::zlRunStopWatch() : m_stoppedBefore(stoppedRuns)
{
}

bool zlRunStopWatch::stopped() const
{
    return stoppedRuns != m_stoppedBefore;
}

// Input that a pass without user input (the progress calls, the forced repaint) set aside is held
// by the X11 platform until it reads the window system again, which under the GLib dispatcher it
// does only when woken, that is when the next window-system event arrives: without the wake a
// press of Stop waits for the user to move the mouse, while the progress calls set it aside again.
void zlProcessPendingEvents()
{
    if (!QCoreApplication::instance())
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

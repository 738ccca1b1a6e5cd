// The stop flag, the dialogs that exist and the progress calls of the arrangement runs.
#include "arrange/arrange_progress.h"

#include "arrange/arrange_dialog_support.h"
#include "arrange/arrange_gap_dialog.h"
#include "arrange/arrange_number_dialog.h"
#include "arrange/arrange_options.h"
#include "foundation/host.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

bool arrangeStopRequested = false;
zlWinDialogArrangeNumber* currentArrangeNumberDialog = nullptr;
zlWinDialogArrangeGap* currentArrangeGapDialog = nullptr;

namespace
{

void showInDialogs(int count, float value)
{
    if (zlWinDialogArrangeNumber* d = currentArrangeNumberDialog)
        zlShowArrangeProgress(d->m_iterNumber, d->m_gap, count, value);
    if (zlWinDialogArrangeGap* d = currentArrangeGapDialog)
        zlShowArrangeProgress(d->m_iterNumber, d->m_gap, count, value);
}

// Every pending event, user input included; nothing without an application. Input that a pass
// without user input (the progress calls, the forced repaint) set aside is held by the X11
// platform until it reads the window system again, which under the GLib dispatcher it does only
// when woken, that is when the next window-system event arrives: without the wake a press of
// Stop waits for the user to move the mouse, while the progress calls set it aside again.
void processPendingEvents()
{
    if (!QCoreApplication::instance())
        return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int runDepth = 0;

// The stop of the run in progress as its end reports it.
struct RunInterruption {
    bool noted = false;
    QString title;
    int done = 0;
    int total = 0;
    QString counted;
} interruption;
bool lastRunInterrupted = false;

} // namespace

bool arrangeProgress(int count, float value)
{
    // Input first: the forced repaint spends its own event time on paints and leaves input out.
    processPendingEvents();
    zlCurrentHost()->repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    showInDialogs(count, value);
    return !arrangeStopRequested;
}

void arrangeProgressDone(int count, float value)
{
    const bool projectOpen = (currentArrangeNumberDialog && currentArrangeNumberDialog->ready) ||
                             (currentArrangeGapDialog && currentArrangeGapDialog->ready);
    if (!projectOpen)
        return;
    if (currentArrangeNumberDialog)
        currentArrangeNumberDialog->m_progressBar->setValue(0);
    showInDialogs(count, value);
}

int arrangeStopCode(int code, int stoppedCode)
{
    return code == zlARRANGE_CLOUD_ERROR && arrangeStopRequested ? stoppedCode : code;
}

void arrangeSetNumberProgress(int value)
{
    if (currentArrangeNumberDialog)
        currentArrangeNumberDialog->m_progressBar->setValue(value);
}

zlRunGuard::zlRunGuard(bool stopDisplay)
{
    if (runDepth++ > 0)
        return;
    arrangeStopRequested = false;
    interruption = RunInterruption();
    lastRunInterrupted = false;
    zlCurrentHost()->runStateChanged(true, stopDisplay);
}

zlRunGuard::~zlRunGuard()
{
    if (--runDepth > 0)
        return;
    zlHost* host = zlCurrentHost();
    host->runStateChanged(false, false);
    if (interruption.noted)
        host->message(zlMESSAGE_INFO, interruption.title,
                      QStringLiteral("Interrupted by user: %1 of %2 %3 done")
                          .arg(interruption.done)
                          .arg(interruption.total)
                          .arg(interruption.counted));
    lastRunInterrupted = interruption.noted;
    interruption = RunInterruption();
}

bool zlRunInProgress()
{
    return runDepth > 0;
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
    processPendingEvents();
    return !arrangeStopRequested;
}

bool zlRunNextSample(const QString& title, int done, int total, const char* counted)
{
    if (zlRunGoOn())
        return true;
    if (!interruption.noted)
        interruption = {true, title, done, total, QLatin1String(counted)};
    return false;
}

bool zlTakeRunInterrupted()
{
    const bool interrupted = lastRunInterrupted;
    lastRunInterrupted = false;
    return interrupted;
}

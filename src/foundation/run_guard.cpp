// The run in progress: its guard, the stop flag and the questions between samples.
#include "foundation/run_guard.h"

#include "foundation/host.h"

#include <QCoreApplication>
#include <QString>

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
} interruption;
bool lastRunInterrupted = false;

} // namespace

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
                      QStringLiteral("Interrupted by user: %1 of %2 samples done")
                          .arg(interruption.done)
                          .arg(interruption.total));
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
    zlProcessPendingEvents();
    return !arrangeStopRequested;
}

bool zlRunNextSample(const QString& title, int done, int total)
{
    if (zlRunGoOn())
        return true;
    if (!interruption.noted)
        interruption = {true, title, done, total};
    return false;
}

bool zlTakeRunInterrupted()
{
    const bool interrupted = lastRunInterrupted;
    lastRunInterrupted = false;
    return interrupted;
}

void zlProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

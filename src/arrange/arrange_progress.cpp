// The dialogs that exist and the progress calls of the arrangement runs.
#include "arrange/arrange_progress.h"

#include "arrange/arrange_dialog_support.h"
#include "arrange/arrange_gap_dialog.h"
#include "arrange/arrange_number_dialog.h"
#include "arrange/arrange_options.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"

#include <QCoreApplication>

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

} // namespace

bool arrangeProgress(int count, float value)
{
    // Input first: the forced repaint spends its own event time on paints and leaves input out.
    zlProcessPendingEvents();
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
    if (code != zlARRANGE_CLOUD_ERROR || !arrangeStopRequested)
        return code;
    // The run ended inside its cloud evaluation, before its own closing entry.
    arrangeLog(QStringLiteral("\r\n ") + zlCalcErrorText(zlCalcErrorArrangeInterrupted) +
               QStringLiteral(" between two gap samples; no fastener is installed \r\n"));
    return stoppedCode;
}

void arrangeSetNumberProgress(int value)
{
    if (currentArrangeNumberDialog)
        currentArrangeNumberDialog->m_progressBar->setValue(value);
}

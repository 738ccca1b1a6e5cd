// What the arrangement runs and their dialogs share: the dialogs that exist and the progress
// calls of the runs. The stop flag and the run in progress are the foundation's (run_guard.h).
#pragma once

#include "foundation/run_guard.h"

class zlWinDialogArrangeNumber;
class zlWinDialogArrangeGap;

// The dialogs that exist (set by their constructors, cleared by their destructors).
extern zlWinDialogArrangeNumber* currentArrangeNumberDialog;
extern zlWinDialogArrangeGap* currentArrangeGapDialog;

// Processes the pending events (user input first, so that a press of Stop is never left behind
// a repaint), repaints the window, shows count and value in the open dialogs; false once Stop
// was pressed.
bool arrangeProgress(int count, float value);
// Shows count and value in the open dialogs and resets the number dialog's bar; processes no
// events.
void arrangeProgressDone(int count, float value);
// The number dialog's progress bar, when one exists.
void arrangeSetNumberProgress(int value);
// A cloud evaluation that Stop cut short between two samples fails like an unreadable cloud: the
// code of a run that failed on its cloud after Stop was pressed is the run's stopped code, and
// the log says that the run was stopped.
int arrangeStopCode(int code, int stoppedCode);

// What the arrangement runs and their dialogs share: the stop flag, the dialogs that exist and
// the progress calls of the runs.
#pragma once

class zlWinDialogArrangeNumber;
class zlWinDialogArrangeGap;

// Set by a dialog's Stop; cleared when a dialog is built with a project open and at every
// Arrange; read by arrangeProgress.
extern bool arrangeStopRequested;
// The dialogs that exist (set by their constructors, cleared by their destructors).
extern zlWinDialogArrangeNumber* currentArrangeNumberDialog;
extern zlWinDialogArrangeGap* currentArrangeGapDialog;

// Repaints the window, processes every pending event (user input included) for at most 50 ms,
// shows count and value in the open dialogs; false once Stop was pressed.
bool arrangeProgress(int count, float value);
// Shows count and value in the open dialogs and resets the number dialog's bar; processes no
// events.
void arrangeProgressDone(int count, float value);
// The number dialog's progress bar, when one exists.
void arrangeSetNumberProgress(int value);

// A recording host for tests.
#include "scripted_host.h"

// The initializer takes the current host before the body installs this one. Read afterwards, it
// would be this object, and passOn would send forwarded calls back here without end.
zlScriptedHost::zlScriptedHost() : replaced(zlCurrentHost())
{
    zlSetHost(this);
}

zlScriptedHost::~zlScriptedHost()
{
    // A host installed over this one in the meantime stays in place.
    if (zlCurrentHost() == this)
        zlSetHost(nullptr);
}

void zlScriptedHost::progress(zlProgressKind kind, int value)
{
    // The replaced host gets the report as it arrived, ahead of the filter; one that the filter
    // turns down is still passed on but leaves no entry in progressCalls.
    if (passOn)
        replaced->progress(kind, value);
    // What a window would show: the reports of a run's steps placed in the run's bar.
    if (!zlProgressRun::filter(kind, value))
        return;
    progressCalls.append(qMakePair(int(kind), value));
}

void zlScriptedHost::repaint()
{
    ++repaintCalls;
    if (passOn)
        replaced->repaint();
}

void zlScriptedHost::runStateChanged(bool running, bool stopDisplay)
{
    // Recorded before it is passed on, so calls the replaced host makes back into this one are
    // listed after it.
    runStates.append({running, stopDisplay});
    if (passOn)
        replaced->runStateChanged(running, stopDisplay);
}

void zlScriptedHost::setCalculateState(zlCalcButtonState state)
{
    calculateStates.append(state);
    if (passOn)
        replaced->setCalculateState(state);
}

void zlScriptedHost::projectChanged()
{
    ++projectChanges;
    if (passOn)
        replaced->projectChanged();
}

void zlScriptedHost::rebuildTree(zlTreeKind kind)
{
    treeRebuilds.append(kind);
    if (passOn)
        replaced->rebuildTree(kind);
}

void zlScriptedHost::setSelectionMode(int mode)
{
    selectionModes.append(mode);
    if (passOn)
        replaced->setSelectionMode(mode);
}

bool zlScriptedHost::waitForHolder(const QString& holder, int waitedMs)
{
    // One wait is a run of calls with growing waitedMs; noting the holder at 0 alone keeps it to
    // one entry.
    if (waitedMs == 0)
        waitedFor.append(holder);
    // No time is spent here. With a limit of 500, a call at 499 goes on and one at 500 gives up; a
    // limit of 0 gives up at the first call.
    if (cancelWaitAfterMs >= 0)
        return waitedMs < cancelWaitAfterMs;
    return zlHost::waitForHolder(holder, waitedMs);
}

QString zlScriptedHost::waitGivenUp(int waitedMs)
{
    // The same test as in waitForHolder, so the reason fits whichever rule ended the wait; 2500 ms
    // reads as 2.5 s.
    if (cancelWaitAfterMs >= 0)
        return QStringLiteral("the wait was cancelled after %1 s").arg(waitedMs / 1000.0, 0, 'f', 1);
    return zlHost::waitGivenUp(waitedMs);
}

void zlScriptedHost::showMessage(zlMessageKind kind, const QString& title, const QString& text)
{
    messages.append({title, text});
    messageKinds.append(kind);
}

bool zlScriptedHost::question(const QString& title, const QString& text, bool defaultAnswer)
{
    // Yes/no, choice, save, value, item and colour prompts share this list, which keeps their
    // order across kinds; file and folder dialogs have lists of their own.
    questions.append({title, text});
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

int zlScriptedHost::choice(const QString& title, const QString& text, const QStringList& offered,
                           int defaultAnswer, zlChoiceKind kind, const QString& informative,
                           const QString& detailed)
{
    questions.append({title, text});
    choiceAnswers.append(offered);
    choiceKinds.append(kind);
    choiceTexts.append({informative, detailed});
    // The queued index is not checked against offered, so a test must queue one that fits.
    return choices.isEmpty() ? defaultAnswer : choices.dequeue();
}

zlSaveAnswer zlScriptedHost::askToSave(const QString& title, const QString& text)
{
    questions.append({title, text});
    saveQuestions.append({title, text});
    return saveAnswers.isEmpty() ? zlSAVE_ANSWER_SAVE : saveAnswers.dequeue();
}

void zlScriptedHost::errorLog(const QString& text)
{
    errorLogs.append(text);
}

bool zlScriptedHost::calculate()
{
    ++calculateCalls;
    return calculateResults.isEmpty() ? false : calculateResults.dequeue();
}

bool zlScriptedHost::assignDefaultFasteners()
{
    ++assignDialogCalls;
    return assignDialogResult;
}

bool zlScriptedHost::openProjectFromScript(const QString& path)
{
    scriptOpens.append(path);
    return scriptOpenResults.isEmpty() ? false : scriptOpenResults.dequeue();
}

QString zlScriptedHost::askOpenFileName(const QString& title, const QString& folder, const QString&)
{
    fileDialogs.append({title, folder});
    // Single-file open and save dialogs draw on this one queue, so answers must be queued in the
    // order the dialogs come up. Cancelling is a null string.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString zlScriptedHost::askFolderName(const QString& title, const QString& folder)
{
    folderDialogs.append({title, folder});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QStringList zlScriptedHost::askOpenFileNames(const QString& title, const QString& folder, const QString&)
{
    fileDialogs.append({title, folder});
    return fileListAnswers.isEmpty() ? QStringList() : fileListAnswers.dequeue();
}

QString zlScriptedHost::askSaveFileName(const QString& title, const QString& folder, const QString&)
{
    fileDialogs.append({title, folder});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

int zlScriptedHost::getInt(const QString& title, const QString& label, int value, int minValue, int maxValue,
                           bool* ok)
{
    questions.append({title, label});
    intRanges.append(qMakePair(minValue, maxValue));
    // Settled before the dequeue below, which may empty the queue. A queued answer is returned as
    // it is, without clamping to the range.
    const bool answered = !intAnswers.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? intAnswers.dequeue() : value;
}

double zlScriptedHost::getDouble(const QString& title, const QString& label, double value, double minValue,
                                 double maxValue, int decimals, bool* ok)
{
    questions.append({title, label});
    doubleRequests.append({value, minValue, maxValue, double(decimals)});
    const bool answered = !doubleAnswers.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? doubleAnswers.dequeue() : value;
}

QString zlScriptedHost::getItem(const QString& title, const QString& label, const QStringList& items,
                                int current, bool* ok)
{
    questions.append({title, label});
    itemLists.append(items);
    // -1 stands for no answer. A queued index outside the list, such as 3 for three items, is used
    // up and counts as cancelled too.
    const int index = itemAnswers.isEmpty() ? -1 : itemAnswers.dequeue();
    const bool answered = index >= 0 && index < items.size();
    if (ok)
        *ok = answered;
    if (answered)
        return items.at(index);
    // A cancelled prompt still returns the current item, so callers must go by ok.
    return current >= 0 && current < items.size() ? items.at(current) : QString();
}

QColor zlScriptedHost::getColor(const QColor& initial, const QString& title, bool* ok)
{
    questions.append({title, QString()});
    const bool answered = !colorAnswers.isEmpty();
    if (ok)
        *ok = answered;
    return answered ? colorAnswers.dequeue() : initial;
}

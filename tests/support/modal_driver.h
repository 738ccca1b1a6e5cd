// Drives modal dialogs and boxes from a test: each queued action runs on the next modal widget
// that comes up, from inside its exec() loop, so a slot that opens a dialog can be tested with
// real clicks. Actions run in queue order; each runs on a modal widget other than the one the
// previous action ran on (a box opened by a dialog, then the dialog again, is three widgets in
// turn: dialog, box, dialog counts as handled once the box came between).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

class zlModalDriver : public QObject
{
  public:
    zlModalDriver();
    // Records a test failure for every action that never ran.
    ~zlModalDriver() override;

    // Queues an action for the next modal widget.
    zlModalDriver& then(std::function<void(QWidget*)> action);
    // Queues a click on the button of the next modal widget whose text (mnemonics removed) is `text`.
    zlModalDriver& click(const QString& text);
    // Actions not yet run.
    int pending() const { return int(actions.size()); }
    // Titles of the modal widgets the actions ran on, in order.
    QStringList seenTitles;

  private:
    void poll();

    QTimer timer;
    std::deque<std::function<void(QWidget*)>> actions;
    QPointer<QWidget> lastHandled;
};

// Clicks the button of `w` (a box or dialog) whose text, without '&', is `text`; false when none.
bool zlClickButtonByText(QWidget* w, const QString& text);

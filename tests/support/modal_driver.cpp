// Drives modal dialogs and boxes in tests: presses buttons by their text as they open.
#include "modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

// Polls for the active modal widget every 5 ms while actions are queued, since the test's own code
// is blocked inside exec() then. The timer starts with then, and poll hands one action to each
// newly seen widget and stops the timer once the queue is empty.
zlModalDriver::zlModalDriver()
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [this] { poll(); });
}

zlModalDriver::~zlModalDriver()
{
    if (!actions.empty())
        ADD_FAILURE() << actions.size() << " modal action(s) never ran";
}

zlModalDriver& zlModalDriver::then(std::function<void(QWidget*)> action)
{
    actions.push_back(std::move(action));
    timer.start();
    return *this;
}

zlModalDriver& zlModalDriver::click(const QString& text)
{
    return then([text](QWidget* w) {
        EXPECT_TRUE(zlClickButtonByText(w, text))
            << "no button \"" << text.toStdString() << "\" on " << w->windowTitle().toStdString();
    });
}

void zlModalDriver::poll()
{
    QWidget* w = QApplication::activeModalWidget();
    if (actions.empty()) {
        timer.stop();
        return;
    }
    // lastHandled is a QPointer and turns null when its widget is destroyed, so a new dialog at
    // the same address still counts as new.
    if (!w || !w->isVisible() || w == lastHandled)
        return;
    lastHandled = w;
    seenTitles << w->windowTitle();
    auto action = std::move(actions.front());
    actions.pop_front();
    // Run outside the timer's own slot, so that a modal loop the action opens keeps polling.
    QPointer<QWidget> target = w;
    QTimer::singleShot(0, this, [target, action] {
        // The widget may be gone by the time the event loop gets here; its action is then dropped.
        if (target)
            action(target);
    });
}

bool zlClickButtonByText(QWidget* w, const QString& text)
{
    if (!w)
        return false;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        QString t = b->text();
        // A button labelled "&OK" has to match "OK".
        t.remove(QLatin1Char('&'));
        if (t == text && b->isVisible() && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

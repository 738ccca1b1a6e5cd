// Input as a user gives it: pointer moves, clicks and wheel turns sent through the X server
// (xdotool's XTest events), so that they reach the window under the pointer by the window
// system's own road. Tests that need it skip, with the reason, where there is no X display or no
// xdotool.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

inline bool zlRealInputAvailable()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

#define ZL_SKIP_WITHOUT_REAL_INPUT()                                                                         \
    if (!zlRealInputAvailable())                                                                             \
    GTEST_SKIP() << "needs an X display and xdotool; the platform is "                                       \
                 << QGuiApplication::platformName().toStdString()

// Runs xdotool with the arguments on the test's display; true when it ran and succeeded. The
// events are queued in the X server: the toolkit reads them when the test processes events.
inline bool zlXdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A click of a mouse button (1 left) at a point of the screen.
inline bool zlRealClick(const QPoint& global, int button = 1)
{
    return zlXdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                      QStringLiteral("click"), QString::number(button)});
}

// A key or chord in xdotool's names ("ctrl+s") typed into a shown top-level widget, raised and
// focused first.
inline bool zlRealKey(const QWidget& window, const QString& key)
{
    const QString id = QString::number(window.winId());
    return zlXdotool({QStringLiteral("windowraise"), id, QStringLiteral("windowfocus"),
                      QStringLiteral("--sync"), id, QStringLiteral("key"), key});
}

// One notch of the mouse wheel away from the user (X button 4) at a point of the screen.
inline bool zlRealWheelUp(const QPoint& global)
{
    return zlRealClick(global, 4);
}

// Lets the toolkit read the input queued in the X server, and queued work and paints run, as the
// event loop does between two actions of a user.
inline void zlSettleInput()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows a window of 1000 x 700 on top at the lower right of the 1280 x 1024 screen of the test
// program's own X server, and lets it settle.
inline void zlShowForRealInput(QWidget& window)
{
    window.setGeometry(280, 324, 1000, 700);
    window.show();
    window.raise();
    zlSettleInput();
}

// The action chosen with the mouse: its menu's title in the window's menu bar, then its item.
inline void zlChooseFromMenu(QMainWindow& window, QAction* action)
{
    QMenu* menu = nullptr;
    for (QWidget* w : action->associatedWidgets())
        if (!menu)
            menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr) << action->text().toStdString();
    QMenuBar* bar = window.menuBar();
    const QRect title = bar->actionGeometry(menu->menuAction());
    ASSERT_TRUE(title.isValid());
    ASSERT_TRUE(zlRealClick(bar->mapToGlobal(title.center())));
    zlSettleInput();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(zlRealClick(menu->mapToGlobal(menu->actionGeometry(action).center())));
    zlSettleInput();
}

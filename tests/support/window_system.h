// Tests that need a real window system (mouse events reaching a shown window, an interactive
// run) skip with a reason on the offscreen and minimal platforms instead of failing.
#pragma once

#include <QGuiApplication>

#include <gtest/gtest.h>

inline bool zlTestHasWindowSystem()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

#define ZL_SKIP_WITHOUT_WINDOW_SYSTEM()                                                                      \
    if (!zlTestHasWindowSystem())                                                                            \
    GTEST_SKIP() << "needs a window system; the platform is " << QGuiApplication::platformName().toStdString()

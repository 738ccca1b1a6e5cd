// The window tests' stand-in for the window's own boxes and dialogs: answers them from the
// scripted host's queues and passes the rest (Calculate, the run's start and end, repaints, the
// Calculate button) on to the window, so that runs started in the window compute as they do there.
#pragma once

#include "mainwindow/win_main.h"

#include "scripted_host.h"

class zlWindowPassingHost : public zlScriptedHost
{
  public:
    explicit zlWindowPassingHost(zlWinMain& window) : m_window(window) { passOn = true; }
    bool calculate() override
    {
        ++calculateCalls;
        return m_window.onActionCalculate();
    }

  private:
    zlWinMain& m_window;
};

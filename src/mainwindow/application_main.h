// The program's entry: the application object, the main window and the command-file runner.
#pragma once

#include "mainwindow/command_runner.h"

class zlWinMain;

// Runs the commands of a command file on the main window. A command fails when its operation
// fails or when a calculation it ran failed.
class zlWindowCommandSink : public zlCommandSink
{
  public:
    explicit zlWindowCommandSink(zlWinMain& window) : m_window(window) {}
    bool runCommand(zlCommandKey key, const QString& fileName) override;

  private:
    zlWinMain& m_window;
};

// Builds the application and the window, works through the arguments and returns the exit code
// (0 every command succeeded, 1 a command failed, 2 a command file could not be opened).
int zlApplicationMain(int argc, char** argv);

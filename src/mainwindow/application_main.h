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
    bool runCommand(zlCommandKey key, const zlChosenPath& fileName) override;

  private:
    zlWinMain& m_window;
};

// The interactive run: shows the window at once and runs the application's event loop until the
// window's close ends it; returns 0.
int zlRunWindowLoop(zlWinMain& window);

// Without XDG_RUNTIME_DIR the toolkit warns on every run and falls back to a folder of its own:
// a folder "zelt-runtime-<user id>" in the temporary folder, made when missing, owned by the user
// and closed to others, is set instead. False (the variable left unset) when no such folder can be
// had.
bool zlSetRuntimeFolder();

// A run started with no HOME (by a service, cron, an emptied environment) takes the home folder of
// the user's account as HOME, so that every folder named after the home (the temporary folder, the
// settings store, the state of interrupted saves) is his and not one below the root. False (the
// variable left as it is) when HOME is set already or no account names a home folder.
bool zlSetHomeFolder();

// Builds the application and the window, works through the arguments and returns the exit code
// (0 every command succeeded, 1 a command failed, 2 a command file could not be read, was empty or
// held no command). Without arguments and with a user (not a batch run) the window stays open until
// the user closes it.
int zlApplicationMain(int argc, char** argv);

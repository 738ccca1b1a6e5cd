// The batch road of the program: the "-open" arguments of the command line and the "-load",
// "-install" and "-save" lines of the command files they name, turned into calls on a sink.
#pragma once

#include "foundation/chosen_path.h"

#include <QString>
#include <QStringList>

// The commands of a command-file line.
enum zlCommandKey { zlCOMMAND_LOAD = 0, zlCOMMAND_INSTALL = 1, zlCOMMAND_SAVE = 2 };

// Exit codes of a run.
enum zlRunResult {
    zlRUN_OK = 0,             // every command succeeded
    zlRUN_COMMAND_FAILED = 1, // at least one command failed or was unknown; the run went on
    zlRUN_NO_COMMAND_FILE = 2 // a command file could not be read whole, was empty or was none; the run
                              // ended there, before any line of it ran
};

// What the runner acts on: the window in the program, a recorder in tests.
class zlCommandSink
{
  public:
    virtual ~zlCommandSink() = default;
    // Runs one command with its file name, the user's choice; true when it succeeded.
    virtual bool runCommand(zlCommandKey key, const zlChosenPath& fileName) = 0;
    // Reports a failure of the run itself; the default writes the text to the program log and
    // standard error.
    virtual void report(const QString& text);
};

// Works through the arguments (the process arguments after the program name) and returns the
// exit code of the run. The file name that a command uses is the value of the last argument or
// line that had exactly one "=", carried from one to the next: a name the user chose
// (zlChosenOnCommandLine), as every name an argument or a command file's line gives. A command
// file is read as every text input is (a regular file only, nothing waited on, its lines and size
// bounded) and whole before any of its lines runs.
int zlRunCommandLine(const QStringList& arguments, zlCommandSink& sink);

// The action journal: a per-project script file of the fixture edits of a run, one statement a
// line, replayed later by the script engine.
#pragma once

#include <QString>

class zlScriptJournal
{
  public:
    // Result codes of open and appendLine.
    enum Result { OK = 0, CANNOT_CREATE = 1, NOT_STARTED = 2, CANNOT_WRITE = 3 };

    zlScriptJournal() = default;

    // Creates "<temp>/Simulator_scripts/<project base name>.js" afresh with its comment line:
    // 0, or 1 when the folder or the file cannot be made (written to the program log).
    int open(const QString& projectPath, const QString& tempFolder);
    // Appends the statement and CR LF, reopening the file for the one line: 0, 2 when no
    // journal was started, 3 when the line cannot be written (the journal then stops).
    int appendLine(const QString& statement);
    // Opens the journal of a project in the host's temporary folder and writes the statement
    // that opens the project: 0, or the failing code of open or appendLine.
    int startForProject(const QString& projectPath);
    // Ends the journal of the run: later appends return 2 until the next start.
    void stop() { m_fileName.clear(); }

    // The journal file of the run; empty while none was started.
    QString fileName() const { return m_fileName; }

    // Journaling: off at start, switched only by the script function that opens a project.
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }

  private:
    QString m_fileName;
    bool m_on = false;
};

// The action journal: a per-project script file of the fixture edits of a run, one statement a
// line, replayed later by the script engine.
#pragma once

#include "foundation/outside_path.h"

#include <QString>

#include <memory>

#include <sys/types.h>

class zlScriptJournal
{
  public:
    // Result codes of open and appendLine.
    enum Result { OK = 0, CANNOT_CREATE = 1, NOT_STARTED = 2, CANNOT_WRITE = 3 };

    zlScriptJournal() = default;

    // Creates "<temp>/Simulator_scripts/<project base name>.js" afresh with its comment line:
    // 0, or 1 when the folder or the file cannot be made (written to the program log).
    int open(const QString& projectPath, const QString& tempFolder);
    // Appends the statement and CR LF, reopening the file for the one line: the journal this run
    // made, or, where it was removed, a new one made at its name (never a file that stands there:
    // another file moved to its name is refused, as is anything but the program's own file): 0, 2
    // when no journal was started, 3 when the line cannot be written (the journal then stops, its
    // reason in the program log).
    int appendLine(const QString& statement);
    // Opens the journal of a project in the host's temporary folder and writes the statement
    // that opens the project: 0, or the failing code of open or appendLine.
    int startForProject(const QString& projectPath);
    // Ends the journal of the run: later appends return 2 until the next start.
    void stop()
    {
        m_fileName.clear();
        m_folder.reset();
        m_device = 0;
        m_inode = 0;
    }

    // The journal file of the run; empty while none was started.
    QString fileName() const { return m_fileName; }

    // Journaling: off at start, switched only by the script function that opens a project.
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }

  private:
    // The journal as the program's own file: through the temporary folder held, or by its name
    // where none could be held.
    zlFileTarget target() const;
    // Opens the journal this run made for an append, or makes it new where it was removed; -1 with
    // the reason otherwise.
    int openMade(QString& why);

    QString m_fileName;
    // The temporary folder, held from the open on, and the journal's name in its own folder there.
    std::shared_ptr<zlProjectFolder> m_folder;
    QString m_baseName;
    dev_t m_device = 0; // the journal this run made, told from another file at its name
    ino_t m_inode = 0;
    bool m_on = false;
};

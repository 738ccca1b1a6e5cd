// The program log: one file a run, its name claimed for the process.
#pragma once

#include <QByteArray>
#include <QString>

class QDateTime;

// Kinds of the log texts a model load sends to the 3D view.
enum zlLogType : int {
    zlLOG_LOAD_START = 1,   // the start lines of a model load
    zlLOG_LOAD_INFO = 2,    // counts, incorrect lines, the header of the unrecognised records
    zlLOG_LOAD_CHECK = 3,   // the card-check line of a model load
    zlLOG_LOAD_ERROR = 128, // the format-error line of a failed load
};

// One program-wide log. It keeps the current file name; every line opens the file, appends and
// closes it again, so a line is on disk when writeLine returns. The name is claimed for the
// process by a lock file in the system's temporary folder while the log uses it, so that two
// processes started in the same second never write into one file. The file is locked (flock)
// while its process runs; a start of any log removes those that no process holds any more.
class zlLog
{
  public:
    zlLog();
    ~zlLog();
    zlLog(const zlLog&) = delete;
    zlLog& operator=(const zlLog&) = delete;

    // Names the log file "<folder>/zelt_simulator_hh-mm-ss_dd-MM-yyyy.log" from the current
    // local time; when another running process has claimed that name, "_2", "_3", ... is put
    // before ".log". Neither the folder nor the file is created here.
    void startFile(const QString& folder);
    // The same with the time given.
    void startFile(const QString& folder, const QDateTime& now);
    // Appends the text and CR LF; false when the file cannot be opened (no name yet,
    // missing folder). An existing file is never emptied.
    bool writeLine(const QString& text);
    QString fileName() const { return m_fileName; }

    // Test hook: forget the current file name and give up its claim.
    void reset();

  private:
    void releaseClaim();

    QString m_fileName;
    int m_claim = -1; // the locked claim file's descriptor
    QByteArray m_claimName;
};

// The program's log.
zlLog& zlProgramLog();

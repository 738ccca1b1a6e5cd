// The program log: one file a run, its name claimed for the process.
#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

#include <sys/types.h>

class QDateTime;

// Kinds of the log texts a model load sends to the 3D view.
enum zlLogType : int {
    zlLOG_LOAD_START = 1,   // the start lines of a model load
    zlLOG_LOAD_INFO = 2,    // counts, incorrect lines, the header of the unrecognised records
    zlLOG_LOAD_CHECK = 3,   // the card-check line of a model load
    zlLOG_LOAD_ERROR = 128, // the format-error line of a failed load
};

// One program-wide log. It keeps the current file name; the first line opens the file, as the
// program's own (zlOpenOwnFile: no link at the name followed, nothing waited on, only a regular file
// of the running user written), and it is held open for the lines after it, each appended in one
// write, so a line is in the file when writeLine returns; a file removed or moved away meanwhile
// gives way to a new one at the name. Whatever else stands at the name is
// refused once, in a line on the standard error that says what stands there. The name is claimed for the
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
    // missing folder, something other than the program's own file at its name). An existing file
    // is never emptied. Control characters other than tab, CR and LF are shown escaped ("\x1b"),
    // so that a name quoted in the text reaches no terminal as a command to it.
    bool writeLine(const QString& text);
    QString fileName() const { return m_fileName; }

    // Test hook: forget the current file name and give up its claim.
    void reset();

  private:
    void releaseClaim();
    void closeFile();

    std::mutex m_fileMutex; // the open file and whether its name was refused
    int m_file = -1;
    dev_t m_device = 0; // the file held, told from another at its name
    ino_t m_inode = 0;
    bool m_refused = false;
    QString m_fileName;
    int m_claim = -1; // the locked claim file's descriptor
    QByteArray m_claimName;
};

// The program's log.
zlLog& zlProgramLog();

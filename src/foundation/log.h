// The program log: one file a run, its name claimed for the process.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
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

// One program-wide log. It keeps the current file name; the first line makes the file, new (never a
// file that stood at the name: whatever stands there, a log of an earlier run, a link, a pipe or
// another user's file, takes the name, and the log goes on to the next name, "_2", "_3", ... before
// ".log"), as the program's own (zlOpenOwnFile: no link at the name followed, nothing waited on). It
// is held open for the lines after it, each appended in one write, so a line is in the file when
// writeLine returns. A file removed or moved away meanwhile gives way to a new one, made the same way
// (at the name where nothing stands there now, else at the next). A line is kept in UTF-8, what
// zlEscapedControls escapes in a text of lines shown escaped. A log that cannot be made (a folder the user
// may only read) writes no more lines; a line that cannot be written (a full file system) leaves nothing of
// itself, and the lines after it are tried. Either is told once: in a line on standard error, and to whoever
// asked to be told (the window).
class zlLog
{
  public:
    zlLog();
    ~zlLog();
    zlLog(const zlLog&) = delete;
    zlLog& operator=(const zlLog&) = delete;

    // Names the log file "<folder>/zelt_simulator_hh-mm-ss_dd-MM-yyyy.log" from the current
    // local time. Neither the folder nor the file is created here; the log held goes on in its file
    // when that is the name again (a new name in the same second).
    void startFile(const QString& folder);
    // The same with the time given.
    void startFile(const QString& folder, const QDateTime& now);
    // Names the log file in the folder as startFile does, making the folder with its missing parents
    // where it is not there. A folder that cannot be made, or none (an empty name), is told once, as a
    // log not written is ("the program log <name> is not written: its folder cannot be made
    // (Permission denied)"), and no line is tried until the log is named again.
    void startFileMakingFolder(const QString& folder);
    // Appends the text and CR LF; false when the line is not written (no name yet, a missing
    // folder, a log that cannot be made or written). Control and invisible format characters other
    // than tab, a line feed and a carriage return before one are shown escaped ("\x1b"), so that a
    // name quoted in the text reaches no terminal as a command to it.
    bool writeLine(const QString& text);
    // The name of the log's file: the name its first line makes it at.
    QString fileName() const;
    // Whoever is told, once, that the log is not written: the words ("the program log <name> is not
    // written: <why>"), on the thread that wrote the line. Told at once when that happened before.
    void setRefusalListener(std::function<void(const QString&)> listener);

    // Test hook: forget the current file name.
    void reset();

  private:
    int makeFile(QString& why);
    // The words of a log not written, on the standard error, the first time; empty after.
    QString tell(const QString& why);
    void closeFile();

    mutable std::mutex m_fileMutex; // the file, its name, and whether it was refused or told
    int m_file = -1;
    dev_t m_device = 0; // the file held, told from another at its name
    ino_t m_inode = 0;
    QString m_stem;   // the name before its suffix and ".log"
    int m_suffix = 1; // the suffix of the name the log is at
    QString m_fileName;
    bool m_refused = false; // no file can be made: no line is tried any more
    QString m_told;         // the words of a log not written, once told
    std::function<void(const QString&)> m_listener;
};

// The program's log.
zlLog& zlProgramLog();

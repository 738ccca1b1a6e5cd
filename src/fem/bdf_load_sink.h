// Receiver of the progress and log texts that loading bulk data sends. The view or the main
// window connects one later; with none connected the reader sends nothing.
#pragma once

#include <QString>

// Kinds of the log texts a load sends.
enum zlLogType : int {
    zlLOG_LOAD_START = 1,   // the start lines of a model load
    zlLOG_LOAD_INFO = 2,    // counts, incorrect lines, the header of the unrecognised records
    zlLOG_LOAD_CHECK = 3,   // the card-check line of a model load
    zlLOG_LOAD_ERROR = 128, // the format-error line of a failed load
};

class zlBdfLoadSink
{
  public:
    virtual ~zlBdfLoadSink() = default;

    // A file's text or a build step starts.
    virtual void loadingStart() {}
    // Progress of the current file or step, 0 to below 100.
    virtual void loadingSet(int percent) { (void)percent; }
    // The file or step ended, successfully or not.
    virtual void loadingStop() {}
    virtual void addLogString(const QString& text, zlLogType kind)
    {
        (void)text;
        (void)kind;
    }
};

// Receiver of the progress and log texts that loading bulk data sends. The view or the main
// window connects one later; with none connected the reader sends nothing.
#pragma once

#include "foundation/log.h"

#include <QString>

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

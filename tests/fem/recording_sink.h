// A load sink for tests that records every loading signal and log text as one line of text.
#pragma once

#include "fem/bdf_load_sink.h"

#include <QStringList>

class RecordingSink : public zlBdfLoadSink
{
  public:
    void loadingStart() override { calls << "start"; }
    void loadingSet(int percent) override { calls << QString("set %1").arg(percent); }
    void loadingStop() override { calls << "stop"; }
    void addLogString(const QString& text, zlLogType kind) override
    {
        calls << QString("log %1 %2").arg(static_cast<int>(kind)).arg(text);
    }
    QStringList calls;
};

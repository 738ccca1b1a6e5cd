// The closing word of a run that has no box of its own: the files it could not write, in a
// warning box after its message.
#pragma once

#include "foundation/write_failures.h"

#include <QString>

// A collector that, when it ends with failures noted, shows them in a warning box after its
// message, on every way out of the run.
class zlWriteFailureBox : public zlWriteFailures
{
  public:
    zlWriteFailureBox(const QString& title, const QString& message);
    ~zlWriteFailureBox();
    zlWriteFailureBox(const zlWriteFailureBox&) = delete;
    zlWriteFailureBox& operator=(const zlWriteFailureBox&) = delete;

  private:
    QString m_title;
    QString m_message;
};

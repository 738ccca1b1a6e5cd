// The warning box that names the files a run could not write.
#include "verification/write_failure_box.h"

#include "foundation/host.h"

zlWriteFailureBox::zlWriteFailureBox(const QString& title, const QString& message)
    : m_title(title), m_message(message)
{
}

zlWriteFailureBox::~zlWriteFailureBox()
{
    if (!isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, m_title, appendedTo(m_message));
}

// The failed writes of a thread, noted by the user's file names, for the messages that name them.
#include "foundation/write_failures.h"

#include "foundation/shown_text.h"

#include <QDir>
#include <QHash>
#include <QMutex>

namespace
{

thread_local zlWriteFailures* t_failures = nullptr;
// The last failed write of the thread: the file, by the name it was noted under, and the reason.
thread_local QString t_lastFile;
thread_local QString t_lastReason;

// The temporary files of the replacements under way, with the names of the files they replace.
QMutex g_temporariesLock;
QHash<QString, QString> g_temporaries;

// The user's file for a temporary file of a replacement under way; any other name as it is.
QString replacedFileName(const QString& fileName)
{
    const QMutexLocker lock(&g_temporariesLock);
    return g_temporaries.value(fileName, fileName);
}

} // namespace

void zlNoteTemporaryOf(const QString& temporary, const QString& fileName)
{
    const QMutexLocker lock(&g_temporariesLock);
    g_temporaries.insert(temporary, fileName);
}

void zlForgetTemporary(const QString& temporary)
{
    const QMutexLocker lock(&g_temporariesLock);
    g_temporaries.remove(temporary);
}

bool zlFailedWrite(const QString& fileName, QString* reason, const QString& text)
{
    zlWriteFailures::note(fileName, text);
    if (reason)
        *reason = text;
    return false;
}

QString zlLastWriteFailure()
{
    return t_lastFile.isEmpty() ? QString() : zlQuotedName(t_lastFile) + QStringLiteral(": ") + t_lastReason;
}

QString zlWriteFailureReason(const QString& fileName)
{
    return !fileName.isEmpty() && fileName == t_lastFile ? t_lastReason : QString();
}

zlWriteFailures::zlWriteFailures() : m_outer(t_failures)
{
    t_failures = this;
}

zlWriteFailures::~zlWriteFailures()
{
    t_failures = m_outer;
}

void zlWriteFailures::note(const QString& fileName, const QString& reason)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("(no name)") : replacedFileName(fileName);
    t_lastFile = name;
    t_lastReason = reason;
    for (zlWriteFailures* f = t_failures; f; f = f->m_outer)
        if (!f->m_reasons.contains(name)) {
            f->m_reasons.insert(name, reason);
            f->m_lines.append(zlLastWriteFailure());
        }
}

QString zlWriteFailures::reason(const QString& fileName) const
{
    return m_reasons.value(fileName);
}

bool zlWriteFailures::failedAtOrBelow(const QString& name) const
{
    const QString below = name + QLatin1Char('/');
    for (auto file = m_reasons.keyBegin(); file != m_reasons.keyEnd(); ++file)
        if (*file == name || file->startsWith(below))
            return true;
    return false;
}

QString zlWriteFailures::appendedTo(const QString& message) const
{
    if (m_lines.isEmpty())
        return message;
    // A disk that is full fails every file of a run: the first ones stand for the rest.
    const int shown = 20;
    QString text = message + QStringLiteral("\n\nThese files could not be written:\n") +
                   m_lines.mid(0, shown).join(QLatin1Char('\n'));
    if (m_lines.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(m_lines.size() - shown);
    return text;
}

// The program log of a test.
#include "log_capture.h"

#include "foundation/log.h"
#include "test_files.h"

#include <QFile>

zlLogCapture::zlLogCapture()
{
    zlProgramLog().startFile(m_dir.path());
}

zlLogCapture::zlLogCapture(const QString& folder)
{
    zlProgramLog().startFile(folder);
}

zlLogCapture::~zlLogCapture()
{
    // Runs before m_dir is destroyed, so the log has let go of its file when the temporary folder
    // is removed.
    zlProgramLog().reset();
}

QString zlLogCapture::text() const
{
    return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
}

QStringList zlLogCapture::lines() const
{
    // The last line's CR LF would otherwise leave an empty piece at the end.
    return text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void zlLogCapture::clear() const
{
    QFile::remove(zlProgramLog().fileName());
}

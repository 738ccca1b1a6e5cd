// Inputs that are no plain small text file (a pipe, a device link, a folder, a sparse file past
// the size bound, a line past the line bound) made at a name, and a scope of lowered input bounds.
#pragma once

#include "foundation/reading/input_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Lowers the bounds of the input readers for its life, so that a test's files stay small.
class zlInputLimitsScope
{
  public:
    zlInputLimitsScope(qint64 lineLimit, qint64 sizeLimit) { zlSetInputLimits(lineLimit, sizeLimit); }
    ~zlInputLimitsScope() { zlSetInputLimits(0, 0); }
    zlInputLimitsScope(const zlInputLimitsScope&) = delete;
    zlInputLimitsScope& operator=(const zlInputLimitsScope&) = delete;
};

// The odd inputs, each with what the readers say of it.
enum zlOddInput {
    zlODD_PIPE,      // a FIFO: "it is a pipe, not a regular file"
    zlODD_DEVICE,    // a link to /dev/zero: "it is a device, not a regular file"
    zlODD_FOLDER,    // "it is a folder, not a regular file"
    zlODD_SPARSE,    // a sparse file of twice the size bound: "it is larger than <bound> bytes"
    zlODD_LONG_LINE, // a first line one byte past the line bound: "line 1 of <name> is longer than ..."
};

// Removes what stands at the name (a file, a link, an empty folder), so that nothing waits on it.
inline void zlRemoveOddInput(const QString& name)
{
    ::unlink(QFile::encodeName(name).constData());
    QDir().rmdir(name);
}

// Replaces whatever stands at the name by the odd input; false when it cannot be made.
inline bool zlMakeOddInput(zlOddInput kind, const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    zlRemoveOddInput(name);
    switch (kind) {
    case zlODD_PIPE:
        return ::mkfifo(path.constData(), 0600) == 0;
    case zlODD_DEVICE:
        return ::symlink("/dev/zero", path.constData()) == 0;
    case zlODD_FOLDER:
        return QDir().mkdir(name);
    case zlODD_SPARSE: {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.resize(2 * zlInputSizeLimit());
    }
    case zlODD_LONG_LINE: {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) &&
               file.write(QByteArray(static_cast<int>(zlInputLineLimit()) + 1, 'x') + "\r\n") > 0;
    }
    }
    return false;
}

// What the readers say of the odd input at the name.
inline QString zlOddInputReason(zlOddInput kind, const QString& name)
{
    switch (kind) {
    case zlODD_PIPE:
        return QStringLiteral("it is a pipe, not a regular file");
    case zlODD_DEVICE:
        return QStringLiteral("it is a device, not a regular file");
    case zlODD_FOLDER:
        return QStringLiteral("it is a folder, not a regular file");
    case zlODD_SPARSE:
        return QStringLiteral("it is larger than %1 bytes").arg(zlInputSizeLimit());
    case zlODD_LONG_LINE:
        return QStringLiteral("line 1 of \"%1\" is longer than %2 bytes").arg(name).arg(zlInputLineLimit());
    }
    return QString();
}

// The memory the system can still give this process.
#include "memory_info.h"

#include <QFile>

namespace
{

int64_t g_setAvailable = -1;

} // namespace

int64_t zlAvailableMemory()
{
    if (g_setAvailable >= 0)
        return g_setAvailable;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // "MemAvailable:   12345678 kB". The file reports no size: it is read to its end.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> words = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = words.value(0).toLongLong(&ok);
        if (!ok || kilobytes < 0 || words.value(1) != "kB")
            return -1;
        return static_cast<int64_t>(kilobytes) * 1024;
    }
    return -1;
}

void zlSetAvailableMemory(int64_t bytes)
{
    g_setAvailable = bytes < 0 ? -1 : bytes;
}

QString zlGigabytes(int64_t bytes)
{
    return QString::number(static_cast<double>(bytes) / 1e9, 'f', 1) + QStringLiteral(" GB");
}

// The memory the system can still give this process.
#include "memory_info.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace
{

// Holds the override that zlSetAvailableMemory writes and zlAvailableMemory asks first. Anything
// from 0 up is answered as it stands, so 0 is a real answer (nothing left), while -1 means the
// system is asked.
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
        // The 13 characters dropped are "MemAvailable:"; simplified() folds the padding, leaving
        // the number and the unit as separate words. value() gives an empty array for a missing
        // word, so a cut-off line ends in -1, not in an access out of range.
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

long zlFreeHugeBlocks(const char* buddyInfo, long pageSize)
{
    if (!buddyInfo || pageSize <= 0)
        return -1;
    int order = 0;
    // Finds the order whose block is at least a huge page: with 4096-byte pages, 4096 << 9 is 2
    // MB, so order is 9.
    while ((static_cast<std::size_t>(pageSize) << order) < zlHugePageSize)
        ++order;
    // Lines "Node 0, zone   Normal  a0 a1 ... a10": the free blocks of each order.
    long blocks = 0;
    bool any = false;
    for (const char* line = buddyInfo; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end)
            end = line + std::strlen(line);
        const char* zone = std::strstr(line, "zone");
        // strstr does not stop at the line end, so a hit beyond it belongs to a later line and is
        // ignored here.
        if (zone && zone < end) {
            const char* p = zone + 4;
            while (p < end && *p == ' ')
                ++p;
            const char* name = p;
            while (p < end && *p != ' ')
                ++p;
            // The length is compared too, so that "DMA32" is still counted.
            const bool dma = p - name == 3 && std::strncmp(name, "DMA", 3) == 0;
            for (int k = 0; p < end; ++k) {
                char* next = nullptr;
                const long count = std::strtol(p, &next, 10);
                // strtol skips line ends as blanks, so a number it took from beyond this line is
                // rejected.
                if (next == p || next > end)
                    break;
                p = next;
                any = true;
                // A larger block counts as several huge pages: at order 9, 3 free blocks of order
                // 10 add 3 << 1 = 6.
                if (!dma && k >= order && k - order < 30)
                    blocks += count << (k - order);
            }
        }
        line = *end ? end + 1 : end;
    }
    // Counts of the DMA zone also set any, so a text with that zone alone gives 0, not -1.
    return any ? blocks : -1;
}

long zlFreeHugeBlocksNow()
{
    FILE* file = std::fopen("/proc/buddyinfo", "re");
    if (!file)
        return -1;
    char text[4096];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    return zlFreeHugeBlocks(text, sysconf(_SC_PAGESIZE));
}

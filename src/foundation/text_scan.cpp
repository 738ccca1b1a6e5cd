// Token scanner of the key-and-value text readers.
#include "text_scan.h"

#include <QLocale>
#include <QString>

namespace
{
const int kNumberBuffer = 16;
}

bool zlTextScan::isSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '=';
}

const char* zlTextScan::nextToken(const char* pos, char* dest, int destLength)
{
    while (*pos != '\0' && isSeparator(*pos))
        ++pos;
    int copied = 0;
    while (*pos != '\0' && !isSeparator(*pos)) {
        if (copied < destLength - 1)
            dest[copied++] = *pos;
        ++pos;
    }
    if (destLength > 0)
        dest[copied] = '\0';
    return pos;
}

const char* zlTextScan::nextInt(const char* pos, int& value)
{
    char buffer[kNumberBuffer];
    pos = nextToken(pos, buffer, kNumberBuffer);
    bool ok = false;
    value = QString::fromLatin1(buffer).toInt(&ok, 10);
    if (!ok)
        value = 0;
    return pos;
}

const char* zlTextScan::nextFloat(const char* pos, float& value)
{
    char buffer[kNumberBuffer];
    pos = nextToken(pos, buffer, kNumberBuffer);
    // Numbers in files are in the C locale whatever the user's locale: "1.000" is one.
    bool ok = false;
    value = QLocale::c().toFloat(QString::fromLatin1(buffer), &ok);
    if (!ok)
        value = 0.0f;
    return pos;
}

const char* zlTextScan::nextV3d(const char* pos, zlV3d& value)
{
    pos = nextFloat(pos, value.x);
    pos = nextFloat(pos, value.y);
    pos = nextFloat(pos, value.z);
    return pos;
}

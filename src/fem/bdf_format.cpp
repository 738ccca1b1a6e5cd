// Bulk-data field formatting. Numbers are formatted by the toolkit, which does not depend on the
// user's locale.
#include "fem/bdf_format.h"

#include <cmath>

namespace zlBdfFormat
{

QString realNoE(float x)
{
    QString s = QString::number(double(x), 'e', 6);
    s.remove(QLatin1Char('e'));
    s.remove(QLatin1Char('E'));
    return s;
}

void writeReal8(QByteArray& buffer, float x)
{
    if (!std::isfinite(x)) {
        // No bulk-data form exists; the text makes any reader refuse the field instead of
        // taking a wrong number.
        writeText(buffer,
                  std::isnan(x) ? QStringLiteral("NaN")
                  : x > 0       ? QStringLiteral("Inf")
                                : QStringLiteral("-Inf"),
                  8);
        return;
    }
    QString s = QString::number(double(x), 'f', 4).leftJustified(8, QLatin1Char(' '));
    const int point = s.indexOf(QLatin1Char('.'));
    // The fixed form is kept while its point is among the first 8 characters: 1234567 gives
    // "1234567.", but 12345678 has its point at index 8 and takes the exponent form.
    if (point < 0 || point >= 8) {
        s = QString::number(double(x), 'e', 4).leftJustified(8, QLatin1Char(' '));
        s.remove(QLatin1Char(' '));
        const int e = s.indexOf(QLatin1Char('e'));
        if (s.at(e + 2) == QLatin1Char('0'))
            s.remove(e + 2, 1);
        if (s.size() > 8) {
            const int n = s.size() - 8;
            // Removes the surplus characters up to and including the e, so mantissa digits are
            // cut, not rounded: 1.2346e+7 loses only the e, while -1.2346e+7 is two too long and
            // becomes -1.234+7.
            s.remove(e - n + 1, n);
        }
    }
    buffer += s.left(8).toLatin1();
}

void writeReal16(QByteArray& buffer, float x)
{
    writeText(buffer, QString::number(double(x), 'e', 6), 16);
}

void writeReal8OrBlank(QByteArray& buffer, float x)
{
    // NaN fails this comparison, so it reaches writeReal8 and shows as text instead of passing for
    // a blank.
    if (std::fabs(x) <= 1e-5f)
        writeBlanks(buffer, 8);
    else
        writeReal8(buffer, x);
}

void writeInt8(QByteArray& buffer, int value)
{
    if (value <= 0)
        writeBlanks(buffer, 8);
    else
        writeInt(buffer, value, 8);
}

namespace
{

void continuation(QByteArray& buffer, int startCount, int& counter)
{
    // Called after a field is written, with the counter still standing for that field. Only the
    // exact value 7 breaks the line, so a caller must not start above it. With startCount 2 a new
    // line gets 16 blanks, then six fields at counters 2 to 7.
    if (counter != 7) {
        ++counter;
        return;
    }
    counter = startCount;
    endLine(buffer);
    writeBlanks(buffer, 8);
    if (startCount > 1)
        writeBlanks(buffer, 8 * (startCount - 1));
}

} // namespace

void writeRealCont(QByteArray& buffer, float x, int startCount, int& counter)
{
    writeReal8(buffer, x);
    // The break follows the field at once, so a list whose last field has counter 7 leaves a begun
    // blank line behind.
    continuation(buffer, startCount, counter);
}

void writeIntCont(QByteArray& buffer, int value, int startCount, int& counter)
{
    writeInt(buffer, value, 8);
    continuation(buffer, startCount, counter);
}

void writeText(QByteArray& buffer, const QString& text, int width)
{
    buffer += text.leftJustified(width, QLatin1Char(' ')).toLatin1();
}

void writeInt(QByteArray& buffer, int value, int width)
{
    writeText(buffer, QString::number(value), width);
}

void writeIntRight(QByteArray& buffer, int value, int width)
{
    buffer += QString::number(value).rightJustified(width, QLatin1Char(' ')).toLatin1();
}

void writeBlanks(QByteArray& buffer, int count)
{
    buffer.append(count, ' ');
}

void endLine(QByteArray& buffer)
{
    buffer += "\r\n";
}

} // namespace zlBdfFormat

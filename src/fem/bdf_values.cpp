// Nastran reals, keyword texts and id lookups.
#include "fem/bdf_values.h"

#include "foundation/keyword_tables.h"

#include <QVarLengthArray>

bool zlBdfRangeIsValid(int first, int last)
{
    if (first < 1 || last < first)
        return false;
    return static_cast<int64_t>(last) - first + 1 <= zlBdfMaxRangeSize;
}

float zlBdfParseReal(const QString& text, bool& error, bool* converted)
{
    error = false;
    if (converted)
        *converted = false;
    const QString trimmed = text.trimmed();
    // Built on the stack: a real is read for most fields of a deck.
    QVarLengthArray<QChar, 64> number;
    bool digit = false, point = false, exponent = false;
    for (const QChar qc : trimmed) {
        const ushort c = qc.unicode();
        if (c > 0xFF) {
            error = true;
            return 0.0f;
        }
        if (c >= '0' && c <= '9') {
            number.append(qc);
            digit = true;
        } else if (c == '.') {
            if (point || exponent) {
                error = true;
                return 0.0f;
            }
            number.append(qc);
            point = true;
        } else if (c == 'E' || c == 'e') {
            if (exponent) {
                error = true;
                return 0.0f;
            }
            number.append(qc);
            exponent = true;
        } else if (c == '+' || c == '-') {
            if (!digit) {
                number.append(qc);
                digit = true;
            } else if (!exponent) {
                number.append(QLatin1Char('E'));
                number.append(qc);
                exponent = true;
            } else {
                number.append(qc);
            }
        } else {
            error = true;
            return 0.0f;
        }
    }
    bool ok = false;
    const float value = QString::fromRawData(number.constData(), number.size()).toFloat(&ok);
    if (!ok)
        return 0.0f;
    if (converted)
        *converted = true;
    return value;
}

bool zlBdfReadReal(const QString& text, float& value)
{
    bool error = false, converted = false;
    const float v = zlBdfParseReal(text, error, &converted);
    if (error || !converted)
        return false;
    value = v;
    return true;
}

bool zlBdfReadInt(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

QString zlBdfKeywordText(int index)
{
    if (index < 0 || index >= zlBdfKeywordNames.size())
        return QStringLiteral("Bad PTR");
    return zlBdfKeywordNames.at(index);
}

int zlBdfFindIndex(int id, const zlBdfIdPair* table, int count)
{
    if (!table || count <= 0)
        return 0;
    int lo = 0, hi = count;
    while (lo < hi) {
        const int m = lo + (hi - lo) / 2;
        const int probe = table[m].id;
        if (probe == id)
            return table[m].index + 1;
        if (probe > id)
            hi = m;
        else
            lo = m + 1;
    }
    return 0;
}

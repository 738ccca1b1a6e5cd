// Nastran reals, keyword texts and id lookups.
#include "fem/bdf_values.h"

#include "foundation/keyword_tables.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

bool zlBdfRangeIsValid(int first, int last)
{
    if (first < 1 || last < first)
        return false;
    return static_cast<int64_t>(last) - first + 1 <= zlBdfMaxRangeSize;
}

float zlBdfParseRealGeneral(const QString& text, bool& error, bool* converted)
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

namespace
{

// The character code of a text's character, for the readers of both text forms.
inline ushort code(QChar c)
{
    return c.unicode();
}

inline ushort code(char c)
{
    return static_cast<unsigned char>(c);
}

// The common real forms, read without the toolkit: optional sign, digits with at most one
// point, and an optional exponent ("E", "e", or the implicit one of "1.5-3") of one to three
// digits; no white space. The value is the double nearest to the text, rounded to single
// precision, as the toolkit gives it. False for any other text and for values that leave the
// single precision range, which the general path then reads.
template <class Char> bool readPlainReal(const Char* p, int n, float& value)
{
    constexpr int kMaxMantissa = 40;
    char buffer[kMaxMantissa + 8];
    int out = 0, i = 0;
    if (n > 0 && (code(p[0]) == '-' || code(p[0]) == '+')) {
        if (code(p[0]) == '-')
            buffer[out++] = '-';
        i = 1;
    }
    bool digit = false, nonZero = false, point = false;
    // The digits as an integer while they fit the exact range of a double, and how many follow
    // the point.
    uint64_t mantissa = 0;
    int digitCount = 0, fractionDigits = 0;
    for (; i < n; ++i) {
        const ushort c = code(p[i]);
        if (c >= '0' && c <= '9') {
            digit = true;
            nonZero = nonZero || c != '0';
            if (mantissa != 0 || c != '0')
                ++digitCount;
            mantissa = mantissa * 10 + (c - '0');
            if (point)
                ++fractionDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        if (out >= kMaxMantissa)
            return false;
        buffer[out++] = static_cast<char>(c);
    }
    if (!digit)
        return false;
    const int exponentAt = out;
    if (i < n) {
        const ushort c = code(p[i]);
        buffer[out++] = 'e';
        if (c == 'E' || c == 'e')
            ++i;
        if (i < n && (code(p[i]) == '-' || code(p[i]) == '+'))
            buffer[out++] = static_cast<char>(code(p[i++]));
        const int digits = n - i;
        if (digits < 1 || digits > 3)
            return false;
        for (; i < n; ++i) {
            const ushort d = code(p[i]);
            if (d < '0' || d > '9')
                return false;
            buffer[out++] = static_cast<char>(d);
        }
    }
    double d = 0.0;
    int exponent = 0;
    if (exponentAt < out) {
        const bool minus = buffer[exponentAt + 1] == '-';
        for (int k = exponentAt + 1; k < out; ++k)
            if (buffer[k] >= '0' && buffer[k] <= '9')
                exponent = exponent * 10 + (buffer[k] - '0');
        if (minus)
            exponent = -exponent;
    }
    const int scale = exponent - fractionDigits;
    // Up to 15 digits and a power of ten up to 22 are exact in a double, so one multiplication
    // or division rounds once, to the double nearest to the text.
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (digitCount <= 15 && scale >= -22 && scale <= 22) {
        const double m = static_cast<double>(mantissa);
        d = scale >= 0 ? m * kPowers[scale] : m / kPowers[-scale];
        if (buffer[0] == '-')
            d = -d;
    } else {
        const std::from_chars_result r = std::from_chars(buffer, buffer + out, d);
        if (r.ec != std::errc() || r.ptr != buffer + out || !std::isfinite(d))
            return false;
    }
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    const float f = static_cast<float>(d);
    if ((d == 0.0 && nonZero) || (d != 0.0 && f == 0.0f))
        return false;
    value = f;
    return true;
}

// A plain decimal integer: optional "-", one to nine digits.
template <class Char> bool readPlainInt(const Char* p, int n, int& value)
{
    int i = 0;
    const bool negative = n > 0 && code(p[0]) == '-';
    if (negative)
        i = 1;
    if (n - i < 1 || n - i > 9)
        return false;
    int v = 0;
    for (; i < n; ++i) {
        const ushort c = code(p[i]);
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

} // namespace

float zlBdfParseReal(const QString& text, bool& error, bool* converted)
{
    float value = 0.0f;
    if (readPlainReal(text.constData(), text.size(), value)) {
        error = false;
        if (converted)
            *converted = true;
        return value;
    }
    return zlBdfParseRealGeneral(text, error, converted);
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

namespace
{

// The most common reals of a deck, read in one pass without a copy: at most 15 significant
// digits and a power of ten within the exact range, read as readPlainReal reads them. False
// for every other text, which readPlainReal then reads.
bool readShortReal(const char* p, int n, float& value)
{
    if (n <= 0 || n > 32)
        return false;
    int i = 0;
    const bool minus = p[0] == '-';
    if (minus || p[0] == '+')
        i = 1;
    uint64_t mantissa = 0;
    int digitCount = 0, fractionDigits = 0;
    bool digit = false, point = false;
    for (; i < n; ++i) {
        const unsigned c = static_cast<unsigned char>(p[i]);
        if (c - '0' <= 9u) {
            digit = true;
            if (mantissa != 0 || c != '0')
                ++digitCount;
            mantissa = mantissa * 10 + (c - '0');
            fractionDigits += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digit || digitCount > 15)
        return false;
    int exponent = 0;
    if (i < n) {
        if (p[i] == 'E' || p[i] == 'e')
            ++i;
        bool negative = false;
        if (i < n && (p[i] == '-' || p[i] == '+'))
            negative = p[i++] == '-';
        const int digits = n - i;
        if (digits < 1 || digits > 3)
            return false;
        for (; i < n; ++i) {
            const unsigned d = static_cast<unsigned char>(p[i]) - '0';
            if (d > 9u)
                return false;
            exponent = exponent * 10 + static_cast<int>(d);
        }
        if (negative)
            exponent = -exponent;
    }
    const int scale = exponent - fractionDigits;
    if (scale < -22 || scale > 22)
        return false;
    constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double m = static_cast<double>(mantissa);
    double d = scale >= 0 ? m * kPowers[scale] : m / kPowers[-scale];
    if (minus)
        d = -d;
    // Values beyond the single precision range, and nonzero texts that round to zero, are left
    // to the full reader.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    const float f = static_cast<float>(d);
    if ((d == 0.0) != (mantissa == 0) || (d != 0.0 && f == 0.0f))
        return false;
    value = f;
    return true;
}

} // namespace

bool zlBdfReadPlainReal(const char* text, int length, float& value)
{
    return readShortReal(text, length, value) || readPlainReal(text, length, value);
}

bool zlBdfReadPlainInt(const char* text, int length, int& value)
{
    return readPlainInt(text, length, value);
}

bool zlBdfReadInt(const QString& text, int& value)
{
    if (readPlainInt(text.constData(), text.size(), value))
        return true;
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

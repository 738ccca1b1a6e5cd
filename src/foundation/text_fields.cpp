// Checked numbers of a text input, and the words of what a reader refuses.
#include "foundation/text_fields.h"

#include "foundation/message_tables.h"
#include "foundation/shown_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace
{

// Forms of a token as the toolkit's conversions take it, blanks around it aside: digits with a
// sign ("-17"), and numbers with a decimal point or an exponent ("3.", ".5", "1e999").
enum class Form { none, integer, decimal };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

Form formOf(const char* t, int n)
{
    int k = 0;
    if (k < n && (t[k] == '+' || t[k] == '-'))
        ++k;
    int digits = 0;
    while (k < n && isDigit(t[k]))
        ++k, ++digits;
    bool decimal = false;
    if (k < n && t[k] == '.') {
        decimal = true;
        ++k;
        while (k < n && isDigit(t[k]))
            ++k, ++digits;
    }
    if (digits == 0)
        return Form::none;
    if (k < n && (t[k] == 'e' || t[k] == 'E')) {
        decimal = true;
        ++k;
        if (k < n && (t[k] == '+' || t[k] == '-'))
            ++k;
        int exponent = 0;
        while (k < n && isDigit(t[k]))
            ++k, ++exponent;
        if (exponent == 0)
            return Form::none;
    }
    if (k != n)
        return Form::none;
    return decimal ? Form::decimal : Form::integer;
}

// The token as the words show it: in quotes, a long one cut.
QString shown(const QByteArray& t)
{
    const int kShown = 40;
    const QString text = QString::fromLatin1(t.left(kShown));
    return QLatin1Char('"') + text + (t.size() > kShown ? QStringLiteral("...\"") : QStringLiteral("\""));
}

enum class Kind { integer, single, twofold };

// The bytes a UTF-8 editor may put before a text: no 8-bit text starts with them.
const char* const kByteOrderMark = "\xEF\xBB\xBF";

// Why a token of no number's form is none, where the token says more than that: a byte-order
// mark before it, or a Fortran D exponent ("1.5D-3"), which the number forms do not hold.
QString whyNoNumber(const QByteArray& t)
{
    if (t.startsWith(kByteOrderMark))
        return QStringLiteral(" is not a number: the text starts with a byte-order mark (EF BB BF), "
                              "which no 8-bit text holds");
    const int d = qMax(t.indexOf('D'), t.indexOf('d'));
    if (d > 0) {
        QByteArray e = t;
        e[d] = 'E';
        if (formOf(e.constData(), e.size()) == Form::decimal)
            return QStringLiteral(" is not a number: a D exponent is not read, an E exponent is");
    }
    return QStringLiteral(" is not a number");
}

// Converts the token; empty words when it is taken, else why not.
QString convert(const QByteArray& raw, Kind kind, double& number, qint64& whole)
{
    const QByteArray t = raw.trimmed();
    if (t.isEmpty())
        return QStringLiteral("it is missing");
    const Form form = formOf(t.constData(), t.size());
    if (kind == Kind::integer) {
        bool ok = false;
        whole = t.toLongLong(&ok, 10);
        if (ok && whole >= INT_MIN && whole <= INT_MAX)
            return QString();
        if (ok || form == Form::integer)
            return shown(t) + QStringLiteral(" is beyond the range of a 32-bit integer");
        if (t.startsWith(kByteOrderMark))
            return shown(t) + whyNoNumber(t);
        return shown(t) + QStringLiteral(" is not a whole number");
    }
    bool ok = false;
    number = t.toDouble(&ok);
    if (ok && !std::isfinite(number))
        return shown(t) + QStringLiteral(" is not a finite number");
    if (!ok) {
        if (form == Form::none)
            return shown(t) + whyNoNumber(t);
        // A number of the form that the conversion did not take lies beyond the double's range,
        // or so near 0 that it has no value of its own: it is 0.
        if (std::isinf(number) || std::fabs(number) > DBL_MAX)
            return shown(t) + (kind == Kind::single ? QStringLiteral(" is beyond the range of a float")
                                                    : QStringLiteral(" is beyond the range of a double"));
        number = 0.0;
    }
    if (kind == Kind::single && std::fabs(number) > double(FLT_MAX))
        return shown(t) + QStringLiteral(" is beyond the range of a float");
    return QString();
}

// The blanks the toolkit's conversions take away around a token.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The token [begin, end) without the blanks around it.
void trim(const char*& begin, const char*& end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
}

// The tokens of a text are nearly all plain numbers, taken here without a copy of the token and
// with the same value convert gives them: an integer of an optional sign and at most 18 digits
// (a 64-bit integer holds it); a number of the forms above that std::from_chars takes to a normal
// double or to 0 (correctly rounded, as the toolkit's conversion). False for any other token
// (words, values that are not finite, beyond or below the range of their type), which convert
// then judges and words.
bool quickWhole(const char* begin, const char* end, qint64& whole)
{
    trim(begin, end);
    const bool negative = begin < end && *begin == '-';
    if (begin < end && (*begin == '-' || *begin == '+'))
        ++begin;
    if (end - begin < 1 || end - begin > 18)
        return false;
    qint64 v = 0;
    for (; begin < end; ++begin) {
        if (!isDigit(*begin))
            return false;
        v = 10 * v + (*begin - '0');
    }
    whole = negative ? -v : v;
    return true;
}

bool quickReal(const char* begin, const char* end, Kind kind, double& number)
{
    trim(begin, end);
    if (formOf(begin, static_cast<int>(end - begin)) == Form::none)
        return false;
    // std::from_chars takes no plus sign; the form allows one sign only.
    if (*begin == '+')
        ++begin;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(begin, end, v);
    if (r.ec != std::errc() || r.ptr != end || (v != 0.0 && std::fpclassify(v) != FP_NORMAL))
        return false;
    if (kind == Kind::single && std::fabs(v) > double(FLT_MAX))
        return false;
    number = v;
    return true;
}

} // namespace

zlTextFields::zlTextFields(const QString& fileName, const QByteArray& text)
    : m_fileName(fileName), m_text(text)
{
}

bool zlTextFields::refuseField(qint64 line, const char* field, const QString& words)
{
    if (m_why.isEmpty())
        m_why = QStringLiteral("line %1 of %2, field %3: %4")
                    .arg(line)
                    .arg(zlQuotedName(m_fileName), QString::fromLatin1(field), words);
    return false;
}

bool zlTextFields::toInt(const char* token, int length, const char* field, int& value, int low, int high)
{
    return wholeOf(token, qMax(length, 0), token, 0, field, value, low, high);
}

bool zlTextFields::toFloat(const char* token, int length, const char* field, float& value)
{
    double number = 0.0;
    const bool taken = realOf(token, qMax(length, 0), token, 0, field, true, number);
    value = static_cast<float>(number);
    return taken;
}

bool zlTextFields::toDouble(const char* token, int length, const char* field, double& value)
{
    return realOf(token, qMax(length, 0), token, 0, field, false, value);
}

bool zlTextFields::toInt(const QString& piece, qint64 line, const char* field, int& value, int low, int high)
{
    const QByteArray t = piece.toLatin1();
    return wholeOf(t.constData(), t.size(), nullptr, line, field, value, low, high);
}

bool zlTextFields::toFloat(const QString& piece, qint64 line, const char* field, float& value)
{
    const QByteArray t = piece.toLatin1();
    double number = 0.0;
    const bool taken = realOf(t.constData(), t.size(), nullptr, line, field, true, number);
    value = static_cast<float>(number);
    return taken;
}

bool zlTextFields::toFloatOrZero(const QString& piece, qint64 line, const char* field, float& value)
{
    value = piece.toFloat();
    return std::isfinite(value) || toFloat(piece, line, field, value);
}

bool zlTextFields::toDoubleOrZero(const QString& piece, qint64 line, const char* field, double& value)
{
    value = piece.toDouble();
    return std::isfinite(value) || toDouble(piece, line, field, value);
}

zlFieldRead zlTextFields::toFloatOrWord(const QString& piece, qint64 line, const char* field, float& value)
{
    value = 0.0f;
    QByteArray t = piece.toLatin1().trimmed();
    bool ok = false;
    (void)t.toDouble(&ok);
    // A piece starts as a number does when a digit comes after a byte-order mark, a sign and a
    // point, each where it stands.
    if (t.startsWith(kByteOrderMark))
        t.remove(0, 3);
    int k = 0;
    if (k < t.size() && (t[k] == '+' || t[k] == '-'))
        ++k;
    if (k < t.size() && t[k] == '.')
        ++k;
    if (!ok && !(k < t.size() && isDigit(t[k])))
        return zlFieldRead::word;
    return toFloat(piece, line, field, value) ? zlFieldRead::number : zlFieldRead::refused;
}

bool zlTextFields::toDouble(const QString& piece, qint64 line, const char* field, double& value)
{
    const QByteArray t = piece.toLatin1();
    return realOf(t.constData(), t.size(), nullptr, line, field, false, value);
}

bool zlTextFields::wholeOf(const char* token, int length, const char* position, qint64 line,
                           const char* field, int& value, int low, int high)
{
    value = 0;
    qint64 whole = 0;
    // A whole number beyond an int is words of convert's.
    if (!quickWhole(token, token + length, whole) || whole < INT_MIN || whole > INT_MAX) {
        double number = 0.0;
        const QString words = convert(QByteArray(token, length), Kind::integer, number, whole);
        if (!words.isEmpty())
            return refuseField(position ? lineAt(position) : line, field, words);
    }
    if (whole < low || whole > high)
        return refuseField(position ? lineAt(position) : line, field,
                           QStringLiteral("%1 is not within %2 to %3").arg(whole).arg(low).arg(high));
    value = static_cast<int>(whole);
    return true;
}

bool zlTextFields::realOf(const char* token, int length, const char* position, qint64 line, const char* field,
                          bool single, double& value)
{
    value = 0.0;
    const Kind kind = single ? Kind::single : Kind::twofold;
    if (quickReal(token, token + length, kind, value))
        return true;
    double number = 0.0;
    qint64 whole = 0;
    const QString words = convert(QByteArray(token, length), kind, number, whole);
    if (!words.isEmpty())
        return refuseField(position ? lineAt(position) : line, field, words);
    value = number;
    return true;
}

bool zlTextFields::refuseAt(const char* position, const QString& words)
{
    return refuseLine(lineAt(position), words);
}

bool zlTextFields::refuseLine(qint64 line, const QString& words)
{
    if (m_why.isEmpty())
        m_why = QStringLiteral("line %1 of %2: %3").arg(line).arg(zlQuotedName(m_fileName), words);
    return false;
}

bool zlTextFields::refuseFile(const QString& words)
{
    if (m_why.isEmpty())
        m_why = zlQuotedName(m_fileName) + QStringLiteral(": ") + words;
    return false;
}

bool zlTextFields::endsWhole(zlLastLine last)
{
    if (last == zlLastLine::complete || m_text.isEmpty() || m_text.endsWith('\n') || m_text.endsWith('\r'))
        return true;
    return refuseLine(lineAt(m_text.constData() + m_text.size()),
                      QStringLiteral("it has no line end: the file ends inside it"));
}

QVector<zlTextLine> zlTextFields::lines(bool skipEmpty) const
{
    QVector<zlTextLine> out;
    const char* data = m_text.constData();
    const int size = m_text.size();
    qint64 number = 1;
    int start = 0;
    for (int k = 0; k <= size; ++k) {
        if (k < size && data[k] != '\n' && data[k] != '\r')
            continue;
        // Nothing after the last line end is a line of its own.
        if (k == size && start == size)
            break;
        if (!skipEmpty || k > start)
            out.append({start, k - start, number});
        if (k == size)
            break;
        if (data[k] == '\r' && k + 1 < size && data[k + 1] == '\n')
            ++k;
        ++number;
        start = k + 1;
    }
    return out;
}

qint64 zlTextFields::lineAt(const char* position) const
{
    // Readers ask for their positions in order: the count goes on from the position asked last,
    // so that a text's lines are counted once, not once for every number.
    const char* data = m_text.constData();
    const qint64 end = qBound<qint64>(0, position - data, m_text.size());
    if (end < m_countedTo) {
        m_countedTo = 0;
        m_countedLines = 1;
    }
    for (qint64 k = m_countedTo; k < end; ++k) {
        if (data[k] == '\n')
            ++m_countedLines;
        else if (data[k] == '\r' && !(k + 1 < m_text.size() && data[k + 1] == '\n'))
            ++m_countedLines;
    }
    m_countedTo = end;
    return m_countedLines;
}

void zlTextFields::registerRefusal() const
{
    zlSetErrorFileName(m_fileName);
    zlSetErrorReason(m_why);
}

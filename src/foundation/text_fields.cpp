// Checked numbers of a text input, and the words of what a reader refuses.
#include "foundation/text_fields.h"

#include "foundation/message_tables.h"
#include "foundation/shown_text.h"

#include <cfloat>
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

Form formOf(const QByteArray& t)
{
    const int n = t.size();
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

// Converts the token; empty words when it is taken, else why not.
QString convert(const QByteArray& raw, Kind kind, double& number, qint64& whole)
{
    const QByteArray t = raw.trimmed();
    if (t.isEmpty())
        return QStringLiteral("it is missing");
    const Form form = formOf(t);
    if (kind == Kind::integer) {
        bool ok = false;
        whole = t.toLongLong(&ok, 10);
        if (ok && whole >= INT_MIN && whole <= INT_MAX)
            return QString();
        if (ok || form == Form::integer)
            return shown(t) + QStringLiteral(" is beyond the range of a 32-bit integer");
        return shown(t) + QStringLiteral(" is not a whole number");
    }
    bool ok = false;
    number = t.toDouble(&ok);
    if (ok && !std::isfinite(number))
        return shown(t) + QStringLiteral(" is not a finite number");
    if (!ok) {
        if (form == Form::none)
            return shown(t) + QStringLiteral(" is not a number");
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
    return toInt(QString::fromLatin1(token, qMax(length, 0)), lineAt(token), field, value, low, high);
}

bool zlTextFields::toFloat(const char* token, int length, const char* field, float& value)
{
    return toFloat(QString::fromLatin1(token, qMax(length, 0)), lineAt(token), field, value);
}

bool zlTextFields::toDouble(const char* token, int length, const char* field, double& value)
{
    return toDouble(QString::fromLatin1(token, qMax(length, 0)), lineAt(token), field, value);
}

bool zlTextFields::toInt(const QString& piece, qint64 line, const char* field, int& value, int low, int high)
{
    value = 0;
    double number = 0.0;
    qint64 whole = 0;
    const QString words = convert(piece.toLatin1(), Kind::integer, number, whole);
    if (!words.isEmpty())
        return refuseField(line, field, words);
    if (whole < low || whole > high)
        return refuseField(line, field,
                           QStringLiteral("%1 is not within %2 to %3").arg(whole).arg(low).arg(high));
    value = static_cast<int>(whole);
    return true;
}

bool zlTextFields::toFloat(const QString& piece, qint64 line, const char* field, float& value)
{
    double number = 0.0;
    const bool taken = toReal(piece, line, field, true, number);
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

bool zlTextFields::toDouble(const QString& piece, qint64 line, const char* field, double& value)
{
    return toReal(piece, line, field, false, value);
}

bool zlTextFields::toReal(const QString& piece, qint64 line, const char* field, bool single, double& value)
{
    value = 0.0;
    double number = 0.0;
    qint64 whole = 0;
    const QString words = convert(piece.toLatin1(), single ? Kind::single : Kind::twofold, number, whole);
    if (!words.isEmpty())
        return refuseField(line, field, words);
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

bool zlTextFields::endsWithLineEnd()
{
    if (m_text.isEmpty() || m_text.endsWith('\n') || m_text.endsWith('\r'))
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

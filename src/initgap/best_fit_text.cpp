// The reading rules shared by the best-fit pattern, measurement and gap files.
#include "initgap/best_fit_text.h"

#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

bool zlBestFitText::read(const zlInputTarget& file)
{
    QByteArray bytes;
    if (!zlReadTextInput(file, &bytes, nullptr))
        return false;
    // Reached only after a successful read; a failed one leaves the earlier lines and position
    // untouched.
    setText(bytes);
    return true;
}

void zlBestFitText::setText(const QByteArray& bytes)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    m_lines = QString::fromLatin1(bytes).split(breaks, Qt::SkipEmptyParts);
    m_next = 0;
}

bool zlBestFitText::takeKeywordLine(QString& line, int& number)
{
    // Set before the range check, so a file that ends early reports the number after its last
    // line: 13 for 12 lines.
    number = m_next + 1;
    if (m_next >= m_lines.size())
        return false;
    line = m_lines.at(m_next).trimmed();
    ++m_next;
    if (!line.isEmpty())
        return true;
    // Only one blank line is passed over; the line after it is returned even if it is blank too.
    return takeRow(line, number);
}

bool zlBestFitText::takeRow(QString& line, int& number)
{
    number = m_next + 1;
    if (m_next >= m_lines.size())
        return false;
    line = m_lines.at(m_next);
    ++m_next;
    return true;
}

QStringList zlBestFitTokens(const QString& line)
{
    static const QRegularExpression separators(QStringLiteral("[ \t]+"));
    return line.split(separators, Qt::SkipEmptyParts);
}

int zlBestFitIntOrZero(const QString& token)
{
    bool ok = false;
    const int value = token.toInt(&ok, 10);
    return ok ? value : 0;
}

// The numbers are taken as every text input takes them: finite and within their type's range.
bool zlBestFitInt(const QString& token, int& value)
{
    zlTextFields check{QString(), QByteArray()};
    return check.toInt(token, 0, "", value);
}

bool zlBestFitFloat(const QString& token, float& value)
{
    zlTextFields check{QString(), QByteArray()};
    return check.toFloat(token, 0, "", value);
}

int zlBestFitTruncatedCount(const QString& token)
{
    bool ok = false;
    const double value = token.toDouble(&ok);
    // NaN compares false with both limits below and would reach the cast, so it is caught here.
    if (!ok || std::isnan(value))
        return 0;
    // Casting a double beyond the int range is undefined in C++, hence the limits first. "1e12"
    // gives INT_MAX, "2.9" gives 2.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

bool zlBestFitQuadrangleRow(const QString& line, qint64 pointCount, std::array<int32_t, 4>& corners)
{
    const QStringList t = zlBestFitTokens(line);
    if (t.size() != 4)
        return false;
    for (int k = 0; k < 4; ++k) {
        int n = 0;
        if (!zlBestFitInt(t.at(k), n) || n < 1 || n > pointCount)
            return false;
        // Numbers stay 1-based. Corners before a faulty token are already stored, so a caller must
        // drop the array on false.
        corners[static_cast<size_t>(k)] = n;
    }
    return true;
}

QString zlBestFitJoinedName(const QStringList& tokens, int first)
{
    QString name;
    // Tokens "P" and "1" give " P 1" with a leading blank; no tokens give an empty name.
    for (int i = first; i < tokens.size(); ++i)
        name += QLatin1Char(' ') + tokens.at(i);
    return name;
}

bool zlBestFitCountLine(const QString& line, const char* key, int& count)
{
    if (!line.contains(QLatin1String(key)))
        return false;
    const QStringList t = zlBestFitTokens(line);
    // The equals sign must stand alone: "numAddNodes =5" has two tokens and is refused.
    if (t.size() != 3)
        return false;
    count = zlBestFitIntOrZero(t.at(2));
    return true;
}

int zlBestFitQuadrangleSections(zlBestFitText& text, int& at, qint64 pointCount, bool addRequired,
                                int32_t& count, int32_t& addCount,
                                std::vector<std::array<int32_t, 4>>& quadrangles)
{
    QString line;
    auto rows = [&](int n) {
        for (int j = 0; j < n; ++j) {
            std::array<int32_t, 4> corners{};
            if (!text.takeRow(line, at) || !zlBestFitQuadrangleRow(line, pointCount, corners))
                return false;
            // Rows are appended one by one with no space reserved for the declared count, so an
            // oversized count simply stops at the end of the text.
            quadrangles.push_back(corners);
        }
        return true;
    };

    int quads = 0;
    if (!text.takeKeywordLine(line, at) || !zlBestFitCountLine(line, "QuadranglesBF", quads) || quads < 1)
        return at;
    // Stored before the rows are read, so after a failure the count can exceed the rows present.
    // The first count entries are the best-fit quadrangles, with the added ones behind them, an
    // order addNodeGap relies on.
    count = quads;
    if (!rows(quads))
        return at;

    if (!text.takeKeywordLine(line, at) || !line.contains(QLatin1String("QuadranglesAdd")))
        return at;
    const QStringList t = zlBestFitTokens(line);
    if (t.size() != 3)
        return at;
    // "3.0" counts as 3 here, while the QuadranglesBF line takes integers only and would read it
    // as 0.
    const int addQuads = zlBestFitTruncatedCount(t.at(2));
    if (addRequired && addQuads < 1)
        return at;
    addCount = addQuads;
    // A count of 0 or less reads no rows and still succeeds unless addRequired is set.
    return rows(addQuads) ? 0 : at;
}

// The reading rules shared by the best-fit files: the whole text cut into non-empty lines,
// tokens at blanks and tabs, and keyword lines and data rows taken one after another.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

class zlInputTarget;

class zlBestFitText
{
  public:
    // Reads the whole file (8-bit text) and cuts it at every CR and LF, dropping empty pieces;
    // false when the file cannot be read as an input (zlReadInputFile: only a regular file, never a
    // pipe waited on, within the size bound; a file of a project through its folder).
    bool read(const zlInputTarget& file);
    void setText(const QByteArray& bytes);

    const QStringList& lines() const { return m_lines; }
    // Index of the next line to take; seek(position()) puts a line back.
    int position() const { return m_next; }
    void seek(int position) { m_next = position; }

    // The next keyword line: trimmed, or the line after it untrimmed when nothing is left of
    // it. number is its 1-based line number; false when it lies past the last line.
    bool takeKeywordLine(QString& line, int& number);
    // The next line as it is, for data rows and headers; false when it lies past the last line.
    bool takeRow(QString& line, int& number);

  private:
    QStringList m_lines;
    int m_next = 0;
};

// Tokens of a line at runs of blanks and tabs.
QStringList zlBestFitTokens(const QString& line);
// A decimal integer; 0 for a token that is not one.
int zlBestFitIntOrZero(const QString& token);
// A decimal integer; false for a token that is not one or lies beyond a 32-bit integer.
bool zlBestFitInt(const QString& token, int& value);
// A float; false for a token that does not parse or is not finite ("nan", "inf", "1e999").
bool zlBestFitFloat(const QString& token, float& value);
// A count read as a float and truncated toward zero (0 for a token that is not a number); large
// values are held at the largest int.
int zlBestFitTruncatedCount(const QString& token);
// A quadrangle row: exactly four integers, each a point number in 1..pointCount.
bool zlBestFitQuadrangleRow(const QString& line, qint64 pointCount, std::array<int32_t, 4>& corners);
// A point name: the tokens from position first on, each after one blank.
QString zlBestFitJoinedName(const QStringList& tokens, int first);
// A count line with the key: exactly three tokens, the third the count (0 when it is not an
// integer).
bool zlBestFitCountLine(const QString& line, const char* key, int& count);

// The two quadrangle sections that end a pattern and a gap file: "QuadranglesBF" with at least
// one row, then "QuadranglesAdd"; each row's corners are point numbers in 1..pointCount and are
// appended to quadrangles. With addRequired, an added count below 1 is an error. 0 when both
// sections are read, else the line number where reading stopped (at holds the last one taken).
int zlBestFitQuadrangleSections(zlBestFitText& text, int& at, qint64 pointCount, bool addRequired,
                                int32_t& count, int32_t& addCount,
                                std::vector<std::array<int32_t, 4>>& quadrangles);

// Tokens of the net text files (structure and gap net files): spans over the file's bytes cut
// at separator characters, empty tokens dropped, numbers read with the toolkit's conversions.
#pragma once

#include <QByteArray>

#include <vector>

struct zlTokenSpan {
    int start = 0;
    int length = 0;
};

class zlTextTokens
{
  public:
    // Keeps the text up to its first zero byte.
    explicit zlTextTokens(const QByteArray& bytes);

    // Appends the tokens of [begin, end) of the text cut at any of the separators.
    void split(int begin, int end, const char* separators, std::vector<zlTokenSpan>& out) const;
    // Lines cut at line feeds; empty lines and lines of a single carriage return are dropped.
    void lines(std::vector<zlTokenSpan>& out) const;

    const QByteArray& text() const { return m_text; }
    QByteArray bytes(const zlTokenSpan& t) const { return m_text.mid(t.start, t.length); }
    // Exact, case-sensitive comparison.
    bool equals(const zlTokenSpan& t, const char* word) const;
    // Comparison after trimming white space.
    bool equalsTrimmed(const zlTokenSpan& t, const char* word) const;
    bool contains(const zlTokenSpan& t, const char* word) const;
    // Base-10 integer; 0 when the token is no number.
    int toInt(const zlTokenSpan& t) const;
    // Float; 0 when the token is no number or out of range.
    float toFloat(const zlTokenSpan& t) const;

  private:
    QByteArray m_text;
};

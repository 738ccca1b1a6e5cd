// Tokens of the net text files (structure and gap net files): spans over the file's bytes cut
// at separator characters, empty tokens dropped, numbers read and checked by the fields of the
// text (a number not finite, beyond its range or no number at all refuses the file).
#pragma once

#include "foundation/text_fields.h"

#include <QByteArray>

#include <climits>
#include <cstddef>
#include <vector>

struct zlTokenSpan {
    int start = 0;
    int length = 0;
};

// What each byte of a text is to zlTextTokens::splitLine: a byte of a token, a separator or a line
// end (CR or LF); made once for the separators of a file's lines.
class zlLineCuts
{
  public:
    enum Kind : unsigned char { TOKEN, SEPARATOR, LINE_END };
    constexpr explicit zlLineCuts(const char* separators)
    {
        for (const char* s = separators; *s; ++s)
            m_kind[static_cast<unsigned char>(*s)] = SEPARATOR;
        m_kind[static_cast<unsigned char>('\n')] = m_kind[static_cast<unsigned char>('\r')] = LINE_END;
    }
    Kind of(char c) const { return static_cast<Kind>(m_kind[static_cast<unsigned char>(c)]); }

  private:
    unsigned char m_kind[256] = {};
};

class zlTextTokens
{
  public:
    // The text of the file of that name (the name for the words of a refusal).
    zlTextTokens(const QString& fileName, const QByteArray& bytes);

    // Appends the tokens of [begin, end) of the text cut at any of the separators.
    void split(int begin, int end, const char* separators, std::vector<zlTokenSpan>& out) const;
    // Appends the tokens of the line that starts at begin, cut at the separators of cuts, and
    // answers where the line ends: the position of its CR or LF, or the text's size.
    int splitLine(int begin, const zlLineCuts& cuts, std::vector<zlTokenSpan>& out) const;

    const QByteArray& text() const { return m_text; }
    QByteArray bytes(const zlTokenSpan& t) const { return m_text.mid(t.start, t.length); }
    // Exact, case-sensitive comparison.
    bool equals(const zlTokenSpan& t, const char* word) const;
    // Comparison after trimming white space.
    bool equalsTrimmed(const zlTokenSpan& t, const char* word) const;
    // Whether the token holds the word (a literal, whose length is known without a count).
    template <std::size_t N> bool contains(const zlTokenSpan& t, const char (&word)[N]) const
    {
        return contains(t, word, static_cast<int>(N - 1));
    }
    // The token as a base-10 integer within [low, high], as a float; false, with the refusal in
    // fields(), when it is none (zlTextFields).
    [[nodiscard]] bool toInt(const zlTokenSpan& t, const char* field, int& value, int low = INT_MIN,
                             int high = INT_MAX);
    [[nodiscard]] bool toFloat(const zlTokenSpan& t, const char* field, float& value);
    // The fields of the text: its refusals, its lines.
    zlTextFields& fields() { return m_fields; }
    // The position in the text of the token's first byte (for a refusal at its line).
    const char* at(int offset) const { return m_text.constData() + offset; }

  private:
    bool contains(const zlTokenSpan& t, const char* word, int length) const;

    QByteArray m_text;
    zlTextFields m_fields;
};

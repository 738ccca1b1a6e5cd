// Token spans and the toolkit's number conversions over them.
#include "calc/net_text_tokens.h"

#include <cstring>

// Cuts the file's bytes into spans of offset and length, which copy nothing and have a meaning
// only together with m_text. One splitter takes a range and a separator string, the other a single
// line and a prepared table; both append to the output without clearing it. The comparisons read
// the bytes behind a span, while the conversions pass its position and length to m_fields, which
// is constructed over m_text and so needs it initialised first.
zlTextTokens::zlTextTokens(const QString& fileName, const QByteArray& bytes)
    : m_text(bytes), m_fields(fileName, m_text)
{
}

void zlTextTokens::split(int begin, int end, const char* separators, std::vector<zlTokenSpan>& out) const
{
    // A table makes the test one lookup per byte; the casts to unsigned char keep bytes above 127
    // from becoming negative indices.
    bool isSeparator[256] = {};
    for (const char* s = separators; *s; ++s)
        isSeparator[static_cast<unsigned char>(*s)] = true;
    const char* data = m_text.constData();
    int k = begin;
    while (k < end) {
        while (k < end && isSeparator[static_cast<unsigned char>(data[k])])
            ++k;
        const int start = k;
        while (k < end && !isSeparator[static_cast<unsigned char>(data[k])])
            ++k;
        // The run is empty only when separators reach the end of the range, so "a,,b," cut at
        // commas gives two tokens.
        if (k > start)
            out.push_back({start, k - start});
    }
}

int zlTextTokens::splitLine(int begin, const zlLineCuts& cuts, std::vector<zlTokenSpan>& out) const
{
    const char* data = m_text.constData();
    const int size = m_text.size();
    int k = begin;
    for (;;) {
        while (k < size && cuts.of(data[k]) == zlLineCuts::SEPARATOR)
            ++k;
        // The line end is not consumed: a call starting at the returned position returns at once,
        // so the caller has to step past it.
        if (k == size || cuts.of(data[k]) == zlLineCuts::LINE_END)
            return k;
        const int start = k;
        while (k < size && cuts.of(data[k]) == zlLineCuts::TOKEN)
            ++k;
        out.push_back({start, k - start});
    }
}

bool zlTextTokens::equals(const zlTokenSpan& t, const char* word) const
{
    const int n = static_cast<int>(std::strlen(word));
    // The length is compared first, which keeps memcmp inside the token.
    return n == t.length && std::memcmp(m_text.constData() + t.start, word, n) == 0;
}

bool zlTextTokens::equalsTrimmed(const zlTokenSpan& t, const char* word) const
{
    return bytes(t).trimmed() == QByteArray(word);
}

bool zlTextTokens::contains(const zlTokenSpan& t, const char* word, int n) const
{
    const char* data = m_text.constData() + t.start;
    // A word longer than the token gives the loop no turn, so the answer is false.
    for (int k = 0; k + n <= t.length; ++k)
        if (std::memcmp(data + k, word, n) == 0)
            return true;
    return false;
}

bool zlTextTokens::toInt(const zlTokenSpan& t, const char* field, int& value, int low, int high)
{
    return m_fields.toInt(at(t.start), t.length, field, value, low, high);
}

bool zlTextTokens::toFloat(const zlTokenSpan& t, const char* field, float& value)
{
    return m_fields.toFloat(at(t.start), t.length, field, value);
}

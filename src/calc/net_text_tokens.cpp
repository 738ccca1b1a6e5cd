// Token spans and the toolkit's number conversions over them.
#include "calc/net_text_tokens.h"

#include <cstring>

zlTextTokens::zlTextTokens(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    m_text = zero >= 0 ? bytes.left(zero) : bytes;
}

void zlTextTokens::split(int begin, int end, const char* separators, std::vector<zlTokenSpan>& out) const
{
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
        if (k > start)
            out.push_back({start, k - start});
    }
}

void zlTextTokens::lines(std::vector<zlTokenSpan>& out) const
{
    const char* data = m_text.constData();
    const int size = m_text.size();
    int start = 0;
    while (start <= size) {
        const void* found = start < size ? std::memchr(data + start, '\n', size - start) : nullptr;
        const int end = found ? static_cast<int>(static_cast<const char*>(found) - data) : size;
        const int length = end - start;
        if (length > 0 && !(length == 1 && data[start] == '\r'))
            out.push_back({start, length});
        start = end + 1;
    }
}

bool zlTextTokens::equals(const zlTokenSpan& t, const char* word) const
{
    const int n = static_cast<int>(std::strlen(word));
    return n == t.length && std::memcmp(m_text.constData() + t.start, word, n) == 0;
}

bool zlTextTokens::equalsTrimmed(const zlTokenSpan& t, const char* word) const
{
    return bytes(t).trimmed() == QByteArray(word);
}

bool zlTextTokens::contains(const zlTokenSpan& t, const char* word) const
{
    const int n = static_cast<int>(std::strlen(word));
    const char* data = m_text.constData() + t.start;
    for (int k = 0; k + n <= t.length; ++k)
        if (std::memcmp(data + k, word, n) == 0)
            return true;
    return false;
}

int zlTextTokens::toInt(const zlTokenSpan& t) const
{
    bool ok = false;
    const int value = QByteArray::fromRawData(m_text.constData() + t.start, t.length).toInt(&ok, 10);
    return ok ? value : 0;
}

float zlTextTokens::toFloat(const zlTokenSpan& t) const
{
    bool ok = false;
    const float value = QByteArray::fromRawData(m_text.constData() + t.start, t.length).toFloat(&ok);
    return ok ? value : 0.0f;
}

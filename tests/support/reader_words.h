// Texts that quote a reader's own words of why it refused a file: a box of a run is checked all but
// those words, which are the reader's to choose.
#pragma once

#include <QString>

// Whether the text is the expected one, "%R" in it standing for the reader's words: some words on
// one line. Without "%R" the two must be equal.
inline bool zlTextWithReason(const QString& text, const QString& expected)
{
    const int at = expected.indexOf(QStringLiteral("%R"));
    if (at < 0)
        return text == expected;
    const QString head = expected.left(at);
    const QString tail = expected.mid(at + 2);
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() <= head.size() + tail.size())
        return false;
    const QString why = text.mid(head.size(), text.size() - head.size() - tail.size());
    return !why.contains(QLatin1Char('\n')) && !why.contains(QLatin1Char('\r'));
}

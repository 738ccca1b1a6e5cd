// Readable GoogleTest output for the toolkit's strings (and lists of them) in failed checks.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

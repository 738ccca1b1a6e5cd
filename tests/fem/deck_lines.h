// Builders of bulk-data text lines for tests.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

// A fixed-field line: the name in columns 1-8, the fields in the given width, and, when given,
// the continuation field from column 73 on.
inline std::string line(std::initializer_list<const char*> fields, int width = 8, const char* cont = "")
{
    std::string out;
    bool first = true;
    for (const char* f : fields) {
        std::string s(f);
        const size_t w = first ? 8 : static_cast<size_t>(width);
        s.resize(std::max(w, s.size()), ' ');
        out += s;
        first = false;
    }
    if (*cont) {
        out.resize(72, ' ');
        out += cont;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The lines, each ended by a line feed.
inline std::string lines(std::initializer_list<std::string> all)
{
    std::string out;
    for (const std::string& l : all)
        out += l + "\n";
    return out;
}

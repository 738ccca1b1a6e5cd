// Generated bulk-data decks for the benchmarks: GRID cards, half in small fields and half in
// large fields with "*" continuations, CQUAD4 cards in small fields, half with "+"
// continuation lines, and, for a model load, one PSHELL and one MAT1 per property id with the
// properties declared as two "$PART" parts.
#pragma once

#include <QByteArray>

#include <cstdio>

// grids must exceed 400; elements name properties 1..properties.
inline QByteArray zlGeneratedDeck(int grids, int quads, int properties, bool withPropertyCards)
{
    QByteArray deck;
    deck.reserve(static_cast<int>(100LL * grids + 100LL * quads + 80LL * properties));
    char buf[256];
    if (withPropertyCards) {
        for (int part = 0; part < 2; ++part) {
            for (int p = 1 + part; p <= properties;) {
                deck.append(part == 0 ? "$PART 1 PSHELL" : "$PART 2 PSHELL");
                for (int n = 0; n < 10 && p <= properties; ++n, p += 2) {
                    std::snprintf(buf, sizeof buf, " %d", p);
                    deck.append(buf);
                }
                deck.append("\r\n");
            }
        }
        for (int p = 1; p <= properties; ++p) {
            std::snprintf(buf, sizeof buf, "PSHELL  %-8d%-8d%-8.5f%-8d%-8s%-8d\r\n", p, p, 0.01 + 1e-5 * p, p,
                          "", p);
            deck.append(buf);
            std::snprintf(buf, sizeof buf, "MAT1    %-8d%-8.1f%-8s%-8.3f\r\n", p, 70000.0 + p, "", 0.3);
            deck.append(buf);
        }
    }
    for (int i = 1; i <= grids; ++i) {
        const double x = 0.001 * i, y = 1.0 - 0.5e-6 * i, z = 2.5e-4 * (i % 97);
        if (i % 2) {
            std::snprintf(buf, sizeof buf, "GRID    %-8d        %-8.4f%-8.5f%-8.6f\r\n", i, x, y, z);
        } else {
            std::snprintf(buf, sizeof buf, "GRID*   %-16d%-16d%-16.8e%-16.8e*G%-6d\r\n*G%-6d%-16.8e\r\n", i,
                          0, x, y, i, i, z);
        }
        deck.append(buf);
    }
    for (int e = 1; e <= quads; ++e) {
        const int g = 1 + (e % (grids - 400));
        const int pid = 1 + e % properties;
        if (e % 2) {
            std::snprintf(
                buf, sizeof buf,
                "CQUAD4  "
                "%-8d%-8d%-8d%-8d%-8d%-8d%-8.3f%-8.4f+Q%-6d\r\n+Q%-6d%-8s%-8d%-8.4f%-8.4f%-8.4f%-8.4f\r\n",
                e, pid, g, g + 1, g + 201, g + 200, 0.0, 0.05, e, e, "", 1, 0.04, 0.04, 0.04, 0.04);
        } else {
            std::snprintf(buf, sizeof buf, "CQUAD4  %-8d%-8d%-8d%-8d%-8d%-8d%-8.3f\r\n", e, pid, g, g + 1,
                          g + 201, g + 200, 12.5);
        }
        deck.append(buf);
    }
    return deck;
}

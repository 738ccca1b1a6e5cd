// Reading a generated bulk-data deck of about 30 MB (200 000 GRID and 200 000 CQUAD4 cards in
// small and large fields, with continuation lines) against loops that only split the same
// bytes into lines: by finding the line ends, and as strings through a text stream. All report
// bytes per second; the ratios are the reader's cost.
#include "fem/bdf_reader.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

constexpr int kGrids = 200000;
constexpr int kQuads = 200000;

QByteArray makeDeck()
{
    QByteArray deck;
    deck.reserve(40 << 20);
    char buf[256];
    for (int i = 1; i <= kGrids; ++i) {
        const double x = 0.001 * i, y = 1.0 - 0.5e-6 * i, z = 2.5e-4 * (i % 97);
        if (i % 2) {
            std::snprintf(buf, sizeof buf, "GRID    %-8d        %-8.4f%-8.5f%-8.6f\r\n", i, x, y, z);
        } else {
            std::snprintf(buf, sizeof buf, "GRID*   %-16d%-16d%-16.8e%-16.8e*G%-6d\r\n*G%-6d%-16.8e\r\n", i,
                          0, x, y, i, i, z);
        }
        deck.append(buf);
    }
    for (int e = 1; e <= kQuads; ++e) {
        const int g = 1 + (e % (kGrids - 400));
        if (e % 2) {
            std::snprintf(
                buf, sizeof buf,
                "CQUAD4  "
                "%-8d%-8d%-8d%-8d%-8d%-8d%-8.3f%-8.4f+Q%-6d\r\n+Q%-6d%-8s%-8d%-8.4f%-8.4f%-8.4f%-8.4f\r\n",
                e, 1 + e % 7, g, g + 1, g + 201, g + 200, 0.0, 0.05, e, e, "", 1, 0.04, 0.04, 0.04, 0.04);
        } else {
            std::snprintf(buf, sizeof buf, "CQUAD4  %-8d%-8d%-8d%-8d%-8d%-8d%-8.3f\r\n", e, 1 + e % 7, g,
                          g + 1, g + 201, g + 200, 12.5);
        }
        deck.append(buf);
    }
    return deck;
}

const QByteArray& deck()
{
    static const QByteArray bytes = makeDeck();
    return bytes;
}

void BM_ReadDeck(benchmark::State& state)
{
    const QByteArray& bytes = deck();
    for (auto _ : state) {
        auto reader = std::make_unique<zlBdfReader>();
        const bool ok = reader->read(bytes);
        if (!ok || reader->records().size() != static_cast<size_t>(kGrids + kQuads))
            state.SkipWithError("the generated deck was not read whole");
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["MB"] = bytes.size() / 1e6;
}

// Line ends found with memchr, CR stripped; the line lengths are summed so the loop stays.
void BM_SplitLines(benchmark::State& state)
{
    const QByteArray& bytes = deck();
    for (auto _ : state) {
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        int64_t lines = 0, chars = 0;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* e = lf ? lf : end;
            const char* content = (e > p && e[-1] == '\r') ? e - 1 : e;
            chars += content - p;
            ++lines;
            p = lf ? lf + 1 : end;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The same bytes as lines of text through a text stream, at most 512 characters a line.
void BM_SplitLinesTextStream(benchmark::State& state)
{
    const QByteArray& bytes = deck();
    for (auto _ : state) {
        QTextStream stream(bytes, QIODevice::ReadOnly);
        stream.setCodec("ISO-8859-1");
        int64_t lines = 0, chars = 0;
        while (!stream.atEnd()) {
            chars += stream.readLine(512).size();
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_ReadDeck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitLinesTextStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

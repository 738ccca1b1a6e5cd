// Reading a generated bulk-data deck of about 30 MB (200 000 GRID and 200 000 CQUAD4 cards in
// small and large fields, with continuation lines) against loops that only split the same
// bytes into lines: by finding the line ends, and as strings through a text stream. All report
// bytes per second; the ratios are the reader's cost.
#include "fem/bdf_reader.h"
#include "generated_deck.h"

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

const QByteArray& deck()
{
    static const QByteArray bytes = zlGeneratedDeck(kGrids, kQuads, 7, false);
    return bytes;
}

void readDeck(benchmark::State& state)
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

// One read, in the memory state the process is in: the first read of a process writes fresh
// memory for its cards (run it alone, or first, to see that state).
void BM_ReadDeck(benchmark::State& state)
{
    readDeck(state);
}

// Reads after a first one, whose card memory the next read takes again.
void BM_ReadDeckReused(benchmark::State& state)
{
    {
        zlBdfReader reader;
        reader.read(deck());
    }
    readDeck(state);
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

BENCHMARK(BM_ReadDeck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ReadDeckReused)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitLinesTextStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();

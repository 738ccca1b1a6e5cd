// The load of a generated bulk-data model of about 30 MB (200 000 GRID, 200 000 CQUAD4, 2 000
// PSHELL and MAT1 cards in two parts) and of the same deck at twice the size, with the time of
// each step of the load as counters (milliseconds per load): reading the file, parsing, the
// renumbering, the record reports, and the build steps of the model.
#include "fem/bdf_model.h"
#include "foundation/outside_path.h"
#include "generated_deck.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <malloc.h>
#include <map>
#include <string>

namespace
{

constexpr int kGrids = 200000;
constexpr int kQuads = 200000;
constexpr int kProperties = 2000;

// The load, step by step.
class SteppedModel : public zlBdfModel
{
  public:
    template <class Step> void timed(const char* name, Step step)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!step())
            failed = true;
        times[name] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    void load(const QString& path)
    {
        reader = std::make_unique<zlBdfReader>();
        reader->addFile(path);
        QByteArray bytes;
        timed("0 file", [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            bytes = file.readAll();
            return true;
        });
        timed("1 parse", [&] { return reader->read(bytes); });
        timed("2 renumber", [&] { return reader->renumber(); });
        timed("3 reports", [&] {
            reader->buildPartGroups();
            reader->writeRecognized(QStringLiteral("Recognized_BDF.log"));
            reader->reportUnrecognized(QStringLiteral("Unrecognized_BDF.log"));
            return true;
        });
        timed("4 nodes", [&] { return buildNodes(); });
        timed("5 materials", [&] { return buildMaterials(); });
        timed("6 groups", [&] { return buildGroups(); });
        timed("7 elements", [&] { return buildElements(); });
        timed("8 coordinates", [&] { return buildCoordSystems(); });
        timed("9 records", [&] { return buildRecords(); });
    }

    std::map<std::string, double>& times;
    bool failed = false;

    explicit SteppedModel(std::map<std::string, double>& t) : times(t) {}
};

void BM_LoadModel(benchmark::State& state)
{
    // Freed memory stays with the allocator, so that from the second load on the steps are
    // timed without the first-touch page faults of fresh memory, which on a virtual machine
    // cost more than many of the steps themselves (the card pool still gives its chunks back
    // once the last card goes, so the parse keeps their faults). The whole load (BM_Load) runs
    // first, with the allocator as it comes.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const int scale = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.path() + "/deck.bdf";
    const QByteArray deck = zlGeneratedDeck(kGrids * scale, kQuads * scale, kProperties * scale, true);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(deck) != deck.size()) {
            state.SkipWithError("cannot write the deck");
            return;
        }
    }
    // The reports are written to the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    std::map<std::string, double> times;
    for (auto _ : state) {
        auto model = std::make_unique<SteppedModel>(times);
        model->load(path);
        if (model->failed || model->nodes.size() != static_cast<size_t>(kGrids * scale) ||
            model->elements.size() != static_cast<size_t>(kQuads * scale))
            state.SkipWithError("the generated deck did not load whole");
        const auto start = std::chrono::steady_clock::now();
        model.reset();
        times["free"] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    QDir::setCurrent(previous);
    for (const auto& t : times)
        state.counters[t.first] = t.second / static_cast<double>(state.iterations());
    state.counters["MB"] = deck.size() / 1e6;
    state.SetBytesProcessed(state.iterations() * deck.size());
}

// The whole load as callers run it.
void BM_Load(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/deck.bdf";
    const QByteArray deck = zlGeneratedDeck(kGrids, kQuads, kProperties, true);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(deck) != deck.size()) {
        state.SkipWithError("cannot write the deck");
        return;
    }
    file.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (auto _ : state) {
        zlBdfModel model;
        if (!model.load(zlOutsidePath(path)))
            state.SkipWithError("the generated deck did not load");
    }
    QDir::setCurrent(previous);
    state.SetBytesProcessed(state.iterations() * deck.size());
}

} // namespace

BENCHMARK(BM_Load)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadModel)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();

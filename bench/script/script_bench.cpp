// Time per line of the action journal (beside a plain reopen-and-append loop of the same bytes),
// of one-line script evaluations and of reading term lists, at two sizes to show linear growth.
#include "calc/fixture_terms.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "script/script_term_text.h"
#include "script/script_text.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace
{

// A journal line of typical length.
QString statement(int i)
{
    return QStringLiteral("AddFFE(\"Fastener 6x20\", ") + QString::number(i) +
           QStringLiteral(", \"FIXTURE_FASTENER\", \"Normal(0, 0.707107, 0.707107)\");");
}

// The statements are built before the timed loop. Each iteration opens a journal object of its
// own, so opening and closing it are timed too and spread over the lines.
void journalAppend(benchmark::State& state)
{
    const int lines = int(state.range(0));
    QStringList statements;
    for (int i = 0; i < lines; ++i)
        statements << statement(i);
    QTemporaryDir dir;
    for (auto _ : state) {
        zlScriptJournal journal;
        journal.open("/bench/wing.zlt", dir.path());
        for (const QString& s : statements)
            journal.appendLine(s);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// The same bytes through a bare file reopened for every line.
void plainAppend(benchmark::State& state)
{
    const int lines = int(state.range(0));
    QStringList statements;
    for (int i = 0; i < lines; ++i)
        statements << statement(i);
    QTemporaryDir dir;
    const QString name = dir.path() + "/plain.js";
    for (auto _ : state) {
        QFile::remove(name);
        {
            // The block ends the life of this QFile, which closes it and writes out the header
            // before the loop below opens the same name again.
            QFile file(name);
            file.open(QIODevice::WriteOnly);
            file.write("// Log was created at 2026_01_01 00_00_00\r\n");
        }
        for (const QString& s : statements) {
            QFile file(name);
            // Append keeps the lines already there; WriteOnly alone would truncate the file at
            // each open and leave just the last line.
            file.open(QIODevice::WriteOnly | QIODevice::Append);
            file.write(s.toLatin1() + "\r\n");
            file.flush();
            file.close();
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// Building the manager and registering its functions are inside the timed loop. That fixed cost is
// shared by 1000 or 5000 lines, so the time per line can fall at the larger size even when
// evaluation is linear.
void evaluateLines(benchmark::State& state)
{
    const int lines = int(state.range(0));
    QStringList statements;
    for (int i = 0; i < lines; ++i)
        statements << statement(i);
    for (auto _ : state) {
        zlQMZScriptManager manager;
        manager.registerFunctions();
        for (const QString& s : statements)
            benchmark::DoNotOptimize(manager.evaluate(s, "bench.js"));
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

// Reading a term list of fasteners, each with two parts, as a restore statement carries it.
void readTermList(benchmark::State& state)
{
    const int count = int(state.range(0));
    QVector<zlThroughConnectionTerm*> terms;
    QVector<int> types;
    for (int i = 0; i < count; ++i) {
        auto* f = new zlFastenerTerm;
        f->setDefaultName(i + 1);
        f->index = i;
        f->holeIndex = i;
        f->pivotPosition = zlV3d(0.5f * i, 1.25f, -3.0f);
        f->normal = zlV3d(0.0f, 0.707107f, 0.707107f);
        f->partIndices = {0, 1};
        // Entry k of the part indices, starts and ends belongs to the same part. The two parts lie
        // end to end along z: part 0 runs from -3 to -4.5 and part 1 from -4.5 to -6.
        f->startPositions = {zlV3d(0.5f * i, 1.25f, -3.0f), zlV3d(0.5f * i, 1.25f, -4.5f)};
        f->endPositions = {zlV3d(0.5f * i, 1.25f, -4.5f), zlV3d(0.5f * i, 1.25f, -6.0f)};
        terms.append(f);
        // One type per term, in the order of the terms; the reader is given this list beside the
        // text.
        types.append(f->type);
    }
    QString text = zlScriptText::writeTermList(zlScriptSeparator, terms, "Fixtures", "Fixture");
    // Drops the first and the last character, so a text of 100 characters keeps the 98 between
    // them.
    text = text.mid(1, text.size() - 2); // the string the script engine hands over
    // The text and the types are all the loop needs, so the source terms can go before timing
    // starts.
    qDeleteAll(terms);
    for (auto _ : state) {
        QVector<zlThroughConnectionTerm*> read;
        if (!zlScriptText::readTermList(zlScriptSeparator, text, "Fixtures", "Fixture", types, read))
            state.SkipWithError("term list did not read");
        // The terms read are owned here and freed in each iteration, also after a failed read, so
        // the time includes their deletion.
        qDeleteAll(read);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

// Five times the lines should take about five times as long if growth is linear, with the items
// per second staying level.
BENCHMARK(journalAppend)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(plainAppend)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(evaluateLines)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(readTermList)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The Qt application object is built before the benchmarks and outlives them, which is why
    // main is written out here.
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags, such as a filter, out of the arguments, so it has
    // to come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// The binary rigidity read of a block of order 3000 (72 MB) against a raw read() of the same
// file into a fresh buffer; both from the page cache after the first round.
#include "calc/matrix_files.h"
#include "solvers/dense_matrix.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int kOrder = 3000;

// Writes the block file once per run: header (n, 0), then n^2 doubles.
const QString& blockFile()
{
    static QTemporaryDir dir;
    static const QString name = dir.filePath("K.bnr");
    static bool written = false;
    if (!written) {
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        const int32_t header[2] = {kOrder, 0};
        file.write(reinterpret_cast<const char*>(header), 8);
        std::vector<double> row(kOrder);
        for (int r = 0; r < kOrder; ++r) {
            for (int c = 0; c < kOrder; ++c)
                row[c] = r == c ? kOrder : 1.0 / (1.0 + r + c);
            file.write(reinterpret_cast<const char*>(row.data()), 8 * kOrder);
        }
        written = true;
    }
    return name;
}

void readerRead(benchmark::State& state)
{
    // The benchmark's own file, of no project: read by its name.
    const QString name = blockFile();
    for (auto _ : state) {
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        const int code = zlReadRigidityBlock(zlOutsidePath(name), false, block, kind);
        if (code != 0 || block->rows != kOrder)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(block->values.data());
    }
    state.SetBytesProcessed(state.iterations() * (8 + 8LL * kOrder * kOrder));
}

void rawRead(benchmark::State& state)
{
    const QByteArray name = QFile::encodeName(blockFile());
    const size_t bytes = 8 + 8ULL * kOrder * kOrder;
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(new char[bytes]);
        const int fd = ::open(name.constData(), O_RDONLY);
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::read(fd, buffer.get() + done, bytes - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
        if (done != bytes)
            state.SkipWithError("raw read failed");
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

} // namespace

BENCHMARK(rawRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(readerRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

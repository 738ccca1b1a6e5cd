// Reading a binary STL of one million facets with the mesh reader, against reading the same
// file's bytes into memory and nothing more.
#include "foundation/outside_path.h"
#include "view3d/stl_mesh.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace
{

// The value goes into the file's 32-bit count field and gives 84 + 50 * 1000000 = 50000084 bytes.
// Facet indices also serve as x coordinates, and up to this size a float holds them exactly.
const int kFacets = 1000000;

QString benchFile()
{
    return QDir::temp().filePath(QStringLiteral("zelt_bench_1m_facets.stl"));
}

void putFloat(char* at, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    qToLittleEndian<quint32>(bits, at);
}

void writeBenchFile()
{
    std::vector<char> bytes(84 + 50 * static_cast<size_t>(kFacets), '\0');
    std::memcpy(bytes.data(), "STL benchmark mesh", 18);
    qToLittleEndian<quint32>(kFacets, bytes.data() + 80);
    for (int i = 0; i < kFacets; ++i) {
        // A record is 50 bytes: normal and three corners as twelve floats in bytes 0 to 47, then a
        // two-byte attribute.
        char* p = bytes.data() + 84 + 50 * static_cast<size_t>(i);
        const float v[12] = {0, 0, 1, float(i), 0, 0, float(i) + 1, 0, 0, float(i), 1, 0};
        for (int k = 0; k < 12; ++k)
            putFloat(p + 4 * k, v[k]);
        // Facets 0, 3, 6 and so on carry attribute 1 and the others 0, so the reader meets both
        // values.
        p[48] = static_cast<char>(i % 3 == 0 ? 1 : 0);
        p[49] = 0;
    }
    QFile file(benchFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void BM_RawRead(benchmark::State& state)
{
    for (auto _ : state) {
        // Opening and closing the file are timed too, as they are for the mesh reader.
        QFile file(benchFile());
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}

void BM_ReadBinaryStl(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh mesh per pass keeps its allocation and release inside the measured time.
        zlStlMesh mesh;
        const int32_t code = mesh.readBinary(zlOutsidePath(benchFile()));
        benchmark::DoNotOptimize(code);
        benchmark::DoNotOptimize(mesh.facets.data());
    }
}

} // namespace

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinaryStl)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The file must exist before the benchmarks run; writing it here keeps that cost out of the
    // timings.
    writeBenchFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QFile::remove(benchFile());
    return 0;
}

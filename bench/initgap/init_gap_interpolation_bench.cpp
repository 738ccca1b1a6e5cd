// Initial gaps onto the nets: the lookup pass over a plate of contact points, the fill of a
// tenth of them that lie beyond the point set, and the copies of the net gap file with the
// indexed pair lookup against the scan of the net per row.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/log.h"
#include "scene/net_scene.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// n x n contact points of parts 1 and 2 at unit spacing, one net; the point set of the parts
// covers the rows up to 0.9 n, so the last tenth of the rows is filled from nearest nodes.
struct PlateScene {
    zlNetScene scene;
    QTemporaryDir dir;
    int n;

    explicit PlateScene(int size) : n(size)
    {
        scene.project.partCount = 3;
        scene.project.absoluteDisplacements = true;
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
        auto* net = new zlCalcNet;
        net->scene = &scene;
        net->index = 0;
        scene.netSet->baseNet.reset(net);
        QByteArray rows = "SubAreaId = 0\r\nPartId 1 2\r\n";
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                int nodes[2];
                for (int p = 0; p < 2; ++p) {
                    zlNetNode node;
                    node.partIndex = p + 1;
                    node.id = 1 + p * n * n + r * n + c;
                    node.position = zlV3d(float(c), float(r), 0.0f);
                    node.normal = zlV3d(0, 0, 1);
                    nodes[p] = scene.nodes.append(node);
                    net->appendNode(nodes[p]);
                }
                zlComplexNode record;
                record.subAreaId = 0;
                record.net = net;
                record.appendNode(nodes[0]);
                record.appendNode(nodes[1]);
                record.appendPart(1);
                record.appendPart(2);
                zlComplexNodePair pair;
                pair.nodeA = nodes[0];
                pair.nodeB = nodes[1];
                pair.initialGap = 0.1f;
                record.pairs.append(pair);
                const int i = scene.complexNodes.append(record);
                net->complexNodeIndices().append(i);
                scene.addComplexNodeToNode(nodes[0], i);
                scene.addComplexNodeToNode(nodes[1], i);
                rows += QByteArray::number(scene.node(nodes[0]).id) + " " +
                        QByteArray::number(scene.node(nodes[1]).id) + " 0.1\r\n";
            }
        const QString gapFile = dir.filePath("net0.dat");
        QFile f(gapFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(rows);
        scene.project.initialGapFiles = QStringList{gapFile};
        QDir().mkpath(dir.filePath("out"));

        auto* set = new zlStgPointSet;
        set->partA = 1;
        set->partB = 2;
        set->allocatePoints(4);
        const float top = 0.9f * float(n - 1);
        const float xy[4][2] = {{0, 0}, {float(n - 1), 0}, {float(n - 1), top}, {0, top}};
        for (int k = 0; k < 4; ++k) {
            zlStgPoint p;
            p.x = xy[k][0];
            p.y = xy[k][1];
            p.value = 0.1f * float(k + 1);
            p.name = QStringLiteral("M%1").arg(k);
            set->setPoint(k, p);
            set->appendMaster(k + 1);
        }
        zlStgQuadrangle q;
        q.corners = {{1, 2, 3, 4}};
        q.masters = {1, 2, 3, 4};
        set->appendQuadrangle(q);
        scene.appendStencilRecord(set);
        scene.appendStencilFlag();
        scene.quadTolerance[0] = scene.quadTolerance[1] = scene.quadTolerance[2] = 0.1f;
    }
};

void BM_InterpolateInitialGap(benchmark::State& state)
{
    PlateScene s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.scene.interpolateInitialGap();
    state.SetComplexityN(s.n * s.n);
    state.counters["pairs"] = s.n * s.n;
}
BENCHMARK(BM_InterpolateInitialGap)->Arg(30)->Arg(60)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity();

// The fill asking the net for its nearest nodes by repeated scans.
void BM_InterpolateInitialGapLiteral(benchmark::State& state)
{
    PlateScene s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.scene.interpolateInitialGap(zlSEARCH_LITERAL);
    state.counters["pairs"] = s.n * s.n;
}
BENCHMARK(BM_InterpolateInitialGapLiteral)->Arg(30)->Arg(60)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_WriteInitGapDat(benchmark::State& state)
{
    PlateScene s(static_cast<int>(state.range(0)));
    const zlSearchForm form = state.range(1) ? zlSEARCH_LITERAL : zlSEARCH_INDEXED;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            s.scene.writeInitGapDat(s.dir.filePath("out/"), QStringLiteral("B"), nullptr, form));
    state.counters["pairs"] = s.n * s.n;
}
BENCHMARK(BM_WriteInitGapDat)
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// Forces over a cloud of gap samples against the computations of the installed fasteners over
// the same samples, in one run: the generated two-plate project of n x n nodes per plate with its
// default row of n fastened holes (as make_example writes it), 5 samples of its gaps scaled by
// 0.6 to 1.4, the real driver. Per phase the wall and CPU time per sample, the ratio forces /
// computations, the peak resident memory after the open and its first computation, after the
// forces and at the end, and the load. The goal: the forces within 2x of the computations, no
// higher peak than the open's.
//
// Usage: bench_forces_cloud [threads] [range|rotated] [n] [2d|3d] [primal|relative] [tables file]
// (default: 8 threads, range, 100, 2d, primal). "rotated" runs the extended solve on the rotated
// factors, as before the range-space form. The tables file gets, per hole, the forces of every
// sample (-1 for a sample without forces), for a comparison of two runs (compare_force_tables.py).
// With ZELT_BENCH_SOLVE_LINES set, the method lines of the program log are printed at the end.
#include "../arrange/bench_project.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/thread_count_scope.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace
{

const int kSamples = 5;

// Answers every question with yes (the relative form's matrices are built without asking) and
// gives the solves the benchmark's thread count.
class YesHost : public zlQuietFolderHost
{
  public:
    bool question(const QString&, const QString&, bool) override { return true; }
    int solverThreads() const override { return threads; }
    int threads = 8;
};

// In the driver's place: the real operations, keeping the hole forces of every forces solve.
struct RecordingSeam : zlCountingSeam {
    QVector<QVector<float>> holeForces; // per solve
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override
    {
        QVector<QPair<float, float>> result = calc.calculateForces(netIndex, delta);
        holeForces.append(result.isEmpty() ? QVector<float>() : calc.scene->netByIndex(netIndex)->holeForces);
        return result;
    }
};

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Times {
    double wall = 0.0;
    double cpu = 0.0;
};

Times timed(const std::function<void()>& f)
{
    const double cpu = zlProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            zlProcessCpuSeconds() - cpu};
}

struct Options {
    int threads = 8;
    bool rotated = false;
    int n = 100;
    bool threeD = false;
    bool relative = false;
    QString tables;
};

int run(const Options& o)
{
    YesHost host;
    host.threads = o.threads;
    zlExampleOptions options;
    options.gridSize = o.n;
    options.threeD = o.threeD;
    zlWriteExampleProject(options, host.dir.path());
    const QString path = zlExampleProjectPath(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, %s %s, %d samples, %d threads, %s form; load %s\n", o.n, o.n,
                o.threeD ? "3D" : "2D", o.relative ? "relative" : "primal", kSamples, o.threads,
                o.rotated ? "rotated" : "range-space", zlLoadAverage().c_str());
    if (qEnvironmentVariableIsSet("ZELT_BENCH_SOLVE_LINES"))
        zlProgramLog().startFile(host.dir.path());
    zlNetScene scene;
    const Times open = timed([&] {
        if (scene.openProject(path) != 0 || !scene.loadLibrary(path))
            scene.netSet.reset();
    });
    if (!scene.netSet) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return 1;
    }
    scene.problem3D = o.threeD;
    // The first computation, which builds what the open leaves to it.
    const Times first = timed([&] { scene.netSet->computeActive(); });
    std::printf("  open: %.2f s wall, %.2f s CPU; first computation %.2f s; %d fasteners; peak %.0f MiB\n",
                open.wall, open.cpu, first.wall, scene.fixtureCount(), peakMiB());
    if (o.relative) {
        zlCalculation& calc = *scene.calculation;
        zlQuadraticProblem* primal = calc.findProblem(0, 0, o.threeD, 0);
        zlQuadraticProblem* dual = calc.findProblem(0, 1, o.threeD, 0);
        zlQuadraticProblem* rel = calc.findProblem(0, 0, o.threeD, 1);
        const Times built = timed([&] {
            if (!primal || !dual || !rel || !primal->createRelativeRigidity(*rel, *dual))
                rel = nullptr;
        });
        if (!rel) {
            std::printf("  the relative problem could not be built\n");
            zlSetHost(nullptr);
            return 1;
        }
        std::printf("  relative matrices: %.2f s wall\n", built.wall);
        scene.relativeProblem = true;
    }
    const double openPeak = peakMiB();
    QDir().mkpath(host.dir.filePath("gaps_TEST"));
    const QString cloud = host.dir.filePath("cloud");
    zlWriteScaledSamples(scene, cloud, kSamples, 0.6f, 0.2f, 1);
    QStringList samples;
    for (int s = 0; s < kSamples; ++s)
        samples << cloud + QString("/sample%1.bin").arg(s);

    zlThreadCountScope threads(o.threads);
    RecordingSeam seam;
    scene.setComputeSeam(&seam);
    zlAllowRangeSpace(!o.rotated);
    const Times forces = timed([&] {
        scene.calculateForcesForCloud(nullptr, cloud, zlChosenOnCommandLine(host.dir.filePath("forces")),
                                      0.0f);
    });
    const double forcesPeak = peakMiB();
    zlAllowRangeSpace(true);
    const Times computations = timed([&] {
        for (const QString& sample : samples) {
            scene.readGapFile(zlOutsidePath(sample), false);
            scene.calculationNeeded = true;
            scene.netSet->computeActive();
        }
    });
    std::printf("  forces over the cloud: %8.3f s wall, %8.3f s CPU per sample\n", forces.wall / kSamples,
                forces.cpu / kSamples);
    std::printf("  computations:          %8.3f s wall, %8.3f s CPU per sample\n",
                computations.wall / kSamples, computations.cpu / kSamples);
    std::printf("  forces / computations: %.2f (wall), %.2f (CPU)\n", forces.wall / computations.wall,
                forces.cpu / computations.cpu);
    std::printf("  peak resident: open %.0f MiB, after the forces %.0f MiB, end %.0f MiB; load %s\n",
                openPeak, forcesPeak, peakMiB(), zlLoadAverage().c_str());

    // The method lines of the solves, for the active counts and the solve times.
    if (qEnvironmentVariableIsSet("ZELT_BENCH_SOLVE_LINES")) {
        QFile log(zlProgramLog().fileName());
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (line.contains("ASM type"))
                    std::printf("    %s\n", line.trimmed().constData());
    }
    if (!o.tables.isEmpty()) {
        QFile out(o.tables);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (int k = 0; k < scene.holes.size(); ++k) {
                QByteArray line = QByteArray::number(k) + ":";
                for (const QVector<float>& forces : seam.holeForces)
                    line += " " + QByteArray::number(static_cast<double>(forces.value(k, -1.0f)));
                out.write(line + "\n");
            }
    }
    std::fflush(stdout);
    scene.setComputeSeam(nullptr);
    zlSetHost(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    if (argc > 1)
        o.threads = std::atoi(argv[1]);
    if (argc > 2)
        o.rotated = std::strcmp(argv[2], "rotated") == 0;
    if (argc > 3)
        o.n = std::atoi(argv[3]);
    if (argc > 4)
        o.threeD = std::strcmp(argv[4], "3d") == 0;
    if (argc > 5)
        o.relative = std::strcmp(argv[5], "relative") == 0;
    if (argc > 6)
        o.tables = QString::fromLocal8Bit(argv[6]);
    return run(o);
}

// The computation in the relative form against the primal form on the generated two-plate
// project of n x n nodes per plate, in one run: rounds of a primal computation, the switch to the
// relative form as the settings dialog makes it followed by the first relative computation, and a
// further relative computation. Per phase the minimum wall and CPU time over the rounds and the
// largest peak resident memory (the peak is reset before each phase). The goals: a relative
// computation within 1.3x of a primal one, the first after the switch within 3x, the peak within
// 10 % of the primal's.
//
// Usage: bench_relative_form [threads] [n] [rounds] [2d|3d] (default: 8 threads, 60, 3 rounds, 2d).
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/solver_choice.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scene/net_scene.h"
#include "size_runs.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{

// Answers every question with yes and gives the solves the benchmark's thread count.
class YesHost : public zlQuietFolderHost
{
  public:
    bool question(const QString&, const QString&, bool) override { return true; }
    int solverThreads() const override { return threads; }
    int threads = 8;
};

// The process's peak resident memory in MiB since the last reset (VmHWM).
double peakMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1.0;
}

// Starts the peak over again from the memory resident now.
void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Phase {
    const char* name;
    double wall = 1e300;
    double cpu = 1e300;
    double peak = 0.0;
};

// Runs f with the peak reset; keeps the smallest times and the largest peak of the phase.
void timed(Phase& phase, const std::function<void()>& f)
{
    resetPeak();
    const double cpu = zlProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    phase.wall = std::min(phase.wall, wall);
    phase.cpu = std::min(phase.cpu, zlProcessCpuSeconds() - cpu);
    phase.peak = std::max(phase.peak, peakMiB());
}

// What the settings dialog does when it closes with the choice: the relative problem built where
// the choice's solve reads it and the nets lack it, the unused forms freed, the chosen one prepared.
void switchTo(zlNetScene& scene, const zlSolverChoice& choice)
{
    zlCalculation& calc = *scene.calculation;
    const int last = static_cast<int>(scene.netSet->nets.size());
    for (int net = 0; net <= last; ++net) {
        zlQuadraticProblem* rel = calc.relativeOf(net, choice.use3D);
        if (choice.relativeForm() && rel && zlPlanOf(calc, net, choice).derivedMatrices &&
            !zlProblemHoldsMatrices(rel)) {
            zlQuadraticProblem* primal = calc.primalOf(net, choice.use3D);
            zlQuadraticProblem* dual = calc.dualOf(net, choice.use3D);
            if (primal && dual)
                primal->createRelativeRigidity(*rel, *dual);
        }
        zlReleaseUnusedForms(calc, net, choice);
        zlPrepareSolverChoice(calc, net, choice);
    }
    scene.relativeProblem = choice.relative;
    scene.calculationNeeded = true;
}

bool compute(zlNetScene& scene)
{
    scene.calculationNeeded = true;
    scene.netSet->computeActive();
    return !scene.calculationNeeded;
}

int run(int threads, int n, int rounds, bool threeD)
{
    YesHost host;
    host.threads = threads;
    zlExampleOptions options;
    options.gridSize = n;
    options.threeD = threeD;
    zlWriteExampleProject(options, host.dir.path());
    std::printf("2 x (%d x %d) nodes, %s, %d threads, %d rounds; load %s\n", n, n, threeD ? "3D" : "2D",
                threads, rounds, zlLoadAverage().c_str());
    zlNetScene scene;
    if (scene.openProject(zlExampleProjectPath(options, host.dir.path())) != 0 || !scene.netSet) {
        std::printf("  the project did not open\n");
        zlSetHost(nullptr);
        return 1;
    }
    scene.problem3D = threeD;
    const zlThreadCountScope scope(threads);
    zlSolverChoice primal = zlSolverChoice::ofScene(scene);
    primal.relative = false;
    zlSolverChoice relative = primal;
    relative.relative = true;
    // The first computation builds what the open leaves to it.
    Phase warm{"first after the open"};
    bool ok = true;
    timed(warm, [&] { ok = compute(scene); });
    Phase phases[] = {{"primal"}, {"switch + first relative"}, {"relative"}};
    for (int r = 0; r < rounds && ok; ++r) {
        switchTo(scene, primal);
        timed(phases[0], [&] { ok = ok && compute(scene); });
        timed(phases[1], [&] {
            switchTo(scene, relative);
            ok = ok && compute(scene);
        });
        timed(phases[2], [&] { ok = ok && compute(scene); });
    }
    if (!ok) {
        std::printf("  a computation failed\n");
        zlSetHost(nullptr);
        return 1;
    }
    std::printf("  %-26s %8.3f s wall %8.3f s CPU, peak %6.0f MiB\n", warm.name, warm.wall, warm.cpu,
                warm.peak);
    for (const Phase& p : phases)
        std::printf("  %-26s %8.3f s wall %8.3f s CPU, peak %6.0f MiB\n", p.name, p.wall, p.cpu, p.peak);
    std::printf(
        "  relative / primal %.2f, first relative / primal %.2f, peak relative / primal %.3f; load %s\n",
        phases[2].wall / phases[0].wall, phases[1].wall / phases[0].wall,
        std::max(phases[1].peak, phases[2].peak) / phases[0].peak, zlLoadAverage().c_str());
    std::fflush(stdout);
    zlSetHost(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto number = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    return run(number(1, 8), number(2, 60), number(3, 3), argc > 4 && std::strcmp(argv[4], "3d") == 0);
}

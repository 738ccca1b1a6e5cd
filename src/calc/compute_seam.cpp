// The driver behind the scene's compute seam: the thread count of the solver settings and the
// timing around every call.
#include "calc/compute_seam.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/solver_choice.h"
#include "foundation/log.h"
#include "solvers/thread_count_scope.h"

#include <chrono>

namespace
{

// Adds the wall time of its life to the sum.
class WallTimer
{
  public:
    // The sum is held by reference, so it has to outlive the timer. The steady clock keeps a
    // change of the system time out of the measure.
    explicit WallTimer(double& sum) : m_sum(sum), m_start(std::chrono::steady_clock::now()) {}
    ~WallTimer()
    {
        // Adding in the destructor counts a call that ends by an exception too.
        m_sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    // A copy would add the same stretch to the sum a second time.
    WallTimer(const WallTimer&) = delete;
    WallTimer& operator=(const WallTimer&) = delete;

  private:
    double& m_sum;
    std::chrono::steady_clock::time_point m_start;
};

// One slot, not a list: a later failure replaces one that has not been taken yet.
QString g_solveFailure;

} // namespace

// Every call: timed, with the settings' thread count put back afterwards.
template <class Call> auto zlComputeDriver::run(Call call)
{
    // Declared before the thread scope and so destroyed after it: the sum includes setting the
    // thread count and putting it back.
    const WallTimer timer(wallSeconds);
    const zlThreadCountScope threads(zlSolverThreadCount());
    // The return type follows the lambda, so the same path serves nodalForces, which returns
    // nothing.
    return call();
}

bool zlComputeDriver::computeNet(zlCalcNetSet& set, zlCalcNet* net)
{
    // The model is looked up at each call, so one set or cleared between two calls takes effect at
    // the next.
    return run([&] { return model ? model->computeNet(set, net) : set.computeNet(net); });
}

QVector<QPair<float, float>> zlComputeDriver::calculateForces(zlCalculation& calc, int netIndex, float delta)
{
    return run([&] {
        return model ? model->calculateForces(calc, netIndex, delta) : calc.calculateForces(netIndex, delta);
    });
}

void zlComputeDriver::nodalForces(zlCalculation& calc, QVector<QPair<float, float>>& result, int netIndex,
                                  float delta)
{
    run([&] {
        if (model)
            model->nodalForces(calc, result, netIndex, delta);
        else
            calc.nodalForces(result, netIndex, delta);
    });
}

std::vector<zlNetDistanceRecord> zlComputeDriver::distancesFrom(zlNetDistance& tool, int start,
                                                                const QVector<QPair<float, float>>& values,
                                                                int part, int mode)
{
    return run([&] {
        return model ? model->distancesFrom(tool, start, values, part, mode)
                     : tool.distancesFrom(start, values, part, mode);
    });
}

void zlNoteSolveFailure(const QString& why)
{
    g_solveFailure = why;
}

namespace
{
// A count rather than a flag, so that holders may nest: with two alive it is 2, and the end of the
// inner one leaves 1, still holding the boxes back.
int g_sampleFailuresHeld = 0;
} // namespace

zlSampleFailuresHeld::zlSampleFailuresHeld()
{
    ++g_sampleFailuresHeld;
}

zlSampleFailuresHeld::~zlSampleFailuresHeld()
{
    --g_sampleFailuresHeld;
}

void zlTellSolveFailure(zlMessageKind kind, const QString& title, const QString& text, const QString& why)
{
    // Noted before the choice below, so the words can be taken whether the failure is shown or
    // logged.
    zlNoteSolveFailure(why);
    if (g_sampleFailuresHeld > 0)
        zlProgramLog().writeLine(title + QStringLiteral(": ") + why);
    else
        zlCurrentHost()->message(kind, title, text);
}

QString zlTakeSolveFailure()
{
    QString why;
    // The swap leaves the slot empty, so a second take in a row returns an empty string.
    why.swap(g_solveFailure);
    return why;
}

// The real driver behind the scene's compute seam, timing its calls.
#include "calc/compute_seam.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"

#include <chrono>

namespace
{

// Adds the wall time of its life to the sum.
class WallTimer
{
  public:
    explicit WallTimer(double& sum) : m_sum(sum), m_start(std::chrono::steady_clock::now()) {}
    ~WallTimer()
    {
        m_sum += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    WallTimer(const WallTimer&) = delete;
    WallTimer& operator=(const WallTimer&) = delete;

  private:
    double& m_sum;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace

bool zlComputeDriver::computeNet(zlCalcNetSet& set, zlCalcNet* net)
{
    const WallTimer timer(wallSeconds);
    return set.computeNet(net);
}

QVector<QPair<float, float>> zlComputeDriver::calculateForces(zlCalculation& calc, int netIndex, float delta)
{
    const WallTimer timer(wallSeconds);
    return calc.calculateForces(netIndex, delta);
}

void zlComputeDriver::nodalForces(zlCalculation& calc, QVector<QPair<float, float>>& result, int netIndex,
                                  float delta)
{
    const WallTimer timer(wallSeconds);
    calc.nodalForces(result, netIndex, delta);
}

std::vector<zlNetDistanceRecord> zlComputeDriver::distancesFrom(zlNetDistance& tool, int start,
                                                                const QVector<QPair<float, float>>& values,
                                                                int part, int mode)
{
    const WallTimer timer(wallSeconds);
    return tool.distancesFrom(start, values, part, mode);
}

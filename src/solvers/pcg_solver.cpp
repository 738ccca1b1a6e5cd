// The conjugate-gradient iteration of the interior-point Newton solves.
#include "pcg_solver.h"

#include "packed_kernels.h"
#include "preconditioner.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <omp.h>

namespace
{

// A product below this fraction of its first value in the solve counts as vanished.
constexpr double kVanishing = 1e-15;

} // namespace

zlPcgSolver::zlPcgSolver(int n, double curvatureTolerance, double stepTolerance,
                         zlAbstractPreconditioner* preconditioner)
    : curvatureTolerance(curvatureTolerance), stepTolerance(stepTolerance), m_n(std::max(0, n)),
      m_preconditioner(preconditioner), m_r(m_n), m_p(m_n), m_z(m_n), m_q(m_n)
{
}

bool zlPcgSolver::stepEnds(double rz, double rzFirst, double& pqFirst, double* x)
{
    const int n = m_n;
    const double* p = m_p.data();
    const double* q = m_q.data();
    double* r = m_r.data();
    const double pq = zlDotProduct(p, q, n);
    if (pqFirst < 0.0)
        pqFirst = std::fabs(pq);
    if (std::fabs(pq) <= kVanishing * pqFirst || std::fabs(rz) <= kVanishing * rzFirst)
        return true;
    const double alpha = rz / pq;
    double largestStep = 0.0;
    double largestX = 0.0;
    for (int i = 0; i < n; ++i) {
        const double step = alpha * p[i];
        x[i] += step;
        largestStep = std::max(largestStep, std::fabs(step));
        largestX = std::max(largestX, std::fabs(x[i]));
        r[i] -= alpha * q[i];
    }
    return pq < curvatureTolerance && largestStep / largestX < stepTolerance;
}

double zlPcgSolver::nextDirection(double rz)
{
    const int n = m_n;
    const double* z = m_z.data();
    double* p = m_p.data();
    const double rzNew = zlDotProduct(m_r.data(), z, n);
    const double beta = rzNew / rz;
    for (int i = 0; i < n; ++i)
        p[i] = z[i] + beta * p[i];
    return rzNew;
}

void zlPcgSolver::product(const double* a, const double* v, double* out)
{
    const auto start = std::chrono::steady_clock::now();
    zlPackedSymmetricProduct(m_n, a, v, out, m_shareOut.next(), m_diagonal);
    m_shareOut.record(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void zlPcgSolver::solve(const double* a, const double* diagonal, const double* b, double* x)
{
    m_diagonal = diagonal;
    if (zlPackedParallel(m_n))
        solveInTeam(a, b, x);
    else
        solveAlone(a, b, x);
}

void zlPcgSolver::solveAlone(const double* a, const double* b, double* x)
{
    const int n = m_n;
    m_counter = 0;
    double* r = m_r.data();
    double* p = m_p.data();
    double* z = m_z.data();
    double* q = m_q.data();
    product(a, x, q);
    for (int i = 0; i < n; ++i)
        r[i] = b[i] - q[i];
    m_preconditioner->apply(r, z);
    std::copy(z, z + n, p);
    double rz = zlDotProduct(r, z, n);
    // The vanishing tests compare with the first products of the solve: the scale of r^T z and
    // p^T A p follows that of the right-hand side and of M, which grows with the constraint
    // terms near the end of an interior-point run.
    const double rzFirst = std::fabs(rz);
    double pqFirst = -1.0;
    for (;;) {
        if (m_counter > 3 * n && m_counter > 1000)
            break;
        product(a, p, q);
        if (stepEnds(rz, rzFirst, pqFirst, x))
            break;
        m_preconditioner->apply(r, z);
        rz = nextDirection(rz);
        ++m_counter;
    }
    m_lastIterations = m_counter;
}

void zlPcgSolver::solveInTeam(const double* a, const double* b, double* x)
{
    // The iteration of solveAlone, all of it in one parallel region: the threads share the
    // products with A and the preconditioner's sweeps, the calling thread does the vector steps
    // in between (the same operations in the same order), and the threads meet at a spinning
    // barrier instead of forking and joining for every kernel. An iteration can also be done by
    // the calling thread alone, as m_teamChoice finds faster (same pieces and order, same bits);
    // the others then wait at the barriers.
    const int n = m_n;
    double* r = m_r.data();
    double* p = m_p.data();
    double* z = m_z.data();
    double* q = m_q.data();
    if (m_product.scratch.size() < zlTeamProduct::scratchSize(n))
        m_product.scratch.resize(zlTeamProduct::scratchSize(n));
    zlSpinBarrier barrier;
    zlSpinBarrier soloBarrier;
    soloBarrier.reset(1);
    int counter = 0;
    bool stop = false;
    bool together = true;
    double rz = 0.0;
    double rzFirst = 0.0;
    double pqFirst = -1.0;
#pragma omp parallel
    {
        zlTeam team;
        team.threads = omp_get_num_threads();
        team.thread = omp_get_thread_num();
        team.barrier = &barrier;
#pragma omp single
        barrier.reset(team.threads);
        const bool first = team.thread == 0;
        zlTeam solo;
        solo.barrier = &soloBarrier;

        m_product.run(n, a, m_diagonal, x, q, team);
        if (first)
            for (int i = 0; i < n; ++i)
                r[i] = b[i] - q[i];
        barrier.wait();
        m_preconditioner->applyInTeam(r, z, team);
        auto start = std::chrono::steady_clock::now();
        if (first) {
            std::copy(z, z + n, p);
            rz = zlDotProduct(r, z, n);
            rzFirst = std::fabs(rz);
            together = team.threads > 1 ? m_teamChoice.next() : true;
        }
        barrier.wait();
        // counter, stop and together change on the calling thread only. Each thread reads them
        // where the calling thread cannot change them before this thread has reached the next
        // barrier: counter and together at the top (the calling thread changes them after the
        // next barrier), stop after the barrier that follows its change. An iteration that the
        // calling thread does alone has no barrier between its product and its next choice, so
        // every thread keeps the choice of the iteration it runs.
        for (;;) {
            if (counter > 3 * n && counter > 1000)
                break;
            const bool shared = together;
            if (shared)
                m_product.run(n, a, m_diagonal, p, q, team);
            else if (first)
                zlPackedSymmetricProduct(n, a, p, q, false, m_diagonal);
            if (first)
                stop = stepEnds(rz, rzFirst, pqFirst, x);
            barrier.wait();
            if (stop)
                break;
            if (shared)
                m_preconditioner->applyInTeam(r, z, team);
            else if (first)
                m_preconditioner->applyInTeam(r, z, solo);
            if (first) {
                rz = nextDirection(rz);
                ++counter;
                if (team.threads > 1) {
                    const auto now = std::chrono::steady_clock::now();
                    m_teamChoice.record(std::chrono::duration<double>(now - start).count());
                    start = now;
                    together = m_teamChoice.next();
                }
            }
            barrier.wait();
        }
    }
    m_counter = counter;
    m_lastIterations = counter;
}

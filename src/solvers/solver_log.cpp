// The solver lines of the program log.
#include "solver_log.h"

#include "quadratic_problem.h"

#include "foundation/log.h"

#include <QTime>

#include <omp.h>

// Makes the texts of the solver log; the two thread lines are also written here, while the method
// line is only returned. Both thread lines go through threadText, which opens a parallel region at
// each call to count the threads. Elapsed time is cut, not rounded, to milliseconds: 1.9996 s
// reads 1.999.
double zlStopwatch::seconds() const
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    return static_cast<double>(ms) / 1000.0;
}

int zlParallelThreadCount()
{
    int threads = 1;
#pragma omp parallel
    {
#pragma omp single
        // Asked inside the region, since outside one the answer is 1; single leaves the write to
        // the shared variable to one thread.
        threads = omp_get_num_threads();
    }
    return threads;
}

namespace
{

QString threadText()
{
    return "--PARALLEL--" + QString::number(zlParallelThreadCount()) + "  " +
           QTime::currentTime().toString("hh:mm:ss");
}

} // namespace

void zlWriteThreadLine()
{
    zlProgramLog().writeLine("\n" + threadText());
}

void zlWriteFactorThreadLine()
{
    zlProgramLog().writeLine(threadText() + "\r\n");
}

QString zlProblemTypeLetter(const zlQuadraticProblem& problem)
{
    if (problem.isDual)
        return "D";
    return problem.relativeKind != 0 ? "R" : "P";
}

QString zlMethodLine(const QString& prefix, const zlQuadraticProblem& problem, int activeCount,
                     double seconds)
{
    return prefix + zlProblemTypeLetter(problem) +
           QString::asprintf(" | size: %5i | cnum: %5i | nact: %5i | time: %lf s", problem.size, problem.cnum,
                             activeCount, seconds);
}

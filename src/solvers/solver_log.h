// The lines every solve and factorisation writes to the program log, and their stopwatch.
#pragma once

#include <QString>

#include <chrono>

class zlQuadraticProblem;

// Wall-clock seconds as whole milliseconds divided by 1000.
class zlStopwatch
{
  public:
    zlStopwatch() { restart(); }
    void restart() { m_start = std::chrono::steady_clock::now(); }
    double seconds() const;

  private:
    std::chrono::steady_clock::time_point m_start;
};

// Threads of a parallel region opened with the current thread count.
int zlParallelThreadCount();

// "\n--PARALLEL--<threads>  hh:mm:ss", the first line of every solve.
void zlWriteThreadLine();
// "--PARALLEL--<threads>  hh:mm:ss\r\n", the first line of a factorisation.
void zlWriteFactorThreadLine();

// "D" for a dual problem, "R" for a relative one, "P" otherwise.
QString zlProblemTypeLetter(const zlQuadraticProblem& problem);

// prefix + type letter + " | size: %5i | cnum: %5i | nact: %5i | time: %lf s".
QString zlMethodLine(const QString& prefix, const zlQuadraticProblem& problem, int activeCount,
                     double seconds);

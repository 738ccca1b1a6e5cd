// The time of a run over a scene and the share of it spent outside the real driver's solves, for
// the benchmark programs of runs that compute many times.
#pragma once

#include "calc/compute_seam.h"
#include "scene/net_scene.h"

#include <chrono>
#include <cstdio>
#include <functional>

// Runs f once and prints the run's name, its time divided by count (per unit) and the share of
// its time outside the driver's solves.
inline void zlReportSolveShare(const char* run, zlNetScene& scene, int count, const char* unit,
                               const std::function<void()>& f)
{
    zlComputeDriver& driver = scene.computeDriver();
    const double solvesBefore = driver.wallSeconds;
    const auto start = std::chrono::steady_clock::now();
    f();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double solves = driver.wallSeconds - solvesBefore;
    std::printf("  %-34s %9.4f s per %-11s %6.2f %% outside the solves\n", run, total / count, unit,
                total > 0.0 ? 100.0 * (total - solves) / total : 0.0);
    std::fflush(stdout);
}

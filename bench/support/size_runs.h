// The main of a program that times generated projects of several sizes:
// "<program> [threads] [n ...]", offscreen, 4 threads and the default sizes when none are given;
// and the figures the benchmark programs print beside their times.
#pragma once

#include <functional>
#include <string>
#include <vector>

int zlRunSizes(int argc, char** argv, const std::vector<int>& defaultSizes,
               const std::function<void(int n, int threads)>& runSize);

// The one- and five-minute load averages of the machine, "?" where they cannot be read.
std::string zlLoadAverage();

// Seconds of CPU (user and system, all threads) the process has used so far.
double zlProcessCpuSeconds();

// The mean wall time of a call, for the benchmark programs that time steps by hand.
#pragma once

#include <chrono>
#include <functional>

// Mean seconds of one call over reps calls.
inline double zlMeanSeconds(int reps, const std::function<void()>& f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

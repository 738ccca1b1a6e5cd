// Arguments of the programs that time generated projects of several sizes, and the figures
// printed beside the times.
#include "size_runs.h"

#include <QApplication>

#include <cstdlib>
#include <fstream>

#include <sys/resource.h>

// Runs the callback for one size after another while a single QApplication lives; the two figure
// functions keep no state, so callers subtract CPU readings themselves.
int zlRunSizes(int argc, char** argv, const std::vector<int>& defaultSizes,
               const std::function<void(int n, int threads)>& runSize)
{
    // Must precede the QApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read after QApplication has removed its own options from argv; non-numeric text gives 0.
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = defaultSizes;
    for (int n : sizes)
        runSize(n, threads);
    return 0;
}

std::string zlLoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five;
    if (!(file >> one >> five))
        return "?";
    return one + " " + five;
}

double zlProcessCpuSeconds()
{
    rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    // Microseconds may sum past one second: 1.5 s user plus 0.7 s system gives 1 + 1.2 = 2.2.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

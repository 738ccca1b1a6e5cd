// Runs of a project's computation taking the hold of its gap folder while a colleague's program
// holds the folder's lock, taking it anew every 0.35 s, each time in a new process: the time the
// runs' holds take and the boxes they show. A hold told once for the folder is not waited on again.
//
// Usage: bench_gap_folder_hold [runs] [repetitions] [pause]
//   defaults: 10 3 0.5; between two runs a pause of that many seconds (the rest of a load of the
//   project, not timed), so that the lock has passed to another process; each repetition on a
//   folder of its own, the minimum time of the holds reported with the CPU time of that
//   repetition and the load average.
#include "calc/gap_folder.h"
#include "foundation/project_folder.h"
#include "quiet_host.h"
#include "size_runs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A quiet host that counts the boxes it was asked to show.
class CountingHost : public zlQuietFolderHost
{
  public:
    void showMessage(zlMessageKind, const QString&, const QString&) override { ++boxes; }
    int boxes = 0;
};

// The colleague: a process that, until it is killed, starts a new process every 0.3 s, which takes
// the folder's lock exclusively (waiting for the one before it, from whose hands it takes the lock
// at once), holds it 0.35 s and ends. The lock is held all along, by a new process every 0.35 s.
pid_t startColleague(const QByteArray& folder)
{
    const pid_t colleague = ::fork();
    if (colleague != 0)
        return colleague;
    ::setpgid(0, 0);
    for (;;) {
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0)
                ::usleep(350000);
            ::_exit(0);
        }
        if (holder < 0)
            ::_exit(1);
        ::usleep(300000);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
    const double pause = argc > 3 ? std::atof(argv[3]) : 0.5;
    double best = 1e300;
    double cpuOfBest = 0.0;
    int boxesOfBest = 0;
    for (int r = 0; r < repetitions; ++r) {
        CountingHost host;
        const QString gaps = host.folder + QStringLiteral("/calc_gap");
        if (!QDir().mkpath(gaps))
            return 2;
        const std::shared_ptr<zlProjectFolder> project = zlProjectFolder::open(host.folder);
        if (!project)
            return 2;
        const pid_t colleague = startColleague(QFile::encodeName(gaps));
        ::usleep(400000); // the colleague's holds are on, one after the other
        auto make = [&] { return QDir().mkpath(gaps); };
        double wall = 0.0;
        double used = 0.0;
        for (int run = 0; run < runs; ++run) {
            if (run > 0)
                ::usleep(static_cast<useconds_t>(pause * 1e6));
            const double cpu = zlProcessCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            {
                const zlGapFolderHold hold(project, make);
            }
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            used += zlProcessCpuSeconds() - cpu;
        }
        // The colleague and the holders it started.
        ::kill(-colleague, SIGKILL);
        ::waitpid(colleague, nullptr, 0);
        std::printf("repetition %d: %d runs, %.3f s wall, %.3f s CPU, %d boxes\n", r + 1, runs, wall, used,
                    host.boxes);
        if (wall < best) {
            best = wall;
            cpuOfBest = used;
            boxesOfBest = host.boxes;
        }
    }
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("minimum: %.3f s wall, %.3f s CPU, %d boxes; load %.2f %.2f %.2f\n", best, cpuOfBest,
                boxesOfBest, load[0], load[1], load[2]);
    return 0;
}

// The folder of a project's gap files ("calc_gap") between the runs and the opens of the project:
// an open never clears what a live run writes there, in its process or another; a run whose folder
// was removed under it makes it again; and saves, opens and runs of one project at once end with
// no run failed; a colleague's lock of the folder is told, and never waited on run after run.
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/gap_folder.h"
#include "foundation/project_folder.h"
#include "holder_words.h"
#include "saved_example.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The seam of a run: before each net is computed, meanwhile does what another process of the
// project does at that moment; the net is then computed as the driver computes it.
class MeanwhileSeam : public zlComputeDriver
{
  public:
    std::function<void()> meanwhile;

    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        if (meanwhile)
            meanwhile();
        return zlComputeDriver::computeNet(set, net);
    }
};

// The boxes the host showed, one "title: text" a line.
QString shownBoxes(const zlScriptedHost& host)
{
    QStringList shown;
    for (const zlScriptedHost::Entry& e : host.messages)
        shown << e.title + QStringLiteral(": ") + e.text;
    return shown.join('\n');
}

// The example project, saved once, opened in children only.
class GapFolder : public InterruptedSave
{
};

} // namespace

// A run of the project that computes while something else happens in its gap folder: it computes,
// writes the gap file of its run whole and shows no box; what stood in the folder before it came
// is gone or stays as the row says.
TEST_F(GapFolder, ARunWritesItsGapsWhateverAnOpenDoesMeanwhile)
{
    const struct {
        const char* name;
        // What happens in the project's folder (held by the run's open) while the run computes.
        std::function<void(const QString& folder)> meanwhile;
    } rows[] = {
        {"another open of the project clears the gap folder",
         [](const QString& folder) {
             // Its own hold of the folder, as another process's open has.
             const std::shared_ptr<zlProjectFolder> other = zlProjectFolder::open(folder);
             if (other)
                 zlClearGapFolder(*other);
         }},
        {"the gap folder is removed without asking for its lock",
         [](const QString& folder) { QDir(folder + "/calc_gap").removeRecursively(); }},
    };
    const QString project = olderProject();
    const QString folder = QFileInfo(project).absolutePath();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder + "/calc_gap").removeRecursively();
        const QString boxes = dir.filePath("boxes");
        const int status = zlRunInChild([&]() {
            zlScriptedHost child;
            child.folder = folder;
            std::unique_ptr<zlNetScene> scene;
            if (zlOpenWithLibrary(scene, project) != 0)
                return 90;
            MeanwhileSeam seam;
            bool once = true;
            seam.meanwhile = [&] {
                if (once)
                    row.meanwhile(folder);
                once = false;
            };
            scene->setComputeSeam(&seam);
            scene->setCalculationNeeded(true);
            const bool computed = scene->netSet->computeAndSave();
            zlWriteFileBytes(boxes, shownBoxes(child).toUtf8());
            return computed ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << qPrintable(QString::fromUtf8(zlReadFileBytes(boxes)));
        EXPECT_EQ(zlReadFileBytes(boxes), QByteArray());
        const QByteArray gaps = zlReadFileBytes(folder + "/calc_gap/calc0_net0.dat");
        EXPECT_TRUE(gaps.startsWith("SubAreaId = ")) << gaps.left(60).constData();
    }
}

// An open clears the gaps that earlier runs left, and leaves those of a run that holds the folder,
// in this process or another; once the run let the folder go, the next open clears them.
TEST_F(GapFolder, AnOpenClearsTheGapFolderOnlyWhenNoRunHoldsIt)
{
    const QString folder = QFileInfo(olderProject()).absolutePath();
    const QString gaps = folder + "/calc_gap";
    const std::shared_ptr<zlProjectFolder> project = zlProjectFolder::open(folder);
    ASSERT_TRUE(project);
    auto plant = [&] {
        ASSERT_TRUE(QDir().mkpath(gaps));
        zlWriteFileBytes(gaps + "/calc0_net0.dat", "earlier\r\n");
    };
    auto make = [&] { return QDir().mkpath(gaps); };

    plant();
    zlClearGapFolder(*project);
    EXPECT_FALSE(QFileInfo::exists(gaps)) << "the gaps of a run that ended stay";

    plant();
    {
        const zlGapFolderHold run(project, make);
        ASSERT_TRUE(run.held());
        zlClearGapFolder(*project);
        EXPECT_EQ(zlReadFileBytes(gaps + "/calc0_net0.dat"), QByteArray("earlier\r\n"))
            << "an open of this process cleared the folder of a live run";
        // An open of another process.
        EXPECT_EQ(zlRunInChild([&]() {
                      const std::shared_ptr<zlProjectFolder> other = zlProjectFolder::open(folder);
                      if (!other)
                          return 1;
                      zlClearGapFolder(*other);
                      return 0;
                  }),
                  0);
        EXPECT_EQ(zlReadFileBytes(gaps + "/calc0_net0.dat"), QByteArray("earlier\r\n"))
            << "an open of another process cleared the folder of a live run";
    }
    zlClearGapFolder(*project);
    EXPECT_FALSE(QFileInfo::exists(gaps));

    // A run that comes while the folder is gone makes it anew, and holds that one.
    const zlGapFolderHold run(project, make);
    EXPECT_TRUE(run.held());
    EXPECT_TRUE(QFileInfo(gaps).isDir());
}

namespace
{

// What each process of a crowd does with the one project.
enum CrowdRole { CROWD_SAVE, CROWD_OPEN, CROWD_RUN };

// Starts a child that waits on the pipe until the test lets the whole crowd go, then does its
// part: opens the project and saves it, or opens it as the window does (its gaps cleared), or
// opens it so and computes. The child's id.
pid_t startMember(CrowdRole role, const QString& project, const QString& folder, const int go[2],
                  const QString& note)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // The pipe ends only once no member holds its writing end either.
    ::close(go[1]);
    char c = 0;
    while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    zlScriptedHost host;
    host.folder = folder;
    std::unique_ptr<zlNetScene> scene;
    if (zlOpenWithLibrary(scene, project) != 0) {
        zlWriteFileBytes(note, "the open failed");
        ::_exit(2);
    }
    int status = 0;
    if (role == CROWD_SAVE) {
        // The other save of the round came first: this one replaces it, as its user would answer.
        int saved = scene->saveProject(project, 0);
        for (int tries = 0; saved == zlLoadChangedSince && tries < 3; ++tries)
            saved = scene->saveProject(project, 0, scene->projectFileFound);
        status = saved == 0 ? 0 : 3;
    } else {
        zlClearGapFolder(*scene->heldFolder());
        if (role == CROWD_RUN) {
            scene->setCalculationNeeded(true);
            status = scene->netSet->computeAndSave() ? 0 : 1;
        }
    }
    if (status != 0)
        zlWriteFileBytes(note, (shownBoxes(host) + '\n' + zlErrorReason()).toUtf8());
    ::_exit(status);
}

} // namespace

// Two saves, four opens and four runs of one project at once, round after round: every run writes
// its gap files, every open and save goes through.
TEST_F(GapFolder, SavesOpensAndRunsOfOneProjectAtOnceAllGoThrough)
{
    const QString project = olderProject();
    const QString folder = QFileInfo(project).absolutePath();
    const std::vector<CrowdRole> crowd = {CROWD_SAVE, CROWD_SAVE, CROWD_OPEN, CROWD_OPEN, CROWD_OPEN,
                                          CROWD_OPEN, CROWD_RUN,  CROWD_RUN,  CROWD_RUN,  CROWD_RUN};
    constexpr int kRounds = 20;
    QStringList failures;
    int runs = 0;
    for (int round = 0; round < kRounds; ++round) {
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> members;
        for (size_t i = 0; i < crowd.size(); ++i) {
            const QString note = dir.filePath(QStringLiteral("note%1").arg(i));
            QFile::remove(note);
            const pid_t child = startMember(crowd[i], project, folder, go, note);
            ASSERT_GT(child, 0);
            members.push_back(child);
        }
        ::close(go[0]);
        // Closed, the pipe lets every member go at once.
        ::close(go[1]);
        for (size_t i = 0; i < members.size(); ++i) {
            int status = 0;
            while (::waitpid(members[i], &status, 0) < 0 && errno == EINTR) {
            }
            runs += crowd[i] == CROWD_RUN ? 1 : 0;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failures << QStringLiteral("round %1, member %2 (%3): %4")
                                .arg(round)
                                .arg(i)
                                .arg(crowd[i] == CROWD_SAVE   ? "save"
                                     : crowd[i] == CROWD_OPEN ? "open"
                                                              : "run")
                                .arg(QString::fromUtf8(
                                         zlReadFileBytes(dir.filePath(QStringLiteral("note%1").arg(i))))
                                         .trimmed());
        }
    }
    EXPECT_EQ(runs, 4 * kRounds);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " failed:\n" << qPrintable(failures.join('\n'));
}

namespace
{

// The lock tries made on one folder (its device and inode), counted as the system is asked.
dev_t g_countedDevice = 0;
ino_t g_countedInode = 0;
int g_countedTries = 0;

int countedLock(int fd, int operation)
{
    struct stat status = {};
    if ((operation & LOCK_NB) && ::fstat(fd, &status) == 0 && status.st_dev == g_countedDevice &&
        status.st_ino == g_countedInode)
        ++g_countedTries;
    return ::flock(fd, operation);
}

// Counts the lock tries made on the folder from here on; false when it is not there.
bool countTriesOn(const QString& folder)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    g_countedDevice = status.st_dev;
    g_countedInode = status.st_ino;
    g_countedTries = 0;
    zlSetLockCall(countedLock);
    return true;
}

} // namespace

// A colleague's lock on the gap folder: held exclusively, it is told once, by whom, and the runs go
// on without waiting for it again; held shared, the runs share it; either way an open says that it
// does not clear the folder, by whom it is held and what stays in it.
TEST_F(GapFolder, AColleaguesLockIsToldOnceAndNeverWaitedOnPerRun)
{
    const QString folder = QFileInfo(olderProject()).absolutePath();
    const QString gaps = folder + "/calc_gap";
    const struct {
        const char* what;
        int lock;
        const char* run;   // the box of the runs ("%1": the folder, "%2": the holder); "" for none
        const char* clear; // the box of the open
    } rows[] = {
        {"held exclusively", LOCK_EX,
         "Gap folder: The gap folder \"%1\" is locked exclusively by %2: the computations write their gap "
         "files "
         "there without waiting for it",
         "Gap folder: The gap folder \"%1\" is not cleared: it is locked exclusively by %2; the 2 gap files "
         "in "
         "it "
         "stay"},
        {"held shared", LOCK_SH, "",
         "Gap folder: The gap folder \"%1\" is not cleared: it is locked shared, as a computation writing "
         "its "
         "gap "
         "files there locks it, by %2; the 2 gap files in it stay"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(gaps).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(gaps));
        zlWriteFileBytes(gaps + "/calc0_net0.dat", "a colleague's run\r\n");
        zlWriteFileBytes(gaps + "/calc0_net0.txt", "a colleague's run\r\n");
        zlOtherHolder colleague;
        ASSERT_TRUE(colleague.start(true, [&] {
            const int fd = ::open(QFile::encodeName(gaps).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return fd >= 0 && ::flock(fd, row.lock | LOCK_NB) == 0;
        }));
        const QString holder = colleague.who();
        const std::shared_ptr<zlProjectFolder> project = zlProjectFolder::open(folder);
        ASSERT_TRUE(project);
        zlScriptedHost host;
        auto make = [&] { return QDir().mkpath(gaps); };
        int tries[2] = {};
        bool held[2] = {};
        ASSERT_TRUE(countTriesOn(gaps));
        for (int run = 0; run < 2; ++run) {
            g_countedTries = 0;
            const zlGapFolderHold hold(project, make);
            held[run] = hold.held();
            tries[run] = g_countedTries;
        }
        zlSetLockCall(nullptr);
        const QString runBox = QString::fromLatin1(row.run).arg(gaps, holder);
        const QString runs = shownBoxes(host);
        host.messages.clear();
        zlClearGapFolder(*project);
        const QString clear = shownBoxes(host);
        colleague.stop();
        EXPECT_EQ(runs, runBox);
        // Where the test has no other user to be, the holder is the user himself: the log says it.
        EXPECT_EQ(clear, zlColleague() != ::geteuid() ? QString::fromLatin1(row.clear).arg(gaps, holder)
                                                      : QString());
        EXPECT_EQ(zlReadFileBytes(gaps + "/calc0_net0.dat"), QByteArray("a colleague's run\r\n"));
        if (row.lock == LOCK_SH) {
            EXPECT_TRUE(held[0] && held[1]);
            continue;
        }
        EXPECT_FALSE(held[0] || held[1]);
        // The first run waits as long as an open clears the folder, no more; the second not at all.
        EXPECT_LE(tries[0], 1000);
        EXPECT_EQ(tries[1], 1);
    }
}

// A colleague's program that takes the gap folder's lock anew, a new process each time, is one
// hold of that folder: told once, by whom it was held then, and no run after the first waits.
TEST_F(GapFolder, ALockTakenAnewByEachNewProcessIsToldOnce)
{
    const QString folder = dir.filePath("anew");
    const QString gaps = folder + "/calc_gap";
    ASSERT_TRUE(QDir().mkpath(gaps));
    const std::shared_ptr<zlProjectFolder> project = zlProjectFolder::open(folder);
    ASSERT_TRUE(project);
    zlScriptedHost host;
    auto make = [&] { return QDir().mkpath(gaps); };
    QString first;
    int tries[3] = {};
    ASSERT_TRUE(countTriesOn(gaps));
    for (int run = 0; run < 3; ++run) {
        zlOtherHolder colleague;
        ASSERT_TRUE(colleague.start(true, [&] {
            const int fd = ::open(QFile::encodeName(gaps).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        }));
        if (run == 0)
            first = colleague.who();
        g_countedTries = 0;
        const zlGapFolderHold hold(project, make);
        EXPECT_FALSE(hold.held());
        tries[run] = g_countedTries;
    }
    zlSetLockCall(nullptr);
    EXPECT_EQ(shownBoxes(host),
              QStringLiteral("Gap folder: The gap folder \"%1\" is locked exclusively by %2: the "
                             "computations write their gap files there without waiting for it")
                  .arg(gaps, first));
    EXPECT_LE(tries[0], 1000);
    EXPECT_EQ(tries[1], 1);
    EXPECT_EQ(tries[2], 1);
}

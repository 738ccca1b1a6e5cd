// A save stopped at any step (the process killed there, or the disk full there), of plain files
// and of files with a second name: the project then opens, in a fresh process, as exactly the
// older state or exactly the new one, and the open leaves no file of the writer behind.
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "child_process.h"
#include "examples/example_project.h"
#include "foundation/file_bytes.h"
#include "foundation/log.h"
#include "open_with_library.h"
#include "other_user.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "stage_lines.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// What an open of the project shows that a save must keep or replace whole, as text.
QString projectState(const zlNetScene& s)
{
    QStringList out;
    out << QStringLiteral("calculation needed %1").arg(s.calculationNeeded);
    for (const zlHoleTerm* h : s.holes)
        out << QStringLiteral("hole %1 %2 %3").arg(h->name).arg(double(h->size)).arg(h->partIndices.size());
    out += zlStageLines(s);
    for (const zlComplexNode& c : s.complexNodes)
        for (const zlComplexNodePair& p : c.pairs) {
            QString line = QStringLiteral("gap %1 %2 %3")
                               .arg(s.node(p.nodeA).id)
                               .arg(s.node(p.nodeB).id)
                               .arg(double(p.initialGap), 0, 'g', 9);
            if (!s.calculationNeeded)
                line += QStringLiteral(" computed %1").arg(double(p.computedGap), 0, 'g', 9);
            out << line;
        }
    return out.join('\n');
}

// The state a fresh process opens from the project, or "open failed <status>"; the program log of
// that process goes to the log folder when one is given.
QString openedState(const QString& project, const QString& stateFile, const QString& logFolder = QString())
{
    const int status = zlRunInChild([&]() {
        if (!logFolder.isEmpty())
            zlProgramLog().startFile(logFolder);
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        zlWriteFileBytes(stateFile, opened == 0 ? projectState(*scene).toUtf8()
                                                : QByteArray("open failed ") + QByteArray::number(opened));
        return 0;
    });
    return status == 0 ? QString::fromUtf8(zlReadFileBytes(stateFile)) : QStringLiteral("no child");
}

// Where a save of the row's project runs and what it may do: who saves, and the privacy of the
// files of the writer at each step (each is private, 0600, or has the bits of the file it replaces).
struct SaveRun {
    QString project;
    QString rowFolder;    // the count, the step reached and the files found public are noted here
    QStringList seen;     // folders whose writer files are looked at on every step
    mode_t bits = 0600;   // of the project's files
    bool bySaver = false; // saved by the saver, a member of the shared group
};

// The files of the writer in a folder: hidden files (temporary files, journals) and, in the
// program's state folder, every file.
QStringList writerFiles(const QString& folder, bool all = false)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    all ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        if (all || it.fileName().startsWith('.'))
            found << QDir(folder).relativeFilePath(path);
    }
    found.sort();
    return found;
}

// The older state saved again as the new one: every fastener removed and the gaps computed.
// Every step of the save that reaches the disk is counted; at the step numbered stopAt the hook
// ends the process (kill) or fails the step as a full disk does. The save's status, or kKilled.
int saveNewState(const SaveRun& run, int stopAt, bool kill)
{
    auto body = [&]() {
        // The mask of most users: a file made with the default bits is readable by everyone.
        ::umask(022);
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, run.project) != 0)
            return 90;
        while (scene->removeFixtureAt(0, false)) {
        }
        scene->netSet->computeActive();
        if (scene->calculationNeeded)
            return 91;
        int steps = 0;
        int journalled = 0;
        const QString journal =
            QFileInfo(run.project).absolutePath() + "/." + QFileInfo(run.project).fileName() + ".zljournal";
        QStringList exposed;
        // Only the save's own steps count: a writer thread of the open (the factor files) may still
        // write while the save runs, and its steps would move the numbering from run to run.
        const std::thread::id saver = std::this_thread::get_id();
        zlSetWriteStepHook([&](const char* step) {
            if (std::this_thread::get_id() != saver)
                return true;
            // The journal is whole once it is more than the empty file it starts as.
            if (journalled == 0 && QFileInfo(journal).size() > 0)
                journalled = steps + 1;
            for (const QString& folder : run.seen)
                for (const QString& name : writerFiles(folder, true)) {
                    struct stat st = {};
                    const mode_t bits = ::stat(QFile::encodeName(folder + '/' + name).constData(), &st) == 0
                                            ? st.st_mode & 07777
                                            : 0600;
                    if (bits != 0600 && bits != run.bits)
                        exposed << QStringLiteral("%1 %2").arg(name).arg(bits, 0, 8);
                }
            if (++steps != stopAt)
                return true;
            zlWriteFileBytes(run.rowFolder + "/step", step);
            if (kill)
                ::_exit(kKilled);
            errno = ENOSPC;
            return false;
        });
        const int status = scene->saveProject(run.project, 0);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(run.rowFolder + "/count", QByteArray::number(steps));
        zlWriteFileBytes(run.rowFolder + "/journalled", QByteArray::number(journalled));
        exposed.removeDuplicates();
        zlWriteFileBytes(run.rowFolder + "/exposed", exposed.join(' ').toUtf8());
        return status;
    };
    return run.bySaver ? zlAsSaver(body) : zlRunInChild(body);
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + '/' + name, to + '/' + name);
}

class InterruptedSave : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        // Files of the writer that land in the system's temporary folder or the program's state
        // folder are seen there; the saver may use both.
        ASSERT_TRUE(QDir().mkpath(temp()));
        ASSERT_TRUE(QDir().mkpath(dataHome()));
        ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
        ASSERT_TRUE(zlSetAttributes(temp(), -1, -1, 01777));
        ASSERT_TRUE(zlSetAttributes(dataHome(), -1, -1, 0777));
        previousTemp = qgetenv("TMPDIR");
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("TMPDIR", QFile::encodeName(temp()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        zlExampleOptions options;
        options.gridSize = 10;
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("older")));
        projectName = QFileInfo(zlExampleProjectPath(options, dir.filePath("older"))).fileName();
        // A first save names every side file: the older state, its ten fasteners not yet computed.
        // Projects are opened in children only: a process that forks after its parallel threads
        // started cannot start them again in the child.
        const QString project = olderProject();
        ASSERT_EQ(zlRunInChild([&project]() {
                      std::unique_ptr<zlNetScene> scene;
                      return zlOpenWithLibrary(scene, project) != 0 ? 1 : scene->saveProject(project, 0);
                  }),
                  0);
    }
    void TearDown() override
    {
        qputenv("TMPDIR", previousTemp);
        qputenv("XDG_DATA_HOME", previousData);
    }

    QString temp() const { return dir.filePath("temp"); }
    QString dataHome() const { return dir.filePath("data"); }
    QString olderProject() const { return dir.filePath("older/") + projectName; }

    zlScriptedHost host;
    QTemporaryDir dir;
    QByteArray previousTemp;
    QByteArray previousData;
    QString projectName;
};

} // namespace

enum zlProjectFiles { PLAIN, LINKED, FOLDER_NOT_WRITABLE, STICKY_FOLDER };
struct zlStopRow {
    const char* what;
    const char* name; // of the test
    zlProjectFiles files;
    bool kill; // the process ends at the step; else the step fails as on a full disk
};

// Each row stops the save at every one of its steps in turn, in a child; a fresh child then
// opens the project. Files: plain; each with a second name (a copy made of links); files the
// saver may write in a folder he may not (the journal and the older bytes wait in the program's
// state folder); another member's files in a shared folder with the sticky bit.
const zlStopRow kStopRows[] = {
    {"killed, plain files", "KilledPlain", PLAIN, true},
    {"killed, linked files", "KilledLinked", LINKED, true},
    {"killed, a folder the saver may not write", "KilledFolderNotWritable", FOLDER_NOT_WRITABLE, true},
    {"killed, a shared sticky folder", "KilledStickyFolder", STICKY_FOLDER, true},
    {"full disk, plain files", "FullDiskPlain", PLAIN, false},
    {"full disk, linked files", "FullDiskLinked", LINKED, false},
    {"full disk, a folder the saver may not write", "FullDiskFolderNotWritable", FOLDER_NOT_WRITABLE, false},
    {"full disk, a shared sticky folder", "FullDiskStickyFolder", STICKY_FOLDER, false},
};

void PrintTo(const zlStopRow& row, std::ostream* out)
{
    *out << row.what;
}

class InterruptedSaveAtEveryStep : public InterruptedSave, public ::testing::WithParamInterface<zlStopRow>
{
};

TEST_P(InterruptedSaveAtEveryStep, OpensAsTheOlderOrTheNewState)
{
    const QString olderState = openedState(olderProject(), dir.filePath("state"));
    ASSERT_TRUE(olderState.startsWith(QStringLiteral("calculation needed 1"))) << qPrintable(olderState);
    ASSERT_EQ(olderState.count(QStringLiteral("  term ")), 10);

    // The new state, of a save that nothing stops.
    SaveRun reference;
    reference.rowFolder = dir.filePath("new");
    copyFolder(dir.filePath("older"), reference.rowFolder);
    reference.project = reference.rowFolder + '/' + projectName;
    ASSERT_EQ(saveNewState(reference, 0, false), 0);
    const QString newState = openedState(reference.project, dir.filePath("state"));
    ASSERT_TRUE(newState.startsWith(QStringLiteral("calculation needed 0"))) << qPrintable(newState);
    ASSERT_EQ(newState.count(QStringLiteral("  term ")), 0);
    ASSERT_EQ(newState.count(QStringLiteral(" computed ")), 100);

    int number = 0;
    QStringList failures;
    QStringList skipped;
    const zlStopRow& row = GetParam();
    // The steps of a save that nothing stops, for these files.
    int steps = 0;
    for (int stopAt = 0; stopAt <= steps; ++stopAt) {
        SaveRun run;
        run.rowFolder = dir.filePath(QStringLiteral("row%1").arg(number++));
        const QString folder = run.rowFolder + "/project";
        run.project = folder + '/' + projectName;
        run.seen = QStringList{folder, temp(), dataHome()};
        run.bySaver = row.files == FOLDER_NOT_WRITABLE || row.files == STICKY_FOLDER;
        copyFolder(dir.filePath("older"), folder);
        ASSERT_TRUE(zlSetAttributes(run.rowFolder, -1, -1, 0777));
        uid_t owner = ::geteuid();
        gid_t group = ::getegid();
        mode_t folderBits = 0755;
        if (row.files == FOLDER_NOT_WRITABLE) {
            owner = group = zlTEST_OWNER;
            run.bits = 0666;
        } else if (row.files == STICKY_FOLDER) {
            owner = zlTEST_OWNER;
            group = zlTEST_SHARED_GROUP;
            run.bits = 0664;
            folderBits = 01777;
        }
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            ASSERT_TRUE(zlSetAttributes(folder + '/' + name, owner, group, run.bits));
        ASSERT_TRUE(zlSetAttributes(folder, owner, row.files == STICKY_FOLDER ? owner : group, folderBits));
        if (row.files == LINKED) {
            QDir().mkpath(run.rowFolder + "/backup");
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                ASSERT_EQ(::link(QFile::encodeName(folder + '/' + name).constData(),
                                 QFile::encodeName(run.rowFolder + "/backup/" + name).constData()),
                          0);
        }
        const int status = saveNewState(run, stopAt, row.kill);
        if (status == zlNoOtherUser) {
            skipped << QString::fromLatin1(row.what);
            break;
        }
        const QString exposed = QString::fromUtf8(zlReadFileBytes(run.rowFolder + "/exposed"));
        if (stopAt == 0) {
            if (status != 0) {
                failures << QStringLiteral("%1: a save that nothing stops fails with %2")
                                .arg(QString::fromLatin1(row.what))
                                .arg(status);
                break;
            }
            steps = zlReadFileBytes(run.rowFolder + "/count").toInt();
            ASSERT_GT(steps, 10) << row.what;
            if (!exposed.isEmpty())
                failures << QString::fromLatin1(row.what) +
                                QStringLiteral(": files of the writer not private: ") + exposed;
            continue;
        }
        const QString state = openedState(run.project, run.rowFolder + "/state");
        const QString where = QStringLiteral("%1, step %2 of %3 (%4): ")
                                  .arg(QString::fromLatin1(row.what))
                                  .arg(stopAt)
                                  .arg(steps)
                                  .arg(QString::fromLatin1(zlReadFileBytes(run.rowFolder + "/step")));
        if (status == kKilled && state != olderState && state != newState)
            failures << where + QStringLiteral("opens as neither state: ") + state.left(60);
        if (status != kKilled && status != 0 && state != olderState)
            failures << where + QStringLiteral("the save failed, the project is not the older one: ") +
                            state.left(60);
        if (status == 0 && state != newState)
            failures << where + QStringLiteral("the save was done, the project is not the new one: ") +
                            state.left(60);
        const QStringList left = writerFiles(folder) + writerFiles(temp()) + writerFiles(dataHome(), true);
        if (!left.isEmpty())
            failures << where + QStringLiteral("the open leaves ") + left.join(' ');
        for (const QString& name : writerFiles(temp()))
            QFile::remove(temp() + '/' + name);
        QDir(dataHome()).removeRecursively();
        QDir().mkpath(dataHome());
        zlSetAttributes(dataHome(), -1, -1, 0777);
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " rows fail:\n" << qPrintable(failures.join('\n'));
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root): "
                     << qPrintable(skipped.join(QStringLiteral("; ")));
}

INSTANTIATE_TEST_SUITE_P(Rows, InterruptedSaveAtEveryStep, ::testing::ValuesIn(kStopRows),
                         [](const ::testing::TestParamInfo<zlStopRow>& info) {
                             return std::string(info.param.name);
                         });

// A save stopped once its journal is written is completed by the next open, which says so in the
// program log; a file of the writer whose process still runs is left alone.
TEST_F(InterruptedSave, TheNextOpenCompletesAJournalledSaveAndSaysSo)
{
    SaveRun run;
    run.rowFolder = dir.filePath("counted");
    run.project = run.rowFolder + "/project/" + projectName;
    copyFolder(dir.filePath("older"), run.rowFolder + "/project");
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    const QString newState = openedState(run.project, run.rowFolder + "/state");
    // The first step at which the journal is there: nothing is put in place yet.
    const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    ASSERT_GT(journalled, 0) << "the save writes no journal beside the project";

    run.rowFolder = dir.filePath("stopped");
    const QString folder = run.rowFolder + "/project";
    run.project = folder + '/' + projectName;
    copyFolder(dir.filePath("older"), folder);
    const QString running = QStringLiteral("%1/.zl%2-0.tmp").arg(folder).arg(::getpid());
    zlWriteFileBytes(running, "a save of this process goes on");
    ASSERT_EQ(saveNewState(run, journalled, true), kKilled);
    QDir().mkpath(run.rowFolder + "/log");
    EXPECT_EQ(openedState(run.project, run.rowFolder + "/state", run.rowFolder + "/log"), newState);
    const QStringList logs = QDir(run.rowFolder + "/log").entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QString::fromLatin1(zlReadFileBytes(run.rowFolder + "/log/" + logs.at(0)))
                    .contains(QStringLiteral("Completed an interrupted save of ") + run.project));
    EXPECT_EQ(writerFiles(folder), QStringList({QFileInfo(running).fileName()}));
}

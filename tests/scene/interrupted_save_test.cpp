// A save stopped at any step (the process killed there, or the disk full there), of plain files
// and of files with a second name: the project then opens, in a fresh process, as exactly the
// older state or exactly the new one, and the open leaves no file of the writer behind.
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/save_journal_format.h"
#include "foundation/writer_files.h"
#include "saved_example.h"

#include <QMap>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// Where a save of the row's project runs and what it may do: who saves, and the privacy of the
// files of the writer at each step (each is private, 0600, or has the bits of the file it replaces).
struct SaveRun {
    QString project;
    QString rowFolder;    // the count, the step reached and the files found public are noted here
    QStringList seen;     // folders whose writer files are looked at on every step
    mode_t bits = 0600;   // of the project's files
    bool bySaver = false; // saved by the saver, a member of the shared group
    // The state saved: that many fasteners removed (all when -1), and the gaps computed when all are;
    // the results marked as wanting a new computation when markNeeded is set.
    int removed = -1;
    bool markNeeded = false;
    // At the stop the process becomes another program that lives on (a sleep), instead of ending.
    bool becomeOther = false;
    // Who saves, when not the test's user or the saver.
    std::function<int(const std::function<int()>&)> as;
    // The save begins once this file is there.
    QString go;
};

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
        for (int i = 0; i != run.removed && scene->removeFixtureAt(0, false); ++i) {
        }
        if (run.removed < 0) {
            scene->netSet->computeActive();
            if (scene->calculationNeeded)
                return 91;
        }
        if (run.markNeeded)
            scene->setCalculationNeeded(true);
        while (!run.go.isEmpty() && !QFileInfo::exists(run.go))
            QThread::msleep(1);
        int steps = 0;
        int journalled = 0;
        const QString journal =
            QFileInfo(run.project).absolutePath() + "/." + QFileInfo(run.project).fileName() + ".zljournal";
        QStringList exposed;
        QStringList names; // of the steps, in their order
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
                    if (journalled == 0 && name.endsWith("/journal") &&
                        QFileInfo(folder + '/' + name).size() > 0)
                        journalled = steps + 1;
                    struct stat st = {};
                    const mode_t bits = ::stat(QFile::encodeName(folder + '/' + name).constData(), &st) == 0
                                            ? st.st_mode & 07777
                                            : 0600;
                    if (bits != 0600 && bits != run.bits)
                        exposed << QStringLiteral("%1 %2").arg(name).arg(bits, 0, 8);
                }
            names << QString::fromLatin1(step);
            if (++steps != stopAt)
                return true;
            zlWriteFileBytes(run.rowFolder + "/step", step);
            if (run.becomeOther) {
                // Its process id lives on in a program that holds none of the save's files.
                zlWriteFileBytes(run.rowFolder + "/pid", QByteArray::number(::getpid()));
                ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            }
            if (kill)
                ::_exit(kKilled);
            errno = ENOSPC;
            return false;
        });
        const int status = scene->saveProject(run.project, 0);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(run.rowFolder + "/reason", zlErrorReason().toUtf8());
        zlWriteFileBytes(run.rowFolder + "/count", QByteArray::number(steps));
        zlWriteFileBytes(run.rowFolder + "/steps", names.join('\n').toUtf8());
        zlWriteFileBytes(run.rowFolder + "/journalled", QByteArray::number(journalled));
        exposed.removeDuplicates();
        zlWriteFileBytes(run.rowFolder + "/exposed", exposed.join(' ').toUtf8());
        return status;
    };
    return run.as ? run.as(body) : run.bySaver ? zlAsSaver(body) : zlRunInChild(body);
}

// The state the next open of the run's project finds; log gets the text of the one program log of
// that open (empty when there is not exactly one).
QString openedWithItsLog(const SaveRun& run, QString& log)
{
    QDir().mkpath(run.rowFolder + "/log");
    const QString state = openedState(run.project, run.rowFolder + "/state", run.rowFolder + "/log");
    const QStringList logs = QDir(run.rowFolder + "/log").entryList(QDir::Files);
    log = logs.size() == 1 ? QString::fromLatin1(zlReadFileBytes(run.rowFolder + "/log/" + logs.at(0)))
                           : QString();
    return state;
}

// Points the run at a fresh copy of the older project in "<name>/project"; the folder of that copy.
QString onFreshCopy(InterruptedSave& t, SaveRun& run, const QString& name)
{
    run.rowFolder = t.dir.filePath(name);
    const QString folder = run.rowFolder + "/project";
    run.project = folder + '/' + t.projectName;
    copyFolder(t.dir.filePath("older"), folder);
    return folder;
}

// Stops a save by the saver (another user) of the fresh copy in folder half-way after its journal
// is whole: the copy's files are his, in a folder he may not write, so that the journal and the
// older bytes wait in his state folder; the copy then holds the older files again. The test is
// skipped when it cannot take another user's ids.
void stopSaverAfterItsJournal(InterruptedSave& t, SaveRun& run, const QString& folder)
{
    run.bySaver = true;
    ASSERT_TRUE(zlSetAttributes(run.rowFolder, -1, -1, 0777));
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        ASSERT_TRUE(zlSetAttributes(folder + '/' + name, zlTEST_OWNER, zlTEST_OWNER, 0666));
    ASSERT_TRUE(zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER, 0755));
    run.seen = QStringList{t.dataHome()};
    // The journal waits in the saver's state folder: find the step at which it is whole.
    if (saveNewState(run, 0, false) == zlNoOtherUser)
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    const int steps = zlReadFileBytes(run.rowFolder + "/count").toInt();
    ASSERT_GT(journalled, 0);
    for (const QString& name : QDir(t.dir.filePath("older")).entryList(QDir::Files))
        zlWriteFileBytes(folder + '/' + name, zlReadFileBytes(t.dir.filePath("older/") + name));
    ASSERT_EQ(saveNewState(run, journalled + (steps - journalled) / 2, true), kKilled);
}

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
        const QString folder = onFreshCopy(*this, run, QStringLiteral("row%1").arg(number++));
        run.seen = QStringList{folder, temp(), dataHome()};
        run.bySaver = row.files == FOLDER_NOT_WRITABLE || row.files == STICKY_FOLDER;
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
        // The saver finds the journal in his own state folder when the project's could not hold it.
        const QString state =
            openedState(run.project, run.rowFolder + "/state", QString(), row.files == FOLDER_NOT_WRITABLE);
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
// program log; a file of a writer that still holds it is left alone.
TEST_F(InterruptedSave, TheNextOpenCompletesAJournalledSaveAndSaysSo)
{
    SaveRun run;
    onFreshCopy(*this, run, "counted");
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    const QString newState = openedState(run.project, run.rowFolder + "/state");
    // The first step at which the journal is there: nothing is put in place yet.
    const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    ASSERT_GT(journalled, 0) << "the save writes no journal beside the project";

    const QString folder = onFreshCopy(*this, run, "stopped");
    // A file of a writer that still runs: this process holds it.
    QByteArray running;
    const int fd = zlCreateWriterFile(nullptr, QFile::encodeName(folder) + '/', running);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(saveNewState(run, journalled, true), kKilled);
    QString log;
    EXPECT_EQ(openedWithItsLog(run, log), newState);
    EXPECT_TRUE(log.contains(QStringLiteral("Completed an interrupted save of \"") + run.project + '"'))
        << qPrintable(log);
    EXPECT_EQ(writerFiles(folder), QStringList({QFileInfo(QFile::decodeName(running)).fileName()}));
    zlReleaseWriterFile(running);
}

// A save stopped once its journal is whole, of a project whose initial gaps lie in a sub-folder:
// the next open takes the gap file for one of the project's own and completes the save, whose gaps
// are written there and nowhere else.
TEST_F(InterruptedSave, TheNextOpenCompletesASaveOfGapsInASubFolder)
{
    const QString older = dir.filePath("older");
    const QString gaps = QFileInfo(projectName).completeBaseName() + "_initgap0.dat";
    ASSERT_TRUE(QDir().mkpath(older + "/gaps"));
    ASSERT_TRUE(QFile::rename(older + '/' + gaps, older + "/gaps/" + gaps));
    QByteArray text = zlReadFileBytes(olderProject());
    ASSERT_EQ(text.count(' ' + gaps.toLatin1() + "\r\n"), 1);
    text.replace(' ' + gaps.toLatin1() + "\r\n", " gaps/" + gaps.toLatin1() + "\r\n");
    zlWriteFileBytes(olderProject(), text);
    SaveRun run;
    auto freshCopy = [&](const QString& name) {
        run.rowFolder = dir.filePath(name);
        const QString folder = run.rowFolder + "/project";
        copyFolder(older, folder);
        copyFolder(older + "/gaps", folder + "/gaps");
        run.project = folder + '/' + projectName;
        return folder;
    };
    freshCopy("counted");
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    const QString newState = openedState(run.project, run.rowFolder + "/state");
    ASSERT_TRUE(newState.startsWith(QStringLiteral("calculation needed 0"))) << qPrintable(newState);
    const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    ASSERT_GT(journalled, 0);

    const QString folder = freshCopy("stopped");
    ASSERT_EQ(saveNewState(run, journalled, true), kKilled);
    QString log;
    EXPECT_EQ(openedWithItsLog(run, log), newState);
    EXPECT_TRUE(log.contains(QStringLiteral("Completed an interrupted save of \"") + run.project + '"'))
        << qPrintable(log);
    EXPECT_TRUE(zlReadFileBytes(run.project).contains(" = gaps/" + gaps.toLatin1() + "\r\n"));
    EXPECT_FALSE(QFileInfo::exists(folder + '/' + gaps)) << "the gaps were written beside the project";
}

namespace
{

// The files of the writer in the folder and every folder below it, by their names below it.
QStringList writerFilesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (zlIsWriterFileName(it.fileName()))
            found << QDir(folder).relativeFilePath(path);
    }
    found.sort();
    return found;
}

// What the next open of the project in folder is to say it removed of what a stopped save left:
// "<n> from <folder>" for the project's folder, then each of the sub-folders in turn, of the
// writer's files that the journal beside the project (if whole) does not name; empty for none.
QString removalExpected(const QString& folder, const QString& projectName, const QStringList& subFolders)
{
    const zlJournalText::ReadJournal journal =
        zlJournalText::parseJournal(zlReadFileBytes(folder + "/." + projectName + ".zljournal"));
    QSet<QString> named;
    for (const zlJournalText::Entry& e : journal.entries)
        named << e.staged << e.kept;
    QStringList said;
    for (const QString& below : QStringList{QString()} + subFolders) {
        const QString place = below.isEmpty() ? folder : folder + '/' + below;
        int count = 0;
        for (const QString& name : QDir(place).entryList(QDir::Files | QDir::Hidden | QDir::System))
            count += zlIsWriterFileName(name) && !named.contains(below.isEmpty() ? name : below + '/' + name);
        if (count > 0)
            said << QStringLiteral("%1 from \"%2\"").arg(count).arg(place);
    }
    return said.join(QStringLiteral(", "));
}

} // namespace

// A save stopped at any step (killed there, or the step failing as on a full disk) of a project
// that keeps its initial gaps in "gaps" and its fastening map, fixtures and hole links in "side":
// the next open finds the older or the new state, leaves no file of the writer in any folder, and
// says how many files it removed from which folder.
TEST_F(InterruptedSave, AStoppedSaveOfFilesInSubFoldersLeavesNothingInAnyFolder)
{
    const QString older = dir.filePath("older");
    const QString base = QFileInfo(projectName).completeBaseName();
    const QStringList subFolders = {"gaps", "side"};
    QByteArray text = zlReadFileBytes(olderProject());
    const struct {
        const char* suffix;
        const char* folder;
    } moved[] = {{"_initgap0.dat", "gaps"},
                 {"_fastmap.dat", "side"},
                 {"_fixinst.dat", "side"},
                 {"_fastHole.dat", "side"}};
    for (const auto& m : moved) {
        const QByteArray name = (base + m.suffix).toLatin1();
        ASSERT_TRUE(QDir().mkpath(older + '/' + m.folder));
        ASSERT_TRUE(QFile::rename(older + '/' + name, older + '/' + m.folder + '/' + name))
            << name.constData();
        ASSERT_EQ(text.count(' ' + name + "\r\n"), 1) << name.constData();
        text.replace(' ' + name + "\r\n", ' ' + QByteArray(m.folder) + '/' + name + "\r\n");
    }
    zlWriteFileBytes(olderProject(), text);
    const QString olderState = openedState(olderProject(), dir.filePath("state"));
    ASSERT_TRUE(olderState.startsWith(QStringLiteral("calculation needed 1"))) << qPrintable(olderState);
    SaveRun run;
    auto freshCopy = [&](const QString& name) {
        run.rowFolder = dir.filePath(name);
        const QString folder = run.rowFolder + "/project";
        copyFolder(older, folder);
        for (const QString& below : subFolders)
            copyFolder(older + '/' + below, folder + '/' + below);
        run.project = folder + '/' + projectName;
        return folder;
    };
    // The state saved: three fasteners removed, nothing computed.
    run.removed = 3;
    const QString counted = freshCopy("counted");
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    const int steps = zlReadFileBytes(run.rowFolder + "/count").toInt();
    const QString newState = openedState(run.project, run.rowFolder + "/state");
    ASSERT_EQ(newState.count(QStringLiteral("  term ")), olderState.count(QStringLiteral("  term ")) - 3)
        << qPrintable(newState);
    // The save wrote in its sub-folders and nowhere else.
    for (const auto& m : moved)
        EXPECT_FALSE(QFileInfo::exists(counted + '/' + base + m.suffix)) << m.suffix;

    // Every step killed, then every step failed as on a full disk: the stops are shared out among
    // workers that run at once, each a process of its own with its own temporary and state folders.
    constexpr int kWorkers = 4;
    std::vector<pid_t> workers;
    for (int w = 0; w < kWorkers; ++w) {
        const pid_t worker = ::fork();
        ASSERT_GE(worker, 0);
        if (worker > 0) {
            workers.push_back(worker);
            continue;
        }
        const QString own = dir.filePath(QStringLiteral("worker%1").arg(w));
        const QString temp = own + "/temp";
        const QString data = own + "/data";
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        QStringList failures;
        int leftBelow = 0; // stops that left files of the writer in a sub-folder
        for (int k = w; k < 2 * steps; k += kWorkers) {
            const bool kill = k < steps;
            const int stopAt = k % steps + 1;
            const QString folder =
                freshCopy(QStringLiteral("%1%2").arg(kill ? "killed" : "full").arg(stopAt));
            QDir().mkpath(data);
            const int status = saveNewState(run, stopAt, kill);
            const QString where = QStringLiteral("%1 at step %2 of %3 (%4): ")
                                      .arg(kill ? "killed" : "full disk")
                                      .arg(stopAt)
                                      .arg(steps)
                                      .arg(QString::fromLatin1(zlReadFileBytes(run.rowFolder + "/step")));
            const QStringList stopped = writerFilesBelow(folder);
            leftBelow += std::any_of(stopped.cbegin(), stopped.cend(),
                                     [](const QString& name) { return name.contains('/'); });
            const QString removal = removalExpected(folder, projectName, subFolders);
            const QString state = openedState(run.project, run.rowFolder + "/state");
            if (state != olderState && state != newState)
                failures << where + QStringLiteral("opens as neither state: ") + state.left(60);
            if (status != kKilled && status != 0 && state != olderState)
                failures << where + QStringLiteral("the save failed, the project is not the older one");
            const QStringList left = writerFilesBelow(folder) + writerFiles(temp) + writerFiles(data, true);
            if (!left.isEmpty())
                failures << where + QStringLiteral("the open leaves ") + left.join(' ');
            // The box names how many files went from which folder, and only what went.
            const QString boxes = openedBoxes(run.rowFolder + "/state");
            const bool told = boxes.contains(QStringLiteral(" removed: ") + removal + '.') ||
                              boxes.contains(QStringLiteral(" removed as well: ") + removal + '.');
            if (removal.isEmpty() ? boxes.contains(QStringLiteral(" removed: ")) ||
                                        boxes.contains(QStringLiteral(" removed as well: "))
                                  : !told)
                failures << where + QStringLiteral("removed ") + (removal.isEmpty() ? "nothing" : removal) +
                                QStringLiteral(", the box says: ") + boxes;
            QDir(temp).removeRecursively();
            QDir().mkpath(temp);
            QDir(data).removeRecursively();
        }
        zlWriteFileBytes(own + "/failures", failures.join('\n').toUtf8());
        zlWriteFileBytes(own + "/leftBelow", QByteArray::number(leftBelow));
        ::_exit(0);
    }
    QStringList failures;
    int leftBelow = 0;
    for (int w = 0; w < kWorkers; ++w) {
        int status = 0;
        while (::waitpid(workers[w], &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << w;
        const QString own = dir.filePath(QStringLiteral("worker%1").arg(w));
        const QString found = QString::fromUtf8(zlReadFileBytes(own + "/failures"));
        if (!found.isEmpty())
            failures += found.split('\n');
        leftBelow += zlReadFileBytes(own + "/leftBelow").toInt();
    }
    EXPECT_GT(leftBelow, 0) << "no stop left a file of the writer in a sub-folder: the rows show nothing";
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of " << 2 * steps << " stops fail:\n"
                                    << qPrintable(failures.join('\n'));
}

namespace
{

// A second member of the shared group, who did not start the save.
constexpr uid_t kColleague = 4246;

int asColleague(const std::function<int()>& body)
{
    return zlAsOtherUser(kColleague, zlTEST_SHARED_GROUP, {zlTEST_SHARED_GROUP}, body);
}

// Every file of a folder (hidden ones too) with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(info.fileName(), zlReadFileBytes(info.filePath()));
    return files;
}

// The steps of a save of the row's project that nothing stops, and the first at which its journal
// is whole.
void countSteps(InterruptedSave& t, SaveRun run, int& steps, int& journalled)
{
    run.rowFolder = t.dir.filePath("counted");
    const QString folder = run.rowFolder + "/project";
    run.project = folder + '/' + QFileInfo(run.project).fileName();
    copyFolder(t.dir.filePath("older"), folder);
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    steps = zlReadFileBytes(run.rowFolder + "/count").toInt();
    journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    ASSERT_GT(journalled, 0);
    QDir(run.rowFolder).removeRecursively();
}

// The state an open shows of the older project saved as the new one by a save that nothing stops.
QString newStateOf(InterruptedSave& t)
{
    SaveRun reference;
    reference.rowFolder = t.dir.filePath("reference");
    copyFolder(t.dir.filePath("older"), reference.rowFolder);
    reference.project = reference.rowFolder + '/' + t.projectName;
    if (saveNewState(reference, 0, false) != 0)
        return QStringLiteral("the save of the reference failed");
    return openedState(reference.project, t.dir.filePath("reference-state"));
}

} // namespace

namespace
{

// The opener's host: the first box the open shows stays unanswered while another process opens
// the project and saves it in place; that save's status and reason are noted.
class SaveWhileTheBoxWaits : public zlScriptedHost
{
  public:
    SaveWhileTheBoxWaits(const QString& project, const QString& noted) : m_project(project), m_noted(noted) {}
    void showMessage(zlMessageKind kind, const QString& title, const QString& text) override
    {
        zlScriptedHost::showMessage(kind, title, text);
        if (saved >= 0)
            return;
        const QString project = m_project;
        const QString noted = m_noted;
        saved = zlRunInChild([project, noted]() {
            std::unique_ptr<zlNetScene> scene;
            int done = zlOpenWithLibrary(scene, project);
            if (done == 0) {
                scene->setCalculationNeeded(true);
                done = scene->saveProject(project, zlNetScene::SAVE_IN_PLACE);
            }
            zlWriteFileBytes(noted, done == 0 ? QByteArray("saved") : zlErrorReason().toUtf8());
            return done == 0 ? 0 : 1;
        });
    }
    int saved = -1;

  private:
    QString m_project;
    QString m_noted;
};

} // namespace

// The box of an open that completed a stopped save waits for the user with the project's folder
// let go: a save of the project by another process meanwhile goes in at once.
TEST_F(InterruptedSave, ASaveWhileTheOpensBoxWaitsGoesIn)
{
    SaveRun run;
    onFreshCopy(*this, run, "counted");
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    ASSERT_GT(journalled, 0);
    onFreshCopy(*this, run, "boxed");
    ASSERT_EQ(saveNewState(run, journalled, true), kKilled);

    const QString noted = run.rowFolder + "/other-save";
    const QString project = run.project;
    const int status = zlRunInChild([project, noted]() {
        const QString hostFolder = zlCurrentHost()->projectFolder();
        SaveWhileTheBoxWaits host(project, noted);
        host.folder = hostFolder;
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        if (opened != 0)
            std::fprintf(stderr, "open: %s: %s\n", qPrintable(zlErrorFileName()),
                         qPrintable(zlErrorReason()));
        if (host.messages.isEmpty() ||
            !host.messages.first().text.startsWith("Completed an interrupted save"))
            return 2;
        return opened == 0 ? host.saved : 3;
    });
    EXPECT_EQ(status, 0) << zlReadFileBytes(noted).constData();
    EXPECT_EQ(zlReadFileBytes(noted), QByteArray("saved"));
}

// A save stopped once its journal is whole, whose process id then lives on in an unrelated
// program: nobody holds the journal, so the next open completes it.
TEST_F(InterruptedSave, AJournalNobodyHoldsIsRecoveredWhateverItsProcessIdDoes)
{
    SaveRun run;
    run.project = olderProject();
    int steps = 0;
    int journalled = 0;
    countSteps(*this, run, steps, journalled);

    const QString folder = onFreshCopy(*this, run, "alive");
    run.becomeOther = true;
    std::thread save([&]() { saveNewState(run, journalled, true); });
    while (!QFileInfo::exists(run.rowFolder + "/pid"))
        QThread::msleep(10);
    QThread::msleep(200);
    const qint64 pid = zlReadFileBytes(run.rowFolder + "/pid").toLongLong();
    QDir().mkpath(run.rowFolder + "/log");
    const QString state = openedState(run.project, run.rowFolder + "/state", run.rowFolder + "/log");
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    save.join();
    EXPECT_EQ(state, newStateOf(*this));
    EXPECT_TRUE(openedBoxes(run.rowFolder + "/state")
                    .contains("Completed an interrupted save of \"" + run.project + '"'));
}

// A save stopped once its journal is whole, then one staged file lost: the forward road cannot
// put it in place, so the save is undone and the older project is whole.
TEST_F(InterruptedSave, AMissingStagedFileTurnsTheSaveBack)
{
    SaveRun run;
    run.project = olderProject();
    int steps = 0;
    int journalled = 0;
    countSteps(*this, run, steps, journalled);
    const QString olderState = openedState(olderProject(), dir.filePath("older-state"));

    const QString folder = onFreshCopy(*this, run, "lost");
    ASSERT_EQ(saveNewState(run, journalled, true), kKilled);
    // The staged files are the writer's files of one name; the kept ones are second names.
    bool removed = false;
    for (const QString& name : writerFiles(folder)) {
        struct stat st = {};
        if (!removed && name.endsWith(".tmp") &&
            ::stat(QFile::encodeName(folder + '/' + name).constData(), &st) == 0 && st.st_nlink == 1)
            removed = QFile::remove(folder + '/' + name);
    }
    ASSERT_TRUE(removed);
    EXPECT_EQ(openedState(run.project, run.rowFolder + "/state"), olderState);
    EXPECT_TRUE(openedBoxes(run.rowFolder + "/state").contains("it was undone, the older project is whole"))
        << qPrintable(openedBoxes(run.rowFolder + "/state"));
}

// A copy of a project taken after a save stopped part-way finishes that save in its own folder
// and says why, touching nothing of the original; the original, and a project moved in its file
// system, complete it.
TEST_F(InterruptedSave, ACopyOpensAsItIsAndTheOriginalOrAMovedOneCompletes)
{
    SaveRun run;
    run.project = olderProject();
    int steps = 0;
    int journalled = 0;
    countSteps(*this, run, steps, journalled);

    const QString newState = newStateOf(*this);

    for (const bool moved : {false, true}) {
        const QString folder = onFreshCopy(*this, run, moved ? "moved" : "copied");
        // Stopped among its replacements: some files new, some old.
        ASSERT_EQ(saveNewState(run, journalled + (steps - journalled) / 2, true), kKilled);
        if (moved) {
            const QString there = run.rowFolder + "/elsewhere";
            ASSERT_TRUE(QDir().rename(folder, there));
            EXPECT_EQ(openedState(there + '/' + projectName, run.rowFolder + "/state"), newState);
            EXPECT_TRUE(openedBoxes(run.rowFolder + "/state").contains("Completed an interrupted save"));
            continue;
        }
        const QString copy = run.rowFolder + "/copy";
        copyFolder(folder, copy);
        const QMap<QString, QByteArray> original = folderBytes(folder);
        EXPECT_EQ(openedState(copy + '/' + projectName, run.rowFolder + "/copy-state"), newState);
        EXPECT_TRUE(
            openedBoxes(run.rowFolder + "/copy-state")
                .contains("its last save was interrupted before the project was copied or moved here"))
            << qPrintable(openedBoxes(run.rowFolder + "/copy-state"));
        EXPECT_EQ(folderBytes(folder), original) << "the copy's open changed the original project";
        EXPECT_EQ(openedState(run.project, run.rowFolder + "/state"), newState);
    }
}

// A save stopped once its journal is whole, then a completed save of another state reaching the
// folder by another path (a link to it) or by another user: an open through the folder's own path
// keeps that later save.
TEST_F(InterruptedSave, ALaterSaveIsNeverReverted)
{
    for (const bool otherUser : {false, true}) {
        SaveRun run;
        const QString folder = onFreshCopy(*this, run, otherUser ? "other-user" : "same-user");
        stopSaverAfterItsJournal(*this, run, folder);
        if (IsSkipped() || HasFatalFailure())
            return;

        SaveRun later;
        later.rowFolder = run.rowFolder + "/later";
        QDir().mkpath(later.rowFolder);
        zlSetAttributes(later.rowFolder, -1, -1, 0777);
        ASSERT_TRUE(QFile::link(folder, run.rowFolder + "/link"));
        later.project = run.rowFolder + "/link/" + projectName;
        // Whatever it opened, the later save's results want a new computation.
        later.removed = 0;
        later.markNeeded = true;
        later.bySaver = !otherUser;
        ASSERT_EQ(saveNewState(later, 0, false), 0)
            << qPrintable(QString::fromUtf8(zlReadFileBytes(later.rowFolder + "/reason")));
        const QString laterState =
            openedState(later.project, run.rowFolder + "/later-state", QString(), !otherUser);
        ASSERT_TRUE(laterState.startsWith("calculation needed 1")) << qPrintable(laterState.left(60));
        EXPECT_EQ(openedState(run.project, run.rowFolder + "/state", QString(), true), laterState)
            << (otherUser ? "another user's later save" : "a later save through a link");
    }
}

// A shared group folder: a save of one member stopped once its journal is whole is completed by
// another member's open; where the folder's sticky bit keeps the colleague from removing the
// journal, he is told whose save waits, nothing is removed, and the saver's open completes it.
TEST_F(InterruptedSave, ASharedFolderLetsAColleagueFinishOrSaysWhoseSaveWaits)
{
    const QString newState = newStateOf(*this);

    for (const bool sticky : {false, true}) {
        SaveRun run;
        const QString folder = onFreshCopy(*this, run, sticky ? "sticky" : "group");
        run.bySaver = true;
        run.bits = 0664;
        ASSERT_TRUE(zlSetAttributes(run.rowFolder, -1, -1, 0777));
        auto reset = [&]() {
            for (const QString& name : QDir(dir.filePath("older")).entryList(QDir::Files)) {
                zlWriteFileBytes(folder + '/' + name, zlReadFileBytes(dir.filePath("older/") + name));
                zlSetAttributes(folder + '/' + name, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0664);
            }
        };
        reset();
        ASSERT_TRUE(zlSetAttributes(folder, zlTEST_OWNER, zlTEST_SHARED_GROUP, sticky ? 03775 : 02775));
        if (saveNewState(run, 0, false) == zlNoOtherUser)
            GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
        const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
        ASSERT_GT(journalled, 0);
        for (const QString& name : writerFiles(folder))
            QFile::remove(folder + '/' + name);
        reset();
        ASSERT_EQ(saveNewState(run, journalled, true), kKilled);

        const QString stateFile = run.rowFolder + "/colleague-state";
        const int status = asColleague([&]() {
            openedState(run.project, stateFile);
            return 0;
        });
        ASSERT_EQ(status, 0);
        const QString colleague = QString::fromUtf8(zlReadFileBytes(stateFile));
        if (!sticky) {
            EXPECT_EQ(colleague, newState);
            EXPECT_TRUE(openedBoxes(stateFile).contains("Completed an interrupted save"));
            continue;
        }
        EXPECT_TRUE(colleague.startsWith("open failed")) << qPrintable(colleague.left(60));
        EXPECT_TRUE(openedBoxes(stateFile).contains("waits to be finished"))
            << qPrintable(openedBoxes(stateFile));
        EXPECT_FALSE(openedBoxes(stateFile).contains("undone"));
        EXPECT_TRUE(QFileInfo::exists(folder + "/." + projectName + ".zljournal"));
        EXPECT_EQ(openedState(run.project, run.rowFolder + "/state", QString(), true), newState);
    }
}

// Two saves of one state of a project started together: the first to commit puts its files in
// place whole; the other writes nothing over them and says why (the save that came between, or
// another under way); never a bare "File exists".
TEST_F(InterruptedSave, TwoSavesAtOnceKeepOneWholeAndTheOtherSaysWhy)
{
    const QString folder = dir.filePath("together");
    copyFolder(dir.filePath("older"), folder);
    const QString project = folder + '/' + projectName;
    SaveRun a;
    a.project = project;
    a.rowFolder = dir.filePath("a");
    a.go = dir.filePath("go");
    SaveRun b = a;
    b.rowFolder = dir.filePath("b");
    b.removed = 3;
    QDir().mkpath(a.rowFolder);
    QDir().mkpath(b.rowFolder);
    int statusA = -1;
    int statusB = -1;
    std::thread first([&]() { statusA = saveNewState(a, 0, false); });
    std::thread second([&]() { statusB = saveNewState(b, 0, false); });
    QThread::msleep(3000);
    zlWriteFileBytes(a.go, "go");
    first.join();
    second.join();
    const QString reasonA = QString::fromUtf8(zlReadFileBytes(a.rowFolder + "/reason"));
    const QString reasonB = QString::fromUtf8(zlReadFileBytes(b.rowFolder + "/reason"));
    EXPECT_TRUE((statusA == 0) != (statusB == 0)) << qPrintable(reasonA) << " / " << qPrintable(reasonB);
    for (const auto& r : {qMakePair(statusA, reasonA), qMakePair(statusB, reasonB)}) {
        if (r.first != 0) {
            EXPECT_TRUE(r.second.contains("Another save of " + project + " is under way") ||
                        (r.first == zlLoadChangedSince &&
                         r.second.startsWith("\"" + project + "\" was replaced by a file of ")))
                << qPrintable(r.second);
        }
    }
    const QString state = openedState(project, dir.filePath("together-state"));
    const int terms = state.count("  term ");
    EXPECT_TRUE((statusA == 0 && terms == 0) || (statusB == 0 && terms == 7)) << terms;
    EXPECT_TRUE(writerFiles(folder).isEmpty()) << qPrintable(writerFiles(folder).join(' '));
}

// A computation of the factors killed while it writes their files leaves its temporary files in
// "calc_tmp"; the next open removes them, and none is ever read as a cache.
TEST_F(InterruptedSave, AComputationKilledWhileWritingItsFactorsLeavesNothingAfterTheNextOpen)
{
    const QString folder = dir.filePath("killed-computation");
    copyFolder(dir.filePath("older"), folder);
    const QString project = folder + '/' + projectName;
    QDir(folder + "/calc_tmp").removeRecursively();
    const int status = zlRunInChild([&]() {
        // The calculation caches go to the project's folder, as the window's do; the open
        // computes the factors and writes them there.
        host.folder = folder;
        // Killed at the first step of a writer that reaches the disk: its file is then written
        // under its temporary name, not yet in place.
        zlSetWriteStepHook([&](const char*) -> bool { ::_exit(kKilled); });
        std::unique_ptr<zlNetScene> scene;
        zlOpenWithLibrary(scene, project);
        scene->netSet->computeActive();
        zlSetWriteStepHook(nullptr);
        return 0;
    });
    ASSERT_EQ(status, kKilled) << "the computation wrote no factor file";
    ASSERT_FALSE(writerFiles(folder + "/calc_tmp").isEmpty()) << "the kill left no temporary file to remove";
    host.folder = folder;
    const QString state = openedState(project, dir.filePath("after-kill-state"));
    EXPECT_TRUE(state.startsWith("calculation needed")) << qPrintable(state.left(60));
    EXPECT_TRUE(writerFiles(folder + "/calc_tmp").isEmpty())
        << qPrintable(writerFiles(folder + "/calc_tmp").join(' '));
}

// A save killed at each of its renames, then its folder copied as a user copies one (cp -a:
// hidden files, second names and times kept) and the copy opened: the copy opens as exactly the
// older or the new state, finished or undone in its own folder and told so, and leaves no file of
// the writer; the original is not touched.
TEST_F(InterruptedSave, ACopyOfAProjectStoppedAtAnyRenameOpensWhole)
{
    SaveRun run;
    onFreshCopy(*this, run, "counted-renames");
    ASSERT_EQ(saveNewState(run, 0, false), 0);
    const QStringList steps = QString::fromUtf8(zlReadFileBytes(run.rowFolder + "/steps")).split('\n');
    const int journalled = zlReadFileBytes(run.rowFolder + "/journalled").toInt();
    ASSERT_GT(journalled, 0);
    ASSERT_GT(steps.count("rename"), 10) << qPrintable(steps.join(' '));
    const QString olderState = openedState(olderProject(), dir.filePath("older-state"));
    const QString newState = newStateOf(*this);

    QStringList failures;
    int renames = 0;
    for (int stopAt = 1; stopAt <= steps.size(); ++stopAt) {
        if (steps.at(stopAt - 1) != "rename")
            continue;
        ++renames;
        const QString folder = onFreshCopy(*this, run, QStringLiteral("rename%1").arg(stopAt));
        const QString where = QStringLiteral("rename at step %1 of %2: ").arg(stopAt).arg(steps.size());
        if (saveNewState(run, stopAt, true) != kKilled) {
            failures << where + QStringLiteral("the save was not stopped there");
            continue;
        }
        const QMap<QString, QByteArray> original = folderBytes(folder);
        const QString copy = run.rowFolder + "/copy";
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), folder, copy}), 0);
        const QString state = openedState(copy + '/' + projectName, run.rowFolder + "/copy-state");
        const QString boxes = openedBoxes(run.rowFolder + "/copy-state");
        if (state != olderState && state != newState)
            failures << where + QStringLiteral("the copy opens as neither state: ") + state.left(60) + ' ' +
                            boxes;
        if (stopAt > journalled && state == newState && !boxes.contains("Completed an interrupted save"))
            failures << where + QStringLiteral("the copy was finished without a word: ") + boxes;
        if (stopAt > journalled && state == olderState && !boxes.contains("it was undone"))
            failures << where + QStringLiteral("the copy was undone without a word: ") + boxes;
        if (boxes.contains("not applied"))
            failures << where + QStringLiteral("the copy's journal was not applied: ") + boxes;
        if (!writerFiles(copy).isEmpty())
            failures << where + QStringLiteral("the copy's open leaves ") + writerFiles(copy).join(' ');
        if (folderBytes(folder) != original)
            failures << where + QStringLiteral("the copy's open changed the original");
    }
    EXPECT_GT(renames, 10);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " rows fail:\n" << qPrintable(failures.join('\n'));
}

// A computation killed while it writes its gap files in "calc_gap" leaves a temporary file there;
// the next open removes it.
TEST_F(InterruptedSave, AComputationKilledWhileWritingItsGapFilesLeavesNothingAfterTheNextOpen)
{
    const QString folder = dir.filePath("killed-gaps");
    copyFolder(dir.filePath("older"), folder);
    const QString project = folder + '/' + projectName;
    const QString gaps = folder + "/calc_gap";
    const int status = zlRunInChild([&]() {
        // The computation writes its gap files in the project's folder, as the window's does.
        host.folder = folder;
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, project) != 0)
            return 90;
        // Killed at the first step that reaches the disk once a gap file is being written.
        zlSetWriteStepHook([&](const char*) -> bool {
            if (!writerFiles(gaps).isEmpty())
                ::_exit(kKilled);
            return true;
        });
        scene->netSet->computeAndSave();
        zlSetWriteStepHook(nullptr);
        return 0;
    });
    ASSERT_EQ(status, kKilled) << "the computation wrote no gap file";
    ASSERT_FALSE(writerFiles(gaps).isEmpty()) << "the kill left no temporary file to remove";
    host.folder = folder;
    const QString state = openedState(project, dir.filePath("after-kill-state"));
    EXPECT_TRUE(state.startsWith("calculation needed")) << qPrintable(state.left(60));
    EXPECT_TRUE(writerFiles(gaps).isEmpty()) << qPrintable(writerFiles(gaps).join(' '));
}

// A save whose journal waits in the saver's state folder, set aside because another user's save
// came after it: the box names the folder that holds the set, and the saver's next completed save
// of the project, which writes every file the set names, removes it.
TEST_F(InterruptedSave, ASetAsideSetGoesWithTheNextCompletedSave)
{
    SaveRun run;
    const QString folder = onFreshCopy(*this, run, "set-aside");
    stopSaverAfterItsJournal(*this, run, folder);
    if (IsSkipped() || HasFatalFailure())
        return;

    // Another user's save of the project, completed.
    SaveRun later;
    later.rowFolder = run.rowFolder + "/later";
    QDir().mkpath(later.rowFolder);
    later.project = run.project;
    later.removed = 0;
    later.markNeeded = true;
    ASSERT_EQ(saveNewState(later, 0, false), 0);

    openedState(run.project, run.rowFolder + "/state", QString(), true);
    const QString boxes = openedBoxes(run.rowFolder + "/state");
    EXPECT_TRUE(boxes.contains("was found and not applied")) << qPrintable(boxes);
    QString setFolder;
    QDirIterator sets(dataHome(), {"journal.not-applied"}, QDir::Files, QDirIterator::Subdirectories);
    if (sets.hasNext())
        setFolder = QFileInfo(sets.next()).absolutePath();
    ASSERT_FALSE(setFolder.isEmpty()) << "no set was set aside in the state folder";
    EXPECT_TRUE(
        boxes.contains("stay in \"" + setFolder + "\" until a completed save of the project replaces them"))
        << qPrintable(boxes);

    SaveRun next = run;
    next.rowFolder = run.rowFolder + "/next";
    QDir().mkpath(next.rowFolder);
    ASSERT_TRUE(zlSetAttributes(next.rowFolder, -1, -1, 0777));
    ASSERT_EQ(saveNewState(next, 0, false), 0)
        << qPrintable(QString::fromUtf8(zlReadFileBytes(next.rowFolder + "/reason")));
    EXPECT_TRUE(writerFiles(dataHome(), true).isEmpty())
        << qPrintable(writerFiles(dataHome(), true).join(' '));
    EXPECT_EQ(openedState(run.project, run.rowFolder + "/next-state", QString(), true), newStateOf(*this));
}

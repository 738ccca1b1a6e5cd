// A save as into the folder of another project, stopped at each of its steps (killed there, or
// the disk full there): a failed one leaves the folder as it was, and a killed one leaves nothing
// hidden once the project there is opened again, its copy whole or not there at all.
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "saved_example.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include <cerrno>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// Every file of a folder (hidden ones too) with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(info.fileName(), zlReadFileBytes(info.filePath()));
    return files;
}

// The program's hidden files in a folder: writer files and journals.
QStringList hiddenLeft(const QString& folder)
{
    QStringList left;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(QStringLiteral(".zl")) || name.contains(QStringLiteral(".zljournal")))
            left << name;
    return left;
}

// A save as of the project into the copy's path, in a child; each step that reaches the disk is
// counted, and at the step numbered stopAt the child ends (kill) or the step fails as on a full
// disk. The save's status, or kKilled; the count goes to the file named.
int saveAs(const QString& project, const QString& copy, int stopAt, bool kill, const QString& countFile)
{
    return zlRunInChild([&]() {
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, project) != 0)
            return 90;
        int steps = 0;
        const std::thread::id saver = std::this_thread::get_id();
        zlSetWriteStepHook([&](const char*) {
            if (std::this_thread::get_id() != saver || ++steps != stopAt)
                return true;
            if (kill)
                ::_exit(kKilled);
            errno = ENOSPC;
            return false;
        });
        const int status = scene->saveProject(copy, 1);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(countFile, QByteArray::number(steps));
        return status;
    });
}

struct zlStoppedSaveAsRow {
    const char* what;
    const char* name;
    bool kill;
};

void PrintTo(const zlStoppedSaveAsRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlStoppedSaveAsRow kStoppedSaveAsRows[] = {
    {"killed at each step", "Killed", true},
    {"the disk full at each step", "FullDisk", false},
};

class StoppedSaveAsIntoAFolder : public InterruptedSave,
                                 public ::testing::WithParamInterface<zlStoppedSaveAsRow>
{
};

} // namespace

TEST_P(StoppedSaveAsIntoAFolder, LeavesNothingHiddenThere)
{
    const zlStoppedSaveAsRow& row = GetParam();
    const QString olderState = openedState(olderProject(), dir.filePath("older-state"));
    ASSERT_TRUE(olderState.startsWith(QStringLiteral("calculation needed"))) << qPrintable(olderState);
    const QString counted = dir.filePath("counted");
    copyFolder(dir.filePath("older"), counted);
    ASSERT_EQ(saveAs(olderProject(), counted + "/copy.zlt", 0, false, dir.filePath("count")), 0);
    const int steps = zlReadFileBytes(dir.filePath("count")).toInt();
    ASSERT_GT(steps, 10);

    QStringList failures;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        // The folder of another project, the resident one, which the copy goes into.
        const QString folder = dir.filePath(QStringLiteral("step%1").arg(stopAt));
        copyFolder(dir.filePath("older"), folder);
        const QMap<QString, QByteArray> before = folderBytes(folder);
        const QString copy = folder + "/copy.zlt";
        const QString where = QStringLiteral("step %1 of %2: ").arg(stopAt).arg(steps);
        const int status = saveAs(olderProject(), copy, stopAt, row.kill, dir.filePath("count"));
        if (!row.kill) {
            // A step whose failure the save outlives (a file it removes at its end) ends in a whole copy.
            if (status == 0 && openedState(copy, folder + ".copy-state") != olderState)
                failures << where + QStringLiteral("the save as went on, but its copy is not whole");
            if (status != 0 && folderBytes(folder) != before)
                failures << where + QStringLiteral("the failed save as changed the folder: ") +
                                QStringList(folderBytes(folder).keys()).join(' ');
            continue;
        }
        if (status != kKilled) {
            failures << where + QStringLiteral("the save as was not stopped there");
            continue;
        }
        const QString resident = openedState(folder + '/' + projectName, folder + ".state");
        if (resident != olderState)
            failures << where + QStringLiteral("the project there does not open as it was: ") +
                            resident.left(60);
        if (!hiddenLeft(folder).isEmpty())
            failures << where + QStringLiteral("the open there leaves ") + hiddenLeft(folder).join(' ');
        if (QFileInfo::exists(copy) && openedState(copy, folder + ".copy-state") != olderState)
            failures << where + QStringLiteral("the copy is there but not whole");
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " rows fail:\n" << qPrintable(failures.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Rows, StoppedSaveAsIntoAFolder, ::testing::ValuesIn(kStoppedSaveAsRows),
                         [](const ::testing::TestParamInfo<zlStoppedSaveAsRow>& info) {
                             return std::string(info.param.name);
                         });

// A save as into the folder of another project, killed at each of its steps: nothing of it stays
// hidden once the project there is opened again, or once a copy of that folder (cp -a) is next
// saved into or opened, and its copy is whole or not there at all.
#include "foundation/file_bytes.h"
#include "saved_example.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QProcess>

#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// The program's hidden files in a folder: writer files and journals.
QStringList hiddenLeft(const QString& folder)
{
    QStringList left;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(QStringLiteral(".zl")) || name.contains(QStringLiteral(".zljournal")))
            left << name;
    return left;
}

// Every file of a folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, zlReadFileBytes(folder + '/' + name));
    return files;
}

// A save of the project into the path (a save as, or in place), in a child; each step that reaches
// the disk is counted, and at the step numbered stopAt the child ends. The save's status, or
// kKilled; the count goes to the file named.
int save(const QString& project, const QString& path, int mode, int stopAt, const QString& countFile)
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
            ::_exit(kKilled);
        });
        const int status = scene->saveProject(path, mode);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(countFile, QByteArray::number(steps));
        return status;
    });
}

int saveAs(const QString& project, const QString& copy, int stopAt, const QString& countFile)
{
    return save(project, copy, zlNetScene::SAVE_AS, stopAt, countFile);
}

// What comes after the stopped save as: in the folder it wrote, or in a copy of that folder.
enum zlAfterStop {
    OPENED_THERE,          // the project of the folder is opened
    COPY_SAVED_AS_ANOTHER, // a save as into the copy, under another name than the stopped one's
    COPY_SAVED_IN_PLACE,   // the copy's project is saved in place
    COPY_OPENED,           // the copy's project is opened
};

struct zlAfterStopRow {
    const char* what;
    const char* name;
    zlAfterStop after;
};

void PrintTo(const zlAfterStopRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlAfterStopRow kAfterStopRows[] = {
    {"the project there opened", "OpenedThere", OPENED_THERE},
    {"a copy of the folder saved into as another project", "CopySavedAsAnother", COPY_SAVED_AS_ANOTHER},
    {"a copy of the folder, its project saved in place", "CopySavedInPlace", COPY_SAVED_IN_PLACE},
    {"a copy of the folder, its project opened", "CopyOpened", COPY_OPENED},
};

class SaveAsIntoAProjectsFolder : public InterruptedSave, public ::testing::WithParamInterface<zlAfterStopRow>
{
};

} // namespace

// Each row is what follows the save as killed at each of its steps in turn: the folder it wrote is
// the stopped save's own, or a copy of it (cp -a: hidden files, second names and times kept), in
// which the journal of the stopped save is one copied from elsewhere.
TEST_P(SaveAsIntoAProjectsFolder, KilledAtAnyStepLeavesNothingHiddenThere)
{
    const zlAfterStopRow& row = GetParam();
    const QString olderState = openedState(olderProject(), dir.filePath("older-state"));
    ASSERT_TRUE(olderState.startsWith(QStringLiteral("calculation needed"))) << qPrintable(olderState);
    const QString counted = dir.filePath("counted");
    copyFolder(dir.filePath("older"), counted);
    ASSERT_EQ(saveAs(olderProject(), counted + "/copy.zlt", 0, dir.filePath("count")), 0);
    const int steps = zlReadFileBytes(dir.filePath("count")).toInt();
    ASSERT_GT(steps, 10);

    QStringList failures;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        // The folder of another project, the resident one, which the copy goes into.
        const QString folder = dir.filePath(QStringLiteral("step%1").arg(stopAt));
        copyFolder(dir.filePath("older"), folder);
        const QString copy = folder + "/copy.zlt";
        const QString where = QStringLiteral("step %1 of %2: ").arg(stopAt).arg(steps);
        const int status = saveAs(olderProject(), copy, stopAt, dir.filePath("count"));
        if (status != kKilled) {
            failures << where + QStringLiteral("the save as was not stopped there");
            continue;
        }
        if (row.after == OPENED_THERE) {
            const QString resident = openedState(folder + '/' + projectName, folder + ".state");
            if (resident != olderState)
                failures << where + QStringLiteral("the project there does not open as it was: ") +
                                resident.left(60);
            if (!hiddenLeft(folder).isEmpty())
                failures << where + QStringLiteral("the open there leaves ") + hiddenLeft(folder).join(' ');
            if (QFileInfo::exists(copy) && openedState(copy, folder + ".copy-state") != olderState)
                failures << where + QStringLiteral("the copy is there but not whole");
            continue;
        }
        // The user copies the folder as it was left, and works in the copy.
        const QString copied = folder + "-copy";
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), folder, copied}) != 0) {
            failures << where + QStringLiteral("the folder could not be copied");
            continue;
        }
        const QMap<QString, QByteArray> original = folderBytes(folder);
        const QString resident = copied + '/' + projectName;
        const QString another = copied + "/another.zlt";
        QString residentState;
        if (row.after == COPY_SAVED_AS_ANOTHER) {
            if (saveAs(olderProject(), another, 0, dir.filePath("count")) != 0)
                failures << where + QStringLiteral("the save as into the copy failed");
        } else if (row.after == COPY_SAVED_IN_PLACE) {
            if (save(resident, resident, zlNetScene::SAVE_IN_PLACE, 0, dir.filePath("count")) != 0)
                failures << where + QStringLiteral("the save in place in the copy failed");
        } else {
            residentState = openedState(resident, folder + ".resident-state");
        }
        if (!hiddenLeft(copied).isEmpty())
            failures << where + QStringLiteral("the copy keeps ") + hiddenLeft(copied).join(' ');
        if (residentState.isEmpty())
            residentState = openedState(resident, folder + ".resident-state");
        if (residentState != olderState)
            failures << where + QStringLiteral("the copy's project does not open as it was: ") +
                            residentState.left(60);
        if (row.after == COPY_SAVED_AS_ANOTHER &&
            openedState(another, folder + ".another-state") != olderState)
            failures << where + QStringLiteral("the project saved into the copy is not whole");
        if (QFileInfo::exists(copied + "/copy.zlt") &&
            openedState(copied + "/copy.zlt", folder + ".copy-state") != olderState)
            failures << where + QStringLiteral("the stopped save's project is in the copy but not whole");
        if (folderBytes(folder) != original)
            failures << where + QStringLiteral("the work in the copy changed the folder it was copied from");
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " rows fail:\n" << qPrintable(failures.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveAsIntoAProjectsFolder, ::testing::ValuesIn(kAfterStopRows),
                         [](const ::testing::TestParamInfo<zlAfterStopRow>& info) {
                             return std::string(info.param.name);
                         });

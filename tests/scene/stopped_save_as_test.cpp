// A save as into the folder of another project, killed at each of its steps: nothing of it stays
// hidden once the project there is opened again, and its copy is whole or not there at all.
#include "foundation/file_bytes.h"
#include "saved_example.h"

#include <gtest/gtest.h>

#include <QDir>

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

// A save as of the project into the copy's path, in a child; each step that reaches the disk is
// counted, and at the step numbered stopAt the child ends. The save's status, or kKilled; the
// count goes to the file named.
int saveAs(const QString& project, const QString& copy, int stopAt, const QString& countFile)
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
        const int status = scene->saveProject(copy, 1);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(countFile, QByteArray::number(steps));
        return status;
    });
}

class SaveAsIntoAProjectsFolder : public InterruptedSave
{
};

} // namespace

// Each row is a step of the save as at which it is killed.
TEST_F(SaveAsIntoAProjectsFolder, KilledAtAnyStepLeavesNothingHiddenThere)
{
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

// The example's run script against this build: it refuses a folder holding files it did not
// write, and in its own earlier output it replaces only its own files and prints its summary.
#include "program_run.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// The script on the folder with the programs of this build, 4 x 4 nodes a plate.
zlProgramRun runScript(const QString& folder, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELT_NO_BUILD", "1");
    env.insert("ZELT_BUILD_DIR", ZELT_BUILD_FOLDER);
    env.insert("ZELT_EXAMPLE_NODES", "4");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    return zlRunProcess("bash", {ZELT_RUN_EXAMPLE, folder}, env, home, 300000);
}

} // namespace

TEST(RunExample, RefusesAFolderWithFilesOfOthers)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath("mine");
    ASSERT_TRUE(QDir().mkpath(folder + "/project"));
    zlWriteFileBytes(folder + "/notes.txt", "keep me");
    zlWriteFileBytes(folder + "/before.dat", "my own table");
    const zlProgramRun run = runScript(folder, home.path());
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.errors.contains("is not empty and is not an output of run_example"))
        << run.errors.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"before.dat", "notes.txt", "project"}));
    EXPECT_EQ(zlReadFileBytes(folder + "/before.dat"), QByteArray("my own table"));
    EXPECT_TRUE(QDir(folder + "/project").isEmpty());

    // A file where the folder should be.
    const zlProgramRun file = runScript(folder + "/notes.txt", home.path());
    EXPECT_EQ(file.code, 2);
    EXPECT_EQ(zlReadFileBytes(folder + "/notes.txt"), QByteArray("keep me"));
}

TEST(RunExample, RunsAgainInItsOwnOutputAndKeepsOtherFiles)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath("out");
    const zlProgramRun first = runScript(folder, home.path());
    ASSERT_EQ(first.code, 0) << first.output.toStdString() << first.errors.toStdString();
    zlWriteFileBytes(folder + "/notes.txt", "keep me");
    const zlProgramRun second = runScript(folder, home.path());
    ASSERT_EQ(second.code, 0) << second.output.toStdString() << second.errors.toStdString();
    EXPECT_EQ(zlReadFileBytes(folder + "/notes.txt"), QByteArray("keep me"));
    // The tables of the first run went: one header each, not two.
    for (const char* name : {"before.dat", "after.dat", "after_allGaps.dat"})
        EXPECT_EQ(zlReadFileBytes(folder + "/" + name).count("Gap"), 1) << name;
    // The four holes of the middle row, fastened one by one, all close.
    EXPECT_TRUE(second.output.contains("fasteners installed one by one in 4 holes"))
        << second.output.toStdString();
    EXPECT_TRUE(second.output.contains("holes closed (gap below 0.001 mm): before 0 of 4, after 4 of 4"))
        << second.output.toStdString();
    EXPECT_TRUE(second.output.contains("largest gap over the 16 contact points: before "))
        << second.output.toStdString();
}

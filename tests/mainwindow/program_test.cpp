// The zelt program run as a process: its exit codes and what it says on standard error.
#include "examples/example_project.h"
#include "mainwindow/application_main.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

TEST(Program, ExitCodes)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        QFile cmd(home.path() + "/cmd.txt");
        ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
        cmd.write("# nothing to do\r\n");
        QFile failing(home.path() + "/failing.txt");
        ASSERT_TRUE(failing.open(QIODevice::WriteOnly));
        failing.write("-load=missing.zlt\r\n-frobnicate=x\r\n");
    }
    const zlProgramRun none = zlRunProgram({}, home.path());
    EXPECT_EQ(none.code, 0) << none.errors.toStdString();
    // Built without arguments, the temporary folder is made in the home folder.
    EXPECT_TRUE(QFile::exists(home.path() + "/zelt"));

    const zlProgramRun quiet = zlRunProgram({"-open=cmd.txt"}, home.path());
    EXPECT_EQ(quiet.code, 0) << quiet.errors.toStdString();

    const zlProgramRun missing = zlRunProgram({"-open=no_such_commands.txt", "-open=cmd.txt"}, home.path());
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.errors.contains("Cannot open command file no_such_commands.txt"))
        << missing.errors.toStdString();
    // The same line is in the program log of the run, in the temporary folder.
    bool logged = false;
    for (const QFileInfo& log : QDir(home.path() + "/zelt").entryInfoList({"zelt_simulator_*.log"})) {
        QFile f(log.filePath());
        if (f.open(QIODevice::ReadOnly) &&
            f.readAll().contains("Cannot open command file no_such_commands.txt\r\n"))
            logged = true;
    }
    EXPECT_TRUE(logged);

    const zlProgramRun failed = zlRunProgram({"-open=failing.txt"}, home.path());
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.errors.contains("Error opening project")) << failed.errors.toStdString();
    EXPECT_TRUE(failed.errors.contains("Unknown command -frobnicate at line 2 of failing.txt"));
}

// A batch run says nothing but its own messages: no toolkit warning about a missing runtime
// folder, and no window shown by the intro timer (whose view cannot draw offscreen) while a
// project that takes longer than the timer's 1.5 s is opened and computed.
TEST(Program, BatchRunPrintsNoToolkitWarnings)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    zlExampleOptions options;
    options.gridSize = 30;
    ASSERT_TRUE(zlWriteExampleProject(options, home.path() + "/project"));
    QFile cmd(home.path() + "/cmd.txt");
    ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
    cmd.write("-load=" + QFile::encodeName(zlExampleProjectPath(options, home.path() + "/project")) +
              "\r\n-save=out.dat\r\n");
    cmd.close();
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, home.path(), {"XDG_RUNTIME_DIR"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.errors.toStdString(), "");
}

// The runtime folder the entry sets when the variable is missing: the user's own, closed to others.
TEST(Program, RuntimeFolderIsPrivate)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(zlSetRuntimeFolder());
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    EXPECT_EQ(folder, QDir::tempPath() + "/zelt-runtime-" + QString::number(::geteuid()));
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(info.permissions() & owner, owner);
    EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions());
    // A variable already set is kept.
    qputenv("XDG_RUNTIME_DIR", "/somewhere/else");
    EXPECT_TRUE(zlSetRuntimeFolder());
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QByteArray("/somewhere/else"));
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}

// The zelt program run as a process: its exit codes and what it says on standard error.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

struct ProgramRun {
    int code = -1;
    QString errors;
};

ProgramRun runProgram(const QStringList& arguments, const QTemporaryDir& home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(ZELT_PROGRAM, arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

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
    const ProgramRun none = runProgram({}, home);
    EXPECT_EQ(none.code, 0) << none.errors.toStdString();
    // Built without arguments, the temporary folder is made in the home folder.
    EXPECT_TRUE(QFile::exists(home.path() + "/zelt"));

    const ProgramRun quiet = runProgram({"-open=cmd.txt"}, home);
    EXPECT_EQ(quiet.code, 0) << quiet.errors.toStdString();

    const ProgramRun missing = runProgram({"-open=no_such_commands.txt", "-open=cmd.txt"}, home);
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

    const ProgramRun failed = runProgram({"-open=failing.txt"}, home);
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.errors.contains("Error opening project")) << failed.errors.toStdString();
    EXPECT_TRUE(failed.errors.contains("Unknown command -frobnicate at line 2 of failing.txt"));
}

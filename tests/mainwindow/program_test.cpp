// The zelt program run as a process: its exit codes and what it says on standard error.
#include "child_process.h"
#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "mainwindow/application_main.h"
#include "mainwindow/settings_keys.h"
#include "other_user.h"
#include "program_run.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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
    EXPECT_TRUE(missing.errors.contains("Cannot open command file \"no_such_commands.txt\" (no such file)\n"))
        << missing.errors.toStdString();
    // The same line is in the program log of the run, in the temporary folder.
    bool logged = false;
    for (const QFileInfo& log : QDir(home.path() + "/zelt").entryInfoList({"zelt_simulator_*.log"})) {
        QFile f(log.filePath());
        if (f.open(QIODevice::ReadOnly) &&
            f.readAll().contains("Cannot open command file \"no_such_commands.txt\" (no such file)\r\n"))
            logged = true;
    }
    EXPECT_TRUE(logged);

    // A project file given as the argument opens nothing: the run says so, and what it takes.
    const zlProgramRun bare = zlRunProgram({"example.zlt"}, home.path());
    EXPECT_EQ(bare.code, 0);
    EXPECT_TRUE(
        bare.errors.contains("Argument 1 (\"example.zlt\") ignored: the program runs command files, given "
                             "as -open=<command file>"))
        << bare.errors.toStdString();

    const zlProgramRun failed = zlRunProgram({"-open=failing.txt"}, home.path());
    EXPECT_EQ(failed.code, 1);
    EXPECT_TRUE(failed.errors.contains("Error opening project")) << failed.errors.toStdString();
    EXPECT_TRUE(failed.errors.contains("Unknown command \"-frobnicate\" at line 2 of \"failing.txt\""));
}

// A file given as the command file that holds no command (a project file, a fastening file, a
// binary matrix) ends the run with 2 and one line that names it and says what a command file
// holds, or why it is no text; what follows it is not run.
TEST(Program, AFileThatIsNoCommandFileFailsTheRun)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.path() + "/project";
    ASSERT_TRUE(zlWriteExampleProject(zlExampleOptions(), project));
    QFile cmd(home.path() + "/cmd.txt");
    ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
    cmd.write("-load=" + QFile::encodeName(project) + "/example.zlt\r\n-save=out.dat\r\n");
    cmd.close();
    for (const char* name : {"example.zlt", "example_fixinst.dat", "rigidity_part0.bnr"}) {
        SCOPED_TRACE(name);
        const QString file = project + "/" + name;
        const zlProgramRun run =
            zlRunProgram({"-open=" + file, "-open=cmd.txt"}, home.path(), {"XDG_RUNTIME_DIR"});
        EXPECT_EQ(run.code, 2);
        // A binary file holds zero bytes, which no text holds: it is refused as every text input.
        const std::string said = QString(name).endsWith(".bnr")
                                     ? "Cannot open command file \"" + file.toStdString() +
                                           "\" (line 1 of \"" + file.toStdString() +
                                           "\" holds a zero byte: it is no text)\n"
                                     : "Not a command file: \"" + file.toStdString() +
                                           "\" (a command file holds lines -load=<project>, "
                                           "-install=<fastening file> or -save=<output file>)\n";
        EXPECT_EQ(run.errors.toStdString(), said);
        EXPECT_FALSE(QFile::exists(home.path() + "/out.dat"));
    }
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

namespace
{

// Runs the program without a display as the saver, with the environment given and its standard
// error into a file; its exit code, or zlNoOtherUser. Everything the child uses is made before
// it is forked.
int runAsSaver(const QStringList& arguments, const QStringList& environment, const QString& errors)
{
    std::vector<QByteArray> args{QByteArray(ZELT_PROGRAM)};
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<QByteArray> env;
    for (const QString& e : environment)
        env.push_back(QFile::encodeName(e));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray errorFile = QFile::encodeName(errors);
    return zlAsSaver([&] {
        const int fd = ::open(errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            return 126;
        ::execve(argv[0], argv.data(), envp.data());
        return 127;
    });
}

} // namespace

// A project its user may only read (folder, files, caches and the computation's folder): a run
// that opens and computes it ends with 0, the computation's gap files left unwritten with a line
// in the log; a results table refused in its folder is a failed command (1).
TEST(Program, ReadOnlyProjectComputesAndExitsZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const QString projectDir = dir.path() + "/project";
    const zlExampleOptions options;
    ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
    const QString project = zlExampleProjectPath(options, projectDir);
    auto writeCommands = [&](const QString& name, const QByteArray& lines) {
        QFile cmd(dir.path() + "/" + name);
        ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
        cmd.write(lines);
        cmd.close();
        ASSERT_TRUE(zlSetAttributes(cmd.fileName(), -1, -1, 0644));
    };
    const QByteArray load = "-load=" + QFile::encodeName(project) + "\r\n";
    writeCommands("load.txt", load);
    writeCommands("tables.txt", load + "-save=" + QFile::encodeName(projectDir) + "/results.txt\r\n");
    // Its owner opened it once: the caches and the computation's folder are there.
    const QString ownerHome = dir.path() + "/owner";
    ASSERT_TRUE(QDir().mkpath(ownerHome));
    const zlProgramRun owner = zlRunProgram({"-open=" + dir.path() + "/load.txt"}, ownerHome);
    ASSERT_EQ(owner.code, 0) << owner.errors.toStdString();
    ASSERT_TRUE(QFileInfo(projectDir + "/calc_gap").isDir());
    QDirIterator all(projectDir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString name = all.next();
        ASSERT_TRUE(zlSetAttributes(name, zlTEST_OWNER, zlTEST_OWNER, all.fileInfo().isDir() ? 0555 : 0444));
    }
    ASSERT_TRUE(zlSetAttributes(projectDir, zlTEST_OWNER, zlTEST_OWNER, 0555));
    const QString home = dir.path() + "/saver";
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(zlSetAttributes(home, zlTEST_SAVER, zlTEST_SAVER_GROUP, 0700));
    const QStringList environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + home,
                                     "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                                     "PATH=/usr/bin:/bin"};

    const struct {
        const char* commands;
        int code;
        QStringList said; // lines of standard error, in order
    } rows[] = {
        {"load.txt", 0, {}},
        {"tables.txt",
         1,
         {"Save data: Cannot write \"results.txt\": " + QString::fromLocal8Bit(std::strerror(EACCES)),
          "Save data: Cannot write \"results_allGaps.dat\": " + QString::fromLocal8Bit(std::strerror(EACCES)),
          "Save data: Cannot write \"results_allNodes.dat\": " +
              QString::fromLocal8Bit(std::strerror(EACCES))}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.commands);
        const QString errors = home + "/errors.txt";
        const int code = runAsSaver({"-open=" + dir.path() + "/" + row.commands}, environment, errors);
        if (code == zlNoOtherUser)
            GTEST_SKIP() << "the saver's ids cannot be taken here (not run as root)";
        QFile said(errors);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(said.readAll());
        EXPECT_EQ(code, row.code) << text.toStdString();
        EXPECT_EQ(text.split('\n', Qt::SkipEmptyParts), row.said);
    }
    // The log of each run names the folder the computation's files could not go to, in one line:
    // what a read-only folder keeps out is no error of a write. Both runs write into one log.
    const QFileInfoList logs = QDir(home + "/zelt").entryInfoList({"zelt_simulator_*.log"});
    QString text;
    for (const QFileInfo& log : logs) {
        QFile f(log.filePath());
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(f.readAll());
    }
    const QStringList runs = text.split("Start reading the project ", Qt::SkipEmptyParts);
    EXPECT_EQ(runs.size(), 2) << qPrintable(text);
    for (const QString& run : runs) {
        QStringList unwritten;
        for (const QString& line : run.split("\r\n"))
            if (!line.startsWith("Save data: ") &&
                (line.contains("not written") || line.contains("cannot be written") ||
                 line.contains(QString::fromLocal8Bit(std::strerror(EACCES)))))
                unwritten << line;
        EXPECT_EQ(unwritten, QStringList{"Calculation: the gap files are not written: the folder \"" +
                                         projectDir + "/calc_gap\" is read-only"})
            << qPrintable(run);
    }
    // The refused table is nowhere.
    EXPECT_FALSE(QFileInfo::exists(projectDir + "/results.txt"));

    // Without the computation's folder, which the user cannot make there, the run computes all the
    // same.
    ASSERT_TRUE(zlSetAttributes(projectDir, -1, -1, 0755));
    ASSERT_TRUE(QDir(projectDir + "/calc_gap").removeRecursively());
    ASSERT_TRUE(zlSetAttributes(projectDir, -1, -1, 0555));
    const QString errors = home + "/errors.txt";
    const int code = runAsSaver({"-open=" + dir.path() + "/load.txt"}, environment, errors);
    QFile said(errors);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_EQ(code, 0) << said.readAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(projectDir + "/calc_gap"));
}

// A ZELT_WAIT_SECONDS that is no whole number of seconds from 0 to 86400 is refused at the start,
// in one line of the log and of standard error that names the variable and the wait taken instead;
// a value that is one (in decimal, leading zeros and all) says nothing.
TEST(Program, AWaitSettingThatIsRefusedIsToldAtTheStart)
{
    const struct {
        const char* value;
        bool refused;
    } rows[] = {{"3000000", true}, {"abc", true}, {"-1", true}, {"", true}, {"010", false}};
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile cmd(home.path() + "/cmd.txt");
    ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
    cmd.write("# nothing to do\r\n");
    cmd.close();
    for (const auto& row : rows) {
        const QString folder = home.path() + "/run-" + QString::number(&row - rows);
        ASSERT_TRUE(QDir().mkpath(folder));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", folder);
        env.insert("XDG_CONFIG_HOME", folder + "/config");
        env.remove("DISPLAY");
        env.insert("ZELT_WAIT_SECONDS", row.value);
        const zlProgramRun run =
            zlRunProcess(ZELT_PROGRAM, {"-open=" + home.path() + "/cmd.txt"}, env, folder, 120000);
        EXPECT_EQ(run.code, 0) << row.value << ": " << run.errors.toStdString();
        const QString line =
            QStringLiteral("Warning: ZELT_WAIT_SECONDS=%1 is not a whole number of seconds from 0 "
                           "to 86400; a wait for another process that holds a project lasts up "
                           "to 60 s instead")
                .arg("\"" + QString::fromLatin1(row.value) + "\"");
        QString logged;
        for (const QFileInfo& log : QDir(folder + "/zelt").entryInfoList({"zelt_simulator_*.log"})) {
            QFile f(log.filePath());
            if (f.open(QIODevice::ReadOnly))
                logged += QString::fromLocal8Bit(f.readAll());
        }
        if (row.refused) {
            EXPECT_EQ(run.errors.count(line + '\n'), 1) << row.value << ": " << run.errors.toStdString();
            EXPECT_EQ(logged.count(line + "\r\n"), 1) << row.value << ": " << logged.toStdString();
        } else {
            EXPECT_FALSE(run.errors.contains("ZELT_WAIT_SECONDS")) << run.errors.toStdString();
            EXPECT_FALSE(logged.contains("ZELT_WAIT_SECONDS")) << logged.toStdString();
        }
    }
}

// A received project whose initial gap file is named with control characters and markup (a
// terminal's title set, the line erased, the cursor moved up): the run's words reach the terminal
// with every one of them escaped, and whole.
TEST(Program, AReceivedProjectsNamesReachTheTerminalEscaped)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    zlExampleOptions options;
    options.gridSize = 2;
    options.tiny = true;
    const QString folder = home.path() + "/received";
    ASSERT_TRUE(zlWriteExampleProject(options, folder));
    const QString project = zlExampleProjectPath(options, folder);
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const int at = text.indexOf("InitialGap = ");
    ASSERT_GT(at, 0);
    text.replace(at, text.indexOf('\r', at) - at,
                 "InitialGap = \x1b]2;OWNED\x07\x1b[2K\x1b[1A<b></b>gap.dat<!--");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QFile cmd(home.path() + "/cmd.txt");
    ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
    cmd.write("-load=" + QFile::encodeName(project) + "\r\n");
    cmd.close();
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, home.path());
    // The open fails (the run says so by its exit code); the run ends.
    EXPECT_EQ(run.code, 1) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(QChar(0x1b)) || run.errors.contains(QChar(0x07)))
        << run.errors.toStdString();
    EXPECT_TRUE(
        run.errors.contains("Error opening project: Read error: initial gap file \"" + folder +
                            "/\\x1b]2;OWNED\\x07\\x1b[2K\\x1b[1A<b></b>gap.dat<!--\" (no such file)\n"))
        << run.errors.toStdString();
}

// What a command file or an argument holds reaches the terminal as data: a key that sets the
// terminal's title, a name with a line feed, each quoted on its one line, every control character
// escaped.
TEST(Program, ACommandFilesWordsReachTheTerminalEscaped)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    zlWriteFileBytes(home.path() + "/cmd.txt", "-\x1b]2;PWN\x07=x\r\n");
    const struct {
        const char* what;
        QStringList arguments;
        int code;
        QString said; // the whole of standard error
    } rows[] = {
        {"a line of the command file",
         {"-open=cmd.txt"},
         1,
         "Unknown command \"-\\x1b]2;PWN\\x07\" at line 1 of \"cmd.txt\"\n"},
        {"an argument",
         {QString::fromLatin1("-\x1b]0;x\x07\x9b")},
         1,
         "Unknown command \"-\\x1b]0;x\\x07\\x9b\" in argument 1\n"},
        {"a command file named with a line feed and a mark of direction",
         {QStringLiteral("-open=a\nb") + QChar(0x202e) + QStringLiteral("txt.exe")},
         2,
         "Cannot open command file \"a\\nb\\u202etxt.exe\" (no such file)\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const zlProgramRun run = zlRunProgram(row.arguments, home.path());
        EXPECT_EQ(run.code, row.code);
        EXPECT_EQ(run.errors, row.said);
    }
}

// A temporary folder that cannot be made (below a file here; below the root, or in a home of
// another user's, elsewhere) is said once on standard error: no log is written.
TEST(Program, ATemporaryFolderThatCannotBeMadeIsSaidOnce)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    zlWriteFileBytes(home.path() + "/a-file", "in the way");
    const QString temp = home.path() + "/a-file/zelt";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/config/Murvex"));
    zlWriteFileBytes(home.path() + "/config/Murvex/zelt_QMZ.conf",
                     "[General]\nTemp%20path=" + QFile::encodeName(temp) + "\n");
    zlWriteFileBytes(home.path() + "/cmd.txt", "-frobnicate=x\r\n");
    const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, home.path());
    EXPECT_EQ(run.code, 1);
    const QStringList lines = run.errors.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.errors.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith("zelt: the program log \"" + temp + "/zelt_simulator_"))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(".log\" is not written: its folder cannot be made (Not a directory)"))
        << lines.at(0).toStdString();
    EXPECT_EQ(lines.at(1), "Unknown command \"-frobnicate\" at line 1 of \"cmd.txt\"");
}

// Started with no HOME, the program takes the home folder of the user's account: the temporary
// folder is named after it, never after the root.
TEST(Program, WithNoHomeTheAccountsHomeIsTaken)
{
    const struct passwd* account = ::getpwuid(::geteuid());
    if (!account || !account->pw_dir || !*account->pw_dir)
        GTEST_SKIP() << "the test's user has no account with a home folder";
    const QString home = QFile::decodeName(account->pw_dir);
    QTemporaryDir dir;
    const QString said = dir.filePath("said");
    const int status = zlRunInChild([&] {
        qunsetenv("HOME");
        zlAppSettings()->setValue("Temp path", QString());
        const QString before = zlSettingTempPath();
        const bool set = zlSetHomeFolder();
        zlWriteFileBytes(
            said,
            (before + '\n' + QString::fromLocal8Bit(qgetenv("HOME")) + '\n' + QDir::homePath()).toUtf8());
        return set ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(said)),
              QDir(home).filePath("zelt") + '\n' + home + '\n' + QDir::cleanPath(home));
}

// Batch runs on a 10 x 10 example whose inputs were spoiled: a command file that is no regular
// file, or holds a zero byte, or nothing, or a line past every bound, is refused at once with 2 and
// nothing of it runs; a fastening file that gives no fastener fails its "-install" line with 1 and
// says so. A run never ends with 0 on results it was not asked for.
TEST(Program, SpoiledBatchInputsAreRefused)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    zlExampleOptions options;
    options.gridSize = 10;
    options.installFasteners = false;
    const QString projectDir = home.path() + "/project";
    ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
    const QByteArray load = "-load=" + QFile::encodeName(zlExampleProjectPath(options, projectDir)) + "\n";
    const QByteArray save = "-save=" + QFile::encodeName(home.path()) + "/out.dat\n";
    // 4 KB of printable junk, the same on every run.
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char('!' + (i * 37) % 90);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(home.path() + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write("junk.slv", junk));
    ASSERT_TRUE(write("none.dat", "numFixtures=0\r\n"));
    ASSERT_TRUE(::mkfifo(QFile::encodeName(home.path() + "/pipe.txt").constData(), 0600) == 0);
    {
        // Two gigabytes of one line before the commands, as a sparse file: nothing of it is on the
        // disk, and nothing of it is read.
        QFile huge(home.path() + "/huge.txt");
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(qint64(2) << 30));
        ASSERT_TRUE(huge.seek(qint64(2) << 30));
        ASSERT_TRUE(huge.write("\n" + load + save) > 0);
    }
    const QString path = home.path() + "/";
    const struct {
        const char* what;
        QByteArray commands; // written to cmd.txt
        QString open;        // the file named by -open
        int code;
        QString said; // a line standard error holds
        bool saved;   // whether the tables were written
    } rows[] = {
        {"hole list of junk", load + "-install=" + QFile::encodeName(path) + "junk.slv\n" + save, "cmd.txt",
         1, "Load fastenings: No fastener read from \"junk.slv\"", true},
        {"fixture file of no fixture", load + "-install=" + QFile::encodeName(path) + "none.dat\n" + save,
         "cmd.txt", 1, "Load fastenings: No fixture read from \"none.dat\"", true},
        {"command file that is a pipe", "", "pipe.txt", 2,
         "Cannot open command file \"" + path + "pipe.txt\" (it is a pipe, not a regular file)", false},
        {"command file that is a device", "", "/dev/zero", 2,
         "Cannot open command file \"/dev/zero\" (it is a device, not a regular file)", false},
        {"command file of 2 GiB", "", "huge.txt", 2,
         "Cannot open command file \"" + path + "huge.txt\" (it is larger than 268435456 bytes)", false},
        {"a zero byte in a command line", load + QByteArray("-save=out\0.dat\n", 15), "cmd.txt", 2,
         "Cannot open command file \"" + path + "cmd.txt\" (line 2 of \"" + path +
             "cmd.txt\" holds a zero byte: it is no text)",
         false},
        {"empty command file", "", "cmd.txt", 2,
         "The command file \"" + path +
             "cmd.txt\" is empty (a command file holds lines -load=<project>, -install=<fastening file> or "
             "-save=<output file>)",
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QFile::remove(path + "out.dat");
        ASSERT_TRUE(write("cmd.txt", row.commands));
        const QString open = row.open.startsWith('/') ? row.open : path + row.open;
        const zlProgramRun run = zlRunProgram({"-open=" + open}, home.path());
        EXPECT_EQ(run.code, row.code) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.split('\n').contains(row.said)) << run.errors.toStdString();
        EXPECT_EQ(QFile::exists(path + "out.dat"), row.saved);
    }
}

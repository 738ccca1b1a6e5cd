// The program log: file names, lazy creation, CR LF lines and same-second suffixes.
#include "child_process.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/text_files.h"
#include "other_user.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(Log, FileNameFollowsPattern)
{
    zlLog log;
    log.startFile("/some/folder");
    const QRegularExpression pattern(
        "^/some/folder/"
        "zelt_simulator_([01][0-9]|2[0-3])-[0-5][0-9]-[0-5][0-9]_[0-3][0-9]-[01][0-9]-[0-9]{4}\\.log$");
    EXPECT_TRUE(pattern.match(log.fileName()).hasMatch()) << log.fileName().toStdString();
}

TEST(Log, LineBeforeStartCreatesNoFile)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    zlLog log;
    EXPECT_FALSE(log.writeLine("lost"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    QDir::setCurrent(before);
}

TEST(Log, LinesAreAppendedWithCrLf)
{
    QTemporaryDir dir;
    zlLog log;
    log.startFile(dir.path());
    EXPECT_TRUE(log.writeLine("first"));
    EXPECT_TRUE(log.writeLine(""));
    EXPECT_TRUE(log.writeLine("a\nb"));
    EXPECT_EQ(zlReadFileBytes(log.fileName()), QByteArray("first\r\n\r\na\nb\r\n"));
    const QString first = log.fileName();

    // A log of the same name, once the first gave it up, continues the file instead of emptying it.
    log.reset();
    zlLog again;
    again.startFile(dir.path());
    if (again.fileName() == first) {
        EXPECT_TRUE(again.writeLine("more"));
        EXPECT_EQ(zlReadFileBytes(first), QByteArray("first\r\n\r\na\nb\r\nmore\r\n"));
    }
}

// Logs started in the same second into one folder while the earlier ones still run get names of
// their own; a name given up is taken again, and the same log keeps its name on a restart.
TEST(Log, SameSecondGetsASuffixWhileTheNameIsClaimed)
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString stem = dir.path() + "/zelt_simulator_05-06-07_04-03-2026";
    zlLog a, b, c;
    a.startFile(dir.path(), at);
    b.startFile(dir.path(), at);
    c.startFile(dir.path(), at);
    EXPECT_EQ(a.fileName(), stem + ".log");
    EXPECT_EQ(b.fileName(), stem + "_2.log");
    EXPECT_EQ(c.fileName(), stem + "_3.log");
    EXPECT_TRUE(a.writeLine("a"));
    EXPECT_TRUE(b.writeLine("b"));
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), QByteArray("a\r\n"));
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("b\r\n"));
    // The log folder holds the logs only.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);

    a.startFile(dir.path(), at);
    EXPECT_EQ(a.fileName(), stem + ".log");
    b.reset();
    zlLog d;
    d.startFile(dir.path(), at);
    EXPECT_EQ(d.fileName(), stem + "_2.log");
}

// The other process of the test below: started with ZELT_LOG_CHILD_FOLDER set, it claims the log
// name of 05:06:07 on 4 March 2026 in that folder, writes a line, reports the name on standard
// output and holds the claim until its standard input closes. Run alone it does nothing.
TEST(LogChild, HoldsTheName)
{
    const QString folder = qEnvironmentVariable("ZELT_LOG_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other process of Log.TwoProcessesInOneSecond";
    zlLog log;
    log.startFile(folder, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ASSERT_TRUE(log.writeLine("child"));
    std::printf("CLAIMED %s\n", log.fileName().toUtf8().constData());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

// Two processes that start their logs in the same second into one folder write two files; once
// the first process is gone (killed, its claim left behind), its name is free again.
TEST(Log, TwoProcessesInOneSecond)
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString stem = dir.path() + "/zelt_simulator_05-06-07_04-03-2026";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELT_LOG_CHILD_FOLDER", dir.path());
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LogChild.HoldsTheName"});
    ASSERT_TRUE(child.waitForStarted(-1));
    QByteArray out;
    while (!out.contains("CLAIMED") || !out.contains(".log\n")) {
        ASSERT_TRUE(child.waitForReadyRead(-1)) << out.constData();
        out += child.readAllStandardOutput();
    }
    EXPECT_TRUE(out.contains("CLAIMED " + (stem + ".log").toUtf8() + "\n")) << out.constData();

    zlLog mine;
    mine.startFile(dir.path(), at);
    EXPECT_EQ(mine.fileName(), stem + "_2.log");
    EXPECT_TRUE(mine.writeLine("parent"));
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), QByteArray("child\r\n"));
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("parent\r\n"));

    child.kill();
    ASSERT_TRUE(child.waitForFinished(-1));
    zlLog later;
    later.startFile(dir.path(), at);
    EXPECT_EQ(later.fileName(), stem + ".log");
}

namespace
{

// Logs whose claims go to a temporary folder of the test's own (TMPDIR pointed at it).
class LogClaims : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_tmpdir = qgetenv("TMPDIR");
        m_hadTmpdir = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_hadTmpdir)
            qputenv("TMPDIR", m_tmpdir);
        else
            qunsetenv("TMPDIR");
    }
    // The log file of the given second in the log folder.
    QString logOf(int second) const
    {
        return logs.path() +
               QStringLiteral("/zelt_simulator_05-06-%1_04-03-2026.log").arg(second, 2, 10, QLatin1Char('0'));
    }
    // The claim of a log file, named as the log names it: a hash of its path.
    static QString claimOf(const QString& log)
    {
        return "zelt_log_" + QCryptographicHash::hash(log.toUtf8(), QCryptographicHash::Sha1).toHex() +
               ".lock";
    }
    QStringList entries() const
    {
        return QDir(temp.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    void start(zlLog& log, int second) const
    {
        log.startFile(logs.path(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, second)));
    }

    QTemporaryDir temp;
    QTemporaryDir logs;

  private:
    QByteArray m_tmpdir;
    bool m_hadTmpdir = false;
};

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// A run that ends without giving its claim up (it ends by _exit or is killed) leaves the claim
// file; the next start of a log removes it, while a claim another running process holds stays.
TEST_F(LogClaims, KilledRunsLeaveNoClaimAfterTheNextStart)
{
    // Two runs that end without their destructors: one by _exit, one killed. The start of the
    // second removes the claim of the first.
    EXPECT_EQ(zlRunInChild([this] {
                  zlLog log;
                  start(log, 1);
                  ::_exit(log.fileName() == logOf(1) ? 0 : 1);
                  return 2;
              }),
              0);
    EXPECT_EQ(entries(), QStringList({claimOf(logOf(1))}));
    EXPECT_EQ(zlRunInChild([this] {
                  zlLog log;
                  start(log, 2);
                  ::raise(SIGKILL);
                  return 0;
              }),
              128 + SIGKILL);
    EXPECT_EQ(entries(), QStringList({claimOf(logOf(2))}));

    // A run that goes on holding its claim, until its pipe closes.
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        zlLog log;
        start(log, 3);
        char c = 'x';
        if (::write(ready[1], &c, 1) == 1)
            while (::read(hold[0], &c, 1) > 0) {
            }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    EXPECT_EQ(entries(), QStringList({claimOf(logOf(3))}));
    zlLog next;
    start(next, 4);
    EXPECT_EQ(entries(), sorted({claimOf(logOf(3)), claimOf(logOf(4))}));
    // The held name is not taken; the ended ones are free again.
    zlLog same;
    start(same, 3);
    EXPECT_EQ(same.fileName(), logs.path() + "/zelt_simulator_05-06-03_04-03-2026_2.log");
    zlLog again;
    start(again, 1);
    EXPECT_EQ(again.fileName(), logOf(1));

    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ::close(hold[1]);
    zlLog last;
    start(last, 5);
    EXPECT_EQ(entries(), sorted({claimOf(logOf(1)), claimOf(logOf(4)),
                                 claimOf(logs.path() + "/zelt_simulator_05-06-03_04-03-2026_2.log"),
                                 claimOf(logOf(5))}));
    // A log that ends gives its claim up.
    next.reset();
    same.reset();
    again.reset();
    last.reset();
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
}

// What the temporary folder holds under a claim's name but is no claim of this user stays, and
// a pipe among it never stops the start. An empty file is a claim being made unless it is old.
TEST_F(LogClaims, OnlyEndedClaimsOfThisUserAreRemoved)
{
    const QString target = logs.filePath("target");
    zlWriteFileBytes(target, "1\n");
    zlWriteFileBytes(temp.filePath("zelt_log_other.lock"), "1\n");
    const bool otherUser = zlSetAttributes(temp.filePath("zelt_log_other.lock"), zlTEST_OWNER, -1, 0644);
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp.filePath("zelt_log_pipe.lock")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(target, temp.filePath("zelt_log_link.lock")));
    ASSERT_TRUE(QDir(temp.path()).mkdir("zelt_log_folder.lock"));
    zlWriteFileBytes(temp.filePath("zelt_log_new.lock"), QByteArray());
    zlWriteFileBytes(temp.filePath("zelt_log_old.lock"), QByteArray());
    const timeval aged[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(temp.filePath("zelt_log_old.lock")).constData(), aged), 0);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(),
                     QFile::encodeName(temp.filePath("zelt_log_linked.lock")).constData()),
              0);

    zlLog log;
    start(log, 1);
    QStringList expected = {claimOf(logOf(1)),      "zelt_log_folder.lock", "zelt_log_link.lock",
                            "zelt_log_linked.lock", "zelt_log_new.lock",    "zelt_log_pipe.lock"};
    if (otherUser)
        expected << "zelt_log_other.lock";
    EXPECT_EQ(entries(), sorted(expected));
    EXPECT_EQ(zlReadFileBytes(target), QByteArray("1\n"));
}

TEST(Log, MissingFolderFails)
{
    zlLog log;
    log.startFile("/nonexistent-folder-of-zelt/x");
    EXPECT_FALSE(log.writeLine("x"));
}

TEST(Log, LatinOneText)
{
    QTemporaryDir dir;
    zlLog log;
    log.startFile(dir.path());
    log.writeLine(QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(zlReadFileBytes(log.fileName()), QByteArray("\xE9\r\n"));
}

TEST(WriteTextFile, OverwriteAndAppend)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("report.txt");
    zlWriteTextFile("one\r\n", zlOutsidePath(name), false); // creates
    zlWriteTextFile("two\r\n", zlOutsidePath(name), false); // appends
    EXPECT_EQ(zlReadFileBytes(name), QByteArray("one\r\ntwo\r\n"));
    zlWriteTextFile("new", zlOutsidePath(name), true);
    EXPECT_EQ(zlReadFileBytes(name), QByteArray("new"));
    zlWriteTextFile("x", zlOutsidePath(dir.filePath("missing/report.txt")), true); // silently skipped
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing/report.txt")));
}

TEST(HistogramLine, Bytes)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("hist.txt");
    zlAppendHistogramLine({1, 3}, "gaps", zlOutsidePath(name), "0.25");
    zlAppendHistogramLine({}, "a title of 16 ch", zlOutsidePath(name), "abc");
    zlAppendHistogramLine({0, 0}, "z", zlOutsidePath(name), "");
    const QByteArray expected = QByteArray(" gaps            ") + " N = 4      " + " \t gMax=0.25" + "\r\n" +
                                "          " + "    25.00" + "    100.00" + "\r\n" + " a title of 16 ch" +
                                " N = 0      " + "\r\n" + "          " + "\r\n" + " z               " +
                                " N = 0      " + "\r\n" + "          " + "    nan" + "    nan" + "\r\n";
    EXPECT_EQ(zlReadFileBytes(name), expected);
}

TEST(HistogramLine, LongCountPieceGetsNoPadding)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("hist.txt");
    zlAppendHistogramLine({1234567, 1}, "t", zlOutsidePath(name), "");
    EXPECT_TRUE(zlReadFileBytes(name).startsWith(" t                N = 1234568\r\n"));
}

// The program log: file names, lazy creation, CR LF lines, same-second suffixes, a new file each
// time one is made, and a log that cannot be written told once.
#include "child_process.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/text_files.h"
#include "other_user.h"
#include "qt_print.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <fcntl.h>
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

    // A log of the same name, once the first gave it up, is a new file: the one standing keeps its
    // bytes.
    log.reset();
    zlLog again;
    again.startFile(dir.path());
    EXPECT_TRUE(again.writeLine("more"));
    EXPECT_NE(again.fileName(), first);
    EXPECT_EQ(zlReadFileBytes(again.fileName()), QByteArray("more\r\n"));
    EXPECT_EQ(zlReadFileBytes(first), QByteArray("first\r\n\r\na\nb\r\n"));
}

// Logs made in the same second into one folder get names of their own, each a new file; the same
// log keeps its file on a restart in that second.
TEST(Log, SameSecondGetsASuffixForEachLogMade)
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString stem = dir.path() + "/zelt_simulator_05-06-07_04-03-2026";
    zlLog a, b, c;
    a.startFile(dir.path(), at);
    b.startFile(dir.path(), at);
    c.startFile(dir.path(), at);
    EXPECT_TRUE(a.writeLine("a"));
    EXPECT_TRUE(b.writeLine("b"));
    EXPECT_TRUE(c.writeLine("c"));
    EXPECT_EQ(a.fileName(), stem + ".log");
    EXPECT_EQ(b.fileName(), stem + "_2.log");
    EXPECT_EQ(c.fileName(), stem + "_3.log");
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), QByteArray("a\r\n"));
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("b\r\n"));
    EXPECT_EQ(zlReadFileBytes(stem + "_3.log"), QByteArray("c\r\n"));
    // The log folder holds the logs only.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    a.startFile(dir.path(), at);
    EXPECT_TRUE(a.writeLine("a again"));
    EXPECT_EQ(a.fileName(), stem + ".log");
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), QByteArray("a\r\na again\r\n"));
    b.reset();
    zlLog d;
    d.startFile(dir.path(), at);
    EXPECT_TRUE(d.writeLine("d"));
    EXPECT_EQ(d.fileName(), stem + "_4.log");
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("b\r\n"));
}

// The other process of the test below: started with ZELT_LOG_CHILD_FOLDER set, it makes the log of
// 05:06:07 on 4 March 2026 in that folder, writes a line, reports the name on standard output and
// holds the log until its standard input closes. Run alone it does nothing.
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
// the first process is gone (killed), its log stays its own, and a later log is a new file.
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
    EXPECT_TRUE(mine.writeLine("parent"));
    EXPECT_EQ(mine.fileName(), stem + "_2.log");
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), QByteArray("child\r\n"));
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("parent\r\n"));

    child.kill();
    ASSERT_TRUE(child.waitForFinished(-1));
    zlLog later;
    later.startFile(dir.path(), at);
    EXPECT_TRUE(later.writeLine("later"));
    EXPECT_EQ(later.fileName(), stem + "_3.log");
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), QByteArray("child\r\n"));
}

namespace
{

// A log whose system temporary folder is one of the test's own (TMPDIR pointed at it).
class LogTemporaryFolder : public ::testing::Test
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

} // namespace

// A log leaves nothing in the system's temporary folder, not even when its run is killed, and
// touches nothing there: what others put there stays as it was.
TEST_F(LogTemporaryFolder, LogsLeaveAndTouchNothingThere)
{
    const QString target = logs.filePath("target");
    zlWriteFileBytes(target, "1\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(temp.filePath("zelt_log_pipe.lock")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(target, temp.filePath("zelt_log_link.lock")));
    zlWriteFileBytes(temp.filePath("zelt_log_old.lock"), QByteArray());
    const timeval aged[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(temp.filePath("zelt_log_old.lock")).constData(), aged), 0);
    const QStringList before = entries();
    EXPECT_EQ(zlRunInChild([this] {
                  zlLog log;
                  start(log, 1);
                  log.writeLine("killed");
                  ::raise(SIGKILL);
                  return 0;
              }),
              128 + SIGKILL);
    zlLog log;
    start(log, 2);
    EXPECT_TRUE(log.writeLine("line"));
    log.reset();
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(zlReadFileBytes(target), QByteArray("1\n"));
}

// What stands at the log's name, from an earlier run or put there by anybody, is never written:
// the log is made new at the next name, the way logs of one second are, and the file standing
// keeps every byte.
TEST(Log, WhatStandsAtTheNameIsNeverWritten)
{
    const struct {
        const char* what;
        std::function<bool(const QString& name, const QString& mine)> make;
    } rows[] = {
        {"the log of an earlier run",
         [](const QString& name, const QString&) {
             zlWriteFileBytes(name, "an earlier run\r\n");
             return true;
         }},
        {"a link to the user's file",
         [](const QString& name, const QString& mine) { return QFile::link(mine, name); }},
        {"a pipe", [](const QString& name,
                      const QString&) { return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0; }},
        {"a second name of the user's file",
         [](const QString& name, const QString& mine) {
             return ::link(QFile::encodeName(mine).constData(), QFile::encodeName(name).constData()) == 0;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString mine = dir.filePath("team_env.sh");
        zlWriteFileBytes(mine, "export PATH=$HOME/bin:$PATH\n");
        const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
        const QString stem = dir.path() + "/zelt_simulator_05-06-07_04-03-2026";
        ASSERT_TRUE(row.make(stem + ".log", mine));
        struct stat before = {};
        ASSERT_EQ(::lstat(QFile::encodeName(stem + ".log").constData(), &before), 0);
        zlLog log;
        log.startFile(dir.path(), at);
        EXPECT_TRUE(log.writeLine("x;cd;touch${IFS}PWNED;#"));
        EXPECT_EQ(log.fileName(), stem + "_2.log");
        EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("x;cd;touch${IFS}PWNED;#\r\n"));
        EXPECT_EQ(zlReadFileBytes(mine), QByteArray("export PATH=$HOME/bin:$PATH\n"));
        struct stat after = {};
        ASSERT_EQ(::lstat(QFile::encodeName(stem + ".log").constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

// The log removed in the middle of a run and a file of the user's renamed to its name: that file
// keeps every byte, and the log goes on in a new file at the next name, which says where it came
// from. A log only removed is made new at its name.
TEST(Log, AFileRenamedToTheNameOfALogRemovedKeepsEveryByte)
{
    QTemporaryDir dir;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString stem = dir.path() + "/zelt_simulator_05-06-07_04-03-2026";
    const QString mine = dir.filePath("team_env.sh");
    const QByteArray sourced = "export PATH=$HOME/bin:$PATH\n";
    zlWriteFileBytes(mine, sourced);
    zlLog log;
    log.startFile(dir.path(), at);
    EXPECT_TRUE(log.writeLine("first"));
    ASSERT_TRUE(QFile::rename(stem + ".log", dir.filePath("moved.log")));
    ASSERT_TRUE(QFile::rename(mine, stem + ".log"));
    EXPECT_TRUE(log.writeLine("x;cd;touch${IFS}PWNED;#"));
    EXPECT_TRUE(log.writeLine("third"));
    EXPECT_EQ(zlReadFileBytes(stem + ".log"), sourced);
    EXPECT_EQ(log.fileName(), stem + "_2.log");
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"),
              QByteArray("The log goes on here from \"") + QFile::encodeName(stem) +
                  ".log\", which is no longer its file\r\nx;cd;touch${IFS}PWNED;#\r\nthird\r\n");
    EXPECT_EQ(zlReadFileBytes(dir.filePath("moved.log")), QByteArray("first\r\n"));

    ASSERT_TRUE(QFile::remove(stem + "_2.log"));
    EXPECT_TRUE(log.writeLine("fourth"));
    EXPECT_EQ(zlReadFileBytes(stem + "_2.log"), QByteArray("fourth\r\n"));
}

namespace
{

// The standard error of the (child) process goes into the file; false when it cannot.
bool errorsInto(const QString& file)
{
    const int err = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return err >= 0 && ::dup2(err, 2) >= 0;
}

// What the log tells whoever asked to be told, a line each, into heard.
void listenTo(zlLog& log, QByteArray& heard)
{
    log.setRefusalListener([&heard](const QString& words) { heard += words.toUtf8() + '\n'; });
}

} // namespace

// A line the log cannot write (its file system full) is told, once: on the standard error and to
// whoever asked to be told; it leaves nothing of itself, the lines before it stay, and a line that
// fits after it is written.
TEST(Log, AFullFileSystemIsToldOnce)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString told = dir.filePath("told");
    const QString errors = dir.filePath("errors");
    const QString logName = dir.filePath("log-name");
    const int status = zlOnSmallDisk(disk, 64, [&] {
        if (!errorsInto(errors))
            return 2;
        QByteArray heard;
        zlLog log;
        listenTo(log, heard);
        log.startFile(disk);
        if (!log.writeLine("first"))
            return 3;
        if (!zlFillDisk(disk + "/filler"))
            return 4;
        const bool second = log.writeLine(QString(8000, QLatin1Char('x')));
        const bool third = log.writeLine("third");
        zlWriteFileBytes(told, heard);
        zlWriteFileBytes(logName, QFile::encodeName(log.fileName()));
        zlWriteFileBytes(dir.filePath("log-bytes"), zlReadFileBytes(log.fileName()));
        return second ? 5 : third ? 0 : 6;
    });
    if (status == zlNoSmallDisk)
        GTEST_SKIP() << "no small file system can be mounted here";
    ASSERT_EQ(status, 0);
    const QString name = QString::fromUtf8(zlReadFileBytes(logName));
    const QByteArray words =
        "the program log \"" + QFile::encodeName(name) + "\" is not written: No space left on device";
    EXPECT_EQ(zlReadFileBytes(told), words + '\n');
    EXPECT_EQ(zlReadFileBytes(errors), "zelt: " + words + '\n');
    EXPECT_EQ(zlReadFileBytes(dir.filePath("log-bytes")), QByteArray("first\r\nthird\r\n"));
}

// The log's folder is made where it is missing; one that cannot be made, or none named, is said
// once on standard error (and to whoever asked to be told), and no line is written.
TEST(Log, AFolderThatCannotBeMadeIsSaidOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a-file");
    zlWriteFileBytes(file, "in the way");
    const struct {
        const char* what;
        QString folder;
        const char* said; // "%1": the log's name; null: the folder is made and the lines written
    } rows[] = {
        {"a folder below a file", file + "/zelt",
         "zelt: the program log \"%1\" is not written: its folder cannot be made (Not a directory)\n"},
        {"a file at the folder's name", file,
         "zelt: the program log \"%1\" is not written: its folder cannot be made (Not a directory)\n"},
        {"no folder at all", QString(), "zelt: the program log is not written: no folder is named for it\n"},
        {"a folder of folders still missing", dir.filePath("made/below/zelt"), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString errors = dir.filePath("errors");
        const QString heard = dir.filePath("heard");
        const QString named = dir.filePath("named");
        const int status = zlRunInChild([&] {
            if (!errorsInto(errors))
                return 2;
            QByteArray told;
            zlLog log;
            listenTo(log, told);
            log.startFileMakingFolder(row.folder);
            const bool first = log.writeLine("first");
            const bool second = log.writeLine("second");
            zlWriteFileBytes(heard, told);
            zlWriteFileBytes(named, QFile::encodeName(log.fileName()));
            return first == second ? (first ? 0 : 1) : 3;
        });
        const QString name = QFile::decodeName(zlReadFileBytes(named));
        if (!row.said) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(zlReadFileBytes(errors), QByteArray());
            EXPECT_EQ(zlReadFileBytes(name), QByteArray("first\r\nsecond\r\n"));
            continue;
        }
        EXPECT_EQ(status, 1);
        const QByteArray said = QString::fromLatin1(row.said).arg(name).toUtf8();
        EXPECT_EQ(zlReadFileBytes(errors), said);
        EXPECT_EQ(zlReadFileBytes(heard), said.mid(6));
    }
}

TEST(Log, MissingFolderFails)
{
    zlLog log;
    log.startFile("/nonexistent-folder-of-zelt/x");
    EXPECT_FALSE(log.writeLine("x"));
}

// A line keeps its letters, of any script, in UTF-8: a name is shown as itself, never as "?".
TEST(Log, LettersOfEveryScriptAreKeptInUtf8)
{
    QTemporaryDir dir;
    zlLog log;
    log.startFile(dir.path());
    // e acute, the Cyrillic "Zhe", the CJK "design" and a letter beyond the first plane.
    const QByteArray utf8 = "\xC3\xA9 \xD0\x96 \xE8\xA8\xAD\xE8\xA8\x88 \xF0\x90\x90\x80";
    EXPECT_TRUE(log.writeLine(QString::fromUtf8(utf8)));
    EXPECT_EQ(zlReadFileBytes(log.fileName()), utf8 + "\r\n");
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

// The action journal: file naming, the two opening lines, CR LF appends and failures.
#include "script/script_journal.h"

#include "file_size_limit.h"
#include "foundation/log.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QTemporaryDir>

namespace
{

// Moves into a folder for the test and back again.
class CurrentFolder
{
  public:
    explicit CurrentFolder(const QString& path) : m_before(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(m_before); }

  private:
    QString m_before;
};

const QRegularExpression
    firstLine("^// Log was created at [0-9]{4}_[01][0-9]_[0-3][0-9] [0-2][0-9]_[0-5][0-9]_[0-5][0-9]\r\n");

QList<QByteArray> linesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    EXPECT_TRUE(lines.last().isEmpty());
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    return lines;
}

} // namespace

TEST(ScriptJournal, OpenNamesTheFileAfterTheProject)
{
    QTemporaryDir dir;
    const struct {
        const char* project;
        const char* file;
    } cases[] = {
        {"/work/p/wing.zlt", "wing.js"},
        {"/work/p.q/wing", "wing.js"},
        {"wing.v2.zlt", "wing.v2.js"},
        {"/work/p/.zlt", ".js"},
    };
    for (const auto& c : cases) {
        zlScriptJournal journal;
        const QString temp = dir.path() + "/tmp";
        ASSERT_EQ(journal.open(c.project, temp), 0) << c.project;
        EXPECT_EQ(journal.fileName(), temp + "/Simulator_scripts/" + c.file);
        const QByteArray bytes = zlReadFileBytes(journal.fileName());
        EXPECT_TRUE(firstLine.match(QString::fromLatin1(bytes)).hasMatch()) << bytes.constData();
        EXPECT_EQ(bytes.count('\n'), 1);
    }
}

TEST(ScriptJournal, OpenReplacesAnOlderJournalOfTheSameName)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/Simulator_scripts");
    const QString name = dir.path() + "/Simulator_scripts/wing.js";
    zlWriteFileBytes(name, "old journal of another wing.zlt\r\nAddFFE();\r\n");
    zlScriptJournal journal;
    ASSERT_EQ(journal.open("/other/folder/wing.zlt", dir.path()), 0);
    EXPECT_EQ(journal.fileName(), name);
    EXPECT_EQ(linesOf(zlReadFileBytes(name)).size(), 1);
}

TEST(ScriptJournal, StartWritesTheOpeningStatementRelativeToTheCurrentFolder)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/work/p");
    QDir().mkpath(dir.path() + "/wo");
    zlScriptedHost host;
    host.temp = dir.path() + "/temp";
    const QString project = dir.path() + "/work/p/wing.zlt";
    const struct {
        QString cwd;
        QString named;
    } cases[] = {
        {dir.path() + "/work", "p/wing.zlt"},
        {dir.path() + "/work/p", "wing.zlt"},
        // The folder is a prefix of the path but is not followed by "/" there.
        {dir.path() + "/wo", project},
        {dir.path() + "/temp", project},
    };
    for (const auto& c : cases) {
        QDir().mkpath(c.cwd);
        CurrentFolder folder(c.cwd);
        zlScriptJournal journal;
        ASSERT_EQ(journal.startForProject(project), 0);
        EXPECT_EQ(journal.fileName(), host.temp + "/Simulator_scripts/wing.js");
        const QList<QByteArray> lines = linesOf(zlReadFileBytes(journal.fileName()));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1], ("OpenZlt(\"" + c.named + "\");").toLatin1());
    }
    EXPECT_TRUE(host.messages.isEmpty());
}

// A current folder that was deleted has no path: the project's path is written whole, not
// taken as lying below the root.
TEST(ScriptJournal, DeletedCurrentFolderKeepsTheWholePath)
{
    QTemporaryDir dir;
    zlScriptedHost host;
    host.temp = dir.path() + "/temp";
    const QString gone = dir.path() + "/gone";
    ASSERT_TRUE(QDir().mkpath(gone));
    CurrentFolder folder(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    zlScriptJournal journal;
    ASSERT_EQ(journal.startForProject(dir.path() + "/wing.zlt"), 0);
    const QList<QByteArray> lines = linesOf(zlReadFileBytes(journal.fileName()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], ("OpenZlt(\"" + dir.path() + "/wing.zlt\");").toLatin1());
}

TEST(ScriptJournal, AppendsLatinOneLinesWithCrLf)
{
    QTemporaryDir dir;
    zlScriptJournal journal;
    ASSERT_EQ(journal.open("/a/b.zlt", dir.path()), 0);
    EXPECT_EQ(journal.appendLine("DeleteAllFixtures();"), 0);
    EXPECT_EQ(journal.appendLine(""), 0);
    EXPECT_EQ(journal.appendLine(QString::fromLatin1("AddFFE(\"\xe9t\xe9\");")), 0);
    QByteArray bytes = zlReadFileBytes(journal.fileName());
    bytes.remove(0, bytes.indexOf('\n') + 1);
    EXPECT_EQ(bytes, QByteArray("DeleteAllFixtures();\r\n\r\nAddFFE(\"\xe9t\xe9\");\r\n"));
}

TEST(ScriptJournal, AppendWithoutJournalOrAfterStop)
{
    QTemporaryDir dir;
    CurrentFolder folder(dir.path());
    zlScriptJournal journal;
    EXPECT_EQ(journal.appendLine("DeleteAllFixtures();"), 2);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    ASSERT_EQ(journal.open("/a/first.zlt", dir.path()), 0);
    const QString first = journal.fileName();
    // A project opened without a journal ends the earlier one, so its edits are not appended there.
    journal.stop();
    EXPECT_TRUE(journal.fileName().isEmpty());
    EXPECT_EQ(journal.appendLine("AddFFE();"), 2);
    EXPECT_EQ(linesOf(zlReadFileBytes(first)).size(), 1);
}

TEST(ScriptJournal, DeletedJournalIsCreatedAgainWithoutHeader)
{
    QTemporaryDir dir;
    zlScriptedHost host;
    host.temp = dir.path();
    zlScriptJournal journal;
    ASSERT_EQ(journal.startForProject("/x/wing.zlt"), 0);
    ASSERT_TRUE(QFile::remove(journal.fileName()));
    EXPECT_EQ(journal.appendLine("DeleteFFE(3);"), 0);
    EXPECT_EQ(zlReadFileBytes(journal.fileName()), QByteArray("DeleteFFE(3);\r\n"));
}

// A file moved to the journal's name once the journal was removed (a user's own, renamed there) is
// not the journal: never written, its bytes all kept; the journal ends, and the log says why in one
// line.
TEST(ScriptJournal, AFileMovedToTheNameOfARemovedJournalIsNeverWritten)
{
    QTemporaryDir dir;
    QTemporaryDir logDir;
    zlProgramLog().startFile(logDir.path());
    zlScriptedHost host;
    host.temp = dir.path();
    zlScriptJournal journal;
    ASSERT_EQ(journal.startForProject("/x/wing.zlt"), 0);
    const QString name = journal.fileName();
    const QString mine = dir.filePath("team_env.sh");
    zlWriteFileBytes(mine, "export PATH=$HOME/bin:$PATH\n");
    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QFile::rename(mine, name));
    EXPECT_EQ(journal.appendLine("x;cd;touch${IFS}PWNED;#"), 3);
    EXPECT_EQ(zlReadFileBytes(name), QByteArray("export PATH=$HOME/bin:$PATH\n"));
    EXPECT_TRUE(journal.fileName().isEmpty());
    const QByteArray log = zlReadFileBytes(zlProgramLog().fileName());
    EXPECT_EQ(log,
              "The action journal \"" + QFile::encodeName(name) +
                  "\" is not written: another file was put at its name, not the journal this run made\r\n");
    zlProgramLog().reset();
}

// A line that does not reach the disk (the journal on a full device) fails and ends the journal,
// so that no later line follows a gap; the header of a new journal is checked the same way.
TEST(ScriptJournal, FailedWriteStopsTheJournal)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    QTemporaryDir logDir;
    zlProgramLog().startFile(logDir.path());
    zlScriptJournal journal;
    ASSERT_EQ(journal.open("/a/wing.zlt", dir.path()), 0);
    ASSERT_TRUE(QFile::remove(journal.fileName()));
    ASSERT_TRUE(QFile::link("/dev/full", journal.fileName()));
    EXPECT_EQ(journal.appendLine("DeleteFFE(3);"), 3);
    EXPECT_TRUE(journal.fileName().isEmpty());
    EXPECT_EQ(journal.appendLine("DeleteFFE(4);"), 2);

    // No file may grow: the header of a new journal does not reach it.
    zlFileSizeLimit limit(0);
    EXPECT_EQ(journal.open("/a/wing.zlt", dir.path()), 1);
    limit.release();
    zlProgramLog().reset();
}

TEST(ScriptJournal, UncreatableFolder)
{
    QTemporaryDir dir;
    zlWriteFileBytes(dir.path() + "/plain", "a file, not a folder");
    QTemporaryDir logDir;
    zlProgramLog().startFile(logDir.path());

    zlScriptJournal journal;
    EXPECT_EQ(journal.open("/a/wing.zlt", dir.path() + "/plain/temp"), 1);
    // The name stays at the folder it reached; later appends fail on it.
    EXPECT_EQ(journal.fileName(), dir.path() + "/plain/temp/Simulator_scripts/");
    EXPECT_EQ(journal.appendLine("AddFFE();"), 3);
    const QByteArray log = zlReadFileBytes(zlProgramLog().fileName());
    // One line for the journal that was not made, the project's name in it.
    EXPECT_TRUE(log.startsWith("Can't create new log file for \"/a/wing.zlt\"\r\n")) << log.constData();
    EXPECT_TRUE(log.contains("\r\nThe action journal \"" + QFile::encodeName(dir.path()) +
                             "/plain/temp/Simulator_scripts/\" is not written: "))
        << log.constData();

    zlScriptedHost host;
    host.temp = dir.path() + "/plain";
    EXPECT_EQ(journal.startForProject("/a/wing.zlt"), 1);
    EXPECT_TRUE(host.messages.isEmpty());
    zlProgramLog().reset();
}

TEST(ScriptJournal, EscapedProjectPathReplaysAsTheSamePath)
{
    QTemporaryDir dir;
    zlScriptedHost host;
    host.temp = dir.path();
    const QString project = QString::fromLatin1("/data/odd \\\"name\"\\n\xe9.zlt");
    zlScriptJournal journal;
    ASSERT_EQ(journal.startForProject(project), 0);
    const QList<QByteArray> lines = linesOf(zlReadFileBytes(journal.fileName()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QByteArray("OpenZlt(\"/data/odd \\\\\\\"name\\\"\\\\n\xe9.zlt\");"));

    QScriptEngine engine;
    engine.evaluate("function OpenZlt(path) { return path; }");
    EXPECT_EQ(engine.evaluate(QString::fromLatin1(lines[1])).toString(), project);
}

TEST(ScriptJournal, JournalFlagIsOffAtStart)
{
    zlScriptJournal journal;
    EXPECT_FALSE(journal.isOn());
    EXPECT_TRUE(journal.fileName().isEmpty());
}

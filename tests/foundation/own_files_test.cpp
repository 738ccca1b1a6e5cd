// The program's own files (the log, traces, tables named after a chosen one) are written only where
// nothing but the running user's own regular file stands at their names: a link someone put there,
// shipped relative or absolute, a pipe, a device or another user's file is refused at once with
// what it is, and the file it leads to keeps every byte.
#include "foundation/file_bytes.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/staged_files.h"
#include "foundation/text_files.h"
#include "foundation/write_failures.h"
#include "other_user.h"
#include "qt_print.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// What a colleague puts at the name of a file the program writes for itself.
struct Standing {
    const char* what;
    // Makes it at the name; the user's own file lies at mine.
    std::function<bool(const QString& name, const QString& mine)> make;
    // The words of the refusal.
    const char* refusal;
};

void PrintTo(const Standing& s, std::ostream* out)
{
    *out << s.what;
}

bool linkTo(const QByteArray& to, const QString& name)
{
    return ::symlink(to.constData(), QFile::encodeName(name).constData()) == 0;
}

const Standing kStanding[] = {
    {"a relative link to the user's file, as a received project ships it",
     [](const QString& name, const QString&) { return linkTo("../home/.bashrc", name); },
     "it is a link, not a regular file"},
    {"a colleague's absolute link to the user's file",
     [](const QString& name, const QString& mine) { return linkTo(QFile::encodeName(mine), name); },
     "it is a link, not a regular file"},
    {"a link to nothing yet, which an open would make at the user's name",
     [](const QString& name, const QString&) { return linkTo("../home/new.txt", name); },
     "it is a link, not a regular file"},
    {"a pipe nobody reads",
     [](const QString& name, const QString&) {
         return ::mkfifo(QFile::encodeName(name).constData(), 0666) == 0;
     },
     "it is a pipe, not a regular file"},
    {"a link to /dev/zero", [](const QString& name, const QString&) { return linkTo("/dev/zero", name); },
     "it is a link, not a regular file"},
    {"a folder", [](const QString& name, const QString&) { return QDir().mkdir(name); },
     "it is a folder, not a regular file"},
    {"a second name of the user's file",
     [](const QString& name, const QString& mine) {
         return ::link(QFile::encodeName(mine).constData(), QFile::encodeName(name).constData()) == 0;
     },
     "it is a file of 2 names (hard links)"},
};

class OwnFiles : public ::testing::TestWithParam<Standing>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("home"));
        QDir().mkpath(dir.filePath("team"));
        zlWriteFileBytes(mine, "the user's own\n");
        // No open below may wait for good: the test fails instead of hanging.
        ::alarm(20);
    }
    void TearDown() override
    {
        ::alarm(0);
        EXPECT_EQ(zlReadFileBytes(mine), QByteArray("the user's own\n"));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("home/new.txt")));
    }
    // The name in the team's folder, with what the row puts there.
    QString planted(const QString& leaf)
    {
        const QString name = dir.filePath("team/" + leaf);
        EXPECT_TRUE(GetParam().make(name, mine));
        return name;
    }

    QTemporaryDir dir;
    const QString mine = dir.filePath("home/.bashrc");
};

} // namespace

TEST_P(OwnFiles, AppendIsRefusedWithWhatStandsThere)
{
    const QString name = planted("trace.txt");
    QString reason;
    EXPECT_FALSE(zlAppendToFile(zlOwnPath(name), "line\r\n", &reason));
    EXPECT_EQ(reason, QString::fromLatin1(GetParam().refusal));
    EXPECT_FALSE(zlWriteTextFile("line\r\n", zlOwnPath(name), false));
}

TEST_P(OwnFiles, WholeFileIsRefusedWithWhatStandsThere)
{
    const QString name = planted("shot.png");
    QString reason;
    EXPECT_FALSE(zlWriteWholeFile(zlOwnPath(name), "picture", &reason));
    EXPECT_EQ(reason, QString::fromLatin1(GetParam().refusal));
    EXPECT_FALSE(zlWriteTextFile("report", zlOwnPath(name), true));
    // What stood there still does.
    struct stat standing = {};
    EXPECT_EQ(::lstat(QFile::encodeName(name).constData(), &standing), 0);
    EXPECT_FALSE(S_ISREG(standing.st_mode) && standing.st_nlink == 1);
}

// The log's name is known ahead from the clock: whatever stands there is never written; the log is
// made new at the next name.
TEST_P(OwnFiles, LogIsMadeNewPastWhatStandsThere)
{
    zlLog log;
    log.startFile(dir.filePath("team"));
    const QString name = log.fileName();
    ASSERT_TRUE(GetParam().make(name, mine));
    EXPECT_TRUE(log.writeLine(QStringLiteral("x;cd;touch${IFS}PWNED;#")));
    EXPECT_TRUE(log.writeLine(QStringLiteral("second")));
    EXPECT_EQ(log.fileName(), name.left(name.size() - 4) + QStringLiteral("_2.log"));
    EXPECT_EQ(zlReadFileBytes(log.fileName()), QByteArray("x;cd;touch${IFS}PWNED;#\r\nsecond\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, OwnFiles, ::testing::ValuesIn(kStanding));

// Another user's regular file at the name, in a folder both may write, is none of the program's:
// the words name its user as the system names him, by number only where no account does.
TEST(OwnFilesOfOthers, AnotherUsersFileIsRefused)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    const struct {
        uid_t owner;
        QString named;
    } rows[] = {{zlTEST_OWNER, QStringLiteral("user %1").arg(zlTEST_OWNER)},
                {nobody ? nobody->pw_uid : zlTEST_OWNER,
                 nobody ? QStringLiteral("nobody") : QStringLiteral("user %1").arg(zlTEST_OWNER)}};
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString name = dir.filePath("rotAxis.txt");
        zlWriteFileBytes(name, "a colleague's\n");
        if (!zlSetAttributes(name, row.owner, static_cast<gid_t>(-1), 0666))
            GTEST_SKIP() << "files of another user need root";
        QString reason;
        EXPECT_FALSE(zlAppendToFile(zlOwnPath(name), "line\r\n", &reason));
        EXPECT_EQ(reason, QStringLiteral("it is a file of another user (%1)").arg(row.named));
        EXPECT_FALSE(zlWriteWholeFile(zlOwnPath(name), "whole", &reason));
        EXPECT_EQ(reason, QStringLiteral("it is a file of another user (%1)").arg(row.named));
        EXPECT_EQ(zlReadFileBytes(name), QByteArray("a colleague's\n"));
    }
}

// Where only the user's own file stands, or nothing, the program's file is written as before: a
// trace appended to, a picture replaced, the log continued.
TEST(OwnFilesOfOthers, TheUsersOwnFileIsWritten)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath("holeShifts.txt");
    EXPECT_TRUE(zlAppendToFile(zlOwnPath(trace), "one\r\n"));
    EXPECT_TRUE(zlAppendToFile(zlOwnPath(trace), "two\r\n"));
    EXPECT_EQ(zlReadFileBytes(trace), QByteArray("one\r\ntwo\r\n"));
    EXPECT_TRUE(zlWriteWholeFile(zlOwnPath(trace), "new"));
    EXPECT_EQ(zlReadFileBytes(trace), QByteArray("new"));

    zlLog log;
    log.startFile(dir.path());
    EXPECT_TRUE(log.writeLine("first"));
    // A log removed meanwhile is made again at its name; one held is continued.
    ASSERT_TRUE(QFile::remove(log.fileName()));
    EXPECT_TRUE(log.writeLine("second"));
    EXPECT_TRUE(log.writeLine("third"));
    EXPECT_EQ(zlReadFileBytes(log.fileName()), QByteArray("second\r\nthird\r\n"));
}

// A control character of a name quoted in the log reaches no terminal as a command to it, nor turns
// the text after it around; a carriage return that ends no line is one of them, and so are the
// characters that show as nothing. A quoted name is in quotes, its line ends, quotes and backslashes
// escaped too, so that no two names look alike; letters of every script are shown as themselves.
TEST(OwnFilesOfOthers, ControlCharactersAreShownEscaped)
{
    const struct {
        const char* what;
        QString text;
        const char* logged; // the line in the log, UTF-8
        const char* quoted; // the text as a quoted name, UTF-8
    } rows[] = {
        {"a terminal's title set", QString::fromLatin1("gap \x1b]0;x\x07.dat\tok"),
         "gap \\x1b]0;x\\x07.dat\tok", "\"gap \\x1b]0;x\\x07.dat\\tok\""},
        {"line ends", QString::fromLatin1("a\nb\r\n\x01.dat"), "a\nb\r\n\\x01.dat",
         "\"a\\nb\\r\\n\\x01.dat\""},
        {"a carriage return that ends no line", QString::fromLatin1("true\rfalse"), "true\\rfalse",
         "\"true\\rfalse\""},
        {"the 8-bit CSI and DEL",
         QString::fromLatin1("a\x9b"
                             "2Kb\x7f"),
         "a\\x9b"
         "2Kb\\x7f",
         "\"a\\x9b"
         "2Kb\\x7f\""},
        {"a mark that turns the text after it around",
         QStringLiteral("gap") + QChar(0x202e) + QStringLiteral("tad.exe"), "gap\\u202etad.exe",
         "\"gap\\u202etad.exe\""},
        {"a name holding the text of an escape", QStringLiteral("gap\\x1b.dat"), "gap\\x1b.dat",
         "\"gap\\\\x1b.dat\""},
        {"quotes in a name", QStringLiteral("a \"b\" c"), "a \"b\" c", "\"a \\\"b\\\" c\""},
        {"a zero-width space, a joiner and a byte order mark",
         QStringLiteral("ad") + QChar(0x200b) + QStringLiteral("min") + QChar(0x200d) + QChar(0xfeff),
         "ad\\u200bmin\\u200d\\ufeff", "\"ad\\u200bmin\\u200d\\ufeff\""},
        {"a tag beyond the first plane", QStringLiteral("x") + QString::fromUcs4(U"\U000e0041"),
         "x\\U000e0041", "\"x\\U000e0041\""},
        {"half of a pair alone", QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"), "a\\ud800b",
         "\"a\\ud800b\""},
        {"letters of other scripts",
         QString::fromUtf8("\xd0\x96\xd1\x83\xd0\xba_\xe8\xa8\xad\xe8\xa8\x88_\xc3\xa9.dat"),
         "\xd0\x96\xd1\x83\xd0\xba_\xe8\xa8\xad\xe8\xa8\x88_\xc3\xa9.dat",
         "\"\xd0\x96\xd1\x83\xd0\xba_\xe8\xa8\xad\xe8\xa8\x88_\xc3\xa9.dat\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        zlLog log;
        log.startFile(dir.path());
        EXPECT_TRUE(log.writeLine(row.text));
        EXPECT_EQ(zlReadFileBytes(log.fileName()), QByteArray(row.logged) + "\r\n");
        EXPECT_EQ(zlQuotedName(row.text), QString::fromUtf8(row.quoted));
    }
    // A name holding ESC and one holding the text of its escape look different.
    EXPECT_NE(zlQuotedName(QString::fromLatin1("a\x1b")), zlQuotedName(QStringLiteral("a\\x1b")));
}

// The texts that name a thing moved aside, and the target a link at a project's file leads out
// to, show each name as data: quoted, a line feed, an escape and a mark that turns the direction
// shown escaped, a "%1" kept as it is.
TEST(OwnFilesOfOthers, MovedAsideAndLinkTargetsAreQuoted)
{
    const struct {
        QString leaf;
        const char* shown;
    } names[] = {
        {QStringLiteral("a\nError: b"), "a\\nError: b"},
        {QStringLiteral("a\x1b[2Kb"), "a\\x1b[2Kb"},
        {QStringLiteral("a%1%2b"), "a%1%2b"},
        {QStringLiteral("a") + QChar(0x202e) + QStringLiteral("b"), "a\\u202eb"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.shown);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString shown = QString::fromLatin1(n.shown);
        const QString odd = dir.filePath(n.leaf);
        zlWriteFileBytes(odd, "x");
        struct stat standing = {};
        ASSERT_EQ(::lstat(QFile::encodeName(odd).constData(), &standing), 0);
        EXPECT_EQ(zlMovedAsideNote(odd, standing, odd + ".moved-aside"),
                  "\"" + dir.path() + "/" + shown +
                      "\" was a file, not a folder of the program's own; it was "
                      "moved aside as \"" +
                      shown + ".moved-aside\"");

        const QString project = dir.filePath("p");
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(QFile::link(odd, project + "/t.txt"));
        const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(project);
        ASSERT_TRUE(held);
        QString why;
        EXPECT_FALSE(zlWriteWholeFile(held->file("t.txt"), "written", &why));
        EXPECT_EQ(why, "it is a link that leads out of the project's folder, to \"" + dir.path() + "/" +
                           shown + "\"; the program writes the files of a project only inside its folder");
        EXPECT_EQ(zlReadFileBytes(odd), QByteArray("x"));
    }
}

// The program's own file of a project is a file of the folder held, reached through it, where the
// name lies in it; any other name, and every name where no folder is held, is the program's own
// file at its name: a link there to the user's file is refused, never written through.
TEST(OwnFileOfAProject, NeverAnOutsidePath)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project + "/sub"));
    const QString mine = dir.filePath("mine.txt");
    zlWriteFileBytes(mine, "the user's own\n");
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(project);
    ASSERT_TRUE(held);
    const struct {
        const char* what;
        bool held;
        QString name;
        const char* below; // the name below the project's folder; null: the program's own at its name
    } rows[] = {
        {"a file of the folder", true, project + "/TestSolvers.csv", "TestSolvers.csv"},
        {"one in a sub-folder, by way of \"..\"", true, project + "/sub/../calc_gap/x", "calc_gap/x"},
        {"a name that climbs out of the folder", true, project + "/../x.csv", nullptr},
        {"a name outside", true, dir.filePath("elsewhere/x.csv"), nullptr},
        {"no folder held", false, project + "/TestSolvers.csv", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const zlFileTarget file = zlOwnFileOf(row.held ? held.get() : nullptr, row.name);
        if (row.below) {
            EXPECT_EQ(file.folder(), held);
            EXPECT_EQ(file.nameInFolder(), QString(row.below));
            EXPECT_FALSE(file.isOwn());
        } else {
            EXPECT_EQ(file.folder(), nullptr);
            EXPECT_TRUE(file.isOwn());
            EXPECT_EQ(file.path(), row.name);
        }
    }
    // What a project received with a link in place of the program's file leads to is kept.
    for (const bool withFolder : {true, false}) {
        SCOPED_TRACE(withFolder ? "the folder held" : "no folder held");
        const QString name = project + "/TestSolvers.csv";
        QFile::remove(name);
        ASSERT_TRUE(linkTo("../mine.txt", name));
        EXPECT_FALSE(zlWriteWholeFile(zlOwnFileOf(withFolder ? held.get() : nullptr, name), "table\n"));
        EXPECT_EQ(zlReadFileBytes(mine), QByteArray("the user's own\n"));
    }
}

// A set of files a project's writers stage takes names of its folder only: a name leading out of
// it, as a received project's file may give one, is refused with words and nothing is made there.
TEST(OwnFileOfAProject, ASetOfTheProjectStagesNoNameOutsideIt)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project + "/sub"));
    zlStagedFiles staged(zlProjectFolder::open(project));
    for (const QString& name :
         {project + "/../created.dat", project + "/sub/../../created.dat", dir.filePath("created.dat")}) {
        SCOPED_TRACE(name.toStdString());
        zlWriteFailures failures;
        EXPECT_FALSE(staged.stageFile(name));
        EXPECT_EQ(failures.reason(name), "it lies outside the project's folder; the program writes the files "
                                         "of a project only inside its folder");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList("project"));
    EXPECT_TRUE(staged.stageFile(project + "/sub/../inside.dat"));
}

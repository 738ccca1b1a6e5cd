// The command-line runner against a recording sink: which commands run with which file names,
// the name carried between arguments and lines, command files read as text inputs, files that are
// no command files, and the exit codes.
#include "mainwindow/command_runner.h"

#include "odd_inputs.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <unistd.h>

namespace
{

class RecordingSink : public zlCommandSink
{
  public:
    bool runCommand(zlCommandKey key, const zlChosenPath& fileName) override
    {
        static const char* const names[] = {"load ", "install ", "save "};
        calls << QLatin1String(names[key]) + fileName.path();
        return !failing.contains(fileName.path());
    }
    void report(const QString& text) override { reports << text; }

    QStringList failing; // file names whose command fails
    QStringList calls;
    QStringList reports;
};

// A folder of its own for the files of one case, the working folder while it lives.
class CaseFolder
{
  public:
    explicit CaseFolder(const QMap<QString, QByteArray>& files)
        : m_before(QDir::currentPath()), m_folder(m_before + "/case-XXXXXX")
    {
        QDir::setCurrent(m_folder.path());
        for (auto it = files.begin(); it != files.end(); ++it)
            zlWriteFileBytes(it.key(), it.value());
    }
    ~CaseFolder() { QDir::setCurrent(m_before); }

  private:
    QString m_before;
    QTemporaryDir m_folder;
};

struct Case {
    const char* name;
    QStringList arguments;
    QMap<QString, QByteArray> files;
    QStringList expectedCalls;
    int expectedCode;
    QStringList expectedReports;
};

} // namespace

TEST(CommandRunner, ArgumentsLinesAndCurrentName)
{
    const QString kLines = "-load=<project>, -install=<fastening file> or -save=<output file>";
    const QString kTakes =
        "the program runs command files, given as -open=<command file>, whose lines are " + kLines;
    const QByteArray cmd = "-load=proj.zlt\r\n-install=fast.dat\r\n-save=out.txt\r\n";
    const std::vector<Case> cases = {
        {"no arguments", {}, {}, {}, 0, {}},
        {"one command file, CR LF lines trimmed",
         {"-open=cmd.txt"},
         {{"cmd.txt", cmd}},
         {"load proj.zlt", "install fast.dat", "save out.txt"},
         0,
         {}},
        {"-open alone tries the empty name and ends the run",
         {"-open", "-open=cmd.txt"},
         {{"cmd.txt", cmd}},
         {},
         2,
         {"Cannot open command file \"\""}},
        {"a name carried from an earlier argument",
         {"x=cmd.txt", "-open"},
         {{"cmd.txt", "-save=r.txt"}},
         {"save r.txt"},
         0,
         {}},
        {"-open=a=b keeps the current name",
         {"x=cmd.txt", "-open=a=b"},
         {{"cmd.txt", "-save=r.txt\n"}},
         {"save r.txt"},
         0,
         {}},
        {"argument keys are exact: case and blanks count",
         {"-OPEN=cmd.txt", "-open =cmd.txt", "plain=cmd.txt"},
         {{"cmd.txt", cmd}},
         {},
         1,
         {"Unknown command \"-OPEN\" in argument 1", "Unknown command \"-open \" in argument 2",
          "Argument 3 (\"plain=cmd.txt\") ignored: " + kTakes}},
        {"two files run one after the other",
         {"-open=a.txt", "-open=b.txt"},
         {{"a.txt", "-load=1.zlt\n-save=1.txt\n"}, {"b.txt", "-load=2.zlt\n"}},
         {"load 1.zlt", "save 1.txt", "load 2.zlt"},
         0,
         {}},
        {"a missing second file ends the run after the first",
         {"-open=a.txt", "-open=missing.txt", "-open=a.txt"},
         {{"a.txt", "-load=1.zlt\n"}},
         {"load 1.zlt"},
         2,
         {"Cannot open command file \"missing.txt\" (no such file)"}},
        {"blanks around = make the key unknown but still set the name",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load = proj.zlt\n-save\n"}},
         {},
         1,
         {"Unknown command \"-load \" at line 1 of \"cmd.txt\"",
          "Unknown command \"-save\\n\" at line 2 of \"cmd.txt\""}},
        {"the value of a line with an unknown key is the name of the next command",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load = proj.zlt\n-load=a=b\n"}},
         {"load proj.zlt"},
         1,
         {"Unknown command \"-load \" at line 1 of \"cmd.txt\""}},
        {"-load=a=b opens the previous name",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load=first.zlt\n-load=a=b\n"}},
         {"load first.zlt", "load first.zlt"},
         0,
         {}},
        {"a last line -save without terminator saves to the current name",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load=p.zlt\n-save"}},
         {"load p.zlt", "save p.zlt"},
         0,
         {}},
        // A zero byte is no part of a text: the file is refused before any of its lines runs.
        {"a zero byte in a line",
         {"-open=cmd.txt"},
         {{"cmd.txt", QByteArray("-load=p.zlt\n-save=x\0y\n", 22)}},
         {},
         2,
         {"Cannot open command file \"cmd.txt\" (line 2 of \"cmd.txt\" holds a zero byte: it is no text)"}},
        {"comments and empty lines stay silent; other dashes are reported",
         {"-open=cmd.txt"},
         {{"cmd.txt", "# comment = x\n\n; -load=q\n-lod=p.zlt\n-install=f.dat\n"}},
         {"install f.dat"},
         1,
         {"Unknown command \"-lod\" at line 4 of \"cmd.txt\""}},
        {"an empty command file is told",
         {"-open=cmd.txt", "-open=b.txt"},
         {{"cmd.txt", ""}, {"b.txt", "-save=r.txt"}},
         {},
         2,
         {"The command file \"cmd.txt\" is empty (a command file holds lines " + kLines + ")"}},
        {"blanks and line ends alone are empty too",
         {"-open=cmd.txt"},
         {{"cmd.txt", " \r\n\t\n"}},
         {},
         2,
         {"The command file \"cmd.txt\" is empty (a command file holds lines " + kLines + ")"}},
        {"comments and blank lines alone: a command file that does nothing",
         {"-open=cmd.txt"},
         {{"cmd.txt", "# nothing to do\r\n\r\n  ; nor here\n \t\n"}},
         {},
         0,
         {}},
        // A file with words but no command is named with what a command file holds; the run ends.
        {"a project file is no command file",
         {"-open=example.zlt", "-open=cmd.txt"},
         {{"example.zlt", "NumParts 2 Plate0 plate0.stl Plate1 plate1.stl\r\nDispCalc = Absolute\r\n"},
          {"cmd.txt", cmd}},
         {},
         2,
         {"Not a command file: \"example.zlt\" (a command file holds lines " + kLines + ")"}},
        {"a fastening file after a command file",
         {"-open=cmd.txt", "-open=holes.slv"},
         {{"cmd.txt", "-save=r.txt\n"}, {"holes.slv", "1 3 \r\n"}},
         {"save r.txt"},
         2,
         {"Not a command file: \"holes.slv\" (a command file holds lines " + kLines + ")"}},
        {"bytes of a binary file, a NUL first on each line",
         {"-open=rigidity.bnr"},
         {{"rigidity.bnr", QByteArray("\0\0\0\x02\n\0-load=x\n", 14)}},
         {},
         2,
         {"Cannot open command file \"rigidity.bnr\" (line 1 of \"rigidity.bnr\" holds a zero byte: it is no "
          "text)"}},
        {"unknown commands alone are reported as such",
         {"-open=cmd.txt"},
         {{"cmd.txt", "NumParts 2\n-lod=p.zlt\n"}},
         {},
         1,
         {"Line 1 of \"cmd.txt\" is no command (a command file holds lines " + kLines + ")",
          "Unknown command \"-lod\" at line 2 of \"cmd.txt\""}},
        // Damage among the commands (junk after a line, a line cut into two) is named, not passed
        // over: the commands run, and the run fails.
        {"a line of other words among the commands is named and fails the run",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load=p.zlt\n\x0b"
                      "0Uz\x9f =3X}\n\n-save=r.txt\n"}},
         {"load p.zlt", "save r.txt"},
         1,
         {"Line 2 of \"cmd.txt\" is no command (a command file holds lines " + kLines + ")"}},
        // Arguments that do nothing are named with what the program takes; they fail nothing.
        {"a project file given as the argument is named, nothing is opened",
         {"proj.zlt"},
         {},
         {},
         0,
         {"Argument 1 (\"proj.zlt\") ignored: " + kTakes}},
        {"a name no -open uses is named; so is one that an -open with its own name passes over",
         {"x=a.txt", "-open=cmd.txt", "y=b.txt"},
         {{"cmd.txt", "-save=r.txt"}},
         {"save r.txt"},
         0,
         {"Argument 1 (\"x=a.txt\") ignored: " + kTakes, "Argument 3 (\"y=b.txt\") ignored: " + kTakes}},
        {"words after a command file are named where they stand",
         {"-open=cmd.txt", "now", "x=cmd.txt", "-open"},
         {{"cmd.txt", "-save=r.txt"}},
         {"save r.txt", "save r.txt"},
         0,
         {"Argument 2 (\"now\") ignored: " + kTakes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseFolder folder(c.files);
        RecordingSink sink;
        EXPECT_EQ(zlRunCommandLine(c.arguments, sink), c.expectedCode);
        EXPECT_EQ(sink.calls, c.expectedCalls);
        EXPECT_EQ(sink.reports, c.expectedReports);
    }
}

TEST(CommandRunner, FailedCommandGivesOneAndTheRunGoesOn)
{
    const CaseFolder folder({{"cmd.txt", "-load=bad.zlt\n-save=out.txt\n"}});
    RecordingSink sink;
    sink.failing << "bad.zlt";
    EXPECT_EQ(zlRunCommandLine({"-open=cmd.txt"}, sink), zlRUN_COMMAND_FAILED);
    EXPECT_EQ(sink.calls, QStringList({"load bad.zlt", "save out.txt"}));

    // An earlier failure does not hide a missing file: that still ends the run with 2.
    RecordingSink second;
    second.failing << "bad.zlt";
    EXPECT_EQ(zlRunCommandLine({"-open=cmd.txt", "-open=none.txt"}, second), zlRUN_NO_COMMAND_FILE);
}

TEST(CommandRunner, ValuesBeyondAsciiAndBlanksOfTheValue)
{
    const CaseFolder folder({{"cmd.txt", "-load=" + QFile::encodeName(QString::fromUtf8("Flügel.zlt")) +
                                             "\n-save=  spaced name.txt  \r\n"}});
    RecordingSink sink;
    EXPECT_EQ(zlRunCommandLine({"-open=cmd.txt"}, sink), 0);
    EXPECT_EQ(sink.calls, QStringList({QString::fromUtf8("load Flügel.zlt"), "save spaced name.txt"}));
}

// A command file is read as every other text input: only a regular file, never waited on, its
// lines and its size bounded; what is refused ends the run with 2 before any line of it runs.
TEST(CommandRunner, CommandFileIsReadAsATextInput)
{
    const zlInputLimitsScope bounds(64, 4096);
    const CaseFolder folder({{"late.txt", "-save=r.txt\n# " + QByteArray(100, 'x') + "\n-load=p.zlt\n"},
                             {"short.txt", "-save=r.txt\n# " + QByteArray(50, 'x') + "\n"}});
    const zlOddInput kinds[] = {zlODD_PIPE, zlODD_DEVICE, zlODD_FOLDER, zlODD_SPARSE, zlODD_LONG_LINE};
    for (zlOddInput kind : kinds) {
        SCOPED_TRACE(zlOddInputReason(kind, "odd.txt").toStdString());
        ASSERT_TRUE(zlMakeOddInput(kind, "odd.txt"));
        RecordingSink sink;
        ::alarm(60); // a run that waits on the pipe is ended here, and the test with it
        EXPECT_EQ(zlRunCommandLine({"-open=odd.txt", "-open=short.txt"}, sink), zlRUN_NO_COMMAND_FILE);
        ::alarm(0);
        zlRemoveOddInput("odd.txt");
        EXPECT_EQ(sink.calls, QStringList());
        EXPECT_EQ(sink.reports, QStringList({"Cannot open command file \"odd.txt\" (" +
                                             zlOddInputReason(kind, "odd.txt") + ")"}));
    }
    // A long line after a command: the command does not run either.
    RecordingSink late;
    EXPECT_EQ(zlRunCommandLine({"-open=late.txt"}, late), zlRUN_NO_COMMAND_FILE);
    EXPECT_EQ(late.calls, QStringList());
    EXPECT_EQ(
        late.reports,
        QStringList(
            {"Cannot open command file \"late.txt\" (line 2 of \"late.txt\" is longer than 64 bytes)"}));
    // A line within the bound is read.
    RecordingSink sink;
    EXPECT_EQ(zlRunCommandLine({"-open=short.txt"}, sink), zlRUN_OK);
    EXPECT_EQ(sink.calls, QStringList({"save r.txt"}));
}

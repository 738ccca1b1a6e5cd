// The command-line runner against a recording sink: which commands run with which file names,
// the name carried between arguments and lines, files that are no command files, and the exit
// codes.
#include "mainwindow/command_runner.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QMap>

#include <memory>

namespace
{

class RecordingSink : public zlCommandSink
{
  public:
    std::unique_ptr<QIODevice> openCommandFile(const QString& name) override
    {
        calls << QStringLiteral("open ") + name;
        if (!files.contains(name))
            return nullptr;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(files.value(name));
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    bool runCommand(zlCommandKey key, const QString& fileName) override
    {
        static const char* const names[] = {"load ", "install ", "save "};
        calls << QLatin1String(names[key]) + fileName;
        return !failing.contains(fileName);
    }
    void report(const QString& text) override { reports << text; }

    QMap<QString, QByteArray> files;
    QStringList failing; // file names whose command fails
    QStringList calls;
    QStringList reports;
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
         {"open cmd.txt", "load proj.zlt", "install fast.dat", "save out.txt"},
         0,
         {}},
        {"-open alone tries the empty name and ends the run",
         {"-open", "-open=cmd.txt"},
         {{"cmd.txt", cmd}},
         {"open "},
         2,
         {"Cannot open command file "}},
        {"a name carried from an earlier argument",
         {"x=cmd.txt", "-open"},
         {{"cmd.txt", "-save=r.txt"}},
         {"open cmd.txt", "save r.txt"},
         0,
         {}},
        {"-open=a=b keeps the current name",
         {"x=cmd.txt", "-open=a=b"},
         {{"cmd.txt", "-save=r.txt\n"}},
         {"open cmd.txt", "save r.txt"},
         0,
         {}},
        {"argument keys are exact: case and blanks count",
         {"-OPEN=cmd.txt", "-open =cmd.txt", "plain=cmd.txt"},
         {{"cmd.txt", cmd}},
         {},
         1,
         {"Unknown command -OPEN in argument 1", "Unknown command -open  in argument 2",
          "Argument 3 (plain=cmd.txt) ignored: " + kTakes}},
        {"two files run one after the other",
         {"-open=a.txt", "-open=b.txt"},
         {{"a.txt", "-load=1.zlt\n-save=1.txt\n"}, {"b.txt", "-load=2.zlt\n"}},
         {"open a.txt", "load 1.zlt", "save 1.txt", "open b.txt", "load 2.zlt"},
         0,
         {}},
        {"a missing second file ends the run after the first",
         {"-open=a.txt", "-open=missing.txt", "-open=a.txt"},
         {{"a.txt", "-load=1.zlt\n"}},
         {"open a.txt", "load 1.zlt", "open missing.txt"},
         2,
         {"Cannot open command file missing.txt"}},
        {"blanks around = make the key unknown but still set the name",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load = proj.zlt\n-save\n"}},
         {"open cmd.txt"},
         1,
         {"Unknown command -load  at line 1 of cmd.txt", "Unknown command -save\\n at line 2 of cmd.txt"}},
        {"the value of a line with an unknown key is the name of the next command",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load = proj.zlt\n-load=a=b\n"}},
         {"open cmd.txt", "load proj.zlt"},
         1,
         {"Unknown command -load  at line 1 of cmd.txt"}},
        {"-load=a=b opens the previous name",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load=first.zlt\n-load=a=b\n"}},
         {"open cmd.txt", "load first.zlt", "load first.zlt"},
         0,
         {}},
        {"a last line -save without terminator saves to the current name",
         {"-open=cmd.txt"},
         {{"cmd.txt", "-load=p.zlt\n-save"}},
         {"open cmd.txt", "load p.zlt", "save p.zlt"},
         0,
         {}},
        {"a NUL byte ends the line",
         {"-open=cmd.txt"},
         {{"cmd.txt", QByteArray("-load=p.zlt\0-save=x\n", 20)}},
         {"open cmd.txt", "load p.zlt"},
         0,
         {}},
        {"comments and empty lines stay silent; other dashes are reported",
         {"-open=cmd.txt"},
         {{"cmd.txt", "# comment = x\n\n; -load=q\n-lod=p.zlt\n-install=f.dat\n"}},
         {"open cmd.txt", "install f.dat"},
         1,
         {"Unknown command -lod at line 4 of cmd.txt"}},
        {"an empty command file does nothing", {"-open=cmd.txt"}, {{"cmd.txt", ""}}, {"open cmd.txt"}, 0, {}},
        {"comments and blank lines alone: a command file that does nothing",
         {"-open=cmd.txt"},
         {{"cmd.txt", "# nothing to do\r\n\r\n  ; nor here\n \t\n"}},
         {"open cmd.txt"},
         0,
         {}},
        // A file with words but no command is named with what a command file holds; the run ends.
        {"a project file is no command file",
         {"-open=example.zlt", "-open=cmd.txt"},
         {{"example.zlt", "NumParts 2 Plate0 plate0.stl Plate1 plate1.stl\r\nDispCalc = Absolute\r\n"},
          {"cmd.txt", cmd}},
         {"open example.zlt"},
         2,
         {"Not a command file: example.zlt (a command file holds lines " + kLines + ")"}},
        {"a fastening file after a command file",
         {"-open=cmd.txt", "-open=holes.slv"},
         {{"cmd.txt", "-save=r.txt\n"}, {"holes.slv", "1 3 \r\n"}},
         {"open cmd.txt", "save r.txt", "open holes.slv"},
         2,
         {"Not a command file: holes.slv (a command file holds lines " + kLines + ")"}},
        {"bytes of a binary file, a NUL first on each line",
         {"-open=rigidity.bnr"},
         {{"rigidity.bnr", QByteArray("\0\0\0\x02\n\0-load=x\n", 14)}},
         {"open rigidity.bnr"},
         2,
         {"Not a command file: rigidity.bnr (a command file holds lines " + kLines + ")"}},
        {"unknown commands alone are reported as such",
         {"-open=cmd.txt"},
         {{"cmd.txt", "NumParts 2\n-lod=p.zlt\n"}},
         {"open cmd.txt"},
         1,
         {"Unknown command -lod at line 2 of cmd.txt"}},
        // Arguments that do nothing are named with what the program takes; they fail nothing.
        {"a project file given as the argument is named, nothing is opened",
         {"proj.zlt"},
         {},
         {},
         0,
         {"Argument 1 (proj.zlt) ignored: " + kTakes}},
        {"a name no -open uses is named; so is one that an -open with its own name passes over",
         {"x=a.txt", "-open=cmd.txt", "y=b.txt"},
         {{"cmd.txt", "-save=r.txt"}},
         {"open cmd.txt", "save r.txt"},
         0,
         {"Argument 1 (x=a.txt) ignored: " + kTakes, "Argument 3 (y=b.txt) ignored: " + kTakes}},
        {"words after a command file are named where they stand",
         {"-open=cmd.txt", "now", "x=cmd.txt", "-open"},
         {{"cmd.txt", "-save=r.txt"}},
         {"open cmd.txt", "save r.txt", "open cmd.txt", "save r.txt"},
         0,
         {"Argument 2 (now) ignored: " + kTakes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        sink.files = c.files;
        EXPECT_EQ(zlRunCommandLine(c.arguments, sink), c.expectedCode);
        EXPECT_EQ(sink.calls, c.expectedCalls);
        EXPECT_EQ(sink.reports, c.expectedReports);
    }
}

TEST(CommandRunner, FailedCommandGivesOneAndTheRunGoesOn)
{
    RecordingSink sink;
    sink.files["cmd.txt"] = "-load=bad.zlt\n-save=out.txt\n";
    sink.failing << "bad.zlt";
    EXPECT_EQ(zlRunCommandLine({"-open=cmd.txt"}, sink), zlRUN_COMMAND_FAILED);
    EXPECT_EQ(sink.calls, QStringList({"open cmd.txt", "load bad.zlt", "save out.txt"}));

    // An earlier failure does not hide a missing file: that still ends the run with 2.
    RecordingSink second;
    second.files["cmd.txt"] = "-load=bad.zlt\n";
    second.failing << "bad.zlt";
    EXPECT_EQ(zlRunCommandLine({"-open=cmd.txt", "-open=none.txt"}, second), zlRUN_NO_COMMAND_FILE);
}

TEST(CommandRunner, ValuesBeyondAsciiKeepTheirCharacters)
{
    RecordingSink sink;
    sink.files["cmd.txt"] = "-load=" + QFile::encodeName(QString::fromUtf8("Flügel.zlt")) + "\n";
    EXPECT_EQ(zlRunCommandLine({"-open=cmd.txt"}, sink), 0);
    EXPECT_EQ(sink.calls.value(1), QString::fromUtf8("load Flügel.zlt"));
}

TEST(CommandRunner, DefaultSinkOpensRealFilesAndRefusesMissingOnes)
{
    struct FileSink : zlCommandSink {
        bool runCommand(zlCommandKey, const QString& name) override
        {
            names << name;
            return true;
        }
        void report(const QString& text) override { reports << text; }
        QStringList names;
        QStringList reports;
    } sink;
    QFile file("cmd_real.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-load=  spaced name.zlt  \r\n");
    file.close();
    EXPECT_EQ(zlRunCommandLine({"-open=cmd_real.txt"}, sink), 0);
    EXPECT_EQ(sink.names, QStringList({"spaced name.zlt"}));
    EXPECT_EQ(zlRunCommandLine({"-open=no_such_file.txt"}, sink), 2);
    EXPECT_EQ(zlRunCommandLine({"-open=."}, sink), 2); // a folder is no command file
    EXPECT_EQ(sink.reports,
              QStringList({"Cannot open command file no_such_file.txt", "Cannot open command file ."}));
}

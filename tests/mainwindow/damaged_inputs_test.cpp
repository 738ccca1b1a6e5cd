// A batch run on a project one of whose files was damaged (a number that is not finite, a file cut
// short or emptied, junk with a zero byte): the run fails and says which file, line and field,
// where it used to compute other numbers and exit 0.
#include "program_run.h"
#include "qt_print.h"
#include "test_files.h"

#include "examples/example_project.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace
{

zlExampleOptions tenByTen()
{
    zlExampleOptions o;
    o.gridSize = 10;
    o.installFasteners = false;
    return o;
}

// The bytes with line number (from 1) replaced by the line; lines end with CR LF.
QByteArray withLine(const QByteArray& bytes, int number, const QByteArray& line)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines[number - 1] = line + '\r';
    return lines.join('\n');
}

// The same line with its token at position k (from 0, cut at blanks) replaced.
QByteArray withToken(const QByteArray& bytes, int number, int k, const QByteArray& token)
{
    QList<QByteArray> tokens = bytes.split('\n').at(number - 1).trimmed().split(' ');
    tokens.removeAll(QByteArray());
    tokens[k] = token;
    return withLine(bytes, number, tokens.join(' '));
}

// The words on the nodes the initial gaps of the cut file leave out: the example pairs node i of
// plate 0 with node 100 + i of plate 1, one row each after three header lines.
QString cutGapWords(const QByteArray& cut)
{
    int rows = 0;
    for (const QByteArray& line : cut.split('\n'))
        rows += line.simplified().split(' ').size() == 3 && !line.contains("Id") ? 1 : 0;
    return QStringLiteral(
               "%1 of the 200 nodes of the net are in no row of it, the first the node %2 of the part 0; "
               "the file may be cut short")
        .arg(2 * (100 - rows))
        .arg(rows + 1);
}

struct Spoiled {
    const char* what;
    const char* file;
    std::function<QByteArray(const QByteArray&)> spoil;
    // The words the run must say, "@" for the file's path; empty: the run succeeds.
    std::function<QString(const QByteArray&)> words;
};

QString fixed(const char* words)
{
    return QString::fromLatin1(words);
}

} // namespace

TEST(DamagedInputs, TheBatchRunFailsNamingTheFileTheLineAndTheField)
{
    const Spoiled rows[] = {
        {"nothing spoiled", "example.zlt", [](const QByteArray& b) { return b; },
         [](const QByteArray&) { return QString(); }},
        {"nan as a coordinate of the net", "example_netstruct0.txt",
         [](const QByteArray& b) { return withToken(b, 5, 1, "nan"); },
         [](const QByteArray&) { return fixed("line 5 of @, field X: \"nan\" is not a finite number"); }},
        {"inf as a coordinate of the net", "example_netstruct0.txt",
         [](const QByteArray& b) { return withToken(b, 5, 1, "inf"); },
         [](const QByteArray&) { return fixed("line 5 of @, field X: \"inf\" is not a finite number"); }},
        {"1e999 as a coordinate of the net", "example_netstruct0.txt",
         [](const QByteArray& b) { return withToken(b, 5, 1, "1e999"); },
         [](const QByteArray&) {
             return fixed("line 5 of @, field X: \"1e999\" is beyond the range of a float");
         }},
        {"nan as an initial gap", "example_initgap0.dat",
         [](const QByteArray& b) { return withToken(b, 4, 2, "nan"); },
         [](const QByteArray&) { return fixed("line 4 of @, field gap: \"nan\" is not a finite number"); }},
        {"the initial gaps cut to 500 bytes", "example_initgap0.dat",
         [](const QByteArray& b) { return b.left(500); },
         [](const QByteArray& b) { return cutGapWords(b.left(500)); }},
        {"the fastening map emptied", "example_fastmap.dat", [](const QByteArray&) { return QByteArray(); },
         [](const QByteArray&) { return fixed("@: it is empty"); }},
        {"the fastening map junk with a zero byte after its first line", "example_fastmap.dat",
         [](const QByteArray& b) {
             QByteArray junk = b.left(b.indexOf('\n') + 1) + '\0';
             for (int k = 0; junk.size() < b.size(); ++k)
                 junk += char((k * 37 + 11) & 0xff);
             return junk;
         },
         [](const QByteArray&) { return fixed("line 2 of @ holds a zero byte: it is no text"); }},
        {"nan as the position of an installed fixture", "example_fixinst.dat",
         [](const QByteArray&) {
             return QByteArray(
                 "numFixtures=1\r\ntype=FASTENER\r\nname=ExampleFastener\r\nnormal=0, 0, 1\r\n"
                 "pivotPosition=nan, nan, nan\r\nnumParts=0\r\nforce=0, 0, 1000\r\npressure=0\r\n"
                 "thickness=0\r\nlength=5\r\ndiameter=3.2\r\nholeIndex=-1\r\n");
         },
         [](const QByteArray&) {
             return fixed("line 5 of @, field pivotPosition: \"nan\" is not a finite number");
         }},
        {"nan as a quad tolerance of the project file", "example.zlt",
         [](const QByteArray& b) {
             return QByteArray(b).replace("QuadTolerance = 10 10 1", "QuadTolerance = 10 nan 1");
         },
         [](const QByteArray&) {
             return fixed("line 20 of @, field QuadTolerance: \"nan\" is not a finite number");
         }},
        {"nan as the diameter of a fastener-hole link", "example_fastHole.dat",
         [](const QByteArray& b) {
             return QByteArray(b).replace("3.2   ExampleFastener", "nan   ExampleFastener");
         },
         [](const QByteArray&) {
             return fixed("line 3 of @, field Hole diameter: \"nan\" is not a finite number");
         }},
        {"inf as the force of the fastening library", "fixlib.dat",
         [](const QByteArray& b) { return QByteArray(b).replace("force=0, 0, 1000", "force=0, 0, inf"); },
         [](const QByteArray&) { return fixed("line 7 of @, field force: \"inf\" is not a finite number"); }},
    };
    for (const Spoiled& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath("project");
        ASSERT_TRUE(zlWriteExampleProject(tenByTen(), folder));
        const QString file = folder + '/' + row.file;
        const QByteArray bytes = zlReadFileBytes(file);
        ASSERT_FALSE(bytes.isEmpty());
        zlWriteFileBytes(file, row.spoil(bytes));
        zlWriteFileBytes(
            dir.filePath("cmd.txt"),
            ("-load=" + zlExampleProjectPath(tenByTen(), folder) + "\r\n-save=out.dat\r\n").toLocal8Bit());
        const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir.path());
        const QString words = row.words(bytes).replace('@', file);
        if (words.isEmpty()) {
            EXPECT_EQ(run.code, 0) << run.errors.toStdString();
            EXPECT_FALSE(zlReadFileBytes(dir.filePath("out.dat")).isEmpty());
            continue;
        }
        EXPECT_EQ(run.code, 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(words))
            << run.errors.toStdString() << "\nwanted: " << words.toStdString();
    }
}

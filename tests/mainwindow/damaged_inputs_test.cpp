// A batch run on a project one of whose files was damaged (a number that is not finite, a file cut
// short or emptied, junk with a zero byte): the run fails and says which file, line and field,
// where it used to compute other numbers and exit 0.
#include "program_run.h"
#include "qt_print.h"
#include "test_files.h"

#include "examples/example_project.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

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

// A batch run that loads the example of the options, the row's file spoiled, and saves its
// tables: how it ended and what it said, with the file's path and its whole bytes.
struct SpoiledRun {
    zlProgramRun run;
    QString file;
    QByteArray whole;
};

SpoiledRun runSpoiled(const QTemporaryDir& dir, const zlExampleOptions& o, const Spoiled& row)
{
    SpoiledRun out;
    const QString folder = dir.filePath("project");
    if (!zlWriteExampleProject(o, folder)) {
        ADD_FAILURE() << "the example is not written";
        return out;
    }
    out.file = folder + '/' + row.file;
    out.whole = zlReadFileBytes(out.file);
    EXPECT_FALSE(out.whole.isEmpty());
    zlWriteFileBytes(out.file, row.spoil(out.whole));
    zlWriteFileBytes(dir.filePath("cmd.txt"),
                     ("-load=" + zlExampleProjectPath(o, folder) + "\r\n-save=out.dat\r\n").toLocal8Bit());
    out.run = zlRunProgram({"-open=cmd.txt"}, dir.path());
    return out;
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
        const SpoiledRun spoilt = runSpoiled(dir, tenByTen(), row);
        const zlProgramRun& run = spoilt.run;
        const QString words = row.words(spoilt.whole).replace('@', "\"" + spoilt.file + "\"");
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

namespace
{

// How a file of a batch run is spoiled, as a copy, a disk or a received project spoils one.
enum Spoiling { kNan, kInf, kOverflow, kCutAtHalf, kEmptied, kJunkWithZero, kJunkWithoutZero };

const char* const kSpoilingNames[] = {
    "nan", "inf", "1e999", "cut at half", "emptied", "junk with a zero byte", "junk without a zero byte"};

// Which input of the run the file is: one the project names, the file of an -install line or the
// command file itself.
enum Role { kProjectFile, kInstallFile, kCommandFile };

struct BatchInput {
    const char* name;
    Role role;
    // A binary file: its numbers are spoiled as their bytes (a float or double at valueAt).
    int valueBytes = 0;
    std::function<int(const QByteArray&)> valueAt = nullptr;
    // A list with no count and no end mark (a hole list): cut between two entries it is a shorter
    // list, which nothing can tell from one written so.
    bool cutIsShorter = false;
};

// The text with every number of its middle numbered line replaced by the word.
QByteArray withNumberWord(const QByteArray& bytes, const QByteArray& word)
{
    static const QRegularExpression number(
        QStringLiteral("(?<![\\w.])[-+]?\\d+(?:\\.\\d*)?(?:[eE][-+]?\\d+)?(?![\\w.])"));
    QList<QByteArray> lines = bytes.split('\n');
    QList<int> numbered;
    for (int k = 0; k < lines.size(); ++k)
        if (number.match(QString::fromLatin1(lines.at(k))).hasMatch())
            numbered << k;
    if (numbered.isEmpty())
        return QByteArray();
    const int k = numbered.at(numbered.size() / 2);
    lines[k] = QString::fromLatin1(lines.at(k)).replace(number, QString::fromLatin1(word)).toLatin1();
    return lines.join('\n');
}

// The bytes of a binary file with the value at the offset made the float or double.
QByteArray withValue(QByteArray bytes, int at, int width, double value)
{
    if (width == 4) {
        const float f = float(value);
        std::memcpy(bytes.data() + at, &f, 4);
    } else {
        std::memcpy(bytes.data() + at, &value, 8);
    }
    return bytes;
}

// Junk of the file's length (64 bytes at least) after its first line; with or without zero bytes.
QByteArray junkFor(const QByteArray& bytes, bool zero)
{
    QByteArray junk = bytes.left(bytes.indexOf('\n') + 1);
    for (int k = 0; junk.size() < std::max<int>(bytes.size(), 64); ++k) {
        const char c = char((k * 37 + 11) & 0xff);
        junk += zero || c != '\0' ? c : 'x';
    }
    if (zero && !junk.contains('\0'))
        junk[junk.size() / 2] = '\0';
    return junk;
}

// The spoiled bytes; empty with ok false where the spoiling does not apply (no number to spoil).
QByteArray spoiled(const BatchInput& input, const QByteArray& bytes, Spoiling how, bool& applies)
{
    applies = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    switch (how) {
    case kNan:
    case kInf:
    case kOverflow: {
        if (input.valueBytes > 0) {
            applies = how != kOverflow;
            return withValue(bytes, input.valueAt(bytes), input.valueBytes, how == kNan ? nan : inf);
        }
        const QByteArray text = withNumberWord(bytes, how == kNan ? "nan" : how == kInf ? "inf" : "1e999");
        applies = !text.isEmpty();
        return text;
    }
    case kCutAtHalf:
        applies = !input.cutIsShorter;
        return bytes.left(bytes.size() / 2);
    case kEmptied:
        return QByteArray();
    case kJunkWithZero:
        return junkFor(bytes, true);
    case kJunkWithoutZero:
        return junkFor(bytes, false);
    }
    return bytes;
}

// The three tables of a -save, side by side; empty where one is missing.
QByteArray savedTables(const QString& folder)
{
    QByteArray all;
    for (const char* name : {"out.dat", "out_allGaps.dat", "out_allNodes.dat"})
        all += QByteArray(name) + ":\n" + zlReadFileBytes(folder + '/' + name);
    return all;
}

void PrintTo(const BatchInput& input, std::ostream* out)
{
    *out << input.name;
}

class SpoiledBatchInput : public testing::TestWithParam<BatchInput>
{
};

// A project of 10 x 10 nodes with its fasteners, rewritten in the folder; the install inputs of
// its -install lines beside it.
void writeRunFolder(const QString& dir)
{
    zlExampleOptions o;
    o.gridSize = 10;
    QDir(dir + "/project").removeRecursively();
    ASSERT_TRUE(zlWriteExampleProject(o, dir + "/project"));
    for (const char* name : {"out.dat", "out_allGaps.dat", "out_allNodes.dat"})
        QFile::remove(dir + '/' + name);
    // The fixtures the example installs and a hole list of four of its holes.
    zlWriteFileBytes(dir + "/fasteners.dat", zlReadFileBytes(dir + "/project/example_fixinst.dat"));
    zlWriteFileBytes(dir + "/holes.slv", "0 1 2 3 ");
    o.installFasteners = false;
    ASSERT_TRUE(zlWriteExampleProject(o, dir + "/bare"));
}

QByteArray commandsFor(const QString& dir, Role role, const char* name)
{
    if (role != kInstallFile)
        return ("-load=" + dir + "/project/example.zlt\r\n-save=out.dat\r\n").toLocal8Bit();
    return ("-load=" + dir + "/bare/example.zlt\r\n-install=" + dir + '/' + name + "\r\n-save=out.dat\r\n")
        .toLocal8Bit();
}

} // namespace

// Every file a batch run reads, spoiled every way: the run fails naming the file, or it computes
// what it computes with the file whole; never other numbers with exit 0.
TEST_P(SpoiledBatchInput, FailsNamingTheFileOrGivesTheResultsOfTheWholeFile)
{
    const BatchInput& input = GetParam();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString dir = temp.path();
    const QString file = input.role == kProjectFile ? dir + "/project/" + input.name : dir + '/' + input.name;
    writeRunFolder(dir);
    zlWriteFileBytes(dir + "/cmd.txt", commandsFor(dir, input.role, input.name));
    const zlProgramRun whole = zlRunProgram({"-open=cmd.txt"}, dir);
    ASSERT_EQ(whole.code, 0) << whole.errors.toStdString();
    const QByteArray wholeTables = savedTables(dir);
    const QByteArray bytes = zlReadFileBytes(file);
    ASSERT_FALSE(bytes.isEmpty());
    for (int how = kNan; how <= kJunkWithoutZero; ++how) {
        SCOPED_TRACE(kSpoilingNames[how]);
        bool applies = true;
        const QByteArray spoilt = spoiled(input, bytes, Spoiling(how), applies);
        if (!applies)
            continue;
        writeRunFolder(dir);
        zlWriteFileBytes(dir + "/cmd.txt", commandsFor(dir, input.role, input.name));
        zlWriteFileBytes(file, spoilt);
        const zlProgramRun run = zlRunProgram({"-open=cmd.txt"}, dir);
        ASSERT_GE(run.code, 0) << "the run did not end or crashed";
        if (run.code == 0) {
            EXPECT_TRUE(savedTables(dir) == wholeTables)
                << "exit 0 with other results; said: " << run.errors.toStdString();
            continue;
        }
        // A command file cut inside a command runs it as it stands: that command fails, naming
        // what it was given.
        if (input.role != kCommandFile || how != kCutAtHalf)
            EXPECT_TRUE(run.errors.contains(QFileInfo(file).fileName()))
                << "exit " << run.code << " without naming the file: " << run.errors.toStdString();
        else
            EXPECT_EQ(run.code, 1) << run.errors.toStdString();
    }
}

namespace
{

// A float of the middle facet of a binary STL file: the x of its first corner.
int stlCornerX(const QByteArray& bytes)
{
    const int facets = (bytes.size() - 84) / 50;
    return 84 + 50 * (facets / 2) + 12;
}

// The middle diagonal entry of a square rigidity matrix of doubles after its 8 bytes of header.
int matrixMiddle(const QByteArray& bytes)
{
    const int n = int(std::lround(std::sqrt((bytes.size() - 8) / 8.0)));
    return 8 + 8 * ((n / 2) * n + n / 2);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryInput, SpoiledBatchInput,
                         testing::Values(BatchInput{"example.zlt", kProjectFile},
                                         BatchInput{"example_netstruct0.txt", kProjectFile},
                                         BatchInput{"example_initgap0.dat", kProjectFile},
                                         BatchInput{"example_fastmap.dat", kProjectFile},
                                         BatchInput{"example_fixinst.dat", kProjectFile},
                                         BatchInput{"example_fastHole.dat", kProjectFile},
                                         BatchInput{"fixlib.dat", kProjectFile},
                                         BatchInput{"plate0.stl", kProjectFile, 4, stlCornerX},
                                         BatchInput{"rigidity_part0.bnr", kProjectFile, 8, matrixMiddle},
                                         BatchInput{"fasteners.dat", kInstallFile},
                                         BatchInput{"holes.slv", kInstallFile, 0, nullptr, true},
                                         BatchInput{"cmd.txt", kCommandFile}),
                         [](const testing::TestParamInfo<BatchInput>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// The monitor matrix of a project spoiled every way a copy, a disk or a sender spoils a file: the
// batch run fails (exit 1) and names it with its reader's words, where it used to open the project
// with one monitor point or none and exit 0 without a word.
TEST(DamagedInputs, ASpoiledMonitorMatrixFailsTheBatchRunNamingItsWords)
{
    zlExampleOptions o = tenByTen();
    o.monitor = true;
    // The 51st coefficient line of the second point (nodes of 10 x 10), where a value is spoiled.
    const auto coefficientLine = [](const QByteArray& bytes) {
        return bytes.split('\n').indexOf("name = Plate1Centre\r") + 1 + 2 + 51;
    };
    const auto spoilCoefficient = [&](const char* word) {
        return [=](const QByteArray& b) {
            return withLine(b, coefficientLine(b), QByteArray("0 0 ") + word + " 0 0 0 0 0 0 0 0 0");
        };
    };
    const auto wordsAt = [&](const char* words) {
        return [=](const QByteArray& b) { return QString::fromLatin1(words).arg(coefficientLine(b)); };
    };
    const Spoiled rows[] = {
        {"nan", "example_monitor0.txt", spoilCoefficient("nan"),
         wordsAt("line %1 of @, field coefficient: \"nan\" is not a finite number")},
        {"inf", "example_monitor0.txt", spoilCoefficient("inf"),
         wordsAt("line %1 of @, field coefficient: \"inf\" is not a finite number")},
        {"1e999", "example_monitor0.txt", spoilCoefficient("1e999"),
         wordsAt("line %1 of @, field coefficient: \"1e999\" is beyond the range of a float")},
        // Cut inside a line of the first point's coefficients.
        {"cut", "example_monitor0.txt", [](const QByteArray& b) { return b.left(b.size() / 3); },
         [](const QByteArray& b) {
             return QStringLiteral("line %1 of @: the file ends before its field coefficient")
                 .arg(b.left(b.size() / 3).count('\n') + 1);
         }},
        {"emptied", "example_monitor0.txt", [](const QByteArray&) { return QByteArray(); },
         [](const QByteArray&) {
             return fixed("line 1 of @: the file ends before its field CalcNetNumNodes");
         }},
        {"junk after its first line", "example_monitor0.txt",
         [](const QByteArray& b) {
             QByteArray junk = b.left(b.indexOf('\n') + 1);
             for (int k = 0; junk.size() < b.size(); ++k)
                 junk += "#%&"[k % 3];
             return junk;
         },
         [](const QByteArray&) {
             return fixed(
                 "line 2 of @: the key numDOF is missing: \"#%&#%&#%&#%&#%&#%&#%&#%&#%&#%&#\" stands in its "
                 "place");
         }},
    };
    for (const Spoiled& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const SpoiledRun spoilt = runSpoiled(dir, o, row);
        const zlProgramRun& run = spoilt.run;
        EXPECT_EQ(run.code, 1) << run.errors.toStdString();
        const QString words =
            "\"" + spoilt.file + "\": " + row.words(spoilt.whole).replace('@', "\"" + spoilt.file + "\"");
        EXPECT_TRUE(run.errors.contains("Inputs not read: ")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(words))
            << run.errors.toStdString() << "\nwanted: " << words.toStdString();
    }
}

namespace
{

// The text of every program log of the runs in the folder (HOME of the run).
QByteArray programLogs(const QString& home)
{
    QByteArray all;
    for (const QFileInfo& log : QDir(home + "/zelt").entryInfoList({"zelt_simulator_*.log"}))
        all += zlReadFileBytes(log.filePath());
    return all;
}

} // namespace

// A monitor matrix whose last line has no line end holds every coefficient its order counts: the
// batch load reads it and exits 0 with the results of the whole file, where it used to fail
// naming the matrix as cut.
TEST(DamagedInputs, AMonitorMatrixWithoutItsFinalLineEndLoadsInTheBatchRun)
{
    zlExampleOptions o = tenByTen();
    o.monitor = true;
    QTemporaryDir whole;
    const SpoiledRun asWritten = runSpoiled(
        whole, o, {"whole", "example_monitor0.txt", [](const QByteArray& b) { return b; }, nullptr});
    ASSERT_EQ(asWritten.run.code, 0) << asWritten.run.errors.toStdString();
    QTemporaryDir dir;
    const SpoiledRun spoilt = runSpoiled(dir, o,
                                         {"no final line end", "example_monitor0.txt",
                                          [](const QByteArray& b) { return b.chopped(2); }, nullptr});
    ASSERT_TRUE(spoilt.whole.endsWith("\r\n"));
    EXPECT_EQ(spoilt.run.code, 0) << spoilt.run.errors.toStdString();
    EXPECT_FALSE(spoilt.run.errors.contains("Inputs not read")) << spoilt.run.errors.toStdString();
    EXPECT_EQ(savedTables(dir.path()), savedTables(whole.path()));
}

// A 3D project that lists flexibility files of the 1D blocks beside its 3D rigidity blocks: each
// 3D block is inverted from its rigidity with the log line that says so, nothing is named as an
// input not read, and the batch load exits 0 with the results of the project without those lines.
TEST(DamagedInputs, A3DProjectWith1DFlexibilityFilesLoadsInTheBatchRunWithTheLogLine)
{
    zlExampleOptions o;
    o.threeD = true;
    o.installFasteners = true;
    QTemporaryDir plain;
    const SpoiledRun without =
        runSpoiled(plain, o, {"without", "example.zlt", [](const QByteArray& b) { return b; }, nullptr});
    ASSERT_EQ(without.run.code, 0) << without.run.errors.toStdString();
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    const int n = o.gridSize * o.gridSize; // the order of a 1D block: one per node of a plate
    // The 1D flexibility files hold the inverses of the 1D blocks that the run without them made
    // (its caches), so that the 1D problems read what they would make.
    const auto flexibilityOf = [&](int part) {
        const QByteArray inverse = zlReadFileBytes(plain.filePath("project/calc_tmp/flex%1_0").arg(part));
        EXPECT_EQ(inverse.size(), 8 * n * n);
        QByteArray file(8, '\0');
        const qint32 header[2] = {n, n};
        std::memcpy(file.data(), header, 8);
        return file + inverse;
    };
    const QByteArray flex0 = flexibilityOf(0);
    const QByteArray flex1 = flexibilityOf(1);
    const SpoiledRun listed =
        runSpoiled(dir, o,
                   {"1D flexibility files", "example.zlt",
                    [&](const QByteArray& b) {
                        zlWriteFileBytes(folder + "/flex_part0.bnr", flex0);
                        zlWriteFileBytes(folder + "/flex_part1.bnr", flex1);
                        QByteArray project = b;
                        const QByteArray last = "RigidityMatrix2 = rigidity_part1_3D.bnr\r\n";
                        project.insert(project.indexOf(last) + last.size(),
                                       "NetFlex1 = flex_part0.bnr\r\nNetFlex2 = flex_part1.bnr\r\n");
                        return project;
                    },
                    nullptr});
    EXPECT_EQ(listed.run.code, 0) << listed.run.errors.toStdString();
    EXPECT_FALSE(listed.run.errors.contains("Inputs not read")) << listed.run.errors.toStdString();
    const QByteArray log = programLogs(dir.path());
    for (const char* name : {"/flex_part0.bnr", "/flex_part1.bnr"})
        EXPECT_TRUE(log.contains("File " + (folder + name).toLocal8Bit() +
                                 "\r\n contains not correct flexibility matrix, rigidity matrix is inversed"))
            << name << "\n"
            << log.constData();
    EXPECT_EQ(savedTables(dir.path()), savedTables(plain.path()));
}

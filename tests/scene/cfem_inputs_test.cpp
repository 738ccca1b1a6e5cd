// The exchange folder's inputs (its definition, points, mesh and the mesh's includes) and the
// fastener map read bounded: a pipe, device, folder, too large a file or too long a line never
// holds up the read, and the user is told the file and the true reason, once.
#include "child_process.h"
#include "examples/example_project.h"
#include "export_scene.h"
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "foundation/message_tables.h"
#include "odd_inputs.h"
#include "open_with_library.h"
#include "qt_print.h"
#include "square_shell_deck.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <unistd.h>

namespace
{

const zlOddInput kOddKinds[] = {zlODD_PIPE, zlODD_DEVICE, zlODD_FOLDER, zlODD_SPARSE, zlODD_LONG_LINE};

const QByteArray kMesh = zlSquareShellDeck() + "INCLUDE 'MPC_set.bdf'\n";

// Runs the body in a child that an alarm ends should it wait for ever; the child writes what the
// body answers to the file. The status of the child: 0, or 128 plus the signal that ended it.
int runGuarded(const QString& result, const std::function<QString()>& body)
{
    return zlRunInChild([&]() {
        ::alarm(30);
        zlWriteFileBytes(result, body().toUtf8());
        return 0;
    });
}

// The exchange folder of the scene's project: its definition, the mesh and its include, the
// master deck and the points file; its path.
QString writeExchangeFolder(const QString& project, const QByteArray& points)
{
    const QString cfem = project + "/cfem";
    EXPECT_TRUE(QDir().mkpath(cfem));
    zlWriteFileBytes(cfem + "/cfem.dat", "BDF = master.bdf\r\nINTERPOLATE = mesh.bdf\r\n"
                                         "POINTS = points.txt\r\nOUT = out.txt\r\n");
    zlWriteFileBytes(cfem + "/mesh.bdf", kMesh);
    zlWriteFileBytes(cfem + "/MPC_set.bdf", "MPC     7       101     1       1.0     102     1       -1.0\n");
    zlWriteFileBytes(cfem + "/master.bdf", "SOL 101\nCEND\nBEGIN BULK\nINCLUDE 'mesh.bdf'\nENDDATA\n");
    zlWriteFileBytes(cfem + "/points.txt", points);
    return cfem;
}

QString shown(const zlScriptedHost& host)
{
    QStringList lines;
    for (const zlScriptedHost::Entry& e : host.messages)
        lines << e.title + " / " + e.text;
    return lines.join('\n');
}

} // namespace

TEST(CfemInputs, AnInputOfTheExchangeFolderThatCannotBeReadIsNamedWithItsReason)
{
    const zlInputLimitsScope limits(4096, 1 << 20);
    const struct {
        const char* input;
        int returned;   // what the read answers: -1 nothing to report, 0 the first point is off the mesh
        bool modelKept; // the exchange model is made
        int pointsKept; // the points read
    } cases[] = {
        {"cfem.dat", -1, false, 0},
        {"points.txt", -1, true, 0},
        {"mesh.bdf", 0, true, 2},
        {"MPC_set.bdf", 0, true, 2},
    };
    for (const auto& c : cases) {
        for (const zlOddInput kind : kOddKinds) {
            SCOPED_TRACE(std::string(c.input) + " " + std::to_string(kind));
            zlExportScene s;
            const QString cfem = writeExchangeFolder(s.dir.path(), "P1 0 0 1\r\nP2 5 0 1\r\n");
            const QString odd = cfem + "/" + c.input;
            ASSERT_TRUE(zlMakeOddInput(kind, odd));
            const QString result = s.dir.path() + "/result.txt";
            const int status = runGuarded(result, [&]() {
                const int returned = s.scene.readCfem(s.dir.path());
                const zlCfemModel* model = s.scene.cfemModel.get();
                return QString::number(returned) + ' ' + QString::number(model != nullptr) + ' ' +
                       QString::number(model && model->model() != nullptr) + ' ' +
                       QString::number(model ? int(model->inputPoints.size()) : 0) + '\n' + shown(s.host);
            });
            EXPECT_EQ(status, 0) << "the read did not end by itself (" << status << ")";
            if (status != 0) {
                zlRemoveOddInput(odd);
                continue;
            }
            const bool meshRead = QString(c.input) == "points.txt";
            EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(result)),
                      QString::number(c.returned) + ' ' + QString::number(c.modelKept) + ' ' +
                          QString::number(meshRead) + ' ' + QString::number(c.pointsKept) + '\n' +
                          "Read CFEM / The file \"" + odd +
                          "\" cannot be read: " + zlOddInputReason(kind, odd));
            zlRemoveOddInput(odd);
        }
    }
}

// A point of the exchange whose coordinate is no finite number refuses the points file, told with
// its line and field: none of its points is taken, where "nan" and a word used to pass as points.
TEST(CfemInputs, APointThatIsNoFiniteNumberRefusesThePointsFile)
{
    const struct {
        const char* points;
        const char* words; // "@" for the file
    } cases[] = {
        {"P1 0 0 1\r\nP2 5 nan 1\r\n", "line 2 of @, field y: \"nan\" is not a finite number"},
        {"P1 0 0 1, 1e999 0 1\r\n", "line 1 of @, field x: \"1e999\" is beyond the range of a float"},
        {"\r\nP1 0 0 1\r\nP2 5 0 z\r\n", "line 3 of @, field z: \"z\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        zlExportScene s;
        const QString cfem = writeExchangeFolder(s.dir.path(), c.points);
        s.scene.readCfem(s.dir.path());
        ASSERT_TRUE(s.scene.cfemModel);
        EXPECT_TRUE(s.scene.cfemModel->inputPoints.empty());
        const QString points = cfem + "/points.txt";
        EXPECT_EQ(shown(s.host), "Read CFEM / The file \"" + points + "\" cannot be read: " +
                                     QString(c.words).replace('@', "\"" + points + "\""));
    }
}

// The exchange's points file is read as the release before read it, or refused in words with
// none of its points taken: a last line without its line end is whole unless its entry is short
// of a point's fields; a file that gives no point (empty, or led by a comment) is told, where it
// used to give none without a word.
TEST(CfemInputs, EveryVariantOfThePointsFileIsReadOrRefusedInWords)
{
    const QByteArray text = "0 0 1\r\n5 0 1.5\r\n";
    const std::vector<zlV3d> both{zlV3d(0, 0, 1), zlV3d(5, 0, 1.5f)};
    const struct {
        const char* name;
        QByteArray text;
        std::vector<zlV3d> points;
        const char* words; // null: read; "@" for the file
    } cases[] = {
        {"whole", text, both, nullptr},
        {"no final line end", text.chopped(2), both, nullptr},
        {"LF", QByteArray(text).replace("\r\n", "\n"), both, nullptr},
        {"a final blank line", text + "\r\n", both, nullptr},
        {"cut inside its last number", text.chopped(3), {zlV3d(0, 0, 1), zlV3d(5, 0, 1)}, nullptr},
        {"cut a field short",
         text.chopped(6),
         {},
         "line 2 of @: it has no line end: the file ends inside it"},
        {"cut at a line end", text.left(7), {zlV3d(0, 0, 1)}, nullptr},
        {"a word", QByteArray(text).replace("5 0", "5 x"), {}, "line 2 of @, field y: \"x\" is not a number"},
        {"a D exponent",
         QByteArray(text).replace("1.5", "1.5D0"),
         {},
         "line 2 of @, field z: \"1.5D0\" is not a number: a D exponent is not read, an E exponent is"},
        {"a byte-order mark",
         "\xEF\xBB\xBF" + text,
         {},
         "line 1 of @, field x: \"\xEF\xBB\xBF"
         "0\" is not a number: the text starts with a byte-order mark (EF "
         "BB BF), which no 8-bit text holds"},
        {"a zero byte",
         QByteArray(text).replace("5 0", QByteArray("5\0 0", 4)),
         {},
         "line 2 of @ holds a zero byte: it is no text"},
        {"empty", "", {}, "@: it is empty"},
        {"a leading comment of three words",
         "# the points\r\n" + text,
         {},
         "line 1 of @, field x: \"#\" is not a number"},
        {"a leading comment of two words",
         "# points\r\n" + text,
         {},
         "line 1 of @: its first entry \"# points\" holds 2 fields, not a point's 3 (x y z) or 4 (name x y "
         "z): "
         "the file gives no point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlExportScene s;
        const QString cfem = writeExchangeFolder(s.dir.path(), c.text);
        s.scene.readCfem(s.dir.path());
        ASSERT_TRUE(s.scene.cfemModel);
        EXPECT_EQ(s.scene.cfemModel->inputPoints.size(), c.points.size());
        for (size_t k = 0; k < c.points.size() && k < s.scene.cfemModel->inputPoints.size(); ++k) {
            EXPECT_EQ(s.scene.cfemModel->inputPoints[k].x, c.points[k].x) << k;
            EXPECT_EQ(s.scene.cfemModel->inputPoints[k].z, c.points[k].z) << k;
        }
        const QString points = cfem + "/points.txt";
        const QStringList refusals = s.host.messageTexts("Read CFEM");
        EXPECT_EQ(refusals,
                  c.words ? QStringList({"The file \"" + points + "\" cannot be read: " +
                                         QString::fromLatin1(c.words).replace('@', "\"" + points + "\"")})
                          : QStringList());
    }
}

TEST(CfemInputs, AFasteningMapThatCannotBeReadFailsTheOpenWithItsReasonAndNoOtherBox)
{
    const zlInputLimitsScope limits(4096, 1 << 20);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    zlExampleOptions options;
    options.gridSize = 3;
    const QString folder = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(zlWriteExampleProject(options, folder));
    const QString path = zlExampleProjectPath(options, folder);
    const QString map = folder + "/example_fastmap.dat";
    ASSERT_TRUE(QFileInfo(map).isFile());
    // A missing map, then every odd kind.
    const int missing = -1;
    const int rows[] = {missing, zlODD_PIPE, zlODD_DEVICE, zlODD_FOLDER, zlODD_SPARSE, zlODD_LONG_LINE};
    for (const int row : rows) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(zlWriteExampleProject(options, folder));
        QString reason = QStringLiteral("no such file");
        if (row == missing) {
            ASSERT_TRUE(QFile::remove(map));
        } else {
            ASSERT_TRUE(zlMakeOddInput(zlOddInput(row), map));
            reason = zlOddInputReason(zlOddInput(row), map);
        }
        const QString result = dir.filePath("result.txt");
        const int status = runGuarded(result, [&]() {
            zlScriptedHost host;
            zlSetErrorFileName(QString());
            zlSetErrorReason(QString());
            std::unique_ptr<zlNetScene> scene;
            const int opened = zlOpenWithLibrary(scene, path);
            return QString::number(opened) + '\n' + zlErrorFileName() + '\n' + zlErrorReason() + '\n' +
                   shown(host);
        });
        EXPECT_EQ(status, 0) << "the open did not end by itself (" << status << ")";
        EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(result)),
                  QString::number(zlLoadCannotOpenFile) + '\n' + map + '\n' + reason + '\n');
        zlRemoveOddInput(map);
    }
}

TEST(CfemInputs, ACompressedMeshUnpacksNoFurtherThanTheSizeBound)
{
    const zlInputLimitsScope limits(4096, 1 << 20);
    // The padding lines make a text past the bound from a file far inside it.
    QByteArray padded = kMesh;
    while (padded.size() <= (1 << 20))
        padded += "$ a comment line that only makes the deck longer\n";
    const struct {
        QByteArray text;
        bool read;
    } cases[] = {{kMesh, true}, {padded, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        zlExportScene s;
        const QString cfem = s.dir.path() + "/cfem";
        ASSERT_TRUE(QDir().mkpath(cfem));
        zlWriteFileBytes(cfem + "/cfem.dat", "INTERPOLATE = mesh.qz\r\nOUT = out.txt\r\n");
        zlWriteFileBytes(cfem + "/MPC_set.bdf",
                         "MPC     7       101     1       1.0     102     1       -1.0\n");
        // 64 unused bytes, the block's length (32-bit little-endian), the block.
        const QByteArray block = qCompress(c.text);
        QByteArray file(64, '\0');
        for (int k = 0; k < 4; ++k)
            file += char((block.size() >> (8 * k)) & 0xff);
        file += block;
        ASSERT_LT(file.size(), 1 << 16);
        const QString mesh = cfem + "/mesh.qz";
        zlWriteFileBytes(mesh, file);
        EXPECT_EQ(s.scene.readCfem(s.dir.path()), -1);
        ASSERT_NE(s.scene.cfemModel, nullptr);
        EXPECT_EQ(s.scene.cfemModel->model() != nullptr, c.read);
        EXPECT_EQ(shown(s.host), c.read ? QString()
                                        : "Read CFEM / The file \"" + mesh + "\"" +
                                              " cannot be read: its text is larger than 1048576 bytes");
    }
}

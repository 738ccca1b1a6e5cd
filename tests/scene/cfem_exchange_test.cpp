// The outside-solver exchange folder: "cfem.dat" and its points, the projections, the "_contact"
// copies, the run of a fake solver (its arguments, folder and listing), the result files, the
// refused paths and each failure's message.
#include "export_scene.h"
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "foundation/app_settings.h"
#include "foundation/message_tables.h"
#include "initgap/stg_point_set.h"
#include "qt_print.h"
#include "square_shell_deck.h"
#include "test_files.h"

#include <QDir>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

const char* const kMaster = "SOL 101\n"
                            "CEND\n"
                            "BEGIN BULK\n"
                            "INCLUDE 'mesh.bdf'\n"
                            "\n"
                            "INCLUDE 'MPC_set.BDF'\n"
                            "ENDDATA\n";
// Named P1 on grid 101, named P2 on the edge 101-102, an unnamed point on grid 102; the entry
// of 5 fields ends the reading.
const char* const kPoints = "P1 0 0 1\nP2 5 0 1, 10 0 1\nP3 10 10 1 9\nP4 0 10 1\n";

// A project folder with a "cfem" folder, and a scene with one closed pair.
struct CfemScene : zlExportScene {
    QString project;
    QString cfem;

    explicit CfemScene(const QByteArray& definition = "BDF = master.bdf\r\nINTERPOLATE = mesh.bdf\r\n"
                                                      "POINTS = points.txt\r\nOUT = out.txt\r\n",
                       const QByteArray& meshInclude = "INCLUDE 'MPC_set.bdf'\n")
    {
        project = dir.path();
        cfem = project + "/cfem";
        QDir().mkpath(cfem);
        zlWriteFileBytes(cfem + "/cfem.dat", definition);
        zlWriteFileBytes(cfem + "/mesh.bdf", zlSquareShellDeck() + meshInclude);
        zlWriteFileBytes(cfem + "/MPC_set.bdf",
                         "MPC     7       101     1       1.0     102     1       -1.0\n");
        zlWriteFileBytes(cfem + "/master.bdf", kMaster);
        zlWriteFileBytes(cfem + "/points.txt", kPoints);
        const int a = addNode(base(), 0, 10, zlV3d(1, 2, 3));
        const int b = addNode(base(), 1, 20, zlV3d(1, 2, 3.5f));
        addPoint(base(), {a, b}, {0.0f}, {0.5f});
    }

    // The fake solver, copied beside the project with its mode file.
    void useFakeSolver(const char* mode = "")
    {
        const QString solver = project + "/fake_solver.sh";
        QFile::remove(solver);
        QFile::copy(QStringLiteral(ZELT_SCENE_TEST_SOURCE "/fake_solver.sh"), solver);
        QFile::setPermissions(solver, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        zlAppSettings()->setValue("OutsideSolverPath", solver);
        zlWriteFileBytes(cfem + "/fake_mode", mode);
    }
    ~CfemScene() { zlAppSettings()->remove("OutsideSolverPath"); }

    QStringList files() const
    {
        QStringList out;
        for (const QString& f : QDir(project).entryList(QDir::Files))
            out << f;
        for (const QString& f : QDir(cfem).entryList(QDir::Files))
            out << "cfem/" + f;
        return out;
    }
};

TEST(CfemExchange, ReadTheFolderAndProjectThePoints)
{
    CfemScene s;
    EXPECT_EQ(s.scene.readCfem(s.project), -1);
    EXPECT_EQ(s.scene.masterBdfPath, s.cfem + "/master.bdf");
    EXPECT_EQ(s.scene.cfemOutputPath, s.cfem + "/out.txt");
    ASSERT_TRUE(s.scene.cfemModel && s.scene.cfemModel->model());
    ASSERT_EQ(s.scene.cfemModel->inputPoints.size(), 3u);
    EXPECT_EQ(s.scene.cfemModel->pointNames, QStringList({"P1", "P2", ""}));
    // The listing is read back at the grids of the projections.
    std::vector<int> grids = s.scene.cfemModel->resultNodeIds;
    std::sort(grids.begin(), grids.end());
    EXPECT_EQ(grids, std::vector<int>({101, 102}));
    EXPECT_EQ(zlReadFileBytes(s.project + "/projections.dat"),
              crlf("P1 0.000 0.000 1.000\nP2 5.000 0.000 1.000\n 10.000 0.000 1.000\n"));
}

TEST(CfemExchange, KeysAndPointsEdgeCases)
{
    // "BDF" is tested before "INTERPOLATE"; a point far off the mesh is reported.
    CfemScene s("MESH_BDF_INTERPOLATE = master.bdf\r\nINTERPOLATE = mesh.bdf\r\nPOINTS = far.txt\r\n");
    zlWriteFileBytes(s.cfem + "/far.txt", "A 0 0 1\r\nB 500 500 500\r\n");
    EXPECT_EQ(s.scene.readCfem(s.project), 1);
    EXPECT_EQ(s.scene.masterBdfPath, s.cfem + "/master.bdf");
    ASSERT_TRUE(s.scene.cfemModel->model());
    EXPECT_EQ(s.scene.cfemModel->model()->nodeCount, 4);
    // No "cfem.dat": nothing read.
    zlExportScene empty;
    EXPECT_EQ(empty.scene.readCfem(empty.dir.path()), -1);
    EXPECT_EQ(empty.scene.cfemModel, nullptr);
}

TEST(CfemExchange, BadMeshIsReported)
{
    // A mesh that is not there is named with the reason; one that reads but holds no model is
    // bad data.
    const struct {
        const char* mesh;
        QString text; // %1 the exchange folder
    } cases[] = {
        {"missing.bdf", "The file \"%1/missing.bdf\" cannot be read: no such file"},
        {"points.txt", "Bad data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mesh);
        CfemScene s("INTERPOLATE = " + QByteArray(c.mesh) + "\r\nOUT = out.txt\r\n");
        EXPECT_EQ(s.scene.readCfem(s.project), -1);
        ASSERT_EQ(s.host.messages.size(), 1);
        EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("Read CFEM"));
        EXPECT_EQ(s.host.messages.at(0).text, c.text.arg(s.cfem));
        EXPECT_EQ(s.scene.cfemModel->model(), nullptr);
    }
}

TEST(CfemExchange, RunWritesCopiesRunsTheSolverAndWritesTheResults)
{
    CfemScene s;
    ASSERT_EQ(s.scene.readCfem(s.project), -1);
    s.useFakeSolver();
    ASSERT_TRUE(s.scene.runCfem());
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/master_contact.bdf"), crlf("SOL 101\n"
                                                                    "CEND\n"
                                                                    "BEGIN BULK\n"
                                                                    "INCLUDE 'mesh_contact.bdf'\n"
                                                                    "INCLUDE 'MPC_set_contact.bdf'\n"
                                                                    "ENDDATA\n"));
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/master.bdf"), QByteArray(kMaster));
    const QByteArray include = zlReadFileBytes(s.cfem + "/MPC_set_contact.bdf");
    EXPECT_TRUE(
        include.startsWith(crlf("$ Multipoint Constraints of Group : \n"
                                "MPCADD  3       7       8       \n"
                                "MPC     7       101     1       1.0000  102     1       -1.0000 \n")))
        << include.toStdString();
    EXPECT_TRUE(include.endsWith("ENDDATA\r\n"));
    // Only the MPC include gets a copy.
    EXPECT_FALSE(QFile::exists(s.cfem + "/mesh_contact.bdf"));

    const QString folder = QDir(s.cfem).canonicalPath();
    EXPECT_EQ(QString::fromLatin1(zlReadFileBytes(s.cfem + "/fake_run.txt")).split('\n', Qt::SkipEmptyParts),
              QStringList({folder, s.cfem + "/master_contact.bdf", "out=" + s.cfem + "/", "notify = no",
                           "scratch=yes", "old =no", "news=no", "delete=f04"}));
    EXPECT_FALSE(QFile::exists(s.cfem + "/_ZELT.log"));
    EXPECT_TRUE(QFile::exists(s.cfem + "/master_contact.f06"));

    // Grid 101 (1, 2, 3 / 0.1, 0.2, 0.3); grid 102 from its 8-field line (2, 0, 0 / 0, 0, 0.5);
    // P2 halfway between them.
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/outCFEM.dat"), crlf("Ux   Uy   Uz   Rotx   Roty    Rotz\n"
                                                             "P1 1 2 3 0.1 0.2 0.3\n"
                                                             "P2 1.5 1 1.5 0.05 0.1 0.4\n"
                                                             " 2 0 0 0 0 0.5\n"));
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/outGAP.dat"), crlf("P1 0.000\nP2 0.000\n 0.000\n"));
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/out.txt"),
              crlf("P1 1.000 2.000 4.000\nP2 6.500 1.000 2.500\n 12.000 0.000 1.000\n"));
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("Run CFEM"));
    EXPECT_EQ(s.host.messages.at(0).text, QStringLiteral("CFEM executed"));
    EXPECT_TRUE(s.host.errorLogs.isEmpty());
}

TEST(CfemExchange, ListingReadBack)
{
    CfemScene s;
    ASSERT_EQ(s.scene.readCfem(s.project), -1);
    s.scene.cfemModel->resultNodeIds = {102, 7, 101};
    zlWriteFileBytes(s.cfem + "/x.f06", "  7      G  1 2 3 4 5\n 101      G 9 8 7 6 0 0\n"
                                        " 1102      G 0 0 1 1 1 1 1 1\n 102      G -1 -2 -3 -4 -5 -6\n");
    QVector<zlV3d> t, r;
    EXPECT_EQ(s.scene.readF06(s.cfem + "/x.f06", t, r), 0);
    EXPECT_EQ(t, QVector<zlV3d>({zlV3d(-1, -2, -3), zlV3d(), zlV3d(9, 8, 7)}));
    EXPECT_EQ(r, QVector<zlV3d>({zlV3d(-4, -5, -6), zlV3d(), zlV3d(6, 0, 0)}));
    EXPECT_EQ(s.scene.readF06(s.cfem + "/none.f06", t, r), 104);
    EXPECT_TRUE(t.isEmpty() && r.isEmpty());
    // A value that is not finite, or beyond a float, refuses the listing with its line and field; a
    // zero byte refuses it as a text. A word reads 0, as the scan has it.
    const struct {
        const char* what;
        QByteArray line; // of grid 101, the fourth of the listing
        QString why;     // %1 the listing
    } spoiled[] = {
        {"nan", " 101      G 9 8 nan 6 0 0\n", "line 4 of \"%1\", field T3: \"nan\" is not a finite number"},
        {"inf", " 101      G 9 8 7 -inf 0 0\n",
         "line 4 of \"%1\", field R1: \"-inf\" is not a finite number"},
        {"1e999", " 101      G 1e999 8 7 6 0 0\n",
         "line 4 of \"%1\", field T1: \"1e999\" is beyond the range of a float"},
        {"zero byte", QByteArray(" 101      G 9 8 7 6 0 \0\n", 24),
         "line 4 of \"%1\" holds a zero byte: it is no text"},
    };
    for (const auto& c : spoiled) {
        SCOPED_TRACE(c.what);
        const QString listing = s.cfem + "/spoiled.f06";
        zlWriteFileBytes(listing, " 102      G -1 -2 -3 -4 -5 -6\n\n  7      G 1 2 3 4 5\n" + c.line);
        zlSetErrorFileName(QString());
        EXPECT_EQ(s.scene.readF06(listing, t, r), 104);
        EXPECT_TRUE(t.isEmpty() && r.isEmpty());
        EXPECT_EQ(zlErrorReason(), c.why.arg(listing));
    }
    zlWriteFileBytes(s.cfem + "/word.f06", " 101      G 9 x 7 6 0 0\n");
    EXPECT_EQ(s.scene.readF06(s.cfem + "/word.f06", t, r), 0);
    EXPECT_EQ(t.value(2), zlV3d(9, 0, 7));
}

TEST(CfemExchange, GapsComeFromTheFirstPointSet)
{
    // A point set whose quadrangles serve no point: every gap is the lookup's -5000.
    CfemScene s;
    ASSERT_EQ(s.scene.readCfem(s.project), -1);
    s.scene.appendStencilRecord(new zlStgPointSet);
    s.scene.appendStencilFlag();
    ASSERT_TRUE(s.scene.writeCfemResults({}, {}));
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/outGAP.dat"), crlf("P1 -5000.000\nP2 -5000.000\n -5000.000\n"));
    // Without listing values the points stay where they are.
    EXPECT_EQ(zlReadFileBytes(s.cfem + "/out.txt"),
              crlf("P1 0.000 0.000 1.000\nP2 5.000 0.000 1.000\n 10.000 0.000 1.000\n"));
}

TEST(CfemExchange, IndexedListingReadEqualsTheScan)
{
    CfemScene s;
    ASSERT_EQ(s.scene.readCfem(s.project), -1);
    s.scene.cfemModel->resultNodeIds = {102, 12, -5, 7, 101, 1102, 8, 9, 3};
    // Ids glued to other digits, a minus sign, seven blanks, two markers on one line, a marker at
    // the start, short lines before long ones, a later line of the same grid ("G" reads 0).
    zlWriteFileBytes(s.cfem + "/x.f06", " 7      G 1 2 3 4 5\n"
                                        "x1102      G 1 1 1 1 1 1\n"
                                        " 012      G 1 2 3 4 5 6\n"
                                        " -5      G 1 2 3 4 5 6\n"
                                        " 8       G 1 2 3 4 5 6\n"
                                        "      G 1 2 3 4 5 6 7\n"
                                        " 9      G 3      G 7 7 7 7 7 7\n"
                                        " 7      G 2 2 2 2 2 2\n"
                                        " 101      G 9 8 7 6 5 4\n"
                                        " 101      G 0 0 0 0 0 0\n"
                                        "  1102      G 5 5 5 5 5 5\n");
    QVector<zlV3d> t[2], r[2];
    for (int form = 0; form < 2; ++form)
        EXPECT_EQ(s.scene.readF06(s.cfem + "/x.f06", t[form], r[form], zlSearchForm(form)), 0);
    EXPECT_EQ(t[0], t[1]);
    EXPECT_EQ(r[0], r[1]);
    EXPECT_EQ(t[0], QVector<zlV3d>({zlV3d(), zlV3d(), zlV3d(1, 2, 3), zlV3d(2, 2, 2), zlV3d(9, 8, 7),
                                    zlV3d(5, 5, 5), zlV3d(), zlV3d(3, 0, 7), zlV3d(3, 0, 7)}));
}

TEST(CfemExchange, FailuresOfTheRunAreReported)
{
    struct Case {
        const char* label;
        int setting; // 0 empty, 1 missing file, 2 not executable, 3 the fake solver
        const char* mode;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"empty path", 0, "", 101, "Path to Nastran file isn't set"},
        {"missing program", 1, "", 101, "Path to Nastran file isn't set"},
        {"not startable", 2, "", 100, "Nastran couldn't be started "},
        {"error exit", 3, "exit", 103, "Nastran returns general error"},
        {"crash", 3, "crash", 103, "Nastran returns general error"},
        // %1 the exchange folder: the log names the listing the run left out and why.
        {"no listing", 3, "nolisting", 104,
         "Cannot  read Nastran results: \"%1/master_contact.f06\": no such file"},
    };
    for (const Case& c : cases) {
        CfemScene s;
        ASSERT_EQ(s.scene.readCfem(s.project), -1);
        s.useFakeSolver(c.mode);
        if (c.setting == 0)
            zlAppSettings()->setValue("OutsideSolverPath", QString());
        else if (c.setting == 1)
            zlAppSettings()->setValue("OutsideSolverPath", s.project + "/no_solver");
        else if (c.setting == 2)
            zlAppSettings()->setValue("OutsideSolverPath", s.cfem + "/points.txt");
        EXPECT_FALSE(s.scene.runCfem()) << c.label;
        EXPECT_EQ(s.host.errorLogs, QList<QString>({QString(c.text).replace("%1", s.cfem)})) << c.label;
        EXPECT_TRUE(s.host.messages.isEmpty()) << c.label;
        EXPECT_EQ(s.scene.runOutsideSolver(s.cfem + "/master_contact.bdf"), c.code) << c.label;
        EXPECT_FALSE(QFile::exists(s.cfem + "/out.txt")) << c.label;
    }
}

// A result file that cannot be written (a link to a device at its name, which would take the bytes
// and keep none; the write goes through the folder the scene holds, which never follows a link at a
// file's name) fails the run with the file named in the error log, and "CFEM executed" is not
// shown.
TEST(CfemExchange, ResultFileThatCannotBeWrittenFailsTheRun)
{
    CfemScene s;
    ASSERT_EQ(s.scene.readCfem(s.project), -1);
    s.useFakeSolver();
    ASSERT_TRUE(QFile::link("/dev/full", s.cfem + "/out.txt"));
    EXPECT_FALSE(s.scene.runCfem());
    EXPECT_EQ(s.host.errorLogs, QList<QString>({"Cannot write file \"" + s.cfem +
                                                "/out.txt\": it is a link, not a regular file"}));
    EXPECT_TRUE(s.host.messages.isEmpty());
    EXPECT_EQ(s.scene.runOutsideSolver(s.cfem + "/master_contact.bdf"), 1);
}

TEST(CfemExchange, RefusedPathsTouchNoFile)
{
    struct Case {
        const char* label;
        QByteArray definition;
        QByteArray meshInclude;
    };
    CfemScene outside; // for the absolute path of a file outside the folder
    const Case cases[] = {
        {"climbing value", "BDF = ../master.bdf\r\nINTERPOLATE = mesh.bdf\r\n", "INCLUDE 'MPC_set.bdf'\n"},
        {"absolute value",
         "BDF = " + (outside.cfem + "/master.bdf").toLatin1() + "\r\nINTERPOLATE = mesh.bdf\r\n",
         "INCLUDE 'MPC_set.bdf'\n"},
        {"copy named as its source", "BDF = master.txt\r\nINTERPOLATE = mesh.bdf\r\n",
         "INCLUDE 'MPC_set.bdf'\n"},
        {"include copy outside the folder", "BDF = master.bdf\r\nINTERPOLATE = mesh.bdf\r\n", ""},
    };
    for (const Case& c : cases) {
        CfemScene s(c.definition, c.meshInclude);
        zlWriteFileBytes(s.cfem + "/master.txt", kMaster);
        zlWriteFileBytes(s.project + "/MPC_out.bdf", "MPC     7       101     1       1.0\n");
        if (c.meshInclude.isEmpty())
            zlWriteFileBytes(s.cfem + "/mesh.bdf", zlSquareShellDeck() + "INCLUDE '" +
                                                       (s.project + "/MPC_out.bdf").toLatin1() + "'\n");
        s.scene.readCfem(s.project);
        s.useFakeSolver();
        const QStringList before = s.files();
        EXPECT_FALSE(s.scene.runCfem()) << c.label;
        EXPECT_EQ(s.files(), before) << c.label;
        EXPECT_EQ(zlReadFileBytes(s.cfem + "/master.txt"), QByteArray(kMaster)) << c.label;
        EXPECT_FALSE(QFile::exists(s.cfem + "/fake_run.txt")) << c.label;
    }
}

} // namespace

// The solver test on the tiny example project (K = 100 I per plate, gap 0.5, one fastener of
// 1000 N at node 0 that closes that pair): the table's header and rows, the Force mode, the
// fastening sets of "fixinst" and the rerun.
#include "driver_project.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace
{

const char* const kHeader = "Problem dimension; Number of fasteners; Time, s; Accuracy; Problem type; "
                            "Method; Number of active constraints;";

struct SolverTest : ::testing::Test {
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        QString why;
        ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
    }
    zlCalculation& calc() { return *p.scene->calculation; }
    void select(std::initializer_list<zlSolverTestCase> cases) { calc().solverTestSelection = cases; }
    QByteArray table() const
    {
        QFile f(p.path("TestSolvers.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The rows without the time field.
    QList<QByteArray> rows() const
    {
        QList<QByteArray> lines = table().split('\n');
        QList<QByteArray> out;
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty())
                continue;
            QList<QByteArray> fields = lines[i].split(';');
            if (fields.size() == 8)
                fields.removeAt(2);
            out.append(fields.join(';'));
        }
        return out;
    }
    zlDriverProject p;
};

TEST_F(SolverTest, GapModeWritesOneRowPerEntryAndARerunTruncates)
{
    select({{0, 0, false}, {0, 2, false}});
    calc().testSolvers(0, true);
    ASSERT_TRUE(table().startsWith(QByteArray(kHeader) + "\r\n"));
    const QList<QByteArray> r = rows();
    ASSERT_EQ(r.size(), 2);
    // Size 8 (four nodes per plate), one fastener, one closed pair; the accuracy is P's residual.
    EXPECT_TRUE(r[0].startsWith("8;1;")) << r[0].toStdString();
    EXPECT_TRUE(r[0].endsWith(";zlPRIMAL;zlASM;1;\r")) << r[0].toStdString();
    EXPECT_TRUE(r[1].endsWith(";zlPRIMAL;zlGPM;1;\r")) << r[1].toStdString();
    const QList<QByteArray> fields = table().split('\n')[1].split(';');
    ASSERT_EQ(fields.size(), 8);
    bool ok = false;
    EXPECT_GE(fields[2].toDouble(&ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_LT(fields[3].toDouble(), 1e-6);
    EXPECT_TRUE(fields[3].contains('e'));

    select({{0, 0, false}});
    calc().testSolvers(0, true);
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(SolverTest, DualRowCountsTheClosedPairs)
{
    // The dual problem has one variable per pair (4); its active set holds the free ones, so the
    // row shows 4 less those: the one closed pair.
    select({{1, 0, false}});
    calc().testSolvers(0, true);
    const QList<QByteArray> r = rows();
    ASSERT_EQ(r.size(), 1) << table().toStdString();
    EXPECT_TRUE(r[0].startsWith("4;1;")) << r[0].toStdString();
    EXPECT_TRUE(r[0].endsWith(";zlDUAL;zlASM;1;\r")) << r[0].toStdString();
}

TEST_F(SolverTest, ForceModeSkipsTheDualActiveSetAndWritesMinusTen)
{
    select({{1, 0, false}, {0, 0, false}, {0, 0, true}});
    ASSERT_TRUE(p.buildRelative(0, false));
    calc().testSolvers(0, false);
    const QList<QByteArray> r = rows();
    ASSERT_EQ(r.size(), 2) << table().toStdString();
    EXPECT_TRUE(r[0].contains(";-1.0000e+01;zlPRIMAL;zlASM;")) << r[0].toStdString();
    EXPECT_TRUE(r[1].contains(";-1.0000e+01;zlPRIMAL RELATIVE;zlASM;")) << r[1].toStdString();
}

// The dual takes the fastener rows in its own pair map: the gap at node 0 is pulled down to 0.2,
// each plate moving by (0.5 - 0.2) / 2 = 0.15, as the primal form finds it.
TEST_F(SolverTest, ForceModeDualRowSolvesTheFastenerRows)
{
    select({{1, 2, false}});
    calc().testSolvers(0, false);
    const QList<QByteArray> r = rows();
    ASSERT_EQ(r.size(), 1) << table().toStdString();
    EXPECT_TRUE(r[0].startsWith("4;1;-1.0000e+01;zlDUAL;zlGPM;")) << r[0].toStdString();
    const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    const double u = (0.5 - static_cast<double>(0.2f)) / 2;
    ASSERT_EQ(primal.solution.size(), 8u);
    EXPECT_NEAR(primal.solution[0], -u, 1e-5);
    EXPECT_NEAR(primal.solution[4], u, 1e-5);
}

// A solve that is refused (the interior point has no extended form: status 11) writes its
// status in place of a time, an accuracy and an active count.
TEST_F(SolverTest, RefusedSolveWritesItsStatus)
{
    select({{0, 1, true}, {0, 0, false}});
    ASSERT_TRUE(p.buildRelative(0, false));
    calc().testSolvers(0, false);
    const QList<QByteArray> lines = table().split('\n');
    ASSERT_EQ(lines.size(), 4) << table().toStdString();
    // The relative problem has one unknown per contact pair.
    EXPECT_EQ(lines[1], "4;1;failed with status 11;;zlPRIMAL RELATIVE;zlIPM;;\r");
    EXPECT_TRUE(lines[2].startsWith("8;1;")) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].contains("failed")) << lines[2].toStdString();
}

// The 3D Gap mode solves the dual over its own pair map with the tangential rows: the same
// displacements as the primal form.
TEST(SolverTest3D, GapModeDualAgreesWithThePrimal)
{
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    o.threeD = true;
    zlDriverProject p;
    QString why;
    ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
    p.scene->problem3D = true;
    zlCalculation& calc = *p.scene->calculation;
    zlQuadraticProblem& primal = *p.problem(0, 0, true, 0);
    calc.solverTestSelection = {{0, 0, false}};
    calc.testSolvers(0, true);
    const std::vector<double> expected = primal.solution;
    ASSERT_FALSE(expected.empty());
    EXPECT_NEAR(expected[0], -0.25, 1e-9);

    std::fill(primal.solution.begin(), primal.solution.end(), 0.0);
    calc.solverTestSelection = {{1, 2, false}};
    calc.testSolvers(0, true);
    QFile f(p.path("TestSolvers.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_FALSE(lines[1].contains("failed")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(";zlDUAL;zlGPM;")) << lines[1].toStdString();
    ASSERT_EQ(primal.solution.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(primal.solution[k], expected[k], 1e-5) << k;
}

TEST_F(SolverTest, FasteningSetsOfTheFolderAndTheUnreadableOne)
{
    select({{0, 0, false}});
    QDir(p.dir.path()).mkdir("fixinst");
    // One set: not read, the installed fixtures stand.
    QFile bad(p.path("fixinst/B_broken.DAT"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a fastening set\r\n");
    bad.close();
    calc().testSolvers(0, true);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_FALSE(table().contains("Cannot"));

    // Two sets, in name order: the project's installed fixtures as "a_ok.dat", then the broken one.
    ASSERT_TRUE(QFile::copy(p.path("example_fixinst.dat"), p.path("fixinst/a_ok.dat")));
    calc().testSolvers(0, true);
    const QByteArray t = table();
    EXPECT_TRUE(t.endsWith("\n Cannot  load fastenings. Error while reading:" +
                           p.path("fixinst/B_broken.DAT").toLocal8Bit() + "\n\n "))
        << t.toStdString();
    ASSERT_EQ(rows().size(), 3); // the row of a_ok.dat and two lines of the failure text
    EXPECT_TRUE(rows()[0].startsWith("8;1;")) << t.toStdString();
}

} // namespace

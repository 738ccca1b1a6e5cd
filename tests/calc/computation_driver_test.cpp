// The computation driver on generated projects: the tiny two-plate case worked out by hand in
// every problem form, the run files and counters, the flag, the failures and their texts.
#include "driver_project.h"
#include "driver_reference.h"
#include "factor_files_away.h"
#include "tiny_example.h"

#include "calc/computation_driver.h"
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/range_space_solve.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>

namespace
{

// The computed gaps of the net's complex nodes, in the net's order.
std::vector<double> computedGaps(const zlNetScene& scene, const zlCalcNet& net)
{
    std::vector<double> gaps;
    for (int k = 0; k < net.complexNodeCount(); ++k)
        for (const zlComplexNodePair& p : scene.complexNodes.at(net.complexNodeIndexAt(k)).pairs)
            gaps.push_back(p.computedGap);
    return gaps;
}

// Keeps the primal active-set solves in the rotated form for the life of the object.
struct zlRotatedFormOnly {
    zlRotatedFormOnly() { zlAllowRangeSpace(false); }
    ~zlRotatedFormOnly() { zlAllowRangeSpace(true); }
    zlRotatedFormOnly(const zlRotatedFormOnly&) = delete;
    zlRotatedFormOnly& operator=(const zlRotatedFormOnly&) = delete;
};

class ComputationDriver : public ::testing::Test
{
  protected:
    void open(const zlExampleOptions& o = zlTinyExampleOptions())
    {
        QString why;
        ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
    }
    zlNetScene& scene() { return *p.scene; }
    zlCalcNetSet& nets() { return *p.scene->netSet; }
    QString gapFile(int run, int net) const
    {
        return p.path(QString("calc_gap/calc%1_net%2.dat").arg(run).arg(net));
    }
    QStringList warnings() const
    {
        QStringList texts;
        for (const auto& m : p.host.messages)
            if (m.title == "Warning")
                texts << m.text;
        return texts;
    }

    zlDriverProject p;
};

TEST_F(ComputationDriver, TinyCaseByHand)
{
    open();
    ASSERT_TRUE(nets().computeAndSave());
    const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    ASSERT_EQ(primal.size, 8);
    const std::vector<double> loads = {10000, 0, 0, 0, -10000, 0, 0, 0};
    EXPECT_EQ(std::vector<double>(primal.linearTerm.begin(), primal.linearTerm.begin() + 8), loads);
    ASSERT_EQ(primal.forces.size(), 4u);
    EXPECT_NEAR(primal.forces[0], 9975.0, 1e-7);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(primal.forces[k], 0.0) << k;
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(primal.solution[k], k == 0 ? -0.25 : k == 4 ? 0.25 : 0.0, 1e-12) << k;
    EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>{0.0, 0.5, 0.5, 0.5}));
    const zlNetNode& a = scene().node(nets().baseNet->nodeIndices().at(0));
    EXPECT_FLOAT_EQ(a.displacement.z, -0.25f);
    EXPECT_FLOAT_EQ(a.reactionForce.z, -9975.0f);

    EXPECT_EQ(zlReadFileBytes(gapFile(0, 0)), QByteArray(zlTinyGapFile));
    EXPECT_EQ(nets().runCounter, 1);
    EXPECT_FALSE(scene().calculationNeeded);
    EXPECT_EQ(p.host.calculateStates.last(), 0);
    EXPECT_TRUE(warnings().isEmpty());
    EXPECT_EQ(p.log().count("ASM type:P | size:"), 1) << p.log().toStdString();
}

// Every form and method that the tiny case admits gives the primal's displacements and gaps.
TEST_F(ComputationDriver, FormsAndMethodsAgreeWithThePrimalSolve)
{
    open();
    ASSERT_TRUE(p.buildRelative(0, false));
    ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
    const std::vector<double> reference = p.problem(0, 0, false, 0)->solution;
    const std::vector<double> referenceGaps = computedGaps(scene(), *nets().baseNet);
    const struct {
        int type;
        int method;
        bool relative;
    } cases[] = {{1, zlASM, false}, {1, zlIPM, false}, {1, zlGPM, false}, {1, zlLM, false},
                 {0, zlASM, true},  {0, zlIPM, true},  {0, zlGPM, true},  {0, zlGPM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " method " << c.method << " relative " << c.relative);
        scene().problemType = c.type;
        scene().solverMethod = c.method;
        scene().relativeProblem = c.relative;
        scene().calculationNeeded = true;
        scene().resetComputedGaps();
        ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
        const std::vector<double>& u = p.problem(0, 0, false, 0)->solution;
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(u[k], reference[k], 1e-9) << k;
        const std::vector<double> gaps = computedGaps(scene(), *nets().baseNet);
        for (std::size_t k = 0; k < gaps.size(); ++k)
            EXPECT_NEAR(gaps[k], referenceGaps[k], 1e-6) << k;
    }
    EXPECT_TRUE(warnings().isEmpty());
}

QStringList g_toolkitMessages;

void recordToolkitMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_toolkitMessages << text;
}

// The relative form's caches have names beside the primal's; its solves one after another keep
// their factors in memory, as the primal's do, and write nothing, to no name or any other. A
// current factor with no name is reported in the log, never written.
TEST_F(ComputationDriver, RelativeFormNamesItsCachesAndWritesNoneBetweenSolves)
{
    open();
    ASSERT_TRUE(p.buildRelative(0, false));
    const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    zlQuadraticProblem& rel = *p.problem(0, 0, false, 1);
    ASSERT_FALSE(primal.factors.files().currentChol().isEmpty());
    EXPECT_EQ(rel.factors.files().currentChol().path(), primal.factors.files().currentChol().path() + "rel_");
    EXPECT_EQ(rel.factors.files().currentInvChol().path(),
              primal.factors.files().currentInvChol().path() + "rel_");
    EXPECT_EQ(rel.activeSetFile.path(), primal.activeSetFile.path() + "rel_");
    EXPECT_EQ(rel.activeForcesFile.path(), primal.activeForcesFile.path() + "rel_");
    EXPECT_EQ(p.problem(0, 1, false, 0)->factors.files().currentChol().path(),
              primal.factors.files().currentChol().path() + "dual_");

    scene().problemType = 0;
    scene().relativeProblem = true;
    g_toolkitMessages.clear();
    const QtMessageHandler before = qInstallMessageHandler(recordToolkitMessage);
    for (const int method : {zlASM, zlASM, zlIPM, zlASM}) {
        scene().solverMethod = method;
        scene().calculationNeeded = true;
        EXPECT_TRUE(nets().computeNet(nets().baseNet.get())) << method;
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(g_toolkitMessages, QStringList()) << g_toolkitMessages.join("; ").toStdString();
    for (const QString& name :
         {rel.factors.files().currentChol().path(), rel.factors.files().currentInvChol().path(),
          rel.activeSetFile.path(), rel.activeForcesFile.path()})
        EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();

    // Without names the current factors are reported, not written.
    rel.factors.nameCurrent({}, {});
    rel.saveMatrices({}, {}, {}, {});
    EXPECT_TRUE(
        p.log().contains("Error: the current factor of the problem has no file name; it is not written"))
        << p.log().toStdString();
    EXPECT_TRUE(p.log().contains(
        "Error: the current inverse factor of the problem has no file name; it is not written"));
    EXPECT_TRUE(QFileInfo::exists(rel.activeSetFile.path()));
}

// The open builds no dual matrix; the first dual solve builds it, and a dual solve after a
// primal one gives the bits of a dual solve on a project freshly opened (its cache built by that
// solve).
TEST_F(ComputationDriver, DualBuiltOnFirstUseEqualsAFreshDualSolve)
{
    open();
    const QString dualCache = p.problem(0, 1, false, 0)->matrixFile.path();
    EXPECT_FALSE(QFileInfo::exists(dualCache));
    ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
    EXPECT_FALSE(QFileInfo::exists(dualCache)) << "the primal solve read the dual matrix";
    EXPECT_FALSE(p.log().contains("do not load")) << p.log().toStdString();
    for (const int method : {zlASM, zlLM}) {
        SCOPED_TRACE(method);
        scene().problemType = 1;
        scene().solverMethod = method;
        scene().calculationNeeded = true;
        ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
        EXPECT_TRUE(QFileInfo::exists(dualCache));
        const std::vector<double> afterPrimal = p.problem(0, 0, false, 0)->solution;
        const std::vector<double> forces = p.problem(0, 1, false, 0)->forces;

        zlDriverProject fresh;
        ASSERT_TRUE(fresh.open(zlTinyExampleOptions()));
        fresh.scene->problemType = 1;
        fresh.scene->solverMethod = method;
        ASSERT_TRUE(fresh.scene->netSet->computeNet(fresh.scene->netSet->baseNet.get()));
        EXPECT_EQ(fresh.problem(0, 0, false, 0)->solution, afterPrimal);
        EXPECT_EQ(fresh.problem(0, 1, false, 0)->forces, forces);
        EXPECT_EQ(computedGaps(*fresh.scene, *fresh.scene->netSet->baseNet),
                  computedGaps(scene(), *nets().baseNet));
    }
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(ComputationDriver, ClearFlagRewritesTheFilesWithoutSolving)
{
    open();
    ASSERT_TRUE(nets().computeAndSave());
    const int solves = p.log().count("ASM type:");
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(p.log().count("ASM type:"), solves);
    EXPECT_EQ(nets().runCounter, 2);
    EXPECT_EQ(zlReadFileBytes(gapFile(1, 0)), QByteArray(zlTinyGapFile));
    EXPECT_TRUE(QFileInfo::exists(gapFile(0, 0)));
    EXPECT_TRUE(nets().computeNet(nets().baseNet.get()));
    EXPECT_EQ(p.log().count("ASM type:"), solves);
}

TEST_F(ComputationDriver, SelectiveAndPreciseModesOfTwoNets)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.twoNets = true;
    open(o);
    ASSERT_EQ(nets().nets.size(), 1u);
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_TRUE(QFileInfo::exists(gapFile(0, 0)));
    EXPECT_FALSE(QFileInfo::exists(gapFile(0, 1)));

    scene().multiNetMode = 1;
    scene().calculationNeeded = true;
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_TRUE(QFileInfo::exists(gapFile(1, 0)));
    EXPECT_TRUE(QFileInfo::exists(gapFile(1, 1)));
    // Net 1's gaps are 1.0; the fastener closes the one at node 0 (λ = 10000 - 100 · 0.5).
    EXPECT_EQ(computedGaps(scene(), *nets().nets[0]), (std::vector<double>{0.0, 1.0, 1.0, 1.0}));
    EXPECT_NEAR(p.problem(1, 0, false, 0)->forces[0], 9950.0, 1e-7);
    // Net 1's contact points are the copies of the base net's that its own gap file named, so
    // its gap file holds their rows, with net 1's gaps.
    QByteArray further(zlTinyGapFile);
    further.replace("0.5\r\n", "1\r\n");
    EXPECT_EQ(zlReadFileBytes(gapFile(1, 1)), further);
    EXPECT_EQ(zlReadFileBytes(gapFile(1, 0)), QByteArray(zlTinyGapFile));
}

TEST_F(ComputationDriver, FailingFurtherNetStopsTheRun)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.twoNets = true;
    open(o);
    scene().multiNetMode = 1;
    p.problem(1, 0, false, 0)->gaps.clear();
    EXPECT_FALSE(nets().computeAndSave());
    EXPECT_TRUE(QFileInfo::exists(gapFile(0, 0)));
    EXPECT_FALSE(QFileInfo::exists(gapFile(0, 1)));
    EXPECT_TRUE(scene().calculationNeeded);
    EXPECT_EQ(nets().runCounter, 1);
    EXPECT_EQ(warnings(), QStringList{"The computation of net 1 was not done: the chosen problem form lacks "
                                      "contact constraints (the net has no contact pair)."});
    EXPECT_TRUE(p.log().contains("Net 1: nothing computed, the chosen form lacks contact constraints"))
        << p.log().toStdString();
}

// A form whose problem the net does not have is refused with a warning naming it.
TEST_F(ComputationDriver, MissingProblemOfTheFormWarns)
{
    const struct {
        int type;
        bool relative;
        bool dropDual;
        bool dropRelative;
        const char* missing;
    } cases[] = {
        {1, false, true, false, "the dual contact problem"},
        {0, true, false, true, "the relative contact problem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        zlDriverProject fresh;
        ASSERT_TRUE(fresh.open(zlTinyExampleOptions()));
        zlNetScene& s = *fresh.scene;
        s.problemType = c.type;
        s.relativeProblem = c.relative;
        auto& list = s.calculation->problems;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::unique_ptr<zlQuadraticProblem>& q) {
                                      return (c.dropDual && q->isDual == 1) ||
                                             (c.dropRelative && q->relativeKind == 1);
                                  }),
                   list.end());
        EXPECT_FALSE(s.netSet->computeAndSave());
        ASSERT_EQ(fresh.host.messages.size(), 1);
        EXPECT_EQ(fresh.host.messages[0].title, "Warning");
        EXPECT_EQ(fresh.host.messages[0].text,
                  QString("The computation of net 0 was not done: the chosen problem form lacks %1.")
                      .arg(c.missing));
        EXPECT_TRUE(s.calculationNeeded);
        EXPECT_TRUE(fresh.log().contains(
            QString("Net 0: nothing computed, the chosen form lacks %1").arg(c.missing)));
    }
}

TEST_F(ComputationDriver, UnsupportedChoicesAndFailedSolvesWarn)
{
    const QString notCompatible =
        "The chosen problem type is not compatible with the chosen solver. Choose another configuration.";
    const QString unknown = "The computations were not done. Unknown errors occurred during computation.";
    const struct {
        int type;
        int method;
        bool badGap; // a gap that is not a number
        QString text;
    } cases[] = {
        {0, zlIPM, false, notCompatible}, // the interior point on a primal problem of two blocks
        {0, zlLM, false, notCompatible},  // Lemke on a primal problem
        {2, zlASM, false, notCompatible}, // no such problem type
        {0, 7, false, notCompatible},     // no such method
        {0, zlASM, true, unknown},        // input error
        {1, zlASM, true, unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " method " << c.method << " bad gap " << c.badGap);
        zlDriverProject fresh;
        ASSERT_TRUE(fresh.open(zlTinyExampleOptions()));
        zlNetScene& s = *fresh.scene;
        s.problemType = c.type;
        s.solverMethod = c.method;
        if (c.badGap)
            s.complexNodes.update(s.netSet->baseNet->complexNodeIndexAt(0),
                                  [](zlComplexNode& r) { r.pairs[0].initialGap = NAN; });
        EXPECT_FALSE(s.netSet->computeAndSave());
        ASSERT_EQ(fresh.host.messages.size(), 1);
        EXPECT_EQ(fresh.host.messages[0].title, "Warning");
        EXPECT_EQ(fresh.host.messages[0].text, c.text);
        EXPECT_TRUE(s.calculationNeeded);
        EXPECT_FALSE(QFileInfo::exists(fresh.path("calc_gap/calc0_net0.dat")));
        EXPECT_TRUE(fresh.log().contains("Net 0: ")) << fresh.log().toStdString();
    }
}

// A gap file that cannot be written completely (a disk that fills during the write) fails the run
// with a warning naming it.
TEST_F(ComputationDriver, GapFileThatCannotBeWrittenFailsTheRun)
{
    open();
    zlSetWriteStepHook([](const char* step) {
        if (std::strcmp(step, "write") != 0)
            return true;
        errno = ENOSPC;
        return false;
    });
    const bool computed = nets().computeAndSave();
    zlSetWriteStepHook(nullptr);
    EXPECT_FALSE(computed);
    EXPECT_EQ(warnings(), QStringList{"The gap file \"" + gapFile(0, 0) + "\" cannot be written (" +
                                      QString::fromLocal8Bit(std::strerror(ENOSPC)) + ")."});
    EXPECT_TRUE(p.log().contains("Error: the gap file \"" + gapFile(0, 0) + "\" was not written completely"));
    EXPECT_TRUE(scene().calculationNeeded);
}

TEST_F(ComputationDriver, StatusTexts)
{
    const QString notCompatible = QString::fromLatin1(zlNotCompatibleText);
    const QString unknown = QString::fromLatin1(zlUnknownErrorsText);
    EXPECT_TRUE(zlSolveStatusMessage(0).isEmpty());
    for (int status : {1, 3, 4, 6, 7, 10, 11})
        EXPECT_EQ(zlSolveStatusMessage(status), notCompatible) << status;
    for (int status : {2, 5, 8, 9, 12, 13, 14, 15, 20, 21, 22, 23, 106, 108})
        EXPECT_EQ(zlSolveStatusMessage(status), unknown) << status;
    // What a log line and a run over samples say of a failed solve: words of its own for each
    // status, never the "Unknown errors" text, and the number.
    QSet<QString> said;
    for (int status : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 106}) {
        const QString reason = zlSolveStatusReason(status);
        EXPECT_TRUE(reason.endsWith(QString(" (status %1)").arg(status))) << qPrintable(reason);
        EXPECT_FALSE(reason.contains("Unknown")) << qPrintable(reason);
        said.insert(reason.left(reason.lastIndexOf(" (status")));
    }
    EXPECT_EQ(said.size(), 20);
    EXPECT_EQ(zlSolveStatusReason(106), zlCalcErrorText(106) + " (status 106)");
}

TEST_F(ComputationDriver, StiffnessGivesTwoPassesIn3D)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.threeD = true;
    open(o);
    scene().problem3D = true;
    scene().stiffness = 0.5f;
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(p.log().count("\r\n1 iteration completed\r\n"), 2) << p.log().toStdString();
    EXPECT_EQ(p.log().count("ASM type: P 3D"), 2) << p.log().toStdString();
    // With a stiffness the fastener's load goes to the second-to-last of its parts, here the
    // plate it is spread on: the loads cancel and the plates keep their gaps.
    EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>(4, 0.5)));
    EXPECT_TRUE(warnings().isEmpty());

    scene().stiffness = 0.0f;
    scene().calculationNeeded = true;
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(p.log().count("\r\n1 iteration completed\r\n"), 3);
    EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>{0.0, 0.5, 0.5, 0.5}));
}

TEST_F(ComputationDriver, NoStageWarnsAndComputesWithoutLoads)
{
    open();
    ASSERT_TRUE(scene().deleteStage(0));
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(warnings(),
              QStringList{"Not every fixture of the current stage could be applied to the calculation "
                          "net. The computation goes on without them."});
    EXPECT_TRUE(p.log().contains("Net 0: not every fixture of the current stage could be applied"));
    EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
}

TEST_F(ComputationDriver, OutputFolderFailures)
{
    open();
    p.host.folder.clear();
    EXPECT_FALSE(nets().computeAndSave());
    EXPECT_TRUE(p.log().contains("Calculation: there is no project folder, nothing computed"));

    // A file in the way of the folder is moved aside, with a line, and a real folder made.
    p.host.folder = p.dir.path();
    zlWriteFileBytes(p.path("calc_gap"), "a file in the way");
    EXPECT_TRUE(nets().computeAndSave());
    EXPECT_TRUE(p.log().contains("\"" + p.path("calc_gap") +
                                 "\" was a file, not a folder of the program's own; it was "
                                 "moved aside as \"calc_gap.moved-aside\""))
        << p.log().toStdString();
    EXPECT_EQ(zlReadFileBytes(p.path("calc_gap.moved-aside")), QByteArray("a file in the way"));
    EXPECT_TRUE(QFileInfo::exists(gapFile(0, 0)));
    // The window says it too, once.
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.at(0).title, "Calculation");
    EXPECT_EQ(p.host.messages.at(0).text, "\"" + p.path("calc_gap") +
                                              "\" was a file, not a folder of the program's own; it "
                                              "was moved aside as \"calc_gap.moved-aside\"");

    // Every name to move it aside taken: the window says why and what to do.
    ASSERT_TRUE(QDir(p.path("calc_gap")).removeRecursively());
    zlWriteFileBytes(p.path("calc_gap"), "a file in the way");
    for (int n = 2; n < 100; ++n)
        zlWriteFileBytes(p.path("calc_gap.moved-aside-") + QString::number(n), "taken");
    p.host.messages.clear();
    scene().setCalculationNeeded(true);
    EXPECT_FALSE(nets().computeAndSave());
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.at(0).text,
              "The folder \"" + p.path("calc_gap") +
                  "\" cannot be created: something stands at its name and every name to move it aside "
                  "(\"calc_gap.moved-aside\" to \"calc_gap.moved-aside-99\") is taken; move those away and "
                  "calculate "
                  "again. Nothing is computed.");
}

TEST_F(ComputationDriver, ComputeActive)
{
    open();
    scene().calculationNeeded = false;
    scene().maxComputedGap = 7.0f;
    nets().computeActive();
    EXPECT_EQ(scene().maxComputedGap, 7.0f);
    EXPECT_TRUE(p.log().count("ASM type:") == 0);

    scene().calculationNeeded = true;
    p.host.calculateStates.clear();
    nets().computeActive();
    EXPECT_FALSE(scene().calculationNeeded);
    EXPECT_EQ(p.host.calculateStates, QList<int>{2});
    EXPECT_FLOAT_EQ(scene().maxComputedGap, 0.5f);
    EXPECT_FALSE(QDir(p.path("calc_gap")).exists());
    EXPECT_EQ(nets().runCounter, 0);

    // A failing computation leaves the flag set; the gaps its results step stored (from the zero
    // solution: the initial gaps) stay.
    scene().calculationNeeded = true;
    scene().solverMethod = zlLM;
    nets().computeActive();
    EXPECT_TRUE(scene().calculationNeeded);
    EXPECT_FLOAT_EQ(scene().maxComputedGap, 0.5f);
    EXPECT_EQ(warnings().size(), 1);
}

TEST_F(ComputationDriver, LargestComputedGapAndReset)
{
    zlDriverProject empty;
    empty.scene = std::make_unique<zlNetScene>();
    EXPECT_EQ(empty.scene->largestComputedGap(), 0.0f);

    open();
    EXPECT_EQ(scene().largestComputedGap(), 0.0f) << "all gaps -1: not computed";
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_FLOAT_EQ(scene().largestComputedGap(), 0.5f);
    scene().resetComputedGaps();
    EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>(4, -1.0)));
    EXPECT_FLOAT_EQ(scene().complexNodes.at(0).pairs[0].initialGap, 0.5f);
    EXPECT_EQ(scene().largestComputedGap(), 0.0f);
}

std::vector<float> monitorValues(const zlNetScene& scene)
{
    std::vector<float> values;
    for (const auto& point : scene.monitorPoints.points)
        values.insert(values.end(), point->values.begin(), point->values.end());
    return values;
}

// The monitor values follow the active net, also when the base net is computed first; the
// monitor matrices are read anew when the active net changes. The nets share their nodes, so
// each net's computation leaves its own loads and reactions on them.
TEST_F(ComputationDriver, MonitorValuesComeFromTheActiveNet)
{
    zlExampleOptions o;
    o.gridSize = 3;
    o.twoNets = true;
    o.monitor = true;
    zlDriverProject single;
    ASSERT_TRUE(single.open(o));
    ASSERT_TRUE(single.scene->netSet->computeAndSave());
    const std::vector<float> ofBase = monitorValues(*single.scene);

    open(o);
    ASSERT_EQ(scene().monitorPoints.size(), 2);
    scene().multiNetMode = 1;
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(monitorValues(scene()), ofBase) << "net 1 was computed after the base net";
    scene().updateMonitorValues(nets().nets[0].get());
    const std::vector<float> ofFurther = monitorValues(scene());
    ASSERT_NE(ofFurther, ofBase) << "the nets must differ for the test to tell them apart";

    nets().nets[0]->active = true;
    scene().calculationNeeded = true;
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(nets().monitorNet, 1);
    EXPECT_EQ(scene().monitorPoints.size(), 2);
    EXPECT_EQ(monitorValues(scene()), ofFurther);
}

// A free part without motion groups cannot be solved: the net fails with the general text.
TEST_F(ComputationDriver, FreePartFailureWarns)
{
    p.scene = std::make_unique<zlNetScene>();
    zlProgramLog().startFile(p.dir.path());
    ASSERT_TRUE(zlWriteExampleProject(zlTinyExampleOptions(), p.dir.path()));
    p.scene->freePart = 1;
    ASSERT_EQ(p.scene->openProject(zlExampleProjectPath(zlTinyExampleOptions(), p.dir.path())), 0);
    ASSERT_FALSE(p.problem(0, 1, false, 0));
    EXPECT_FALSE(nets().computeAndSave());
    EXPECT_EQ(warnings(), QStringList{QString::fromLatin1(zlUnknownErrorsText)});
    EXPECT_TRUE(p.log().contains("Net 0: the computation failed with status 20")) << p.log().toStdString();
    EXPECT_TRUE(scene().calculationNeeded);

    // The project has no 3D problem at all: refused with a warning naming it.
    scene().problem3D = true;
    p.host.messages.clear();
    EXPECT_FALSE(nets().computeNet(nets().baseNet.get()));
    EXPECT_EQ(warnings(), QStringList{"The computation of net 0 was not done: the chosen problem form lacks "
                                      "the primal contact problem."});
}

// Refining the last primal solve ignores the chosen type and method.
TEST_F(ComputationDriver, RefineLastSolvesThePrimalWarm)
{
    open();
    ASSERT_TRUE(nets().computeAndSave());
    scene().refineLast = true;
    scene().problemType = 1;
    scene().solverMethod = zlLM;
    scene().calculationNeeded = true;
    ASSERT_TRUE(nets().computeAndSave());
    EXPECT_EQ(p.log().count("ASM type:P | size:"), 2);
    EXPECT_EQ(p.log().count("type:D"), 0);
    EXPECT_EQ(zlReadFileBytes(gapFile(1, 0)), QByteArray(zlTinyGapFile));
    EXPECT_TRUE(warnings().isEmpty());
}

// A primal solve in the rotated form keeps its matrices in memory as the current ones: no current
// factor file is written, and a refinement then starts from the same R, J, active set and forces
// that the files would give back (the same bits as a refinement that reads them).
TEST_F(ComputationDriver, RefinementFromKeptMatricesEqualsOneFromTheFiles)
{
    const zlRotatedFormOnly rotated;
    std::vector<double> refined[2];
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written);
        zlDriverProject q;
        ASSERT_TRUE(q.open(zlTinyExampleOptions()));
        zlCalcNetSet& set = *q.scene->netSet;
        ASSERT_TRUE(set.computeNet(set.baseNet.get()));
        zlQuadraticProblem& primal = *q.problem(0, 0, false, 0);
        EXPECT_FALSE(QFileInfo::exists(primal.factors.files().currentChol().path()))
            << primal.factors.files().currentChol().path().toStdString();
        if (written) {
            primal.writeKeptCurrent();
            ASSERT_TRUE(QFileInfo::exists(primal.factors.files().currentChol().path()));
            // Changed in memory: only the files can give the saved matrices back.
            primal.dropPendingFactors();
            zlDenseMatrix& spoiled = *primal.factors.inverseToForm();
            std::fill(spoiled.values.begin(), spoiled.values.end(), 0.0);
            primal.activeSet.clear();
        }
        q.scene->refineLast = true;
        q.scene->calculationNeeded = true;
        ASSERT_TRUE(set.computeNet(set.baseNet.get()));
        refined[written ? 1 : 0] = primal.solution;
    }
    EXPECT_EQ(refined[0], refined[1]);
    EXPECT_FALSE(refined[0].empty());
}

// The primal active-set solve of the driver on the flexibility blocks ends as the rotated form
// does: the same contact set, forces and displacements to rounding, trial after trial with loads
// that change; a refinement continues from its active set and forces without reading factors.
TEST_F(ComputationDriver, RangeSpaceFormAgreesWithTheRotatedForm)
{
    zlExampleOptions o;
    o.gridSize = 12;
    open(o);
    zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    // Two trials each: the second one of a form starts from what the first one left.
    struct Result {
        std::vector<int> contacts;
        std::vector<double> forces, solution;
    } results[2];
    for (const bool rangeSpace : {false, true, false, true}) {
        zlAllowRangeSpace(rangeSpace);
        scene().calculationNeeded = true;
        ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
        Result& r = results[rangeSpace ? 1 : 0];
        r.contacts = primal.activeSet;
        std::sort(r.contacts.begin(), r.contacts.end());
        r.forces = primal.forces;
        r.solution = primal.solution;
    }
    EXPECT_GE(results[0].contacts.size(), 12u);
    EXPECT_EQ(results[0].contacts, results[1].contacts);
    const double forceScale = *std::max_element(results[0].forces.begin(), results[0].forces.end());
    for (std::size_t c = 0; c < results[0].forces.size(); ++c)
        EXPECT_NEAR(results[0].forces[c], results[1].forces[c], 1e-9 * forceScale) << c;
    double scale = 0.0;
    for (double u : results[0].solution)
        scale = std::max(scale, std::fabs(u));
    for (std::size_t k = 0; k < results[0].solution.size(); ++k)
        EXPECT_NEAR(results[0].solution[k], results[1].solution[k], 1e-9 * scale) << k;
    EXPECT_EQ(p.log().count("ASM type:P | size:"), 4);

    // The refinement continues from the range-space solve's own active set and forces.
    zlDenseMatrix& spoiled = *primal.factors.inverseToForm();
    std::fill(spoiled.values.begin(), spoiled.values.end(), 0.0);
    scene().refineLast = true;
    scene().calculationNeeded = true;
    ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
    for (std::size_t k = 0; k < results[1].solution.size(); ++k)
        EXPECT_NEAR(primal.solution[k], results[1].solution[k], 1e-12 * scale) << k;
    EXPECT_TRUE(warnings().isEmpty());
}

// The 3D relative form gives the primal's gaps; so does the sliding iteration with friction,
// which settles.
TEST_F(ComputationDriver, ThreeDFormsAgree)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.threeD = true;
    open(o);
    ASSERT_TRUE(p.buildRelative(0, true));
    scene().problem3D = true;
    ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
    const std::vector<double> reference = p.problem(0, 0, true, 0)->solution;
    EXPECT_NEAR(reference[0], -0.25, 1e-9);
    const struct {
        int type;
        bool relative;
        bool friction;
    } cases[] = {{0, true, false}, {0, false, true}, {1, false, false}, {1, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " relative " << c.relative << " friction " << c.friction);
        scene().problemType = c.type;
        scene().relativeProblem = c.relative;
        scene().friction = c.friction;
        scene().calculationNeeded = true;
        ASSERT_TRUE(nets().computeNet(nets().baseNet.get()));
        const std::vector<double>& u = p.problem(0, 0, true, 0)->solution;
        ASSERT_EQ(u.size(), reference.size());
        for (std::size_t k = 0; k < u.size(); ++k)
            EXPECT_NEAR(u[k], reference[k], 1e-9) << k;
        EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>{0.0, 0.5, 0.5, 0.5}));
    }
    EXPECT_TRUE(warnings().isEmpty());
}

// The 3D computation in the primal and relative forms, with the sliding iteration, solves on the
// rigidity and flexibility blocks without reading a factor file, and finds the rotated form's
// displacements and forces.
TEST(ComputationDriver3D, RangeSpaceFormAgreesWithTheRotatedForm)
{
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        zlDriverProject q;
        zlExampleOptions o;
        o.gridSize = 6;
        o.threeD = true;
        ASSERT_TRUE(q.open(o));
        if (relative) {
            ASSERT_TRUE(q.buildRelative(0, true));
        }
        zlNetScene& scene = *q.scene;
        scene.problem3D = true;
        scene.relativeProblem = relative;
        scene.friction = true;
        zlCalcNetSet& set = *scene.netSet;
        zlQuadraticProblem& primal = *q.problem(0, 0, true, 0);
        zlQuadraticProblem& solved = relative ? *q.problem(0, 0, true, 1) : primal;
        const char* line = relative ? "ASM type: R 3D" : "ASM type: P 3D";

        zlFactorFilesAway away({&primal, &solved});
        ASSERT_TRUE(away.moved());
        ASSERT_TRUE(set.computeNet(set.baseNet.get()));
        const int lines = q.log().count(line);
        EXPECT_GE(lines, 1) << q.log().toStdString();
        const std::vector<double> solution = primal.solution;
        const std::vector<double> forces = solved.forces;
        ASSERT_TRUE(away.restore());

        {
            const zlRotatedFormOnly rotated;
            scene.calculationNeeded = true;
            ASSERT_TRUE(set.computeNet(set.baseNet.get()));
        }
        // The second computation starts from the sliding states the first one left.
        EXPECT_GT(q.log().count(line), lines);
        ASSERT_EQ(primal.solution.size(), solution.size());
        double scale = 0.0;
        for (double u : primal.solution)
            scale = std::max(scale, std::fabs(u));
        ASSERT_GT(scale, 0.0);
        for (std::size_t k = 0; k < solution.size(); ++k)
            EXPECT_NEAR(solution[k], primal.solution[k], 1e-9 * scale) << k;
        ASSERT_EQ(solved.forces.size(), forces.size());
        const double forceScale = *std::max_element(solved.forces.begin(), solved.forces.end());
        ASSERT_GT(forceScale, 0.0);
        for (std::size_t c = 0; c < forces.size(); ++c)
            EXPECT_NEAR(forces[c], solved.forces[c], 1e-9 * forceScale) << c;
        EXPECT_TRUE(q.host.messages.isEmpty());
    }
}

// The 2 x (30 x 30) example against the cvxopt solution of the same problem, on one thread and
// on four.
TEST(ComputationDriverPlates, GapsEqualTheReferenceOnOneAndFourThreads)
{
    zlExampleOptions o;
    o.gridSize = kReferenceGridSize;
    std::vector<double> solutions[2];
    int run = 0;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        zlThreadCountScope scope(threads);
        zlDriverProject p;
        QString why;
        ASSERT_TRUE(p.open(o, &why)) << why.toStdString();
        ASSERT_TRUE(p.scene->netSet->computeAndSave());
        const std::vector<double> gaps = computedGaps(*p.scene, *p.scene->netSet->baseNet);
        ASSERT_EQ(gaps.size(), std::size_t(kReferenceGridSize * kReferenceGridSize));
        for (std::size_t i = 0; i < gaps.size(); ++i)
            EXPECT_NEAR(gaps[i], kReferenceGaps[i], 1e-6) << i;
        const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
        EXPECT_EQ(int(primal.activeSet.size()), kReferenceActiveCount);
        solutions[run++] = primal.solution;
    }
    ASSERT_EQ(solutions[0].size(), solutions[1].size());
    double largest = 0.0;
    double worst = 0.0;
    for (std::size_t i = 0; i < solutions[0].size(); ++i) {
        largest = std::max(largest, std::fabs(solutions[0][i]));
        worst = std::max(worst, std::fabs(solutions[0][i] - solutions[1][i]));
    }
    EXPECT_LE(worst, 1e-12 * largest);
}

} // namespace

namespace
{

std::vector<double> dualMatrixOf(const zlNetScene& scene, bool is3D)
{
    zlQuadraticProblem* dual = scene.calculation->findProblem(0, 1, is3D, 0);
    // Built on first use when the open left it to the solve.
    if (!dual || !scene.calculation->loadDerivedMatrices(*dual) || dual->blocks.empty())
        return {};
    std::vector<double> values = dual->blocks[0]->values;
    dual->freeMatrices();
    return values;
}

// A hole added to the fastener map while the matrix files stay: the next open builds the 3D
// dual matrix for the new tangential constraints, as a fresh project does, not from the cache.
TEST(ComputationDriverCaches, AddedHoleRebuildsTheDualCache)
{
    zlExampleOptions before = zlTinyExampleOptions();
    before.threeD = true;
    before.holeNodes = {0};
    zlExampleOptions after = before;
    after.holeNodes = {0, 3};

    zlDriverProject fresh;
    ASSERT_TRUE(fresh.open(after));
    const std::vector<double> expected = dualMatrixOf(*fresh.scene, true);
    ASSERT_FALSE(expected.empty());

    zlDriverProject p;
    ASSERT_TRUE(p.open(before));
    const std::vector<double> old = dualMatrixOf(*p.scene, true);
    ASSERT_NE(old, expected);
    QTemporaryDir other;
    ASSERT_TRUE(zlWriteExampleProject(after, other.path()));
    for (const char* name : {"example_fastmap.dat", "example_fixinst.dat"}) {
        QFile::remove(p.path(name));
        ASSERT_TRUE(QFile::copy(QDir(other.path()).filePath(name), p.path(name))) << name;
    }
    p.scene = std::make_unique<zlNetScene>();
    ASSERT_EQ(p.scene->openProject(zlExampleProjectPath(after, p.dir.path())), 0);
    EXPECT_EQ(dualMatrixOf(*p.scene, true), expected);
    EXPECT_TRUE(p.log().contains("was built for other constraints; it is built again"))
        << p.log().toStdString();
}

// A dual or relative cache that no longer loads is built again before the solve.
TEST(ComputationDriverCaches, UnloadableCacheIsBuiltAgain)
{
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        zlDriverProject p;
        ASSERT_TRUE(p.open(zlTinyExampleOptions()));
        if (relative) {
            ASSERT_TRUE(p.buildRelative(0, false));
        }
        p.scene->problemType = relative ? 0 : 1;
        p.scene->relativeProblem = relative;
        // Gradient projection reads the relative matrices; the active set would not.
        p.scene->solverMethod = zlGPM;
        zlQuadraticProblem* derived = p.problem(0, relative ? 0 : 1, false, relative ? 1 : 0);
        ASSERT_TRUE(derived);
        derived->freeMatrices(); // as after a fresh open: solved from the caches
        QFile cache(derived->matrixFile.path());
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cache.write("bad");
        cache.close();
        EXPECT_TRUE(p.scene->netSet->computeAndSave());
        EXPECT_TRUE(p.log().contains("do not load; they are built again")) << p.log().toStdString();
        const std::vector<double> gaps = computedGaps(*p.scene, *p.scene->netSet->baseNet);
        const std::vector<double> expected = {0.0, 0.5, 0.5, 0.5};
        ASSERT_EQ(gaps.size(), expected.size());
        for (std::size_t k = 0; k < gaps.size(); ++k)
            EXPECT_NEAR(gaps[k], expected[k], 1e-6) << k;
        EXPECT_TRUE(p.host.messages.isEmpty());
    }
}

} // namespace

namespace
{

// The current stage asks for gravity loads the net has no matrices for: a warning, and the
// computation goes on with the fixture loads alone (the hand-worked tiny case).
TEST(ComputationDriverGravity, MissingGravityLoadsWarnAndTheFixturesStand)
{
    zlDriverProject p;
    ASSERT_TRUE(p.open(zlTinyExampleOptions()));
    zlStage* stage = p.scene->currentStageObject();
    ASSERT_TRUE(stage);
    stage->externalLoad = true;
    ASSERT_TRUE(p.scene->netSet->computeAndSave());
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages[0].title, "Warning");
    EXPECT_EQ(p.host.messages[0].text, "The gravity loads of the current stage could not be applied to the "
                                       "calculation net (see the program log). The computation goes on "
                                       "without them.");
    EXPECT_TRUE(p.log().contains("Net 0: the gravity loads of the current stage could not be applied"));
    const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    const std::vector<double> loads = {10000, 0, 0, 0, -10000, 0, 0, 0};
    EXPECT_EQ(std::vector<double>(primal.linearTerm.begin(), primal.linearTerm.begin() + 8), loads);
}

} // namespace

// The first result of an opened project does not wait for the flexibility caches: with their
// writer held, the computation gives the hand-worked forces while no cache is written; once let
// go the caches are written.
TEST_F(ComputationDriver, FirstResultBeforeTheFlexibilityCachesAreWritten)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    zlCacheWriter::beforeWrites = [released]() { released.wait(); };
    open();
    zlCacheWriter::beforeWrites = nullptr;
    ASSERT_TRUE(nets().computeAndSave());
    const zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    ASSERT_EQ(primal.forces.size(), 4u);
    EXPECT_NEAR(primal.forces[0], 9975.0, 1e-7);
    EXPECT_EQ(computedGaps(scene(), *nets().baseNet), (std::vector<double>{0.0, 0.5, 0.5, 0.5}));
    zlCacheWriter& writer = scene().calculation->cacheWriter;
    EXPECT_FALSE(QFileInfo::exists(p.path("calc_tmp/flex0_0")));
    EXPECT_FALSE(QFileInfo::exists(p.path("calc_tmp/flex1_0")));
    release.set_value();
    writer.wait();
    EXPECT_EQ(writer.writtenCount(), 2);
    EXPECT_EQ(QFileInfo(p.path("calc_tmp/flex0_0")).size(), 8 * 4 * 4);
    EXPECT_EQ(QFileInfo(p.path("calc_tmp/flex1_0")).size(), 8 * 4 * 4);
    EXPECT_EQ(p.log().count("rigidity matrix is inversed"), 2);
}

// Nor does it wait for the files of the block factors: with their write held, the computation
// gives the hand-worked forces before the files exist; let go, they hold the factors of the open,
// and the memory of the factors goes back: the files serve in its place.
TEST_F(ComputationDriver, FirstResultBeforeTheFactorFilesAreWritten)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // A computation that waited for the files would go on after this time, and find them written.
    zlQuadraticProblem::beforeFactorFiles = [released]() { released.wait_for(std::chrono::seconds(10)); };
    open();
    zlQuadraticProblem::beforeFactorFiles = nullptr;
    zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    ASSERT_TRUE(nets().computeAndSave());
    ASSERT_EQ(primal.forces.size(), 4u);
    EXPECT_NEAR(primal.forces[0], 9975.0, 1e-7);
    EXPECT_TRUE(primal.factorFilesPending());
    EXPECT_FALSE(QFileInfo::exists(primal.factors.files().chol().path()));
    EXPECT_FALSE(QFileInfo::exists(primal.factors.files().invChol().path()));
    release.set_value();
    primal.waitForFactorFiles();
    EXPECT_FALSE(primal.factors.packed());
    EXPECT_FALSE(primal.factors.inverse());
    EXPECT_TRUE(primal.factors.inFiles());
    // The factors of the open, as a second factorisation of the blocks gives them.
    const int n = primal.size;
    zlDenseMatrix l = zlDenseMatrix::packed(n), j(n, n);
    std::vector<const zlDenseMatrix*> blocks;
    for (const auto& block : primal.blocks)
        blocks.push_back(block.get());
    ASSERT_EQ(zlBlockCholesky(primal.blockSizes, blocks, l), 0);
    zlInvertFactor(primal.blockSizes, l, j);
    zlDenseMatrix fileL = zlDenseMatrix::packed(n), fileJ(n, n);
    ASSERT_TRUE(fileL.load(primal.factors.files().chol().target()));
    ASSERT_TRUE(fileJ.load(primal.factors.files().invChol().target()));
    EXPECT_TRUE(std::equal(l.values.begin(), l.values.begin() + zlDenseMatrix::packedIndex(n, 0),
                           fileL.values.begin()));
    EXPECT_TRUE(fileJ.values == j.values);
}

// The solver and solver-test pages on the example project: what each choice writes into the
// scene, the combination rule, the 3D controls, the test list and the test run.
#include "workspace_fixture.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "dialogs/customize_solver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <omp.h>

#include <memory>
#include <vector>

namespace
{

// Drives the solver page and the solver-test page against a real scene and checks what ends up in
// the scene, the window and the result table. A relative problem is stored as problem type 0 with
// a separate flag, so the two fields are checked together. The test page ticks its boxes from the
// stored selection when it is built, then appends or removes pairs as boxes are clicked;
// onPressedTest runs the listed pairs and writes TestSolvers.csv. The host records questions,
// calculation states and tree rebuilds, and an answer must be queued before the press that needs
// it.
QStringList readLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The table uses CRLF line ends; dropping empty parts keeps the final line end from counting
    // as a line. A file that cannot be opened has already given an empty list, which the caller's
    // line count then reports.
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Compares in order, duplicates included, since the tests pin where a pair is appended and which
// of two equal entries is removed. Sizes are settled first, so one index serves both lists.
bool samePairs(const std::vector<zlSolverTestCase>& list, const std::vector<zlSolverTestCase>& expected)
{
    if (list.size() != expected.size())
        return false;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].problemType != expected[i].problemType || list[i].method != expected[i].method ||
            list[i].relative != expected[i].relative)
            return false;
    return true;
}

} // namespace

class CustomizeSolver : public zlWorkspaceTest
{
};

TEST_F(CustomizeSolver, ProblemChoiceWritesKindRelativeFlagAndNeedsCalculation)
{
    open({});
    struct Row {
        const char* start; // the choice the page opens with
        const char* click;
        int kind;
        bool relative;
    };
    // Relative shares type 0 with primal, so going from dual to relative must bring the type back
    // from 1 to 0 and set the flag, and leaving relative must clear it.
    const Row rows[] = {
        {"primal", "dual", 1, false},     {"dual", "relative", 0, true},   {"relative", "dual", 1, false},
        {"relative", "primal", 0, false}, {"primal", "relative", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.start) + " -> " + row.click);
        // The scene is set before the page is built, because the page takes its opening choice
        // from it.
        s->problemType = QString(row.start) == "dual" ? 1 : 0;
        s->relativeProblem = QString(row.start) == "relative";
        zlCustomizeSolver page;
        ASSERT_TRUE((QString(row.start) == "primal" ? page.m_radioPrimal
                     : QString(row.start) == "dual" ? page.m_radioDual
                                                    : page.m_radioRelative)
                        ->isChecked());
        // Cleared after the page is built, so that what is checked below comes from the click
        // alone.
        s->calculationNeeded = false;
        host->calculateStates.clear();
        QRadioButton* target = QString(row.click) == "primal" ? page.m_radioPrimal
                               : QString(row.click) == "dual" ? page.m_radioDual
                                                              : page.m_radioRelative;
        target->click();
        EXPECT_EQ(s->problemType, row.kind);
        EXPECT_EQ(s->relativeProblem, row.relative);
        // The relative slot itself flags nothing; the replaced button's slot does.
        EXPECT_TRUE(s->calculationNeeded);
        ASSERT_FALSE(host->calculateStates.isEmpty());
        EXPECT_EQ(host->calculateStates.last(), int(zlCALC_NEEDED));
    }
}

TEST_F(CustomizeSolver, MethodAndOptionsGoIntoTheScene)
{
    open({});
    zlCustomizeSolver page;
    // Active set comes last, after another method was chosen, so that its click is a real change
    // and raises the cleared flag.
    const std::pair<QRadioButton*, int> methods[] = {
        {page.m_radio_IPM, 1}, {page.m_radio_GPM, 2}, {page.m_radio_LM, 3}, {page.m_radio_ASM, 0}};
    for (const auto& m : methods) {
        s->calculationNeeded = false;
        m.first->click();
        EXPECT_EQ(s->solverMethod, m.second);
        EXPECT_TRUE(s->calculationNeeded);
    }
    s->calculationNeeded = false;
    page.m_chkRefine->click();
    EXPECT_TRUE(s->refineLast);
    EXPECT_TRUE(s->calculationNeeded);
}

TEST_F(CustomizeSolver, ValidCombinationsOverAllTwelvePairs)
{
    open({});
    zlCustomizeSolver page;
    QRadioButton* kinds[] = {page.m_radioPrimal, page.m_radioDual, page.m_radioRelative};
    QRadioButton* methods[] = {page.m_radio_ASM, page.m_radio_IPM, page.m_radio_GPM, page.m_radio_LM};
    // Rows primal, dual, relative; columns active set, interior point, gradient projection, Lemke.
    const bool expected[3][4] = {
        {true, false, true, false}, {true, true, true, true}, {true, true, true, false}};
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 4; ++m) {
            kinds[k]->click();
            methods[m]->click();
            EXPECT_EQ(page.isValidCombination(), expected[k][m]) << "kind " << k << " method " << m;
        }
}

class CustomizeSolverThreeD : public zlWorkspaceTest, public ::testing::WithParamInterface<bool>
{
};

// The 3D controls are on only for a project with 3D matrices, whatever the scene holds.
TEST_P(CustomizeSolverThreeD, ControlsFollowTheProjectsThreeDMatrices)
{
    const bool threeD = GetParam();
    zlExampleOptions o;
    o.threeD = threeD;
    open(o);
    // Set the same in both runs: without 3D matrices the three boxes must show unticked though the
    // scene says true, while the tangential limit shows its 0.75 either way.
    s->fixFasteners = true;
    s->fixDrills = true;
    s->friction = true;
    s->tangentialGap = 0.75f;
    zlCustomizeSolver page;
    for (QWidget* w : std::initializer_list<QWidget*>{page.m_chk3D, page.m_chkFriction, page.m_chkFastFix,
                                                      page.m_chkDrillFix, page.m_tangLimit})
        EXPECT_EQ(w->isEnabled(), threeD) << w->objectName().toStdString();
    EXPECT_EQ(page.m_chkFastFix->isChecked(), threeD);
    EXPECT_EQ(page.m_chkDrillFix->isChecked(), threeD);
    EXPECT_EQ(page.m_chkFriction->isChecked(), threeD);
    EXPECT_DOUBLE_EQ(page.m_tangLimit->value(), 0.75);
}

INSTANTIATE_TEST_SUITE_P(TwoAndThreeD, CustomizeSolverThreeD, ::testing::Bool());

TEST_F(CustomizeSolver, ThreadCountWithoutProject)
{
    buildWindow(temp.path() + "/tmp");
    ASSERT_EQ(window->scene(), nullptr);
    const int before = window->solverThreadCount;
    const int inForce = omp_get_max_threads();
    // Finds a count of at least 2 that differs from both the window's setting and the OpenMP
    // count, so that a change in either would show. With 2 and 3 taken, it settles on 4.
    int wanted = 2;
    while (wanted == before || wanted == inForce)
        ++wanted;
    {
        zlCustomizeSolver page;
        EXPECT_EQ(page.m_numThreads->value(), before);
        EXPECT_TRUE(page.m_radioPrimal->isChecked());
        EXPECT_TRUE(page.m_radio_ASM->isChecked());
        page.m_numThreads->setValue(wanted);
        EXPECT_EQ(window->solverThreadCount, wanted);
        EXPECT_EQ(window->solverThreads(), wanted); // what the window hands every run
        // Only the setting changes: each run holds a scope of it, the count outside runs stays.
        EXPECT_EQ(omp_get_max_threads(), inForce);
        page.m_numThreads->setValue(before);
    }
}

TEST_F(CustomizeSolver, PairBoxesAndTheTestList)
{
    zlExampleOptions o;
    o.threeD = true;
    open(o);
    const zlSolverTestCase ppAsm{0, 0, false}, dpAsm{1, 0, false}, rpIpm{0, 1, true}, ppIpm{0, 1, false},
        rpGpm{0, 2, true};
    // A dual entry's relative field is not looked at; primal interior point has no box.
    s->calculation->solverTestSelection = {ppAsm, {1, 3, true}, ppIpm, rpIpm, ppAsm};
    s->problem3D = true;
    zlCustomizeTestSolversMode page;
    QStringList checked;
    for (QCheckBox* box : page.findChildren<QCheckBox*>())
        if (box->isChecked())
            checked << box->objectName();
    checked.sort();
    EXPECT_EQ(checked, QStringList({"m_chkDP_LM", "m_chkPP_GI", "m_chkRP_IPM"}));
    // These boxes are disabled by the 3D problem but keep their ticks: m_chkDP_LM and m_chkRP_IPM
    // are both checked and disabled.
    for (QCheckBox* box : {page.m_chkDP_GI, page.m_chkDP_IPM, page.m_chkRP_IPM, page.m_chkDP_LM})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_TRUE(page.m_chkPP_GI->isEnabled());

    // The list is swapped under the open page. The boxes keep their old state, so m_chkRP_GPM is
    // still unticked and m_chkPP_GI still ticked, and the clicks act on the new list.
    s->calculation->solverTestSelection = {ppAsm, rpGpm, ppAsm};
    s->calculationNeeded = false;
    page.m_chkRP_GPM->click(); // checked: appended though equal to an entry
    EXPECT_TRUE(samePairs(s->calculation->solverTestSelection, {ppAsm, rpGpm, ppAsm, rpGpm}));
    EXPECT_TRUE(s->calculationNeeded);
    page.m_chkPP_GI->click(); // unchecked: the first equal entry goes
    EXPECT_TRUE(samePairs(s->calculation->solverTestSelection, {rpGpm, ppAsm, rpGpm}));
    // Ticks the box and adds its pair; the list is then replaced by one without that pair, so the
    // next click unticks something no longer listed.
    page.m_chkPP_GPM->click();
    s->calculation->solverTestSelection = {dpAsm};
    s->calculationNeeded = false;
    page.m_chkPP_GPM->click(); // unlisted uncheck: list as it was, still flagged
    EXPECT_TRUE(samePairs(s->calculation->solverTestSelection, {dpAsm}));
    EXPECT_TRUE(s->calculationNeeded);

    page.set2DOnlyPairsEnabled(true);
    EXPECT_TRUE(page.m_chkDP_LM->isEnabled());
    EXPECT_TRUE(page.m_chkDP_LM->isChecked());
}

TEST_F(CustomizeSolver, TestButtonRunsTheSolverTestOnTheActiveNet)
{
    zlExampleOptions o;
    o.twoNets = true;
    open(o);
    zlCustomizeTestSolversMode page;
    page.m_chkPP_GI->click();
    page.m_chkDP_GPM->click();
    page.m_forceTest->click();
    EXPECT_EQ(page.calculationMode(), 0);
    page.m_gapTest->click();
    EXPECT_EQ(page.calculationMode(), 1);
    s->netSet->nets.at(0)->active = true;
    ASSERT_EQ(s->netSet->activeNet()->index, 1);
    page.onPressedTest();
    // No relative pair is ticked, so the question about building the relative problem is not
    // asked.
    EXPECT_TRUE(host->questions.isEmpty());
    const QStringList lines = readLines(temp.path() + "/project/TestSolvers.csv");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith("Problem dimension;"));
    EXPECT_TRUE(lines.at(1).contains(";zlPRIMAL;zlASM;")) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).contains(";zlDUAL;zlGPM;")) << lines.at(2).toStdString();
}

TEST_F(CustomizeSolver, TestButtonPutsTheUsersFixturesBackOnEveryWayOut)
{
    // The example's fasteners in holes 0 to 4, the one of hole 2 taken out and a clamp added:
    // the sets of "fixinst" (the project's five fasteners, then an unreadable file, in name
    // order) replace them one after another. Afterwards the stage holds the user's fixtures
    // again, each filled hole points at its fixture and the trees that show them are rebuilt.
    const struct {
        const char* name;
        QStringList sets; // copies of the project's set, or (a name with "bad") unreadable
    } cases[] = {{"the last set unreadable", {"a_set.dat", "z_bad.dat"}},
                 {"every set read", {"a_set.dat", "b_set.dat"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({});
        const QString project = temp.path() + "/project";
        // QDir::mkdir returns false for a directory that exists, so a leftover one must go first;
        // this also removes sets the case does not list.
        QDir(project + "/fixinst").removeRecursively();
        ASSERT_TRUE(QDir(project).mkdir("fixinst"));
        for (const QString& set : c.sets) {
            const QString path = project + "/fixinst/" + set;
            if (set.contains("bad")) {
                QFile bad(path);
                ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
                bad.write("not a fastening set\r\n");
            } else {
                ASSERT_TRUE(QFile::copy(project + "/example_fixinst.dat", path));
            }
        }
        ASSERT_EQ(s->holes.size(), 5);
        // Five fasteners less one plus a clamp is again five fixtures, but no longer those of the
        // project's set, so simply loading that set again would not pass the comparison below.
        ASSERT_TRUE(s->removeFixtureAt(s->fixtureIndex(s->hole(2)->perforationStructure), false));
        zlClampTerm clamp;
        clamp.name = "UserClamp";
        ASSERT_TRUE(s->addFixture(clamp));
        s->relinkHolesAndFixtures();
        // Clones, owned here, because the run replaces the scene's fixtures and pointers to them
        // could not be compared afterwards.
        std::vector<std::unique_ptr<zlThroughConnectionTerm>> before;
        for (int i = 0; i < s->fixtureCount(); ++i)
            before.emplace_back(s->fixture(i)->clone());
        ASSERT_EQ(before.size(), 5u);

        zlCustomizeTestSolversMode page;
        page.m_chkPP_GI->click();
        host->treeRebuilds.clear();
        page.onPressedTest();
        QFile table(project + "/TestSolvers.csv");
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        EXPECT_EQ(table.readAll().contains("Cannot  load fastenings"), c.sets.contains("z_bad.dat"));

        ASSERT_EQ(s->fixtureCount(), 5);
        for (int i = 0; i < s->fixtureCount(); ++i) {
            EXPECT_EQ(s->fixture(i)->typeName(), before.at(i)->typeName()) << i;
            EXPECT_TRUE(s->fixture(i)->equals(*before.at(i))) << i;
        }
        for (int h = 0; h < s->holes.size(); ++h) {
            const zlThroughConnectionTerm* in = s->hole(h)->perforationStructure;
            // The loaded sets fill this hole too, so finding it empty shows that the user's state
            // came back and not that of a loaded set.
            if (h == 2) {
                EXPECT_EQ(in, nullptr);
                continue;
            }
            ASSERT_NE(in, nullptr) << h;
            // An index of 0 or more means the hole points at a fixture the scene holds now, not at
            // one from a replaced set.
            EXPECT_GE(s->fixtureIndex(in), 0) << h;
            EXPECT_EQ(static_cast<const zlFixtureTerm*>(in)->holeIndex, h);
        }
        EXPECT_TRUE(host->treeRebuilds.contains(zlTREE_STAGE));
        EXPECT_TRUE(host->treeRebuilds.contains(zlTREE_FASTENER));
        EXPECT_TRUE(s->calculationNeeded);
    }
}

TEST_F(CustomizeSolver, DecliningTheRelativeBuildUnchecksTheRelativePairsAndRunsNothing)
{
    open({});
    zlCustomizeTestSolversMode page;
    page.m_chkPP_GI->click();
    page.m_chkRP_GI->click();
    page.m_chkRP_GPM->click();
    // The refusal must be queued before the press. One question covers both ticked relative pairs,
    // and the press then drops them from the list, leaving the primal pair, which is not run
    // either.
    host->answers.enqueue(false);
    page.onPressedTest();
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions.at(0).text,
              QString("Creation of the relative problem requires some time (once per "
                      "model). Do you want to proceed?"));
    EXPECT_FALSE(page.m_chkRP_GI->isChecked());
    EXPECT_FALSE(page.m_chkRP_IPM->isChecked());
    EXPECT_FALSE(page.m_chkRP_GPM->isChecked());
    EXPECT_TRUE(samePairs(s->calculation->solverTestSelection, {{0, 0, false}}));
    EXPECT_FALSE(QFile::exists(temp.path() + "/project/TestSolvers.csv"));
}

// The window's long runs and the undo stack: a clamp placed with the clamp tool before a
// rearranging arrangement or a verification of a fastening order is taken back by its own Undo
// afterwards, with the journal naming where it stood, and the runs leave the rest as they found it.
// A run that writes only its reports leaves nothing to save, and Calculate is lit exactly while
// the results held are not those of the state the stack stands at.
#include "arrange/arrange_number_dialog.h"
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/script_journal.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "test_files.h"
#include "tool_choice.h"
#include "window_fixture.h"
#include "window_passing_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUndoStack>

#include <memory>
#include <typeinfo>
#include <vector>

namespace
{

using Terms = std::vector<std::unique_ptr<zlThroughConnectionTerm>>;

class RunsAndUndo : public zlWindowTest
{
  protected:
    // The example (two plates of 5 x 5 nodes, holes 0 to 4 on the middle row) with fasteners in
    // holes 0, 1 and 2, the fake model in place of the solver and the journal started.
    void SetUp() override
    {
        ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
        s = window->scene();
        ASSERT_NE(s, nullptr);
        for (int h : {4, 3})
            ASSERT_TRUE(s->removeFixtureAt(s->fixtureIndex(s->hole(h)->perforationStructure), false));
        s->relinkHolesAndFixtures();
        ASSERT_EQ(s->fixtureCount(), 3);
        ASSERT_EQ(window->journal().open(zlExampleProjectPath(zlExampleOptions(), projectDir),
                                         temp.path() + "/tmp"),
                  0);
        s->setComputeSeam(&seam);
    }
    void TearDown() override
    {
        if (window && window->scene())
            window->scene()->setComputeSeam(nullptr);
        zlWindowTest::TearDown();
    }

    // A clamp at the node (x, 40) of plate 0, placed by a click of the clamp tool.
    void clickClamp(float x = 30.0f)
    {
        zlUseTool(*window, zlSELECTION_SINGLE, zlTOOL_ADD_CLAMP);
        zlV3d origin = zlModelToDisplay(zlV3d(x + 1.0f, 41.0f, 100.0f));
        zlV3d direction = zlModelToDisplay(zlV3d(0.0f, 0.0f, -1.0f));
        emit window->view()->clickGeo(origin, direction);
        zlUseTool(*window, zlSELECTION_SINGLE, -1);
    }

    Terms stageTerms() const
    {
        Terms list;
        for (int i = 0; i < s->fixtureCount(); ++i)
            list.emplace_back(s->fixture(i)->clone());
        return list;
    }
    void expectStageTerms(const Terms& before) const
    {
        ASSERT_EQ(s->fixtureCount(), static_cast<int>(before.size()));
        for (int i = 0; i < s->fixtureCount(); ++i) {
            EXPECT_EQ(typeid(*s->fixture(i)), typeid(*before.at(i))) << i;
            EXPECT_TRUE(s->fixture(i)->equals(*before.at(i))) << i;
        }
    }
    // The same terms in any order, their list numbers aside: a fixture that an Undo puts back
    // into its hole stands at the end of the stage.
    void expectSameTermsInAnyOrder(const Terms& before) const
    {
        ASSERT_EQ(s->fixtureCount(), static_cast<int>(before.size()));
        std::vector<bool> matched(before.size(), false);
        for (int i = 0; i < s->fixtureCount(); ++i) {
            const std::unique_ptr<zlThroughConnectionTerm> now(s->fixture(i)->clone());
            bool found = false;
            for (size_t k = 0; k < before.size() && !found; ++k) {
                now->index = before.at(k)->index;
                found = !matched[k] && typeid(*s->fixture(i)) == typeid(*before.at(k)) &&
                        now->equals(*before.at(k));
                if (found)
                    matched[k] = true;
            }
            EXPECT_TRUE(found) << i;
        }
    }
    // The position of the clamp at the node (x, 40); -1 when there is none.
    int clampPosition(float x = 30.0f) const
    {
        for (int i = 0; i < s->fixtureCount(); ++i) {
            const zlThroughConnectionTerm* t = s->fixture(i);
            if (t->type == zlTermClamp && !t->startPositions.isEmpty() && t->startPositions.at(0).x == x)
                return i;
        }
        return -1;
    }
    void undo() { window->getHorToolBar()->actUndo->trigger(); }
    void redo() { window->getHorToolBar()->actRedo->trigger(); }
    // Whether Close would ask to save: the question is answered Cancel, and nothing else happens.
    bool closeAsks()
    {
        host->questions.clear();
        host->saveAnswers.clear();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_CANCEL);
        window->askToSaveChanges();
        return !host->questions.isEmpty();
    }
    // Whether Calculate is lit: the scene asks for a computation and the button shows it (green,
    // or red after a fixture placed by hand).
    bool calculateLit() const
    {
        const bool lit = s->calculationNeeded;
        const QString style = window->getHorToolBar()->calcButton()->styleSheet();
        EXPECT_EQ(style != zlToolBar::calcButtonStyle(zlCALC_CURRENT), lit) << qPrintable(style);
        return lit;
    }

    zlNetScene* s = nullptr;
    zlFakeComputeSeam seam;
};

TEST_F(RunsAndUndo, ClampsTakenBackAfterARearrangingArrangement)
{
    // Two clamps, at x = 30 and then x = 20, before a rearrangement of the three fasteners (each
    // closes its own hole fully, the next ones by a third). The run puts its stage back from
    // copies before it pushes its step; each clamp's Undo takes back that very clamp.
    seam.closing = 1.0f;
    seam.reach = 15.0f;
    const Terms beforeClamps = stageTerms();
    QUndoStack* stack = window->undoStack();
    clickClamp(30.0f);
    const Terms afterFirst = stageTerms();
    clickClamp(20.0f);
    ASSERT_EQ(stack->count(), 2);
    ASSERT_EQ(clampPosition(30.0f), 3);
    ASSERT_EQ(clampPosition(20.0f), 4);
    const Terms afterClamps = stageTerms();
    {
        zlWinDialogArrangeNumber dialog(s, window.get());
        dialog.m_spinNumFasteners->setValue(0);
        dialog.m_optimizationLevel->setCurrentIndex(2);
        dialog.m_chkUseOldFasteners->setChecked(true);
        dialog.m_buttonArrange->click();
    }
    ASSERT_GT(seam.solves, 0);
    ASSERT_EQ(stack->count(), 3);
    undo();
    expectSameTermsInAnyOrder(afterClamps);
    const struct {
        float x; // the clamp the Undo takes back
        const Terms& after;
    } steps[] = {{20.0f, afterFirst}, {30.0f, beforeClamps}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        const int position = clampPosition(step.x);
        ASSERT_GE(position, 0);
        undo();
        EXPECT_EQ(clampPosition(step.x), -1);
        expectSameTermsInAnyOrder(step.after);
        EXPECT_EQ(lastJournalLine(), QString("DeleteClampProbe(%1);").arg(position));
    }
    EXPECT_EQ(stack->index(), 0);
}

TEST_F(RunsAndUndo, VerificationOfAFasteningOrderLeavesStageAndStack)
{
    // Two samples, the order "3 4 0": every sample starts without fixtures and fills those holes
    // outside the stack; afterwards the stage and the stack are as before the run and the
    // clamp's Undo still takes it back.
    clickClamp();
    QUndoStack* stack = window->undoStack();
    ASSERT_EQ(stack->count(), 1);
    const Terms before = stageTerms();
    const QString cloud = projectDir + "/cloud";
    QDir().mkpath(cloud);
    for (const char* name : {"s1.bin", "s2.bin"})
        ASSERT_TRUE(s->saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
    const QString order = projectDir + "/order.slv";
    zlWriteFileBytes(order, "3 4 0");
    s->ffeOrderMode = true;
    host->folderAnswers.enqueue(cloud);
    host->choices.enqueue(0); // Yes: the statistics on the order
    host->fileAnswers.enqueue(order);
    QVector<int> installed;
    seam.hookAt = 1;
    seam.hook = [&] { installed.append(seam.installed(*s).size()); };
    window->getVertToolBar()->actVerifyGapArrange->trigger();
    EXPECT_EQ(installed, QVector<int>{3}); // the listed fasteners alone
    EXPECT_GE(seam.solves, 2);
    EXPECT_EQ(stack->count(), 1);
    expectStageTerms(before);
    const int position = clampPosition();
    ASSERT_EQ(position, 3);
    undo();
    EXPECT_EQ(clampPosition(), -1);
    EXPECT_EQ(s->fixtureCount(), 3);
    EXPECT_EQ(lastJournalLine(), "DeleteClampProbe(3);");
}

} // namespace

namespace
{

// A run over a cloud of samples (the forces the fasteners need, per sample) reads every sample as
// the initial gaps and puts the project's back; it writes its own reports only. After it Close
// asks nothing; the results held are no longer those of the project's gaps, so Calculate is lit.
TEST_F(RunsAndUndo, ForcesOverACloudLeaveNothingToSave)
{
    host->passOn = true; // the window hears what the scene asks of Calculate
    const QString cloud = projectDir + "/cloud";
    QDir().mkpath(cloud);
    for (const char* name : {"s1.bin", "s2.bin"})
        ASSERT_TRUE(s->saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());
    ASSERT_TRUE(window->onActionCalculate());
    ASSERT_FALSE(closeAsks());
    const QVector<QVector<float>> gaps = [this] {
        QVector<QVector<float>> g;
        s->initialGaps(g);
        return g;
    }();

    host->messages.clear();
    host->doubleAnswers.enqueue(0.1);
    host->folderAnswers.enqueue(cloud);
    host->fileAnswers.enqueue(projectDir + "/forces.txt");
    window->getVertToolBar()->actCalcForces->trigger();
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).title, "Calculate forces for cloud of gaps");
    EXPECT_TRUE(host->messages.at(0).text.startsWith("Forces are calculated"))
        << qPrintable(host->messages.at(0).text);
    EXPECT_TRUE(QFileInfo::exists(projectDir + "/forces.txt"));
    QVector<QVector<float>> after;
    s->initialGaps(after);
    EXPECT_EQ(after, gaps);

    EXPECT_FALSE(closeAsks());
    EXPECT_TRUE(calculateLit());
    // A change of the project after the run is one to save, as ever.
    clickClamp();
    EXPECT_TRUE(closeAsks());
}

// Computed, then moved along the stack: an Undo or Redo back to the state computed leaves Calculate
// unlit, any other state lit; a new command that drops the state computed from the stack, or a
// change outside the stack, leaves no state whose results are held.
TEST_F(RunsAndUndo, CalculateLitExactlyWhileTheResultsAreOfAnotherState)
{
    host->passOn = true;
    ASSERT_TRUE(window->onActionCalculate());
    EXPECT_FALSE(calculateLit());
    clickClamp(30.0f); // B
    EXPECT_TRUE(calculateLit());
    undo(); // A, computed
    EXPECT_FALSE(calculateLit());
    redo(); // B
    EXPECT_TRUE(calculateLit());
    ASSERT_TRUE(window->onActionCalculate()); // B computed, A no longer
    EXPECT_FALSE(calculateLit());
    undo(); // A
    EXPECT_TRUE(calculateLit());
    redo(); // B
    EXPECT_FALSE(calculateLit());
    undo();            // A
    clickClamp(10.0f); // C: B is dropped from the stack
    EXPECT_TRUE(calculateLit());
    undo(); // A
    EXPECT_TRUE(calculateLit());
    redo(); // C
    EXPECT_TRUE(calculateLit());

    // A change outside the stack: no state of the stack has the results held.
    ASSERT_TRUE(window->onActionCalculate()); // C computed
    s->tangentialGap += 0.1f;
    s->setCalculationNeeded(true);
    undo(); // A
    EXPECT_TRUE(calculateLit());
    redo(); // C, but with another tangential gap
    EXPECT_TRUE(calculateLit());

    // A save empties the stack; the results computed stay current.
    ASSERT_TRUE(window->onActionCalculate());
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());
    EXPECT_FALSE(calculateLit());
    clickClamp(30.0f);
    EXPECT_TRUE(calculateLit());
    undo();
    EXPECT_FALSE(calculateLit());
}

// An arrangement by number computes and shows the arrangement it found, one step on the stack:
// its Undo goes back to a state whose results the run wrote over, its Redo back to the arrangement
// computed, and neither leaves anything to save that the stack does not hold.
TEST_F(RunsAndUndo, ArrangeByNumberUndoAndRedoBackToTheComputedArrangement)
{
    // A host whose Calculate is the window's, installed after the window.
    host.reset();
    zlSetHost(window.get());
    host = std::make_unique<zlWindowPassingHost>(*window);
    host->folder = projectDir;
    ASSERT_TRUE(window->onActionCalculate());
    EXPECT_FALSE(calculateLit());
    QUndoStack* stack = window->undoStack();
    {
        zlWinDialogArrangeNumber dialog(s, window.get());
        dialog.m_spinNumFasteners->setValue(1);
        dialog.m_buttonArrange->click();
        ASSERT_EQ(host->messageTexts("autoArrange"), QStringList{"Auto arrangement by number is complete"});
        // Behind the completion box the bar is full.
        EXPECT_EQ(dialog.m_progressBar->value(), dialog.m_progressBar->maximum());
    }
    ASSERT_EQ(stack->count(), 1);
    ASSERT_EQ(s->fixtureCount(), 4);
    EXPECT_FALSE(calculateLit());
    EXPECT_TRUE(closeAsks());
    undo();
    EXPECT_EQ(s->fixtureCount(), 3);
    EXPECT_TRUE(calculateLit());
    EXPECT_FALSE(closeAsks());
    redo();
    EXPECT_EQ(s->fixtureCount(), 4);
    EXPECT_FALSE(calculateLit());
    EXPECT_TRUE(closeAsks());
}

} // namespace

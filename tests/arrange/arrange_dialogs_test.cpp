// The arrangement dialogs on the offscreen platform: their enabling rules row by row, the radius
// of a slider position, the criterion and run they pass on, Stop during a run, a second Arrange
// refused while one runs, the cancelled cloud folder, completion boxes, the stage tree, the
// initial gaps put back after a cloud run, every run stopped at a chosen solve, and a dialog
// built without a project.
#include "arrange_project.h"
#include "qt_print.h"

#include "arrange/arrange_gap_dialog.h"
#include "arrange/arrange_number_dialog.h"
#include "arrange/arrange_progress.h"

#include <QFile>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

void expectGapsBitEqual(const zlNetScene& scene, const zlGapSample& before)
{
    zlGapSample after;
    scene.initialGaps(after);
    ASSERT_EQ(after.size(), before.size());
    for (int c = 0; c < before.size(); ++c) {
        ASSERT_EQ(after[c].size(), before[c].size());
        EXPECT_EQ(std::memcmp(after[c].constData(), before[c].constData(),
                              sizeof(float) * size_t(before[c].size())),
                  0);
    }
}

// Holes at the five nodes of the middle row of a 5 x 5 grid (10 mm apart); the model box is
// 60 x 60 x 5 mm, so the radius runs from 1.1 x 10 = 11 to the diagonal 85.
struct DialogProject : zlArrangeProject {
    DialogProject() { ok = openRow({0.3f, 0.5f, 0.2f, 0.5f, 0.1f}); }
    int dumps(const char* title) const { return log().count(title); }
    bool ok = false;
};

// The slider, radius field and iterations of a dialog.
template <class Dialog>
void expectRadiusRow(const Dialog& d, bool slider, int position, const char* radius, int iterations,
                     bool iterationsOn)
{
    EXPECT_EQ(d.m_locRadius->isEnabled(), slider);
    EXPECT_EQ(d.m_locRadius->value(), position);
    EXPECT_EQ(d.m_radiusValue->text(), radius);
    EXPECT_EQ(d.m_numIterations->value(), iterations);
    EXPECT_EQ(d.m_numIterations->isEnabled(), iterationsOn);
}

TEST(ArrangeNumberDialog, BuiltStateAndRadiusRange)
{
    DialogProject p;
    ASSERT_TRUE(p.ok);
    arrangeStopRequested = true;
    zlWinDialogArrangeNumber d(p.scene.get());
    EXPECT_EQ(currentArrangeNumberDialog, &d);
    EXPECT_FALSE(arrangeStopRequested);
    EXPECT_EQ(d.windowTitle(), "Arrange by number");
    EXPECT_EQ(d.size(), QSize(427, 492));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(d.minRadius, 11.0f);
    EXPECT_EQ(d.maxRadius, 85.0f);
    // floor(74 * 30 / 100 + 11) = floor(33.2), floor(74 * 99 / 100 + 11) = floor(84.26).
    EXPECT_EQ(d.radiusAt(30), 33.0f);
    EXPECT_EQ(d.radiusAt(99), 84.0f);
    ASSERT_EQ(d.m_optimizationLevel->count(), 6);
    EXPECT_EQ(d.m_optimizationLevel->itemText(5), "Geodesic positioning 2 arrangements");
    EXPECT_EQ(d.m_optimizationLevel->currentIndex(), 0);
    EXPECT_EQ(d.m_spinNumFasteners->value(), 30);
    EXPECT_EQ(d.m_locRadius->value(), 50);
    EXPECT_FALSE(d.m_locRadius->isEnabled());
    EXPECT_TRUE(d.m_radiusValue->text().isEmpty());
    EXPECT_FALSE(d.m_numIterations->isEnabled());
    EXPECT_FALSE(d.m_progressBar->isEnabled());
    EXPECT_FALSE(d.m_buttonStop->isEnabled());
    EXPECT_TRUE(d.m_buttonCancel->isEnabled());
    EXPECT_EQ(d.m_iterNumber->text(), "0");
    EXPECT_EQ(d.m_chkUseOldFasteners->text(), "Rearrange previously installed fasteners ");
    EXPECT_FALSE(d.m_radioButtonGap->isChecked() || d.m_radioButtonPersent->isChecked() ||
                 d.m_radioButtonDeltaForces->isChecked());
}

TEST(ArrangeNumberDialog, EnablingRulesRowByRow)
{
    DialogProject p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeNumber d(p.scene.get());
    struct Row {
        int code;
        bool slider;
        int position;
        const char* radius;
        int iterations;
        bool iterationsOn, selected, old, gapRadio, percentRadio, deltaRadio, gapOn, deltaOn, spinMaxGap,
            spinDelta, label8, number;
    };
    const Row rows[] = {
        {2, true, 30, "33", 2, true, true, true, true, true, false, true, false, false, false, false, true},
        {0, false, 50, "", 0, false, true, true, false, false, false, true, false, false, false, false, true},
        {1, false, 50, "", 0, false, false, false, false, false, true, false, true, false, true, false, true},
        {2, true, 30, "33", 2, true, true, true, true, true, false, true, false, false, false, false, true},
        {3, true, 99, "84", 2, true, true, true, true, true, false, true, false, false, false, false, true},
        {4, true, 99, "84", 0, false, true, true, true, true, false, true, false, false, false, false, true},
        {5, false, 50, "", 0, false, false, false, false, false, true, false, true, false, true, false,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        d.m_optimizationLevel->setCurrentIndex(r.code);
        expectRadiusRow(d, r.slider, r.position, r.radius, r.iterations, r.iterationsOn);
        EXPECT_EQ(d.m_chkSelected->isEnabled(), r.selected);
        EXPECT_EQ(d.m_chkUseOldFasteners->isEnabled(), r.old);
        EXPECT_EQ(d.m_radioButtonGap->isEnabled(), r.gapRadio);
        EXPECT_EQ(d.m_radioButtonPersent->isEnabled(), r.percentRadio);
        EXPECT_EQ(d.m_radioButtonDeltaForces->isEnabled(), r.deltaRadio);
        EXPECT_EQ(d.m_radioButtonGap->isChecked(), r.gapOn);
        EXPECT_EQ(d.m_radioButtonDeltaForces->isChecked(), r.deltaOn);
        EXPECT_EQ(d.m_spinMaxGap->isEnabled(), r.spinMaxGap);
        EXPECT_EQ(d.m_spinDeltaForces->isEnabled(), r.spinDelta);
        EXPECT_EQ(d.label_8->isEnabled(), r.label8);
        EXPECT_EQ(d.m_spinNumFasteners->isEnabled(), r.number);
    }
}

TEST(ArrangeGapDialog, EnablingRulesRowByRow)
{
    DialogProject p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeGap d(p.scene.get());
    EXPECT_EQ(d.windowTitle(), "Arrange by gap");
    EXPECT_EQ(d.size(), QSize(427, 374));
    EXPECT_EQ(d.m_spinGap->value(), 0.2);
    ASSERT_EQ(d.m_optimizationLevel->count(), 4);
    EXPECT_EQ(d.m_optimizationLevel->itemText(3), "Iterative optimization until local optimum");
    d.m_chkSelected->setChecked(true);
    struct Row {
        int code;
        bool slider;
        int position;
        const char* radius;
        int iterations;
        bool iterationsOn;
    };
    const Row rows[] = {{1, true, 30, "33", 2, true},
                        {0, false, 50, "", 0, false},
                        {2, true, 99, "84", 2, true},
                        {3, true, 99, "84", 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        d.m_optimizationLevel->setCurrentIndex(r.code);
        expectRadiusRow(d, r.slider, r.position, r.radius, r.iterations, r.iterationsOn);
        EXPECT_TRUE(d.m_chkSelected->isChecked());
        EXPECT_TRUE(d.m_chkSelected->isEnabled());
        EXPECT_EQ(d.m_spinGap->value(), 0.2);
    }
}

TEST(ArrangeNumberDialog, CriterionAndRunFollowRadioButtonAndCode)
{
    const QString lineNumber = "  algorithm number           = ";
    struct Case {
        const char* name;
        int firstCode;
        QRadioButton* zlWinDialogArrangeNumber::*radio;
        int code;
        const char* criterionLine;
        const char* algorithmLine;
    };
    const char* arrangeList = "(0 - Initial positioning, 1 - geodesic positioning";
    const Case cases[] = {
        {"percentage", 2, &zlWinDialogArrangeNumber::m_radioButtonPersent, 2,
         "  minimizing % of points with gap >= 0.2\r\n", arrangeList},
        {"maximum gap", 2, &zlWinDialogArrangeNumber::m_radioButtonGap, 2, "  minimizing maximum gap \r\n",
         arrangeList},
        {"geodesic after percentage", 2, &zlWinDialogArrangeNumber::m_radioButtonPersent, 1,
         "  minimizing % of points with gap >= 0.15\r\n", arrangeList},
        {"two arrangements after percentage", 2, &zlWinDialogArrangeNumber::m_radioButtonPersent, 5,
         "  minimizing % of points with gap >= 0.15\r\n", arrangeList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogProject p;
        ASSERT_TRUE(p.ok);
        zlWinDialogArrangeNumber d(p.scene.get());
        d.m_spinNumFasteners->setValue(1);
        d.m_chkUseOldFasteners->setChecked(true); // ignored for codes 1 and 5
        d.m_optimizationLevel->setCurrentIndex(c.firstCode);
        (d.*c.radio)->setChecked(true);
        d.m_optimizationLevel->setCurrentIndex(c.code);
        if (c.code != 1 && c.code != 5)
            d.m_chkUseOldFasteners->setChecked(false);
        d.m_buttonArrange->click();
        const QString log = p.log();
        EXPECT_EQ(p.dumps("+++ ARRANGE BY NUMBER"), 1);
        EXPECT_TRUE(log.contains(c.criterionLine));
        EXPECT_TRUE(log.contains(lineNumber + QString::number(c.code) + c.algorithmLine));
        EXPECT_FALSE(log.contains("use only selected holes"));
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

TEST(ArrangeNumberDialog, StopEndsTheRunAndASecondArrangeIsRefused)
{
    DialogProject p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeNumber d(p.scene.get());
    d.m_spinNumFasteners->setValue(2);
    d.m_optimizationLevel->setCurrentIndex(2);
    // The fourth solve is the first trial move; the presses queued then reach their slots in
    // the progress call before the next move.
    p.seam.hookAt = 4;
    p.seam.hook = [&] {
        QMetaObject::invokeMethod(&d, "onPressedArrange", Qt::QueuedConnection);
        QMetaObject::invokeMethod(d.m_buttonArrange, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(d.m_buttonStop, "click", Qt::QueuedConnection);
    };
    d.m_buttonArrange->click();
    EXPECT_EQ(p.dumps("+++ ARRANGE BY NUMBER"), 1);
    EXPECT_EQ(p.seam.solves, 4);
    EXPECT_TRUE(p.host.errorLogs.isEmpty());
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.first().title, "autoArrange");
    EXPECT_EQ(p.host.messages.first().text, "Auto arrange is interrupted by user");
    EXPECT_EQ(p.host.messageKinds.first(), zlMESSAGE_INFO);
    EXPECT_EQ(p.stack.count(), 0);
    EXPECT_EQ(p.scene->fixtureCount(), 0);
    EXPECT_TRUE(arrangeStopRequested);
    EXPECT_FALSE(arrangeProgress(0, 0.0f));
    EXPECT_FALSE(d.m_progressBar->isEnabled());
    EXPECT_FALSE(d.m_buttonStop->isEnabled());
    EXPECT_TRUE(d.m_buttonArrange->isEnabled());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(ArrangeDialogs, CancelledCloudFolderRunsNothing)
{
    DialogProject p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeNumber number(p.scene.get());
    zlWinDialogArrangeGap gap(p.scene.get());
    number.m_chkUseGapCloud->setChecked(true);
    gap.m_chkUseGapCloud->setChecked(true);
    number.m_buttonArrange->click();
    gap.m_buttonArrange->click();
    const zlScriptedHost::Entry asked{"Choose Directory with initial gaps", p.host.folder};
    ASSERT_EQ(p.host.folderDialogs.size(), 2);
    for (const zlScriptedHost::Entry& e : p.host.folderDialogs) {
        EXPECT_EQ(e.title, asked.title);
        EXPECT_EQ(e.text, asked.text);
    }
    EXPECT_FALSE(p.log().contains("+++ ARRANGE"));
    EXPECT_EQ(p.seam.solves, 0);
    EXPECT_FALSE(number.m_buttonCancel->isEnabled());
    EXPECT_TRUE(number.m_buttonStop->isEnabled());
    EXPECT_FALSE(gap.m_buttonCancel->isEnabled());
    EXPECT_TRUE(gap.m_buttonArrange->isEnabled());
    EXPECT_NE(number.result(), QDialog::Accepted);
    EXPECT_NE(gap.result(), QDialog::Accepted);
}

TEST(ArrangeDialogs, CompletionBoxAndStageTree)
{
    struct Case {
        const char* name;
        bool byNumber;
        int count;
        bool rearrange;
        int boxes;
        int commands;
    };
    const Case cases[] = {
        {"by number, done", true, 1, false, 1, 1},
        {"by number, too few holes", true, 9, false, 0, 0},
        {"rearranging none, algorithm 0", true, 0, true, 1, 0},
        // Hole 1 (tie with 3), then hole 3 bring the gap to 0.05, below 0.2.
        {"by gap, done", false, 0, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogProject p;
        ASSERT_TRUE(p.ok);
        if (c.byNumber) {
            zlWinDialogArrangeNumber d(p.scene.get());
            d.m_spinNumFasteners->setValue(c.count);
            d.m_chkUseOldFasteners->setChecked(c.rearrange);
            p.host.treeRebuilds.clear();
            d.m_buttonArrange->click();
            EXPECT_EQ(p.host.treeRebuilds.last(), zlTREE_STAGE);
        } else {
            zlWinDialogArrangeGap d(p.scene.get());
            p.host.treeRebuilds.clear();
            d.m_buttonArrange->click();
            // Only the command's installation rebuilds the stage tree.
            EXPECT_EQ(p.host.treeRebuilds.contains(zlTREE_STAGE), c.commands > 0);
        }
        ASSERT_EQ(p.host.messages.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(p.host.messages.first().title, "autoArrange");
            EXPECT_EQ(p.host.messages.first().text, c.byNumber ? "Auto arrangement by number is complete"
                                                               : "Auto arrangement by gap is complete");
            EXPECT_EQ(p.host.messageKinds.first(), zlMESSAGE_INFO);
        }
        EXPECT_EQ(p.stack.count(), c.commands);
        EXPECT_TRUE(p.scene->calculationNeeded);
        EXPECT_EQ(p.host.calculateStates.last(), zlCALC_NEEDED);
    }
}

// Records, at every message box, whether the dialog behind it offers Arrange and Stop.
struct ButtonsAtBox : zlScriptedHost {
    QPushButton* arrange = nullptr;
    QPushButton* stop = nullptr;
    QStringList seen;
    void showMessage(zlMessageKind kind, const QString& title, const QString& text) override
    {
        seen.append(title + QString(": Arrange %1, Stop %2")
                                .arg(arrange->isEnabled() ? "on" : "off", stop->isEnabled() ? "on" : "off"));
        zlScriptedHost::showMessage(kind, title, text);
    }
};

// A run that completes leaves neither Arrange nor Stop usable behind its completion box.
TEST(ArrangeDialogs, CompletionBoxShowsTheRunEnded)
{
    auto pressArrange = [](auto& dialog) {
        ButtonsAtBox boxes;
        boxes.arrange = dialog.m_buttonArrange;
        boxes.stop = dialog.m_buttonStop;
        dialog.m_buttonArrange->click();
        return boxes.seen;
    };
    const QStringList ended{"autoArrange: Arrange off, Stop off"};
    {
        DialogProject p;
        ASSERT_TRUE(p.ok);
        zlWinDialogArrangeNumber number(p.scene.get());
        number.m_spinNumFasteners->setValue(1);
        EXPECT_EQ(pressArrange(number), ended) << "by number";
    }
    {
        DialogProject p;
        ASSERT_TRUE(p.ok);
        zlWinDialogArrangeGap gap(p.scene.get());
        EXPECT_EQ(pressArrange(gap), ended) << "by gap";
    }
}

TEST(ArrangeDialogs, InitialGapsBitEqualAfterACloudRun)
{
    DialogProject p;
    ASSERT_TRUE(p.ok);
    const QString folder = p.path("cloud");
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(
            p.writeSample(folder, QString("s%1.bin").arg(k), zlMiddleRowGaps({0.1f * k, 0.7f}, 0.3f)));
    p.scene->complexNodes.update(0, [](zlComplexNode& r) { r.pairs[0].initialGap = 0.1f + 0.2f; });
    zlGapSample before;
    p.scene->initialGaps(before);
    p.host.folderAnswers.enqueue(folder);
    zlWinDialogArrangeNumber d(p.scene.get());
    d.m_spinNumFasteners->setValue(1);
    d.m_chkUseGapCloud->setChecked(true);
    d.m_buttonArrange->click();
    // The start and the ballot in one pass, then the set after the ballot: three samples each.
    EXPECT_EQ(p.seam.solves, 6);
    EXPECT_EQ(p.stack.count(), 1);
    expectGapsBitEqual(*p.scene, before);
}

TEST(ArrangeDialogs, RunStoppedAtAChosenSolveLeavesStageAndGapsAsBefore)
{
    // A rivet in hole 4 and an initial gap that is no short decimal; Stop is pressed in the
    // dialog just before the chosen solve. A stopped run says so once, pushes nothing and shows
    // no completion box; whatever a run pushed, undone, gives the stage back term for term, and
    // the dialog puts the initial gaps back to the bit.
    enum Kind { byNumber, byGap };
    struct Case {
        const char* name;
        Kind kind;
        bool rearrange;
        int algorithm;
        int count;        // fasteners to set (by number)
        bool cloud;       // three samples
        int stopAt;       // the solve before which Stop is pressed
        bool interrupted; // "interrupted by user" reported
        int commands;
    };
    const Case cases[] = {
        // Seen at the first neighbour trial: 6, nothing pushed.
        {"by number", byNumber, false, 2, 2, false, 4, true, 0},
        {"by number over a cloud", byNumber, false, 2, 2, true, 12, true, 0},
        // The greedy phase does not look; the decrease step ends with 6 and the run keeps the
        // greedy arrangement: 3, one command.
        {"by gap", byGap, false, 1, 0, false, 3, false, 1},
        // Over a cloud Stop is looked at between samples: the greedy phase ends at the next one.
        {"by gap over a cloud", byGap, false, 1, 0, true, 8, true, 0},
        // Adding two, Stop during the first one's computation: 11 before the second, nothing in.
        {"adding", byNumber, true, 0, 2, false, 2, true, 0},
        {"adding over a cloud", byNumber, true, 0, 2, true, 5, true, 0},
        // The rivet rearranged alone: 6 at the next trial, its snapshot back, nothing pushed.
        {"rearranging", byNumber, true, 2, 0, false, 3, true, 0},
        // Stopped while adding: the rearrangement does not start.
        {"adding, then rearranging", byNumber, true, 2, 2, false, 2, true, 0},
        {"rearranging over a cloud", byNumber, true, 2, 0, true, 8, true, 0},
        // Adding by gap stopped before its second fastener (11): Stop ends the whole run, the
        // reduction does not start and nothing is pushed.
        {"rearranging by gap", byGap, true, 1, 0, false, 3, true, 0},
        {"rearranging by gap over a cloud", byGap, true, 1, 0, true, 8, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogProject p;
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(zlInstallRivet(*p.scene, 4));
        const QString folder = p.path("cloud");
        for (int k = 1; k <= 3; ++k)
            ASSERT_TRUE(p.writeSample(folder, QString("s%1.bin").arg(k),
                                      zlMiddleRowGaps({0.3f, 0.5f + 0.01f * k, 0.2f, 0.5f, 0.1f}, 0.05f)));
        p.scene->complexNodes.update(0, [](zlComplexNode& r) { r.pairs[0].initialGap = 0.01f + 0.02f; });
        zlGapSample before;
        p.scene->initialGaps(before);
        const auto terms = p.stageTerms();
        QFile::remove(zlProgramLog().fileName());
        if (c.cloud)
            p.host.folderAnswers.enqueue(folder);
        zlWinDialogArrangeNumber number(p.scene.get());
        zlWinDialogArrangeGap gap(p.scene.get());
        QPushButton* stop = c.kind == byNumber ? number.m_buttonStop : gap.m_buttonStop;
        p.seam.hookAt = c.stopAt;
        p.seam.hook = [&] { stop->click(); };
        if (c.kind == byNumber) {
            number.m_spinNumFasteners->setValue(c.count);
            number.m_optimizationLevel->setCurrentIndex(c.algorithm);
            number.m_chkUseOldFasteners->setChecked(c.rearrange);
            number.m_chkUseGapCloud->setChecked(c.cloud);
            number.m_buttonArrange->click();
        } else {
            gap.m_spinGap->setValue(0.1);
            gap.m_optimizationLevel->setCurrentIndex(c.algorithm);
            gap.m_chkUseOldFasteners->setChecked(c.rearrange);
            gap.m_chkUseGapCloud->setChecked(c.cloud);
            gap.m_buttonArrange->click();
        }
        EXPECT_GE(p.seam.solves, c.stopAt);
        // One information box, whichever phase was stopped; a stopped run is no success: no
        // completion box. A stop is no error.
        EXPECT_TRUE(p.host.errorLogs.isEmpty());
        QStringList boxes;
        for (const zlScriptedHost::Entry& e : p.host.messages)
            boxes << e.title + ": " + e.text;
        EXPECT_EQ(boxes.count("autoArrange: Auto arrange is interrupted by user"), c.interrupted ? 1 : 0);
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(p.host.messageKinds.value(0), zlMESSAGE_INFO);
        // The log says so too, once, and no phase that was stopped claims to be complete.
        const QString log = p.log();
        if (c.interrupted) {
            EXPECT_EQ(log.count("Arrange: \r\n Auto arrange is interrupted by user "), 1)
                << log.toStdString();
            for (const char* claim :
                 {"Auto arrangement by number is complete", "Initial positioning - complete",
                  "Auto arrangement by gap is complete"})
                EXPECT_FALSE(log.contains(claim)) << claim;
        } else {
            EXPECT_EQ(log.count("Auto arrangement by gap is complete"), 1) << log.toStdString();
        }
        EXPECT_EQ(p.stack.count(), c.commands);
        while (p.stack.canUndo())
            p.stack.undo();
        p.expectStageTerms(terms);
        expectGapsBitEqual(*p.scene, before);
    }
}

TEST(ArrangeDialogs, WithoutAProjectNothingIsConnected)
{
    zlScriptedHost host;
    arrangeStopRequested = true;
    {
        zlWinDialogArrangeNumber number(nullptr);
        zlWinDialogArrangeGap gap(nullptr);
        EXPECT_EQ(currentArrangeNumberDialog, &number);
        EXPECT_EQ(currentArrangeGapDialog, &gap);
        EXPECT_EQ(number.m_optimizationLevel->count(), 0);
        EXPECT_EQ(gap.m_optimizationLevel->count(), 0);
        number.show();
        gap.show();
        number.m_buttonCancel->click();
        gap.m_buttonCancel->click();
        number.m_buttonArrange->click();
        gap.m_buttonArrange->click();
        number.m_chkSelected->setChecked(true);
        EXPECT_TRUE(number.isVisible());
        EXPECT_TRUE(gap.isVisible());
        EXPECT_FALSE(number.selectedOnly);
        EXPECT_TRUE(host.folderDialogs.isEmpty());
        EXPECT_TRUE(number.m_buttonCancel->isEnabled());
        arrangeProgressDone(3, 0.5f);
        EXPECT_EQ(number.m_iterNumber->text(), "0");
    }
    EXPECT_TRUE(arrangeStopRequested);
    EXPECT_EQ(currentArrangeNumberDialog, nullptr);
    EXPECT_EQ(currentArrangeGapDialog, nullptr);
    arrangeStopRequested = false;
}

} // namespace

// The "Arrange fasteners by probability" dialog on the offscreen platform over two samples of the
// grid with a hole at every node: hole 17 (30, 40) and hole 18 (40, 40) are above 0.2 mm in both
// (0.8 and 0.75, then swapped), every other point is at 0.055. By hand: with no fastener 46 of
// 50 points are within 0.2 (92 %) and the two holes are the critical positions, equally dense,
// so hole 17 is taken; with hole 17 filled 48 of 50 (96 %) and only hole 18 is critical; with
// both filled no hole is above 0.2 (100 %).
#include "probability_project.h"

#include "arrange/arrange_prob_dialog.h"
#include "arrange/arrange_progress.h"
#include "calc/compute_seam.h"
#include "reader_words.h"

#include <QDir>
#include <QProgressDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{

struct DialogRun : zlProbabilityProject {
    DialogRun()
    {
        ok = ok && samples({twoHigh0, twoHigh1});
        if (ok)
            scene->initialGaps(before);
    }
    // Arrange with the folder answered; the form's Stop looked at during the first solve (or
    // the solve cancelAt, where the progress window is cancelled) and at the end.
    void arrange(zlWinDialogArrangeProb& d, int cancelAt = -1)
    {
        host.folderAnswers.enqueue(folder);
        seam.hookAt = cancelAt >= 0 ? cancelAt : 1;
        seam.hook = [this, &d, cancelAt] {
            stopSeen = stopSeen || d.m_buttonStop->isEnabled();
            if (cancelAt >= 0 && d.progressWindow())
                d.progressWindow()->cancel();
        };
        d.onPressedArrange();
        stopSeen = stopSeen || d.m_buttonStop->isEnabled();
    }
    bool gapsKept() const
    {
        zlGapSample now;
        scene->initialGaps(now);
        return now == before;
    }
    QString lastMessage() const { return host.messages.isEmpty() ? QString() : host.messages.last().text; }
    // The end of the result box: the two files of the run with their folder.
    QString full() const
    {
        return "\r\nFull results are in \"" + dir.path() +
               "/gaps_TEST/Arrange_by_probability_Out.txt\" and \"" + dir.path() +
               "/gaps_TEST/Arrange_by_probability_Verification.txt\"";
    }

    zlGapSample before;
    bool stopSeen = false;
};

TEST(ArrangeProbDialog, BuiltState)
{
    DialogRun p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeProb d(p.scene.get());
    EXPECT_EQ(d.windowTitle(), "Arrange fasteners by probability");
    EXPECT_EQ(d.size(), QSize(429, 268));
    EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(d.ready);
    EXPECT_FALSE(d.twoGroups);
    EXPECT_FALSE(d.m_chkTwoGroups->isChecked());
    EXPECT_EQ(d.m_gapLimit->value(), 0.2);
    EXPECT_EQ(d.m_gapLimit->minimum(), 0.001);
    EXPECT_EQ(d.m_gapLimit->maximum(), 100.0);
    EXPECT_EQ(d.m_probLimit->value(), 0.95);
    EXPECT_EQ(d.m_probLimit->maximum(), 1.0);
    EXPECT_EQ(d.m_probLimit->decimals(), 3);
    EXPECT_FALSE(d.m_progressBar->isEnabled());
    EXPECT_EQ(d.m_progressBar->maximum(), 100);
    EXPECT_FALSE(d.m_buttonStop->isEnabled());
    EXPECT_TRUE(d.m_buttonArrange->isDefault());
    EXPECT_EQ(d.m_prob->text(), "0.0%");
    EXPECT_TRUE(d.m_iterNumber->text().isEmpty());
    EXPECT_EQ(d.label->text(), "Note: a cloud with at least 100 initial gaps is required");
    d.m_chkTwoGroups->setChecked(true);
    EXPECT_TRUE(d.twoGroups);
}

TEST(ArrangeProbDialog, OneGroupRunsUntilTheLevel)
{
    struct Case {
        double level;
        QVector<int> filled;
        const char* percent;
        const char* count;
        int solves;
    };
    const Case cases[] = {
        {0.95, {17}, "96", "1", 4},
        {0.99, {17, 18}, "100", "2", 6},
        {0.0, {}, "0", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        DialogRun p;
        ASSERT_TRUE(p.ok);
        zlWinDialogArrangeProb d(p.scene.get());
        QSignalSpy rejected(&d, &QDialog::rejected);
        d.m_probLimit->setValue(c.level);
        p.arrange(d);
        EXPECT_EQ(p.filledHoles(), c.filled);
        EXPECT_EQ(p.seam.solves, c.solves);
        EXPECT_EQ(p.lastMessage(),
                  QString("The gap is less than 0.2 mm with estimated probability %1%").arg(c.percent) +
                      p.full());
        EXPECT_EQ(p.host.messages.last().title, "Result");
        EXPECT_EQ(p.host.messages.size(), 1);
        EXPECT_EQ(d.m_prob->text(), QString(c.percent) + "%");
        EXPECT_EQ(d.m_iterNumber->text(), c.count);
        EXPECT_EQ(d.m_progressBar->value(), 100);
        EXPECT_FALSE(d.m_progressBar->isEnabled());
        EXPECT_FALSE(p.stopSeen);
        EXPECT_EQ(rejected.count(), 0);
        EXPECT_EQ(d.progressWindow(), nullptr);
        // Two parts: no main part asked; the folder asked from the project folder.
        EXPECT_TRUE(p.host.itemLists.isEmpty());
        ASSERT_EQ(p.host.folderDialogs.size(), 1);
        EXPECT_EQ(p.host.folderDialogs.first().title, "Choose Directory with initial gaps");
        EXPECT_EQ(p.host.folderDialogs.first().text, p.dir.path());
        EXPECT_TRUE(p.gapsKept());
        EXPECT_TRUE(p.scene->calculationNeeded);
        EXPECT_EQ(p.host.calculateStates.last(), zlCALC_NEEDED);
        EXPECT_TRUE(p.host.treeRebuilds.mid(p.host.treeRebuilds.size() - 2) ==
                    QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));
        EXPECT_EQ(p.stack.count(), 0);
    }
}

// A log that cannot be written (a folder stands at its name): the result box is a warning that
// names it among the files not written, and says the full results are only where they are.
TEST(ArrangeProbDialog, AReportNotWrittenReachesTheResultBox)
{
    DialogRun p;
    ASSERT_TRUE(p.ok);
    const QString out = p.dir.path() + "/gaps_TEST/Arrange_by_probability_Out.txt";
    const QString table = p.dir.path() + "/gaps_TEST/Arrange_by_probability_Verification.txt";
    ASSERT_TRUE(QDir().mkpath(out));
    zlWinDialogArrangeProb d(p.scene.get());
    d.m_probLimit->setValue(0.95);
    p.arrange(d);
    EXPECT_EQ(p.filledHoles(), QVector<int>{17});
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.last().title, "Result");
    EXPECT_EQ(p.host.messageKinds.last(), int(zlMESSAGE_WARNING));
    const QString text = p.lastMessage();
    EXPECT_TRUE(
        text.startsWith("The gap is less than 0.2 mm with estimated probability 96%\r\nFull results are "
                        "in \"" +
                        table + "\"\n\nThese files could not be written:\n\"" + out + "\": "))
        << qPrintable(text);
    EXPECT_EQ(text.count(out), 1) << qPrintable(text);
}

TEST(ArrangeProbDialog, AbortKeepsThePlacedFasteners)
{
    // After step 1 (the window polled before step 2) the run ends with its fastener and 92 %;
    // inside the estimate of step 2 (its first solve, the third) it ends with that fastener and
    // a probability of 0.
    struct Case {
        const char* name;
        bool afterStep;
        int cancelAt;
        const char* percent;
        int bar;
    };
    const Case cases[] = {
        {"after a step", true, -1, "92", 1},
        {"inside an estimate", false, 3, "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun p;
        ASSERT_TRUE(p.ok);
        zlWinDialogArrangeProb d(p.scene.get());
        d.m_probLimit->setValue(0.99);
        if (c.afterStep)
            QObject::connect(d.m_progressBar, &QProgressBar::valueChanged, [&d](int v) {
                if (v == 1 && d.progressWindow())
                    d.progressWindow()->cancel();
            });
        p.arrange(d, c.cancelAt);
        EXPECT_EQ(p.filledHoles(), QVector<int>({17}));
        EXPECT_EQ(p.lastMessage(),
                  QString("The gap is less than 0.2 mm with estimated probability %1%").arg(c.percent) +
                      p.full());
        EXPECT_EQ(d.m_prob->text(), QString(c.percent) + "%");
        EXPECT_EQ(d.m_iterNumber->text(), "1");
        EXPECT_EQ(d.m_progressBar->value(), c.bar);
        EXPECT_TRUE(p.gapsKept());
    }
}

TEST(ArrangeProbDialog, EscapeDuringARunAbortsItAndKeepsTheDialog)
{
    // Escape or the title-bar close (the dialog's reject) inside the estimate of step 2 acts as
    // Abort, with the run in progress all along; the dialog is not closed by it.
    DialogRun p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeProb d(p.scene.get());
    d.m_probLimit->setValue(0.99);
    d.setResult(2);
    bool held = false;
    p.host.folderAnswers.enqueue(p.folder);
    p.seam.hookAt = 3;
    p.seam.hook = [&] {
        held = zlRunInProgress();
        d.reject();
    };
    d.onPressedArrange();
    EXPECT_TRUE(held);
    EXPECT_FALSE(zlRunInProgress());
    EXPECT_EQ(p.filledHoles(), QVector<int>({17}));
    EXPECT_EQ(p.lastMessage(), "The gap is less than 0.2 mm with estimated probability 0%" + p.full());
    EXPECT_EQ(d.result(), 2);
    EXPECT_TRUE(p.gapsKept());
}

TEST(ArrangeProbDialog, TwoGroupsBuildDisjointArrangements)
{
    // Round 1: A takes hole 17 (the first of equal densities); B, restored to the empty start,
    // finds the same estimate but may not take 17 and takes 18. Round 2: A with 17 and B with
    // 18 each reach 96 % and stop. The scene holds B's arrangement.
    DialogRun p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeProb d(p.scene.get());
    d.m_chkTwoGroups->setChecked(true);
    p.arrange(d);
    EXPECT_EQ(p.filledHoles(), QVector<int>({18}));
    EXPECT_EQ(p.seam.solves, 8);
    // Four restores, each one delete-all command.
    EXPECT_EQ(p.stack.count(), 4);
    EXPECT_TRUE(p.outLog().endsWith("\r\n  Results for firts group:\r\nHole indexes:\r\n17 \r\n"
                                    "\r\n  Results for second group:\r\nHole indexes:\r\n18 \r\n"))
        << p.outLog().toStdString();
    EXPECT_EQ(p.lastMessage(),
              "The gap is less than 0.2 mm with estimated probabilities 96% and 96%." + p.full());
    EXPECT_EQ(d.m_prob->text(), "96%");
    EXPECT_EQ(d.m_iterNumber->text(), "1");
    EXPECT_EQ(d.m_progressBar->value(), 100);
    EXPECT_FALSE(p.stopSeen);
    EXPECT_TRUE(p.gapsKept());
}

TEST(ArrangeProbDialog, ErrorsKeepTheDialogOpen)
{
    struct Case {
        const char* name;
        bool emptyFolder;
        bool upperCase;
        int failAt;
        const char* why; // the words the failing computation tells, or none
        const char* text;
    };
    const Case cases[] = {
        {"no sample file", true, false, -1, nullptr, "Cannot  read gaps from this folder"},
        // A sample that ends the run is named, with why, after how many and at which step.
        {"a sample the reader refuses", false, true, -1, nullptr,
         "Cannot  read gaps from this folder\r\nThe arrangement stopped at step 1: sample \"sample0.BIN\" "
         "cannot be read, after 0 of 2 samples: %R\r\nThe fasteners it placed before stay installed.\r\nSee "
         "details in \"%1/gaps_TEST/Arrange_by_probability_Out.txt\""},
        {"a computation fails", false, false, 2, nullptr,
         "Some error occurs during arrangement.\r\nThe arrangement stopped at step 1: the computation of "
         "sample \"sample1.bin\" failed, after 1 of 2 samples: it computed nothing\r\nThe fasteners it "
         "placed "
         "before stay installed.\r\nSee details in \"%1/gaps_TEST/Arrange_by_probability_Out.txt\""},
        {"a computation fails and says why", false, false, 2, "The solve did not converge.",
         "Some error occurs during arrangement.\r\nThe arrangement stopped at step 1: the computation of "
         "sample \"sample1.bin\" failed, after 1 of 2 samples: The solve did not converge.\r\nThe fasteners "
         "it "
         "placed before stay installed.\r\nSee details in \"%1/gaps_TEST/Arrange_by_probability_Out.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRun p;
        ASSERT_TRUE(p.ok);
        if (c.emptyFolder)
            p.folder = p.dir.path() + "/empty";
        QDir().mkpath(p.folder);
        if (c.upperCase) {
            ASSERT_TRUE(QFile::rename(p.folder + "/sample0.bin", p.folder + "/sample0.BIN"));
        }
        p.seam.failAt = c.failAt;
        zlWinDialogArrangeProb d(p.scene.get());
        QSignalSpy rejected(&d, &QDialog::rejected);
        if (c.why) {
            // The failing solve tells its words first.
            p.host.folderAnswers.enqueue(p.folder);
            p.seam.hookAt = c.failAt;
            p.seam.hook = [&c] { zlNoteSolveFailure(c.why); };
            d.onPressedArrange();
        } else {
            p.arrange(d);
        }
        ASSERT_EQ(p.host.messages.size(), 1);
        EXPECT_EQ(p.host.messages.first().title, "Error");
        EXPECT_TRUE(
            zlTextWithReason(p.host.messages.first().text, QString(c.text).replace("%1", p.dir.path())))
            << qPrintable(p.host.messages.first().text);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        EXPECT_EQ(rejected.count(), 0);
        EXPECT_FALSE(d.m_progressBar->isEnabled());
        EXPECT_TRUE(p.gapsKept());
    }
}

// A cloud of fewer than 100 samples is named before the run, which goes on or stops as answered;
// a cloud of 100 runs without the question.
TEST(ArrangeProbDialog, FewSamplesAskBeforeTheRun)
{
    enum { GO_ON, STOP, NOT_ASKED };
    const struct {
        const char* name;
        int samples;
        int answer;
        bool runs;
    } cases[] = {
        {"two, stop", 2, STOP, false}, {"two, go on", 2, GO_ON, true}, {"a hundred", 100, NOT_ASKED, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlProbabilityProject p;
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.samples(QVector<zlProbabilityProject::GapField>(c.samples, oneHighHole)));
        zlWinDialogArrangeProb d(p.scene.get());
        QSignalSpy rejected(&d, &QDialog::rejected);
        if (c.answer != NOT_ASKED)
            p.host.choices.enqueue(c.answer);
        p.host.folderAnswers.enqueue(p.folder);
        d.onPressedArrange();
        if (c.answer == NOT_ASKED) {
            EXPECT_TRUE(p.host.questions.isEmpty());
        } else {
            ASSERT_EQ(p.host.questions.size(), 1);
            EXPECT_EQ(p.host.questions.at(0).title, "Arrange fasteners by probability");
            EXPECT_EQ(p.host.questions.at(0).text,
                      "The folder holds 2 initial gaps; at least 100 initial gaps is required for a reliable "
                      "probability.\r\nGo on with 2 initial gaps?");
            EXPECT_EQ(p.host.choiceAnswers.at(0), QStringList({"Go on", "Stop"}));
            EXPECT_EQ(p.host.choiceKinds.at(0), zlCHOICE_WARNING);
        }
        EXPECT_EQ(p.seam.solves > 0, c.runs);
        EXPECT_EQ(p.host.messages.size(), c.runs ? 1 : 0);
        EXPECT_EQ(rejected.count(), 0);
    }
}

TEST(ArrangeProbDialog, MainPartAndFolderChoices)
{
    // Three parts named Plate0, Plate1, Plate0: choosing Plate0 selects part 2, which no hole
    // pierces, so the first estimate finds nothing critical and the run ends at 100 % with
    // nothing placed (part 0 would have taken hole 17).
    {
        DialogRun p;
        ASSERT_TRUE(p.ok);
        p.scene->project.partCount = 3;
        p.scene->project.partNames[2] = p.scene->project.partNames[0];
        p.host.itemAnswers.enqueue(0);
        zlWinDialogArrangeProb d(p.scene.get());
        d.m_probLimit->setValue(0.99);
        p.arrange(d);
        ASSERT_EQ(p.host.itemLists.size(), 1);
        EXPECT_EQ(p.host.itemLists.first(), QStringList({"Plate0", "Plate1", "Plate0"}));
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        EXPECT_EQ(p.lastMessage(), "The gap is less than 0.2 mm with estimated probability 100%" + p.full());
    }
    // A cancelled main part or folder runs nothing and leaves the bar enabled at 0.
    for (bool cancelPart : {true, false}) {
        SCOPED_TRACE(cancelPart);
        DialogRun p;
        ASSERT_TRUE(p.ok);
        if (cancelPart)
            p.scene->project.partCount = 3;
        zlWinDialogArrangeProb d(p.scene.get());
        QSignalSpy rejected(&d, &QDialog::rejected);
        d.onPressedArrange();
        EXPECT_EQ(p.host.folderDialogs.size(), cancelPart ? 0 : 1);
        EXPECT_EQ(p.seam.solves, 0);
        EXPECT_TRUE(p.host.messages.isEmpty());
        EXPECT_TRUE(d.m_progressBar->isEnabled());
        EXPECT_EQ(d.m_progressBar->value(), 0);
        EXPECT_EQ(rejected.count(), 0);
    }
}

TEST(ArrangeProbDialog, NoProjectDoesNothing)
{
    DialogRun p;
    ASSERT_TRUE(p.ok);
    zlWinDialogArrangeProb d(nullptr);
    d.onPressedArrange();
    EXPECT_TRUE(p.host.folderDialogs.isEmpty());
    EXPECT_FALSE(d.runArrangement(p.folder, 0, false));
    EXPECT_EQ(p.seam.solves, 0);
    EXPECT_TRUE(p.host.messages.isEmpty());
}

} // namespace

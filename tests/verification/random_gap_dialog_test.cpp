// The random gap generator dialog offscreen: its boxes, the partner lists, Set and Add value, the
// term count, the generation that cannot start and the slots reached by name.
#include "foundation/random.h"
#include "foundation/run_guard.h"
#include "slot_scene.h"
#include "verification/random_gap_dialog.h"

#include <QDir>
#include <QMetaMethod>

#include <gtest/gtest.h>

namespace
{

// Records the value every integer dialog shows.
struct ShownIntHost : zlScriptedHost {
    QList<int> shown;
    // The value is recorded before the scripted answer is taken, so a dialog that ends cancelled
    // is recorded as well.
    int getInt(const QString& title, const QString& label, int value, int minValue, int maxValue,
               bool* ok) override
    {
        shown.append(value);
        return zlScriptedHost::getInt(title, label, value, minValue, maxValue, ok);
    }
};

// The slot scene with a fourth part P4 that lies in no sub-area.
struct DialogScene : SlotScene {
    DialogScene() : SlotScene({"P1", "P2", "P3", "P4"}) {}
};

class RandomGapDialog : public ::testing::Test
{
  protected:
    // Runs after each test, even one that a failed ASSERT cut short, so the seed 4321 fixed by the
    // cloud test does not carry over into the tests that follow.
    void TearDown() override { zlFixRandomSeed(-1); }
};

TEST_F(RandomGapDialog, CloudAndIsotropicBoxes)
{
    DialogScene s;
    zlWinDialogGenerateGap dialog(&s.scene);
    EXPECT_EQ(dialog.windowTitle(), QString("Random gap generator"));
    // The dialog opens with the isotropic box checked, which is why beta and both angles start
    // disabled.
    EXPECT_FALSE(dialog.m_spinBetta->isEnabled());
    EXPECT_FALSE(dialog.m_spinAngel1->isEnabled());
    EXPECT_FALSE(dialog.m_spinAngel2->isEnabled());

    // Unchecking the cloud box forces the count to 1 and locks it, but the dialog has to remember
    // the 37: checking the box again brings it back.
    dialog.m_spinNumTestsGap->setValue(37);
    dialog.m_chkCloudGaps->setChecked(false);
    EXPECT_EQ(dialog.m_spinNumTestsGap->value(), 1);
    EXPECT_FALSE(dialog.m_spinNumTestsGap->isEnabled());
    EXPECT_EQ(dialog.params().numTests, 1);
    dialog.m_chkCloudGaps->setChecked(true);
    EXPECT_EQ(dialog.m_spinNumTestsGap->value(), 37);
    EXPECT_TRUE(dialog.m_spinNumTestsGap->isEnabled());

    dialog.m_chkIsotropic->setChecked(false);
    EXPECT_TRUE(dialog.m_spinBetta->isEnabled());
    EXPECT_TRUE(dialog.m_spinAngel1->isEnabled());
    // Beta and the angles get values that differ from alpha and from zero, so that the return to
    // isotropic visibly overwrites them. 0.5, 0.125 and 0.25 are exact in binary, so the float
    // members and the double boxes can be compared with plain equality.
    dialog.m_spinBetta->setValue(0.5);
    dialog.m_spinAngel1->setValue(20);
    dialog.m_spinAngel2->setValue(-10);
    dialog.m_spinAlpha->setValue(0.125);
    EXPECT_EQ(dialog.m_beta, 0.5f);
    dialog.m_chkIsotropic->setChecked(true);
    EXPECT_EQ(dialog.m_beta, 0.125f);
    EXPECT_EQ(dialog.m_spinBetta->value(), 0.125);
    EXPECT_EQ(dialog.m_spinAngel1->value(), 0.0);
    EXPECT_EQ(dialog.m_spinAngel2->value(), 0.0);
    EXPECT_FALSE(dialog.m_spinAngel1->isEnabled());
    // While the isotropic box is checked, beta follows each change of alpha, in the member as well
    // as in its box.
    dialog.m_spinAlpha->setValue(0.25);
    EXPECT_EQ(dialog.m_alpha, 0.25f);
    EXPECT_EQ(dialog.m_beta, 0.25f);
    EXPECT_EQ(dialog.m_spinBetta->value(), 0.25);
}

TEST_F(RandomGapDialog, PartnerLists)
{
    DialogScene s;
    zlWinDialogGenerateGap dialog(&s.scene);
    auto items = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    EXPECT_EQ(items(dialog.m_upPart), (QStringList{"P1", "P2", "P3", "P4"}));
    // The lower list holds just the partners of the chosen upper part. Its rows are therefore not
    // part indices: row 0 here is P2, part 1.
    EXPECT_EQ(items(dialog.m_lowPart), QStringList{"P2"});
    EXPECT_EQ(dialog.m_upPartIndex, 0);
    EXPECT_EQ(dialog.m_lowPartIndex, 1);

    // The slot is called directly, with a row of the upper list. It refills the lower list and
    // takes the first partner, P1, as the lower part.
    dialog.onUpPartSelect(1);
    EXPECT_EQ(items(dialog.m_lowPart), (QStringList{"P1", "P3"}));
    EXPECT_EQ(dialog.m_lowPartIndex, 0);
    // The argument is a row of the lower list, which the dialog has to map to a part: row 1 of P1,
    // P3 is part 2.
    dialog.onLowPartSelect(1);
    EXPECT_EQ(dialog.m_lowPartIndex, 2);

    // No partners: the list empties and the lower part stays.
    dialog.onUpPartSelect(3);
    EXPECT_EQ(dialog.m_lowPart->count(), 0);
    EXPECT_EQ(dialog.m_upPartIndex, 3);
    EXPECT_EQ(dialog.m_lowPartIndex, 2);
    // P4 and P3 share no contact point: the generation cannot start, and says so also after an
    // earlier run that Stop ended.
    {
        // The guard lives in this block alone, so the earlier run is over before the dialog starts
        // its own. The stop flag is set inside it, which makes the request for the next sample
        // return false.
        const zlRunGuard earlier;
        arrangeStopRequested = true;
        const zlRunWritten nothing([] { return QString(); });
        EXPECT_FALSE(zlRunNextSample("Earlier run", 0, 1, nothing));
    }
    // The flag is global and would otherwise still ask for a stop here. The recorded boxes are
    // emptied too, so that the single message expected below can only come from the dialog.
    arrangeStopRequested = false;
    s.host.messages.clear();
    s.host.messageKinds.clear();
    dialog.onButtonAccepted();
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages[0].title, QString("Generate"));
    // The two blanks are part of the expected text, which is compared exactly.
    EXPECT_EQ(s.host.messages[0].text, QString("Cannot  start Generation"));
    EXPECT_EQ(s.host.messageKinds[0], int(zlMESSAGE_CRITICAL));
}

// A cloud ends with a box that names its folder; gaps generated into the scene need none.
TEST_F(RandomGapDialog, CloudGenerationSaysWhereItIs)
{
    for (const bool cloud : {true, false}) {
        SCOPED_TRACE(cloud);
        DialogScene s;
        zlFixRandomSeed(4321);
        zlWinDialogGenerateGap dialog(&s.scene);
        // The cloud box starts checked, so the pass with true keeps the 3 samples. In the other
        // pass unchecking it drops the count to 1, so the order of these two lines matters.
        dialog.m_spinNumTestsGap->setValue(3);
        dialog.m_chkCloudGaps->setChecked(cloud);
        dialog.onButtonAccepted();
        if (!cloud) {
            EXPECT_TRUE(s.host.messages.isEmpty());
            continue;
        }
        // The folder's name is read from the disk instead of being assumed. Exactly one must
        // exist, since both the message and the sample count below are checked against the first
        // entry.
        const QStringList folders = QDir(s.path("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(folders.size(), 1);
        ASSERT_EQ(s.host.messages.size(), 1);
        EXPECT_EQ(s.host.messages[0].title, QString("Generate"));
        EXPECT_EQ(s.host.messages[0].text,
                  "The cloud of 3 initial gaps is generated in\r\n" + s.path("gaps_TEST/" + folders.at(0)));
        EXPECT_EQ(s.host.messageKinds[0], int(zlMESSAGE_INFO));
        EXPECT_EQ(QDir(s.path("gaps_TEST/" + folders.at(0))).entryList({"testGap_*.bin"}).size(), 3);
    }
}

TEST_F(RandomGapDialog, SetAndAddValueChangeOnlyTheSlot)
{
    DialogScene s;
    zlWinDialogGenerateGap dialog(&s.scene);
    // The dialog opens on the slot P1-P2, which holds points 0 to 3; points 4 and 5 belong to
    // P2-P3 and must keep 0.7 and 0.8. The sum goes below zero, 0.1 to -1.9, and is not clamped.
    dialog.m_addValSpin->setValue(-2.0);
    ASSERT_TRUE(dialog.onAddValue());
    zlGapSample g = s.gaps();
    // The expected value is written as the same float subtraction, since a literal -1.9f need not
    // be the identical float.
    EXPECT_EQ(g[0][0], 0.1f - 2.0f);
    EXPECT_EQ(g[3][0], 0.4f - 2.0f);
    EXPECT_EQ(g[4][0], 0.7f);
    EXPECT_EQ(g[5][0], 0.8f);
    EXPECT_EQ(s.host.calculateCalls, 1);
    EXPECT_TRUE(s.scene.calculationNeeded);

    dialog.onUpPartSelect(1);
    // With P2 as the upper part the lower list is P1, P3, so row 1 selects P3.
    dialog.onLowPartSelect(1); // the slot P2-P3
    dialog.m_setValSpin->setValue(1.25);
    ASSERT_TRUE(dialog.onSetValue());
    g = s.gaps();
    // The first slot still has the result of the addition, so setting a value touched P2-P3 alone.
    EXPECT_EQ(g[0][0], 0.1f - 2.0f);
    EXPECT_EQ(g[4][0], 1.25f);
    EXPECT_EQ(g[5][0], 1.25f);
    // The count runs on from the addition above: each of the two edits asked for one calculation.
    EXPECT_EQ(s.host.calculateCalls, 2);
}

TEST_F(RandomGapDialog, SetTermsNumberAlwaysProposes200)
{
    DialogScene s;
    // This host answers the dialogs of the test in place of the scene's own, so the answers are
    // queued and the records read here and not in s.host.
    ShownIntHost host;
    zlWinDialogGenerateGap dialog(&s.scene);
    // Only one answer is queued; the second call finds none left, which counts as a cancel and
    // must leave the 300 in place.
    host.intAnswers.enqueue(300);
    EXPECT_TRUE(dialog.onSetTermsNumber());
    EXPECT_EQ(s.scene.randomTermCount, 300.0f);
    EXPECT_FALSE(dialog.onSetTermsNumber()); // cancelled
    EXPECT_EQ(s.scene.randomTermCount, 300.0f);
    // The second dialog proposes 200 again although the scene already holds 300: the proposal is
    // not read from the scene.
    EXPECT_EQ(host.shown, (QList<int>{200, 200}));
    EXPECT_EQ(host.intRanges.at(0), qMakePair(1, 1000));
    EXPECT_EQ(host.questions.at(0).title, QString("Change number of terms in random gap generation"));
}

TEST_F(RandomGapDialog, SlotsInOrderAndReachedByName)
{
    DialogScene s;
    zlWinDialogGenerateGap dialog(&s.scene);
    // The dialog must answer to both class names, so a cast by either one finds it.
    EXPECT_NE(dialog.qt_metacast("Ui_Form_TestFasteners_Gap"), nullptr);
    EXPECT_NE(dialog.qt_metacast("zlWinDialogGenerateGap"), nullptr);
    const QMetaObject* meta = dialog.metaObject();
    const char* signatures[] = {"onButtonAccepted()",
                                "onButtonRejected()",
                                "onUpPartSelect(int)",
                                "onLowPartSelect(int)",
                                "onChangedNumTestGaps(int)",
                                "onChangedMaxGap(double)",
                                "onCheckAddToInitial(int)",
                                "onCheckCloudGaps(int)",
                                "onCheckIsotopic(int)",
                                "onChangedAlphaValue(double)",
                                "onChangedBettaValue(double)",
                                "onSetOfParams()",
                                "onGenerateWithDiffParameters()",
                                "onVerifyWithDiffParameters()",
                                "onModulateExistingGaps()",
                                "onModulateWithDiffAlpha()",
                                "onAddValue()",
                                "onSetValue()",
                                "onSetTermsNumber()",
                                "onGenerateComplexGap()"};
    // Subtracting the offset leaves out the inherited methods. The loop then pins each slot to its
    // position, counted from 0, so inserting or reordering a slot fails here even if every name is
    // kept.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature(), QByteArray(signatures[i])) << i;

    // Slot 19 by name: four parts are needed, so it reports false.
    bool result = true;
    // The call itself returns whether the name was found, while the slot's own answer lands in
    // result. That starts as true, so a false can only have been written by the slot.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "onGenerateComplexGap", Q_RETURN_ARG(bool, result)));
    EXPECT_FALSE(result);
    // Slot 12 by name without a list file chosen.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(&dialog, "onGenerateWithDiffParameters", Q_RETURN_ARG(bool, result)));
    EXPECT_FALSE(result);
    // Slot 11 runs it and reports true with a scene.
    EXPECT_TRUE(dialog.onSetOfParams());
}

TEST_F(RandomGapDialog, WithoutASceneNothingRuns)
{
    // No scene is built, so the test brings its own host to record any box.
    zlScriptedHost host;
    zlWinDialogGenerateGap dialog(nullptr);
    EXPECT_EQ(dialog.m_upPart->count(), 0);
    EXPECT_FALSE(dialog.onSetOfParams());
    EXPECT_FALSE(dialog.onAddValue());
    EXPECT_FALSE(dialog.onSetTermsNumber());
    EXPECT_FALSE(dialog.onGenerateComplexGap());
    // Without a scene the button ends silently, unlike a generation that has a scene but cannot
    // start, which shows a critical box.
    dialog.onButtonAccepted();
    EXPECT_TRUE(host.messages.isEmpty());
}

} // namespace

// Edits of fixture sets and holes through the window's dialogs: only the fields and parts the user
// changed reach the terms, through one command that Undo takes back.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/clamp_dialog.h"
#include "dialogs/fastening_dialog.h"
#include "dialogs/hole_dialog.h"
#include "examples/example_project.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "modal_driver.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUndoStack>

#include <functional>

namespace
{

// Clearing first makes the typed text replace what the field showed. The text goes in as key
// events, so the field emits textEdited as it does for a user; setText would not emit it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->clear();
    QTest::keyClicks(field, text);
}

// Holds the example window and the helpers that open a set dialog on chosen terms. The scene
// pointer is borrowed from the window, and the terms belong to the scene, so the tests look them
// up again by hole or fixture index after a command or an Undo.
class SetEdits : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
        s = window->scene();
        ASSERT_TRUE(s);
        // The tests use part numbers 0 and 1 directly, both in partIndices and as combo box rows,
        // so the plates must have exactly these indices.
        ASSERT_EQ(s->groupIndexByName("Plate0"), 0);
        ASSERT_EQ(s->groupIndexByName("Plate1"), 1);
    }

    // Drills in holes 0 and 1 instead of their fasteners, with the given per-part forces.
    void makeDrills(const QVector<float>& first, const QVector<float>& second)
    {
        // The index is looked up for each hole in turn, because removing one fixture can shift the
        // indices of those after it.
        for (int h : {0, 1})
            ASSERT_TRUE(s->removeFixtureAt(s->fixtureIndex(s->hole(h)->perforationStructure), false));
        // One library entry serves both holes, so the two drills start alike and differ only in
        // the forces set below.
        zlFixtureTerm* entry = s->fastenerLibrary.addNew(zlTermDrill);
        for (int h : {0, 1})
            ASSERT_TRUE(s->installFixtureInHole(*entry, h));
        // Relinking comes after the removals and installations and before drillIn, which reaches a
        // drill through its hole.
        s->relinkHolesAndFixtures();
        drills = {drillIn(0), drillIn(1)};
        ASSERT_TRUE(drills[0] && drills[1]);
        // normalForces runs parallel to partIndices: with {0, 1}, entry 0 is the force on Plate0
        // and entry 1 the force on Plate1.
        ASSERT_EQ(drills[0]->partIndices, (QVector<int32_t>{0, 1}));
        ASSERT_EQ(drills[1]->partIndices, (QVector<int32_t>{0, 1}));
        // The starting forces are written straight into the terms, not through a command, so Undo
        // returns to them and never goes behind them.
        drills[0]->normalForces = first;
        drills[1]->normalForces = second;
    }

    // Null when the hole holds no fixture or one that is not a drill; makeDrills relies on this to
    // check the installation.
    zlDrillTerm* drillIn(int h) const { return dynamic_cast<zlDrillTerm*>(s->hole(h)->perforationStructure); }

    // Runs the set dialog on the terms with the action inside it.
    void editSet(const QList<zlThroughConnectionTerm*>& set, const std::function<void(QWidget*)>& action)
    {
        // The action must be queued before the dialog opens, since the call that opens it returns
        // only once the dialog is closed. Each action therefore has to end by leaving the dialog.
        zlModalDriver driver;
        driver.then(action);
        window->editTermsOfSet(set);
    }

    zlNetScene* s = nullptr;
    QVector<zlDrillTerm*> drills;
};

// Two drills that differ on both parts; the user's edits, and the forces after OK and after Undo.
TEST_F(SetEdits, DrillSetChangesOnlyThePartsTheUserChanged)
{
    struct Row {
        const char* what;
        std::function<void(zlWinDialogFFEUpdate*)> act;
        QVector<float> first;
        QVector<float> second;
        // Undo steps expected from the dialog: OK pushes one even when nothing changed, Escape
        // none.
        int commands;
    };
    const Row rows[] = {
        {"OK with nothing changed",
         [](zlWinDialogFFEUpdate* d) { QTest::mouseClick(d->m_buttonOK, Qt::LeftButton); },
         {5.0f, 7.0f},
         {3.0f, 9.0f},
         1},
        {"Plate0 set to 11",
         [](zlWinDialogFFEUpdate* d) {
             d->m_comboPartToDrill->setCurrentIndex(0);
             // The force is typed without pressing Update, so OK itself must take it over. Plate0
             // goes from 5 and 3 to 11 in both drills, while Plate1 keeps 7 and 9.
             typeInto(d->m_forceNormal, "11");
             QTest::mouseClick(d->m_buttonOK, Qt::LeftButton);
         },
         {11.0f, 7.0f},
         {11.0f, 9.0f},
         1},
        {"Plate1 chosen, Plate0 typed and Updated, then Plate1 looked at",
         [](zlWinDialogFFEUpdate* d) {
             d->m_comboPartToDrill->setCurrentIndex(0);
             typeInto(d->m_forceNormal, "12");
             // Update stores 12 for Plate0 in the dialog's working copy and leaves the dialog
             // open, so the part can be changed afterwards.
             QTest::mouseClick(d->m_buttonUpdate, Qt::LeftButton);
             d->m_comboPartToDrill->setCurrentIndex(1);
             EXPECT_EQ(d->m_forceNormal->text(), QString("???"));
             d->m_comboPartToDrill->setCurrentIndex(0);
             EXPECT_EQ(d->m_forceNormal->text(), QString("12"));
             QTest::mouseClick(d->m_buttonOK, Qt::LeftButton);
         },
         {12.0f, 7.0f},
         {12.0f, 9.0f},
         1},
        {"a force typed and typed back",
         [](zlWinDialogFFEUpdate* d) {
             d->m_comboPartToDrill->setCurrentIndex(1);
             typeInto(d->m_forceNormal, "4");
             QTest::mouseClick(d->m_buttonUpdate, Qt::LeftButton);
             // Typing the mark back withdraws the 4 already taken by Update: each drill gets its
             // own Plate1 force again, 7 and 9, not a common value.
             typeInto(d->m_forceNormal, "???");
             QTest::mouseClick(d->m_buttonOK, Qt::LeftButton);
         },
         {5.0f, 7.0f},
         {3.0f, 9.0f},
         1},
        {"Escape after an Update",
         [](zlWinDialogFFEUpdate* d) {
             d->m_comboPartToDrill->setCurrentIndex(1);
             typeInto(d->m_forceNormal, "4");
             QTest::mouseClick(d->m_buttonUpdate, Qt::LeftButton);
             QTest::keyClick(d, Qt::Key_Escape);
         },
         {5.0f, 7.0f},
         {3.0f, 9.0f},
         0},
    };
    makeDrills({5.0f, 7.0f}, {3.0f, 9.0f});
    // An ASSERT inside makeDrills returns only from that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The forces are set once, before the loop; each row relies on the Undo of the row before.
        // Clearing the stack makes the count below this row's alone.
        window->undoStack()->clear();
        editSet({drillIn(0), drillIn(1)},
                [&row](QWidget* w) { row.act(qobject_cast<zlWinDialogFFEUpdate*>(w)); });
        EXPECT_EQ(window->undoStack()->count(), row.commands);
        EXPECT_EQ(drillIn(0)->normalForces, row.first);
        EXPECT_EQ(drillIn(1)->normalForces, row.second);
        // After the Escape row the stack is empty and this undo does nothing; the forces must
        // still be the starting ones.
        window->undoStack()->undo();
        EXPECT_EQ(drillIn(0)->normalForces, (QVector<float>{5.0f, 7.0f}));
        EXPECT_EQ(drillIn(1)->normalForces, (QVector<float>{3.0f, 9.0f}));
    }
}

// Clamps C1 on both plates along z and C2 on Plate1 along y: a normal force typed for a part goes
// along each clamp's own normal, and parts not typed keep their forces.
TEST_F(SetEdits, ClampSetKeepsDirectionsAndUntouchedParts)
{
    zlClampTerm c1;
    c1.name = "C1";
    c1.partIndices = {0, 1};
    c1.startPositions = s->hole(0)->startPositions;
    c1.endPositions = c1.startPositions;
    c1.normal = zlV3d(0.0f, 0.0f, 1.0f);
    // Clamp forces are vectors, one per entry of partIndices: a normal force of 2 on Plate0 along
    // z is (0, 0, 2).
    c1.forces = {zlV3d(0.0f, 0.0f, 2.0f), zlV3d(0.0f, 0.0f, 3.0f)};
    zlClampTerm c2 = c1;
    c2.name = "C2";
    // C2 holds Plate1 alone, so its only force is entry 0, where C1 has Plate1 at entry 1. The
    // dialog has to match forces by part number, not by position.
    c2.partIndices = {1};
    c2.startPositions.resize(1);
    c2.endPositions.resize(1);
    c2.normal = zlV3d(0.0f, 1.0f, 0.0f);
    c2.forces = {zlV3d(0.0f, 4.0f, 0.0f)};
    ASSERT_TRUE(s->addFixture(c1));
    ASSERT_TRUE(s->addFixture(c2));
    const int n = s->fixtureCount();
    // The clamps just added are the last two fixtures: C1 at n - 2, C2 at n - 1.
    auto clampAt = [this](int i) { return static_cast<zlClampTerm*>(s->fixture(i)); };
    ASSERT_EQ(clampAt(n - 2)->type, zlTermClamp);

    struct Row {
        const char* what;
        std::function<void(zlWinDialogClampUpdate*)> act;
        QVector<zlV3d> first;
        QVector<zlV3d> second;
    };
    const Row rows[] = {
        {"OK with nothing changed",
         [](zlWinDialogClampUpdate* d) { QTest::mouseClick(d->m_buttonOK, Qt::LeftButton); },
         {zlV3d(0.0f, 0.0f, 2.0f), zlV3d(0.0f, 0.0f, 3.0f)},
         {zlV3d(0.0f, 4.0f, 0.0f)}},
        {"Plate1 set to 5",
         [](zlWinDialogClampUpdate* d) {
             d->m_comboForce->setCurrentIndex(1);
             // On Plate1 the normal forces are 3 for C1 and 4 for C2, so no common value is shown.
             // The 5 typed next becomes (0, 0, 5) in C1 and (0, 5, 0) in C2.
             EXPECT_EQ(d->m_forceNormal->text(), QString("???"));
             typeInto(d->m_forceNormal, "5");
             QTest::mouseClick(d->m_buttonOK, Qt::LeftButton);
         },
         {zlV3d(0.0f, 0.0f, 2.0f), zlV3d(0.0f, 0.0f, 5.0f)},
         {zlV3d(0.0f, 5.0f, 0.0f)}},
        {"Plate0 set to 6",
         [](zlWinDialogClampUpdate* d) {
             // Only C1 holds Plate0, so C2 must come out unchanged.
             d->m_comboForce->setCurrentIndex(0);
             typeInto(d->m_forceNormal, "6");
             QTest::mouseClick(d->m_buttonOK, Qt::LeftButton);
         },
         {zlV3d(0.0f, 0.0f, 6.0f), zlV3d(0.0f, 0.0f, 3.0f)},
         {zlV3d(0.0f, 4.0f, 0.0f)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        window->undoStack()->clear();
        editSet({clampAt(n - 2), clampAt(n - 1)},
                [&row](QWidget* w) { row.act(qobject_cast<zlWinDialogClampUpdate*>(w)); });
        EXPECT_EQ(window->undoStack()->count(), 1);
        EXPECT_EQ(clampAt(n - 2)->forces, row.first);
        EXPECT_EQ(clampAt(n - 1)->forces, row.second);
        window->undoStack()->undo();
        // The local c1 and c2 still carry the starting forces and serve as the reference after
        // Undo.
        EXPECT_EQ(clampAt(n - 2)->forces, c1.forces);
        EXPECT_EQ(clampAt(n - 1)->forces, c2.forces);
    }
}

// The set dialog's "Force normal" and "Show value" boxes change the working copy only: Escape
// leaves the flags, OK applies the box the user changed, Undo takes it back.
TEST_F(SetEdits, FlagBoxesApplyThroughTheCommand)
{
    zlThroughConnectionTerm* a = s->hole(2)->perforationStructure;
    zlThroughConnectionTerm* b = s->hole(3)->perforationStructure;
    ASSERT_TRUE(a && b);
    // Neither mask has the bit 0x8 that "Force normal" sets, so that box starts unchecked for both
    // terms.
    a->fieldMask = 0x800;
    b->fieldMask = 0x40;
    // Checks the starting boxes, ticks one and returns the dialog, so that each caller chooses the
    // way out.
    auto toggleForceNormal = [](QWidget* w) {
        auto* d = qobject_cast<zlWinDialogFFEUpdate*>(w);
        EXPECT_FALSE(d->m_checkForceNormal->isChecked());
        EXPECT_FALSE(d->m_checkResult->isChecked()); // the two differ on "Show value"
        d->m_checkForceNormal->setChecked(true);
        return d;
    };
    editSet({a, b}, [&](QWidget* w) { QTest::keyClick(toggleForceNormal(w), Qt::Key_Escape); });
    EXPECT_EQ(window->undoStack()->count(), 0);
    EXPECT_EQ(a->fieldMask, 0x800);
    EXPECT_EQ(b->fieldMask, 0x40);

    editSet({a, b}, [&](QWidget* w) { QTest::mouseClick(toggleForceNormal(w)->m_buttonOK, Qt::LeftButton); });
    EXPECT_EQ(window->undoStack()->count(), 1);
    // Only the ticked flag is added: 0x800 becomes 0x808 and 0x40 becomes 0x48. The box on which
    // the two differ was not touched, so each term keeps its own bit.
    EXPECT_EQ(a->fieldMask, 0x800 | 0x8);
    EXPECT_EQ(b->fieldMask, 0x40 | 0x8);
    window->undoStack()->undo();
    EXPECT_EQ(s->hole(2)->perforationStructure->fieldMask, 0x800);
    EXPECT_EQ(s->hole(3)->perforationStructure->fieldMask, 0x40);
}

// The hole dialog's Name, Position and Direction boxes reach the hole through the command.
TEST_F(SetEdits, HoleFlagBoxesApplyThroughTheCommand)
{
    // With its fixture removed, hole 4 is edited in the hole dialog that the action below expects.
    ASSERT_TRUE(s->removeFixtureAt(s->fixtureIndex(s->hole(4)->perforationStructure), false));
    s->relinkHolesAndFixtures();
    zlHoleTerm* hole = s->hole(4);
    hole->fieldMask = 0x20;
    window->undoStack()->clear();
    zlModalDriver driver;
    driver.then([](QWidget* w) {
        auto* d = qobject_cast<zlWinDialogHoleUpdate*>(w);
        ASSERT_TRUE(d);
        // Ticking Name adds 0x40 and unticking Direction removes 0x20, so the mask goes from 0x20
        // to 0x40 in a single command.
        d->m_checkName->setChecked(true);
        d->m_checkDir->setChecked(false);
        // In this dialog Update is the button that applies the edit; no OK follows.
        QTest::mouseClick(d->m_buttonUpdate, Qt::LeftButton);
    });
    window->editFixtureOfHole(4);
    EXPECT_EQ(window->undoStack()->count(), 1);
    EXPECT_EQ(s->hole(4)->fieldMask, 0x40);
    window->undoStack()->undo();
    EXPECT_EQ(s->hole(4)->fieldMask, 0x20);
}

} // namespace

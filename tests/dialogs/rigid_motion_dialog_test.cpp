// The rigid-motion dialog on the example whose second part is a buttstrap part: its choices are
// kept in the calculation object across openings, the hole field is stored only by Apply, and
// without a buttstrap record (or without a project) Apply and Restore do nothing.
#include "workspace_fixture.h"

#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "dialogs/rigid_motion.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>

namespace
{

class RigidMotionDialog : public zlWorkspaceTest
{
  protected:
    void openWithButtstrap()
    {
        zlExampleOptions o;
        o.gridSize = 3;
        o.partNames = QStringList{"Plate0", "buttstrap_1"};
        open(o);
        calc = s->calculation.get();
        ASSERT_NE(calc, nullptr);
        ASSERT_EQ(calc->buttstrapRecords.size(), 1u);
    }

    // Runs the dialog through the window's launcher; the action gets the open dialog. The
    // dialog's result.
    int run(const std::function<void(zlRigidMotion*)>& action)
    {
        int result = -1;
        zlModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* dialog = qobject_cast<zlRigidMotion*>(w);
            ASSERT_NE(dialog, nullptr);
            action(dialog);
            if (dialog->isVisible())
                dialog->reject();
            result = dialog->result();
        });
        window->onRigidMotionRemove();
        EXPECT_EQ(driver.pending(), 0);
        return result;
    }

    zlCalculation* calc = nullptr;
};

TEST_F(RigidMotionDialog, ChoicesSurviveReopeningAndApplyStoresTheHoleText)
{
    openWithButtstrap();
    // A second record whose name no part group carries: its part index is -1.
    auto extra = std::make_unique<zlButtstrapRecord>();
    extra->partName = "buttstrap_9";
    extra->centreHole = 4;
    calc->buttstrapRecords.push_back(std::move(extra));

    EXPECT_EQ(run([](zlRigidMotion* d) {
                  EXPECT_EQ(d->windowTitle(), "Rigid Motion");
                  EXPECT_EQ(d->m_butNames->count(), 2);
                  EXPECT_EQ(d->m_butNames->itemText(0), "buttstrap_1");
                  EXPECT_EQ(d->m_holeIds->text(), "-1");
                  EXPECT_TRUE(d->m_autoRotate->isChecked());
                  EXPECT_TRUE(d->m_apply->isEnabled());
                  d->m_shift->click();
                  d->m_rotationZ->click();
                  d->m_holeRotate->click();
                  d->m_holeIds->setText("12");
                  d->m_apply->click();
              }),
              QDialog::Accepted);
    EXPECT_TRUE(calc->removeShift);
    EXPECT_FALSE(calc->removeRotation);
    EXPECT_TRUE(calc->removeRotationZ);
    EXPECT_FALSE(calc->autoRotationCentre);
    EXPECT_EQ(calc->buttstrapRecords[0]->centreHole, 12);

    // Reopened: the same choices; a number typed for the first part and another part chosen
    // without Apply leaves the first part's number as it was.
    run([](zlRigidMotion* d) {
        EXPECT_TRUE(d->m_shift->isChecked());
        EXPECT_FALSE(d->m_rotation->isChecked());
        EXPECT_TRUE(d->m_rotationZ->isChecked());
        EXPECT_TRUE(d->m_holeRotate->isChecked());
        EXPECT_FALSE(d->m_autoRotate->isChecked());
        EXPECT_EQ(d->m_butNames->currentIndex(), 0);
        EXPECT_EQ(d->m_holeIds->text(), "12");
        d->m_holeIds->setText("33");
        d->m_butNames->setCurrentIndex(1);
        EXPECT_EQ(d->m_holeIds->text(), "4");
    });
    EXPECT_EQ(calc->buttstrapRecords[0]->centreHole, 12);
    EXPECT_EQ(calc->currentButtstrapRecord, 1);

    // The record without a part: Apply stores its text (no number: 0) and changes no node.
    QVector<zlV3d> before;
    for (int i = 0; i < s->nodes.size(); ++i)
        before << s->node(i).displacement;
    run([](zlRigidMotion* d) {
        EXPECT_EQ(d->m_butNames->currentIndex(), 1);
        d->m_holeIds->setText("abc");
        d->m_apply->click();
    });
    EXPECT_EQ(calc->buttstrapRecords[1]->centreHole, 0);
    for (int i = 0; i < s->nodes.size(); ++i)
        EXPECT_EQ(s->node(i).displacement, before[i]) << i;
}

// Apply and Restore on the computed 3D example reach the buttstrap part of the active net and no
// other: Apply with the shift alone (rotation kept) takes the mean displacement of the part's
// hole nodes off each of them; Restore writes the record's stored displacements back into the part's nodes.
TEST_F(RigidMotionDialog, ApplyAndRestoreActOnTheChosenPartOfTheActiveNet)
{
    zlExampleOptions o;
    o.gridSize = 3;
    o.threeD = true;
    o.partNames = QStringList{"Plate0", "buttstrap_1"};
    open(o);
    calc = s->calculation.get();
    ASSERT_EQ(calc->buttstrapRecords.size(), 1u);
    ASSERT_TRUE(window->onActionCalculate());
    const int net = s->activeNetNumber();

    // The hole nodes of both parts, and the buttstrap side's mean displacement.
    QVector<int> onButtstrap;
    QVector<int> onPlate;
    double mean[3] = {0, 0, 0};
    for (const zlHoleTerm* hole : s->holes) {
        const int c = hole->netComplexNodes.value(net, -1);
        ASSERT_GE(c, 0);
        const int b = s->complexNodes.at(c).nodeAt(hole->partIndices.indexOf(1));
        const int p = s->complexNodes.at(c).nodeAt(hole->partIndices.indexOf(0));
        ASSERT_TRUE(b >= 0 && p >= 0 && s->node(b).is3D);
        onButtstrap << b;
        onPlate << p;
        mean[0] += double(s->node(b).displacement.x);
        mean[1] += double(s->node(b).displacement.y);
        mean[2] += double(s->node(b).displacement.z);
    }
    ASSERT_GE(onButtstrap.size(), 2);
    for (double& m : mean)
        m /= onButtstrap.size();
    QVector<zlV3d> computed;
    for (int g : onButtstrap)
        computed << s->node(g).displacement;
    QVector<zlV3d> plate;
    for (int g : onPlate)
        plate << s->node(g).displacement;
    ASSERT_NE(computed[0], zlV3d(float(mean[0]), float(mean[1]), float(mean[2])));

    // The centre at a hole: the automatic centre needs tangential motion, which this example
    // has none of.
    const int centre = s->holes[0]->numberFromName();
    run([centre](zlRigidMotion* d) {
        d->m_shift->click();
        d->m_holeRotate->click();
        d->m_holeIds->setText(QString::number(centre));
        d->m_apply->click();
    });
    for (int i = 0; i < onButtstrap.size(); ++i) {
        const zlV3d now = s->node(onButtstrap[i]).displacement;
        EXPECT_NEAR(now.x, computed[i].x - mean[0], 1e-6) << i;
        EXPECT_NEAR(now.y, computed[i].y - mean[1], 1e-6) << i;
        EXPECT_NEAR(now.z, computed[i].z - mean[2], 1e-6) << i;
        EXPECT_EQ(s->node(onPlate[i]).displacement, plate[i]) << i;
    }

    const zlV3d stored(1.0f, 2.0f, 3.0f);
    calc->buttstrapRecords[0]->displacements = QVector<zlV3d>(int(s->nodes.size()), stored);
    run([](zlRigidMotion* d) { d->m_restore->click(); });
    for (int i = 0; i < onButtstrap.size(); ++i) {
        EXPECT_EQ(s->node(onButtstrap[i]).displacement, stored) << i;
        EXPECT_EQ(s->node(onPlate[i]).displacement, plate[i]) << i;
    }
}

TEST_F(RigidMotionDialog, RadioPairAndRestoreReadsNoText)
{
    openWithButtstrap();
    calc->buttstrapRecords[0]->centreHole = 5;
    EXPECT_EQ(run([this](zlRigidMotion* d) {
                  EXPECT_EQ(d->findChild<QLabel*>("m_noPartsNote"), nullptr); // a part to choose
                  d->m_holeRotate->click();
                  EXPECT_FALSE(calc->autoRotationCentre);
                  d->m_autoRotate->click();
                  EXPECT_TRUE(calc->autoRotationCentre);
                  d->m_rotation->click();
                  EXPECT_TRUE(calc->removeRotation);
                  d->m_rotation->click();
                  EXPECT_FALSE(calc->removeRotation);
                  d->m_holeIds->setText("9");
                  d->m_restore->click();
              }),
              QDialog::Accepted);
    EXPECT_EQ(calc->buttstrapRecords[0]->centreHole, 5);
}

TEST_F(RigidMotionDialog, WithoutARecordApplyAndRestoreAreDisabled)
{
    open({}); // parts "Plate0" and "Plate1": no buttstrap
    calc = s->calculation.get();
    ASSERT_TRUE(calc->buttstrapRecords.empty());
    EXPECT_EQ(run([](zlRigidMotion* d) {
                  EXPECT_EQ(d->m_butNames->count(), 0);
                  // The empty list says which parts would be listed.
                  const auto* note = d->findChild<QLabel*>("m_noPartsNote");
                  ASSERT_NE(note, nullptr);
                  EXPECT_TRUE(note->isVisible());
                  EXPECT_TRUE(note->text().contains("\"buttstrap\"")) << note->text().toStdString();
                  EXPECT_EQ(d->m_butNames->toolTip(), note->text());
                  EXPECT_EQ(d->m_holeIds->text(), "");
                  EXPECT_FALSE(d->m_apply->isEnabled());
                  EXPECT_FALSE(d->m_restore->isEnabled());
                  d->onApply();
                  d->onRestore();
                  EXPECT_TRUE(d->isVisible());
              }),
              QDialog::Rejected);

    // Without a project the form keeps its defaults and its controls change nothing.
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    window->onActionCloseProject();
    ASSERT_EQ(window->scene(), nullptr);
    zlRigidMotion d(window.get());
    EXPECT_TRUE(d.isModal());
    EXPECT_TRUE(d.m_autoRotate->isChecked());
    EXPECT_FALSE(d.m_shift->isChecked());
    EXPECT_FALSE(d.m_apply->isEnabled());
    d.m_shift->click();
    d.onApply();
    d.onRestore();
    d.onHoleIndexChanged(0);
}

} // namespace

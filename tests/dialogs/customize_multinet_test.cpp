// The multi-net and interpolation pages on the example project: row moves and flags, the mode,
// and the interpolation controls and tolerances.
#include "workspace_fixture.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "dialogs/customize_interpolation.h"
#include "dialogs/customize_multinet.h"
#include "dialogs/win_dialog_customize.h"

#include <gtest/gtest.h>

namespace
{

// Checks that two dialog pages write the user's choices straight into the scene, mostly by
// building a page on its own and driving its controls. The net table shows the nets by the order
// list, whose entries are positions in the nets vector; a move rewrites that list and leaves the
// nets and their flags where they are. Clearing a flag or moving a row asks for a new calculation,
// while changing the mode or the interpolation kind does not. The scene is opened before a page is
// built, since the page fills itself from it.
QStringList rowTexts(const QTableWidget* table)
{
    QStringList texts;
    // A ticked row of the net Multinet_3 reads "Multinet_3+", an unticked one "Multinet_3-".
    for (int r = 0; r < table->rowCount(); ++r)
        texts << table->item(r, 0)->text() + (table->item(r, 0)->checkState() == Qt::Checked ? "+" : "-");
    return texts;
}

} // namespace

class CustomizeMultinet : public zlWorkspaceTest
{
  protected:
    // The two-net example with two bare further nets added: further nets at positions 0 .. 2.
    void openThreeFurtherNets()
    {
        zlExampleOptions o;
        o.twoNets = true;
        open(o);
        // The two-net example already supplies the further net at position 0, so indices 2 and 3
        // land at positions 1 and 2. The set is handed the raw pointers; nothing here deletes
        // them.
        for (int index = 2; index <= 3; ++index) {
            auto* net = new zlCalcNet;
            net->index = index;
            s->netSet->appendNet(net);
        }
        s->netSet->resetOrder();
        ASSERT_EQ(s->netSet->nets.size(), 3u);
    }
};

TEST_F(CustomizeMultinet, UpDownEnablingByClickedRow)
{
    openThreeFurtherNets();
    zlCustomizeMultinet page;
    EXPECT_FALSE(page.m_buttonUp->isEnabled());
    EXPECT_FALSE(page.m_buttonDown->isEnabled());
    const struct {
        int row;
        bool up;
        bool down;
    } rows[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& r : rows) {
        page.onTableClicked(r.row, 0);
        EXPECT_EQ(page.m_buttonUp->isEnabled(), r.up) << "row " << r.row;
        EXPECT_EQ(page.m_buttonDown->isEnabled(), r.down) << "row " << r.row;
    }
}

TEST_F(CustomizeMultinet, MoveStoresTheOrderKeepsFlagsAndSurvivesReopening)
{
    openThreeFurtherNets();
    s->netSet->nets.at(2)->active = true;
    s->multiNetMode = 1;
    {
        zlCustomizeMultinet page;
        EXPECT_TRUE(page.m_radioPrecise->isChecked());
        EXPECT_EQ(rowTexts(page.m_tableWidget), QStringList({"Multinet_1-", "Multinet_2-", "Multinet_3+"}));
        EXPECT_EQ(page.m_tableWidget->item(0, 0)->flags(),
                  Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        s->calculationNeeded = false;
        // Row 2 moves above row 1, turning the order 0, 1, 2 into 0, 2, 1. The move leaves Up
        // disabled, so a row must be clicked again before the next step.
        page.onTableClicked(2, 0);
        page.m_buttonUp->click();
        EXPECT_FALSE(page.m_buttonUp->isEnabled());
        EXPECT_EQ(s->netSet->order, QVector<int32_t>({0, 2, 1}));
        // Row 1 now shows the net at position 2, so this takes the same net to the top.
        page.onTableClicked(1, 0);
        page.m_buttonUp->click();
        EXPECT_EQ(s->netSet->order, QVector<int32_t>({2, 0, 1}));
        EXPECT_TRUE(s->calculationNeeded);
        EXPECT_TRUE(s->netSet->nets.at(2)->active);
        EXPECT_FALSE(s->netSet->nets.at(0)->active);
    }
    // The first flagged net in the new order is the active one.
    s->netSet->nets.at(0)->active = true;
    // Positions 0 and 2 are both flagged; the order 2, 0, 1 reaches position 2 first.
    EXPECT_EQ(s->netSet->activeNet(), s->netSet->nets.at(2).get());
    zlWinDialogCustomize dialog(window.get());
    EXPECT_EQ(rowTexts(dialog.multinetPage()->m_tableWidget),
              QStringList({"Multinet_3+", "Multinet_1+", "Multinet_2-"}));
}

TEST_F(CustomizeMultinet, ModeFlagsNothingAndARowUncheckClearsItsNet)
{
    zlExampleOptions o;
    o.twoNets = true;
    open(o);
    s->netSet->nets.at(0)->active = true;
    zlCustomizeMultinet page;
    ASSERT_EQ(page.m_tableWidget->rowCount(), 1);
    EXPECT_TRUE(page.m_radioSelective->isChecked());
    s->calculationNeeded = false;
    page.m_radioPrecise->click();
    EXPECT_EQ(s->multiNetMode, 1);
    page.m_radioSelective->click();
    EXPECT_EQ(s->multiNetMode, 0);
    EXPECT_FALSE(s->calculationNeeded);
    page.m_tableWidget->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(s->netSet->nets.at(0)->active);
    EXPECT_TRUE(s->calculationNeeded);
}

TEST_F(CustomizeMultinet, BaseNetOnlyAndNoProjectShowEmptyTables)
{
    open({});
    {
        zlCustomizeMultinet page;
        EXPECT_EQ(page.m_tableWidget->rowCount(), 0);
    }
    window->replaceScene(nullptr);
    zlCustomizeMultinet page;
    EXPECT_EQ(page.m_tableWidget->rowCount(), 0);
    // With no scene neither mode is chosen, whereas a scene with mode 0 checks the selective
    // button.
    EXPECT_FALSE(page.m_radioSelective->isChecked());
    EXPECT_FALSE(page.m_radioPrecise->isChecked());
}

TEST_F(CustomizeMultinet, InterpolationKindEnablesItsControls)
{
    open({});
    zlCustomizeInterpolation page;
    EXPECT_TRUE(page.m_radio_lin->isChecked());
    // Each row clicks a button that is not chosen at that moment, so each click is a real change;
    // linear cannot come first, as the page opens with it.
    const struct {
        QRadioButton* button;
        int kind;
        bool degree;
        bool spline;
    } rows[] = {{page.m_radio_spline, 2, false, true},
                {page.m_radio_trig, 1, true, false},
                {page.m_radio_lin, 0, false, false},
                {page.m_radio_trig, 1, true, false}};
    for (const auto& r : rows) {
        s->calculationNeeded = false;
        r.button->click();
        EXPECT_EQ(s->interpolationKind, r.kind);
        EXPECT_EQ(page.m_degree->isEnabled(), r.degree) << r.kind;
        for (QWidget* w : std::initializer_list<QWidget*>{page.m_spline_grid_factor, page.m_naturalSpline,
                                                          page.m_exclBoundPoints})
            EXPECT_EQ(w->isEnabled(), r.spline) << r.kind << " " << w->objectName().toStdString();
        EXPECT_FALSE(s->calculationNeeded);
    }
    // The spline options take clicks only while the cubic spline is chosen.
    page.m_naturalSpline->click();
    EXPECT_TRUE(s->naturalSpline);
    page.m_radio_spline->click();
    // The degree box is disabled while the spline is chosen, but setValue is not user input and
    // still reaches the scene.
    page.m_degree->setValue(7);
    page.m_spline_grid_factor->setValue(510);
    page.m_naturalSpline->click();
    page.m_exclBoundPoints->click();
    EXPECT_EQ(s->trigDegree, 7);
    EXPECT_EQ(s->splineGridFactor, 510);
    EXPECT_FALSE(s->naturalSpline);
    EXPECT_TRUE(s->excludeBoundaryPoints);
}

TEST_F(CustomizeMultinet, ToleranceRebuildsTheQuadMaps)
{
    open({});
    zlCustomizeInterpolation page;
    // The example's "QuadTolerance = h h 1" with h = 10.
    EXPECT_DOUBLE_EQ(page.m_quadSpinX->value(), 10.0);
    EXPECT_DOUBLE_EQ(page.m_quadSpinZ->value(), 1.0);
    zlCalcNet* base = s->netSet->baseNet.get();
    // Emptied first, so that filled maps afterwards must come from the tolerance change.
    base->partVertexQuads.clear();
    page.m_quadSpinZ->setValue(2.5);
    EXPECT_FLOAT_EQ(s->quadTolerance[2], 2.5f);
    EXPECT_FALSE(base->partVertexQuads.empty());
}

// The solver and solver-test pages: each control writes the scene's solver options, the test
// list or the window's thread count as soon as it changes.
#include "dialogs/customize_solver.h"
#include "dialogs/customize_access.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/solver_choice.h"
#include "foundation/log.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/project_description.h"
#include "solvers/quadratic_problem.h"

// Writes solver settings straight into the scene, keeps the list of problem and method pairs for
// the solver test, and prepares the relative problems which that test needs. Changes of method, 3D
// form or gap also flag that a calculation is needed. On the test page the boxes edit the
// calculation's solverTestSelection through onCheckPair; onPressedTest has
// zlEnsureRelativeMatrices fill in missing matrices, net by net through zlBuildRelativeProblem,
// before it tests the active net. Both pages set their controls before connecting them, so
// building a page does not write to the scene.
bool zlBuildRelativeProblem(zlCalculation& calculation, int netIndex, bool is3D)
{
    zlQuadraticProblem* primal = calculation.primalOf(netIndex, is3D);
    zlQuadraticProblem* dual = calculation.dualOf(netIndex, is3D);
    if (!primal || !dual)
        return false;
    zlQuadraticProblem* relative = calculation.relativeOf(netIndex, is3D);
    if (!relative) {
        if (!calculation.createRelativeProblem(netIndex, is3D))
            return false;
        // Looked up again because the pointer from before the creation is null.
        relative = calculation.relativeOf(netIndex, is3D);
        if (!relative)
            return false;
    }
    return primal->createRelativeRigidity(*relative, *dual);
}

// Stops at the first net whose build fails; matrices already built for earlier nets are not undone
// here. A later call skips those that hold their matrices and goes on with the rest.
bool zlEnsureRelativeMatrices()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s || !s->netSet || !s->calculation)
        return false;
    // The bound is inclusive: with two entries in nets the indexes 0, 1 and 2 are tried. An index
    // without a relative problem is passed over and does not make the result false.
    const int last = int(s->netSet->nets.size());
    for (int net = 0; net <= last; ++net) {
        zlQuadraticProblem* relative = s->calculation->relativeOf(net, s->problem3D);
        if (!relative || zlProblemHoldsMatrices(relative))
            continue;
        zlProgramLog().writeLine(QStringLiteral("Start creating relative matrices"));
        if (!zlBuildRelativeProblem(*s->calculation, net, s->problem3D))
            return false;
        zlProgramLog().writeLine(QStringLiteral("Finish creating relative matrices"));
    }
    return true;
}

// --- Solver page ---

zlCustomizeSolver::zlCustomizeSolver()
{
    setupUi(this);
    // Gives the page a defined form when there is no scene to read one from.
    m_radioPrimal->setChecked(true);
    if (zlNetScene* s = zlCustomizeScene()) {
        // The 3D controls depend on the project having 3D rigidity matrix files; without them they
        // are shown disabled.
        const bool with3D = !s->project.rigidityMatrix3DFiles.isEmpty();
        if (s->problemType == zlDUAL)
            m_radioDual->setChecked(true);
        else
            m_radioPrimal->setChecked(true);
        m_chk3D->setChecked(s->problem3D);
        m_chk3D->setEnabled(with3D);
        // Comes after the form buttons because a relative problem is stored with the primal form:
        // problemType alone would show it as plain primal.
        if (s->relativeProblem)
            m_radioRelative->setChecked(true);
        // Indexed by solverMethod, so the buttons must stand in the numeric order of the method
        // constants, starting at zlASM. A method outside that range checks none here.
        QRadioButton* methods[] = {m_radio_ASM, m_radio_IPM, m_radio_GPM, m_radio_LM};
        if (s->solverMethod >= zlASM && s->solverMethod <= zlLM)
            methods[s->solverMethod]->setChecked(true);
        m_chkRefine->setChecked(s->refineLast);
        m_chkRefine->setEnabled(true);
        if (with3D) {
            m_chkFastFix->setChecked(s->fixFasteners);
            m_chkDrillFix->setChecked(s->fixDrills);
            m_tangLimit->setValue(double(s->tangentialGap));
            m_chkFriction->setChecked(s->friction);
        } else {
            // These boxes are shown unchecked while the scene keeps its own flags, as the slots
            // are not connected yet.
            m_chkFastFix->setChecked(false);
            m_chkDrillFix->setChecked(false);
            m_chkFriction->setChecked(false);
            m_tangLimit->setValue(double(s->tangentialGap));
        }
        m_chkFastFix->setEnabled(with3D);
        m_chkDrillFix->setEnabled(with3D);
        m_tangLimit->setEnabled(with3D);
        m_chkFriction->setEnabled(with3D);
    }
    // The thread count belongs to the main window and not to the scene, so it is filled in even
    // when no scene is open.
    if (zlWinMain* window = zlWinMain::instance())
        m_numThreads->setValue(window->solverThreadCount);

    connect(m_radioPrimal, &QRadioButton::toggled, this, &zlCustomizeSolver::onToggledPrimal);
    connect(m_radioDual, &QRadioButton::toggled, this, &zlCustomizeSolver::onToggledDual);
    connect(m_radioRelative, &QRadioButton::toggled, this, &zlCustomizeSolver::onCheckRelative);
    connect(m_radio_ASM, &QRadioButton::toggled, this, &zlCustomizeSolver::onToggledASM);
    connect(m_radio_IPM, &QRadioButton::toggled, this, &zlCustomizeSolver::onToggledIPM);
    connect(m_radio_GPM, &QRadioButton::toggled, this, &zlCustomizeSolver::onToggledGPM);
    connect(m_radio_LM, &QRadioButton::toggled, this, &zlCustomizeSolver::onToggledLM);
    connect(m_chk3D, &QCheckBox::toggled, this, &zlCustomizeSolver::onCheck3D);
    connect(m_chkRefine, &QCheckBox::stateChanged, this, &zlCustomizeSolver::onCheckRefineLast);
    connect(m_chkFastFix, &QCheckBox::stateChanged, this, &zlCustomizeSolver::onCheckFastFix);
    connect(m_chkDrillFix, &QCheckBox::stateChanged, this, &zlCustomizeSolver::onCheckDrillFix);
    connect(m_chkFriction, &QCheckBox::stateChanged, this, &zlCustomizeSolver::onCheckFriction);
    connect(m_numThreads, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &zlCustomizeSolver::onSetNumThreads);
    connect(m_tangLimit, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlCustomizeSolver::onTangGapChanged);
}

// Reads the buttons only. Relative needs no form of its own: with m_radioRelative checked and
// m_radioDual not, the result is zlPRIMAL with relative set. When none of the IPM, GPM and LM
// buttons is checked, the method is zlASM.
zlSolverChoice zlCustomizeSolver::choice() const
{
    zlSolverChoice c;
    c.form = m_radioDual->isChecked() ? zlDUAL : zlPRIMAL;
    c.relative = m_radioRelative->isChecked();
    c.use3D = m_chk3D->isChecked();
    c.method = m_radio_IPM->isChecked()   ? zlIPM
               : m_radio_GPM->isChecked() ? zlGPM
               : m_radio_LM->isChecked()  ? zlLM
                                          : zlASM;
    return c;
}

bool zlCustomizeSolver::isValidCombination() const
{
    return choice().fit() == zlChoiceFit::supported;
}

// Runs for the button going off as well: only going on stores the form, but either asks for a new
// calculation, so leaving primal for relative is noticed too.
void zlCustomizeSolver::onToggledPrimal(bool checked)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        if (checked)
            s->problemType = zlPRIMAL;
        s->setCalculationNeeded(true);
    }
}

void zlCustomizeSolver::onToggledDual(bool checked)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        if (checked)
            s->problemType = zlDUAL;
        s->setCalculationNeeded(true);
    }
}

// Shared by the four method slots. A change from ASM to IPM calls it twice, once with false for
// zlASM and once with true for zlIPM; the first call stores nothing, so the new method stands
// whichever comes first.
void zlCustomizeSolver::onMethod(bool checked, int method)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        if (checked)
            s->solverMethod = method;
        s->setCalculationNeeded(true);
    }
}

void zlCustomizeSolver::onToggledASM(bool checked)
{
    onMethod(checked, zlASM);
}
void zlCustomizeSolver::onToggledIPM(bool checked)
{
    onMethod(checked, zlIPM);
}
void zlCustomizeSolver::onToggledGPM(bool checked)
{
    onMethod(checked, zlGPM);
}
void zlCustomizeSolver::onToggledLM(bool checked)
{
    onMethod(checked, zlLM);
}

void zlCustomizeSolver::onCheckRefineLast(int state)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->refineLast = state == Qt::Checked;
        s->setCalculationNeeded(true);
    }
}

// A relative problem is kept as primal plus this flag, so checking it overwrites a dual form.
// Unchecking clears the flag and leaves the form to the button that goes on.
void zlCustomizeSolver::onCheckRelative(bool checked)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->relativeProblem = checked;
        if (checked)
            s->problemType = zlPRIMAL;
    }
}

// zlEnsureRelativeMatrices and the test page's constructor read this same flag, so it also decides
// which form of the relative problems is prepared and which test boxes are enabled.
void zlCustomizeSolver::onCheck3D(bool checked)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->problem3D = checked;
        s->setCalculationNeeded(true);
    }
}

void zlCustomizeSolver::onSetNumThreads(int n)
{
    zlWinMain* window = zlWinMain::instance();
    if (!window)
        return;
    // Only the setting: every run reads it where it starts and holds its count for the run.
    window->solverThreadCount = n;
}

void zlCustomizeSolver::onCheckFastFix(int state)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->fixFasteners = state == Qt::Checked;
        s->setCalculationNeeded(true);
    }
}

void zlCustomizeSolver::onCheckDrillFix(int state)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->fixDrills = state == Qt::Checked;
        s->setCalculationNeeded(true);
    }
}

void zlCustomizeSolver::onCheckFriction(int state)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->friction = state == Qt::Checked;
        s->setCalculationNeeded(true);
    }
}

void zlCustomizeSolver::onTangGapChanged(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->tangentialGap = float(value);
        s->setCalculationNeeded(true);
    }
}

// --- Test solvers page ---

zlCustomizeTestSolversMode::zlCustomizeTestSolversMode()
{
    setupUi(this);
    m_mode = 1;
    m_gapTest->setChecked(true);
    if (zlNetScene* s = zlCustomizeScene()) {
        // Enables all check boxes of the page first; the next step then disables the 2D-only ones
        // when the scene is set to 3D.
        for (QCheckBox* box : findChildren<QCheckBox*>())
            box->setEnabled(true);
        set2DOnlyPairsEnabled(!s->problem3D);
        // Shows the stored test list. The slots are connected further down, because a box checked
        // here would otherwise add its pair to the list a second time. Pairs without a box stay in
        // the list unseen.
        if (s->calculation)
            for (const zlSolverTestCase& pair : s->calculation->solverTestSelection)
                if (QCheckBox* box = boxOf(pair))
                    box->setChecked(true);
    }
    connect(m_chkPP_GI, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckPP_GI);
    connect(m_chkDP_GI, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckDP_GI);
    connect(m_chkRP_GI, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckRP_GI);
    connect(m_chkDP_IPM, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckDP_IPM);
    connect(m_chkRP_IPM, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckRP_IPM);
    connect(m_chkPP_GPM, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckPP_GPM);
    connect(m_chkDP_GPM, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckDP_GPM);
    connect(m_chkRP_GPM, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckRP_GPM);
    connect(m_chkDP_LM, &QCheckBox::stateChanged, this, &zlCustomizeTestSolversMode::onCheckDP_LM);
    connect(m_gapTest, &QRadioButton::toggled, this, &zlCustomizeTestSolversMode::onToggledGap);
    connect(m_forceTest, &QRadioButton::toggled, this, &zlCustomizeTestSolversMode::onToggledForce);
    connect(m_testButton, &QPushButton::pressed, this, &zlCustomizeTestSolversMode::onPressedTest);
}

// Follows the pairs the page offers: zlASM with a primal, relative pair gives m_chkRP_GI, while
// zlIPM with a plain primal pair gives null. For a dual pair the relative flag is not looked at.
// Callers must check for null.
QCheckBox* zlCustomizeTestSolversMode::boxOf(const zlSolverTestCase& pair) const
{
    const bool dual = pair.problemType == zlDUAL;
    const bool primal = pair.problemType == zlPRIMAL;
    switch (pair.method) {
    case zlASM:
        return dual ? m_chkDP_GI : primal ? (pair.relative ? m_chkRP_GI : m_chkPP_GI) : nullptr;
    case zlIPM:
        return dual ? m_chkDP_IPM : (primal && pair.relative) ? m_chkRP_IPM : nullptr;
    case zlGPM:
        return dual ? m_chkDP_GPM : primal ? (pair.relative ? m_chkRP_GPM : m_chkPP_GPM) : nullptr;
    case zlLM:
        return dual ? m_chkDP_LM : nullptr;
    default:
        return nullptr;
    }
}

// In 3D this leaves the plain primal, the relative and the GPM boxes other than these four usable,
// for example m_chkRP_GI and m_chkDP_GPM.
void zlCustomizeTestSolversMode::set2DOnlyPairsEnabled(bool enabled)
{
    for (QCheckBox* box : {m_chkDP_GI, m_chkDP_IPM, m_chkRP_IPM, m_chkDP_LM})
        box->setEnabled(enabled);
}

// Checking appends the pair without looking for an equal one, so the list stays free of duplicates
// only while each box reports real changes. Unchecking removes the first pair equal in all three
// fields, and a pair that is not found changes nothing. Either way a calculation is asked for.
void zlCustomizeTestSolversMode::onCheckPair(int state, int problemType, int method, bool relative)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s || !s->calculation)
        return;
    std::vector<zlSolverTestCase> list = s->calculation->solverTestSelection;
    const zlSolverTestCase pair{problemType, method, relative};
    if (state == Qt::Checked) {
        list.push_back(pair);
    } else {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->problemType == pair.problemType && it->method == pair.method &&
                it->relative == pair.relative) {
                // Erasing invalidates the iterator, so the loop must end here.
                list.erase(it);
                break;
            }
    }
    s->calculation->solverTestSelection = list;
    s->setCalculationNeeded(true);
}

void zlCustomizeTestSolversMode::onCheckPP_GI(int state)
{
    onCheckPair(state, zlPRIMAL, zlASM, false);
}
void zlCustomizeTestSolversMode::onCheckDP_GI(int state)
{
    onCheckPair(state, zlDUAL, zlASM, false);
}
void zlCustomizeTestSolversMode::onCheckRP_GI(int state)
{
    onCheckPair(state, zlPRIMAL, zlASM, true);
}
void zlCustomizeTestSolversMode::onCheckPP_IPM(int state)
{
    onCheckPair(state, zlPRIMAL, zlIPM, false);
}
void zlCustomizeTestSolversMode::onCheckDP_IPM(int state)
{
    onCheckPair(state, zlDUAL, zlIPM, false);
}
void zlCustomizeTestSolversMode::onCheckRP_IPM(int state)
{
    onCheckPair(state, zlPRIMAL, zlIPM, true);
}
void zlCustomizeTestSolversMode::onCheckPP_GPM(int state)
{
    onCheckPair(state, zlPRIMAL, zlGPM, false);
}
void zlCustomizeTestSolversMode::onCheckDP_GPM(int state)
{
    onCheckPair(state, zlDUAL, zlGPM, false);
}
void zlCustomizeTestSolversMode::onCheckRP_GPM(int state)
{
    onCheckPair(state, zlPRIMAL, zlGPM, true);
}
void zlCustomizeTestSolversMode::onCheckDP_LM(int state)
{
    onCheckPair(state, zlDUAL, zlLM, false);
}

// The argument is ignored, so this also runs when the gap button goes off. On a switch to force Qt
// reports that first and the force button after it, so m_mode goes to 1 and then to 0, and the
// last call decides.
void zlCustomizeTestSolversMode::onToggledGap(bool)
{
    m_mode = 1;
}
void zlCustomizeTestSolversMode::onToggledForce(bool)
{
    m_mode = 0;
}

// Needs a scene with both a calculation and a net set, and does nothing otherwise. The pairs to
// test are not passed along; they are already in solverTestSelection, kept up to date by the
// boxes.
void zlCustomizeTestSolversMode::onPressedTest()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s || !s->calculation || !s->netSet)
        return;
    // The matrices are prepared only when a relative pair is checked, since the other pairs do not
    // use them.
    if (m_chkRP_GI->isChecked() || m_chkRP_IPM->isChecked() || m_chkRP_GPM->isChecked()) {
        if (!zlEnsureRelativeMatrices()) {
            // Unchecking goes through the connected slots, so the relative pairs also leave the
            // test list. The test is not run this time; another press runs it with the pairs that
            // remain.
            m_chkRP_GI->setChecked(false);
            m_chkRP_IPM->setChecked(false);
            m_chkRP_GPM->setChecked(false);
            return;
        }
    }
    // There may be no active net, in which case nothing is tested.
    zlCalcNet* net = s->netSet->activeNet();
    if (!net)
        return;
    // The second argument is true for the gap calculation (m_mode 1) and false for the force
    // calculation (m_mode 0).
    s->calculation->testSolvers(net->index, m_mode == 1);
}

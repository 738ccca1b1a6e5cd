// The solver settings page and the solver-test page of the settings dialog, and the preparation
// of the relative contact problems they and the dialog need.
#pragma once

#include "ui_customize_solver.h"
#include "ui_customize_test_solvers.h"

#include <QDialog>

class zlCalculation;
class zlQuadraticProblem;
struct zlSolverChoice;
struct zlSolverTestCase;

// Builds the relative problem of the net in the given form from its primal and dual problems
// (creating the relative problem when the net has none yet); false without a primal or dual
// problem or when the build is declined or fails.
bool zlBuildRelativeProblem(zlCalculation& calculation, int netIndex, bool is3D);
// Every net of the open project gets the matrices of its relative problem in the scene's form;
// false without a project or net set, or when a build fails.
bool zlEnsureRelativeMatrices();

// Problem kind, solver method, 3D options and thread count; every change goes into the scene
// (or the main window) at once.
class zlCustomizeSolver : public QDialog, public Ui_Customize_Solver
{
    Q_OBJECT
  public:
    zlCustomizeSolver();
    // The choice the buttons show (the scene's, as each button writes it at once).
    zlSolverChoice choice() const;
    // False for the problem/solver pairs no solver supports (zlSolverChoice::fit): primal with
    // interior point or Lemke, relative with Lemke.
    bool isValidCombination() const;

  public slots:
    void onToggledPrimal(bool checked);
    void onToggledDual(bool checked);
    void onToggledASM(bool checked);
    void onToggledIPM(bool checked);
    void onToggledGPM(bool checked);
    void onToggledLM(bool checked);
    void onCheckRefineLast(int state);
    void onCheckRelative(bool checked);
    void onCheck3D(bool checked);
    void onSetNumThreads(int n);
    void onCheckFastFix(int state);
    void onCheckDrillFix(int state);
    void onCheckFriction(int state);
    void onTangGapChanged(double value);

  private:
    void onMethod(bool checked, int method);
};

// The (problem kind, method, relative) pairs of the solver test, gap or force mode, and the run.
class zlCustomizeTestSolversMode : public QDialog, public Ui_Customize_Test_Solvers_Mode
{
    Q_OBJECT
  public:
    zlCustomizeTestSolversMode();
    // Enables or disables the boxes of the pairs that exist in 2D only; checks and the test list
    // are left as they are.
    void set2DOnlyPairsEnabled(bool enabled);
    // 1 gap calculation, 0 force calculation.
    uint8_t calculationMode() const { return m_mode; }

  public slots:
    void onCheckPP_GI(int state);
    void onCheckDP_GI(int state);
    void onCheckRP_GI(int state);
    void onCheckPP_IPM(int state);
    void onCheckDP_IPM(int state);
    void onCheckRP_IPM(int state);
    void onCheckPP_GPM(int state);
    void onCheckDP_GPM(int state);
    void onCheckRP_GPM(int state);
    void onCheckDP_LM(int state);
    void onToggledGap(bool checked);
    void onToggledForce(bool checked);
    void onPressedTest();

  private:
    // The box that shows the pair; null for pairs no box offers.
    QCheckBox* boxOf(const zlSolverTestCase& pair) const;
    void onCheckPair(int state, int problemType, int method, bool relative);

    uint8_t m_mode = 1;
};

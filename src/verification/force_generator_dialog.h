// The "Random force generator" dialog: the parameters of the random force test, which runs on
// every Apply, and the report of its outcome.
#pragma once

#include "ui_force_generator_dialog.h"

#include <QDialog>
#include <QString>

class zlNetScene;

// The report of a test that ran outside cloud mode: the verdict against the critical gap, the
// counts and the truncated percentage of failed tests.
QString zlForceTestReport(int failed, int tests, float gapLimit);

class zlWinDialogTestFastenersForce : public QDialog, public Ui_Form_TestFasteners_Force
{
    Q_OBJECT
  public:
    // Without a scene (no project open) Apply does nothing.
    explicit zlWinDialogTestFastenersForce(zlNetScene* scene, QWidget* parent = nullptr);

    float deviation = 25.0f; // percent
    bool uniform = false;
    int testCount = 1;
    int failedCount = 0; // of the last test that ran to its end
    float criticalGap = 0.2f;

  public slots:
    void onButtonAccepted();
    void onButtonRejected();
    void onChangedNumTestForces(int value);
    void onChangeForceDeviation(double value);
    void onToggledRandom(bool checked);
    void onToggledNormal(bool checked);
    void onChangedCriticalGap(double value);

  private:
    zlNetScene* m_scene;
};

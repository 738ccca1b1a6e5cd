// The "Arrange fasteners by probability" dialog: the required gap and probability, one or two
// groups of fasteners, Arrange under a progress window with an Abort button, and the result.
#pragma once

#include "ui_arrange_prob_dialog.h"

#include <QDialog>

class QProgressDialog;
class zlNetScene;

class zlWinDialogArrangeProb : public QDialog, public Ui_Dialog_Arrange_Prob
{
    Q_OBJECT
  public:
    // Without a scene (no project open) Arrange does nothing.
    explicit zlWinDialogArrangeProb(zlNetScene* scene, QWidget* parent = nullptr);

    // The run over the gap samples of the folder with the main part; false only without a
    // project. The fasteners placed stay installed.
    bool runArrangement(const QString& folder, int mainPart, bool twoGroupsRun);
    // The progress window of the run under way; null between runs.
    QProgressDialog* progressWindow() const { return m_progressWindow; }

    bool twoGroups = false;
    bool ready = false; // the slots do nothing while it is false

    // While a run lasts, Escape and the title-bar close abort it as the progress window's Abort
    // does: the dialog stays until the run ends.
    void reject() override;

  public slots:
    void onPressedArrange();
    void onChangeTwoGroups(int state);

  private:
    // The count and probability fields.
    void showProgress(int fasteners, float probability);

    zlNetScene* m_scene = nullptr;
    QProgressDialog* m_progressWindow = nullptr;
};

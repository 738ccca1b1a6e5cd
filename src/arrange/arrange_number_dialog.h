// The "Arrange by number" dialog: the options of a run by number, Arrange and Stop.
#pragma once

#include "ui_arrange_number_dialog.h"

#include "arrange/arrange_dialog_state.h"

#include <QDialog>

class zlNetScene;

class zlWinDialogArrangeNumber : public QDialog, public Ui_Dialog_Arrange_Number, public zlArrangeDialogState
{
    Q_OBJECT
  public:
    // Without a scene (no project open) the dialog offers nothing and connects nothing.
    explicit zlWinDialogArrangeNumber(zlNetScene* scene, QWidget* parent = nullptr);
    ~zlWinDialogArrangeNumber() override;
    zlWinDialogArrangeNumber(const zlWinDialogArrangeNumber&) = delete;
    zlWinDialogArrangeNumber& operator=(const zlWinDialogArrangeNumber&) = delete;

    bool percentMode = false; // the criterion is the share of points, not the largest gap

    // While an Arrange runs, Escape and the title-bar close only press Stop: the dialog closes
    // when the run ends.
    void reject() override;

  public slots:
    void onOptLevelChanged(int code);
    void onRadiusSliderChanged(int position);
    void onPressedStop();
    void onPressedArrange();
    void onChangeSelected(int state);
    void onChangeRadioGap(bool on);
    void onChangeRadioPersent(bool on);
    void onChangeGapCloud(int state);
    void onChangeUseOldFasteners(int state);

  private:
    friend class zlArrangeDialogState;
    zlArrangeDialogWidgets widgets() { return widgetsOf(*this, m_progressBar); }
};

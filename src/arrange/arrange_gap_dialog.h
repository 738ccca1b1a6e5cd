// The "Arrange by gap" dialog: the options of a run by gap, Arrange and Stop.
#pragma once

#include "ui_arrange_gap_dialog.h"

#include "arrange/arrange_dialog_state.h"

#include <QDialog>

class zlNetScene;

class zlWinDialogArrangeGap : public QDialog, public Ui_Dialog_Arrange_Gap, public zlArrangeDialogState
{
    Q_OBJECT
  public:
    // Without a scene (no project open) the dialog offers nothing and connects nothing.
    explicit zlWinDialogArrangeGap(zlNetScene* scene, QWidget* parent = nullptr);
    ~zlWinDialogArrangeGap() override;
    zlWinDialogArrangeGap(const zlWinDialogArrangeGap&) = delete;
    zlWinDialogArrangeGap& operator=(const zlWinDialogArrangeGap&) = delete;

    // While an Arrange runs, Escape and the title-bar close only press Stop: the dialog closes
    // when the run ends.
    void reject() override;

  public slots:
    void onOptLevelChanged(int code);
    void onRadiusSliderChanged(int position);
    void onPressedStop();
    void onPressedArrange();
    void onChangeSelected(int state);
    void onChangeGapCloud(int state);
    void onChangeUseOldFasteners(int state);

  private:
    friend class zlArrangeDialogState;
    zlArrangeDialogWidgets widgets() { return widgetsOf(*this, nullptr); }
};

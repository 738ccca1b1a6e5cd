// The "Arrange by number" dialog: the options of a run by number, Arrange and Stop.
#pragma once

#include "ui_arrange_number_dialog.h"

#include <QDialog>

class zlNetScene;
struct zlArrangeDialogWidgets;

class zlWinDialogArrangeNumber : public QDialog, public Ui_Dialog_Arrange_Number
{
    Q_OBJECT
  public:
    // Without a scene (no project open) the dialog offers nothing and connects nothing.
    explicit zlWinDialogArrangeNumber(zlNetScene* scene, QWidget* parent = nullptr);
    ~zlWinDialogArrangeNumber() override;
    zlWinDialogArrangeNumber(const zlWinDialogArrangeNumber&) = delete;
    zlWinDialogArrangeNumber& operator=(const zlWinDialogArrangeNumber&) = delete;

    // The radius of a slider position.
    float radiusAt(int position) const;
    // True while an Arrange runs.
    bool running() const { return m_running; }

    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    bool selectedOnly = false;
    bool useCloud = false;
    bool rearrange = false;
    bool percentMode = false;
    bool ready = false;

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
    zlArrangeDialogWidgets widgets();

    zlNetScene* m_scene = nullptr;
    bool m_running = false;
};

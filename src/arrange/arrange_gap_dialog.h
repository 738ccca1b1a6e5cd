// The "Arrange by gap" dialog: the options of a run by gap, Arrange and Stop.
#pragma once

#include "ui_arrange_gap_dialog.h"

#include <QDialog>

class zlNetScene;
struct zlArrangeDialogWidgets;

class zlWinDialogArrangeGap : public QDialog, public Ui_Dialog_Arrange_Gap
{
    Q_OBJECT
  public:
    // Without a scene (no project open) the dialog offers nothing and connects nothing.
    explicit zlWinDialogArrangeGap(zlNetScene* scene, QWidget* parent = nullptr);
    ~zlWinDialogArrangeGap() override;
    zlWinDialogArrangeGap(const zlWinDialogArrangeGap&) = delete;
    zlWinDialogArrangeGap& operator=(const zlWinDialogArrangeGap&) = delete;

    // The radius of a slider position.
    float radiusAt(int position) const;
    // True while an Arrange runs.
    bool running() const { return m_running; }

    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    bool selectedOnly = false;
    bool useCloud = false;
    bool rearrange = false;
    bool ready = false;

  public slots:
    void onOptLevelChanged(int code);
    void onRadiusSliderChanged(int position);
    void onPressedStop();
    void onPressedArrange();
    void onChangeSelected(int state);
    void onChangeGapCloud(int state);
    void onChangeUseOldFasteners(int state);

  private:
    zlArrangeDialogWidgets widgets();

    zlNetScene* m_scene = nullptr;
    bool m_running = false;
};

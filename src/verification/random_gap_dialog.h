// The "Random gap generator" dialog: random initial gaps for one slot (a pair of parts), as one
// field on the scene or a cloud of gap samples, the slot's gaps set or shifted by a value, the
// term-count setting, and the series, modulation and four-part generations.
#pragma once

#include "ui_random_gap_dialog.h"

#include "foundation/v3d.h"
#include "verification/gap_generation.h"

#include <QDialog>
#include <QVector>

class zlNetScene;

class zlWinDialogGenerateGap : public QDialog, public Ui_Form_TestFasteners_Gap
{
    Q_OBJECT
  public:
    // Without a scene the part lists stay empty and every operation returns at once.
    explicit zlWinDialogGenerateGap(zlNetScene* scene, QWidget* parent = nullptr);
    ~zlWinDialogGenerateGap() override = default;
    zlWinDialogGenerateGap(const zlWinDialogGenerateGap&) = delete;
    zlWinDialogGenerateGap& operator=(const zlWinDialogGenerateGap&) = delete;

    // The generation of the Apply button; false when no complex node joins the slot's parts.
    bool generateGaps();
    // The slot's field points and their initial gaps; false when there are none.
    bool collectGapPoints(QVector<zlV3d>& points, QVector<float>& gaps);
    // The dialog's state as the generators take it.
    zlGapGeneratorParams params() const;

    float m_alpha = 0.0025f;
    float m_beta = 0.0025f;
    int m_numTestGaps = 200;
    float m_maxGap = 5.0f;
    bool m_addToInitial = false;
    int m_upPartIndex = 0;
    int m_lowPartIndex = 0;

    // The slots in meta-object order; 12, 13, 15 and 19 are reached by name only.
  public slots:
    void onButtonAccepted();
    void onButtonRejected();
    void onUpPartSelect(int index);
    void onLowPartSelect(int index);
    void onChangedNumTestGaps(int value);
    void onChangedMaxGap(double value);
    void onCheckAddToInitial(int state);
    void onCheckCloudGaps(int state);
    void onCheckIsotopic(int state);
    void onChangedAlphaValue(double value);
    void onChangedBettaValue(double value);
    bool onSetOfParams();
    bool onGenerateWithDiffParameters();
    bool onVerifyWithDiffParameters();
    bool onModulateExistingGaps();
    bool onModulateWithDiffAlpha();
    bool onAddValue();
    bool onSetValue();
    bool onSetTermsNumber();
    bool onGenerateComplexGap();

  private:
    // Sets (add false) or shifts (add true) the initial gap of every slot pair, then calculates.
    bool changeSlotGaps(float value, bool add);

    zlNetScene* m_scene;
};

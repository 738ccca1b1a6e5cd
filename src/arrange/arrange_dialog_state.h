// What both arrangement dialogs hold besides their widgets, and the construction steps they
// share: the scene, the radius range, the option flags and the connections of their common
// widgets.
#pragma once

#include "arrange/arrange_dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSlider>

class zlNetScene;

class zlArrangeDialogState
{
  public:
    // The radius of a slider position.
    float radiusAt(int position) const { return zlArrangeRadiusAt(minRadius, maxRadius, position); }
    // True while an Arrange runs.
    bool running() const { return m_running; }

    float minRadius = 0.0f;
    float maxRadius = 0.0f;
    bool selectedOnly = false;
    bool useCloud = false;
    bool rearrange = false;
    bool ready = false; // the slots named in the dialogs do nothing while it is false

  protected:
    // Builds the form and makes the dialog modal; without a scene stops there (false, nothing
    // connected). Otherwise the radius range, the flags from the boxes and the connections of
    // the widgets both dialogs have.
    template <class Dialog> static bool setUp(Dialog& d, zlNetScene* scene)
    {
        d.setupUi(&d);
        zlMakeArrangeDialogModal(d);
        d.m_scene = scene;
        d.ready = false;
        if (!scene)
            return false;
        zlArrangeRadiusRange(*scene, d.minRadius, d.maxRadius);
        d.selectedOnly = d.m_chkSelected->isChecked();
        d.useCloud = d.m_chkUseGapCloud->isChecked();
        d.rearrange = d.m_chkUseOldFasteners->isChecked();
        QObject::connect(d.m_optimizationLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), &d,
                         &Dialog::onOptLevelChanged);
        QObject::connect(d.m_locRadius, &QSlider::valueChanged, &d, &Dialog::onRadiusSliderChanged);
        QObject::connect(d.m_buttonStop, &QPushButton::pressed, &d, &Dialog::onPressedStop);
        QObject::connect(d.m_buttonArrange, &QPushButton::pressed, &d, &Dialog::onPressedArrange);
        QObject::connect(d.m_buttonCancel, &QPushButton::pressed, &d, &QDialog::reject);
        QObject::connect(d.m_chkSelected, &QCheckBox::stateChanged, &d, &Dialog::onChangeSelected);
        QObject::connect(d.m_chkUseGapCloud, &QCheckBox::stateChanged, &d, &Dialog::onChangeGapCloud);
        QObject::connect(d.m_chkUseOldFasteners, &QCheckBox::stateChanged, &d,
                         &Dialog::onChangeUseOldFasteners);
        return true;
    }
    // The widgets both dialogs have, and the bar of the one that has it (null for the other).
    template <class Dialog> static zlArrangeDialogWidgets widgetsOf(Dialog& d, QProgressBar* progress)
    {
        return {
            d.m_optimizationLevel, d.m_locRadius,    d.m_radiusValue, d.m_numIterations, d.m_buttonArrange,
            d.m_buttonStop,        d.m_buttonCancel, d.m_iterNumber,  d.m_gap,           progress};
    }

    zlNetScene* m_scene = nullptr;
    bool m_running = false;
};

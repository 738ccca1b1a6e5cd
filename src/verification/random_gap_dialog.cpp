// The "Random gap generator" dialog.
#include "verification/random_gap_dialog.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "foundation/random.h"
#include "foundation/run_guard.h"
#include "scene/net_scene.h"
#include "verification/four_part_gaps.h"

#include <QDir>
#include <QPushButton>

// Collects the settings of the random gap generator and starts its actions on the scene: a single
// gap or a cloud, parameter series, modulation of existing gaps, and a plain change of the gaps
// between two parts. Slots copy several widget values into members as they change, and params()
// joins those members with the remaining widgets into one snapshot that the generator functions
// take. The chosen part pair is shared by generation and by the add and set buttons. The signals
// are connected before the members get their first values, so a change made by the code itself can
// also run a slot.
zlWinDialogGenerateGap::zlWinDialogGenerateGap(zlNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_upPart->clear();
    m_lowPart->clear();

    if (QPushButton* apply = m_buttonBox->button(QDialogButtonBox::Apply))
        connect(apply, &QPushButton::clicked, this, &zlWinDialogGenerateGap::onButtonAccepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &zlWinDialogGenerateGap::onButtonRejected);
    connect(m_upPart, QOverload<int>::of(&QComboBox::activated), this,
            &zlWinDialogGenerateGap::onUpPartSelect);
    connect(m_lowPart, QOverload<int>::of(&QComboBox::activated), this,
            &zlWinDialogGenerateGap::onLowPartSelect);
    connect(m_spinNumTestsGap, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &zlWinDialogGenerateGap::onChangedNumTestGaps);
    connect(m_spinMaxGap, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlWinDialogGenerateGap::onChangedMaxGap);
    connect(m_chkAddToInit, &QCheckBox::stateChanged, this, &zlWinDialogGenerateGap::onCheckAddToInitial);
    connect(m_chkCloudGaps, &QCheckBox::stateChanged, this, &zlWinDialogGenerateGap::onCheckCloudGaps);
    connect(m_chkIsotropic, &QCheckBox::stateChanged, this, &zlWinDialogGenerateGap::onCheckIsotopic);
    connect(m_spinAlpha, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlWinDialogGenerateGap::onChangedAlphaValue);
    connect(m_spinBetta, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlWinDialogGenerateGap::onChangedBettaValue);
    connect(m_setOfParams, &QPushButton::clicked, this, &zlWinDialogGenerateGap::onSetOfParams);
    connect(m_modExistGap, &QPushButton::clicked, this, &zlWinDialogGenerateGap::onModulateExistingGaps);
    connect(m_addInitVal, &QPushButton::clicked, this, &zlWinDialogGenerateGap::onAddValue);
    connect(m_setInitVal, &QPushButton::clicked, this, &zlWinDialogGenerateGap::onSetValue);
    connect(m_setNumTerms, &QPushButton::clicked, this, &zlWinDialogGenerateGap::onSetTermsNumber);

    // The values the form starts with were set before the connections, so no slot has seen them
    // and they are read here by hand.
    m_numTestGaps = m_spinNumTestsGap->value();
    m_addToInitial = false;
    m_alpha = static_cast<float>(m_spinAlpha->value());
    m_beta = static_cast<float>(m_spinBetta->value());
    m_maxGap = static_cast<float>(m_spinMaxGap->value());
    m_chkIsotropic->setChecked(true);
    // A box that is already ticked emits no stateChanged, so the lock on beta cannot be left to
    // onCheckIsotopic alone.
    m_spinBetta->setEnabled(false);

    if (!m_scene)
        return;
    m_upPartIndex = 0;
    for (int p = 0; p < m_scene->project.partCount; ++p)
        m_upPart->addItem(m_scene->partName(p));
    m_upPart->setCurrentIndex(m_upPartIndex);
    // setCurrentIndex does not emit activated, which reports user choices only, so the slot is
    // called directly to fill the list of lower parts.
    onUpPartSelect(m_upPartIndex);
    m_buttonBox->setFocus();
    m_setOfParams->setEnabled(true);
}

// Alpha, beta, amplitude, the add flag and the parts come from members, the rest straight from the
// widgets. A series can therefore leave new values in the members that the next snapshot picks up.
zlGapGeneratorParams zlWinDialogGenerateGap::params() const
{
    zlGapGeneratorParams p;
    p.alpha = m_alpha;
    p.beta = m_beta;
    p.amplitude = m_maxGap;
    p.addToInitial = m_addToInitial;
    p.upPart = m_upPartIndex;
    p.lowPart = m_lowPartIndex;
    p.cloud = m_chkCloudGaps->isChecked();
    p.isotropic = m_chkIsotropic->isChecked();
    p.axes = m_radioXZ->isChecked() ? zlGAP_AXES_XZ : m_radioYZ->isChecked() ? zlGAP_AXES_YZ : zlGAP_AXES_XY;
    p.angle1 = m_spinAngel1->value();
    p.angle2 = m_spinAngel2->value();
    // Taken from the spin box and not from m_numTestGaps: with the cloud off the box shows 1 while
    // the member still remembers the larger count.
    p.numTests = m_spinNumTestsGap->value();
    return p;
}

bool zlWinDialogGenerateGap::generateGaps()
{
    return m_scene && zlGenerateGaps(*m_scene, params());
}

// Both outputs are overwritten even when the result is false, so earlier contents do not survive a
// failed call.
bool zlWinDialogGenerateGap::collectGapPoints(QVector<zlV3d>& points, QVector<float>& gaps)
{
    zlGapFieldPoints field;
    const bool found = m_scene && zlCollectGapPoints(*m_scene, params(), field);
    points = field.points;
    gaps = field.gaps;
    return found;
}

void zlWinDialogGenerateGap::onButtonAccepted()
{
    if (!m_scene || zlRefuseDuringRun())
        return;
    // One snapshot serves both the generation and the message after it, so the count shown is the
    // count that was asked for.
    const zlGapGeneratorParams p = params();
    QString folder;
    // Has to exist before the generation starts, so that a Stop during it can be told from a
    // failure to start. The dialog stays open in either case.
    const zlRunStopWatch stopWatch;
    const bool generated = zlGenerateGaps(*m_scene, p, &folder);
    // A generation ended by Stop has said so.
    if (!generated && !stopWatch.stopped())
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Generate"),
                                 QStringLiteral("Cannot  start Generation"));
    else if (generated && p.cloud)
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Generate"),
                                 QStringLiteral("The cloud of ") + QString::number(p.numTests) +
                                     QStringLiteral(" initial gaps is generated in\r\n") +
                                     QDir::toNativeSeparators(folder));
}

void zlWinDialogGenerateGap::onButtonRejected()
{
    reject();
}

void zlWinDialogGenerateGap::onUpPartSelect(int index)
{
    if (index == -1 || !m_scene)
        return;
    m_upPartIndex = index;
    m_lowPart->clear();
    // Rows of the lower list are positions among the partners, not part numbers: with partners 2
    // and 5, row 1 means part 5.
    const QVector<int> partners = m_scene->partsForGapGenerator(index);
    for (int p : partners)
        m_lowPart->addItem(m_scene->partName(p));
    if (!partners.isEmpty()) {
        m_lowPartIndex = partners.first();
        m_lowPart->setCurrentIndex(0);
    }
}

void zlWinDialogGenerateGap::onLowPartSelect(int index)
{
    if (index == -1 || !m_scene)
        return;
    // Asks for the same partner list that filled the combo box, to turn the row back into a part
    // number. A row beyond the list leaves the choice as it was.
    const QVector<int> partners = m_scene->partsForGapGenerator(m_upPartIndex);
    if (index < partners.size())
        m_lowPartIndex = partners.at(index);
}

void zlWinDialogGenerateGap::onChangedNumTestGaps(int value)
{
    m_numTestGaps = value;
}

void zlWinDialogGenerateGap::onChangedMaxGap(double value)
{
    m_maxGap = static_cast<float>(value);
}

void zlWinDialogGenerateGap::onCheckAddToInitial(int state)
{
    m_addToInitial = state == Qt::Checked;
}

void zlWinDialogGenerateGap::onCheckCloudGaps(int state)
{
    if (state == Qt::Checked) {
        m_spinNumTestsGap->setValue(1);
        m_spinNumTestsGap->setEnabled(true);
        // Unticking left the box at 1, so setting 1 again emitted nothing and the remembered count
        // is still there to be shown.
        m_spinNumTestsGap->setValue(m_numTestGaps);
    } else {
        // Setting the box to 1 runs onChangedNumTestGaps, which overwrites the member. With 50
        // tests the member goes 50, 1 and back to 50, ready for the next tick.
        const int saved = m_numTestGaps;
        m_spinNumTestsGap->setValue(1);
        m_spinNumTestsGap->setEnabled(false);
        m_numTestGaps = saved;
    }
}

void zlWinDialogGenerateGap::onCheckIsotopic(int state)
{
    if (state == Qt::Checked) {
        // Isotropic means one value for both directions: beta takes alpha, the angles go to zero,
        // and all three boxes are locked.
        m_beta = static_cast<float>(m_spinAlpha->value());
        m_spinBetta->setValue(m_beta);
        m_spinBetta->setEnabled(false);
        m_spinAngel1->setValue(0.0);
        m_spinAngel2->setValue(0.0);
        m_spinAngel1->setEnabled(false);
        m_spinAngel2->setEnabled(false);
    } else {
        // Unticking only unlocks the boxes; beta and the angles keep their values until the user
        // edits them.
        m_spinBetta->setEnabled(true);
        m_spinAngel1->setEnabled(true);
        m_spinAngel2->setEnabled(true);
    }
}

void zlWinDialogGenerateGap::onChangedAlphaValue(double value)
{
    m_alpha = static_cast<float>(value);
    // Keeps beta equal to alpha while the isotropic box is ticked, since the locked beta box
    // cannot be edited. A change of that box also runs onChangedBettaValue, which stores the value
    // the box accepted.
    if (m_chkIsotropic->isChecked()) {
        m_beta = static_cast<float>(value);
        m_spinBetta->setValue(value);
    }
}

void zlWinDialogGenerateGap::onChangedBettaValue(double value)
{
    m_beta = static_cast<float>(value);
}

bool zlWinDialogGenerateGap::onSetOfParams()
{
    if (!m_scene)
        return false;
    // The outcome of the series is not passed on: the result is true whenever there is a scene.
    onGenerateWithDiffParameters();
    return true;
}

bool zlWinDialogGenerateGap::onGenerateWithDiffParameters()
{
    if (!m_scene) {
        zlSeedRandom();
        return false;
    }
    if (zlRefuseDuringRun())
        return false;
    zlGapGeneratorParams p = params();
    const bool done = zlGenerateGapSeries(*m_scene, p);
    // The series works on p itself. What it leaves there goes into the members, and so into the
    // next params(), while the spin boxes keep their display.
    m_alpha = p.alpha;
    m_beta = p.beta;
    m_maxGap = p.amplitude;
    return done;
}

bool zlWinDialogGenerateGap::onVerifyWithDiffParameters()
{
    if (!m_scene) {
        zlSeedRandom();
        return false;
    }
    return !zlRefuseDuringRun() && zlVerifyGapSeries(*m_scene);
}

bool zlWinDialogGenerateGap::onModulateExistingGaps()
{
    // The order matters: the scene is tested before it is dereferenced, and a run in progress
    // refuses the action before anything is modulated.
    return m_scene && !zlRefuseDuringRun() && zlModulateExistingGaps(*m_scene, params());
}

bool zlWinDialogGenerateGap::onModulateWithDiffAlpha()
{
    return m_scene && !zlRefuseDuringRun() && zlModulateWithDiffAlpha(*m_scene, params());
}

// Adds the value to the initial gap of the chosen part pair, or replaces the gap with it: a gap of
// 0.2 and a value of 0.5 give 0.7 when adding and 0.5 when setting. Without an active net no gap
// changes, but the calculation below is still called and the result is true.
bool zlWinDialogGenerateGap::changeSlotGaps(float value, bool add)
{
    if (!m_scene)
        return false;
    if (const zlCalcNet* net = m_scene->netSet ? m_scene->netSet->activeNet() : nullptr) {
        for (int index : net->complexNodeIndices()) {
            // A local copy: the new gap reaches the scene only through setSubAreaRecord.
            zlComplexNode record = m_scene->subAreaRecord(index);
            const int pair = record.pairIndex(m_upPartIndex, m_lowPartIndex);
            // The two parts do not meet at this complex node, so its record stays untouched.
            if (pair < 0)
                continue;
            float& gap = record.pairs[pair].initialGap;
            gap = add ? gap + value : value;
            m_scene->setSubAreaRecord(index, record);
        }
    }
    // Called once after the loop, when all the gaps of the pair have their new values.
    zlCalculateChangedGaps(*m_scene);
    return true;
}

bool zlWinDialogGenerateGap::onAddValue()
{
    return changeSlotGaps(static_cast<float>(m_addValSpin->value()), true);
}

bool zlWinDialogGenerateGap::onSetValue()
{
    return changeSlotGaps(static_cast<float>(m_setValSpin->value()), false);
}

bool zlWinDialogGenerateGap::onSetTermsNumber()
{
    if (!m_scene)
        return false;
    bool ok = false;
    // The prompt starts at 200 whatever the current count is, and accepts 1 to 1000. Cancelling
    // keeps the count.
    const int terms =
        zlCurrentHost()->getInt(QStringLiteral("Change number of terms in random gap generation"),
                                QStringLiteral("Enter new value:"), 200, 1, 1000, &ok);
    if (!ok)
        return false;
    // The scene holds the count as a float, which represents whole numbers of this range exactly.
    m_scene->randomTermCount = static_cast<float>(terms);
    return true;
}

bool zlWinDialogGenerateGap::onGenerateComplexGap()
{
    return m_scene && zlGenerateFourPartGaps(*m_scene, params());
}

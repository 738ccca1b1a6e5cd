// The "Arrange fasteners by probability" dialog and the run of one or two groups of fasteners.
#include "arrange/arrange_prob_dialog.h"

#include "arrange/arrange_by_probability.h"
#include "calc/compute_seam.h"
#include "foundation/host.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/write_failures.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "verification/sample_cloud.h"

#include <QLabel>
#include <QProgressDialog>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

QString percent(float probability)
{
    return g6(static_cast<double>(probability * 100.0f));
}

// Where the run's log and verification table are, with their folders.
// Where the full results are: the run's log and verification table, those of them written whole
// (the others are named among the files not written).
QString fullResults(const zlArrangeByProbability& run, const zlWriteFailures& failures)
{
    QStringList files;
    for (const QString& file : {run.logPath(), run.verificationFileName})
        if (failures.reason(file).isEmpty())
            files << zlShownPath(file);
    return files.isEmpty() ? QString()
                           : QStringLiteral("\r\nFull results are in ") + files.join(QStringLiteral(" and "));
}

// Fewer samples than an estimate of the probability needs.
constexpr int kFewestSamples = 100;

int placedCount(const zlArrangeByProbability& run)
{
    return run.preinstalledHoles.size() + run.addedHoles.size();
}

void showStageChange()
{
    zlCurrentHost()->rebuildTree(zlTREE_FASTENER);
    zlCommandSupport::redrawView();
}

} // namespace

zlWinDialogArrangeProb::zlWinDialogArrangeProb(zlNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    twoGroups = m_chkTwoGroups->isChecked();
    connect(m_buttonArrange, &QPushButton::pressed, this, &zlWinDialogArrangeProb::onPressedArrange);
    connect(m_chkTwoGroups, &QCheckBox::stateChanged, this, &zlWinDialogArrangeProb::onChangeTwoGroups);
    connect(m_buttonClose, &QPushButton::pressed, this, &QDialog::reject);
    m_progressBar->setEnabled(false);
    m_buttonStop->setEnabled(false);
    m_prob->setText(QStringLiteral("0.0%"));
    m_chkTwoGroups->setChecked(false);
    ready = true;
}

void zlWinDialogArrangeProb::onChangeTwoGroups(int state)
{
    twoGroups = state == Qt::Checked;
}

void zlWinDialogArrangeProb::showProgress(int fasteners, float probability)
{
    m_iterNumber->setText(QString::number(fasteners));
    m_prob->setText(percent(probability) + QStringLiteral("%"));
}

void zlWinDialogArrangeProb::reject()
{
    if (m_progressWindow) {
        m_progressWindow->cancel();
        return;
    }
    QDialog::reject();
}

void zlWinDialogArrangeProb::onPressedArrange()
{
    if (!ready || zlRefuseDuringRun())
        return;
    m_progressBar->setValue(0);
    m_progressBar->setEnabled(true);
    m_buttonStop->setEnabled(false);
    repaint();
    if (!m_scene)
        return;
    zlHost* host = zlCurrentHost();
    m_scene->makeOwnFolder(QStringLiteral("gaps_TEST"), QStringLiteral("Arrange by probability"));

    int mainPart = 0;
    const int parts = m_scene->project.partCount;
    if (parts > 2) {
        QStringList names;
        for (int i = 0; i < parts; ++i)
            names.append(m_scene->partName(i));
        bool ok = false;
        const QString chosen = host->getItem(QStringLiteral("Choose the main part"),
                                             QStringLiteral("Main part:"), names, 0, &ok);
        if (!ok || chosen.isEmpty())
            return;
        // Of equal names the last one is taken.
        mainPart = names.lastIndexOf(chosen);
    }
    const QString folder = zlChooseInitialGapFolder().path();
    if (folder.isEmpty())
        return;

    bool ran = false;
    {
        // The gaps are back before the run ends, so that the picture after it shows them.
        const zlRunGuard inProgress;
        zlInitialGapsKeeper keeper(*m_scene);
        ran = runArrangement(folder, mainPart, twoGroups);
        host->rebuildTree(zlTREE_STAGE);
        host->rebuildTree(zlTREE_FASTENER);
    }
    m_progressBar->setEnabled(false);
    m_buttonStop->setEnabled(false);
    m_buttonClose->setFocus();
    if (!ran)
        reject();
}

bool zlWinDialogArrangeProb::runArrangement(const QString& folder, int mainPart, bool twoGroupsRun)
{
    if (!m_scene)
        return false;
    zlHost* host = zlCurrentHost();
    const float level = static_cast<float>(m_probLimit->value());
    const float gap = static_cast<float>(m_gapLimit->value());
    const int sampleCount =
        zlGapSampleFiles(m_scene->ownFileTarget(folder), zlSAMPLES_ARRANGEMENT_FILES).size();
    if (sampleCount == 0) {
        host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                      QStringLiteral("Cannot  read gaps from this folder"));
        return true;
    }
    if (sampleCount < kFewestSamples) {
        enum { GO_ON, STOP };
        const int answer = host->choice(
            QStringLiteral("Arrange fasteners by probability"),
            QStringLiteral("The folder holds ") + QString::number(sampleCount) +
                QStringLiteral(" initial gaps; at least 100 initial gaps is required for a reliable "
                               "probability.\r\nGo on with ") +
                QString::number(sampleCount) + QStringLiteral(" initial gaps?"),
            {QStringLiteral("Go on"), QStringLiteral("Stop")}, GO_ON, zlCHOICE_WARNING);
        if (answer == STOP)
            return true;
    }

    // The run's log and verification table that could not be written are named in its last box.
    zlWriteFailures failures;
    QProgressDialog progress(QStringLiteral("Arrange fasteners..."), QStringLiteral("Abort"), 0, 100,
                             parentWidget());
    progress.setWindowModality(Qt::WindowModal);
    progress.setWindowTitle(QStringLiteral("Arrange fasteners..."));
    // Its label shows plain text, as every box of the program does.
    for (QLabel* words : progress.findChildren<QLabel*>())
        words->setTextFormat(Qt::PlainText);
    // The window keeps showing 100 once the run passes 100 steps.
    progress.setAutoReset(false);
    progress.setValue(0);
    m_progressWindow = &progress;
    m_progressBar->setValue(0);
    m_prob->setText(QStringLiteral("0%"));

    const int groupCount = twoGroupsRun ? 2 : 1;
    std::vector<std::unique_ptr<zlArrangeByProbability>> groups;
    for (int g = 0; g < groupCount; ++g) {
        groups.push_back(std::make_unique<zlArrangeByProbability>(m_scene, sampleCount, folder, mainPart, gap,
                                                                  level, &progress));
        // Bounds or trial points that were refused are told in their box: nothing is run.
        if (!groups.back()->boundsRead) {
            m_progressWindow = nullptr;
            return true;
        }
    }
    std::vector<float> probabilities(static_cast<size_t>(groupCount), 0.0f);
    const auto lowest = [&] { return *std::min_element(probabilities.begin(), probabilities.end()); };

    int code = zlPROBABILITY_DONE;
    int steps = 0;
    // How a sample ended the run, when one did.
    QString stoppedBy;
    // A failure told before the run is not the run's; a sample's failed computation ends the run
    // and is told once, in its last box.
    zlTakeSolveFailure();
    const zlSampleFailuresHeld failuresHeld;
    bool stopped = level <= 0.0f;
    while (!stopped && !progress.wasCanceled()) {
        for (int g = 0; g < groupCount && !stopped; ++g) {
            if (g > 0 && progress.wasCanceled()) {
                stopped = true;
                break;
            }
            zlArrangeByProbability& run = *groups[static_cast<size_t>(g)];
            // Each group of two starts its step from its own arrangement.
            if (twoGroupsRun) {
                run.restoreInitialArrangement();
                showStageChange();
            }
            int hole = -1;
            code = run.step(probabilities[static_cast<size_t>(g)], hole);
            if (code != zlPROBABILITY_DONE) {
                stopped = true;
                stoppedBy = run.stoppedBy;
            } else if (twoGroupsRun && hole >= 0)
                groups[static_cast<size_t>(1 - g)]->removeHole(hole);
            else if (!twoGroupsRun)
                showStageChange();
        }
        if (stopped)
            break;
        ++steps;
        progress.setValue(std::min(steps, 100));
        m_progressBar->setValue(std::min(steps, 100));
        showProgress(placedCount(*groups.back()), lowest());
        stopped = lowest() >= level;
    }
    progress.cancel();
    m_progressWindow = nullptr;

    if (code == zlPROBABILITY_FAILED || code == zlPROBABILITY_UNREADABLE) {
        // The log is named only where it was written; a sample that ended the run is named, with
        // why and after how many; a failed computation says why.
        const QString log = groups.back()->logPath();
        const QString why = zlTakeSolveFailure();
        QString text = code == zlPROBABILITY_UNREADABLE
                           ? QStringLiteral("Cannot  read gaps from this folder")
                           : QStringLiteral("Some error occurs during arrangement.");
        if (!stoppedBy.isEmpty())
            text += QStringLiteral("\r\nThe arrangement stopped at step %1: ").arg(steps + 1) + stoppedBy +
                    QStringLiteral("\r\nThe fasteners it placed before stay installed.");
        else if (!why.isEmpty())
            text += QStringLiteral(" A computation failed: ") + why;
        if (!failures.failedAtOrBelow(log))
            text += (stoppedBy.isEmpty() ? QStringLiteral(" ") : QStringLiteral("\r\n")) +
                    QStringLiteral("See details in ") + zlShownPath(log);
        host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"), failures.appendedTo(text));
        return true;
    }
    if (lowest() >= level)
        m_progressBar->setValue(100);
    const zlArrangeByProbability& last = *groups.back();
    showProgress(placedCount(last), probabilities.back());
    const QString head =
        QStringLiteral("The gap is less than ") + g6(static_cast<double>(gap)) + QStringLiteral(" mm with ");
    // A result whose report was not written whole is told with the files missing, as a warning.
    const auto kind = [&failures] { return failures.isEmpty() ? zlMESSAGE_INFO : zlMESSAGE_WARNING; };
    if (!twoGroupsRun) {
        host->message(kind(), QStringLiteral("Result"),
                      failures.appendedTo(head + QStringLiteral("estimated probability ") +
                                          percent(probabilities[0]) + QStringLiteral("%") +
                                          fullResults(last, failures)));
        return true;
    }
    appendProbabilityLog(*groups[0], QStringLiteral("\r\n  Results for firts group:"));
    groups[0]->logHoles();
    appendProbabilityLog(*groups[1], QStringLiteral("\r\n  Results for second group:"));
    groups[1]->logHoles();
    host->message(kind(), QStringLiteral("Result"),
                  failures.appendedTo(head + QStringLiteral("estimated probabilities ") +
                                      percent(probabilities[0]) + QStringLiteral("% and ") +
                                      percent(probabilities[1]) + QStringLiteral("%.") +
                                      fullResults(last, failures)));
    return true;
}

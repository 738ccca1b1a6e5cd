// Adding fasteners to the fixtures a stage already holds: each new fastener goes greedily into
// the empty valid hole with the largest gap, a given number of them or as many as the required
// gap needs; Stop is polled before each one. The fixtures installed before are never touched.
#include "arrange/arrange_greedy.h"
#include "arrange/arrange_progress.h"
#include "scene/net_scene.h"

#include <QElapsedTimer>

namespace
{

// Milliseconds become seconds with their fraction, so 1500 ms is passed on as 1.5.
QString secondsText(const QElapsedTimer& clock)
{
    return arrangeNumber(static_cast<float>(clock.elapsed()) / 1000.0f);
}

// The run's fasteners taken out, the result built from the placement, the last progress call
// and the valid holes emptied; the code for a stopped or a complete run.
int finishAdding(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement, int count,
                 float gap, bool stopped, QVector<int>& result)
{
    // Removal starts behind the first installedCount fixtures, which is what keeps the ones
    // installed earlier in place. The new fasteners served only as trials; the caller gets the
    // chosen holes through result.
    scene.removeLastFixtures(options.installedCount, count);
    holesFromPlacement(result, options, placement);
    arrangeProgress(options.iterations, gap);
    scene.emptyValidHoles(options);
    // A stopped run also delivers the holes filled so far in result; only the code tells it from a
    // complete one.
    return stopped ? zlARRANGE_ADD_STOPPED : zlARRANGE_ADD_DONE;
}

} // namespace

// Measures the start gap, lets arrangeGreedyCount place newCount fasteners and hands the outcome
// to finishAdding, so the scene ends without the trial fasteners and result names the holes.
int zlNetScene::addFastenersByNumber(zlArrangeOptions& options, QVector<int>& result)
{
    QElapsedTimer clock;
    clock.start();
    const int n = options.holes.size();
    const int count = options.newCount;
    arrangeLog(
        QStringLiteral("\r\n\r\n---- Automatically add new fasteners ==> \r\n  number of valid holes  = ") +
        QString::number(n) + QStringLiteral("\r\n  number of new elements = ") + QString::number(count) +
        QStringLiteral("\r\n"));
    // Checked before anything is calculated, so this exit leaves result as it was. As many
    // fasteners as valid holes is still accepted.
    if (n < count) {
        arrangeLog(QStringLiteral("\r\n ! Automatic initial positioning failed - too less empty positions "));
        return zlARRANGE_ADD_TOO_FEW_HOLES;
    }
    // One entry per position in options.holes, not per hole of the scene; −1 marks an empty
    // position.
    QVector<int> placement(n, -1);
    setCalculationNeeded(true, true);
    float m0 = 0.0f;
    // firstBallot can point at startPass, so startPass has to live until the greedy call below has
    // returned. While firstBallot is null there is no ballot to reuse.
    zlBallotPass startPass;
    const zlBallotPass* firstBallot = nullptr;
    if (!arrangeMeasureBeforeGreedy(*this, options, placement, m0, startPass, firstBallot))
        return zlARRANGE_CLOUD_ERROR;
    arrangeLog(QStringLiteral("\r\n   initial max gap  = ") + arrangeNumber(m0) + QStringLiteral("\r\n"));
    arrangeLog(QStringLiteral("\r\n Initial positioning - start \r\n"));
    arrangeProgressDone(0, m0);

    zlGreedyGapTexts texts;
    texts.noHole = QStringLiteral(
        "\r\n ! Initial positioning failed - required gap is unreachable, all installed fasteners deleted ");
    texts.unreachableCode = zlARRANGE_ADD_GAP_UNREACHABLE;
    // Lets the greedy phase look for Stop, which arrangeFastenersByGap leaves off for its own
    // greedy phase.
    texts.pollStop = true;
    bool stopped = false;
    // Any nonzero code ends the run here, past finishAdding, so no result is built from the
    // placement.
    const int code = arrangeGreedyCount(*this, options, texts, count, m0, placement, stopped, firstBallot);
    if (code != 0)
        return code;
    // Without a cloud the scene's last computed maximum is the final gap; over a cloud cloudMaxGap
    // has to supply it.
    float m1 = maxComputedGap;
    if (options.useCloud && !cloudMaxGap(options.cloudFolder, m1))
        return zlARRANGE_CLOUD_ERROR;
    arrangeLog(QStringLiteral("\r\n ") +
               arrangeEndTitle(QStringLiteral("Initial positioning - complete"), stopped) +
               QStringLiteral(" \r\n\r\n   elapsed time    ") + secondsText(clock) +
               QStringLiteral(" sec\r\n   max gap    ") + arrangeNumber(m1) + QStringLiteral("\r\n") +
               arrangeHolesText(placement, stopped) + QStringLiteral("\r\n"));
    return finishAdding(*this, options, placement, count, m1, stopped, result);
}

// Works like addFastenersByNumber, but the number of fasteners is an outcome: arrangeGreedyToGap
// reports it in k, with the gap reached in cur.
int zlNetScene::addFastenersByGap(zlArrangeOptions& options, QVector<int>& result)
{
    const int n = options.holes.size();
    // The small margin keeps float rounding from costing another fastener: with a required gap of
    // 0.5 the bound is 0.5001, so a gap of 0.50005 counts as met.
    const float bound = options.requiredGap + 0.0001f;
    setCalculationNeeded(true, true);
    float m0 = 0.0f;
    zlBallotPass startPass;
    const zlBallotPass* firstBallot = nullptr;
    if (!arrangeMeasureBeforeGreedy(*this, options, QVector<int>(n, -1), m0, startPass, firstBallot))
        return zlARRANGE_CLOUD_ERROR;
    // Started after the first measure, so the reported time leaves that measure out;
    // addFastenersByNumber starts its clock before it.
    QElapsedTimer clock;
    clock.start();
    arrangeLog(
        QStringLiteral("\r\n\r\n---- Automatically add new fasteners ==> \r\n  number of valid holes  = ") +
        QString::number(n) + QStringLiteral("\r\n  required gap          <= ") +
        arrangeNumber(options.requiredGap) + QStringLiteral("\r\n  initial max gap        = ") +
        arrangeNumber(m0) + QStringLiteral("\r\n"));
    if (m0 <= bound) {
        arrangeLog(
            QStringLiteral("\r\n ! Automatic initial positioning is complete - the gap is already smaller "
                           "than the required gap "));
        return zlARRANGE_ADD_GAP_ALREADY_MET;
    }
    // Starts without entries, unlike the n entries of −1 in the run by number; arrangeGreedyToGap
    // has to size and fill it, since finishAdding reads it.
    QVector<int> placement;
    zlGreedyGapTexts texts;
    texts.allUnreachable =
        QStringLiteral("\r\n ! Automatic initial positioning failed - required gap is unreachable ");
    texts.start = QStringLiteral("\r\n Initial positioning - start ");
    texts.noHole = QStringLiteral(
        "\r\n ! Initial positioning - required gap is unreachable, all installed fasteners deleted ");
    texts.unreachableCode = zlARRANGE_ADD_GAP_UNREACHABLE;
    texts.pollStop = true;
    // k and cur start as the state with nothing added: no fasteners and the initial gap.
    int k = 0;
    float cur = m0;
    bool stopped = false;
    const int code = arrangeGreedyToGap(*this, options, texts, m0, placement, k, cur, stopped, firstBallot);
    if (code != 0)
        return code;
    // The integer division logs whole seconds here, so 1900 ms appears as 1.
    arrangeLog(
        QStringLiteral("\r\n ") + arrangeEndTitle(QStringLiteral("Initial positioning - complete"), stopped) +
        QStringLiteral(" \r\n\r\n   elapsed time    ") + QString::number(clock.elapsed() / 1000) +
        QStringLiteral(" sec\r\n   max gap                     ") + arrangeNumber(cur) +
        QStringLiteral("\r\n   number of added fasteners   ") + QString::number(k) + QStringLiteral("\r\n"));
    arrangeLog(arrangeHolesText(placement, stopped) + QStringLiteral("\r\n"));
    return finishAdding(*this, options, placement, k, cur, stopped, result);
}

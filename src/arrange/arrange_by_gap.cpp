// The arrangement by gap: fasteners are added greedily (each into the empty hole with the
// largest gap) until the maximum gap meets the bound; an iterative algorithm then tries one
// fastener fewer at a time through the arrangement by number.
#include "arrange/arrange_greedy.h"
#include "arrange/arrange_progress.h"
#include "scene/net_scene.h"

#include <QElapsedTimer>

// Finds a first placement that meets the bound with arrangeGreedyToGap, then repeats
// arrangeFastenersByNumber with one fastener fewer while the bound still holds. The holes of the
// smallest placement that held go into result, and the trial fasteners are taken out again.
int zlNetScene::arrangeFastenersByGap(zlArrangeOptions& options, QVector<int>& result)
{
    if (!validHolesHaveDefaultFasteners(options))
        return zlARRANGE_NO_DEFAULT_FASTENER;
    const int n = options.holes.size();
    const int first = options.installedCount;
    // The same bound, margin included, judges the start gap and every step of the decrease phase.
    const float bound = options.requiredGap + 0.0001f;

    setCalculationNeeded(true, true);
    float m0 = 0.0f;
    // Over a cloud the first ballot of the greedy phase comes from the same pass.
    zlBallotPass startPass;
    const zlBallotPass* firstBallot = nullptr;
    if (!arrangeMeasureBeforeGreedy(*this, options, QVector<int>(n, -1), m0, startPass, firstBallot))
        return zlARRANGE_CLOUD_ERROR;
    QElapsedTimer clock;
    clock.start();
    arrangeLog(QStringLiteral("\r\n\r\n---- Arrange fasteners by gap ==> \r\n  number of valid holes  = ") +
               QString::number(n) + QStringLiteral("\r\n  required gap          <= ") +
               arrangeNumber(options.requiredGap) + QStringLiteral("\r\n  initial max gap        = ") +
               arrangeNumber(m0) + QStringLiteral("\r\n"));
    // Nothing has been placed yet, so this exit has no fasteners to take out and leaves result
    // alone.
    if (m0 <= bound) {
        arrangeLog(QStringLiteral(
            "\r\n ! Arrangement is complete - the gap is already smaller than the required gap "));
        return zlARRANGE_GAP_ALREADY_MET;
    }

    QVector<int> placement;
    zlGreedyGapTexts texts;
    texts.allUnreachable = QStringLiteral("\r\n ! Required gap is unreachable ");
    texts.start = QStringLiteral("\r\n Step 0 - Initial positioning \r\n");
    texts.noHole = QStringLiteral(
        "\r\n ! Arrangement failed - required gap is unreachable, all installed fasteners deleted ");
    texts.unreachableCode = zlARRANGE_GAP_UNREACHABLE;
    int k = 0;
    float cur = m0;
    bool stopped = false; // not polled here
    const int code = arrangeGreedyToGap(*this, options, texts, m0, placement, k, cur, stopped, firstBallot);
    if (code != 0)
        return code;
    arrangeLog(QStringLiteral("\r\n   elapsed time    ") + QString::number(clock.elapsed() / 1000) +
               QStringLiteral(" sec"));
    arrangeLog(QStringLiteral("\r\n   max gap                     ") + arrangeNumber(cur) +
               QStringLiteral("\r\n   number of added fasteners   ") + QString::number(k) +
               QStringLiteral("\r\n"));
    // best, k and cur belong together: the last placement that met the bound, its number of
    // fasteners and its maximum gap. They may only change as a group.
    QVector<int> best = placement;

    // Decrease phase: one fastener fewer per step, arranged by number, while the bound holds.
    if (options.algorithm > 0 && k > 1) {
        arrangeLog(QStringLiteral(
            "\r\n\r\n Iterative arrangement - try to decrease the number of new fasteners \r\n"));
        // A copy, so that the shifted algorithm number stays out of the caller's options.
        zlArrangeOptions byNumber = options;
        byNumber.algorithm = options.algorithm + 1; // constant 2, descending 3, until optimum 4
        int m = k;
        // Example: the greedy phase needed k = 5. A try with 4 that holds sets k to 4; if the try
        // with 3 then misses the bound, the loop ends and the placement of 4 stays in best. One
        // fastener is the least tried.
        do {
            m = k - 1;
            placement.fill(-1);
            // The run by number starts from its own placement with every position empty, so the
            // holes have to be empty too.
            emptyValidHoles(options);
            byNumber.newCount = m;
            options.newCount = m;
            // placementFromHoles below has to count the holes of this try alone.
            result.clear();
            arrangeLog(QStringLiteral("\r\n  Number fasteners to try  = ") + QString::number(m));
            // The last argument makes the run return as soon as the required gap is met and leave
            // the gap of its arrangement in maxComputedGap, which is read right after.
            const int r = arrangeFastenersByNumber(byNumber, result, true);
            const float v = maxComputedGap;
            // A stopped or failed try counts like one that misses the bound: it is dropped and the
            // previous placement stands.
            if (r != zlARRANGE_NUMBER_DONE || v > bound)
                break;
            // Turns the holes back into positions and checks that exactly m were filled before the
            // try may replace best.
            if (placementFromHoles(result, options, placement) != m) {
                arrangeLog(QStringLiteral(
                    "\r\n ! Error in Arrange by num algorithm - number of fasteners is not correct"));
                break;
            }
            cur = v;
            k = m;
            best = placement;
        } while (m > 1);
    }

    removeLastFixtures(first, k);
    placement = best;
    // Rebuilt from best, because after a rejected try result no longer holds the accepted holes.
    holesFromPlacement(result, options, placement);
    arrangeProgress(options.iterations, cur);
    arrangeLog(QStringLiteral("\r\n\r\nAuto arrangement by gap is complete\r\n\r\n    elapsed time    ") +
               arrangeNumber(static_cast<float>(clock.elapsed()) / 1000.0f) + QStringLiteral(" sec\r\n    ") +
               QString::number(k) + QStringLiteral(" fasteners installed\r\n    max gap    ") +
               arrangeNumber(cur) + QStringLiteral("\r\n"));
    emptyValidHoles(options);
    // The greedy placement already met the bound, so the run counts as done however the decrease
    // phase ended.
    return zlARRANGE_GAP_DONE;
}

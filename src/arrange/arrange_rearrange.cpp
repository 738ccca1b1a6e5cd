// Rearrangement of the fasteners in the valid holes: each is moved to a free neighbour within
// the radius while that improves the maximum gap, the share of points at or above a gap and the
// integral of that share together; the reduction takes one fastener out at a time and
// rearranges the rest while the required gap is still met.
#include "arrange/arrange_greedy.h"
#include "arrange/arrange_progress.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "scene/net_scene.h"

#include <QElapsedTimer>

namespace
{

// The trapezoid sum of the percentage of points at or above t over [0, x] in five equal steps.
float exceedanceIntegral(const zlNetScene& scene, float x)
{
    // Samples lie at 0, x/5, ... x. With x = 0.2 the step is 0.04, and shares of 100, 80, 60, 40,
    // 20 and 0 % give (90 + 70 + 50 + 30 + 10) * 0.04 = 10.
    const double h = static_cast<double>(x) / 5.0;
    double sum = 0.0;
    float previous = scene.percentPointsWithGapAtLeast(0.0f);
    for (int k = 1; k <= 5; ++k) {
        const float p = scene.percentPointsWithGapAtLeast(static_cast<float>(k * h));
        sum += (static_cast<double>(previous) + static_cast<double>(p)) * h / 2.0;
        previous = p;
    }
    return static_cast<float>(sum);
}

} // namespace

// Sweeps over the filled holes and tries each fastener in the free neighbours of its hole, keeping
// a move only when improves() accepts it. The stage and the placement change together, since
// measure() computes from the one and looks up by the other. With decrease set, the first
// improvement that meets the required gap ends the run through reached().
int zlNetScene::rearrangeByModification(zlArrangeOptions& options, QVector<int>& result, bool decrease)
{
    QElapsedTimer clock;
    clock.start();
    const int e = options.holes.size();
    arrangeLog(QStringLiteral("\r\n\r\n---- Rearrange fasteners by modification ==> \r\n"
                              "  number of valid holes         = ") +
               QString::number(e) + QStringLiteral("\r\n  number of fasteners in them   = ") +
               QString::number(options.installedCount) + QStringLiteral("\r\n"));
    const bool minimiseMax = options.criterion < 0.0f;
    // A negative criterion asks for the smallest maximum gap; the share and the integral still
    // need a threshold, and 0.2 serves. Runs by gap come this way, as their criterion is -1.
    const float x = minimiseMax ? 0.2f : options.criterion;
    // The margin absorbs rounding: for a required gap of 0.15, a computed 0.15005 still counts as
    // met.
    const float bound = options.requiredGap + 0.0001f;
    const QString& folder = options.cloudFolder;
    setCalculationNeeded(true, true);

    // G, P(x) and, without a cloud, I of the present arrangement.
    const auto compute = [&](zlTrialValues& v) {
        // The cloud measure fills only the gap and the share; the integral is left out and
        // improves() does not look at it.
        if (options.useCloud)
            return arrangeCloudMeasure(*this, folder, x, v.maxGap, v.percent);
        if (netSet)
            netSet->computeActive();
        v.maxGap = maxComputedGap;
        v.percent = percentPointsWithGapAtLeast(x);
        v.integral = exceedanceIntegral(*this, x);
        return true;
    };
    zlTrialValues start;
    if (!compute(start))
        return zlARRANGE_CLOUD_ERROR;
    float bestG = start.maxGap;
    float bestP = start.percent;
    float bestI = start.integral;
    QString text = QStringLiteral("\r\n   initial max gap  = ") + arrangeNumber(bestG);
    if (!decrease && !minimiseMax)
        text += QStringLiteral("\r\n    % points where gap >= ") + arrangeNumber(x) +
                QStringLiteral(" mm    ") + arrangeNumber(bestP);
    arrangeLog(text + QStringLiteral("\r\n"));

    // Every fixture of a valid hole becomes the hole's default fastener.
    QVector<int> placement(e, -1);
    // Filled holes are numbered in order and empty ones stay -1: holeFilled {1, 0, 1} gives
    // placement {0, -1, 1}.
    int number = 0;
    for (int i = 0; i < e; ++i) {
        if (options.holeFilled.value(i) != 1)
            continue;
        const int h = options.holes.at(i);
        if (const zlHoleTerm* term = hole(h)) {
            const int index = fixtureIndex(term->perforationStructure);
            if (index >= 0)
                removeFixtureAt(index, true);
        }
        setHoleFilled(h, true);
        placement[i] = number++;
    }
    bestI = exceedanceIntegral(*this, x);
    QVector<int> best = placement;

    // The measures of the placement, computed once per set of filled holes.
    zlTrialCache known;
    const auto measure = [&](float& g, float& p, float& integral) {
        zlTrialValues v;
        if (const zlTrialValues* values = known.find(placement)) {
            v = *values;
        } else {
            if (!compute(v))
                return false;
            known.store(placement, v);
        }
        g = v.maxGap;
        p = v.percent;
        if (!options.useCloud)
            integral = v.integral;
        return true;
    };

    // The acceptance test: all three measures improve (the integral only without a cloud).
    const auto improves = [&](float g, float p, float integral) {
        // The share must fall strictly, so a smaller gap at an equal share is refused, and once
        // bestP is 0 no placement passes. The 0.0001 keeps rounding noise from counting as
        // progress.
        return bestG - g > 0.0001f && p < bestP && (options.useCloud || integral < bestI);
    };
    const auto reached = [&](float g) {
        // Unlike the normal end, this one leaves the fasteners standing in their holes;
        // rearrangeDecreasing takes the next one out from there.
        holesFromPlacement(result, options, placement);
        arrangeLog(QStringLiteral("\r\n Arrangement by number is complete\r\n   max gap    ") +
                   arrangeNumber(g) + QStringLiteral("\r\n"));
        // A measure found in the cache leaves maxComputedGap at the value of some other placement,
        // and rearrangeDecreasing reads it right after the return.
        maxComputedGap = g;
        return zlARRANGE_NUMBER_DONE;
    };
    bool stopped = false;
    const auto summary = [&] {
        if (decrease) {
            // More than log text: rearrangeDecreasing compares this value with its bound, so
            // summary() has to run before a decreasing run returns.
            maxComputedGap = bestG;
            return QStringLiteral("\r\n    max gap    ") + arrangeNumber(bestG);
        }
        return QStringLiteral("\r\n    elapsed time    ") +
               arrangeNumber(static_cast<float>(clock.elapsed()) / 1000.0f) +
               QStringLiteral(" sec\r\n    max gap    ") + arrangeNumber(bestG) +
               QStringLiteral("\r\n    % points where gap >= ") + arrangeNumber(x) +
               QStringLiteral(" mm    ") + arrangeNumber(bestP) + QStringLiteral("\r\n") +
               arrangeHolesText(best, stopped);
    };

    // With a given criterion and no point at or above it, there is nothing left to lower and the
    // present placement is the result.
    if (minimiseMax || bestP > 0.0f) {
        arrangeLog(QStringLiteral("\r\n Iterative arrangement by number \r\n"));
        const QVector<QVector<int>> neighbours = arrangeNeighbourLists(*this, options.holes, options.radius);
        // Sweeps go on until one brings no move, the share reaches 0 or Stop is pressed;
        // options.iterations does not limit them. Every accepted move lowers bestG by more than
        // 0.0001, so they cannot cycle.
        for (int sweep = 1;; ++sweep) {
            int improvements = 0;
            arrangeProgressDone(sweep, bestG);
            unsigned counter = 0;
            for (int i = 0; i < e && !stopped; ++i) {
                if (placement.at(i) == -1)
                    continue;
                // c follows the fastener as it moves, while i stays the hole where this visit
                // began.
                int c = i;
                float g = 0.0f;
                float p = 0.0f;
                float integral = 0.0f;
                if (!measure(g, p, integral))
                    return zlARRANGE_CLOUD_ERROR;
                // The standing placement can beat the start values, because those were measured
                // with the original fixtures before default fasteners replaced them. Once accepted
                // it equals the best and fails this test.
                if (improves(g, p, integral)) {
                    best = placement;
                    bestG = g;
                    bestP = p;
                    bestI = integral;
                    if (decrease && g < bound)
                        return reached(g);
                    // This leaves the whole sweep; the same test after a move leaves only the
                    // neighbour loop.
                    if (p == 0.0f || g <= x)
                        break;
                }
                // The neighbours are those of i even after a move, so one visit keeps the fastener
                // within the radius of its starting hole. Later visits may carry it further.
                for (int j : neighbours.at(i)) {
                    if (!arrangeProgress(sweep, bestG)) {
                        stopped = true;
                        break;
                    }
                    // This also skips c itself once the fastener has moved.
                    if (placement.at(j) != -1)
                        continue;
                    // Moving from c = 0 to j = 1 turns {0, -1, 1} into {-1, 0, 1}.
                    placement[j] = placement.at(c);
                    placement[c] = -1;
                    setHoleFilled(options.holes.at(c), false);
                    setHoleFilled(options.holes.at(j), true);
                    if (!measure(g, p, integral))
                        return zlARRANGE_CLOUD_ERROR;
                    if (improves(g, p, integral)) {
                        best = placement;
                        bestG = g;
                        bestP = p;
                        ++improvements;
                        c = j;
                        if (decrease && g < bound)
                            return reached(g);
                        bestI = integral;
                        if (p == 0.0f || g <= x)
                            break;
                    } else {
                        // A refused move is undone in both the placement and the stage, so the
                        // next neighbour is tried from the last accepted arrangement.
                        placement[c] = placement.at(j);
                        placement[j] = -1;
                        setHoleFilled(options.holes.at(j), false);
                        setHoleFilled(options.holes.at(c), true);
                    }
                }
                // With 4 fasteners the bar goes 20, 40, 60, 80. A fastener moved to a later hole
                // is visited and counted again. The + 1 also rules out a division by zero.
                counter += 100;
                arrangeSetNumberProgress(
                    static_cast<int>(counter / static_cast<unsigned>(options.installedCount + 1)));
            }
            arrangeSetNumberProgress(0);
            arrangeLog(arrangeIterationTitle(sweep, stopped) + summary() + QStringLiteral("\r\n"));
            if (stopped || improvements == 0 || (!minimiseMax && bestP == 0.0f))
                break;
        }
    }

    placement = best;
    holesFromPlacement(result, options, placement);
    arrangeProgress(options.iterations, bestG);
    arrangeLog(QStringLiteral("\r\n ") +
               arrangeEndTitle(QStringLiteral("Auto arrangement by number is complete"), stopped) +
               QStringLiteral(" \r\n") + summary() + QStringLiteral("\r\n"));
    // The arrangement now lives only in result; the caller has to fill the holes again if it needs
    // the fasteners.
    emptyValidHoles(options);
    return stopped ? zlARRANGE_STOPPED : zlARRANGE_NUMBER_DONE;
}

// Each try starts from the last arrangement that met the gap, less one fastener. The first try
// that fails ends the loop, and the retained arrangement is the result.
int zlNetScene::rearrangeDecreasing(zlArrangeOptions& options, QVector<int>& result, bool selectedOnly)
{
    int n = options.installedCount;
    const float g = options.requiredGap;
    const float bound = g + 0.0001f;
    QElapsedTimer clock;
    clock.start();
    arrangeLog(QStringLiteral("\r\n\r\n---- Rearrange fasteners and try to decrease their number ==> \r\n"
                              "  required gap                          <= ") +
               arrangeNumber(g) + QStringLiteral("\r\n  number of fasteners in selected holes  = ") +
               QString::number(n) + QStringLiteral("\r\n"));
    // This value is reported if no try succeeds.
    float retainedG = maxComputedGap;
    // The arrangement on entry: every valid hole that holds a fixture.
    QVector<int> retained(options.holes.size(), -1);
    for (int i = 0; i < options.holes.size(); ++i)
        if (options.holeFilled.value(i) == 1)
            retained[i] = i;
    // With 3 fasteners the tries are 2 and 1; with one or none there is no try and the arrangement
    // on entry is returned.
    while (n > 1) {
        --n;
        arrangeLog(QStringLiteral("\r\n  Number of fasteners to try  = ") + QString::number(n));
        if (fixtureCount() - 1 >= 0)
            removeFixtureAt(fixtureCount() - 1, true);
        options.newCount = 0;
        // The count and the holes are read after the removal, because the next run builds its
        // starting placement from holeFilled.
        options.installedCount = stageFixtureCount(selectedOnly);
        collectHoles(options, selectedOnly);
        const int r = arrangeStopCode(rearrangeByModification(options, result, true), zlARRANGE_STOPPED);
        // Stop ends the reduction as a stopped run: its arrangement is not kept.
        if (r == zlARRANGE_STOPPED)
            return r;
        // For a required gap of 0.15, a try ending at 0.148 is kept and one at 0.162 ends the
        // loop. A cloud failure without Stop ends it too, keeping what was retained.
        if (r != zlARRANGE_NUMBER_DONE || maxComputedGap > bound)
            break;
        placementFromHoles(result, options, retained);
        retainedG = maxComputedGap;
        // A try that met the gap without a move has taken its fasteners out: they go back, so
        // that the next try removes one of them and no other fixture.
        for (int h : qAsConst(result))
            if (const zlHoleTerm* term = hole(h))
                if (!term->perforationStructure)
                    setHoleFilled(h, true);
    }
    // A failed try may have overwritten result, so it is rebuilt from the retained arrangement.
    const int count = holesFromPlacement(result, options, retained);
    arrangeLog(QStringLiteral("\r\n \r\n Auto arrangement by gap is complete \r\n\r\n    elapsed time    ") +
               arrangeNumber(static_cast<float>(clock.elapsed()) / 1000.0f) + QStringLiteral(" sec\r\n    ") +
               QString::number(count) + QStringLiteral(" fasteners\r\n    max gap    ") +
               arrangeNumber(retainedG) + QStringLiteral("\r\n"));
    emptyValidHoles(options);
    return zlARRANGE_GAP_DONE;
}

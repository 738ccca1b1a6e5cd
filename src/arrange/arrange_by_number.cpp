// The iterative arrangement by number: step 0 places the fasteners one by one in the empty hole
// with the largest gap, the iterative phase moves each to a free neighbour within the radius
// while that improves the maximum gap or the share of points above a gap.
#include "arrange/arrange_greedy.h"
#include "arrange/arrange_progress.h"
#include "calc/calc_net_set.h"
#include "scene/net_scene.h"

#include <QElapsedTimer>

namespace
{

QString num(float v)
{
    return arrangeNumber(v);
}

} // namespace

int zlNetScene::arrangeFastenersByNumber(zlArrangeOptions& options, QVector<int>& result, bool byGap)
{
    QElapsedTimer clock;
    clock.start();
    const auto seconds = [&] { return num(static_cast<float>(clock.elapsed()) / 1000.0f); };
    const int n = options.holes.size();
    const int count = options.newCount;
    const int first = options.installedCount;
    const bool percentMode = options.criterion >= 0.0f;
    const float x = options.criterion;
    const QString folder = options.cloudFolder;

    arrangeLog(
        QStringLiteral("\r\n\r\n---- Arrange fasteners by number ==> \r\n  number of valid holes  = ") +
        QString::number(n) + QStringLiteral("\r\n  number of new elements = ") + QString::number(count) +
        QStringLiteral("\r\n"));
    if (n < count) {
        arrangeLog(QStringLiteral("\r\n ! Arrangement failed - too less empty positions "));
        return zlARRANGE_TOO_FEW_HOLES;
    }
    setCalculationNeeded(true, true);

    // The criterion of the present arrangement: v in maximum-gap mode, q in percentage mode; over
    // a cloud both come from the same computations.
    const auto compute = [&](float& v, float& q) {
        if (options.useCloud) {
            float g = 0.0f;
            float share = 0.0f;
            if (!arrangeCloudMeasure(*this, folder, x, g, share))
                return false;
            if (percentMode)
                q = share;
            else
                v = g;
            return true;
        }
        if (netSet)
            netSet->computeActive();
        if (percentMode)
            q = percentPointsWithGapAtLeast(x);
        else
            v = maxComputedGap;
        return true;
    };
    // The same, computed once per set of filled holes of the placement.
    zlTrialCache known;
    QVector<int> placement(n, -1);
    const auto measure = [&](float& v, float& q) {
        if (const zlTrialValues* values = known.find(placement)) {
            v = values->maxGap;
            q = values->percent;
            return true;
        }
        if (!compute(v, q))
            return false;
        zlTrialValues values;
        values.maxGap = v;
        values.percent = q;
        known.store(placement, values);
        return true;
    };

    float m0 = 0.0f;
    float p0 = 0.0f;
    // Over a cloud the starting measure and the first ballot of step 0 come from one pass.
    zlBallotPass startPass;
    const zlBallotPass* firstBallot = nullptr;
    if (options.useCloud) {
        float cloudMax = 0.0f;
        if (!arrangeMeasureBeforeGreedy(*this, options, placement, cloudMax, startPass, firstBallot))
            return zlARRANGE_CLOUD_ERROR;
        // As without a cloud, each mode starts from its own measure; the other stays 0.
        if (percentMode)
            p0 = startPass.percent;
        else
            m0 = cloudMax;
        zlTrialValues values;
        values.maxGap = cloudMax;
        values.percent = startPass.percent;
        known.store(placement, values);
    } else {
        evaluateArrangement();
        if (!compute(m0, p0))
            return zlARRANGE_CLOUD_ERROR;
    }
    QString text = QStringLiteral("\r\n   initial max gap  = ") + num(m0);
    if (!byGap && percentMode)
        text +=
            QStringLiteral("\r\n    % points where gap >= ") + num(x) + QStringLiteral(" mm    ") + num(p0);
    arrangeLog(text + QStringLiteral("\r\n"));
    arrangeLog(QStringLiteral("\r\n Step 0 - Initial positioning \r\n"));
    arrangeProgressDone(0, m0);

    {
        // Step 0; Stop is not looked at here.
        zlGreedyGapTexts texts;
        texts.noHole = QStringLiteral(
            "\r\n ! Arrangement failed - required gap is unreachable, all installed fasteners deleted ");
        texts.unreachableCode = zlARRANGE_GAP_UNREACHABLE;
        bool unused = false;
        const int code = arrangeGreedyCount(*this, options, texts, count, m0, placement, unused, firstBallot);
        if (code != 0)
            return code;
    }

    float m1 = maxComputedGap;
    float p1 = 0.0f;
    if (options.useCloud) {
        // The placement of step 0 measured over the cloud (both measures): the first trial of
        // the iteration starts from it.
        float share = 0.0f;
        if (const zlTrialValues* seen = known.find(placement)) {
            m1 = seen->maxGap;
            share = seen->percent;
        } else {
            if (!arrangeCloudMeasure(*this, folder, x, m1, share))
                return zlARRANGE_CLOUD_ERROR;
            zlTrialValues values;
            values.maxGap = m1;
            values.percent = share;
            known.store(placement, values);
        }
        if (percentMode)
            p1 = share;
    } else if (percentMode) {
        p1 = percentPointsWithGapAtLeast(x);
    }
    bool stopped = false;
    // The criterion and fastener lines of a log entry.
    const auto summary = [&](const QString& indent, float bestMax, float bestPercent,
                             const QVector<int>& best) {
        QString t;
        if (byGap)
            return QStringLiteral("\r\n") + indent + QStringLiteral("max gap    ") + num(bestMax);
        t = QStringLiteral("\r\n") + indent + QStringLiteral("elapsed time    ") + seconds() +
            QStringLiteral(" sec");
        if (percentMode)
            t += QStringLiteral("\r\n    % points where gap >= ") + num(x) + QStringLiteral(" mm    ") +
                 num(bestPercent);
        else
            t += QStringLiteral("\r\n") + indent + QStringLiteral("max gap    ") + num(bestMax);
        return t + QStringLiteral("\r\n") + arrangeHolesText(best, stopped);
    };
    if (byGap) {
        arrangeLog(QStringLiteral("\r\n   max gap    ") + num(m1) + QStringLiteral("\r\n"));
    } else {
        QString t = QStringLiteral("\r\n   elapsed time    ") + seconds() +
                    QStringLiteral(" sec\r\n   max gap    ") + num(m1);
        if (percentMode)
            t += QStringLiteral("\r\n    % points where gap >= ") + num(x) + QStringLiteral(" mm    ") +
                 num(p1);
        arrangeLog(t + QStringLiteral("\r\n\r\n Fasteners are installed in holes: \r\n") +
                   arrangePositionsText(placement) + QStringLiteral("\r\n"));
    }

    QVector<int> best = placement;
    float bestMax = m1;
    float bestPercent = p1;
    const auto better = [&](float v, float q) {
        return percentMode ? q < bestPercent : bestMax - v > 0.0001f;
    };
    const auto takeBest = [&](float v, float q) {
        best = placement;
        if (percentMode)
            bestPercent = q;
        else
            bestMax = v;
    };
    // The by-gap caller stops as soon as the required gap is met.
    const auto finishEarly = [&](float v) {
        removeLastFixtures(first, count);
        holesFromPlacement(result, options, placement);
        arrangeLog(QStringLiteral("\r\n Arrangement by number is complete\r\n   max gap    ") + num(v) +
                   QStringLiteral("\r\n"));
        maxComputedGap = v;
        return zlARRANGE_NUMBER_DONE;
    };
    const bool iterate = options.algorithm > 0 && (options.iterations > 0 || options.algorithm == 4) &&
                         (!percentMode || p1 > 0.0f);
    if (iterate) {
        arrangeLog(QStringLiteral("\r\n Iterative arrangement by number \r\n"));
        float radius = options.radius;
        const float factor = options.algorithm == 3 ? 0.5f : 1.0f;
        QVector<QVector<int>> neighbours = arrangeNeighbourLists(*this, options.holes, radius);
        for (int it = 1; it <= options.iterations || options.algorithm == 4; ++it) {
            int moves = 0;
            stopped = false;
            arrangeProgressDone(it, bestMax);
            int counter = 0;
            bool cleared = false; // percentage mode: no point left at or above x
            for (int i = 0; i < n && !cleared && !stopped; ++i) {
                if (placement.at(i) == -1)
                    continue;
                int cur = i;
                float v = 0.0f;
                float q = 0.0f;
                if (!measure(v, q))
                    return zlARRANGE_CLOUD_ERROR;
                if (better(v, q)) {
                    takeBest(v, q);
                    if (byGap && v < options.requiredGap + 0.0001f)
                        return finishEarly(v);
                    if (percentMode && bestPercent == 0.0f) {
                        cleared = true;
                        break;
                    }
                }
                for (int h : neighbours.at(i)) {
                    if (!arrangeProgress(it, bestMax)) {
                        stopped = true;
                        break;
                    }
                    if (placement.at(h) != -1)
                        continue;
                    placement[h] = placement.at(cur);
                    placement[cur] = -1;
                    setHoleFilled(options.holes.at(cur), false);
                    setHoleFilled(options.holes.at(h), true);
                    if (!measure(v, q))
                        return zlARRANGE_CLOUD_ERROR;
                    if (better(v, q)) {
                        takeBest(v, q);
                        ++moves;
                        cur = h;
                        if (byGap && v < options.requiredGap + 0.0001f)
                            return finishEarly(v);
                        if (percentMode && bestPercent == 0.0f)
                            break;
                    } else {
                        placement[cur] = placement.at(h);
                        placement[h] = -1;
                        setHoleFilled(options.holes.at(h), false);
                        setHoleFilled(options.holes.at(cur), true);
                    }
                }
                counter += 100;
                arrangeSetNumberProgress(counter / (count + 1));
            }
            arrangeSetNumberProgress(0);
            arrangeLog(arrangeIterationTitle(it, stopped) +
                       summary(QStringLiteral("    "), bestMax, bestPercent, best) + QStringLiteral("\r\n"));
            if (byGap)
                maxComputedGap = bestMax;
            if (percentMode && bestPercent == 0.0f)
                break;
            radius *= factor;
            if (options.algorithm == 3)
                neighbours = arrangeNeighbourLists(*this, options.holes, radius);
            if (stopped || moves == 0)
                break;
        }
    }

    removeLastFixtures(first, count);
    placement = best;
    holesFromPlacement(result, options, placement);
    arrangeProgress(options.iterations, bestMax);
    arrangeLog(QStringLiteral("\r\n ") +
               arrangeEndTitle(QStringLiteral("Auto arrangement by number is complete"), stopped) +
               QStringLiteral(" \r\n") + summary(QStringLiteral("    "), bestMax, bestPercent, best) +
               QStringLiteral("\r\n"));
    if (byGap)
        maxComputedGap = bestMax;
    emptyValidHoles(options);
    return stopped ? zlARRANGE_STOPPED : zlARRANGE_NUMBER_DONE;
}

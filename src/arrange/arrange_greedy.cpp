// The greedy steps shared by the arrangement by gap and the adding of fasteners.
#include "arrange/arrange_greedy.h"

#include "arrange/arrange_progress.h"
#include "scene/net_scene.h"

#include <cmath>

QString arrangeNumber(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

QString arrangePositionsText(const QVector<int>& placement)
{
    QString t;
    for (int i = 0; i < placement.size(); ++i)
        if (placement.at(i) != -1)
            t += QLatin1Char(' ') + QString::number(i + 1);
    return t;
}

int arrangeChooseHole(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement,
                      bool evaluateFirst, int& position, float& holeGap, float& maxGap)
{
    position = -1;
    holeGap = 0.0f;
    if (options.useCloud) {
        const int code = scene.cloudBallot(options, placement, position, maxGap);
        holeGap = maxGap;
        return code;
    }
    if (evaluateFirst)
        scene.evaluateArrangement();
    position = scene.bestFreeHole(options.holes, placement, holeGap);
    maxGap = scene.maxComputedGap;
    return position < 0 ? zlARRANGE_GAP_UNREACHABLE : 0;
}

bool arrangeMeasureMaxGap(zlNetScene& scene, const zlArrangeOptions& options, float& maxGap)
{
    if (options.useCloud)
        return scene.cloudMaxGap(options.cloudFolder, maxGap);
    scene.evaluateArrangement();
    maxGap = scene.maxComputedGap;
    return true;
}

bool arrangePlaceAndMeasure(zlNetScene& scene, const zlArrangeOptions& options, QVector<int>& placement,
                            int position, int number, float& maxGap)
{
    placement[position] = number;
    scene.setHoleFilled(options.holes.at(position), true);
    return arrangeMeasureMaxGap(scene, options, maxGap);
}

bool arrangeFillAllAndMeasure(zlNetScene& scene, const zlArrangeOptions& options, QVector<int>& placement,
                              float& maxGap)
{
    for (int i = 0; i < options.holes.size(); ++i) {
        placement[i] = options.installedCount + i;
        scene.setHoleFilled(options.holes.at(i), true);
    }
    return arrangeMeasureMaxGap(scene, options, maxGap);
}

QVector<QVector<int>> arrangeNeighbourLists(const zlNetScene& scene, const QVector<int>& holes, float radius)
{
    QVector<QVector<int>> lists(holes.size());
    for (int i = 0; i < holes.size(); ++i)
        for (int j = 0; j < holes.size(); ++j) {
            const zlV3d d = scene.holeDistance(holes.at(i), holes.at(j));
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length <= radius)
                lists[i].append(j);
        }
    return lists;
}

int arrangeGreedyToGap(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       float m0, QVector<int>& placement, int& k, float& cur, bool& stopped)
{
    const float bound = options.requiredGap + 0.0001f;
    k = 0;
    cur = m0;
    stopped = false;
    placement.fill(-1, options.holes.size());
    arrangeProgressDone(0, m0);
    float all = 0.0f;
    if (!arrangeFillAllAndMeasure(scene, options, placement, all))
        return zlARRANGE_CLOUD_ERROR;
    arrangeLog(QStringLiteral("\r\n  Gap with all fasteners    = ") + arrangeNumber(all) +
               QStringLiteral("\r\n"));
    scene.maxComputedGap = all;
    if (all > bound) {
        arrangeLog(texts.allUnreachable);
        scene.emptyValidHoles(options);
        return texts.unreachableCode;
    }

    placement.fill(-1);
    scene.emptyValidHoles(options);
    arrangeLog(texts.start);
    arrangeProgressDone(0, m0);
    float shown = m0;
    do {
        if (texts.pollStop && !arrangeProgress(0, shown)) {
            stopped = true;
            break;
        }
        int h = -1;
        const int code = arrangeChooseHole(scene, options, placement, true, h, shown, cur);
        if (code == zlARRANGE_CLOUD_ERROR)
            return code;
        if (code == zlARRANGE_GAP_UNREACHABLE) {
            scene.emptyValidHoles(options);
            arrangeLog(texts.noHole);
            return texts.unreachableCode;
        }
        if (!arrangePlaceAndMeasure(scene, options, placement, h, options.installedCount + k, cur))
            return zlARRANGE_CLOUD_ERROR;
        ++k;
    } while (cur > bound);
    return 0;
}

int arrangeGreedyCount(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       int count, float shown, QVector<int>& placement, bool& stopped)
{
    stopped = false;
    for (int k = 0; k < count; ++k) {
        if (texts.pollStop && !arrangeProgress(0, shown)) {
            stopped = true;
            break;
        }
        int h = -1;
        float maxGap = 0.0f;
        const int code = arrangeChooseHole(scene, options, placement, false, h, shown, maxGap);
        if (code == zlARRANGE_CLOUD_ERROR)
            return code;
        if (code == zlARRANGE_GAP_UNREACHABLE) {
            scene.emptyValidHoles(options);
            arrangeLog(texts.noHole);
            return texts.unreachableCode;
        }
        placement[h] = options.installedCount + k;
        scene.setHoleFilled(options.holes.at(h), true);
        if (!options.useCloud)
            scene.evaluateArrangement();
        arrangeSetNumberProgress(100 * (k + 1) / count);
    }
    arrangeSetNumberProgress(0);
    return 0;
}

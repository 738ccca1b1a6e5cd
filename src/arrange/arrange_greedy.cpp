// The greedy steps shared by the arrangement by gap and the adding of fasteners.
#include "arrange/arrange_greedy.h"

#include "arrange/arrange_progress.h"
#include "foundation/message_tables.h"
#include "scene/net_scene.h"

#include <cmath>

// Places fasteners one at a time, each in the hole chosen from the latest gaps, until a gap is
// reached or a count is used up. Each step goes through greedyStep, which polls for Stop, asks
// arrangeChooseHole for a position, then updates the placement vector and the scene together.
// These two must agree, since the next choice depends on both. Without a cloud the choice uses the
// scene's last computation, so one must follow every change; over a cloud it uses a ballot, which
// may have been taken in advance.
QString arrangeNumber(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

// A placement of {-1, 4, -1, 5} gives " 2 4": the positions count from 1 and the fastener numbers
// are not shown.
QString arrangePositionsText(const QVector<int>& placement)
{
    QString t;
    for (int i = 0; i < placement.size(); ++i)
        if (placement.at(i) != -1)
            t += QLatin1Char(' ') + QString::number(i + 1);
    return t;
}

QString arrangeEndTitle(const QString& done, bool stopped)
{
    return stopped ? zlCalcErrorText(zlCalcErrorArrangeInterrupted) : done;
}

QString arrangeIterationTitle(int iteration, bool stopped)
{
    return QStringLiteral("\r\n Iteration ") + QString::number(iteration) +
           (stopped ? QStringLiteral(" by number is interrupted by user \r\n")
                    : QStringLiteral(" by number is complete \r\n"));
}

QString arrangeHolesText(const QVector<int>& placement, bool stopped)
{
    return (stopped ? QStringLiteral("\r\n Fasteners are not installed; the best arrangement found was in "
                                     "holes: \r\n")
                    : QStringLiteral("\r\n Fasteners are installed in holes: \r\n")) +
           arrangePositionsText(placement);
}

// Over a cloud evaluateFirst has no effect, and holeGap and maxGap both end as the ballot's gap.
// Without a cloud known is ignored, and a negative position from bestFreeHole becomes the
// unreachable code.
int arrangeChooseHole(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement,
                      bool evaluateFirst, int& position, float& holeGap, float& maxGap,
                      const zlBallotPass* known)
{
    position = -1;
    holeGap = 0.0f;
    if (options.useCloud) {
        int code = 0;
        if (known) {
            code = known->code;
            position = known->leader;
            // This is the gap of the samples that voted, not the pass's maxGap, which can also
            // cover samples computed after one left no hole.
            maxGap = known->ballotGap;
            // The ballot alone would have ended at the sample that left no hole.
            if (code == zlARRANGE_GAP_UNREACHABLE)
                scene.maxComputedGap = known->gapAtNoHole;
        } else {
            code = scene.cloudBallot(options, placement, position, maxGap);
        }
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

bool arrangeMeasureBeforeGreedy(zlNetScene& scene, const zlArrangeOptions& options,
                                const QVector<int>& placement, float& maxGap, zlBallotPass& pass,
                                const zlBallotPass*& first)
{
    first = nullptr;
    if (!options.useCloud)
        return arrangeMeasureMaxGap(scene, options, maxGap);
    // Only a cloud error fails here. A ballot that found no hole still gives a valid maximum gap,
    // and its code stays in pass until a greedy step uses it. Since first points at pass, pass
    // must outlive that step.
    if (arrangeCloudBallot(scene, options, placement, true, pass, true) == zlARRANGE_CLOUD_ERROR)
        return false;
    maxGap = pass.maxGap;
    first = &pass;
    return true;
}

bool arrangeFillAllAndMeasure(zlNetScene& scene, const zlArrangeOptions& options, QVector<int>& placement,
                              float& maxGap)
{
    for (int i = 0; i < options.holes.size(); ++i) {
        // With installedCount 10 and three holes the entries become 10, 11 and 12. The placement
        // must already have one entry per valid hole.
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
            // The limit is inclusive: a distance of (3, 4, 0) has length 5 and counts as a
            // neighbour at radius 5.
            if (length <= radius)
                lists[i].append(j);
        }
    return lists;
}

namespace
{

// Stop polled when the texts ask for it, then the next hole chosen (computing first when
// evaluateFirst is set) and fastener number placed in it, uncomputed. 0 (also when stopped),
// the unreachable code (valid holes emptied) or zlARRANGE_CLOUD_ERROR.
int greedyStep(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
               bool evaluateFirst, int number, QVector<int>& placement, float& shown, float& maxGap,
               bool& stopped, const zlBallotPass* known = nullptr)
{
    // A stop leaves before anything is placed, so the placement and the scene stay as the last
    // step left them. The value shown is the gap from the previous choice, or the caller's
    // starting value.
    if (texts.pollStop && !arrangeProgress(0, shown)) {
        stopped = true;
        return 0;
    }
    int h = -1;
    const int code = arrangeChooseHole(scene, options, placement, evaluateFirst, h, shown, maxGap, known);
    if (code == zlARRANGE_CLOUD_ERROR)
        return code;
    // The scene is emptied but the placement keeps its entries. The code is replaced by the
    // caller's own, so that different runs can report the same failure differently.
    if (code == zlARRANGE_GAP_UNREACHABLE) {
        scene.emptyValidHoles(options);
        arrangeLog(texts.noHole);
        return texts.unreachableCode;
    }
    placement[h] = number;
    scene.setHoleFilled(options.holes.at(h), true);
    return 0;
}

} // namespace

int arrangeGreedyToGap(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       float m0, QVector<int>& placement, int& k, float& cur, bool& stopped,
                       const zlBallotPass* first)
{
    // With a required gap of 0.2 the loop ends at 0.2001 or less, so rounding in the last digits
    // does not cost another fastener.
    const float bound = options.requiredGap + 0.0001f;
    k = 0;
    cur = m0;
    stopped = false;
    placement.fill(-1, options.holes.size());
    arrangeProgressDone(0, m0);
    float all = 0.0f;
    // Filling every hole first shows whether the bound can be met at all, before the much longer
    // one-by-one phase.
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

    // The trial filling has to be undone in both the placement and the scene, or the first choice
    // would find no free hole.
    placement.fill(-1);
    scene.emptyValidHoles(options);
    arrangeLog(texts.start);
    arrangeProgressDone(0, m0);
    float shown = m0;
    // The measure after each fastener computes the new placement: without a cloud the next step
    // chooses from that computation, over a cloud the same pass takes the next step's ballot.
    zlBallotPass next;
    do {
        // The first step must compute anew without a cloud, because the last computation was made
        // with every hole filled. Later steps reuse the measure taken at the end of the previous
        // round.
        const int code = greedyStep(scene, options, texts, k == 0, options.installedCount + k, placement,
                                    shown, cur, stopped, k == 0 ? first : &next);
        if (code != 0 || stopped)
            return code;
        if (options.useCloud) {
            if (arrangeCloudBallot(scene, options, placement, true, next) == zlARRANGE_CLOUD_ERROR)
                return zlARRANGE_CLOUD_ERROR;
            // The pass covers the whole cloud, so this replaces the voters' gap that the step left
            // in cur with the largest over all samples.
            cur = next.maxGap;
        } else if (!arrangeMeasureMaxGap(scene, options, cur)) {
            return zlARRANGE_CLOUD_ERROR;
        }
        // Counted only once the new placement is measured. If the gaps after successive fasteners
        // are 0.35, 0.25 and 0.2 for a required 0.2, the loop ends with k at 3.
        ++k;
    } while (cur > bound);
    return 0;
}

int arrangeGreedyCount(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       int count, float shown, QVector<int>& placement, bool& stopped,
                       const zlBallotPass* first)
{
    stopped = false;
    // The placement is not cleared here, so it must arrive sized to the valid holes. Without a
    // cloud the scene must also have been computed for it, as even the first step does not
    // evaluate. A count of 0 places nothing and succeeds.
    for (int k = 0; k < count; ++k) {
        float maxGap = 0.0f;
        const int code = greedyStep(scene, options, texts, false, options.installedCount + k, placement,
                                    shown, maxGap, stopped, k == 0 ? first : nullptr);
        if (code != 0)
            return code;
        if (stopped)
            break;
        // Lets the next step see the effect of the fastener just placed. Over a cloud the next
        // step takes a fresh ballot instead.
        if (!options.useCloud)
            scene.evaluateArrangement();
        // Integer division: a count of 3 shows 33, 66 and 100.
        arrangeSetNumberProgress(100 * (k + 1) / count);
    }
    arrangeSetNumberProgress(0);
    return 0;
}

// Trial evaluation of arrangements: one computation against the current initial gaps or one per
// gap sample of a folder, the greedy vote over a cloud, the measures a run keeps per fastener
// set, the removal of a run's trial fasteners and the conversions between placement vectors and
// hole lists.
#include "arrange/arrange_greedy.h"
#include "arrange/arrange_options.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "foundation/log.h"
#include "foundation/run_guard.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"

void arrangeLog(const QString& text)
{
    zlProgramLog().writeLine(QStringLiteral("Arrange: ") + text);
}

int holesFromPlacement(QVector<int>& list, const zlArrangeOptions& options, const QVector<int>& placement)
{
    list.clear();
    const int n = std::min(options.holes.size(), placement.size());
    for (int i = 0; i < n; ++i)
        if (placement.at(i) != -1)
            list.append(options.holes.at(i));
    return list.size();
}

int placementFromHoles(const QVector<int>& list, const zlArrangeOptions& options, QVector<int>& placement)
{
    placement.fill(-1);
    for (int h : list) {
        const int j = options.holes.indexOf(h);
        if (j < 0 || j >= placement.size())
            return -1;
        placement[j] = h;
    }
    return list.size();
}

void zlNetScene::evaluateArrangement()
{
    setCalculationNeeded(true, true);
    if (netSet)
        netSet->computeActive();
}

namespace
{

// Reads each sample of the folder in turn, evaluates it and hands it to visit; false when the
// folder holds no sample, one cannot be read or Stop was pressed before a sample (a trial over
// a cloud may take long: Stop is looked at between its samples). The folder that holds no
// sample and the sample that cannot be read are noted (zlNoteCloudStop) for the run's box.
template <class Visit> bool forEachCloudSample(zlNetScene& scene, const QString& folder, Visit visit)
{
    const QStringList names = zlGapSampleFiles(scene.ownFileTarget(folder), zlSAMPLES_ARRANGEMENT_FILES);
    if (names.isEmpty()) {
        zlNoteCloudStop(zlEmptyCloudText(folder));
        return false;
    }
    for (int i = 0; i < names.size(); ++i) {
        if (!zlRunGoOn())
            return false;
        QString why;
        if (!zlReadCloudSample(scene, folder, names.at(i), why)) {
            zlNoteCloudStop(zlCloudStopText(names.at(i), i, names.size(), false, why));
            return false;
        }
        scene.evaluateArrangement();
        if (!visit())
            return true;
    }
    return true;
}

} // namespace

bool zlNetScene::cloudMaxGap(const QString& folder, float& out)
{
    float m = 0.0f;
    if (!forEachCloudSample(*this, folder, [&] {
            m = std::max(m, maxComputedGap);
            return true;
        }))
        return false;
    out = m;
    return true;
}

bool zlNetScene::cloudMeanPercent(const QString& folder, float x, float& out)
{
    float sum = 0.0f;
    int count = 0;
    if (!forEachCloudSample(*this, folder, [&] {
            sum += percentPointsWithGapAtLeast(x);
            ++count;
            return true;
        }))
        return false;
    out = sum / static_cast<float>(count);
    return true;
}

bool arrangeCloudMeasure(zlNetScene& scene, const QString& folder, float x, float& maxGap, float& percent)
{
    float m = 0.0f;
    float sum = 0.0f;
    int count = 0;
    if (!forEachCloudSample(scene, folder, [&] {
            m = std::max(m, scene.maxComputedGap);
            sum += scene.percentPointsWithGapAtLeast(x);
            ++count;
            return true;
        }))
        return false;
    maxGap = m;
    percent = sum / static_cast<float>(count);
    return true;
}

QByteArray zlTrialCache::key(const QVector<int>& placement)
{
    QByteArray k(placement.size(), '0');
    for (int i = 0; i < placement.size(); ++i)
        if (placement.at(i) != -1)
            k[i] = '1';
    return k;
}

const zlTrialValues* zlTrialCache::find(const QVector<int>& placement) const
{
    const auto it = m_values.constFind(key(placement));
    return it == m_values.constEnd() ? nullptr : &it.value();
}

void zlTrialCache::store(const QVector<int>& placement, const zlTrialValues& values)
{
    m_values.insert(key(placement), values);
}

int arrangeCloudBallot(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement,
                       bool wholeCloud, zlBallotPass& pass, bool withPercent)
{
    pass = zlBallotPass();
    QVector<int> votes(options.holes.size(), 0);
    bool noHole = false;
    const bool withShare = withPercent && options.criterion >= 0.0f;
    float shareSum = 0.0f;
    int samples = 0;
    const bool read = forEachCloudSample(scene, options.cloudFolder, [&] {
        if (withShare)
            shareSum += scene.percentPointsWithGapAtLeast(options.criterion);
        ++samples;
        if (!noHole) {
            float best = 0.0f;
            const int h = scene.bestFreeHole(options.holes, placement, best);
            if (h < 0) {
                noHole = true;
                pass.gapAtNoHole = scene.maxComputedGap;
            } else {
                if (++votes[h] > votes.at(pass.leader))
                    pass.leader = h;
                pass.ballotGap = std::max(pass.ballotGap, scene.maxComputedGap);
            }
        }
        pass.maxGap = std::max(pass.maxGap, scene.maxComputedGap);
        return wholeCloud || !noHole;
    });
    if (withShare && samples > 0)
        pass.percent = shareSum / static_cast<float>(samples);
    pass.code = !read ? zlARRANGE_CLOUD_ERROR : noHole ? zlARRANGE_GAP_UNREACHABLE : 0;
    return pass.code;
}

int zlNetScene::cloudBallot(const zlArrangeOptions& options, const QVector<int>& placement, int& leader,
                            float& maxGap)
{
    zlBallotPass pass;
    const int code = arrangeCloudBallot(*this, options, placement, false, pass);
    leader = pass.leader;
    maxGap = pass.ballotGap;
    return code;
}

int zlNetScene::stageFixtureCount(bool selectedOnly) const
{
    if (!selectedOnly)
        return fixtureCount();
    int count = 0;
    for (const zlHoleTerm* h : holes)
        if (h->selected && h->perforationStructure)
            ++count;
    return count;
}

void zlNetScene::removeLastFixtures(int first, int count)
{
    for (int p = first + count - 1; p >= first; --p)
        if (p < fixtureCount())
            removeFixtureAt(p, true);
}

void zlNetScene::emptyValidHoles(const zlArrangeOptions& options)
{
    for (int j = options.holes.size() - 1; j >= 0; --j)
        setHoleFilled(options.holes.at(j), false);
    setCalculationNeeded(true, true);
}

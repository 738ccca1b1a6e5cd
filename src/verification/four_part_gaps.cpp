// The random gaps of the skin, splice, bar and corners structure.
#include "verification/four_part_gaps.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "foundation/random.h"
#include "scene/net_scene.h"
#include "verification/gap_generation.h"
#include "verification/random_gap_field.h"

#include <QDir>

namespace
{

// Builds gap samples for a four-part stack by drawing two random fields per sample and spreading
// them over the part pairs of each complex node. The parts are first resolved by name, then one
// pass over the active net's complex nodes collects the field points, and each sample walks the
// same nodes in the same order to put the values back. Both passes find nodes through the same
// helper, which keeps points and values aligned. In cloud mode each sample is written to a file
// and the initial gaps saved at the start are restored.
const char* const kPartNames[4] = {"skin", "splice", "bar", "corners"};
// These index kPartNames as well as the parts and nodes arrays, so their order must match the
// names.
enum { kSkin = 0, kSplice = 1, kBar = 2, kCorners = 3 };

// Per part of the structure, the last node of the record on that part; -1 where none.
void lastNodesOfParts(const zlNetScene& scene, const zlComplexNode& record, const int parts[4], int nodes[4])
{
    // The caller reuses one array for all records, so without this reset a node of the previous
    // record would show through.
    for (int k = 0; k < 4; ++k)
        nodes[k] = -1;
    for (int n : record.nodeIndices) {
        const int part = scene.node(n).partIndex;
        for (int k = 0; k < 4; ++k)
            if (part == parts[k])
                nodes[k] = n;
    }
}

// Gives the same axis order as zlCollectGapPoints does for zlGAP_AXES_XZ: the field's first two
// coordinates are x and z.
zlV3d swappedYZ(const zlV3d& p)
{
    return zlV3d(p.x, p.z, p.y);
}

} // namespace

QString zlFourPartCloudName(const zlGapGeneratorParams& params)
{
    QString name = QStringLiteral("randgap_for_S19_g=") + QString::number(params.amplitude, 'f', 2) +
                   QStringLiteral("_al=") + QString::number(params.alpha, 'f', 5);
    if (!params.isotropic)
        name += QStringLiteral("_bet=") + QString::number(params.beta, 'f', 5);
    name += QStringLiteral("_n=") + QString::number(params.numTests);
    // One pass drops a single zero before each underscore: "g=0.30_al=0.02000_n=10" becomes
    // "g=0.3_al=0.0200_n=10". The count stands last with no underscore after it, so its zeros
    // stay.
    return name.replace(QLatin1String("0_"), QLatin1String("_"));
}

bool zlGenerateFourPartGaps(zlNetScene& scene, const zlGapGeneratorParams& params)
{
    const int seed = zlSeedRandom();
    const int n = params.numTests;
    zlCloudFolder folder;
    if (params.cloud) {
        // A name already taken gets a suffix such as "_2", so an older cloud is not mixed with
        // this one; the seed goes into its seed.txt.
        folder = zlMakeNewCloudFolder(scene.ownFilesFolder(),
                                      QStringLiteral("gaps_TEST/") + zlFourPartCloudName(params), seed,
                                      QStringLiteral("Generate"));
        if (!folder.made())
            return false;
    }
    zlGapSample saved;
    scene.initialGaps(saved);
    if (saved.isEmpty())
        return false;
    const int partCount = scene.project.partCount;
    if (partCount != 4)
        return false;
    int parts[4];
    for (int k = 0; k < 4; ++k) {
        parts[k] = -1;
        // There is no break, so of several parts with the same name the last one counts.
        for (int p = 0; p < partCount; ++p)
            if (scene.partName(p) == QLatin1String(kPartNames[k]))
                parts[k] = p;
        if (parts[k] < 0)
            return false;
    }
    const zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    const QVector<int> list = net ? net->complexNodeIndices() : QVector<int>();

    // The points: the skin node of every complex node that has one, and the splice node where
    // there is both; a running index per list advances only for complex nodes that gave a point.
    QVector<zlV3d> points1, points2;
    QVector<char> inK1(list.size(), 0), inK2(list.size(), 0);
    int nodes[4];
    for (int c = 0; c < list.size(); ++c) {
        lastNodesOfParts(scene, scene.subAreaRecord(list.at(c)), parts, nodes);
        if (nodes[kSkin] < 0)
            continue;
        inK1[c] = 1;
        points1.append(swappedYZ(scene.node(nodes[kSkin]).position));
        if (nodes[kSplice] >= 0) {
            inK2[c] = 1;
            points2.append(swappedYZ(scene.node(nodes[kSplice]).position));
        }
    }

    zlProgressScope progress;
    zlWriteFailures failures;
    int unwritten = 0;
    QVector<float> f1, f2;
    for (int k = 0; k < n; ++k) {
        progress.set(zlGapProgressValue(k, n));
        zlRandomGapField(points1, params.alpha, params.beta, params.amplitude, f1);
        zlRandomGapField(points2, params.alpha, params.beta, params.amplitude, f2);
        int i1 = 0, i2 = 0;
        for (int c = 0; c < list.size(); ++c) {
            zlComplexNode record = scene.subAreaRecord(list.at(c));
            lastNodesOfParts(scene, record, parts, nodes);
            if (nodes[kSkin] < 0)
                continue;
            if (nodes[kSplice] >= 0) {
                // Skin-splice and splice-bar add up to f1, the gap from skin to bar: f1 = 0.5 and
                // f2 = 0.2 give 0.2 + 0.3. The difference is negative where f2 exceeds f1.
                const float difference = f1.at(i1) - f2.at(i2);
                record.setPairValue(nodes[kSkin], nodes[kSplice], f2.at(i2), true);
                if (nodes[kBar] >= 0)
                    record.setPairValue(nodes[kSplice], nodes[kBar], difference, true);
                if (nodes[kCorners] >= 0)
                    record.setPairValue(nodes[kSplice], nodes[kCorners], difference, true);
            } else {
                if (nodes[kBar] >= 0)
                    record.setPairValue(nodes[kSkin], nodes[kBar], f1.at(i1), true);
                if (nodes[kCorners] >= 0)
                    record.setPairValue(nodes[kSkin], nodes[kCorners], f1.at(i1), true);
            }
            // Advances past the values just used. If the first node has only skin and the second
            // has both, the second reads f1[1] and f2[0]. Nodes skipped above hold 0 in both
            // flags, so skipping them loses no step.
            i1 += inK1.at(c);
            i2 += inK2.at(c);
            // The record is a local copy; the new gaps reach the scene only here, before the
            // sample is written.
            scene.setSubAreaRecord(list.at(c), record);
        }
        if (params.cloud &&
            !zlWriteGeneratedSample(scene, folder,
                                    QStringLiteral("testGap_") + QString::number(k) + QStringLiteral(".bin"),
                                    QStringLiteral("txt_testGap") + QString::number(k)))
            ++unwritten;
    }
    if (params.cloud)
        scene.setInitialGaps(saved);
    else
        zlCalculateChangedGaps(scene);
    progress.stop();
    zlReportUnwrittenSamples(unwritten, failures);
    return true;
}

// Raw values for the statistics over gap samples: the computed gaps of a net's pairs and, in
// the 3D form, the largest slip of each pair's contact point.
#include "calc/calc_net.h"
#include "calc/selection_filter.h"
#include "scene/net_scene.h"

namespace
{

// Each pair, with its complex node, of the listed complex nodes that the scene's selection takes.
template <class Visit>
void forSelectedPairs(const zlNetScene& scene, const QVector<int>& indices, Visit visit)
{
    const zlSelectionFilter selection(scene);
    for (int c : indices) {
        if (c < 0 || c >= scene.complexNodes.size())
            continue;
        const zlComplexNode& record = scene.complexNodes.at(c);
        if (!selection.takes(record))
            continue;
        for (const zlComplexNodePair& pair : record.pairs)
            visit(record, pair);
    }
}

} // namespace

void zlCalcNet::collectGaps(QVector<float>& gaps, int excludedPart) const
{
    if (!scene)
        return;
    forSelectedPairs(*scene, complexNodeIndices(), [&](const zlComplexNode&, const zlComplexNodePair& pair) {
        if (scene->node(pair.nodeA).partIndex != excludedPart &&
            scene->node(pair.nodeB).partIndex != excludedPart)
            gaps.append(pair.computedGap);
    });
}

void zlCalcNet::collectGapsAndTangentialDisplacements(QVector<float>& gaps, QVector<float>& slips) const
{
    gaps.clear();
    slips.clear();
    if (!scene)
        return;
    forSelectedPairs(*scene, complexNodeIndices(),
                     [&](const zlComplexNode& record, const zlComplexNodePair& pair) {
                         const zlNetNode& a = scene->node(pair.nodeA);
                         if (a.partIndex == -1 || scene->node(pair.nodeB).partIndex == -1)
                             return;
                         gaps.append(pair.computedGap);
                         if (scene->problem3D && a.is3D)
                             slips.append(record.extremeSlip(true, scene->nodes.values()));
                     });
}

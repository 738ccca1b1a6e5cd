// The stiffness correction of the initial gaps at fastened holes, and the buttstrap node
// records kept for the rigid-motion removal.
#include "calc/calc_net.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "foundation/force_unit.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "initgap/stg_point_set.h"
#include "scene/net_scene.h"

// Turns the load of each fastener whose hole matches a master point into a corrected gap at that
// point. The points come from the first set that joins parts 1 and 2, in either order; afterwards
// the initial gaps are interpolated anew and loaded into net 0.
void zlCalculation::correctGapsByStiffness()
{
    if (!scene)
        return;
    zlStgPointSet* set = nullptr;
    for (const auto& candidate : scene->stgPointSets)
        if (candidate && ((candidate->partA == 1 && candidate->partB == 2) ||
                          (candidate->partA == 2 && candidate->partB == 1))) {
            set = candidate.get();
            break;
        }
    if (!set) {
        zlProgramLog().writeLine(
            QStringLiteral("Stiffness correction: no stg point set of parts 1 and 2, no gap corrected"));
        return;
    }
    for (zlHoleTerm* hole : scene->holes) {
        if (!hole || !hole->perforationStructure || hole->perforationStructure->type != zlTermFastener)
            continue;
        auto* fastener = dynamic_cast<zlFixtureTerm*>(hole->perforationStructure);
        if (!fastener)
            continue;
        const double load = static_cast<double>(zlNewtonsPerDaN * fastener->forceN);
        // The first node of the hole stands for the whole hole; a hole without nodes gives -1 and
        // is skipped.
        const int ci = hole->netComplexNodes.value(0, -1);
        if (ci < 0 || ci >= scene->complexNodes.size())
            continue;
        const zlComplexNode record = scene->subAreaRecord(ci);
        if (record.pairs.isEmpty())
            continue;
        const double g = record.pairs.at(0).computedGap;
        const double g0 = record.pairs.at(0).initialGap;
        // With a computed gap of 0.5, an initial gap of 0.2, a load of 100 and a stiffness of 1000
        // this gives 0.5 - 0.2 - 0.1 = 0.2. The stiffness must not be zero.
        const double corrected = g - g0 - load / static_cast<double>(scene->stiffness);
        const QString name = hole->typeName();
        int master = -1;
        for (int i = 0; i < set->masters.size(); ++i)
            if (set->masterPoint(i).name == name) {
                master = i;
                break;
            }
        if (master < 0)
            continue;
        zlStgPoint point = set->masterPoint(master);
        // This test comes before the changes below, so a fastener whose point lies under 100 keeps
        // its force.
        if (point.value < 100.0f)
            continue;
        // The fastener's force is cleared and its size moves to forceAbs, taken from load because
        // forceN is already zero by then.
        fastener->setForce(zlV3d(0.0f, 0.0f, 0.0f));
        fastener->forceN = 0.0f;
        fastener->forceAbs = static_cast<float>(load);
        fastener->rigidity = static_cast<float>(g);
        point.value = static_cast<float>(corrected);
        // point is a copy, so the new value reaches the set only through this call, which must
        // come before the interpolation is updated.
        set->setMasterPoint(master, point);
        scene->updateStgInterpolation(*set);
    }
    // The initial gaps follow the corrected points before the base net takes them again.
    scene->interpolateInitialGap();
    loadInitialGaps(0);
    zlCurrentHost()->rebuildTree(zlTREE_INITGAP);
}

void zlCalculation::storeButtstrapNodes(int netIndex)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net)
        return;
    const QVector<int> list = net->computationNodeIndices(false);
    for (int p = 0; p < scene->project.partCount; ++p) {
        const QString name = scene->partName(p);
        if (!name.contains(QStringLiteral("buttstrap")))
            continue;
        for (const auto& record : buttstrapRecords) {
            if (!record || record->partName != name)
                continue;
            // Both arrays get room for all listed nodes, an upper bound, while d and f count what
            // this part fills. With three nodes of the part, the second not 3D, displacements 0
            // and 1 and forces 0 to 2 are written.
            record->displacements.resize(list.size());
            record->forces.resize(list.size());
            int d = 0;
            int f = 0;
            for (int s : list) {
                const zlNetNode& node = scene->node(s);
                if (node.partIndex != p)
                    continue;
                if (node.is3D)
                    record->displacements[d++] = node.displacement;
                record->forces[f++] = node.reactionForce;
            }
        }
    }
}

// Null entries are passed over but still counted, so the result indexes buttstrapRecords directly;
// -1 means that no record has the name.
int zlCalculation::buttstrapRecordIndex(const QString& name) const
{
    for (size_t i = 0; i < buttstrapRecords.size(); ++i)
        if (buttstrapRecords[i] && buttstrapRecords[i]->partName == name)
            return static_cast<int>(i);
    return -1;
}

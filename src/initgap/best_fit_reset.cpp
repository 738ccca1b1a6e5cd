// The reset of initial gaps from best-fit data: every pair between the best-fit parts takes the
// negated gap interpolated over the best-fit quadrangles at its pivot-part node.
#include "foundation/host.h"
#include "foundation/point_location.h"
#include "foundation/quad_coords.h"
#include "initgap/init_gap_interpolation.h"
#include "scene/net_scene.h"

#include <vector>

namespace
{

struct BestFitQuad {
    zlStgPoint corner[4];
    zlV3d centre;
};

} // namespace

void zlNetScene::resetGapWithBestFit()
{
    // The quadrangles with their corner points; one naming a point the list lacks (a gap file
    // whose additional rows were not read) cannot be evaluated and is left out.
    std::vector<BestFitQuad> quads;
    quads.reserve(gapQuadrangles.size());
    for (const std::array<int32_t, 4>& q : gapQuadrangles) {
        BestFitQuad b;
        bool complete = true;
        for (int k = 0; k < 4; ++k) {
            const int n = q[static_cast<size_t>(k)];
            if (n < 1 || n > bestFitPoints.size()) {
                complete = false;
                break;
            }
            b.corner[k] = bestFitPoints.at(n - 1);
            b.centre += b.corner[k].position();
        }
        if (!complete)
            continue;
        b.centre = b.centre * 0.25f;
        quads.push_back(b);
    }

    const int pivot = slotParts.isEmpty() ? -1 : slotParts.at(0);
    auto hasNode = [this](int i) { return i >= 0 && i < nodes.size(); };
    for (int d = 0; d < complexNodes.size(); ++d) {
        complexNodes.update(d, [&](zlComplexNode& c) {
            zlV3d reference = hasNode(c.nodeAt(0)) ? nodes.at(c.nodeAt(0)).position : zlV3d();
            for (int l = 0; l + 1 < c.nodeIndices.size(); ++l) {
                const int a = c.nodeIndices.at(l);
                const int b = c.nodeIndices.at(l + 1);
                if (!hasNode(a) || !hasNode(b))
                    continue;
                const zlNetNode& na = nodes.at(a);
                const zlNetNode& nb = nodes.at(b);
                if (!slotParts.contains(na.partIndex) || !slotParts.contains(nb.partIndex))
                    continue;
                if (na.partIndex == pivot)
                    reference = na.position;
                else if (nb.partIndex == pivot)
                    reference = nb.position;

                float value = 0.001f * static_cast<float>(d);
                const BestFitQuad* chosen = nullptr;
                for (const BestFitQuad& q : quads) {
                    if (zlPointInQuad(reference, q.corner[0].position(), q.corner[1].position(),
                                      q.corner[2].position(), q.corner[3].position(), 1e-4f)) {
                        chosen = &q;
                        break;
                    }
                }
                if (!chosen) {
                    float best = 3.4e38f;
                    for (const BestFitQuad& q : quads) {
                        const float distance = (q.centre - reference).length();
                        if (distance < best) {
                            best = distance;
                            chosen = &q;
                        }
                    }
                }
                if (chosen) {
                    float interpolated = 0.0f;
                    if (zlBilinearInterpolate(reference, chosen->corner[0].position(),
                                              chosen->corner[1].position(), chosen->corner[2].position(),
                                              chosen->corner[3].position(), chosen->corner[0].value,
                                              chosen->corner[1].value, chosen->corner[2].value,
                                              chosen->corner[3].value, interpolated))
                        value = interpolated;
                }
                // A complex node with fewer pairs than node pairs: the missing ones are skipped.
                if (l >= c.pairs.size())
                    continue;
                c.pairs[l].initialGap = -value;
                c.pairs[l].computedGap = -1.0f;
            }
        });
    }

    // The new gaps are not computed yet: the copies carry them without the old displacements.
    zlCurrentHost()->projectChanged();
    setCalculationNeeded(true, false);
    zlWriteBestFitCopies(*this, QStringLiteral("Reset gap by best fit"));
}

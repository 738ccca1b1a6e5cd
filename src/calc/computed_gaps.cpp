// The scene's computed gaps as a whole: their largest value and their reset before a
// computation of the active net.
#include "scene/net_scene.h"

#include <algorithm>

float zlNetScene::largestComputedGap() const
{
    float largest = 0.0f;
    for (const zlComplexNode& record : complexNodes)
        for (const zlComplexNodePair& pair : record.pairs)
            largest = std::max(largest, pair.computedGap);
    return largest;
}

void zlNetScene::resetComputedGaps()
{
    for (int i = 0; i < complexNodes.size(); ++i)
        complexNodes.update(i, [](zlComplexNode& record) {
            const int count = std::min(record.nodeIndices.size() - 1, record.pairs.size());
            for (int j = 0; j < count; ++j)
                record.pairs[j].computedGap = -1.0f;
        });
}

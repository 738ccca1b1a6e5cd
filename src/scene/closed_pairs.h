// The closed pairs of a net, as the contact exports walk them.
#pragma once

#include "scene/net_scene.h"

#include <algorithm>
#include <cmath>

// Each closed pair, with its complex node, (computed gap within 1e-5 of zero) of the complex nodes of net, in
// the order of the complex nodes and, in each, of its pairs up to one fewer than its nodes. Nothing for a
// null net.
template <class Visit> void zlForClosedPairs(const zlNetScene& scene, const zlCalcNet* net, Visit visit)
{
    for (int c = 0; net && c < scene.complexNodes.size(); ++c) {
        const zlComplexNode& point = scene.complexNodes.at(c);
        if (point.net != net)
            continue;
        const int pairCount = std::min(point.nodeIndices.size() - 1, point.pairs.size());
        for (int j = 0; j < pairCount; ++j) {
            const zlComplexNodePair& pair = point.pairs.at(j);
            if (std::fabs(pair.computedGap) <= 1e-5f)
                visit(point, pair);
        }
    }
}

// The default-fastener table built as its first description has it: the hole pointers sorted
// stably by size, and each hole's index found by scanning the hole list. Quadratic; the tests
// and the benchmark hold the scene's indexed build against it.
#pragma once

#include "calc/fixture_terms.h"
#include "scene/default_fasteners.h"
#include "scene/net_scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

inline void zlBuildDefaultFastenerTableLiteral(zlNetScene& scene)
{
    scene.defaultFasteners.clear();
    scene.holeFlags.clear();
    std::vector<zlHoleTerm*> sorted(scene.holes.begin(), scene.holes.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const zlHoleTerm* a, const zlHoleTerm* b) { return zlCompareHoleSize(a, b) < 0; });
    for (zlHoleTerm* h : sorted) {
        int index = -1;
        for (int i = 0; i < scene.holes.size(); ++i)
            if (scene.holes.at(i) == h) {
                index = i;
                break;
            }
        if (scene.defaultFasteners.isEmpty() ||
            !(std::fabs(scene.defaultFasteners.last().diameter - h->size) < zlDefaultFastenerTolerance)) {
            zlFastenerHoleLink entry;
            entry.diameter = h->size;
            scene.defaultFasteners.append(entry);
        }
        scene.defaultFasteners.last().holeIndices.append(index);
        h->setDefaultFastenerName(scene.defaultFasteners.last().fastenerName);
    }
    scene.holeFlags.assign(static_cast<size_t>(scene.defaultFasteners.size()), 1);
}

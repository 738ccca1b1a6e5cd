// One quadrangle of stg points for the tests of the initial gaps: a set between two parts, its four
// corners (in order round the quadrangle) its masters, appended to the scene's stencil.
#pragma once

#include "initgap/stg_point_set.h"
#include "scene/net_scene.h"

#include <QString>
#include <QStringList>

#include <array>

// The corners at xy with the values and names given, in that order.
inline zlStgPointSet& zlAppendStgQuadrangle(zlNetScene& scene, int partA, int partB,
                                            const std::array<std::array<float, 2>, 4>& xy,
                                            const std::array<float, 4>& values, const QStringList& names)
{
    auto* set = new zlStgPointSet;
    set->partA = partA;
    set->partB = partB;
    set->allocatePoints(4);
    for (int k = 0; k < 4; ++k) {
        zlStgPoint p;
        p.x = xy[static_cast<size_t>(k)][0];
        p.y = xy[static_cast<size_t>(k)][1];
        p.value = values[static_cast<size_t>(k)];
        p.name = names.value(k);
        set->setPoint(k, p);
        set->appendMaster(k + 1);
    }
    zlStgQuadrangle q;
    q.corners = {{1, 2, 3, 4}};
    q.masters = {1, 2, 3, 4};
    set->appendQuadrangle(q);
    scene.appendStencilRecord(set);
    scene.appendStencilFlag();
    return *set;
}

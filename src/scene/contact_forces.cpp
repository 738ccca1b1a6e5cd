// Contact forces as Nastran cards: one LOAD card and a large-field FORCE card per net node of
// the active net that lies exactly on a grid point of the exchange model.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "fem/bdf_format.h"
#include "fem/cfem_model.h"
#include "fem/mesh_node_index.h"
#include "foundation/force_unit.h"
#include "scene/net_scene.h"

#include <algorithm>
#include <memory>
#include <vector>

QByteArray zlNetScene::exportContactForces(zlSearchForm form) const
{
    QByteArray out("LOAD     54      1.      1.       1\r\n");
    const zlCalcNet* active = netSet ? netSet->activeNet() : nullptr;
    if (!active || !cfemModel)
        return out;
    constexpr double tolerance = 1e-5;
    std::vector<int> loaded;
    float farthest = 0.0f;
    for (int s : active->computationNodeIndices(false)) {
        const zlNetNode& n = node(s);
        if (n.fixtureForce.length() == 0.0f && n.reactionForce.length() == 0.0f)
            continue;
        loaded.push_back(s);
        farthest = std::max(farthest, n.position.length());
    }
    // Only a location on a node gives one grid; the cells are as large as the widest reach of
    // the rule, so that each node is found among the nodes of a few cells.
    std::unique_ptr<zlMeshNodeIndex> index;
    if (form == zlSEARCH_INDEXED)
        index = std::make_unique<zlMeshNodeIndex>(cfemModel->mesh(), tolerance * double(farthest) * 1.01);
    for (int s : loaded) {
        const zlNetNode& n = node(s);
        int grid = 0;
        if (index) {
            const int32_t id = index->nodeAt(n.position, tolerance);
            if (id == 0)
                continue;
            grid = cfemModel->mesh().gridId(id);
        } else {
            const zlNodeWeights w = cfemModel->projectPoint(n.position, tolerance);
            if (w.nodeIds.size() != 1)
                continue;
            grid = w.nodeIds.first();
        }
        const zlV3d f = n.fixtureForce * -zlNewtonsPerDaN - n.reactionForce;
        // No negative zero in the cards.
        auto real = [](float x) { return x == 0.0f ? 0.0f : x; };
        out += QByteArray("FORCE*").leftJustified(8, ' ');
        out += QByteArray::number(1).leftJustified(16, ' ');
        out += QByteArray::number(grid).leftJustified(16, ' ');
        out += QByteArray::number(0).leftJustified(16, ' ');
        out += QByteArray::number(1.0, 'f', 1).leftJustified(16, ' ');
        out += "\r\n*       ";
        zlBdfFormat::writeReal16(out, real(f.x));
        zlBdfFormat::writeReal16(out, real(f.y));
        zlBdfFormat::writeReal16(out, real(f.z));
        out += "\r\n";
    }
    return out;
}

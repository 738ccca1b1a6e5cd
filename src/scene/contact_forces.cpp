// Contact forces as Nastran cards: one LOAD card and a large-field FORCE card per net node of
// the active net that lies exactly on a grid point of the exchange model.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "fem/bdf_format.h"
#include "fem/cfem_model.h"
#include "scene/net_scene.h"

QByteArray zlNetScene::exportContactForces() const
{
    QByteArray out("LOAD     54      1.      1.       1\r\n");
    const zlCalcNet* active = netSet ? netSet->activeNet() : nullptr;
    if (!active || !cfemModel)
        return out;
    for (int s : active->computationNodeIndices(false)) {
        const zlNetNode& n = node(s);
        if (n.fixtureForce.length() == 0.0f && n.reactionForce.length() == 0.0f)
            continue;
        const zlNodeWeights w = cfemModel->projectPoint(n.position, 1e-5);
        if (w.nodeIds.size() != 1)
            continue;
        const zlV3d f = n.fixtureForce * -10.0f - n.reactionForce;
        // No negative zero in the cards.
        auto real = [](float x) { return x == 0.0f ? 0.0f : x; };
        out += QByteArray("FORCE*").leftJustified(8, ' ');
        out += QByteArray::number(1).leftJustified(16, ' ');
        out += QByteArray::number(w.nodeIds.first()).leftJustified(16, ' ');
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

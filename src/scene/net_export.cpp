// The net export: one ".net" text file per part with the part's net nodes and their results and
// the part's quadrangles with their node grids, the refined quadrangles of further nets in place
// of the base ones.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/file_bytes.h"
#include "foundation/file_safe_name.h"
#include "foundation/force_unit.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace
{

const char* const kEol = "\r\n";

} // namespace

// Nets are tried in the order of the net set and the first match wins, so that order decides
// between two nets refining the same quadrangle. Both forms give the same answer as long as ids
// are unique within a net.
const zlNetQuad* zlNetScene::activeQuad(int id, zlSearchForm form) const
{
    if (!netSet)
        return nullptr;
    for (int i = 0; i < netSet->order.size(); ++i) {
        const zlCalcNet* net = netSet->netInOrder(i);
        if (!net || (!net->active && multiNetMode != 1))
            continue;
        if (form == zlSEARCH_INDEXED) {
            if (const zlNetQuad* q = net->quadById(id))
                return q;
        } else {
            for (const auto& q : net->quads)
                if (q->id == id)
                    return q.get();
        }
    }
    return nullptr;
}

// The position of a node in this list is the number the exported grids use for it, so the order
// must stay the same for the node table and the grids.
QVector<int> zlNetScene::partNodes(int part, zlSearchForm form) const
{
    QVector<int> list;
    for (int s = 0; s < nodes.size(); ++s) {
        const zlNetNode& n = nodes.at(s);
        if (n.partIndex != part)
            continue;
        // A node without complex nodes is taken at once; any other needs one complex node whose
        // net is active or has index 0.
        bool take = n.complexNodes.isEmpty();
        for (int c : n.complexNodes) {
            if (take)
                break;
            const zlCalcNet* net = c >= 0 && c < complexNodes.size() ? complexNodes.at(c).net : nullptr;
            take = net && (net->active || net->index == 0);
        }
        // Scene order visits each node once, so the indexed form needs no membership test.
        if (take && (form == zlSEARCH_INDEXED || !list.contains(s)))
            list.append(s);
    }
    return list;
}

// Each part file is made in two steps: the header creates it, then writeNetPart appends the rest.
// The first failure ends the export, and the files of earlier parts stay on disk.
bool zlNetScene::exportNet(const zlChosenPath& fileName, zlSearchForm form) const
{
    // Four characters are cut whatever they are, so the name has to carry an extension of that
    // length: "wing.net" gives "wing".
    const QString base = fileName.path().left(fileName.path().size() - 4);
    // Two names that become one file-safe name ("Skin/1", "Skin_1"), or differ in case only,
    // must not share a file: a later one gets "_2", "_3", ... behind its name.
    QSet<QString> taken;
    for (int i = 0; i < project.partCount; ++i) {
        const QString group = i < groups.size() && groups.at(i) ? groups.at(i)->name : partName(i);
        const QString stem = base + QLatin1Char('_') + zlFileSafeName(group);
        QString name = stem + QLatin1String(".net");
        // Each numbered name is tested as well, so it cannot meet a part whose own name already
        // ends in "_2". The set holds lower-case names, while the file keeps its original case.
        for (int k = 2; taken.contains(name.toLower()); ++k)
            name = stem + QLatin1Char('_') + QString::number(k) + QLatin1String(".net");
        taken.insert(name.toLower());
        const QByteArray header =
            QByteArray("offset = 0.0   0.0   0.0") + kEol + "scale = 1" + kEol + "NumNets = 1" + kEol;
        // A part's file beside the export the user chose.
        const zlChosenPath part = fileName.beside(name);
        if (!zlWriteWholeFile(part, header)) {
            zlSetErrorFileName(name);
            return false;
        }
        if (!writeNetPart(part, i, form))
            return false;
    }
    return true;
}

// The whole text is built in memory and appended in one call. The node table comes first because
// the grids after it refer to its rows.
bool zlNetScene::writeNetPart(const zlChosenPath& fileName, int part, zlSearchForm form) const
{
    const QVector<int> list = partNodes(part, form);
    QHash<int, int> local;
    if (form == zlSEARCH_INDEXED) {
        local.reserve(list.size());
        for (int k = 0; k < list.size(); ++k)
            local.insert(list.at(k), k);
    }
    // Turns a scene node index into its zero-based row in the node table, or -1 when the node is
    // not in this part's list. With the list 4, 9, 12, node 9 gives 1 and node 5 gives -1.
    auto localNumber = [&](int s) {
        if (s < 0)
            return -1;
        return form == zlSEARCH_INDEXED ? local.value(s, -1) : int(list.indexOf(s));
    };

    QByteArray out;
    out += kEol;
    out += "NumNodes = " + QByteArray::number(list.size()) + kEol;
    out += QByteArray("  NodeCoordinates and properties:") + kEol;
    out += QByteArray("x y z  +   Ux Uy Uz /  Fx Fy Fz  +   Rx Ry Rz") + kEol;
    for (int s : list) {
        const zlNetNode& n = node(s);
        const float g[6] = {n.position.x,     n.position.y,     n.position.z,
                            n.displacement.x, n.displacement.y, n.displacement.z};
        // Both forces are written with their sign reversed, but only the fixture force is scaled
        // to newtons.
        const float e[6] = {-zlNewtonsPerDaN * n.fixtureForce.x,
                            -zlNewtonsPerDaN * n.fixtureForce.y,
                            -zlNewtonsPerDaN * n.fixtureForce.z,
                            -n.reactionForce.x,
                            -n.reactionForce.y,
                            -n.reactionForce.z};
        for (int k = 0; k < 6; ++k)
            out += (k > 0 ? "   " : "") + QByteArray::number(g[k], 'g', 6);
        // Reversing the sign of a zero force gives -0.0, which compares equal to zero and is
        // replaced here before it is printed.
        for (int k = 0; k < 6; ++k)
            out += "   " + QByteArray::number(e[k] == 0.0f ? 0.0f : e[k], 'e', 7); // no negative zero
        out += kEol;
    }
    // The count stands before the grids in the file, so it takes a pass of its own. Its part test
    // must match the one in the loop below, or the announced number would be wrong.
    const zlCalcNet* baseNet = netSet ? netSet->baseNet.get() : nullptr;
    int count = 0;
    if (baseNet)
        for (const auto& q : baseNet->quads)
            count += q->partIndex == part ? 1 : 0;
    out += " NumPolys  " + QByteArray::number(count) + kEol;
    if (baseNet) {
        for (const auto& baseQuad : baseNet->quads) {
            if (baseQuad->partIndex != part)
                continue;
            // A replacement stands in for one base quadrangle, so the count above still holds;
            // only the grid size and nodes may differ, which is why rows and columns are read from
            // q.
            const zlNetQuad* replacement = activeQuad(baseQuad->id, form);
            const zlNetQuad& q = replacement ? *replacement : *baseQuad;
            out += " NumNodesRed  " + QByteArray::number(q.rows) + kEol;
            out += " NumNodesBlue  " + QByteArray::number(q.columns) + kEol;
            const int cells = q.rows * q.columns;
            // A node list shorter than the grid is filled up with -1, so the number of lines is
            // always rows times columns.
            for (int k = 0; k < cells; ++k)
                out += QByteArray::number(localNumber(q.nodes.value(k, -1))) + kEol;
        }
    }
    // Appended to the export the user chose, after its header: a regular file only.
    if (!zlAppendToFile(fileName, out)) {
        zlSetErrorFileName(fileName.path());
        return false;
    }
    return true;
}

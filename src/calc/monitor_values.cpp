// Monitor values from the loads of the net nodes, and the monitor report.
#include "calc/calc_net.h"
#include "calc/monitor_points.h"
#include "foundation/file_bytes.h"
#include "foundation/force_unit.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"

// Turns the loads of net nodes into monitor values and prints them as text. updateMonitorValues
// reduces each node of a point's part to one normal load, multiplies these loads by the point's
// coefficient block and overwrites the point's values. reportMonitor computes nothing itself, so
// it shows whatever the last update left in them.
void zlNetScene::updateMonitorValues(const zlCalcNet* net)
{
    if (!net)
        return;
    for (const auto& point : monitorPoints.points) {
        zlMonitorPointBase& p = *point;
        const int d = p.componentCount;
        // Such a point keeps the values it had; they are not set to zero.
        if (p.coefficients.isEmpty() || d == 0)
            continue;
        const QVector<int> list = net->nodeIndicesOfPart(p.partIndex, false);
        // The normal load of each node, in single precision as the coefficients are.
        QVector<float> loads;
        loads.reserve(list.size());
        for (int s : list) {
            const zlNetNode& n = node(s);
            // Both forces are projected on the node normal and negated, so a force against the
            // normal counts as positive. Only the fixture force is scaled by zlNewtonsPerDaN.
            loads.append(-zlNewtonsPerDaN * n.fixtureForce.dot(n.normal) - n.reactionForce.dot(n.normal));
        }
        const int64_t coefficientCount = p.coefficients.size();
        for (int e = 0; e < d; ++e) {
            float sum = 0.0f;
            for (int i = 0; i < loads.size(); ++i) {
                // With d = 6, component 2 of the node at place 3 is at 3 * 6 + 2 = 20. Nodes past
                // the end of a short block weigh zero.
                const int64_t at = int64_t(i) * d + e;
                const float w = at < coefficientCount ? p.coefficients[static_cast<int>(at)] : 0.0f;
                sum = sum + w * loads[i];
            }
            p.values[static_cast<std::size_t>(e)] = sum;
        }
    }
}

bool zlNetScene::reportMonitor(const zlChosenPath& fileName) const
{
    const zlHost* host = zlCurrentHost();
    QByteArray text;
    for (const auto& point : monitorPoints.points) {
        const zlMonitorPointBase& p = *point;
        QString line = p.name + "  " + QString::number(p.position.x, 'f', 2) + "  " +
                       QString::number(p.position.y, 'f', 2) + "  " + QString::number(p.position.z, 'f', 2);
        for (int i = 0; i < p.componentCount; ++i)
            if (host->monitorComponentChecked(p.kind, i))
                line += "  " + zlMonitorComponentDescription(p.kind, i) + " = " +
                        QString::number(p.values[static_cast<std::size_t>(i)], 'e', 6);
        line += "\r\n";
        text += line.toLatin1();
    }
    return zlWriteWholeFile(fileName, text);
}

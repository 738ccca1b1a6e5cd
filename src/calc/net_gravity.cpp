// Gravity of the nets: a net's gravity matrices, the gravity loads of its primal problem and
// the gravity lists that give every net its matrices.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/gravity_matrix.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

int zlCalcNet::readGravityMatrices(const std::shared_ptr<zlProjectFolder>& folder, int first, int end,
                                   const QStringList& list)
{
    const zlNetScene* owner = scene;
    const auto partIndexOf = [owner](const QString& name) {
        const zlPartGroup* group = owner ? owner->groupByName(name) : nullptr;
        return group && group->kind == zlGROUP_PART ? group->index : -1;
    };
    return zlReadGravityMatrixFiles(folder, first, end, list, partIndexOf, gravityMatrices);
}

int zlCalcNet::applyGravityLoads(zlQuadraticProblem& primal, float factor)
{
    std::vector<double>& loads = primal.linearTerm;
    // Every node is looked up first: a node without values changes no load.
    const QVector<zlNetNode> nodes = computationNodes();
    std::vector<QVector<float>> found(static_cast<std::size_t>(nodes.size()));
    std::size_t end = 0;
    for (int n = 0; n < nodes.size(); ++n) {
        QVector<float>& values = found[static_cast<std::size_t>(n)];
        const bool has = gravityValues(nodes[n].partIndex, nodes[n].id + 1, values) && !values.isEmpty();
        if (!has || end + static_cast<std::size_t>(values.size()) > loads.size()) {
            const QString what =
                has ? QStringLiteral("Error: gravity forces pass the end of the loads for node = ")
                    : QStringLiteral("Error: could not find gravity forces for node = ");
            zlProgramLog().writeLine(what + QString::number(nodes[n].id + 1) + "\r\n");
            return zlLoadNodeNotFound;
        }
        end += static_cast<std::size_t>(values.size());
    }
    std::size_t i = 0;
    for (const QVector<float>& values : found) {
        loads[i] = loads[i] - static_cast<double>(factor * values[0]);
        ++i;
        for (int k = 1; k < values.size(); ++k, ++i)
            loads[i] = values[k];
    }
    return 0;
}

zlV3d zlNetScene::loadGravityFiles(const std::shared_ptr<zlProjectFolder>& folder, const QString& listName)
{
    zlGravityTarget target;
    target.netCount = netCount();
    target.movablePartCount = partCount();
    target.readNet = [this, &folder](int net, const QStringList& files) {
        zlCalcNet* n =
            net == 0 ? netSet->baseNet.get() : netSet->nets[static_cast<std::size_t>(net) - 1].get();
        return n ? n->readGravityMatrices(folder, 0, files.size(), files) : 1;
    };
    return zlLoadGravityList(folder, listName, target);
}

// Gravity of the nets: a net's gravity matrices, the gravity loads of its primal problem and
// the gravity lists that give every net its matrices.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/gravity_matrix.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <functional>

// Gives nets their gravity matrices and puts gravity into the linear term of the primal problem.
// The two loadGravityFiles overloads differ in how a listed name becomes an input: through the
// scene's targetOf, or from the chosen list file. Both pass through loadGravityList, whose
// callback lets each net read its files with readGravityMatrices. applyGravityLoads is a separate
// step that looks up the values of each computation node.
std::vector<zlInputTarget> zlProjectInputs(const zlNetScene& scene, const QStringList& names)
{
    std::vector<zlInputTarget> files;
    files.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        files.push_back(scene.targetOf(name));
    return files;
}

int zlCalcNet::readGravityMatrices(const std::vector<zlInputTarget>& list, int first, int end)
{
    const zlNetScene* owner = scene;
    const auto partIndexOf = [owner](const QString& name) {
        const zlPartGroup* group = owner ? owner->groupByName(name) : nullptr;
        // An unknown name, a group that is not a part and a net without a scene all give -1.
        return group && group->kind == zlGROUP_PART ? group->index : -1;
    };
    return zlReadGravityMatrixFiles(list, first, end, partIndexOf, gravityMatrices);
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
        // Values are looked up by id + 1, the same number the log shows.
        const bool has = gravityValues(nodes[n].partIndex, nodes[n].id + 1, values) && !values.isEmpty();
        // end is the length of the blocks accepted so far: two nodes with 4 values each need at
        // least 8 loads. Entries beyond the last block stay as they are.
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
        // The first value of a block is scaled and subtracted from the load already there, while
        // the others replace their entries unscaled. Loads 10 and 7 with factor 2 and values 3 and
        // 5 become 4 and 5. A second call would subtract the first value again.
        loads[i] = loads[i] - static_cast<double>(factor * values[0]);
        ++i;
        for (int k = 1; k < values.size(); ++k, ++i)
            loads[i] = values[k];
    }
    return 0;
}

namespace
{
// The gravity of the list, whose files input reaches by the names it gives.
zlV3d loadGravityList(zlNetScene& scene, const zlInputTarget& list,
                      const std::function<zlInputTarget(const QString&)>& input)
{
    zlGravityTarget target;
    target.netCount = scene.netCount();
    target.movablePartCount = scene.partCount();
    zlCalcNetSet* nets = scene.netSet.get();
    // The callback holds input by reference, so it must not be kept beyond this call.
    target.readNet = [nets, &input](int net, const QStringList& names) {
        // Net 0 is the base net and net n from 1 on is nets[n - 1]. A null entry reports 1 without
        // reading.
        zlCalcNet* n = net == 0 ? nets->baseNet.get() : nets->nets[static_cast<std::size_t>(net) - 1].get();
        std::vector<zlInputTarget> files;
        for (const QString& name : names)
            files.push_back(input(name));
        return n ? n->readGravityMatrices(files, 0, names.size()) : 1;
    };
    return zlLoadGravityList(list, target);
}
} // namespace

zlV3d zlNetScene::loadGravityFiles(const QString& listName)
{
    const auto input = [this](const QString& name) { return targetOf(name); };
    return loadGravityList(*this, input(listName), input);
}

zlV3d zlNetScene::loadGravityFiles(const zlChosenPath& list)
{
    const zlFileTarget file = list;
    return loadGravityList(*this, file,
                           [&file](const QString& name) { return zlFileTargetLike(file, name); });
}

// Loads and initial gaps of a net's problem.
#include "calc/problem_loads.h"

#include "calc/calc_net.h"
#include "calc/contact_constraints.h"
#include "foundation/force_unit.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

// Fills the load and gap vectors of an existing primal problem without resizing either. Loads are
// fixture forces projected onto each computation node's own axes, gaps come from the contact pairs
// collected for the net. Both are written in sequence from entry 0, so the order of nodes and
// pairs decides which entry a value lands in.
void zlFillLoads(const zlCalcNet& net, zlQuadraticProblem& primal, bool use3D)
{
    const QVector<zlNetNode> nodes = net.computationNodes();
    std::vector<double>& loads = primal.linearTerm;
    size_t k = 0;
    auto put = [&](float value) {
        if (k < loads.size())
            loads[k] = static_cast<double>(value);
        ++k;
    };
    for (const zlNetNode& node : nodes) {
        const zlV3d& f = node.fixtureForce;
        const zlV3d& n = node.normal;
        put(zlNewtonsPerDaN * f.dot(n));
        // Entries have no fixed stride: with use3D, a 2D node followed by a 3D one fills entry 0,
        // then 1 to 3.
        if (node.is3D && use3D) {
            const zlV3d& t = node.tangent;
            put(zlNewtonsPerDaN * f.dot(t));
            put(zlNewtonsPerDaN * f.dot(n.cross(t)));
        }
    }
}

bool zlFillInitialGaps(const zlNetScene& scene, const zlCalcNet& net, zlQuadraticProblem& primal,
                       zlSearchForm form)
{
    const zlContactPairs collected = zlCollectContactPairs(scene, net, form);
    // The shorter side sets the count: 5 gap entries and 3 pairs leave entries 3 and 4 as they
    // were.
    const size_t count = std::min(primal.gaps.size(), static_cast<size_t>(collected.size()));
    for (size_t k = 0; k < count; ++k)
        primal.gaps[k] =
            static_cast<double>(-static_cast<float>(collected.initialGaps.at(static_cast<int>(k))));
    return true;
}

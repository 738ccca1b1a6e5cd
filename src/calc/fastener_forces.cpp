// Forces in fasteners (the gap at each fastened hole pulled down to a required value), nodal
// contact forces under the same requirement on every gap, and the contact pressure from them.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/computation_driver.h"
#include "calc/compute_seam.h"
#include "calc/contact_constraints.h"
#include "calc/fixture_terms.h"
#include "calc/solver_choice.h"
#include "foundation/force_unit.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "scene/fastener_hole_link.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/solve_road.h"
#include "solvers/solver_status.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
// Computes fastener and contact forces by solving the net's quadratic problem again with
// constraints appended behind the primal's own, then reading the multipliers of the appended rows.
// Fastened interfaces, or the contact pairs for nodal forces, supply those rows with negated gaps;
// one shared step picks the primal, relative or dual form and reports through the status of the
// problem it returns. Initial gaps and, in 3D, tangential bounds must be in the primal before its
// lists are copied. Multipliers are found by append order, so building the lists and reading the
// result must change together.
const zlQuadraticProblem& noDual()
{
    static const zlQuadraticProblem none;
    return none;
}

// The problem the scene's options choose, solved over the extended lists with `added`
// constraints beyond the primal's; null when the options name no problem the net has. A solve
// that fails leaves its status in the returned problem.
zlQuadraticProblem* solveExtended(zlNetScene& scene, zlQuadraticProblem& p, zlQuadraticProblem* dual,
                                  zlQuadraticProblem* rel, int added, const std::vector<zlIndexPair>& pairs,
                                  const std::vector<double>& values, int tangentialAdded, bool label3D,
                                  bool solve)
{
    // Clears the caller's own problem, before any return, so that the constraints alone drive the
    // solve; the dual branch also derives its linear terms from this zeroed vector.
    std::fill(p.linearTerm.begin(), p.linearTerm.end(), 0.0);
    if (scene.problemType != zlPRIMAL && scene.problemType != zlDUAL)
        return nullptr;
    // The extended solve takes the dual by reference, so a net without one passes a shared empty
    // problem instead of dereferencing null.
    const zlQuadraticProblem& d = dual ? *dual : noDual();
    const zlSolverChoice choice = zlSolverChoice::ofScene(scene);
    const zlSolveForm form = zlFormOf(choice);
    const zlSolvePlan plan = zlPlanSolve(form, scene.solverMethod, label3D, zlSolveKind::forces, p, dual);
    const int method = plan.method;
    // The plan may replace the scene's method. The note is written for a real solve only, since a
    // call that just rereads earlier forces runs no method at all.
    if (solve && method != scene.solverMethod && form != zlSolveForm::dual)
        zlProgramLog().writeLine(QStringLiteral("Forces: method %1 cannot solve the extended problem; "
                                                "the active-set method is used")
                                     .arg(scene.solverMethod));
    // On the range-space road the factors are neither read nor rotated, and the relative
    // problem's own matrices are not needed.
    if (plan.road == zlSolveRoad::rangeSpace) {
        zlQuadraticProblem* t = form == zlSolveForm::relative ? rel : &p;
        // A missing relative problem is not answered here: control falls through to the relative
        // branch below, which returns null.
        if (t) {
            if (t != &p)
                std::fill(t->linearTerm.begin(), t->linearTerm.end(), 0.0);
            if (solve) {
                // The status is reset before the solve because callers judge success by it alone;
                // a failure left from an earlier run would otherwise be reported again.
                t->status = zlStatusOk;
                zlSolveAsmExtendedRangeSpace(*t, p, *dual, added, pairs, values, label3D);
            }
            // Returned even when nothing was solved, so that the caller can read the multipliers
            // the problem already holds.
            return t;
        }
    }
    if (form == zlSolveForm::primal) {
        if (solve) {
            p.status = zlStatusOk;
            if (plan.workMatrices)
                p.loadOrMakeWorkMatrices();
            // In the primal form the problem is its own primal, so the same pairs and the same
            // values serve for both lists.
            zlQuadraticProblem::solveAsmExtended(p, p, d, added, pairs, pairs, values, values, method,
                                                 label3D);
        }
        return &p;
    }
    if (form == zlSolveForm::relative) {
        if (!rel)
            return nullptr;
        std::fill(rel->linearTerm.begin(), rel->linearTerm.end(), 0.0);
        if (solve) {
            rel->status = zlStatusOk;
            if (plan.derivedMatrices && !scene.calculation->loadDerivedMatrices(*rel)) {
                // The problem is returned with a status rather than as null, so the report names
                // the missing matrices and not a missing problem form.
                rel->status = zlStatusAsmNoWorkMatrices;
                return rel;
            }
            if (plan.workMatrices)
                rel->loadOrMakeWorkMatrices();
            // The relative problem gets a pair map built for the primal's rows plus the added
            // ones, while the plain pairs are passed beside it.
            const std::vector<zlIndexPair> map = zlReversePairMap(p.cnum, added + tangentialAdded, pairs);
            zlQuadraticProblem::solveAsmExtended(*rel, p, d, added, map, pairs, values, values, method,
                                                 label3D);
        }
        return rel;
    }
    if (form == zlSolveForm::dual) {
        if (!dual)
            return nullptr;
        if (solve) {
            dual->status = zlStatusOk;
            if (plan.derivedMatrices && !scene.calculation->loadDerivedMatrices(*dual)) {
                dual->status = zlStatusAsmNoWorkMatrices;
                return dual;
            }
            // Reads the primal's gaps, so initial gaps and tangential bounds must have been
            // written to the primal before this point.
            dual->prepareLinearTerms(p.linearTerm, p.gaps);
            // The dual's own pairs cover the primal's constraints only; the added rows follow,
            // each as the reverse of the row it reverses.
            std::vector<zlIndexPair> ownPairs;
            std::vector<double> ownGaps;
            zlDualLists(p.cnum, added + tangentialAdded, pairs, *dual, ownPairs, ownGaps);
            zlQuadraticProblem::solveAsmExtended(*dual, p, *dual, added, ownPairs, pairs, ownGaps, values,
                                                 method, label3D);
        }
        return dual;
    }
    return nullptr;
}

// The log line and warning of forces that could not be computed; `solved` is the problem the
// options chose (null when the net has none).
void reportForcesFailure(const QString& what, int netIndex, const zlQuadraticProblem* solved)
{
    // A null problem has no status to read; the texts below then speak of the missing form
    // instead.
    const int status = solved ? solved->status : zlStatusInputError;
    QString line = QStringLiteral("%1 of net %2 were not computed: ").arg(what).arg(netIndex);
    line +=
        solved ? QStringLiteral("the solve failed with status %1: ").arg(status) + zlSolveStatusReason(status)
               : QStringLiteral("the chosen problem form is missing");
    zlProgramLog().writeLine(line);
    const QString text = solved ? what + QStringLiteral(" were not computed. ") + zlSolveStatusMessage(status)
                                : what + QStringLiteral(" were not computed. The net has no problem of "
                                                        "the chosen form.");
    // The log and this short text use the status reason, the warning shown uses the longer status
    // message; without a problem both texts are the same.
    const QString why =
        solved ? what + QStringLiteral(" were not computed: ") + zlSolveStatusReason(status) : text;
    zlTellSolveFailure(zlMESSAGE_WARNING, QStringLiteral("Warning"), text, why);
}

// Reads one multiplier; an index outside the vector gives 0, so a solve that produced no added
// rows reads as no force.
double multiplierAt(const zlQuadraticProblem& t, int k)
{
    return k >= 0 && k < static_cast<int>(t.forces.size()) ? t.forces[static_cast<size_t>(k)] : 0.0;
}
} // namespace

// Walks the holes that carry a fastener and, for each neighbouring pair of parts in the stack,
// finds the primal constraint at that place. For interface m the outputs run in parallel when
// count starts at 0: nodes at 2m and 2m+1 of the returned list, its bound in values[m], its scene
// hole in holeNumbers[m], and m itself in one diameter group. A fixture through three parts gives
// at most two interfaces.
QVector<int> zlCalculation::fastenerNodes(int netIndex, int& count, std::vector<double>& values,
                                          QVector<zlFastenerHoleLink>& links, float delta,
                                          std::vector<int>& holeNumbers, bool oneDofPerNode)
{
    QVector<int> recorded;
    zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    // The same flag selects the primal and the node list; with different flags the positions below
    // would not match the numbers in the pairs.
    const bool perDof = scene && scene->problem3D && !oneDofPerNode;
    zlQuadraticProblem* p = primalOf(netIndex, perDof);
    if (!net || !p)
        return recorded;
    const QVector<int> computation = net->computationNodeIndices(perDof);
    std::unordered_map<int, int> position;
    // Runs backwards so that the first occurrence wins: a node listed at positions 2 and 9 ends up
    // at 2.
    for (int i = computation.size() - 1; i >= 0; --i)
        position[computation[i]] = i;
    const int constraintCount = std::min<int>(p->cnum, static_cast<int>(p->pairs.size()));
    std::unordered_map<int, int> byFirst, bySecond;
    // Backwards again, so a position used by several constraints maps to the lowest one. Pairs
    // past cnum are not indexed.
    for (int k = constraintCount - 1; k >= 0; --k) {
        byFirst[p->pairs[k].first] = k;
        bySecond[p->pairs[k].second] = k;
    }
    auto positionOf = [&](int node) {
        const auto it = position.find(node);
        return it == position.end() ? -1 : it->second;
    };
    auto missingNodes = [&] {
        const QString text =
            QStringLiteral("Not enough net nodes, cannot find nodes for all installed fasteners");
        zlTellSolveFailure(zlMESSAGE_INFO, QStringLiteral("Calculate forces error"), text, text);
    };

    int fastener = 0;
    size_t k = 0;
    for (int i = 0; i < scene->holes.size(); ++i) {
        const zlHoleTerm* hole = scene->holes[i];
        const zlThroughConnectionTerm* fixture = hole ? hole->perforationStructure : nullptr;
        if (!fixture || fixture->type != 1)
            continue;
        // A hole without a usable record for this net gets a default complex node, so the node
        // checks below decide instead of an out-of-range read.
        const int record = netIndex < hole->netComplexNodes.size() ? hole->netComplexNodes[netIndex] : -1;
        const zlComplexNode complex = record >= 0 && record < scene->complexNodes.size()
                                          ? scene->complexNodes.at(record)
                                          : zlComplexNode();
        for (int c = 0; c + 1 < fixture->partIndices.size(); ++c) {
            const int g = complex.nodeAt(c), f = complex.nodeAt(c + 1);
            // With no fixed parts a missing node cannot be explained by a part without freedom, so
            // the search ends with the pairs gathered so far. With fixed parts the other side may
            // still identify the constraint.
            if ((g < 0 || f < 0) && scene->fixedParts.isEmpty()) {
                missingNodes();
                return recorded;
            }
            int e = g < 0 ? -1 : positionOf(g);
            int d = f < 0 ? -1 : positionOf(f);
            int constraint = -1;
            if (e >= 0) {
                const auto it = byFirst.find(e);
                if (it == byFirst.end())
                    continue;
                constraint = it->second;
                // The partner is taken from the constraint and not from f, because the bound below
                // uses the gap of exactly this constraint.
                d = p->pairs[constraint].second;
            } else if (d >= 0) {
                const auto it = bySecond.find(d);
                if (it == bySecond.end())
                    continue;
                constraint = it->second;
                e = p->pairs[constraint].first;
            } else {
                if (scene->fixedParts.isEmpty()) {
                    missingNodes();
                    return recorded;
                }
                continue; // both nodes lack a degree of freedom: no constraint to reverse
            }
            int link = -1;
            for (int l = 0; l < links.size(); ++l)
                if (std::fabs(links[l].diameter - hole->size) < 1e-25) {
                    link = l;
                    break;
                }
            if (link < 0) {
                zlFastenerHoleLink added;
                added.diameter = hole->size;
                added.fastenerName = fixture->name;
                links.append(added);
                link = links.size() - 1;
            }
            // Stores the running interface number, not the scene's hole index. A three-part
            // fixture in hole 4 may add interfaces 0 and 1, both with holeNumbers entry 4.
            links[link].holeIndices.append(fastener);
            if (holeNumbers.size() <= k)
                holeNumbers.resize(k + 1);
            holeNumbers[k++] = i;
            // The order of the two nodes sets the sign of the added row: swapped against the
            // constraint for relativeKind 0, kept as it stands otherwise.
            if (p->relativeKind == 0)
                recorded << d << e;
            else
                recorded << e << d;
            if (values.size() <= static_cast<size_t>(std::max(count, 0)))
                values.resize(static_cast<size_t>(std::max(count, 0)) + 1);
            // The bound is the negated gap less delta: a gap of 1.5 with delta 0.25 gives -1.75.
            values[static_cast<size_t>(std::max(count, 0))] =
                -p->gaps[static_cast<size_t>(constraint)] - delta;
            ++count;
            ++fastener;
        }
    }
    return recorded;
}

// Solves with one extra row per fastened interface and returns, for each hole diameter, the
// largest force found. On the way it also stores the largest force of each hole in the net and
// adds the run to the hole statistics; a failed run leaves both untouched.
QVector<QPair<float, float>> zlCalculation::calculateForces(int netIndex, float delta)
{
    QVector<QPair<float, float>> result;
    if (!scene)
        return result;
    loadInitialGaps(netIndex);
    int capacity = 0;
    // One place per interface, so a hole through three parts counts 2. This is only a starting
    // size, as fastenerNodes grows both vectors when needed.
    for (const zlHoleTerm* hole : scene->holes)
        capacity += std::max(0, static_cast<int>(hole->partIndices.size()) - 1);
    std::vector<double> values(static_cast<size_t>(capacity), 0.0);
    std::vector<int> holeNumbers(static_cast<size_t>(capacity), 0);
    const bool use3D = scene->problem3D;
    zlQuadraticProblem* p = primalOf(netIndex, use3D);
    if (!p) {
        zlNoteSolveFailure(QStringLiteral("the net has no problem of the chosen form"));
        return result;
    }
    zlQuadraticProblem* dual = dualOf(netIndex, use3D);
    zlQuadraticProblem* rel = relativeOf(netIndex, use3D);
    int t = 0;
    if (use3D) {
        t = p->tangentialCount;
        setTangentialBounds(netIndex, 2 * t, p->gaps, scene->tangentialGap);
    }
    int count = 0;
    QVector<zlFastenerHoleLink> links;
    // What an earlier solve noted is not this one's failure.
    zlTakeSolveFailure();
    const QVector<int> recorded = fastenerNodes(netIndex, count, values, links, delta, holeNumbers);
    const int n = recorded.size() / 2;
    if (n == 0) {
        // Unless the nodes were found missing (and that was told), no fastener takes a force.
        const QString told = zlTakeSolveFailure();
        zlNoteSolveFailure(told.isEmpty() ? QStringLiteral("no fastener installed in a hole takes a force")
                                          : told);
        return result;
    }

    // The copy takes the cnum rows and the t tangential rows behind them, limited to what both
    // lists really hold.
    const int base = std::min<int>(t + p->cnum, static_cast<int>(std::min(p->pairs.size(), p->gaps.size())));
    std::vector<zlIndexPair> pairs(p->pairs.begin(), p->pairs.begin() + base);
    std::vector<double> gaps(p->gaps.begin(), p->gaps.begin() + base);
    // Appended in interface order, which is what lets row cnum + t + m be read back as interface
    // m.
    for (int m = 0; m < n; ++m) {
        pairs.push_back({recorded[2 * m], recorded[2 * m + 1]});
        gaps.push_back(values[static_cast<size_t>(m)]);
    }
    // The t tangential rows lie beyond cnum, so they count as added rows together with the n
    // fastener rows.
    zlQuadraticProblem* solved = solveExtended(*scene, *p, dual, rel, n + t, pairs, gaps, 0, use3D, true);
    // A failed solve gives no forces, and the run does not count in the statistics.
    if (!solved || solved->status != zlStatusOk) {
        reportForcesFailure(QStringLiteral("The forces in fasteners"), netIndex, solved);
        return result;
    }

    for (const zlFastenerHoleLink& link : links)
        result.append(qMakePair(link.diameter, 0.0f));
    // Resizes to the current holes and zeroes them, so a hole without a fastener reads 0 and the
    // maximum below starts from 0.
    scene->netByIndex(netIndex)->holeForces.fill(0.0f, scene->holes.size());
    zlCalcNet& net = *scene->netByIndex(netIndex);
    for (int m = 0; m < n; ++m) {
        // Converted to daN and rounded to a whole number: a multiplier of 1234 N becomes 123.
        const float q =
            std::round(static_cast<float>(multiplierAt(*solved, solved->cnum + t + m) / zlNewtonsPerDaN));
        const int hole = holeNumbers[static_cast<size_t>(m)];
        // Several interfaces can share a hole; the hole keeps the largest of them, and a negative
        // value never replaces the initial 0.
        if (q > net.holeForces[hole])
            net.holeForces[hole] = q;
        if (q >= 0)
            for (int l = 0; l < links.size(); ++l)
                if (links[l].holeIndices.contains(m)) {
                    if (q >= result[l].second)
                        result[l] = qMakePair(links[l].diameter, q);
                    break;
                }
    }
    net.addHoleForceRun(scene->holes.size());
    return result;
}

// Adds the current hole forces to the running sums, maxima and run counts. Each hole counts the
// run even when its force is 0, so a mean taken from sum and count includes unloaded runs; holes
// added later start at 0 with fewer runs.
void zlCalcNet::addHoleForceRun(int holes)
{
    if (holeForceSums.size() < holes)
        holeForceSums.resize(holes);
    if (holeForceMaxima.size() < holes)
        holeForceMaxima.resize(holes);
    if (holeForceRuns.size() < holes)
        holeForceRuns.resize(holes);
    for (int i = 0; i < holes; ++i) {
        holeForceSums[i] += holeForces.value(i);
        holeForceRuns[i] += 1;
        holeForceMaxima[i] = std::max(holeForceMaxima[i], holeForces.value(i));
    }
}

// Gives one entry per computation node, in their order: part index and contact force. A delta of
// exactly -1 means that nothing is solved and the multipliers of an earlier solve are read.
void zlCalculation::nodalForces(QVector<QPair<float, float>>& result, int netIndex, float delta)
{
    result.clear();
    if (!scene || !scene->netByIndex(netIndex))
        return;
    loadInitialGaps(netIndex);
    const bool use3D = scene->problem3D;
    zlQuadraticProblem* p = primalOf(netIndex, use3D);
    // The one-degree-per-node primal is needed beside the solved one because its pairs hold node
    // positions, which index the force vector directly.
    zlQuadraticProblem* plain = primalOf(netIndex, false);
    zlCalcNet& net = *scene->netByIndex(netIndex);
    const QVector<int> computation = net.computationNodeIndices(false);
    std::vector<double> force(static_cast<size_t>(computation.size()), 0.0);
    if (p && plain) {
        zlQuadraticProblem* dual = dualOf(netIndex, use3D);
        zlQuadraticProblem* rel = relativeOf(netIndex, use3D);
        int a = 0;
        if (use3D) {
            a = p->tangentialCount;
            setTangentialBounds(netIndex, 2 * a, p->gaps, scene->tangentialGap);
        }
        const int c = p->cnum;
        const int base = std::min<int>(c + a, static_cast<int>(std::min(p->pairs.size(), p->gaps.size())));
        std::vector<zlIndexPair> pairs(p->pairs.begin(), p->pairs.begin() + base);
        std::vector<double> gaps(p->gaps.begin(), p->gaps.begin() + base);
        // The last a of the cnum rows get no twin. With c = 10 and a = 2 the copied part has 12
        // rows and 8 twins follow at 12 to 19, so a + 8 = c rows are added, the number passed to
        // the solve.
        for (int j = 0; j < c - a && j < base; ++j) {
            pairs.push_back({p->pairs[j].second, p->pairs[j].first});
            gaps.push_back(-p->gaps[j] - delta);
        }
        const bool solve = delta != -1.0f;
        zlQuadraticProblem* solved = solveExtended(*scene, *p, dual, rel, c, pairs, gaps, 0, false, solve);
        if (!solved || (solve && solved->status != zlStatusOk)) {
            reportForcesFailure(QStringLiteral("The nodal contact forces"), netIndex, solved);
            // The result stays empty here, unlike the case of a missing primal, which yields zeros
            // for the nodes.
            return;
        }
        const int twins = std::min<int>(c - a, static_cast<int>(plain->pairs.size()));
        for (int i = 0; i < twins; ++i) {
            // Fewer multipliers than twins (a solve without them) read as 0.
            const double lambda = std::max(0.0, multiplierAt(*solved, c + a + i));
            // Both nodes of the pair get the same force. It is assigned and not summed, so a node
            // in several pairs keeps the value of the last one.
            for (int node : {plain->pairs[i].first, plain->pairs[i].second})
                if (node >= 0 && node < static_cast<int>(force.size()))
                    force[static_cast<size_t>(node)] = lambda;
        }
    }
    for (int k = 0; k < computation.size(); ++k)
        result.append(qMakePair(static_cast<float>(scene->node(computation[k]).partIndex),
                                static_cast<float>(force[static_cast<size_t>(k)])));
}

void zlCalculation::calculatePressure(int netIndex)
{
    if (!scene || !scene->netByIndex(netIndex))
        return;
    const QVector<int> computation = scene->netByIndex(netIndex)->computationNodeIndices(false);
    QVector<QPair<float, float>> forces;
    // With delta 0 this is a real solve, not a reading of earlier multipliers.
    nodalForces(forces, netIndex, 0.0f);
    // The entries follow the order of the computation nodes, so index i means the same node in
    // both lists; after a failed solve the list is empty and no node changes.
    for (int i = 0; i < forces.size() && i < computation.size(); ++i) {
        zlNetNode n = scene->node(computation[i]);
        n.scalarValue =
            static_cast<float>(static_cast<double>(forces[i].second) / n.netAreas.value(netIndex, 0.0));
        scene->setNode(computation[i], n);
    }
}

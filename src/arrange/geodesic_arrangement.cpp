// Geodesic positioning: a force field over the active net, hole weights from the nearest
// holes, geodesic distances between the holes' vertices and the weighted max-min order whose
// first holes receive their default fasteners.
#include "arrange/geodesic_arrangement.h"
#include "arrange/arrange_options.h"
#include "arrange/arrange_progress.h"
#include "arrange/geodesic_order.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "calc/net_distance.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"

#include <QElapsedTimer>

#include <cmath>

namespace
{

// Places new fasteners by computing nodal forces on the active net, gathering them into one weight
// per hole and ordering the holes by the greatest minimum weighted geodesic distance to those
// already placed. arrangeGeodesic drives the run: it asks for a and p, gets the force field from
// one calculation or a whole cloud, selects the forces of one part, binds the holes to net
// vertices and hands a distance callback to zlGeodesicOrder. Failures come back as result codes,
// and fasteners go in only once the full order and the needed library entries are known.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// elapsed() counts whole milliseconds, so 1250 is logged as 1.25.
double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.elapsed()) / 1000.0;
}

} // namespace

QString zlGeodesicNumber(double v)
{
    return g6(v);
}

void zlLogGeodesicStart(const zlArrangeOptions& options)
{
    arrangeLog(QStringLiteral("\r\n\r\n---- Arrange fasteners by number ==> ") +
               QStringLiteral("\r\n  number of valid holes  = ") + QString::number(options.holes.size()) +
               QStringLiteral("\r\n  number of new elements = ") + QString::number(options.newCount) +
               QStringLiteral("\r\n"));
}

// The values are written straight into a and p, so after a cancel they may already be changed and
// the caller must stop, as arrangeGeodesic does.
bool zlAskGeodesicParameters(double& a, int& p)
{
    zlHost* host = zlCurrentHost();
    bool ok = false;
    a = host->getDouble(QStringLiteral("Forces calculation"), QStringLiteral("distance * (force)^a, a ="),
                        1.0, 0.0, 10.0, 5, &ok);
    if (!ok)
        return false;
    p = host->getInt(QStringLiteral("Forces calculation"), QStringLiteral("lp-norm, p = "), 3, 0, 100, &ok);
    return ok;
}

// Takes the start position that belongs to the lowest valid part index. With part indices 3, 1, 2
// the second position is used; a repeated index keeps its first position. False is returned only
// when the hole has no term.
bool zlNetScene::holeLocation(int h, zlV3d& location) const
{
    const zlHoleTerm* term = hole(h);
    if (!term)
        return false;
    int best = -1;
    // The two lists are read in parallel, so the shorter one bounds the loop.
    for (int k = 0; k < term->partIndices.size() && k < term->startPositions.size(); ++k) {
        const int part = term->partIndices.at(k);
        if (part >= 0 && part < groups.size() && (best < 0 || part < term->partIndices.at(best)))
            best = k;
    }
    // A hole without part positions is located at its pivot.
    location = best >= 0 ? term->startPositions.at(best) : term->pivotPosition;
    return true;
}

// Adds each selected force to the hole nearest to its node. The weights are added to and not reset
// here, so the caller must pass them zeroed. An entry j of selected indexes both the net's
// computation nodes and forces, which therefore have to be in the same order.
void zlNetScene::assignForcesToHoles(const QVector<QPair<float, float>>& forces, std::vector<double>& weights,
                                     const std::vector<int>& selected,
                                     const std::vector<char>& excluded) const
{
    const zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;
    if (!net)
        return;
    const QVector<int> netNodes = net->computationNodeIndices(false);
    std::vector<zlV3d> points;
    std::vector<int> holeOf;
    // A hole without a location cannot take part in the nearest search. The first such hole
    // collects the forces only when no hole at all could be located.
    int firstUnlocated = -1;
    for (int h = 0; h < static_cast<int>(weights.size()); ++h) {
        // excluded may be shorter than weights, even empty; holes beyond its end count as not
        // excluded.
        if (h < static_cast<int>(excluded.size()) && excluded[static_cast<size_t>(h)])
            continue;
        zlV3d location;
        if (holeLocation(h, location)) {
            points.push_back(location);
            holeOf.push_back(h);
        } else if (firstUnlocated < 0) {
            firstUnlocated = h;
        }
    }
    std::vector<zlV3d> queries;
    std::vector<int> used;
    for (int j : selected)
        if (j >= 0 && j < netNodes.size()) {
            queries.push_back(node(netNodes.at(j)).position);
            used.push_back(j);
        }
    const std::vector<int> nearest = zlNearestPoints(points, queries);
    for (size_t i = 0; i < used.size(); ++i) {
        // nearest holds positions in points, which skips excluded and unlocated holes, so holeOf
        // leads back to the scene's hole index.
        const int h = nearest[i] >= 0 ? holeOf[static_cast<size_t>(nearest[i])] : firstUnlocated;
        if (h >= 0)
            weights[static_cast<size_t>(h)] += forces.at(used[i]).second;
    }
}

// Starts from zero weights, so earlier contents of weights are lost, and leaves the excluded holes
// out of the search so that their forces go to the nearest remaining hole.
void zlNetScene::assignForcesToHolesExcluding(const QVector<QPair<float, float>>& forces,
                                              std::vector<double>& weights, const std::vector<int>& selected,
                                              const std::vector<int>& excluded) const
{
    std::fill(weights.begin(), weights.end(), 0.0);
    std::vector<char> flags(weights.size(), 0);
    for (int h : excluded)
        if (h >= 0 && h < static_cast<int>(flags.size()))
            flags[static_cast<size_t>(h)] = 1;
    assignForcesToHoles(forces, weights, selected, flags);
    // The mark is set after the forces are summed. With a nonzero exponent a, zlGeodesicScore
    // turns a negative weight and a positive distance into a negative score, which the ordering
    // does not pick.
    for (size_t h = 0; h < flags.size(); ++h)
        if (flags[h])
            weights[h] = -1.0;
}

// Gives for each hole the index of the nearest record among the first count records. A count of 0,
// or one not below the number of records, means all of them: with 500 records, 200 searches the
// first 200 and 0 searches all 500.
std::vector<int> zlNetScene::holeVertices(const std::vector<zlNetDistanceRecord>& records, int count) const
{
    const int q =
        count > 0 && count < static_cast<int>(records.size()) ? count : static_cast<int>(records.size());
    std::vector<zlV3d> points;
    points.reserve(static_cast<size_t>(q));
    for (int i = 0; i < q; ++i) {
        const zlNetDistanceRecord& r = records[static_cast<size_t>(i)];
        points.emplace_back(r.x, r.y, r.z);
    }
    std::vector<zlV3d> locations;
    std::vector<int> holeOf;
    // A hole without a location keeps vertex 0, so -1 appears in the result only when there are no
    // records to search.
    std::vector<int> out(static_cast<size_t>(holes.size()), q > 0 ? 0 : -1);
    for (int h = 0; h < holes.size(); ++h) {
        zlV3d location;
        if (holeLocation(h, location)) {
            locations.push_back(location);
            holeOf.push_back(h);
        }
    }
    const std::vector<int> nearest = zlNearestPoints(points, locations);
    for (size_t i = 0; i < holeOf.size(); ++i)
        if (nearest[i] >= 0)
            out[static_cast<size_t>(holeOf[i])] = nearest[i];
    return out;
}

// Leaves in values the sum of the p-th powers over the samples, without the root, which
// zlComputeGeodesicForces takes afterwards. From p = 10 on it holds the plain maximum instead. The
// caller must pass values zeroed and parts at least as long as values.
bool zlNetScene::cloudNodalForces(const QStringList& samples, const QString& folder, float delta,
                                  std::vector<double>& values, std::vector<int>& parts, int p, int extraSteps)
{
    zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;
    if (!net || !calculation)
        return false;
    // The extra steps reserve part of the progress bar for the work after the forces: 6 samples
    // and 4 extra steps end this loop at 60 percent.
    const int total = samples.size() + extraSteps;
    arrangeProgressDone(0, static_cast<float>(total));
    for (int i = 0; i < samples.size(); ++i) {
        // Stop between two samples: the caller fails as on an unreadable cloud.
        if (!zlRunGoOn())
            return false;
        // The sample that cannot be read is named in the run's box.
        QString why;
        if (!zlReadCloudSample(*this, folder, samples.at(i), why)) {
            zlNoteCloudStop(zlCloudStopText(samples.at(i), i, samples.size(), false, why));
            return false;
        }
        QVector<QPair<float, float>> forces;
        computeSeam().nodalForces(*calculation, forces, net->index, delta);
        const size_t n = std::min(values.size(), static_cast<size_t>(forces.size()));
        for (size_t j = 0; j < n; ++j) {
            const double f = forces.at(static_cast<int>(j)).second;
            // The part number is overwritten by every sample, so the one from the last sample
            // remains.
            parts[j] = static_cast<int>(forces.at(static_cast<int>(j)).first);
            if (p < 10)
                values[j] += std::pow(f, p);
            else if (i == 0 || f > values[j])
                values[j] = f;
        }
        arrangeSetNumberProgress(total > 0 ? (i + 1) * 100 / total : 100);
    }
    return true;
}

int zlComputeGeodesicForces(zlNetScene& scene, const zlArrangeOptions& options, int p, int extraSteps,
                            QVector<QPair<float, float>>& forces, int& steps)
{
    zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    if (!net || !scene.calculation)
        return zlARRANGE_NO_DISTANCES;
    forces.clear();
    if (!options.useCloud) {
        // Without a cloud there is a single calculation, counted as one step of five, hence the 20
        // percent below.
        steps = 5;
        arrangeProgressDone(0, static_cast<float>(steps));
        scene.computeSeam().nodalForces(*scene.calculation, forces, net->index, options.criterion);
        arrangeSetNumberProgress(20);
        return 0;
    }
    const QStringList samples =
        zlGapSampleFiles(scene.ownFileTarget(options.cloudFolder), zlSAMPLES_ARRANGEMENT_FILES);
    if (samples.isEmpty()) {
        zlNoteCloudStop(zlEmptyCloudText(options.cloudFolder));
        return zlARRANGE_CLOUD_ERROR;
    }
    steps = samples.size() + extraSteps;
    // One slot per computation node, in the net's node order; the result list gets the same length
    // and order.
    const int count = net->computationNodeIndices(false).size();
    std::vector<double> values(static_cast<size_t>(count), 0.0);
    std::vector<int> parts(static_cast<size_t>(count), 0);
    const int power = p == 0 ? 1 : p; // no root of order 0: taken as the plain sum
    if (!scene.cloudNodalForces(samples, options.cloudFolder, options.criterion, values, parts, power,
                                extraSteps))
        return zlARRANGE_CLOUD_ERROR;
    for (int j = 0; j < count; ++j) {
        const double v = values[static_cast<size_t>(j)];
        // Completes the lp-norm begun in cloudNodalForces: forces 3 and 4 with p = 2 were summed
        // to 25 and give 5 here. From 10 on the value is already the maximum, 4 in this case.
        const double f = power < 10 ? std::pow(v, 1.0 / power) : v;
        forces.append({static_cast<float>(parts[static_cast<size_t>(j)]), static_cast<float>(f)});
    }
    return 0;
}

int zlGeodesicForceField(zlNetScene& scene, const zlArrangeOptions& options, double a, int p,
                         QVector<QPair<float, float>>& forces, int& steps, int& counter)
{
    arrangeLog(QStringLiteral("\r\n  Delta =  ") + g6(options.criterion));
    arrangeLog(QStringLiteral("\r\n  alfaPow =  ") + g6(a));
    arrangeLog(QStringLiteral("\r\n  Pow =  ") + QString::number(p));
    QElapsedTimer t0;
    t0.start();
    const int code = zlComputeGeodesicForces(scene, options, p, 4, forces, steps);
    if (code != 0)
        return code;
    // The 4 matches the extra steps passed above, so counter equals the number of samples. Both
    // numbers have to change together.
    counter = options.useCloud ? steps - 4 : 1;
    arrangeLog(QStringLiteral("\r\n Forces calculated, time = \r\n ") + g6(seconds(t0)));
    return 0;
}

int zlSelectGeodesicForces(const QVector<QPair<float, float>>& forces, std::vector<int>& selected)
{
    // A single force of part 0 is enough to choose part 0; part 1 is the fallback.
    int part = 1;
    for (const QPair<float, float>& f : forces)
        if (f.first == 0.0f) {
            part = 0;
            break;
        }
    selected.clear();
    // The flag is only logged. It also stays true when no force matches the part and selected ends
    // up empty.
    bool allZero = true;
    for (int j = 0; j < forces.size(); ++j)
        if (static_cast<int>(forces.at(j).first) == part) {
            selected.push_back(j);
            if (forces.at(j).second != 0.0f)
                allZero = false;
        }
    arrangeLog(QStringLiteral("\r\n allForcesEqualZero =  ") + QString::number(allZero ? 1 : 0));
    arrangeLog(QStringLiteral("\r\n forcesOfZeroPartNodes =  ") + QString::number(selected.size()));
    return part;
}

// Runs from checks and parameters through forces, weights and distances to the order, and changes
// the fasteners only in the last stage. Each failure before that returns its own code with nothing
// installed.
int zlNetScene::arrangeGeodesic(zlArrangeOptions& options)
{
    zlLogGeodesicStart(options);
    const int e = options.holes.size();
    const int n = options.newCount;
    if (e < n) {
        arrangeLog(QStringLiteral("\r\n ! Arrangement failed - too less empty positions "));
        return zlARRANGE_TOO_FEW_HOLES;
    }
    zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;
    const int nH = holes.size();
    std::vector<int> preinstalled;
    // Holes that already have a structure are placed ones: they open the order, and the new holes
    // are spaced away from them.
    for (int h = 0; h < nH; ++h)
        if (holes.at(h)->perforationStructure)
            preinstalled.push_back(h);
    const int nP = static_cast<int>(preinstalled.size());
    double a = 1.0;
    int p = 3;
    if (!zlAskGeodesicParameters(a, p))
        return zlARRANGE_CANCELLED;
    QVector<QPair<float, float>> forces;
    int steps = 5;
    int counter = 0;
    const int forceCode = zlGeodesicForceField(*this, options, a, p, forces, steps, counter);
    if (forceCode != 0)
        return forceCode;
    if (nH == 0)
        return zlARRANGE_NO_DISTANCES;
    QElapsedTimer t1;
    t1.start();

    std::vector<int> selected;
    const int forcePart = zlSelectGeodesicForces(forces, selected);
    std::vector<double> weights(static_cast<size_t>(nH), 0.0);
    assignForcesToHoles(forces, weights, selected);
    // Weighting counts as one more step. With 6 samples this is 7 of 10, so 70 percent; without a
    // cloud it is 2 of 5, so 40 percent.
    ++counter;
    arrangeSetNumberProgress(counter * 100 / steps);

    zlNetDistance tool(this);
    // The last argument follows the run: 1 for this first call, 0 for the rows of the ordering and
    // 2 for the closing call.
    std::vector<zlNetDistanceRecord> records = computeSeam().distancesFrom(tool, 0, forces, forcePart, 1);
    if (records.empty())
        return zlARRANGE_NO_DISTANCES;
    // The search is limited to as many leading records as part 0 has quad indices. Since records
    // is not empty, no hole gets -1 here.
    const std::vector<int> vtx = holeVertices(records, net->quadIndicesOfPart(0).size());
    // The first hole is the free one whose vertex has the greatest positive value; ties keep the
    // earlier hole, and hole 0 stays when no value is above zero.
    int first = 0;
    float bestValue = 0.0f;
    for (int h = 0; h < nH; ++h) {
        const int v = vtx[static_cast<size_t>(h)];
        if (holes.at(h)->perforationStructure || v < 0)
            continue;
        if (records[static_cast<size_t>(v)].value > bestValue) {
            bestValue = records[static_cast<size_t>(v)].value;
            first = h;
        }
    }
    // The ordering continues with the second pre-installed hole after first, so first has to be
    // the front of that list or the front hole would be missed.
    if (nP > 0)
        first = preinstalled.front();
    arrangeLog(QStringLiteral("\r\n Data preparation, time = \r\n ") + g6(seconds(t1)));
    QElapsedTimer t2;
    t2.start();

    // Fills r with the distances from hole h to all holes. It overwrites records but reads it
    // through vtx, which was found on the first records, so every run must deliver the vertices in
    // the same order.
    const zlGeodesicRowFn row = [&](int h, std::vector<float>& r) {
        const int start = vtx[static_cast<size_t>(h)];
        records = computeSeam().distancesFrom(tool, start, forces, forcePart, 0);
        if (records.empty())
            return false;
        for (size_t k = 0; k < r.size(); ++k) {
            const int v = vtx[k];
            r[k] = v >= 0 && v < static_cast<int>(records.size()) ? records[static_cast<size_t>(v)].distance
                                                                  : 0.0f;
        }
        return true;
    };
    const std::vector<int> order = zlGeodesicOrder(first, preinstalled, weights, a, row);
    // Made before the order is checked, so the closing call also runs when the ordering gave up.
    // Its records are not used.
    computeSeam().distancesFrom(tool, 0, forces, forcePart, 2);
    // zlGeodesicOrder returns an empty list when a row fails, so a differing size means that
    // distances were missing.
    if (static_cast<int>(order.size()) != nH)
        return zlARRANGE_NO_DISTANCES;
    arrangeLog(QStringLiteral("\r\n Optimization ended, time = \r\n ") + g6(seconds(t2)));
    QElapsedTimer t3;
    t3.start();
    arrangeSetNumberProgress(95);

    // Every default fastener is looked up before the first one goes in, so that a missing
    // entry leaves the stage as it was.
    const int count = std::min(nH, n + nP);
    // The leading part of the order covers the pre-installed holes and the new ones: with 20
    // holes, 3 pre-installed and 5 new, the first 8 are taken. entries[k] belongs to order[k].
    std::vector<const zlFixtureTerm*> entries;
    for (int k = 0; k < count; ++k) {
        const zlFixtureTerm* entry =
            fastenerLibrary.findByName(holes.at(order[static_cast<size_t>(k)])->defaultFastenerName());
        if (!entry)
            return zlARRANGE_NO_DEFAULT_FASTENER;
        entries.push_back(entry);
    }
    for (int k = 0; k < count; ++k)
        installFixtureInHole(*entries[static_cast<size_t>(k)], order[static_cast<size_t>(k)]);
    evaluateArrangement();
    arrangeLog(QStringLiteral("\r\n Patterns saving and memory clearence finished, time = \r\n ") +
               g6(seconds(t3)));
    arrangeLog(QStringLiteral("\r\n\r\n------------------------------------------------------ \r\n"));
    arrangeSetNumberProgress(100);
    return zlARRANGE_NUMBER_DONE;
}

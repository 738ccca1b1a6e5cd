// Tangential bounds and sliding at fastener holes.
#include "calc/tangential_bounds.h"

#include "calc/calc_net.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/force_unit.h"
#include "foundation/outside_path.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <cmath>

namespace
{

// Starting value of each tangential entry. The entries act as lower bounds, so a value this far
// down leaves a direction unrestricted, and a hole that gets no numbers of its own stays free.
constexpr double kNoBound = -1e300;

QString g3(double v)
{
    return QString::asprintf("%.3g", v);
}

// The hole's complex node in the net; -1 when it has none (a missing or negative entry).
int holeComplexNode(const zlHoleTerm& hole, const zlCalcNet& net)
{
    return hole.netComplexNodes.value(net.index, -1);
}

} // namespace

QString zlSetTangentialBounds(const zlNetScene& scene, const zlCalcNet& net, const zlStage* stage,
                              const zlQuadraticProblem* primal1D, const zlQuadraticProblem* primal3D, int n,
                              std::vector<double>& gaps, float defaultPlay)
{
    // A negative n gives an empty array, so put then drops whatever it is handed and the mapping
    // loop at the end does nothing.
    std::vector<double> work(static_cast<size_t>(n > 0 ? n : 0), kNoBound);
    QString report;
    int p = 0;
    auto put = [&](int i, double value) {
        if (i >= 0 && i < static_cast<int>(work.size()))
            work[static_cast<size_t>(i)] = value;
    };
    const float root2 = std::sqrt(2.0f);
    for (int j = 0; j < scene.holes.size(); ++j) {
        const zlHoleTerm* hole = scene.holes.at(j);
        if (!hole)
            continue;
        const int ci = holeComplexNode(*hole, net);
        const zlThroughConnectionTerm* fixture = hole->perforationStructure;
        if (!fixture || ci < 0 || ci >= scene.complexNodes.size()) {
            // A hole without a fixture or node still uses up its slots, four per pair of
            // neighbouring parts, or the entries of later holes would move. Three parts advance p
            // by 8.
            if (hole->partIndices.size() >= 2)
                p += 4 * (hole->partIndices.size() - 1);
            continue;
        }
        const auto* fixtureTerm = dynamic_cast<const zlFixtureTerm*>(fixture);
        const float diameter = fixtureTerm ? fixtureTerm->diameter : 0.0f;
        const float e = hole->shift.length();
        // Half side of a square whose corners lie at distance size - diameter from its centre, so
        // two independent bounds per axis stay inside the round play. A difference of 1 gives f of
        // about 0.707.
        float f = (hole->size - diameter) / root2;
        const zlNetNode& node = scene.node(scene.complexNodes.at(ci).nodeAt(0));
        const zlV3d t1 = node.tangent;
        // zlUpdateSlidingStates builds the same two axes; they must stay alike, because the shift1
        // and shift2 it records are used below along t1 and t2.
        const zlV3d t2 = node.normal.cross(node.tangent);
        float e1 = 0.0f;
        float e2 = 0.0f;
        // Without an eccentricity the default play replaces the measured one, and e1 and e2 stay
        // 0, which makes the bounds symmetric.
        if (e < 1e-25f) {
            f = defaultPlay / root2;
        } else {
            e1 = hole->shift.dot(t1);
            e2 = hole->shift.dot(t2);
        }
        report += QStringLiteral("HoleId: ") + QString::number(j) + QStringLiteral(" Ecc.: ") + g3(e) +
                  QStringLiteral(" DiamDiff: ") + g3(f * root2) + QStringLiteral(" EccT1.: ") + g3(e1) +
                  QStringLiteral(" EccT2.: ") + g3(e2) + QStringLiteral(" LimitsT1.: ") + g3(f - e1) +
                  QStringLiteral(" ") + g3(f + e1) + QStringLiteral(" LimitsT2.: ") + g3(f - e2) +
                  QStringLiteral(" ") + g3(f + e2) + QStringLiteral("\r\n");
        const bool bounded = (fixture->type == zlTermFastener && scene.fixFasteners) ||
                             (fixture->type == zlTermDrill && scene.fixDrills);
        const int interfaces = fixture->partIndices.size() - 1;
        if (bounded) {
            // With friction on but no record for the hole, the loop below still advances p and
            // leaves the entries at kNoBound.
            const zlHoleClearance* record = scene.friction && stage ? stage->findHoleClearance(j) : nullptr;
            for (int k = 0; k < interfaces; ++k, p += 4) {
                if (!scene.friction) {
                    // Each axis gets a forward entry and a twin for the opposite direction. With
                    // e1 = 0.1 and f = 0.25 they are -0.15 and -0.35, the negatives of the two
                    // limits in the report.
                    put(p, e1 - f);
                    put(p + 1, -e1 - f);
                    put(p + 2, e2 - f);
                    put(p + 3, -e2 - f);
                } else if (record) {
                    const double s1 = record->shift1;
                    const double s2 = record->shift2;
                    const double c = record->clearance;
                    // The pair adds up to -2c. A clearance of 0 leaves s1 and -s1, which holds the
                    // hole at its recorded shift.
                    put(p, s1 - c);
                    put(p + 1, -c - s1);
                    put(p + 2, s2 - c);
                    put(p + 3, -c - s2);
                }
            }
        } else if (interfaces >= 1) {
            // The guard matters for a fixture without parts, where interfaces is -1 and p would
            // step back.
            p += 4 * interfaces;
        }
    }
    if (primal1D && primal3D) {
        // The contact entries are copied up to the shortest of the three lengths; a negative count
        // is taken as 0.
        const size_t c =
            std::min({static_cast<size_t>(std::max(primal1D->cnum, 0)), primal1D->gaps.size(), gaps.size()});
        std::copy(primal1D->gaps.begin(), primal1D->gaps.begin() + static_cast<long>(c), gaps.begin());
        const int cc = primal3D->cnum;
        for (int k = 0; k < static_cast<int>(work.size()); ++k) {
            // Even entries (forward) fill the n/2 places before cnum, odd ones (twins) the places
            // from cnum on. With n = 8 and cnum = 20, k = 0, 2, 4, 6 go to 16 to 19 and k = 1, 3,
            // 5, 7 to 20 to 23.
            const int d = k % 2 == 0 ? cc - n / 2 + k / 2 : cc + (k - 1) / 2;
            if (d >= 0 && d < static_cast<int>(gaps.size()))
                gaps[static_cast<size_t>(d)] = work[static_cast<size_t>(k)];
        }
    }
    if (!report.isEmpty())
        zlWriteTextFile(report, zlOwnPath(QStringLiteral("holeShifts.txt")), true);
    return report;
}

// Updates the shift and clearance that zlSetTangentialBounds turns into bounds when friction is
// on, so a changed state takes effect when the bounds are next set. primal3D is tested for null
// and not read further.
bool zlUpdateSlidingStates(const zlNetScene& scene, const zlCalcNet& net, zlStage* stage,
                           const zlQuadraticProblem* primal3D)
{
    if (!primal3D || !stage)
        return false;
    bool changed = false;
    const QVector<int> partsOne{1};
    for (int j = 0; j < scene.holes.size(); ++j) {
        const zlHoleTerm* hole = scene.holes.at(j);
        if (!hole || !hole->perforationStructure || hole->perforationStructure->type != zlTermFastener)
            continue;
        const int ci = holeComplexNode(*hole, net);
        if (ci < 0 || ci >= scene.complexNodes.size())
            continue;
        zlHoleClearance* record = stage->findHoleClearance(j);
        if (!record)
            continue;
        const auto* fastener = dynamic_cast<const zlFixtureTerm*>(hole->perforationStructure);
        if (!fastener)
            continue;
        const bool before = record->sliding;
        const float c = hole->size - fastener->diameter;
        const zlComplexNode& complexNode = scene.complexNodes.at(ci);
        const zlNetNode& node = scene.node(complexNode.nodeAt(0));
        const zlV3d& nn = node.normal;
        const zlV3d t1 = node.tangent;
        const zlV3d t2 = nn.cross(node.tangent);
        const zlV3d f = nn * (zlNewtonsPerDaN * node.fixtureForce.dot(nn));
        const zlV3d& q0 = node.reactionForce;
        // Taking out the normal component leaves the tangential part of the reaction, which is
        // compared with the normal fixture force below.
        const zlV3d q = q0 - nn * q0.dot(nn);
        const zlV3d u = complexNode.pairVector(0, partsOne, scene.nodes.values());
        const float d1 = u.dot(t1);
        const float d2 = u.dot(t2);
        // Both components must stay clear of the play by more than 1e-5; touching it along one
        // axis is enough for the other branch.
        if (c > std::fabs(d1) + 1e-5f && c > std::fabs(d2) + 1e-5f) {
            // A sticking hole keeps the shift at which it stuck; the shift follows the movement
            // just for a hole that was already sliding.
            if (record->sliding) {
                record->shift1 = d1;
                record->shift2 = d2;
            }
            // Friction limit with the coefficient 0.3: at a normal force of 1000 the hole slides
            // once the tangential force exceeds 300. With both forces 0 it sticks.
            if (q.length() > 0.3f * f.length()) {
                record->clearance = c;
                record->sliding = true;
            } else {
                record->clearance = 0.0;
                record->sliding = false;
            }
        } else {
            record->clearance = 0.0;
            record->sliding = false;
            // At the edge of the play the shift is set to exactly c with the sign of the movement.
            // With c = 0.5, d1 = -0.52 and d2 = 0.1, shift1 becomes -0.5 and shift2 keeps its
            // recorded value.
            if (std::fabs(d1) > c - 1e-5f)
                record->shift1 = d1 > 0.0f ? c : -c;
            if (std::fabs(d2) > c - 1e-5f)
                record->shift2 = d2 > 0.0f ? c : -c;
        }
        // A switch between sliding and sticking counts as a change; a shift that moved while the
        // state stayed the same does not.
        if (record->sliding != before)
            changed = true;
    }
    return changed;
}

// Slave values of a point set, its interpolation set-up and the gap look-up at a position.
#include "foundation/log.h"
#include "foundation/point_location.h"
#include "foundation/quad_coords.h"
#include "initgap/stg_point_set.h"
#include "initgap/stg_spline.h"
#include "initgap/trig_polynom.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

// Inverse-distance value of s from three masters in their plane; a master at zero planar
// distance gives its own value.
float planarValue(const zlV3d& m0, const zlV3d& m1, const zlV3d& m2, float g0, float g1, float g2,
                  const zlV3d& s)
{
    // e1 and e2 span the plane through the three masters, with m0 as origin and e1 pointing at m1,
    // so distances can be taken in two coordinates.
    const zlV3d e1 = (m1 - m0).unit();
    const zlV3d normal = (m2 - m0).cross(e1).unit();
    const zlV3d e2 = e1.cross(normal);
    // The foot is s moved along the normal into that plane, so how far s lies off the plane has no
    // effect on the weights.
    const zlV3d foot = s + normal * (m0 - s).dot(normal);
    auto planar = [&](const zlV3d& x) { return zlV2f((x - m0).dot(e1), (x - m0).dot(e2)); };
    const zlV2f f = planar(foot);
    const float d0 = (planar(m0) - f).length();
    const float d1 = (planar(m1) - f).length();
    const float d2 = (planar(m2) - f).length();
    // An exact zero is caught before the weights are formed, since 1 / d would divide by zero.
    if (d0 == 0.0f)
        return g0;
    if (d1 == 0.0f)
        return g1;
    if (d2 == 0.0f)
        return g2;
    // Each weight is 1 / distance. Distances 1, 2, 2 with gaps 4, 2, 2 give (4 + 1 + 1) / (1 + 0.5
    // + 0.5) = 3.
    return (g0 / d0 + g1 / d1 + g2 / d2) / (1.0f / d0 + 1.0f / d1 + 1.0f / d2);
}

} // namespace

// Slave values are recovered whatever the kind, because gapAt falls back on the blend of all four
// corner values when the polynomials or splines do not exist.
void zlStgPointSet::updateInterpolation(const zlStgInterpolationSettings* shown)
{
    recoverSlavePoints();
    if (!shown)
        return;
    if (shown->kind == 1)
        buildTrigPolynoms(shown->trigDegree);
    else if (shown->kind == 2)
        buildSplines(*shown);
}

void zlStgPointSet::recoverSlavePoints(zlSearchForm form)
{
    // Sets the values of q's corners that are not masters; the numbers of the points set.
    auto recoverQuadrangle = [this](const zlStgQuadrangle& q) {
        const int c = q.masters.size();
        QVector<int> setNumbers;
        if (c == 0) {
            // The empty list returned here means that no neighbour gains a master from this
            // quadrangle. A quadrangle with four or more masters also returns an empty list, but
            // without a message.
            zlProgramLog().writeLine(
                QStringLiteral("The values in slave stg points cannot be recovered for quadrangle") +
                QString::number(q.number + 1) +
                QStringLiteral(". There should be at least one master stg point in each quadrangle.\r\n"));
        } else if (c <= 3) {
            const zlStgPoint m0 = point(q.masters.at(0) - 1);
            const zlStgPoint m1 = c > 1 ? point(q.masters.at(1) - 1) : zlStgPoint();
            const zlStgPoint m2 = c > 2 ? point(q.masters.at(2) - 1) : zlStgPoint();
            for (int n : q.corners) {
                // A number that stands at two corners is set and reported once only.
                if (q.masters.contains(n) || setNumbers.contains(n))
                    continue;
                // A number outside the set is skipped and not reported, so it never becomes a
                // master elsewhere.
                if (n < 1 || n > static_cast<int>(points.size()))
                    continue;
                const zlV3d s = points[static_cast<size_t>(n - 1)].position();
                // With one master its value is taken over unchanged. The same value stays when two
                // masters share one position.
                float value = m0.value;
                if (c == 3) {
                    value = planarValue(m0.position(), m1.position(), m2.position(), m0.value, m1.value,
                                        m2.value, s);
                } else if (c == 2) {
                    const zlV3d axis = m1.position() - m0.position();
                    const float len2 = axis.lengthSquared();
                    if (len2 > 0.0f) {
                        // l is the position of the corner's projection on the line through both
                        // masters, 0 at m0 and 1 at m1. It is not clamped, so corners beyond the
                        // masters are extrapolated: masters 10 apart with values 1 and 3 give a
                        // corner at 15 l = 1.5 and the value 4.
                        const float l = axis.dot(s - m0.position()) / len2;
                        value = (1.0f - l) * m0.value + l * m1.value;
                    }
                }
                points[static_cast<size_t>(n - 1)].value = value;
                setNumbers.append(n);
            }
        }
        return setNumbers;
    };

    // The masters gained during recovery go into this copy only. The stored quadrangles keep their
    // own master lists, so a later call starts again from the same masters.
    QVector<zlStgQuadrangle> work = quadrangles;
    if (form == zlSEARCH_LITERAL) {
        while (!work.isEmpty()) {
            // Stability matters: among equal master counts the earlier place in the list decides,
            // and the indexed form below reproduces exactly this order.
            std::stable_sort(work.begin(), work.end(),
                             [](const zlStgQuadrangle& a, const zlStgQuadrangle& b) {
                                 return a.masters.size() < b.masters.size();
                             });
            const zlStgQuadrangle q = work.takeFirst();
            // A point set here is a master of every later quadrangle that has it as a corner.
            for (int n : recoverQuadrangle(q))
                for (zlStgQuadrangle& other : work)
                    for (int corner : other.corners)
                        if (corner == n)
                            other.masters.append(n);
        }
        return;
    }

    // The order the repeated stable sort gives: by master count, and among equal counts by the
    // place in the list before. A quadrangle that gains masters moved past every quadrangle of
    // its new count that did not, and keeps its order among those that gained with it: it gets
    // a sequence number below all present ones, in that order.
    const int count = work.size();
    std::vector<int> masterCount(static_cast<size_t>(count));
    std::vector<long long> sequence(static_cast<size_t>(count));
    // Keys are master count, sequence number and index in work, so begin() is the quadrangle the
    // sorted list would have in front.
    std::set<std::tuple<int, long long, int>> order;
    std::unordered_map<int, std::vector<int>> byCorner; // one entry per corner occurrence
    for (int i = 0; i < count; ++i) {
        masterCount[i] = work[i].masters.size();
        sequence[i] = i;
        order.emplace(masterCount[i], sequence[i], i);
        // A quadrangle with the same number at two corners is entered twice and later gains that
        // master twice, just as in the literal loop, so the counts of both forms agree.
        for (int corner : work[i].corners)
            byCorner[corner].push_back(i);
    }
    std::vector<char> taken(static_cast<size_t>(count), 0), gained(static_cast<size_t>(count), 0);
    long long lowest = 0;
    std::vector<int> raised;
    while (!order.empty()) {
        const int t = std::get<2>(*order.begin());
        order.erase(order.begin());
        taken[t] = 1;
        raised.clear();
        for (int n : recoverQuadrangle(work[t])) {
            const auto found = byCorner.find(n);
            if (found == byCorner.end())
                continue;
            for (int i : found->second) {
                if (taken[i])
                    continue;
                work[i].masters.append(n);
                // The flag keeps a quadrangle that gains several masters in this round from
                // entering raised more than once.
                if (!gained[i]) {
                    gained[i] = 1;
                    raised.push_back(i);
                }
            }
        }
        // masterCount and sequence still hold the values from before this round, so this sorts the
        // raised quadrangles by their old order.
        std::sort(raised.begin(), raised.end(), [&](int a, int b) {
            return std::make_pair(masterCount[a], sequence[a]) < std::make_pair(masterCount[b], sequence[b]);
        });
        // With four quadrangles numbered 0 to 3, a first round raising two gives first = -2 and
        // the numbers -2 and -1; a next round raising one gives it -3.
        const long long first = lowest - static_cast<long long>(raised.size());
        for (size_t r = 0; r < raised.size(); ++r) {
            const int i = raised[r];
            // The entry must be erased under its old key before the count and sequence change, or
            // it would not be found and the quadrangle would stay in the set twice.
            order.erase(std::make_tuple(masterCount[i], sequence[i], i));
            masterCount[i] = work[i].masters.size();
            sequence[i] = first + static_cast<long long>(r);
            order.emplace(masterCount[i], sequence[i], i);
            gained[i] = 0;
        }
        lowest = first;
    }
}

bool zlStgPointSet::buildSplines(const zlStgInterpolationSettings& settings)
{
    // Dropped first, so that after a failed build gapAt uses the quadrangles and not splines of
    // older values.
    splines.reset();
    std::vector<zlV3d> firstPositions, secondPositions;
    std::vector<float> firstValues, secondValues;
    // The knots of each side follow the order of the master list; nothing is sorted here, so that
    // order determines the course of the curve.
    for (int n : masters) {
        const zlStgPoint p = point(n - 1);
        // B and D are tested first, so a name holding both A and B goes to the second side. A name
        // with none of the four letters is left out.
        if (p.name.contains(QLatin1Char('B')) || p.name.contains(QLatin1Char('D'))) {
            secondPositions.push_back(p.position());
            secondValues.push_back(p.value);
        } else if (p.name.contains(QLatin1Char('A')) || p.name.contains(QLatin1Char('C'))) {
            firstPositions.push_back(p.position());
            firstValues.push_back(p.value);
        }
    }
    if (firstPositions.empty() || secondPositions.empty())
        return false;
    auto pair = std::make_unique<zlStgSplinePair>(firstPositions, firstValues, secondPositions, secondValues,
                                                  settings);
    if (!pair->isBuilt())
        return false;
    splines = std::move(pair);
    return true;
}

// Works in stages: the splines if wanted and built, else the first quadrangle in list order that
// contains p, else the nearest one that p projects into. The last two yield the local coordinates
// s and t, from which the value is blended.
float zlStgPointSet::gapAt(const zlV3d& p, int kind, const float tolerance[3]) const
{
    if (kind == 2 && splines)
        return splines->valueAt(p);

    auto corners = [&](const zlStgQuadrangle& q, zlV3d c[4], float g[4]) {
        for (int k = 0; k < 4; ++k) {
            const zlStgPoint pt = point(q.corners[static_cast<size_t>(k)] - 1);
            c[k] = pt.position();
            g[k] = pt.value;
        }
    };

    zlV3d c[4];
    float g[4];
    float s = 0.0f;
    float t = 0.0f;
    bool served = false;
    for (const zlStgQuadrangle& q : quadrangles) {
        corners(q, c, g);
        const float minX = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x));
        const float maxX = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
        const float minY = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
        const float maxY = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
        const float minZ = std::min(std::min(c[0].z, c[1].z), std::min(c[2].z, c[3].z));
        const float maxZ = std::max(std::max(c[0].z, c[1].z), std::max(c[2].z, c[3].z));
        // The bounding box, widened by the tolerance of each axis, cheaply rejects quadrangles
        // before the local coordinates are solved. Written as a negation, it also rejects a
        // position that is not a number.
        if (!(minX - tolerance[0] <= p.x && p.x <= maxX + tolerance[0] && minY - tolerance[1] <= p.y &&
              p.y <= maxY + tolerance[1] && minZ - tolerance[2] <= p.z && p.z <= maxZ + tolerance[2]))
            continue;
        if (zlQuadLocalCoords(c[0], c[1], c[2], c[3], p, s, t)) {
            served = true;
            break;
        }
    }

    if (!served) {
        if (quadrangles.isEmpty())
            return -5000.0f;
        float best = 3.4e38f;
        int bestQuad = -1;
        zlV3d bestFoot;
        for (int i = 0; i < quadrangles.size(); ++i) {
            zlV3d qc[4];
            float qg[4];
            corners(quadrangles.at(i), qc, qg);
            if (!zlPointInQuadProjected(p, qc[0], qc[1], qc[2], qc[3]))
                continue;
            zlV3d foot;
            float d = 0.0f;
            // Four corners need not lie in one plane, so the halves 1-2-3 and 1-3-4 are each tried
            // with their own plane. The smallest distance above zero over all quadrangles wins.
            zlProjectPointOnPlane(p, qc[0], qc[1], qc[2], foot, d);
            if (d > 0.0f && d < best) {
                best = d;
                bestQuad = i;
                bestFoot = foot;
            }
            zlProjectPointOnPlane(p, qc[0], qc[2], qc[3], foot, d);
            if (d > 0.0f && d < best) {
                best = d;
                bestQuad = i;
                bestFoot = foot;
            }
        }
        if (bestQuad < 0)
            return -5000.0f;
        // c and g still hold the last quadrangle of the first loop and must be loaded again for
        // the chosen one.
        corners(quadrangles.at(bestQuad), c, g);
        zlQuadLocalCoords(c[0], c[1], c[2], c[3], bestFoot, s, t);
    }

    // t runs from the side of corners 1 and 2 to the side of corners 3 and 4, so t = 0 gives trigA
    // alone and t = 1 trigB alone. Both are evaluated at the x of p itself, not at its foot.
    if (kind == 1 && trigA && trigB)
        return trigB->value(p.x) * t + (1.0f - t) * trigA->value(p.x);
    // Bilinear blend of the corner values. With s = 0.5 and t = 0.25 the weights are 0.375, 0.375,
    // 0.125, 0.125, so corners 0, 4, 8, 0 give 2.5.
    return (1.0f - s) * (1.0f - t) * g[0] + s * (1.0f - t) * g[1] + s * t * g[2] + (1.0f - s) * t * g[3];
}

int zlStgPointSet::findDegenerateQuadrangle() const
{
    for (int i = 0; i < quadrangles.size(); ++i) {
        const zlStgQuadrangle& q = quadrangles.at(i);
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                if (a == b)
                    continue;
                // point() returns a default point at the origin for a number outside the set, so
                // two such corners coincide and the quadrangle is reported. The same holds for one
                // number used at two corners.
                const zlV3d d = point(q.corners[static_cast<size_t>(a)] - 1).position() -
                                point(q.corners[static_cast<size_t>(b)] - 1).position();
                if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 1e-6f)
                    return i;
            }
    }
    return -1;
}

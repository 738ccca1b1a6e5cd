// Binning of boxes into a uniform grid. Cell indices come from floor((x - origin) / size), a
// non-decreasing function of x in float, so a point inside a box always falls into one of the
// cells the box was binned into.
#include "calc/quad_box_grid.h"

#include <algorithm>
#include <cmath>

namespace
{

// Narrows down which boxes may contain a point. Building leaves out boxes with a NaN, sets those
// with an infinite corner aside in m_everywhere and bins the rest into cells, kept as one item
// list with start offsets. A lookup reads the single cell of its point and merges in m_everywhere.
// Both sides use cellOf, which is what makes them agree. The lookup hands back a reference to
// m_result, so the next call overwrites the earlier answer.
float axisValue(const zlV3d& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool finiteBox(const zlV3d& lo, const zlV3d& hi)
{
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) && std::isfinite(hi.x) &&
           std::isfinite(hi.y) && std::isfinite(hi.z);
}

bool hasNan(const zlV3d& v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

} // namespace

// Values outside the grid are clamped to its border cells. With origin 0, cell size 2 and 5 cells,
// 5.0 falls into cell 2, -3 into 0 and 40 into 4.
int zlQuadBoxGrid::cellOf(float value, int axis) const
{
    const float origin = axisValue(m_origin, axis);
    const float f = std::floor((value - origin) / m_cellSize);
    // Written as a negation so that a NaN quotient also ends here and never reaches the cast.
    if (!(f > 0.0f))
        return 0;
    // Compared as float before the cast, because a huge or infinite quotient does not fit an int.
    if (f >= static_cast<float>(m_dims[axis] - 1))
        return m_dims[axis] - 1;
    return static_cast<int>(f);
}

void zlQuadBoxGrid::build(const std::vector<zlV3d>& lower, const std::vector<zlV3d>& upper)
{
    m_everywhere.clear();
    m_cellItems.clear();
    const int n = static_cast<int>(std::min(lower.size(), upper.size()));
    std::vector<int> binned;
    binned.reserve(n);
    zlV3d lo(0, 0, 0), hi(0, 0, 0);
    std::vector<float> sizes;
    sizes.reserve(n);
    for (int k = 0; k < n; ++k) {
        if (hasNan(lower[k]) || hasNan(upper[k]))
            continue; // no point passes a comparison with NaN
        // An infinite corner would make the grid's extent infinite, so such a box becomes a
        // candidate for every point without NaN instead.
        if (!finiteBox(lower[k], upper[k])) {
            m_everywhere.push_back(k);
            continue;
        }
        // The first binned box seeds the bounds; starting from the zero vectors would stretch the
        // grid to the coordinate origin.
        if (binned.empty()) {
            lo = lower[k];
            hi = upper[k];
        }
        lo = zlV3d(std::min(lo.x, lower[k].x), std::min(lo.y, lower[k].y), std::min(lo.z, lower[k].z));
        hi = zlV3d(std::max(hi.x, upper[k].x), std::max(hi.y, upper[k].y), std::max(hi.z, upper[k].z));
        sizes.push_back(
            std::max({upper[k].x - lower[k].x, upper[k].y - lower[k].y, upper[k].z - lower[k].z}));
        binned.push_back(k);
    }
    m_origin = lo;
    // Cells about as large as a typical box, grown until the grid holds at most a few cells per
    // box.
    float cell = 1.0f;
    if (!sizes.empty()) {
        // The median of the longest sides keeps a few huge boxes from coarsening the grid: sides
        // 1, 2 and 50 give 2.
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        cell = sizes[sizes.size() / 2];
    }
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    const float largest = std::max({extent[0], extent[1], extent[2]});
    // Boxes shrunk to points give a median of 0, which cellOf would divide by; the whole extent
    // replaces it, or 1 when that is 0 too.
    if (!(cell > 0.0f) || !std::isfinite(cell))
        cell = largest > 0.0f ? largest : 1.0f;
    // For 10 boxes the limit is 104 cells: extents 10, 10, 0 with cell 1 need 11 x 11 x 1 = 121,
    // so the cell grows to 1.5 and 7 x 7 x 1 = 49 fits.
    const double maxCells = 4.0 * static_cast<double>(binned.size()) + 64.0;
    for (;;) {
        double total = 1.0;
        for (int a = 0; a < 3; ++a) {
            const double d = std::floor(static_cast<double>(extent[a]) / cell) + 1.0;
            // The cap keeps the conversion within int, and the total is a double because three
            // capped axes multiply to 1e18.
            m_dims[a] = static_cast<int>(std::min(d, 1.0e6));
            total *= m_dims[a];
        }
        if (total <= maxCells)
            break;
        cell *= 1.5f;
    }
    m_cellSize = cell;
    const int cells = m_dims[0] * m_dims[1] * m_dims[2];
    m_cellStart.assign(cells + 1, 0);
    // Two passes: count, then fill; boxes go in ascending order into every cell.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> fill;
        if (pass == 1) {
            // Counts were stored one place up, so the running sum turns entry c into the first
            // slot of cell c: counts 2, 0, 3 end as 0, 2, 2, 5.
            for (int c = 0; c < cells; ++c)
                m_cellStart[c + 1] += m_cellStart[c];
            m_cellItems.assign(m_cellStart[cells], 0);
            // The write positions advance in a copy, since lookups still need the starts.
            fill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
        }
        for (int k : binned) {
            int from[3], to[3];
            for (int a = 0; a < 3; ++a) {
                from[a] = cellOf(axisValue(lower[k], a), a);
                to[a] = cellOf(axisValue(upper[k], a), a);
            }
            // A box enters each cell its range spans, which is why a lookup needs one cell only.
            for (int z = from[2]; z <= to[2]; ++z)
                for (int y = from[1]; y <= to[1]; ++y)
                    for (int x = from[0]; x <= to[0]; ++x) {
                        const int c = (z * m_dims[1] + y) * m_dims[0] + x;
                        if (pass == 0)
                            ++m_cellStart[c + 1];
                        else
                            m_cellItems[fill[c]++] = k;
                    }
        }
    }
}

const std::vector<int>& zlQuadBoxGrid::candidates(const zlV3d& p) const
{
    m_result.clear();
    if (hasNan(p) || m_cellStart.size() < 2) {
        m_result = hasNan(p) ? std::vector<int>() : m_everywhere;
        return m_result;
    }
    const int c = (cellOf(p.z, 2) * m_dims[1] + cellOf(p.y, 1)) * m_dims[0] + cellOf(p.x, 0);
    m_result.assign(m_cellItems.begin() + m_cellStart[c], m_cellItems.begin() + m_cellStart[c + 1]);
    if (!m_everywhere.empty()) {
        const size_t middle = m_result.size();
        m_result.insert(m_result.end(), m_everywhere.begin(), m_everywhere.end());
        // Both halves are ascending and share no box, so the merge keeps the result in ascending
        // order without duplicates.
        std::inplace_merge(m_result.begin(), m_result.begin() + middle, m_result.end());
    }
    return m_result;
}

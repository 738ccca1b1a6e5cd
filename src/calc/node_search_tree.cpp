// A kd-tree per (part, sub-area) with live counts per cell. Cells are pruned only when their
// lowest possible distance, computed with the same float operations as a point's distance, is
// above the best so far, so equal distances are still compared by order.
#include "calc/node_search_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

const int kLeafSize = 8;
const float kFarAway = 3.4e38f;

bool finite(const zlV3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float axisValue(const zlV3d& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

void zlNodeSearchTree::build(const std::vector<Item>& items)
{
    m_items.clear();
    m_cells.clear();
    m_groupRoot.clear();
    m_partRoots.clear();
    m_slotOfNode.clear();
    int largestNode = -1;
    for (const Item& item : items)
        if (finite(item.position) && item.count > 0 && item.node >= 0) {
            m_items.push_back(item);
            largestNode = std::max(largestNode, item.node);
        }
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        return a.part != b.part ? a.part < b.part : a.subArea < b.subArea;
    });
    m_leafOf.assign(m_items.size(), -1);
    size_t begin = 0;
    while (begin < m_items.size()) {
        size_t end = begin;
        while (end < m_items.size() && m_items[end].part == m_items[begin].part &&
               m_items[end].subArea == m_items[begin].subArea)
            ++end;
        const int root = buildCell(static_cast<int>(begin), static_cast<int>(end), -1);
        m_groupRoot[{m_items[begin].part, m_items[begin].subArea}] = root;
        m_partRoots[m_items[begin].part].push_back(root);
        begin = end;
    }
    m_slotOfNode.assign(static_cast<size_t>(largestNode + 1), -1);
    for (size_t k = 0; k < m_items.size(); ++k)
        m_slotOfNode[static_cast<size_t>(m_items[k].node)] = static_cast<int>(k);
}

int zlNodeSearchTree::buildCell(int begin, int end, int parent)
{
    const int index = static_cast<int>(m_cells.size());
    m_cells.push_back(Cell());
    Cell c;
    c.begin = begin;
    c.end = end;
    c.parent = parent;
    c.lo = c.hi = m_items[begin].position;
    for (int k = begin; k < end; ++k) {
        const zlV3d& p = m_items[k].position;
        c.lo = zlV3d(std::min(c.lo.x, p.x), std::min(c.lo.y, p.y), std::min(c.lo.z, p.z));
        c.hi = zlV3d(std::max(c.hi.x, p.x), std::max(c.hi.y, p.y), std::max(c.hi.z, p.z));
        c.alive += 1;
    }
    if (end - begin > kLeafSize) {
        const float extent[3] = {c.hi.x - c.lo.x, c.hi.y - c.lo.y, c.hi.z - c.lo.z};
        const int axis =
            extent[0] >= extent[1] ? (extent[0] >= extent[2] ? 0 : 2) : (extent[1] >= extent[2] ? 1 : 2);
        const int middle = begin + (end - begin) / 2;
        std::nth_element(m_items.begin() + begin, m_items.begin() + middle, m_items.begin() + end,
                         [axis](const Item& a, const Item& b) {
                             return axisValue(a.position, axis) < axisValue(b.position, axis);
                         });
        c.axis = axis;
        c.split = axisValue(m_items[middle].position, axis);
        c.left = buildCell(begin, middle, index);
        c.right = buildCell(middle, end, index);
    } else {
        for (int k = begin; k < end; ++k)
            m_leafOf[k] = index;
    }
    m_cells[index] = c;
    return index;
}

// The largest float whose root (rounded as sqrt rounds) does not exceed d: a squared distance
// above it has a root above d, one at or below it a root at most d.
static float squaredLimit(float d)
{
    float x = d * d;
    if (!std::isfinite(x))
        return std::numeric_limits<float>::max();
    while (x > 0.0f && std::sqrt(x) > d)
        x = std::nextafter(x, 0.0f);
    for (;;) {
        const float up = std::nextafter(x, std::numeric_limits<float>::infinity());
        if (!std::isfinite(up) || std::sqrt(up) > d)
            return x;
        x = up;
    }
}

inline bool zlNodeSearchTree::beyond(const Cell& c, const zlV3d& p, const Best& best)
{
    if (c.alive == 0)
        return true;
    // Per axis the gap that any point of the box has at least; each step is monotone in float,
    // so the root of the sum never exceeds the computed distance of a point inside.
    auto gap = [](float v, float lo, float hi) {
        if (v < lo)
            return lo - v;
        if (v > hi)
            return v - hi;
        return 0.0f;
    };
    const float gx = gap(p.x, c.lo.x, c.hi.x);
    const float gy = gap(p.y, c.lo.y, c.hi.y);
    const float gz = gap(p.z, c.lo.z, c.hi.z);
    return gx * gx + gy * gy + gz * gz > best.limit;
}

void zlNodeSearchTree::search(int root, const zlV3d& p, Best& best) const
{
    int stack[64];
    int depth = 0;
    stack[depth++] = root;
    while (depth > 0) {
        const Cell& c = m_cells[static_cast<size_t>(stack[--depth])];
        if (beyond(c, p, best))
            continue;
        if (c.left >= 0) {
            // The far child goes on the stack first, so the near one is searched first; each is
            // tested against the best when it is taken off the stack.
            const bool leftFirst = axisValue(p, c.axis) <= c.split;
            stack[depth++] = leftFirst ? c.right : c.left;
            stack[depth++] = leftFirst ? c.left : c.right;
            continue;
        }
        for (int k = c.begin; k < c.end; ++k) {
            const Item& item = m_items[k];
            if (item.count <= 0)
                continue;
            const zlV3d d3 = p - item.position;
            const float squared = d3.x * d3.x + d3.y * d3.y + d3.z * d3.z;
            if (squared > best.limit)
                continue; // farther than the best
            const float d = std::sqrt(squared);
            if (d < best.distance || (d == best.distance && best.slot >= 0 && item.order < best.order)) {
                if (d < best.distance)
                    best.limit = squaredLimit(d);
                best.distance = d;
                best.order = item.order;
                best.slot = k;
            }
        }
    }
}

int zlNodeSearchTree::nearest(const zlV3d& p, int part, int subArea) const
{
    if (!finite(p))
        return -1;
    Best best{kFarAway, squaredLimit(kFarAway), 0, -1};
    if (subArea == -1) {
        const auto it = m_partRoots.find(part);
        if (it == m_partRoots.end())
            return -1;
        for (int root : it->second)
            search(root, p, best);
    } else {
        const auto it = m_groupRoot.find({part, subArea});
        if (it == m_groupRoot.end())
            return -1;
        search(it->second, p, best);
    }
    return best.slot >= 0 ? m_items[best.slot].node : -1;
}

bool zlNodeSearchTree::remove(int node)
{
    if (node < 0 || node >= static_cast<int>(m_slotOfNode.size()) ||
        m_slotOfNode[static_cast<size_t>(node)] < 0)
        return false;
    const int slot = m_slotOfNode[static_cast<size_t>(node)];
    Item& item = m_items[static_cast<size_t>(slot)];
    if (item.count <= 0)
        return false;
    item.count -= 1;
    if (item.count == 0)
        for (int c = m_leafOf[static_cast<size_t>(slot)]; c >= 0; c = m_cells[static_cast<size_t>(c)].parent)
            m_cells[static_cast<size_t>(c)].alive -= 1;
    return true;
}

// Adaptive kd-trees with exact tie rules: cuts are compared in double precision against
// single-precision coordinates with a side tolerance of 1e-6, distances are single precision,
// and among equally near items the one met first wins.
#include "foundation/kd_forest.h"

#include "foundation/net_node.h"

#include <cmath>

namespace
{

const double sideTolerance = 1e-6f; // 9.999999974752427e-07 when widened
const float distanceTolerance = 1e-6f;
const int splitMinItems = 20;
const int splitMaxDepth = 30;

float coordinate(const zlV3d& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// -1 below the cut, +1 above, 0 on it.
int side(float c, float cut)
{
    const double v = static_cast<double>(c) - static_cast<double>(cut);
    if (v > sideTolerance)
        return 1;
    if (v < -sideTolerance)
        return -1;
    return 0;
}

} // namespace

struct zlKdTreeNode::Search {
    float p[3];
    float best = 0.0f;
    bool haveBest = false;
    // The first entry of the candidate list: later entries within the tolerance never displace it.
    zlNetNode* first = nullptr;

    // The item rule; returns the item's distance.
    float consider(zlNetNode* item)
    {
        const float dx = p[0] - item->position.x;
        const float dy = p[1] - item->position.y;
        const float dz = p[2] - item->position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!haveBest || d < best) {
            haveBest = true;
            best = d;
            first = item;
        }
        return d;
    }

    // True when no item in the box can come within the tolerance of the best distance, with a
    // margin that covers the rounding of the single-precision distances: skipping such a box
    // changes nothing that the item rule would keep.
    bool beyond(const zlBox3f& box) const
    {
        double sum = 0.0;
        const float lo[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
        const float hi[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
        for (int a = 0; a < 3; ++a) {
            double gap = 0.0;
            if (p[a] < lo[a])
                gap = static_cast<double>(lo[a]) - p[a];
            else if (p[a] > hi[a])
                gap = static_cast<double>(p[a]) - hi[a];
            sum += gap * gap;
        }
        return std::sqrt(sum) > static_cast<double>(best) * (1.0 + 1e-6) + 2e-6;
    }
};

zlKdTreeNode::zlKdTreeNode(int depth) : m_depth(depth)
{
}

zlKdTreeNode::~zlKdTreeNode()
{
    clear();
}

void zlKdTreeNode::clear()
{
    if (m_left)
        m_left->clear();
    if (m_right)
        m_right->clear();
    m_left.reset();
    m_right.reset();
    for (zlNetNode* item : m_items)
        item->kdCell = nullptr;
    m_items.clear();
}

void zlKdTreeNode::addItem(zlNetNode* node)
{
    m_items.append(node);
    node->kdCell = this;
    if (m_box.isEmpty()) {
        m_box.minimum = node->position;
        m_box.maximum = node->position;
    } else {
        m_box.extend(node->position);
    }
}

void zlKdTreeNode::chooseSplit()
{
    const float extent[3] = {std::fabs(m_box.maximum.x - m_box.minimum.x),
                             std::fabs(m_box.maximum.y - m_box.minimum.y),
                             std::fabs(m_box.maximum.z - m_box.minimum.z)};
    int axis = 0;
    if (extent[1] > extent[0])
        axis = 1;
    if (extent[2] > extent[axis])
        axis = 2;
    const float step = extent[axis] / 15.0f;
    double cutSum = coordinate(m_box.minimum, axis);
    int bestBalance = 0;
    float bestCut = 0.0f;
    for (int k = 1; k <= 14; ++k) {
        cutSum += step;
        const float cut = static_cast<float>(cutSum);
        int balance = 0;
        for (const zlNetNode* item : m_items)
            balance += side(coordinate(item->position, axis), cut) < 0 ? -1 : 1;
        if (k == 1 || std::abs(balance) < std::abs(bestBalance)) {
            bestBalance = balance;
            bestCut = cut;
        }
    }
    m_splitAxis = static_cast<unsigned char>(axis);
    m_splitValue = bestCut;
}

void zlKdTreeNode::split()
{
    zlKdTreeNode* node = this;
    while (node != nullptr) {
        if (node->m_items.size() < splitMinItems || node->m_depth >= splitMaxDepth)
            return;
        if (!node->m_left && !node->m_right) {
            node->chooseSplit();
            QVector<zlNetNode*> staying;
            const QVector<zlNetNode*> items = node->m_items;
            for (zlNetNode* item : items) {
                const int s = side(coordinate(item->position, node->m_splitAxis), node->m_splitValue);
                if (s == 0) {
                    staying.append(item);
                    continue;
                }
                std::unique_ptr<zlKdTreeNode>& child = s > 0 ? node->m_right : node->m_left;
                if (!child)
                    child = std::make_unique<zlKdTreeNode>(node->m_depth + 1);
                item->kdCell = nullptr;
                child->addItem(item);
            }
            node->m_items = staying;
        }
        if (node->m_left)
            node->m_left->split();
        node = node->m_right.get();
    }
}

void zlKdTreeNode::descendSearch(Search& s) const
{
    const zlKdTreeNode* node = this;
    while (node != nullptr) {
        for (zlNetNode* item : node->m_items) {
            if (s.consider(item) < distanceTolerance)
                return;
        }
        const bool below = side(s.p[node->m_splitAxis], node->m_splitValue) < 0;
        node = below ? node->m_left.get() : node->m_right.get();
    }
}

void zlKdTreeNode::fullSearch(Search& s) const
{
    const zlKdTreeNode* node = this;
    while (node != nullptr) {
        for (zlNetNode* item : node->m_items)
            s.consider(item);
        const float reach = s.p[node->m_splitAxis] + s.best;
        const double w = static_cast<double>(reach) - static_cast<double>(node->m_splitValue);
        // Nothing right of the cut can be as near as the best when w < -1e-6. Subtrees whose
        // boxes lie beyond the best distance are skipped on either side; they hold nothing that
        // could become or join the nearest.
        if (!(w < -sideTolerance) && node->m_right && !s.beyond(node->m_right->m_box))
            node->m_right->fullSearch(s);
        node = node->m_left.get();
        if (node != nullptr && s.beyond(node->m_box))
            return;
    }
}

zlNetNode* zlKdTreeNode::nearest(const float p[3]) const
{
    Search s;
    s.p[0] = p[0];
    s.p[1] = p[1];
    s.p[2] = p[2];
    descendSearch(s);
    if (s.first == nullptr)
        return nullptr;
    if (s.best < distanceTolerance)
        return s.first;
    fullSearch(s);
    return s.first;
}

zlKdForest::zlKdForest(int partCount) : m_trees(partCount > 0 ? static_cast<size_t>(partCount) : 0)
{
}

zlKdForest::~zlKdForest()
{
    clear();
}

void zlKdForest::clear()
{
    for (std::unique_ptr<zlKdTreeNode>& tree : m_trees) {
        if (tree)
            tree->clear();
        tree.reset();
    }
}

void zlKdForest::insert(zlNetNode* node)
{
    std::unique_ptr<zlKdTreeNode>& tree = m_trees[static_cast<size_t>(node->partIndex)];
    if (!tree)
        tree = std::make_unique<zlKdTreeNode>(0);
    tree->addItem(node);
}

void zlKdForest::rebuild(const QVector<zlNetNode*>& nodes)
{
    clear();
    for (zlNetNode* node : nodes) {
        if (node == nullptr || node->partIndex < 0 || node->partIndex >= partCount())
            continue;
        insert(node);
    }
    for (std::unique_ptr<zlKdTreeNode>& tree : m_trees) {
        if (tree)
            tree->split();
    }
}

zlNetNode* zlKdForest::nearest(float x, float y, float z, int partIndex) const
{
    const zlKdTreeNode* root = tree(partIndex);
    if (root == nullptr)
        return nullptr;
    const float p[3] = {x, y, z};
    return root->nearest(p);
}

const zlKdTreeNode* zlKdForest::tree(int partIndex) const
{
    if (partIndex < 0 || partIndex >= partCount())
        return nullptr;
    return m_trees[static_cast<size_t>(partIndex)].get();
}

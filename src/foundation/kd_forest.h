// Kd-trees over the nodes of a calculation net, one per part index, for nearest-node queries.
// The trees hold pointers to net nodes they do not own and keep each node's kdCell pointing at
// the tree node that holds it.
#pragma once

#include "foundation/box3f.h"

#include <QVector>
#include <memory>
#include <vector>

struct zlNetNode;

class zlKdTreeNode
{
  public:
    explicit zlKdTreeNode(int depth);
    ~zlKdTreeNode();
    zlKdTreeNode(const zlKdTreeNode&) = delete;
    zlKdTreeNode& operator=(const zlKdTreeNode&) = delete;

    // Deletes the children and resets the cell pointer of every item below and in this node.
    void clear();
    // Appends the net node, points its cell at this node and grows the box.
    void addItem(zlNetNode* node);
    // Splits while a node holds at least 20 items and lies above depth 30.
    void split();
    // Chooses the axis of the largest extent and the best-balanced of 14 cuts along it.
    void chooseSplit();
    // The nearest item of this tree to p, or null when the tree holds none.
    zlNetNode* nearest(const float p[3]) const;

    const zlKdTreeNode* leftChild() const { return m_left.get(); }
    const zlKdTreeNode* rightChild() const { return m_right.get(); }
    const zlBox3f& box() const { return m_box; }
    int depth() const { return m_depth; }
    const QVector<zlNetNode*>& items() const { return m_items; }
    int splitAxis() const { return m_splitAxis; }
    float splitValue() const { return m_splitValue; }

  private:
    struct Search;
    void descendSearch(Search& s) const;
    void fullSearch(Search& s) const;

    std::unique_ptr<zlKdTreeNode> m_left;
    std::unique_ptr<zlKdTreeNode> m_right;
    zlBox3f m_box;
    int m_depth = 0;
    QVector<zlNetNode*> m_items;
    unsigned char m_splitAxis = 0;
    float m_splitValue = 0.0f;
};

class zlKdForest
{
  public:
    explicit zlKdForest(int partCount);
    ~zlKdForest();
    zlKdForest(const zlKdForest&) = delete;
    zlKdForest& operator=(const zlKdForest&) = delete;

    // Deletes all trees and builds them anew from the nodes whose part index is a slot; the
    // nodes must outlive the forest.
    void rebuild(const QVector<zlNetNode*>& nodes);
    // The node of the part nearest to (x, y, z); null for a part index outside the slots, a part
    // without a tree, or a tree that holds nothing.
    zlNetNode* nearest(float x, float y, float z, int partIndex) const;

    int partCount() const { return static_cast<int>(m_trees.size()); }
    // The root of a part's tree, null when there is none.
    const zlKdTreeNode* tree(int partIndex) const;

  private:
    void clear();
    void insert(zlNetNode* node);

    std::vector<std::unique_ptr<zlKdTreeNode>> m_trees;
};

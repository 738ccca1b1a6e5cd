// The scene's list of net nodes with the two lookups the nets need on every row they read: by
// (part, id) and by id alone. The maps are kept in step with the list and give what a scan of
// the list from the front gives: the first node that matches.
#pragma once

#include "foundation/net_node.h"

#include <QVector>

#include <cstdint>
#include <unordered_map>

class zlNetNodeList
{
  public:
    int size() const { return m_nodes.size(); }
    int count() const { return m_nodes.size(); }
    bool isEmpty() const { return m_nodes.isEmpty(); }
    const zlNetNode& at(int i) const { return m_nodes.at(i); }
    const zlNetNode& operator[](int i) const { return m_nodes.at(i); }
    const zlNetNode& front() const { return m_nodes.front(); }
    QVector<zlNetNode>::const_iterator begin() const { return m_nodes.cbegin(); }
    QVector<zlNetNode>::const_iterator end() const { return m_nodes.cend(); }
    // The plain list, for code that reads many nodes (complex-node quantities).
    const QVector<zlNetNode>& values() const { return m_nodes; }

    // Appends a node; returns its index.
    int append(const zlNetNode& node);
    // Replaces entry i; an index outside the list changes nothing (false).
    bool set(int i, const zlNetNode& node);
    // Changes entry i in place through f(zlNetNode&); the lookups follow a changed id or part.
    template <class F> bool update(int i, F&& f)
    {
        if (i < 0 || i >= m_nodes.size())
            return false;
        zlNetNode& n = m_nodes[i];
        const int part = n.partIndex;
        const int id = n.id;
        f(n);
        if (n.partIndex != part || n.id != id)
            rekey(i, part, id);
        return true;
    }
    void reserve(int n) { m_nodes.reserve(n); }
    void clear();

    // Index of the first node with that part index and id; -1 when none.
    int indexOf(int part, int id) const;
    // Index of the first node with that id; -1 when none.
    int indexById(int id) const;
    // Counts every change of a node's part or id after it was added; lets other indexes over
    // the nodes' keys tell when they must be rebuilt.
    uint64_t keyGeneration() const { return m_keyGeneration; }

  private:
    static uint64_t key(int part, int id)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(part)) << 32) | static_cast<uint32_t>(id);
    }
    void rekey(int i, int oldPart, int oldId);
    void addKeys(int i);

    QVector<zlNetNode> m_nodes;
    std::unordered_map<uint64_t, int> m_byPartId; // (part, id) -> first index
    std::unordered_map<int, int> m_byId;          // id -> first index
    uint64_t m_keyGeneration = 0;
};

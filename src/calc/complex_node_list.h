// The scene's list of complex nodes (contact points of every net) with the lookup of the first
// record of a sub-area that holds a given node, kept in step with the list.
#pragma once

#include "foundation/complex_node.h"

#include <QVector>

#include <cstdint>
#include <unordered_map>

class zlComplexNodeList
{
  public:
    int size() const { return m_records.size(); }
    int count() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const zlComplexNode& at(int i) const { return m_records.at(i); }
    const zlComplexNode& operator[](int i) const { return m_records.at(i); }
    QVector<zlComplexNode>::const_iterator begin() const { return m_records.cbegin(); }
    QVector<zlComplexNode>::const_iterator end() const { return m_records.cend(); }
    const QVector<zlComplexNode>& values() const { return m_records; }

    // Appends a record; returns its index.
    int append(const zlComplexNode& record);
    // Replaces record i; an index outside the list changes nothing (false).
    bool set(int i, const zlComplexNode& record);
    // Changes record i in place through f(zlComplexNode&).
    template <class F> bool update(int i, F&& f)
    {
        if (i < 0 || i >= m_records.size())
            return false;
        zlComplexNode& r = m_records[i];
        const int subArea = r.subAreaId;
        const QVector<int> nodes = r.nodeIndices;
        f(r);
        if (r.subAreaId != subArea || r.nodeIndices != nodes)
            m_lookupValid = false;
        return true;
    }
    void reserve(int n) { m_records.reserve(n); }
    void clear();

    // Index of the first record of the sub-area whose node list holds the scene node; -1 when
    // none.
    int firstHolding(int subAreaId, int sceneNode) const;

  private:
    static uint64_t key(int subArea, int node)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(subArea)) << 32) | static_cast<uint32_t>(node);
    }
    void addKeys(int i) const;

    QVector<zlComplexNode> m_records;
    mutable std::unordered_map<uint64_t, int> m_first; // (sub-area, node) -> first record
    mutable bool m_lookupValid = true;
};

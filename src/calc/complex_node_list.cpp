// The scene's complex-node list and its first-record lookup.
#include "calc/complex_node_list.h"

// Records live in a vector, and a hash map takes each sub-area and node pair to the lowest record
// index holding it. Appending extends a valid map; a change of keys only marks it stale. The next
// firstHolding then rebuilds it, which is why a const lookup writes mutable members.
int zlComplexNodeList::append(const zlComplexNode& record)
{
    m_records.append(record);
    const int i = m_records.size() - 1;
    if (m_lookupValid)
        addKeys(i);
    return i;
}

bool zlComplexNodeList::set(int i, const zlComplexNode& record)
{
    if (i < 0 || i >= m_records.size())
        return false;
    const zlComplexNode& old = m_records.at(i);
    if (old.subAreaId != record.subAreaId || old.nodeIndices != record.nodeIndices)
        m_lookupValid = false;
    m_records[i] = record;
    return true;
}

void zlComplexNodeList::clear()
{
    m_records.clear();
    m_first.clear();
    m_lookupValid = true;
}

void zlComplexNodeList::addKeys(int i) const
{
    const zlComplexNode& r = m_records.at(i);
    for (int node : r.nodeIndices) {
        // emplace leaves an existing entry alone: if records 2 and 5 share a key, 2 stays.
        auto it = m_first.emplace(key(r.subAreaId, node), i);
        if (!it.second && it.first->second > i)
            it.first->second = i;
    }
}

int zlComplexNodeList::firstHolding(int subAreaId, int sceneNode) const
{
    if (!m_lookupValid) {
        m_first.clear();
        for (int i = 0; i < m_records.size(); ++i)
            addKeys(i);
        m_lookupValid = true;
    }
    const auto it = m_first.find(key(subAreaId, sceneNode));
    return it == m_first.end() ? -1 : it->second;
}

// The scene's node list and its two first-match lookups.
#include "calc/net_node_list.h"

int zlNetNodeList::append(const zlNetNode& node)
{
    m_nodes.append(node);
    const int i = m_nodes.size() - 1;
    addKeys(i);
    return i;
}

void zlNetNodeList::addKeys(int i)
{
    const zlNetNode& n = m_nodes.at(i);
    // emplace keeps an existing entry: that one is nearer the front.
    auto a = m_byPartId.emplace(key(n.partIndex, n.id), i);
    if (!a.second && a.first->second > i)
        a.first->second = i;
    auto b = m_byId.emplace(n.id, i);
    if (!b.second && b.first->second > i)
        b.first->second = i;
}

bool zlNetNodeList::set(int i, const zlNetNode& node)
{
    if (i < 0 || i >= m_nodes.size())
        return false;
    const int part = m_nodes.at(i).partIndex;
    const int id = m_nodes.at(i).id;
    m_nodes[i] = node;
    if (node.partIndex != part || node.id != id)
        rekey(i, part, id);
    return true;
}

void zlNetNodeList::rekey(int i, int oldPart, int oldId)
{
    ++m_keyGeneration;
    // Where node i was the first of its old keys, the next node with those keys takes over;
    // keys are changed rarely, so a scan from i on is enough.
    const int n = m_nodes.size();
    auto a = m_byPartId.find(key(oldPart, oldId));
    if (a != m_byPartId.end() && a->second == i) {
        int next = -1;
        for (int k = i + 1; k < n && next < 0; ++k)
            if (m_nodes.at(k).partIndex == oldPart && m_nodes.at(k).id == oldId)
                next = k;
        if (next < 0)
            m_byPartId.erase(a);
        else
            a->second = next;
    }
    auto b = m_byId.find(oldId);
    if (b != m_byId.end() && b->second == i) {
        int next = -1;
        for (int k = i + 1; k < n && next < 0; ++k)
            if (m_nodes.at(k).id == oldId)
                next = k;
        if (next < 0)
            m_byId.erase(b);
        else
            b->second = next;
    }
    addKeys(i);
}

void zlNetNodeList::clear()
{
    m_nodes.clear();
    m_byPartId.clear();
    m_byId.clear();
    ++m_keyGeneration;
}

int zlNetNodeList::indexOf(int part, int id) const
{
    const auto it = m_byPartId.find(key(part, id));
    return it == m_byPartId.end() ? -1 : it->second;
}

int zlNetNodeList::indexById(int id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? -1 : it->second;
}

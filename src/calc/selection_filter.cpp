// The selection of complex nodes that gap collectors and statistics honour.
#include "calc/selection_filter.h"

#include "scene/net_scene.h"

// Answers whether a complex node counts under the selection copied at construction; later changes
// in the scene are not seen. Numbers within the list become flags and others go to m_outside, so
// both takes forms agree with the literal scan.
zlSelectionFilter::zlSelectionFilter(const zlNetScene& scene) : m_on(scene.subAreaSelectionOn)
{
    if (!m_on)
        return;
    m_selected.assign(static_cast<size_t>(scene.complexNodes.size()), 0);
    for (int c : scene.selectedSubAreas) {
        if (c >= 0 && c < scene.complexNodes.size())
            m_selected[static_cast<size_t>(c)] = 1;
        else
            m_outside.append(c);
    }
}

bool zlSelectionFilter::takes(const zlComplexNode& record) const
{
    return takes(record.ownIndex);
}

bool zlSelectionFilter::takes(int ownIndex) const
{
    if (!m_on)
        return true;
    if (ownIndex >= 0 && static_cast<size_t>(ownIndex) < m_selected.size())
        return m_selected[static_cast<size_t>(ownIndex)] != 0;
    // Reached by negative numbers too, which therefore match if they were selected.
    return m_outside.contains(ownIndex);
}

bool zlSelectionFilter::takesLiteral(const zlNetScene& scene, int ownIndex)
{
    return !scene.subAreaSelectionOn || scene.selectedSubAreas.contains(ownIndex);
}

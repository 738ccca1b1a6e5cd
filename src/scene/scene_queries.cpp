// Queries of the part, assembly and sub-area records and the scene's small accessors.
#include "scene/net_scene.h"

#include <QDebug>

#include <algorithm>

// Returns the first group whose name matches exactly, case included, or -1. Where names repeat,
// the later groups are not reached this way.
int zlNetScene::groupIndexByName(const QString& name) const
{
    for (int g = 0; g < groups.size(); ++g)
        if (groups.at(g)->name == name)
            return g;
    return -1;
}

zlPartGroup* zlNetScene::groupByName(const QString& name) const
{
    const int g = groupIndexByName(name);
    return g < 0 ? nullptr : groups.at(g);
}

// subAreaOfParts uses this count as the upper bound of the sub-area indices it tries.
int zlNetScene::subAreaCount() const
{
    int n = 0;
    for (const zlPartGroup* g : groups)
        if (g->kind == zlGROUP_SUBAREA)
            ++n;
    return n;
}

// Counts the bodies that remain once each assembly is taken as one. Five free parts and an
// assembly of three of them give 5 + (1 - 3) = 3. The entries of fixedParts are compared with
// positions in the group list.
int zlNetScene::partCount() const
{
    int bodies = 0;
    for (int g = 0; g < groups.size(); ++g) {
        const zlPartGroup* r = groups.at(g);
        if (r->kind == zlGROUP_PART && !fixedParts.contains(g))
            bodies += 1;
        else if (r->kind == zlGROUP_ASSEMBLY)
            bodies += 1 - r->members.size();
    }
    return bodies;
}

// The id is matched against the record's own index field, not its position in the group list. A
// negative or unknown id gives an empty list.
QVector<int> zlNetScene::partsOfSubArea(int id) const
{
    if (id < 0)
        return QVector<int>();
    for (const zlPartGroup* g : groups)
        if (g->kind == zlGROUP_SUBAREA && g->index == id)
            return g->members;
    return QVector<int>();
}

// Returns the lowest sub-area index whose members include all the given parts, or -1. The sub-area
// may have further members, and an empty list of parts fits the first sub-area found.
int zlNetScene::subAreaOfParts(const QVector<int>& parts) const
{
    const int count = subAreaCount();
    for (int s = 0; s < count; ++s) {
        const zlPartGroup* record = nullptr;
        for (const zlPartGroup* g : groups)
            if (g->kind == zlGROUP_SUBAREA && g->index == s) {
                record = g;
                break;
            }
        // An index that no record carries is passed over and does not end the search.
        if (!record)
            continue;
        bool all = true;
        for (int p : parts)
            if (!record->members.contains(p)) {
                all = false;
                break;
            }
        if (all)
            return s;
    }
    return -1;
}

namespace
{

// The sub-area record at a group index; null for an index outside the list.
const zlPartGroup* groupAt(const QList<zlPartGroup*>& groups, int g)
{
    return g >= 0 && g < groups.size() ? groups.at(g) : nullptr;
}

// Each sub-area record of the part's group that is in the list, in the group's order.
template <class Visit> void forSubAreasOf(const QList<zlPartGroup*>& groups, int part, Visit visit)
{
    const zlPartGroup* p = groupAt(groups, part);
    if (!p)
        return;
    // The entries of subAreas are positions in the group list; those outside it are skipped.
    for (int s : p->subAreas)
        if (const zlPartGroup* area = groupAt(groups, s))
            visit(*area);
}

} // namespace

// Collects the parts that share a sub-area with the given one, each once, in the order they are
// first met.
QVector<int> zlNetScene::neighbourParts(int part) const
{
    QVector<int> result;
    forSubAreasOf(groups, part, [&](const zlPartGroup& area) {
        for (int a : area.members)
            if (a != part && !result.contains(a))
                result.append(a);
    });
    return result;
}

// Takes only the parts directly before and after the given one in each sub-area's member order:
// for members 4, 7, 2, 9 and part 2 these are 7 and 9. Member order therefore matters here, unlike
// in neighbourParts.
QVector<int> zlNetScene::partsForGapGenerator(int part) const
{
    QVector<int> result;
    forSubAreasOf(groups, part, [&](const zlPartGroup& area) {
        const int j = area.members.indexOf(part);
        // Leaves only this visit; the remaining sub-areas are still looked at.
        if (j < 0)
            return;
        if (j > 0 && !result.contains(area.members.at(j - 1)))
            result.append(area.members.at(j - 1));
        if (j + 1 < area.members.size() && !result.contains(area.members.at(j + 1)))
            result.append(area.members.at(j + 1));
    });
    // Sorting makes the result independent of the order of the sub-areas.
    std::sort(result.begin(), result.end());
    QString text;
    for (int r : result)
        text += QString::number(r) + QLatin1Char(' ');
    qDebug().noquote() << text;
    return result;
}

// Collects the further members of those sub-areas that hold both parts; a sub-area with only one
// of the two adds nothing.
QVector<int> zlNetScene::partsForGeometryTree(int part, int other) const
{
    QVector<int> result;
    forSubAreasOf(groups, part, [&](const zlPartGroup& area) {
        if (!area.members.contains(other))
            return;
        for (int a : area.members)
            if (a != part && a != other && !result.contains(a))
                result.append(a);
    });
    return result;
}

bool zlNetScene::isFixedPartNode(int i) const
{
    if (i < 0 || i >= nodes.size())
        return false;
    // A node counts as fixed through the part it belongs to, so all nodes of a fixed part answer
    // alike.
    return fixedParts.lastIndexOf(nodes.at(i).partIndex) >= 0;
}

QString zlNetScene::partName(int slot) const
{
    // The slot has to lie below both the project's part count and the array limit.
    if (slot < 0 || slot >= project.partCount || slot >= maxParts)
        return QString();
    return project.partNames[slot];
}

zlComplexNode zlNetScene::subAreaRecord(int i) const
{
    // An index out of range gives a default record, so the caller cannot tell it from a stored
    // record with default values.
    if (i < 0 || i >= complexNodes.size())
        return zlComplexNode();
    return complexNodes.at(i);
}

void zlNetScene::setSubAreaRecord(int i, const zlComplexNode& record)
{
    complexNodes.set(i, record);
}

QString zlNetScene::defaultFastenerName(int i) const
{
    if (i < 0 || i >= defaultFasteners.size())
        return QString();
    return defaultFasteners.at(i).fastenerName;
}

QString zlNetScene::gridLabel(int i) const
{
    return gridLabels.value(i);
}

// Three-way comparison by part index alone: -1, 0 or 1. Nodes of the same part compare as equal
// whatever else differs.
int zlNetScene::compareNodesByPart(const zlNetNode& a, const zlNetNode& b)
{
    if (a.partIndex < b.partIndex)
        return -1;
    return a.partIndex > b.partIndex ? 1 : 0;
}

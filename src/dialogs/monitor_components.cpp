// The monitor component lists and their check items.
#include "dialogs/monitor_components.h"

#include "calc/monitor_points.h"

#include <QTreeWidgetItem>

#include <array>
#include <vector>

namespace
{

// Keeps one set of component entries per monitor point kind and gives each entry a check item for
// a tree. build() creates the records on its first run, points the lists at them and makes new
// items; zlMonitorComponentChecked then finds an entry through list() and reads its item's check
// state. The records outlive the items, so once a tree has deleted its items forgetItems() must
// run before the next build(), which deletes every item it still has a pointer to.
constexpr int kKinds = zlMonitorKindCount;

// The entry records live for the whole run; the lists point into them.
struct EntryStore {
    // The lists hold addresses of these elements, so a vector must not grow once its list is
    // filled: a reallocation would leave the pointers dangling.
    std::array<std::vector<zlMonitorComponentEntry>, kKinds> records;
    std::array<QList<zlMonitorComponentEntry*>, kKinds> lists;
    bool filled = false;
};

EntryStore& store()
{
    static EntryStore s;
    return s;
}

void addSingle(std::vector<zlMonitorComponentEntry>& records, int kind, int id)
{
    zlMonitorComponentEntry e;
    e.kind = kind;
    e.componentIds[0] = id;
    records.push_back(e);
}

void addTriple(std::vector<zlMonitorComponentEntry>& records, int kind, int first)
{
    zlMonitorComponentEntry e;
    e.kind = kind;
    e.componentCount = 3;
    e.componentIds[0] = first;
    e.componentIds[1] = first + 1;
    e.componentIds[2] = first + 2;
    records.push_back(e);
}

void fillRecords(EntryStore& s)
{
    // A second fill would append each entry again and could move the records.
    if (s.filled)
        return;
    s.filled = true;
    const int singles[kKinds] = {12, 0, 28, 4, 10, 8};
    for (int kind = 0; kind < kKinds; ++kind)
        for (int id = 0; id < singles[kind]; ++id)
            addSingle(s.records[kind], kind, id);
    // The 3D kind: 40 components on 28 items, six of which stand for a vector each.
    std::vector<zlMonitorComponentEntry>& solid = s.records[zlMP_3D];
    for (int id = 0; id <= 8; ++id)
        addSingle(solid, zlMP_3D, id);
    for (int first : {9, 12, 15})
        addTriple(solid, zlMP_3D, first);
    for (int id = 18; id <= 28; ++id)
        addSingle(solid, zlMP_3D, id);
    for (int first : {29, 32, 35})
        addTriple(solid, zlMP_3D, first);
    addSingle(solid, zlMP_3D, 38);
    addSingle(solid, zlMP_3D, 39);
}

} // namespace

bool zlMonitorComponentEntry::covers(int component) const
{
    for (int i = 0; i < componentCount; ++i)
        if (componentIds[i] == component)
            return true;
    return false;
}

void zlMonitorComponentEntry::makeItem()
{
    // Deleting a null item does nothing. The new item starts unchecked, so a rebuild loses the
    // earlier check state.
    delete item;
    QString text = zlMonitorComponentDescription(kind, componentIds[0]);
    if (componentCount > 1) {
        const int blank = text.lastIndexOf(QLatin1Char(' '));
        // A description such as "Force X" has its blank at 5 and becomes "Force"; one without a
        // blank gives -1 and stays whole.
        if (blank > 1)
            text = text.left(blank);
    }
    item = new QTreeWidgetItem(0);
    item->setText(0, text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(0, Qt::Unchecked);
}

const QList<zlMonitorComponentEntry*>& zlMonitorComponentLists::list(int kind)
{
    // A static empty list keeps the returned reference valid for a kind out of range.
    static const QList<zlMonitorComponentEntry*> none;
    if (kind < 0 || kind >= kKinds)
        return none;
    return store().lists[kind];
}

void zlMonitorComponentLists::build()
{
    EntryStore& s = store();
    for (auto& l : s.lists)
        l = QList<zlMonitorComponentEntry*>();
    fillRecords(s);
    for (int kind = 0; kind < kKinds; ++kind)
        for (zlMonitorComponentEntry& e : s.records[kind])
            s.lists[kind].append(&e);
    for (auto& l : s.lists)
        for (zlMonitorComponentEntry* e : l)
            e->makeItem();
}

void zlMonitorComponentLists::forgetItems()
{
    for (auto& l : store().lists)
        for (zlMonitorComponentEntry* e : l)
            e->item = nullptr;
}

bool zlMonitorComponentChecked(int kind, int component)
{
    for (const zlMonitorComponentEntry* e : zlMonitorComponentLists::list(kind))
        if (e->covers(component))
            return e->item && e->item->checkState(0) == Qt::Checked;
    return false;
}

// The fixed lists of monitor point result components, one per monitor point kind, with the check
// item of the Monitor tree that stands for each entry; the monitor report and the labels ask
// whether a component is checked.
#pragma once

#include <QList>

class QTreeWidgetItem;

// One entry: one component, or three (a vector) shown as one check item.
struct zlMonitorComponentEntry {
    int kind = 0;
    int componentCount = 1;
    int componentIds[3] = {0, 0, 0};
    QTreeWidgetItem* item = nullptr; // owned by the Monitor tree once placed

    // Deletes the entry's item when it has one and makes a new unchecked check item without
    // parent, titled by the description of the first component (for three components cut
    // before the last blank).
    void makeItem();
    bool covers(int component) const;
};

class zlMonitorComponentLists
{
  public:
    // The entries of a kind 0..5, in tree order; an empty list for other kinds.
    static const QList<zlMonitorComponentEntry*>& list(int kind);
    // Fills the six lists with their entries and new items.
    static void build();
    // Drops every item pointer without deleting the items (their tree deletes them).
    static void forgetItems();
};

// True when the entry of the kind covering the component has an item whose column 0 is checked.
bool zlMonitorComponentChecked(int kind, int component);

// Nearest-node search over a changing set of candidate nodes, grouped by part and sub-area: the
// indexed form of "the strictly nearest candidate in net order", used to bind holes to nets.
#pragma once

#include "foundation/v3d.h"

#include <map>
#include <utility>
#include <vector>

class zlNodeSearchTree
{
  public:
    struct Item {
        zlV3d position;
        int part = -1;
        int subArea = -1;
        int order = 0; // position in net order; the smaller wins among equal distances
        int node = -1; // the value handed back
        int count = 1; // how often the node is a candidate; removal takes one
    };

    // The distance every search compares, the same expression as the linear scans.
    static float distance(const zlV3d& a, const zlV3d& b) { return (a - b).length(); }

    // Items with the same node must come once and nodes are not negative; items that can never
    // be nearest (a coordinate not finite) are left out.
    void build(const std::vector<Item>& items);
    // The node of the part (and of the sub-area unless it is -1) nearest to p, ties to the
    // smallest order; only distances below 3.4e38 count. -1 when none.
    int nearest(const zlV3d& p, int part, int subArea) const;
    // Takes one occurrence of the node out of the candidates; false when it had none left.
    bool remove(int node);

  private:
    struct Cell {
        zlV3d lo;
        zlV3d hi;
        int begin = 0;
        int end = 0;
        int left = -1;
        int right = -1;
        int alive = 0;
        int parent = -1;
        int axis = 0;       // split axis of an inner cell
        float split = 0.0f; // the left child holds the values up to it
    };
    struct Best {
        float distance;
        float limit; // the largest squared distance whose root is at most distance
        int order;
        int slot;
    };

    int buildCell(int begin, int end, int parent);
    void search(int root, const zlV3d& p, Best& best) const;
    // True when no point of the cell can be as near as the best: its lowest possible distance,
    // by the same float operations as a point's distance, is above the best distance.
    static bool beyond(const Cell& c, const zlV3d& p, const Best& best);

    std::vector<Item> m_items; // grouped, then in tree order within each group
    std::vector<int> m_leafOf; // leaf cell of each item slot
    std::vector<Cell> m_cells;
    std::map<std::pair<int, int>, int> m_groupRoot; // (part, sub-area) -> root cell
    std::map<int, std::vector<int>> m_partRoots;    // part -> root cells of its sub-areas
    std::vector<int> m_slotOfNode;                  // by node, -1 for none
};

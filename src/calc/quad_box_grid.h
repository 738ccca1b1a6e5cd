// A uniform grid over axis-parallel boxes (the tolerance-widened boxes of a net's quadrangles):
// for a point it lists, in ascending order, every box that may contain it, so that a scan over
// the boxes can be cut down to a few exact tests without changing its order.
#pragma once

#include "foundation/v3d.h"

#include <vector>

class zlQuadBoxGrid
{
  public:
    // Box k spans lower[k] to upper[k] on each axis, both bounds included.
    void build(const std::vector<zlV3d>& lower, const std::vector<zlV3d>& upper);
    // The boxes, by their position in the build lists and ascending, among which lie all boxes
    // that contain p; more may be listed. The result lives until the next call.
    const std::vector<int>& candidates(const zlV3d& p) const;
    int cellCount() const { return static_cast<int>(m_cellStart.size()) - 1; }

  private:
    int cellOf(float value, int axis) const;

    zlV3d m_origin;
    float m_cellSize = 1.0f;
    int m_dims[3] = {0, 0, 0};
    std::vector<int> m_cellStart; // CSR over the cells, x fastest
    std::vector<int> m_cellItems;
    std::vector<int> m_everywhere; // boxes with unbounded sides, listed for every point
    mutable std::vector<int> m_result;
};

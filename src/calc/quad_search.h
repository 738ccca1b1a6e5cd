// Placing a point on a calculation net's quadrangles: the shared scan of candidate quadrangles
// used both by the literal search over all quadrangles and by the indexed one over a box grid.
#pragma once

#include "calc/quad_box_grid.h"
#include "foundation/v3d.h"

#include <QVector>

#include <vector>

class zlCalcNet;
class zlNetQuad;
class zlNetScene;

// The bilinear point of four corners at (u, v).
zlV3d zlBilinearPoint(const zlV3d corners[4], float u, float v);

// The box test of four corners widened by the tolerances (bounds included).
bool zlPassesQuadBox(const zlV3d corners[4], const zlV3d& p, const float tolerance[3]);

// The quadrangles of one part of a net behind a box grid: the indexed form of the scan over
// all of the net's quadrangles, with the same candidates in the same order.
class zlQuadPartIndex
{
  public:
    zlQuadPartIndex(const zlNetScene& scene, const zlCalcNet& net, int part);
    // Position in the net's quadrangle list of the quadrangle under p as the full scan finds it
    // (empty partner list), -1 when none.
    int find(const zlV3d& p) const;

  private:
    const zlNetScene& m_scene;
    const zlCalcNet& m_net;
    std::vector<int> m_positions; // quadrangle positions of the part, ascending
    std::vector<zlV3d> m_corners; // four per quadrangle of the part
    float m_tolerance[3];
    zlQuadBoxGrid m_grid;
};

// The cells of one quadrangle's grid behind a box grid: cell k is grid cell (k / (R - 1),
// k % (R - 1)), the order of the literal scan. A cell's box spans its corners widened by the
// tolerances, and at least by 2e-5, so that a cell with a corner within 1e-5 of the point is
// always listed too.
class zlQuadCellIndex
{
  public:
    zlQuadCellIndex(const zlNetScene& scene, const zlNetQuad& quad, const float tolerance[3]);
    // True when the index was built for this grid, node list and tolerances.
    bool fits(const zlNetScene& scene, const zlNetQuad& quad, const float tolerance[3]) const;
    // The cells, ascending, among which lie all that the literal scan may take for p.
    const std::vector<int>& candidates(const zlV3d& p) const { return m_grid.candidates(p); }

  private:
    int m_columns = 0;
    int m_rows = 0;
    int m_nodeCount = 0;
    int m_sceneNodeCount = 0;
    float m_tolerance[3] = {0.0f, 0.0f, 0.0f};
    zlQuadBoxGrid m_grid;
};

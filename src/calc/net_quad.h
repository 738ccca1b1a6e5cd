// A quadrangle of a calculation net: a structured grid of scene nodes of one part, with links to
// its neighbours and to the next quadrangles of two chains.
#pragma once

#include "foundation/v3d.h"

#include <QVector>

#include <memory>

class zlCalcNet;
class zlNetScene;
class zlQuadCellIndex;

class zlNetQuad
{
  public:
    int id = -1;
    int partIndex = -1;
    int columns = 1;                         // nodes per grid row
    int rows = 1;                            // grid rows
    int links[6] = {-1, -1, -1, -1, -1, -1}; // 1-4 neighbours, 5 and 6 the next of two chains
    QVector<int> nodes;                      // scene indices, row by row, each at most once
    zlCalcNet* net = nullptr;                // the owning net
    // The cells' boxes behind the cell search, built on its first use and again when the
    // tolerances or the node lists change (node positions do not change once a net is read).
    mutable std::shared_ptr<const zlQuadCellIndex> cellIndex;

    // Appends the scene index unless the quadrangle already has it.
    void appendNode(int sceneIndex);
    // The scene index at grid column c, row r; -1 outside the grid or past the node list.
    int gridNode(int c, int r) const;
    // Corner k of 0 (0, 0), 1 (C - 1, 0), 2 (C - 1, R - 1), 3 (0, R - 1); -1 when it is missing.
    int cornerNode(int k) const;
    // The positions of the four corners; a missing corner reads scene node 0.
    void cornerPositions(const zlNetScene& scene, zlV3d corners[4]) const;

    // The unit normal interpolated bilinearly from the corners' normals; the zero vector for a
    // null quadrangle or one whose node list is shorter than its grid.
    static zlV3d normalAt(const zlNetQuad* quad, float u, float v, const zlNetScene& scene);
};

// Parameters of a point in one cell of a quadrangle's node grid, from its distances to the
// cell's edge lines in the cell's own plane.
#pragma once

#include "foundation/v3d.h"

// s runs from the edge P0-P3 (0) to the edge P1-P2 (1), t from the edge P0-P1 (0) to the edge
// P3-P2 (1); in a parallelogram they are the bilinear parameters. Undefined for a point on two
// opposite edge lines at once.
void zlCellCoordsByDistances(const zlV3d corners[4], const zlV3d& point, float& s, float& t);

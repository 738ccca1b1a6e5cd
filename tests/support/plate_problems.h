// Seeded contact problems of realistic difficulty: two clamped aluminium plates over one grid of
// contact pairs, bent by pressure and fastener point loads across a tilted initial gap.
#pragma once

#include "contact_generator.h"

#include <cstdint>

// The plates are finite-difference Kirchhoff plates on an nx x ny grid of interior nodes (one
// deflection per node, the 13-point biharmonic stencil). The upper plate is clamped on all four
// edges; the lower one is clamped on its left and right edges and simply supported on the other
// two. Node i of the upper plate faces node i of the lower one across the initial gap
// gapBase + gapTiltX x / width + gapTiltY y / height + waviness, x and y measured from the grid's
// corner. The upper plate carries the pressure; each fastener pulls the two plates together at
// one seeded node with a seeded share of fastenerLoad. Units: mm and N.
struct zlPlateSpec {
    uint64_t seed = 1;
    int nx = 20;
    int ny = 15;
    double spacing = 5.0;     // mm between grid nodes
    double modulus = 70000.0; // N/mm^2
    double poisson = 0.33;
    double upperThickness = 1.5; // mm
    double lowerThickness = 5.0; // mm
    double gapBase = 0.02;       // mm
    double gapTiltX = 0.25;      // mm across the width
    double gapTiltY = 0.1;       // mm across the height
    double gapWaviness = 0.01;   // mm, amplitude of three smooth seeded modes
    double pressure = 0.01;      // N/mm^2 on the upper plate
    int fastenerCount = 4;
    double fastenerLoad = 60.0; // N, each fastener between 0.5 and 1 times this
};

// A grid of n = nx ny pairs, nx the larger side and as near to the square as n allows; the loads
// plates are 200 mm high at every size (finer grids for more pairs), so that about a fifth of the
// pairs end in contact whatever n.
zlPlateSpec zlPlateSpecOfSize(int n, uint64_t seed);

// The primal form (two blocks: the plates' stiffness matrices, pairs (upper i, lower i) with
// gap -g_i) and on request the dual (D = C_upper + C_lower) and relative (R = D^-1) forms. The
// compliances are the library's SPD inverses of the stiffness matrices. Only the dual matrix is
// kept as a dense copy in the set (dualMatrix); stiffness and flexibility stay empty. The work
// matrices (the factors) are not built.
zlContactSet zlMakePlateSet(const zlPlateSpec& layout, bool withDual, bool withRelative);

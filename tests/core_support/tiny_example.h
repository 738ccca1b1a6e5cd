// The tiny example project and the results worked out for it by hand.
#pragma once

#include "examples/example_project.h"

// Two plates of 2 x 2 nodes, K = 100 I per plate, gap 0.5 at every node pair and one fastener
// whose 1000 N at node 0 enter as loads +10000 on plate 0 and -10000 on plate 1. The pair at
// node 0 closes: 100 u0 = -(10000 - f), 100 u1 = 10000 - f and u0 - u1 = -0.5 give f = 9975 and
// u = -0.25, +0.25. The other pairs carry nothing and keep their gap.
zlExampleOptions zlTinyExampleOptions();

// The gap file of the net after Calculate: the closed pair at node 0, 0.5 at the others.
extern const char* const zlTinyGapFile;

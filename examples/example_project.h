// Writes a complete two-plate example project (project file, part models, nets, gaps, matrices,
// holes, fasteners and library) for tests, benchmarks and the batch run. Needs no project code.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What to generate. The defaults give a 1D project with one net.
//
// Geometry (units throughout: mm, N, MPa = N/mm², so stiffnesses are in N/mm):
// two square plates of n × n net nodes at the spacing h, node (row r, column c) at
// x = (c + 1)·h, y = (r + 1)·h, z = 0, with a ring of held (clamped) nodes one spacing further out,
// so each plate spans [0, W]² with W = (n + 1)·h. Plate 0 ("Plate0", t = 2 mm) lies on z in [0, 2],
// plate 1 ("Plate1", t = 3 mm) on z in [−3, 0]; both nets' normals are (0, 0, 1), pointing from
// part 1 to part 0, and the contact faces are z = 0. Node ids: part 0 has r·n + c + 1, part 1
// n² + r·n + c + 1; the structure files list part 0's nodes first, row by row.
//
// Rigidity per plate (one block per part, A = n², B = 1): clamped aluminium, E = 70000 MPa,
// ν = 0.33, D = E·t³ / (12·(1 − ν²)), K = D/h² · LᵀL, L the 5-point stencil (−4 at the node, 1 at
// each of its four neighbours) on the grid, neighbours on the held ring dropped. Tiny mode:
// K = tinyStiffness · I.
// 3D blocks (A = n², B = 3, order 3n²): per node the degrees of freedom normal, tangent,
// normal × tangent (z, x, y here); the normal ones carry K above, each in-plane one the membrane
// stiffness G·t·(−L) with G = E / (2(1 + ν)), uncoupled. Tiny mode: tinyStiffness · I.
//
// Initial gaps (one row per node pair, node of part 0 against the node of part 1 at the same place):
//   net 0: g = 0.1 + 0.4·sin(πx/W)·sin(πy/W); tiny mode: tinyGap everywhere;
//   net 1: g = 0.05 + 0.25·x/W + 0.2·sin(πy/W); tiny mode: 2·tinyGap everywhere.
// Holes: one per entry of holeNodes (grid node indices r·n + c), through both parts, size 3.2,
// fastener "ExampleFastener" (force (0, 0, fastenerForce), diameter 3.2) installed in every hole
// when installFasteners is set. Default holes: tiny mode node 0; otherwise every node of the middle
// row r = n / 2.
// Monitor (text form, one file per net, same content): per part one node point "Plate<p>Centre"
// at the node (n / 2, n / 2) whose component 2 (translation in z) has the coefficients of row
// (n / 2)·n + n / 2 of K⁻¹ of that part (its displacement under the nodes' normal loads); the
// other eleven components are 0.
struct zlExampleOptions {
    int gridSize = 5;      // n: nodes per plate side, 2 … zlExampleMaxGridSize
    double spacing = 10.0; // h in mm
    bool tiny = false;     // K = tinyStiffness · I, uniform gaps, one hole at node 0
    double tinyStiffness = 100.0;
    double tinyGap = 0.5;
    bool threeD = false;  // 3D flag on every node, "_3D.bnr" blocks besides the 1D ones
    bool twoNets = false; // a second net on the same grid with its own gaps
    bool monitor = false; // monitor matrix files, listed per net
    bool installFasteners = true;
    double fastenerForce = 1000.0;
    std::vector<int> holeNodes; // empty: the default holes above
    // Every grid cell its own quadrangle (linked to its neighbours and its partner on the other
    // plate) in place of one quadrangle per plate, so that distances over the net's quadrangles
    // follow the surface.
    bool cellQuadrangles = false;
    QString projectName = "example";
    QStringList partNames; // two names (no blanks, "=", "," or slashes); empty: "Plate0", "Plate1"
};

constexpr int zlExampleMaxGridSize = 128;

// Writes the project into folder (created when missing; existing files of the same names are
// replaced). Returns false when the options are out of range or a file cannot be written; then
// failedFile (when given) names the file, or is empty for bad options.
//
// Files, with B = projectName and i the net index (0, and 1 with twoNets):
//   B.zlt                  project file ("DispCalc = Absolute", one sub-area "Contact" of both
//                          plates, "QuadTolerance = h h 1")
//   plate0.stl, plate1.stl binary STL boxes of the plates; the contact-face facets over the net
//                          ([h, n·h]², corners on net nodes) carry the attribute 1, the others 0
//   B_netstruct<i>.txt     net structure files (7 column titles, "3D_flag" as an eighth in 3D;
//                          quadrangle 0 of part 0 with link 5 = quadrangle 1 of part 1,
//                          quadrangle 1 with link 6 = quadrangle 0)
//   B_initgap<i>.dat       initial gaps, rows of 3 tokens (opening leaves the calculation needed)
//   rigidity_part0.bnr, rigidity_part1.bnr          1D blocks, listed for every net
//   rigidity_part0_3D.bnr, rigidity_part1_3D.bnr    3D blocks (threeD only)
//   B_fastmap.dat          fastener map (a "HoleScale" that draws each hole cone as wide as its
//                          3.2 mm hole, a "FastScale" that draws the fastener glyph twice as
//                          wide, one block per part)
//   B_fixinst.dat          installed fasteners, hole i of the map in hole index i
//   B_fastHole.dat         fastener-hole links (diameter 3.2 → "ExampleFastener")
//   fixlib.dat             fastening library with "ExampleFastener"
//   B_monitor<i>.txt       monitor matrices (monitor only)
bool zlWriteExampleProject(const zlExampleOptions& options, const QString& folder,
                           QString* failedFile = nullptr);

// The full path of the project file that zlWriteExampleProject writes into folder.
QString zlExampleProjectPath(const zlExampleOptions& options, const QString& folder);

// The grid node indices that get holes: options.holeNodes, or the default holes.
std::vector<int> zlExampleHoleNodes(const zlExampleOptions& options);

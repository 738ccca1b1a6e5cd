// Text of net structure files and gap net files for tests and benchmarks, and a generator of
// plate-like nets: a flat grid of nodes per part cut into quadrangles of several cells each.
#pragma once

#include "foundation/v3d.h"

#include <QByteArray>
#include <QVector>

struct zlTestNetNode {
    int id = 0;
    zlV3d position;
    zlV3d normal = zlV3d(0, 0, 1);
    zlV3d tangent = zlV3d(1, 0, 0); // written only with tangent columns
    int subArea = 0;
    int aux = 0;
    int part = 0;
    int flag3D = 0; // written only with the 3D column
};

struct zlTestNetQuad {
    int id = 0;
    int part = 0;
    int links[6] = {-1, -1, -1, -1, -1, -1};
    int red = 1;      // columns - 1
    int blue = 1;     // rows - 1
    QVector<int> ids; // node identifiers, row by row
};

// "NumNodes", the node rows (with tangent and 3D columns when asked), then the quadrangle blocks;
// CR LF line ends, floats with nine significant digits.
QByteArray zlStructureText(const QVector<zlTestNetNode>& nodes, const QVector<zlTestNetQuad>& quads,
                           bool tangents = false, bool flag3D = false);

struct zlTestGapRow {
    int id1 = 0;
    int id2 = 0;
    bool displacements = false;
    float u1 = 0.0f;
    float u2 = 0.0f;
    float gap = 0.0f;
};

struct zlTestGapBlock {
    int subArea = 0;
    int part1 = 0;
    int part2 = 1;
    QVector<zlTestGapRow> rows;
};

QByteArray zlGapNetText(const QVector<zlTestGapBlock>& blocks);

// A gap stencil text of one slot of parts 0 and 1 on four points of plate 0 at x, y = 10 or 20
// (z 0): masters 1 and 2 ("A1", "A2") with gaps 0.25 and 0.75, slaves 3 and 4 ("B2", "B1") across
// from them, one quadrangle over the four; the rigid reset of its method 1 asked for.
QByteArray zlSmallStencilText();

// A plate of part `part`: (quadsX * cells + 1) x (quadsY * cells + 1) nodes at the given
// spacing in the plane z = origin.z + jitter, ids from idBase row by row, quadrangles of
// cells x cells cells with ids from quadIdBase, linked to their neighbours (links 1-4) and
// along rows (link 5) and columns (link 6). seed drives a small z jitter (0 for a flat plate).
void zlMakePlate(int part, int subArea, int quadsX, int quadsY, int cells, float spacing, const zlV3d& origin,
                 int idBase, int quadIdBase, unsigned seed, QVector<zlTestNetNode>& nodes,
                 QVector<zlTestNetQuad>& quads);

// Writers of the test net texts and the plate generator.
#include "net_text_builder.h"

#include <cstdio>

namespace
{

// Nine significant digits are enough to tell two different floats apart, so a reader that parses
// the text gets the same float back: 0.1f is written as 0.100000001. The longest result, with
// sign, point and exponent, stays far below the 40 bytes of the buffer.
void appendFloat(QByteArray& out, float v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    out += buffer;
}

void appendV3d(QByteArray& out, const zlV3d& v)
{
    appendFloat(out, v.x);
    out += ' ';
    appendFloat(out, v.y);
    out += ' ';
    appendFloat(out, v.z);
}

} // namespace

// The optional columns are switched by the same two arguments in the header line and in the node
// rows, so both must change together or the columns no longer match their captions.
QByteArray zlStructureText(const QVector<zlTestNetNode>& nodes, const QVector<zlTestNetQuad>& quads,
                           bool tangents, bool flag3D)
{
    QByteArray out;
    out += "NumNodes = " + QByteArray::number(nodes.size()) + "\r\n";
    out += "NodeCoordinates\r\nId X Y Z N_X N_Y N_Z";
    if (tangents)
        out += " Tau_X Tau_Y Tau_Z";
    if (flag3D)
        out += " 3D_flag";
    out += "\r\n";
    for (const zlTestNetNode& n : nodes) {
        out += QByteArray::number(n.id) + ' ';
        appendV3d(out, n.position);
        out += ' ';
        appendV3d(out, n.normal);
        if (tangents) {
            out += ' ';
            appendV3d(out, n.tangent);
        }
        // The three whole numbers sit between the vectors and the optional 3D column, and the
        // header line has no caption for them.
        out += ' ' + QByteArray::number(n.subArea) + ' ' + QByteArray::number(n.aux) + ' ' +
               QByteArray::number(n.part);
        if (flag3D)
            out += ' ' + QByteArray::number(n.flag3D);
        out += "\r\n";
    }
    for (const zlTestNetQuad& q : quads) {
        out += "QuadrangleId = " + QByteArray::number(q.id) + "\r\n";
        out += "QuadSet = 0\r\nPartId = " + QByteArray::number(q.part) + "\r\nisRight = 1\r\nQuadLinks =";
        // The first link follows "=" after a space, the others after a comma. A side without a
        // neighbour is written as -1, the default of the links.
        for (int k = 0; k < 6; ++k)
            out += (k ? ", " : " ") + QByteArray::number(q.links[k]);
        out += "\r\nQuadParts = 2 0 1\r\n";
        out += "RedDivision = " + QByteArray::number(q.red) + "\r\n";
        out += "BlueDivision = " + QByteArray::number(q.blue) + "\r\n";
        // A row of nodes ends after red + 1 identifiers: with red = 2 the breaks come after the
        // third, sixth and ninth. The list must hold whole rows, or the next block starts on the
        // line of the last identifier.
        for (int k = 0; k < q.ids.size(); ++k) {
            out += QByteArray::number(q.ids[k]);
            out += (k + 1) % (q.red + 1) == 0 ? "\r\n" : " ";
        }
    }
    return out;
}

// Each block closes with an empty line. The displacement columns are chosen per row, so rows with
// two and with four numbers after each other may stand in one block.
QByteArray zlGapNetText(const QVector<zlTestGapBlock>& blocks)
{
    QByteArray out;
    for (const zlTestGapBlock& b : blocks) {
        out += "SubAreaId = " + QByteArray::number(b.subArea) + "\r\n";
        out += "PartId1 = " + QByteArray::number(b.part1) + "\r\n";
        out += "PartId2 = " + QByteArray::number(b.part2) + "\r\n";
        for (const zlTestGapRow& r : b.rows) {
            out += QByteArray::number(r.id1) + "  " + QByteArray::number(r.id2);
            if (r.displacements) {
                out += ' ';
                appendFloat(out, r.u1);
                out += ' ';
                appendFloat(out, r.u2);
            }
            out += ' ';
            appendFloat(out, r.gap);
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void zlMakePlate(int part, int subArea, int quadsX, int quadsY, int cells, float spacing, const zlV3d& origin,
                 int idBase, int quadIdBase, unsigned seed, QVector<zlTestNetNode>& nodes,
                 QVector<zlTestNetQuad>& quads)
{
    // Neighbouring quadrangles share their border nodes, hence the single extra node: 2
    // quadrangles of 4 cells need 9 nodes in a row, not 10.
    const int nx = quadsX * cells + 1;
    const int ny = quadsY * cells + 1;
    unsigned state = seed;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            zlTestNetNode n;
            n.id = idBase + j * nx + i;
            float jitter = 0.0f;
            if (seed != 0) {
                // A linear congruential step on an unsigned value, whose overflow wraps by
                // definition, so a seed gives the same plate on each run. Bits 16 to 30 scaled to
                // 0..1 and shifted by a half keep the jitter within 0.01 * spacing on either side.
                state = state * 214013u + 2531011u;
                jitter = (static_cast<float>((state >> 16) & 0x7fff) / 32767.0f - 0.5f) * 0.02f * spacing;
            }
            n.position = zlV3d(origin.x + i * spacing, origin.y + j * spacing, origin.z + jitter);
            n.subArea = subArea;
            n.part = part;
            // Nodes and quadrangles are appended to what the caller's lists hold, so several
            // plates can be gathered in one net if their id ranges do not overlap.
            nodes.append(n);
        }
    // A position outside the plate gives -1, the mark of a missing neighbour.
    auto quadId = [&](int qx, int qy) {
        return qx < 0 || qy < 0 || qx >= quadsX || qy >= quadsY ? -1 : quadIdBase + qy * quadsX + qx;
    };
    for (int qy = 0; qy < quadsY; ++qy)
        for (int qx = 0; qx < quadsX; ++qx) {
            zlTestNetQuad q;
            q.id = quadId(qx, qy);
            q.part = part;
            q.red = cells;
            q.blue = cells;
            // In a plate of 2 x 2 quadrangles with quadIdBase 10, the first one (id 10) gets the
            // links -1, 11, 12, -1, 11, 12: nothing below or to the left, 11 to the right, 12
            // above, then the row and column links again.
            const int links[6] = {quadId(qx, qy - 1), quadId(qx + 1, qy), quadId(qx, qy + 1),
                                  quadId(qx - 1, qy), quadId(qx + 1, qy), quadId(qx, qy + 1)};
            for (int k = 0; k < 6; ++k)
                q.links[k] = links[k];
            // The last column of one quadrangle is the first of the next. With 2 cells, 2
            // quadrangles across (nx = 5) and idBase 1, the second quadrangle lists 3 4 5, 8 9 10
            // and 13 14 15.
            for (int r = 0; r <= cells; ++r)
                for (int c = 0; c <= cells; ++c)
                    q.ids.append(idBase + (qy * cells + r) * nx + qx * cells + c);
            quads.append(q);
        }
}

// The last row names the points by their number n, not by nodeID. B2 stands before B1 so that 1 2
// 3 4 runs round the square: (10, 10), (20, 10), (20, 20), (10, 20).
QByteArray zlSmallStencilText()
{
    return QByteArray("method = 1\r\n"
                      "numSlots = 1\r\n"
                      "numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz\r\n"
                      "slotParts1 = 0 1\r\n"
                      "numStencilNodes = 4 : n nodeID x y z GAP point_name\r\n"
                      " 1  11  10 10 0  0.25  \t A1\r\n"
                      " 2  12  20 10 0  0.75  \t A2\r\n"
                      " 3  -13  20 20 0  7  \t B2\r\n"
                      " 4  -14  10 20 0  7  \t B1\r\n"
                      "\r\n"
                      "NumQuadrangles = 1\r\n"
                      "1  2  3  4\r\n");
}

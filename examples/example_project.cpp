// The example project writer: every file is built as Latin-1 bytes with CR LF line ends and
// numbers in the C form, binary files little-endian, independent of the program's readers.
#include "examples/example_project.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegExp>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

namespace
{

const double kPi = 3.14159265358979323846;
// Clamped aluminium plates, in mm, N and MPa.
const double kYoungModulus = 70000.0;
const double kPoisson = 0.33;
const double kThickness[2] = {2.0, 3.0};
const double kHoleSize = 3.2;
const char* const kFastenerName = "ExampleFastener";

// Numbers as "%g" writes them (6 significant digits), never "-0".
QByteArray num(double v)
{
    // Adding 0.0 turns a negative zero into a positive one and leaves other values alone.
    return QByteArray::number(v + 0.0, 'g', 6);
}

QByteArray vec(double x, double y, double z)
{
    return num(x) + ", " + num(y) + ", " + num(z);
}

// Collects a text file in memory; line() returns the object itself and ends each line with CR LF,
// so a call without text gives an empty line.
class Text
{
  public:
    Text& line(const QByteArray& text = QByteArray())
    {
        m_bytes += text;
        m_bytes += "\r\n";
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

  private:
    QByteArray m_bytes;
};

// A file written piece by piece; a failed write is remembered and reported at close.
class OutFile
{
  public:
    explicit OutFile(const QString& path) : m_file(path)
    {
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void write(const char* data, qint64 size)
    {
        // Once m_ok is false no later write can set it again, so callers may write on without
        // checking and look only at close().
        if (m_ok && size > 0)
            m_ok = m_file.write(data, size) == size;
    }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void i32(int32_t v)
    {
        const int32_t le = qToLittleEndian(v);
        write(reinterpret_cast<const char*>(&le), 4);
    }
    bool close()
    {
        // QFile buffers its writes and its close() returns nothing, so flushing first is what
        // brings a late error, such as a full disk, into the result.
        if (m_ok)
            m_ok = m_file.flush();
        m_file.close();
        return m_ok;
    }

  private:
    QFile m_file;
    bool m_ok = false;
};

// Holds what the file methods share: the options, the target folder and the grid measures. It
// keeps a reference to the options and the caller's failedFile pointer, so it must not outlive
// either. The plate has n by n free nodes at spacing h inside a held border, which makes the span
// (n + 1) * h.
struct Writer {
    const zlExampleOptions& o;
    QDir dir;
    QString* failedFile;
    int n;
    double h;
    double span; // W

    // Returns false so that a method can end with "close() || fail(name)" and report the path and
    // the failure in one expression.
    bool fail(const QString& name)
    {
        if (failedFile)
            *failedFile = dir.filePath(name);
        return false;
    }
    bool writeText(const QString& name, const QByteArray& bytes)
    {
        OutFile f(dir.filePath(name));
        f.write(bytes);
        return f.close() || fail(name);
    }

    int netCount() const { return o.twoNets ? 2 : 1; }
    QString base() const { return o.projectName; }
    QString structureName(int net) const { return base() + "_netstruct" + QString::number(net) + ".txt"; }
    QString gapName(int net) const { return base() + "_initgap" + QString::number(net) + ".dat"; }
    QString monitorName(int net) const { return base() + "_monitor" + QString::number(net) + ".txt"; }
    static QString rigidityName(int part, bool threeD)
    {
        // The rigidity, STL and library names don't contain the project name, so a second project
        // written to the same folder replaces these files.
        return "rigidity_part" + QString::number(part) + (threeD ? "_3D.bnr" : ".bnr");
    }
    QString partName(int part) const
    {
        // The given names count only as a pair; otherwise the plates are called Plate0 and Plate1.
        return o.partNames.size() == 2 ? o.partNames.at(part) : "Plate" + QString::number(part);
    }
    static QString stlName(int part) { return "plate" + QString::number(part) + ".stl"; }

    // Nodes are numbered row by row from 0, and the + 1 steps over the held border at coordinate
    // 0. With n = 3 and h = 10, node 5 is column 2 of row 1 and lies at (30, 20).
    double nodeX(int node) const { return (node % n + 1) * h; }
    double nodeY(int node) const { return (node / n + 1) * h; }
    // File ids start at 1 and part 1 continues after part 0: with n = 3, part 0 has 1 to 9 and
    // part 1 has 10 to 18.
    int nodeId(int part, int node) const { return part * n * n + node + 1; }

    // Initial gap at a node. The first net bulges symmetrically, 0.5 at mid-plate; the second is
    // tilted along x and has 0.05 + 0.125 + 0.2 = 0.375 there. Tiny projects use a constant gap,
    // doubled for the second net.
    double gap(int net, int node) const
    {
        if (o.tiny)
            return net == 0 ? o.tinyGap : 2.0 * o.tinyGap;
        const double x = nodeX(node) / span;
        const double y = nodeY(node) / span;
        if (net == 0)
            return 0.1 + 0.4 * std::sin(kPi * x) * std::sin(kPi * y);
        return 0.05 + 0.25 * x + 0.2 * std::sin(kPi * y);
    }

    // Bending stiffness D = E t³ / (12 (1 − ν²)), about 52370 N·mm for the 2 mm plate. rigidityRow
    // and monitorFile both use it, which keeps the matrix and its inverse consistent.
    static double plateRigidity(int part)
    {
        const double t = kThickness[part];
        return kYoungModulus * t * t * t / (12.0 * (1.0 - kPoisson * kPoisson));
    }

    bool projectFile();
    bool structureFile(int net);
    bool cellQuadrangles(OutFile& f);
    bool gapFile(int net);
    bool rigidityFile(int part, bool threeD);
    bool stlFile(int part);
    bool fastenerMap(const std::vector<int>& holes);
    bool installedFixtures(const std::vector<int>& holes);
    bool links();
    bool library();
    bool monitorFile(int net);
};

// Writes the main file that names the others. The names come from the same helpers the writing
// methods use, so a changed name stays in step.
bool Writer::projectFile()
{
    Text t;
    t.line("NumParts = 2, 5550000");
    for (int p = 0; p < 2; ++p)
        t.line(partName(p).toLatin1() + " " + stlName(p).toLatin1());
    t.line();
    t.line("AssemblyNumber = 0");
    t.line("SubAreaNumber = 1");
    t.line("Contact");
    t.line("NumPartsInSubArea = 2");
    t.line(partName(0).toLatin1() + ", " + partName(1).toLatin1() + ", ");
    t.line("DispCalc = Absolute");
    t.line("NetNumber = " + QByteArray::number(netCount()));
    for (int net = 0; net < netCount(); ++net) {
        t.line("CalcNetStructure = " + structureName(net).toLatin1());
        t.line(QByteArray("NumMatrices = ") + (o.threeD ? "4" : "2"));
        // The first pass lists the normal-direction matrices of both parts and the second, in 3D
        // only, the _3D ones, giving the 2 or 4 entries announced above. Both nets refer to the
        // same matrix files.
        for (int pass = 0; pass < (o.threeD ? 2 : 1); ++pass)
            for (int p = 0; p < 2; ++p)
                t.line("RigidityMatrix" + QByteArray::number(p + 1) + " = " +
                       rigidityName(p, pass == 1).toLatin1());
        t.line("InitialGap = " + gapName(net).toLatin1());
        if (o.monitor)
            t.line("MonitorMatrix = " + monitorName(net).toLatin1());
    }
    t.line("FasteningMap = " + (base() + "_fastmap.dat").toLatin1());
    t.line("FixtureInstalled = " + (base() + "_fixinst.dat").toLatin1());
    t.line("FastenerHoleLinks = " + (base() + "_fastHole.dat").toLatin1());
    t.line("QuadTolerance = " + num(h) + " " + num(h) + " 1");
    return writeText(base() + ".zlt", t.bytes());
}

// Writes the node table and then the quadrangles that join the nodes. Both plates' nodes have z =
// 0 and so coincide in space; the distance between them is given only by the gap file.
bool Writer::structureFile(int net)
{
    const QString name = structureName(net);
    OutFile f(dir.filePath(name));
    Text head;
    head.line("NumNodes = " + QByteArray::number(2 * n * n));
    head.line("NodeCoordinates");
    head.line(QByteArray("NodeId X Y Z N_xyz SubArea_Aux Part") + (o.threeD ? " 3D_flag" : ""));
    f.write(head.bytes());
    for (int p = 0; p < 2; ++p) {
        Text rows;
        for (int i = 0; i < n * n; ++i)
            rows.line(QByteArray::number(nodeId(p, i)) + " " + num(nodeX(i)) + " " + num(nodeY(i)) +
                      " 0 0 0 1 0 0 " + QByteArray::number(p) + (o.threeD ? " 1" : ""));
        f.write(rows.bytes());
    }
    // The node table is already in the file here; the helper only appends to it, so closing and
    // reporting stay with this method.
    if (o.cellQuadrangles)
        return cellQuadrangles(f) && (f.close() || fail(name));
    for (int p = 0; p < 2; ++p) {
        Text q;
        q.line("QuadrangleId = " + QByteArray::number(p));
        q.line("QuadSet = 0");
        q.line("PartId = " + QByteArray::number(p));
        q.line("isRight = 0");
        // The parts face each other: link 5 of part 0's quadrangle leads to part 1's and link 6
        // of part 1's back to part 0's, so that each finds the other as its partner.
        q.line(QByteArray("QuadLinks = -1, -1, -1, -1, ") + (p == 0 ? "1, -1" : "-1, 0"));
        q.line("QuadParts = 1, " + QByteArray::number(p));
        // One quadrangle spans the whole plate: n - 1 divisions each way, followed by n rows of n
        // node ids.
        q.line("RedDivision = " + QByteArray::number(n - 1));
        q.line("BlueDivision = " + QByteArray::number(n - 1));
        for (int r = 0; r < n; ++r) {
            QByteArray row;
            for (int c = 0; c < n; ++c)
                row += (c ? " " : "") + QByteArray::number(nodeId(p, r * n + c));
            q.line(row);
        }
        f.write(q.bytes());
    }
    return f.close() || fail(name);
}

// Writes each grid cell as its own quadrangle instead of one per plate. It returns true
// regardless, because the OutFile remembers a failed write until the caller closes it.
bool Writer::cellQuadrangles(OutFile& f)
{
    const int m = n - 1; // cells per side
    // Ids run through part 0's cells row by row and then part 1's. With n = 3 there are 2 x 2
    // cells per part, so cell (0, 1) of part 1 is 4 + 0 + 1 = 5.
    const auto id = [m](int p, int r, int c) { return QByteArray::number(p * m * m + r * m + c); };
    // A neighbour beyond the edge of the plate becomes -1, the same mark as for an absent link.
    const auto link = [&](int p, int r, int c) {
        return r < 0 || c < 0 || r >= m || c >= m ? QByteArray("-1") : id(p, r, c);
    };
    for (int p = 0; p < 2; ++p) {
        Text q;
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < m; ++c) {
                q.line("QuadrangleId = " + id(p, r, c));
                q.line("QuadSet = 0");
                q.line("PartId = " + QByteArray::number(p));
                q.line("isRight = 0");
                // Left, right, below, above; then the partner as for the one-quadrangle plates.
                const QByteArray partner = id(1 - p, r, c);
                q.line("QuadLinks = " + link(p, r, c - 1) + ", " + link(p, r, c + 1) + ", " +
                       link(p, r - 1, c) + ", " + link(p, r + 1, c) + ", " +
                       (p == 0 ? partner + ", -1" : "-1, " + partner));
                q.line("QuadParts = 1, " + QByteArray::number(p));
                q.line("RedDivision = 1");
                q.line("BlueDivision = 1");
                // The four corners as two rows of two. With n = 3, cell (0, 0) of part 0 gives "1
                // 2" and "4 5".
                for (int dr = 0; dr < 2; ++dr)
                    q.line(QByteArray::number(nodeId(p, (r + dr) * n + c)) + " " +
                           QByteArray::number(nodeId(p, (r + dr) * n + c + 1)));
            }
        f.write(q.bytes());
    }
    return true;
}

// Pairs each node of part 0 with the node of part 1 at the same grid position and adds their gap;
// with n = 3 the first pair is 1 and 10. This relies on both parts numbering their grids alike.
bool Writer::gapFile(int net)
{
    Text t;
    t.line("SubAreaId = 0");
    t.line("PartId1 = 0");
    t.line("PartId2 = 1");
    for (int i = 0; i < n * n; ++i)
        t.line(QByteArray::number(nodeId(0, i)) + "  " + QByteArray::number(nodeId(1, i)) + " " +
               num(gap(net, i)));
    t.line();
    return writeText(gapName(net), t.bytes());
}

// Row i of the plate's block, written into row (order = node count, or three times it in 3D).
void rigidityRow(const Writer& w, int part, bool threeD, int i, std::vector<double>& row)
{
    const int n = w.n;
    // The caller reuses one buffer for all rows, so the entries of the previous row have to be
    // cleared.
    std::fill(row.begin(), row.end(), 0.0);
    const int dof = threeD ? 3 : 1;
    // In 3D the three directions of a node are adjacent: row 7 belongs to node 2, direction 1.
    const int node = i / dof;
    const int kind = i % dof; // 0 normal, 1 and 2 in-plane
    // Tiny projects get a diagonal matrix, so no node influences another and results can be worked
    // out by hand.
    if (w.o.tiny) {
        row[i] = w.o.tinyStiffness;
        return;
    }
    const int r = node / n;
    const int c = node % n;
    auto inGrid = [n](int rr, int cc) { return rr >= 0 && rr < n && cc >= 0 && cc < n; };
    // Drops positions outside the grid, since the held border doesn't move and has no column. The
    // column keeps the row's own direction, so the three directions are never coupled.
    auto at = [&](int rr, int cc, double v) {
        if (inGrid(rr, cc))
            row[(rr * n + cc) * dof + kind] += v;
    };
    if (kind == 0) {
        // D/h² · (LᵀL): L has −4 on the diagonal and 1 towards each neighbour inside the grid.
        const double s = Writer::plateRigidity(part) / (w.h * w.h);
        int neighbours = 0;
        const int dr[4] = {-1, 1, 0, 0};
        const int dc[4] = {0, 0, -1, 1};
        for (int k = 0; k < 4; ++k)
            neighbours += inGrid(r + dr[k], c + dc[k]) ? 1 : 0;
        // The diagonal of LᵀL is (−4)² plus 1 for each neighbour inside the grid: 20 well inside,
        // 19 beside one edge and 18 in a corner.
        at(r, c, s * (16 + neighbours));
        for (int k = 0; k < 4; ++k) {
            // A direct neighbour gets −4 · 1 + 1 · (−4) = −8.
            at(r + dr[k], c + dc[k], -8 * s);
            // Nodes two steps apart share one neighbour, which gives 1; the diagonal ones below
            // share two, which gives 2. Away from the border the row sums to 20 − 32 + 4 + 8 = 0.
            at(r + 2 * dr[k], c + 2 * dc[k], s);
        }
        for (int a = -1; a <= 1; a += 2)
            for (int b = -1; b <= 1; b += 2)
                at(r + a, c + b, 2 * s);
    } else {
        // Shear modulus times thickness, about 26316 * 2 = 52632 for the 2 mm plate. The diagonal
        // stays 4g at the border although a neighbour is missing there, and this ties the plate to
        // its held edge in the plane.
        const double g = kYoungModulus / (2.0 * (1.0 + kPoisson)) * kThickness[part];
        at(r, c, 4 * g);
        at(r - 1, c, -g);
        at(r + 1, c, -g);
        at(r, c - 1, -g);
        at(r, c + 1, -g);
    }
}

// Writes the node count and the degrees of freedom per node as 32-bit integers, then the full
// square matrix row by row as doubles. For n = 28 that is 8 + 8 * 784² = 4917256 bytes; the 3D
// matrix has nine times as many entries.
bool Writer::rigidityFile(int part, bool threeD)
{
    const QString name = rigidityName(part, threeD);
    const int nodes = n * n;
    const int order = threeD ? 3 * nodes : nodes;
    OutFile f(dir.filePath(name));
    f.i32(nodes);
    f.i32(threeD ? 3 : 1);
    // Only one row is in memory at a time, since the whole matrix grows with the fourth power of
    // the grid size.
    std::vector<double> row(static_cast<size_t>(order));
    std::vector<char> bytes(row.size() * 8);
    for (int i = 0; i < order; ++i) {
        rigidityRow(*this, part, threeD, i, row);
        for (size_t k = 0; k < row.size(); ++k)
            qToLittleEndian(row[k], bytes.data() + 8 * k);
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    return f.close() || fail(name);
}

void putFloat(QByteArray& out, float v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Appends one 50-byte STL record. The normal is written as given, so the caller must order the
// corners to agree with it.
void putFacet(QByteArray& out, const double normal[3], const double a[3], const double b[3],
              const double c[3], uint16_t attribute)
{
    for (const double* p : {normal, a, b, c})
        for (int k = 0; k < 3; ++k)
            putFloat(out, static_cast<float>(p[k]));
    char attr[2];
    qToLittleEndian(attribute, attr);
    out.append(attr, 2);
}

// The plate as a closed box over [0, W]² meshed with the grid spacing: two triangles per cell on
// the top and the bottom face, two per segment on the four sides, all wound outwards. Of the
// contact face only the cells between net nodes, [h, n·h]², are the junction mesh (attribute 1):
// their corners are the net's own nodes, while the ring over the held border lies beyond the net.
bool Writer::stlFile(int part)
{
    // One cell more than nodes per side, because the box also covers the strips between the outer
    // nodes and the held border.
    const int m = n + 1; // cells per side
    // The plates meet at z = 0: part 0 fills 0 to 2 and part 1 fills −3 to 0, so the contact face
    // is the bottom of one and the top of the other.
    const double zLow = part == 0 ? 0.0 : -kThickness[1];
    const double zHigh = part == 0 ? kThickness[0] : 0.0;
    const uint16_t topAttr = part == 1 ? 1 : 0; // the contact face carries attribute 1
    const uint16_t bottomAttr = part == 0 ? 1 : 0;
    // Two triangles per cell on two faces and two per segment on four sides. For n = 28, m is 29
    // and the count is 3364 + 232 = 3596; it must equal the number of putFacet calls below.
    const uint32_t facets = static_cast<uint32_t>(4 * m * m + 8 * m);
    QByteArray out(80, '\0');
    const QByteArray title = "STL plate" + QByteArray::number(part) + " of the example project";
    // The title overwrites the start of the 80-byte header and must stay shorter than that; the
    // rest remains zero.
    std::memcpy(out.data(), title.constData(), static_cast<size_t>(title.size()));
    char count[4];
    qToLittleEndian(facets, count);
    out.append(count, 4);
    const double up[3] = {0, 0, 1};
    const double down[3] = {0, 0, -1};
    for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
            const double x0 = b * h, x1 = (b + 1) * h, y0 = a * h, y1 = (a + 1) * h;
            const double t00[3] = {x0, y0, zHigh}, t10[3] = {x1, y0, zHigh}, t11[3] = {x1, y1, zHigh},
                         t01[3] = {x0, y1, zHigh};
            // Cell b reaches from b·h to (b + 1)·h while the nodes lie from h to n·h, so cells 0
            // and n of each direction are outside the net.
            const bool overNet = a >= 1 && a <= n - 1 && b >= 1 && b <= n - 1;
            const uint16_t top = overNet ? topAttr : 0;
            const uint16_t bottom = overNet ? bottomAttr : 0;
            putFacet(out, up, t00, t10, t11, top);
            putFacet(out, up, t00, t11, t01, top);
            const double b00[3] = {x0, y0, zLow}, b10[3] = {x1, y0, zLow}, b11[3] = {x1, y1, zLow},
                         b01[3] = {x0, y1, zLow};
            // The corner order is reversed against the top face so that the triangles turn
            // outwards, downwards here.
            putFacet(out, down, b00, b11, b10, bottom);
            putFacet(out, down, b00, b01, b11, bottom);
        }
    for (int k = 0; k < m; ++k) {
        const double s0 = k * h, s1 = (k + 1) * h, w = span;
        // y = 0 (outward −y), y = W (+y), x = 0 (−x), x = W (+x).
        const double ny0[3] = {0, -1, 0}, nyW[3] = {0, 1, 0}, nx0[3] = {-1, 0, 0}, nxW[3] = {1, 0, 0};
        {
            const double p0[3] = {s0, 0, zLow}, p1[3] = {s1, 0, zLow}, p2[3] = {s1, 0, zHigh},
                         p3[3] = {s0, 0, zHigh};
            putFacet(out, ny0, p0, p1, p2, 0);
            putFacet(out, ny0, p0, p2, p3, 0);
        }
        {
            // Opposite sides use the same corner layout, so the last two corners of each triangle
            // are swapped to turn it the other way.
            const double p0[3] = {s0, w, zLow}, p1[3] = {s1, w, zLow}, p2[3] = {s1, w, zHigh},
                         p3[3] = {s0, w, zHigh};
            putFacet(out, nyW, p0, p2, p1, 0);
            putFacet(out, nyW, p0, p3, p2, 0);
        }
        {
            const double p0[3] = {0, s0, zLow}, p1[3] = {0, s1, zLow}, p2[3] = {0, s1, zHigh},
                         p3[3] = {0, s0, zHigh};
            putFacet(out, nx0, p0, p2, p1, 0);
            putFacet(out, nx0, p0, p3, p2, 0);
        }
        {
            const double p0[3] = {w, s0, zLow}, p1[3] = {w, s1, zLow}, p2[3] = {w, s1, zHigh},
                         p3[3] = {w, s0, zHigh};
            putFacet(out, nxW, p0, p1, p2, 0);
            putFacet(out, nxW, p0, p2, p3, 0);
        }
    }
    return writeText(stlName(part), out);
}

bool Writer::fastenerMap(const std::vector<int>& holes)
{
    // The view sizes its glyphs by the model's diagonal: a hole cone's radius is
    // 0.001 * diagonal * HoleScale * hole size, and the fastener glyph, 0.9 units wide, is drawn
    // at 0.37 * diagonal * FastScale per unit. These scales draw each hole cone as wide as its
    // hole and the fastener twice as wide, at any grid size.
    const double depth = kThickness[0] + kThickness[1];
    // Diagonal of the box around both plates, a square of side span and height 2 + 3 = 5.
    const double diagonal = std::sqrt(2.0 * span * span + depth * depth);
    // With a span of 100 the diagonal is about 141.5 and this scale about 3.53, so a 3.2 mm hole
    // gets a cone of radius 1.6.
    const double holeScale = 0.5 / (0.001 * diagonal);
    const double fastenerScale = 2.0 * kHoleSize / (0.9 * 0.37 * diagonal);
    Text t;
    t.line("HoleScale=" + num(holeScale));
    t.line("FastScale=" + num(fastenerScale));
    t.line("   X    Y    Z    HoleSize");
    // Both parts list the same holes, because a fastener passes through the two plates at one
    // position.
    for (int p = 0; p < 2; ++p) {
        t.line("  PivotSubAreaId = 0");
        t.line("  PivotPartId = " + QByteArray::number(p));
        for (int node : holes)
            t.line("1  " + num(nodeX(node)) + "  " + num(nodeY(node)) + "  0  " + num(kHoleSize));
        t.line();
    }
    return writeText(base() + "_fastmap.dat", t.bytes());
}

// The key=value lines of a fastener that every fixture block ends with.
void fastenerTail(Text& t, double force, int holeIndex)
{
    t.line("force=" + vec(0, 0, force));
    t.line("pressure=0");
    t.line("thickness=0");
    t.line("length=5");
    t.line("diameter=" + num(kHoleSize));
    t.line("holeIndex=" + QByteArray::number(holeIndex));
    t.line("color=170, 170, 31");
}

bool Writer::installedFixtures(const std::vector<int>& holes)
{
    Text t;
    // Without fasteners the file is still written, with a count of 0, because the project file
    // names it in either case.
    const int count = o.installFasteners ? static_cast<int>(holes.size()) : 0;
    t.line("numFixtures=" + QByteArray::number(count));
    for (int k = 0; k < count; ++k) {
        const QByteArray pos = vec(nodeX(holes[k]), nodeY(holes[k]), 0);
        t.line("type=FASTENER");
        t.line(QByteArray("name=") + kFastenerName);
        t.line("normal=0, 0, 1");
        t.line("pivotPosition=" + pos);
        t.line("numParts=2");
        for (int p = 0; p < 2; ++p) {
            t.line("partIndex=" + QByteArray::number(p));
            t.line("posStart=" + pos);
            t.line("posEnd=" + pos);
        }
        // The index is the position in the hole list, not the node number, and so follows the
        // order of the rows in the fastener map.
        fastenerTail(t, o.fastenerForce, k);
    }
    return writeText(base() + "_fixinst.dat", t.bytes());
}

bool Writer::links()
{
    Text t;
    t.line("numLinks=1");
    t.line("Hole diameter  / Fastener name");
    // Ties a hole diameter to a fastener by name. Both constants also go into the map, the
    // fixtures and the library, so the entries match.
    t.line(num(kHoleSize) + "   " + kFastenerName);
    return writeText(base() + "_fastHole.dat", t.bytes());
}

bool Writer::library()
{
    Text t;
    t.line("numFixtures=1");
    t.line("type=FASTENER");
    t.line(QByteArray("name=") + kFastenerName);
    t.line("normal=0, 0, 1");
    t.line("pivotPosition=0, 0, 0");
    t.line("numParts=0");
    // The library entry describes a fastener that sits in no hole, hence index -1 and no parts.
    fastenerTail(t, o.fastenerForce, -1);
    return writeText("fixlib.dat", t.bytes());
}

// Row (cr, cc) of (LᵀL)⁻¹ on the n × n grid with held ring, times scale. L = T⊗I + I⊗T with
// T = tridiag(1, −2, 1) has the sine vectors as eigenvectors, so LᵀL = L² is inverted exactly.
std::vector<double> inverseRow(int n, int cr, int cc, double scale)
{
    std::vector<double> s(static_cast<size_t>(n * n)); // s[j·n + i] = s_j(i)
    std::vector<double> mu(static_cast<size_t>(n));
    // Scales the sine vectors to unit length; the sum below is the inverse only if they are
    // orthonormal.
    const double f = std::sqrt(2.0 / (n + 1));
    for (int j = 0; j < n; ++j) {
        // Eigenvalues of T, all strictly between −4 and 0; for n = 2 they are −1 and −3. Sums of
        // two are therefore never zero and the division below is defined.
        mu[j] = -2.0 + 2.0 * std::cos((j + 1) * kPi / (n + 1));
        for (int i = 0; i < n; ++i)
            s[j * n + i] = f * std::sin((i + 1) * (j + 1) * kPi / (n + 1));
    }
    std::vector<double> result(static_cast<size_t>(n * n), 0.0);
    std::vector<double> t(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        // t(c) = Σ_k s_j(cr) s_k(cc) s_k(c) / (μ_j + μ_k)²
        std::fill(t.begin(), t.end(), 0.0);
        // Summing over k first, into t, makes the work grow with n³; a direct double sum for every
        // node would take n⁴.
        for (int k = 0; k < n; ++k) {
            const double lambda = mu[j] + mu[k];
            const double wk = s[j * n + cr] * s[k * n + cc] / (lambda * lambda);
            for (int c = 0; c < n; ++c)
                t[c] += wk * s[k * n + c];
        }
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                result[r * n + c] += s[j * n + r] * t[c];
    }
    for (double& v : result)
        v *= scale;
    return result;
}

bool Writer::monitorFile(int net)
{
    // For an even grid this is the node just past the middle: n = 28 gives node 14 * 28 + 14 =
    // 406.
    const int centre = (n / 2) * n + n / 2;
    Text t;
    t.line("CalcNetNumNodes = " + QByteArray::number(n * n));
    t.line("numDOF = 1");
    t.line("type = MP_NODE");
    t.line("count = 2");
    t.line("params = 12");
    for (int p = 0; p < 2; ++p) {
        std::vector<double> row;
        // The tiny matrix is diagonal, so its inverse has one entry in this row, the reciprocal of
        // the stiffness.
        if (o.tiny) {
            row.assign(static_cast<size_t>(n * n), 0.0);
            row[centre] = 1.0 / o.tinyStiffness;
        } else {
            row = inverseRow(n, n / 2, n / 2, h * h / plateRigidity(p));
        }
        t.line("name = Plate" + QByteArray::number(p) + "Centre");
        t.line("pos = " + vec(nodeX(centre), nodeY(centre), 0));
        t.line("part = " + QByteArray::number(p));
        // Twelve values per node, as "params" announces, with only the third non-zero. They keep 8
        // digits instead of the 6 of num().
        for (int i = 0; i < n * n; ++i)
            t.line("0 0 " + QByteArray::number(row[i] + 0.0, 'g', 8) + " 0 0 0 0 0 0 0 0 0");
    }
    for (const char* kind : {"MP_3D", "MP_2D", "MP_ROD", "MP_BAR", "MP_BEAM"}) {
        t.line(QByteArray("type = ") + kind);
        t.line("count = 0");
    }
    return writeText(monitorName(net), t.bytes());
}

// Checks everything before the first file is written, so rejected options leave the folder
// untouched.
bool validOptions(const zlExampleOptions& o, const std::vector<int>& holes)
{
    if (o.gridSize < 2 || o.gridSize > zlExampleMaxGridSize)
        return false;
    // The form !(x > 0) also refuses NaN, which x <= 0 would let through; infinity needs the
    // separate test.
    if (!(o.spacing > 0) || !std::isfinite(o.spacing) || !std::isfinite(o.fastenerForce))
        return false;
    // The tiny values count only in tiny mode. The stiffness must be positive because monitorFile
    // divides by it, while a gap of zero is allowed.
    if (o.tiny && (!(o.tinyStiffness > 0) || !std::isfinite(o.tinyStiffness) || !(o.tinyGap >= 0) ||
                   !std::isfinite(o.tinyGap)))
        return false;
    // Names go into a token-split project file: none of its separators, and no folder parts.
    const QRegExp separators("[ \t=,\r\n/\\\\]");
    if (o.projectName.isEmpty() || o.projectName.contains(separators))
        return false;
    if (!o.partNames.isEmpty() && o.partNames.size() != 2)
        return false;
    for (const QString& name : o.partNames)
        if (name.isEmpty() || name.contains(separators))
            return false;
    std::set<int> seen;
    // insert() reports false for a node already seen, so a hole listed twice is refused like one
    // outside the grid.
    for (int node : holes)
        if (node < 0 || node >= o.gridSize * o.gridSize || !seen.insert(node).second)
            return false;
    return true;
}

} // namespace

// An explicit list wins, then a tiny project gets node 0, and otherwise the holes fill the middle
// row: nodes 8 to 11 for n = 4.
std::vector<int> zlExampleHoleNodes(const zlExampleOptions& options)
{
    if (!options.holeNodes.empty())
        return options.holeNodes;
    if (options.tiny)
        return {0};
    std::vector<int> holes;
    const int n = options.gridSize;
    for (int c = 0; c < n; ++c)
        holes.push_back((n / 2) * n + c);
    return holes;
}

QString zlExampleProjectPath(const zlExampleOptions& options, const QString& folder)
{
    return QDir(folder).filePath(options.projectName + ".zlt");
}

// Writes the files one after another and stops at the first failure, leaving the earlier ones in
// place. If the result is false and failedFile is empty, the options were refused; otherwise it
// names the path that failed.
bool zlWriteExampleProject(const zlExampleOptions& options, const QString& folder, QString* failedFile)
{
    if (failedFile)
        failedFile->clear();
    const std::vector<int> holes = zlExampleHoleNodes(options);
    if (!validOptions(options, holes))
        return false;
    QDir dir(folder);
    if (!dir.mkpath(".")) {
        if (failedFile)
            *failedFile = folder;
        return false;
    }
    // The values are matched to the fields of Writer by position, so their order has to follow the
    // declaration.
    Writer w{options,         dir,
             failedFile,      options.gridSize,
             options.spacing, (options.gridSize + 1) * options.spacing};
    if (!w.projectFile())
        return false;
    // The normal-direction matrix is written in 3D projects as well, because the project file
    // lists both kinds there.
    for (int p = 0; p < 2; ++p)
        if (!w.stlFile(p) || !w.rigidityFile(p, false) || (options.threeD && !w.rigidityFile(p, true)))
            return false;
    for (int net = 0; net < w.netCount(); ++net)
        if (!w.structureFile(net) || !w.gapFile(net) || (options.monitor && !w.monitorFile(net)))
            return false;
    return w.fastenerMap(holes) && w.installedFixtures(holes) && w.links() && w.library();
}

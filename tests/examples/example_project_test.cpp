// The example project writer: small text files byte for byte, rigidity blocks against the
// stencil worked by hand and by a dense product, plates read back with the STL reader, the
// monitor coefficients against the written rigidity, options that must be refused.
#include "examples/example_project.h"
#include "foundation/outside_path.h"
#include "view3d/stl_mesh.h"

#include "qt_print.h"
#include "test_files.h"
#include "tiny_example.h"

#include <QDir>
#include <QFile>
#include <QRegExp>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// The text with every "\n" turned into CR LF.
QByteArray crlf(const char* text)
{
    // The text must hold bare "\n" only: a "\r\n" already in it would become "\r\r\n". It is read
    // up to its first zero byte, so it suits text literals and not binary content.
    QByteArray b(text);
    b.replace("\n", "\r\n");
    return b;
}

// Splits at "=", commas, line ends, blanks and tabs and drops empty parts, so "QuadLinks = -1,
// -1\r\n" gives "QuadLinks", "-1", "-1". The tests below find values by counting these tokens, so
// one more separator here would shift all their indices.
QStringList tokens(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).split(QRegExp("[=,\n\r \t]"), Qt::SkipEmptyParts);
}

// True when each LF follows a CR and the content ends with CR LF. Empty content is false, because
// it has no line end. A CR that stands without an LF is not looked for.
bool onlyCrLf(const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    return bytes.endsWith("\r\n");
}

// One rigidity file in memory: the two leading integers, the order worked out from the first of
// them, and the values row by row. The defaults, -1 and order 0, remain when the file has no
// complete head, so a check of the order fails before at() is used.
struct Block {
    int32_t a = -1;
    int32_t b = -1;
    int order = 0;
    std::vector<double> values;
    // Row-major access without a range check; r and c must be below the order. In a block of order
    // 12, (1, 2) is value 14.
    double at(int r, int c) const { return values[static_cast<size_t>(r) * order + c]; }
};

// A binary rigidity block; the order is given by the caller (A, or 3A in 3D).
Block readBlock(const QString& path, bool threeD)
{
    const QByteArray bytes = zlReadFileBytes(path);
    Block k;
    // The head is two 4-byte integers. A missing or shorter file leaves the defaults, which the
    // callers notice by their assertion on the order.
    if (bytes.size() < 8)
        return k;
    k.a = qFromLittleEndian<qint32>(bytes.constData());
    k.b = qFromLittleEndian<qint32>(bytes.constData() + 4);
    k.order = threeD ? 3 * k.a : k.a;
    // The 8 bytes of the head and then order² doubles of 8 bytes each. With A = 4 a 3D block has
    // order 12 and so 8 + 8 · 144 = 1160 bytes. The factor 8LL makes the product 64 bits wide.
    const qint64 expected = 8 + 8LL * k.order * k.order;
    EXPECT_EQ(bytes.size(), expected) << path.toStdString();
    if (bytes.size() != expected)
        return k;
    k.values.resize(static_cast<size_t>(k.order) * k.order);
    // Each double is read from its bytes as little-endian, so the result does not depend on the
    // byte order of the machine or on the alignment of the buffer.
    for (size_t i = 0; i < k.values.size(); ++i)
        k.values[i] = qFromLittleEndian<double>(bytes.constData() + 8 + 8 * i);
    return k;
}

// Bending stiffness of a plate of thickness t, E·t³ / (12·(1 − ν²)), with E = 70000 and ν = 0.33.
// It is written out here apart from the writer, so that the writer's blocks are compared with a
// second calculation.
double plateRigidity(double t)
{
    return 70000.0 * t * t * t / (12.0 * (1.0 - 0.33 * 0.33));
}

// The 5-point matrix on the n × n grid (neighbours outside the grid are the held ring: dropped).
std::vector<double> stencilMatrix(int n)
{
    // The result is a dense m × m matrix, row by row, with one row per grid node; node (r, c) has
    // the number r · n + c. For n = 2 the first row is -4, 1, 1, 0.
    const int m = n * n;
    std::vector<double> l(static_cast<size_t>(m) * m, 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int i = r * n + c;
            l[i * m + i] = -4;
            if (r > 0)
                l[i * m + i - n] = 1;
            if (r < n - 1)
                l[i * m + i + n] = 1;
            // The tests on c keep the stencil inside its grid row: without them node (1, 0) would
            // be linked to i - 1, the last node of row 0, which is no neighbour of it.
            if (c > 0)
                l[i * m + i - 1] = 1;
            if (c < n - 1)
                l[i * m + i + 1] = 1;
        }
    return l;
}

// Cholesky without pivoting: true when every pivot is positive.
bool positiveDefinite(std::vector<double> a, int n)
{
    // Works on its own copy of the matrix and overwrites the lower triangle with the factor,
    // column by column. Entries above the diagonal are never read, so the answer holds for the
    // matrix only if it is symmetric.
    for (int j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        // Written as a negation so that a NaN pivot, for which every comparison is false, is
        // refused along with zero and negative ones.
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        // The rest of column j: what the earlier columns account for is taken off, then the entry
        // is divided by the pivot's root. The columns to the right need these values, so the
        // columns must be done from left to right.
        for (int i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    return true;
}

// gtest makes a new object for each test, so each has its own temporary folder, which is removed
// with it. A test finds no files of another one there.
class ExampleProject : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray bytes(const QString& name) const { return zlReadFileBytes(path(name)); }
    void write(const zlExampleOptions& o)
    {
        QString failed;
        // ASSERT_TRUE may stand only in a function that returns void, and a failure leaves just
        // this helper; the calling test goes on to its own checks. The path that could not be
        // written is added to the message.
        ASSERT_TRUE(zlWriteExampleProject(o, dir.path(), &failed)) << failed.toStdString();
    }
};

} // namespace

// The tiny example has a 2 × 2 grid for each of two plates, 8 nodes in all, small enough to write
// every text file out in full. Any change of wording, number format, order or line end in the
// writer shows here.
TEST_F(ExampleProject, TinyTextFilesByteForByte)
{
    write(zlTinyExampleOptions());
    EXPECT_EQ(zlExampleProjectPath(zlTinyExampleOptions(), dir.path()), path("example.zlt"));
    const struct {
        const char* name;
        QByteArray text;
    } files[] = {
        {"example.zlt", crlf("NumParts = 2, 5550000\n"
                             "Plate0 plate0.stl\n"
                             "Plate1 plate1.stl\n"
                             "\n"
                             "AssemblyNumber = 0\n"
                             "SubAreaNumber = 1\n"
                             "Contact\n"
                             "NumPartsInSubArea = 2\n"
                             "Plate0, Plate1, \n"
                             "DispCalc = Absolute\n"
                             "NetNumber = 1\n"
                             "CalcNetStructure = example_netstruct0.txt\n"
                             "NumMatrices = 2\n"
                             "RigidityMatrix1 = rigidity_part0.bnr\n"
                             "RigidityMatrix2 = rigidity_part1.bnr\n"
                             "InitialGap = example_initgap0.dat\n"
                             "FasteningMap = example_fastmap.dat\n"
                             "FixtureInstalled = example_fixinst.dat\n"
                             "FastenerHoleLinks = example_fastHole.dat\n"
                             "QuadTolerance = 10 10 1\n")},
        {"example_netstruct0.txt", crlf("NumNodes = 8\n"
                                        "NodeCoordinates\n"
                                        "NodeId X Y Z N_xyz SubArea_Aux Part\n"
                                        "1 10 10 0 0 0 1 0 0 0\n"
                                        "2 20 10 0 0 0 1 0 0 0\n"
                                        "3 10 20 0 0 0 1 0 0 0\n"
                                        "4 20 20 0 0 0 1 0 0 0\n"
                                        "5 10 10 0 0 0 1 0 0 1\n"
                                        "6 20 10 0 0 0 1 0 0 1\n"
                                        "7 10 20 0 0 0 1 0 0 1\n"
                                        "8 20 20 0 0 0 1 0 0 1\n"
                                        "QuadrangleId = 0\n"
                                        "QuadSet = 0\n"
                                        "PartId = 0\n"
                                        "isRight = 0\n"
                                        "QuadLinks = -1, -1, -1, -1, 1, -1\n"
                                        "QuadParts = 1, 0\n"
                                        "RedDivision = 1\n"
                                        "BlueDivision = 1\n"
                                        "1 2\n"
                                        "3 4\n"
                                        "QuadrangleId = 1\n"
                                        "QuadSet = 0\n"
                                        "PartId = 1\n"
                                        "isRight = 0\n"
                                        "QuadLinks = -1, -1, -1, -1, -1, 0\n"
                                        "QuadParts = 1, 1\n"
                                        "RedDivision = 1\n"
                                        "BlueDivision = 1\n"
                                        "5 6\n"
                                        "7 8\n")},
        {"example_initgap0.dat", crlf("SubAreaId = 0\n"
                                      "PartId1 = 0\n"
                                      "PartId2 = 1\n"
                                      "1  5 0.5\n"
                                      "2  6 0.5\n"
                                      "3  7 0.5\n"
                                      "4  8 0.5\n"
                                      "\n")},
        // Plates over [0, 30]^2 x [-3, 2], diagonal sqrt(1825) = 42.72: the hole scale that draws
        // a hole cone (radius 0.001 x 42.72 x scale x 3.2) as wide as the 3.2 mm hole is
        // 0.5 / 0.04272 = 11.7041; the fastener scale that draws the fastener glyph 6.4 mm wide is
        // 6.4 / (0.9 x 0.37 x 42.72) = 0.449888.
        {"example_fastmap.dat", crlf("HoleScale=11.7041\n"
                                     "FastScale=0.449888\n"
                                     "   X    Y    Z    HoleSize\n"
                                     "  PivotSubAreaId = 0\n"
                                     "  PivotPartId = 0\n"
                                     "1  10  10  0  3.2\n"
                                     "\n"
                                     "  PivotSubAreaId = 0\n"
                                     "  PivotPartId = 1\n"
                                     "1  10  10  0  3.2\n"
                                     "\n")},
        {"example_fixinst.dat", crlf("numFixtures=1\n"
                                     "type=FASTENER\n"
                                     "name=ExampleFastener\n"
                                     "normal=0, 0, 1\n"
                                     "pivotPosition=10, 10, 0\n"
                                     "numParts=2\n"
                                     "partIndex=0\n"
                                     "posStart=10, 10, 0\n"
                                     "posEnd=10, 10, 0\n"
                                     "partIndex=1\n"
                                     "posStart=10, 10, 0\n"
                                     "posEnd=10, 10, 0\n"
                                     "force=0, 0, 1000\n"
                                     "pressure=0\n"
                                     "thickness=0\n"
                                     "length=5\n"
                                     "diameter=3.2\n"
                                     "holeIndex=0\n"
                                     "color=170, 170, 31\n")},
        {"example_fastHole.dat", crlf("numLinks=1\n"
                                      "Hole diameter  / Fastener name\n"
                                      "3.2   ExampleFastener\n")},
        {"fixlib.dat", crlf("numFixtures=1\n"
                            "type=FASTENER\n"
                            "name=ExampleFastener\n"
                            "normal=0, 0, 1\n"
                            "pivotPosition=0, 0, 0\n"
                            "numParts=0\n"
                            "force=0, 0, 1000\n"
                            "pressure=0\n"
                            "thickness=0\n"
                            "length=5\n"
                            "diameter=3.2\n"
                            "holeIndex=-1\n"
                            "color=170, 170, 31\n")},
    };
    for (const auto& f : files) {
        const QByteArray got = bytes(f.name);
        // Compared as std::string so that gtest prints a mismatch as text.
        EXPECT_EQ(got.toStdString(), f.text.toStdString()) << f.name;
        EXPECT_TRUE(onlyCrLf(got)) << f.name;
    }
    // These options give one net, no monitor and no 3D blocks. The project file above names none
    // of these files, and the writer must not leave them in the folder either.
    EXPECT_FALSE(QFile::exists(path("example_netstruct1.txt")));
    EXPECT_FALSE(QFile::exists(path("example_monitor0.txt")));
    EXPECT_FALSE(QFile::exists(path("rigidity_part0_3D.bnr")));
}

// Turns on the variants together, on top of the tiny options, and gives the project another name.
// The text files must take that name as their prefix, while the rigidity files keep theirs and are
// shared by both nets.
TEST_F(ExampleProject, VariantsInTheProjectFileAndNets)
{
    zlExampleOptions o = zlTinyExampleOptions();
    o.threeD = true;
    o.twoNets = true;
    o.monitor = true;
    o.installFasteners = false;
    o.projectName = "tiny3d";
    write(o);
    const QByteArray project = bytes("tiny3d.zlt");
    const QByteArray netBlocks = crlf("NetNumber = 2\n"
                                      "CalcNetStructure = tiny3d_netstruct0.txt\n"
                                      "NumMatrices = 4\n"
                                      "RigidityMatrix1 = rigidity_part0.bnr\n"
                                      "RigidityMatrix2 = rigidity_part1.bnr\n"
                                      "RigidityMatrix1 = rigidity_part0_3D.bnr\n"
                                      "RigidityMatrix2 = rigidity_part1_3D.bnr\n"
                                      "InitialGap = tiny3d_initgap0.dat\n"
                                      "MonitorMatrix = tiny3d_monitor0.txt\n"
                                      "CalcNetStructure = tiny3d_netstruct1.txt\n"
                                      "NumMatrices = 4\n"
                                      "RigidityMatrix1 = rigidity_part0.bnr\n"
                                      "RigidityMatrix2 = rigidity_part1.bnr\n"
                                      "RigidityMatrix1 = rigidity_part0_3D.bnr\n"
                                      "RigidityMatrix2 = rigidity_part1_3D.bnr\n"
                                      "InitialGap = tiny3d_initgap1.dat\n"
                                      "MonitorMatrix = tiny3d_monitor1.txt\n"
                                      "FasteningMap = tiny3d_fastmap.dat\n");
    // The block is looked for as one piece, so the order of the lines counts and nothing may stand
    // between them. Within a net the 3D matrices follow the plain ones and are numbered from 1
    // again, while NumMatrices counts all four.
    EXPECT_TRUE(project.contains(netBlocks)) << project.toStdString();

    // 3D structure: eight column titles, the last "3D_flag", rows of 11 tokens ending in 1.
    const QByteArray structure = bytes("tiny3d_netstruct1.txt");
    EXPECT_EQ(structure, bytes("tiny3d_netstruct0.txt"));
    const QStringList t = tokens(structure);
    // Tokens 0 to 2 are "NumNodes", "8" and "NodeCoordinates", 3 to 10 the titles. The 8 rows of
    // 11 tokens start at 11, so the quadrangles begin at 11 + 88 = 99; the size must exceed that
    // for the indices below to be valid.
    ASSERT_GT(t.size(), 11 + 8 * 11);
    EXPECT_EQ(t[10], "3D_flag");
    EXPECT_EQ(t.mid(11, 11).join(' '), "1 10 10 0 0 0 1 0 0 0 1");
    EXPECT_EQ(t.mid(11 + 7 * 11, 11).join(' '), "8 20 20 0 0 0 1 0 0 1 1");
    EXPECT_EQ(t[11 + 8 * 11], "QuadrangleId");

    // Net 1 has twice the tiny gap; no fastener is installed.
    EXPECT_TRUE(bytes("tiny3d_initgap1.dat").contains("\r\n4  8 1\r\n"));
    EXPECT_EQ(bytes("tiny3d_fixinst.dat"), crlf("numFixtures=0\n"));

    // 3D tiny blocks: A = 4, B = 3, 12 × 12 = 100·I.
    for (int p = 0; p < 2; ++p) {
        const Block k = readBlock(path(QString("rigidity_part%1_3D.bnr").arg(p)), true);
        EXPECT_EQ(k.a, 4);
        EXPECT_EQ(k.b, 3);
        // Must stop the test on a wrong order, since the loops below read 12 × 12 values without a
        // range check.
        ASSERT_EQ(k.order, 12);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 12; ++c)
                ASSERT_EQ(k.at(r, c), r == c ? 100.0 : 0.0) << r << " " << c;
    }

    // The tiny monitor: the centre node (1, 1) of the 2 × 2 grid moves by its load / k.
    const QStringList m = tokens(bytes("tiny3d_monitor0.txt"));
    const QStringList head = {
        "CalcNetNumNodes", "4",   "numDOF", "1",  "type", "MP_NODE", "count", "2", "params", "12", "name",
        "Plate0Centre",    "pos", "20",     "20", "0",    "part",    "0"};
    // The head is followed by 4 nodes with 12 values each, 48 tokens for the first plate's centre
    // alone.
    ASSERT_GE(m.size(), head.size() + 48);
    EXPECT_EQ(m.mid(0, head.size()), head);
    // The centre is node 3, counted from 0, at (20, 20). Its third value is 1 / 100, the inverse
    // of the stiffness on the diagonal of the tiny blocks; with no coupling between the nodes, the
    // other 47 values are 0.
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 12; ++e)
            EXPECT_EQ(m[head.size() + 12 * i + e].toDouble(), i == 3 && e == 2 ? 0.01 : 0.0);
    // The kinds without points are still listed, each with four tokens: "type", the kind, "count"
    // and 0. Five of them make the last 20 tokens of the file.
    EXPECT_EQ(
        m.mid(m.size() - 20).join(' '),
        "type MP_3D count 0 type MP_2D count 0 type MP_ROD count 0 type MP_BAR count 0 type MP_BEAM count 0");
    // Both nets use the same rigidity matrices and the same nodes, so their monitor coefficients
    // must agree although their gaps differ.
    EXPECT_EQ(bytes("tiny3d_monitor1.txt"), bytes("tiny3d_monitor0.txt"));
    EXPECT_TRUE(onlyCrLf(bytes("tiny3d_monitor0.txt")));
}

// Checks the smallest real plate block against numbers worked out without any matrix code. On the
// diagonal, (-4)² plus 1 for each of two neighbours is 18; neighbours give -4 - 4 = -8; the
// diagonal partner shares two neighbours with the node, which gives 2.
TEST_F(ExampleProject, PlateRigidityOfTwoByTwoByHand)
{
    zlExampleOptions o;
    o.gridSize = 2;
    write(o);
    // LᵀL of the 2 × 2 grid: every node has two grid neighbours and one diagonal partner.
    const double hand[4][4] = {{18, -8, -8, 2}, {-8, 18, 2, -8}, {-8, 2, 18, -8}, {2, -8, -8, 18}};
    const double thickness[2] = {2, 3};
    for (int p = 0; p < 2; ++p) {
        const Block k = readBlock(path(QString("rigidity_part%1.bnr").arg(p)), false);
        EXPECT_EQ(k.a, 4);
        EXPECT_EQ(k.b, 1);
        ASSERT_EQ(k.order, 4);
        // The scale is the stiffness divided by the square of the node spacing, here 10. For the 2
        // mm plate it is 523.70, so a diagonal entry is about 9426.5. The tolerance below grows
        // with the scale and is thus a relative one.
        const double s = plateRigidity(thickness[p]) / 100.0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(k.at(r, c), s * hand[r][c], 1e-12 * s) << p << " " << r << " " << c;
    }
    // D of the 2 mm plate, worked out: 70000 · 8 / (12 · 0.8911).
    EXPECT_NEAR(plateRigidity(2), 52369.73, 0.01);
}

// Rebuilds the blocks by a plain product of the full stencil matrix with itself, for an odd and an
// even grid. The spacing of 7.5 differs from the 10 of the other tests, so a writer that ignored
// the spacing would be noticed.
TEST_F(ExampleProject, PlateRigidityMatchesDenseStencilProduct)
{
    for (const int n : {3, 4}) {
        // A folder for each size, so that the blocks read below cannot be left over from the size
        // before.
        QTemporaryDir sub;
        zlExampleOptions o;
        o.gridSize = n;
        o.spacing = 7.5;
        o.threeD = true;
        ASSERT_TRUE(zlWriteExampleProject(o, sub.path()));
        const int m = n * n;
        const std::vector<double> l = stencilMatrix(n);
        const double thickness[2] = {2, 3};
        for (int p = 0; p < 2; ++p) {
            const double s = plateRigidity(thickness[p]) / (7.5 * 7.5);
            // The in-plane stiffness is the shear modulus E / (2·(1 + ν)) times the thickness:
            // 26315.79 · 2 = 52631.58 for the 2 mm plate. Unlike the bending scale, it does not
            // depend on the spacing.
            const double g = 70000.0 / (2 * 1.33) * thickness[p];
            const Block k = readBlock(sub.filePath(QString("rigidity_part%1.bnr").arg(p)), false);
            const Block k3 = readBlock(sub.filePath(QString("rigidity_part%1_3D.bnr").arg(p)), true);
            ASSERT_EQ(k.order, m);
            ASSERT_EQ(k3.order, 3 * m);
            EXPECT_EQ(k3.b, 3);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j) {
                    double ltl = 0;
                    // Sums down the columns i and j of the stencil matrix, which gives entry (i,
                    // j) of LᵀL.
                    for (int q = 0; q < m; ++q)
                        ltl += l[q * m + i] * l[q * m + j];
                    EXPECT_NEAR(k.at(i, j), s * ltl, 1e-12 * s) << n << " " << i << " " << j;
                    // Exact, not near: the two halves must hold the same doubles. It also supports
                    // the Cholesky check below, which reads the lower triangle only.
                    EXPECT_EQ(k.at(i, j), k.at(j, i));
                    // 3D: normal rows carry the bending block, in-plane rows G·t·(−L), no coupling.
                    for (int a = 0; a < 3; ++a)
                        for (int b = 0; b < 3; ++b) {
                            // The three unknowns of a node stand together, the normal one first,
                            // so node i has the rows 3i to 3i + 2. For the two in-plane ones the
                            // sign turns the stencil's -4 into 4 · g on the diagonal and its 1
                            // into -g for neighbours.
                            const double want = a != b ? 0.0 : a == 0 ? k.at(i, j) : -g * l[i * m + j];
                            EXPECT_NEAR(k3.at(3 * i + a, 3 * j + b), want, 1e-12 * s);
                        }
                }
            EXPECT_TRUE(positiveDefinite(k.values, m));
            EXPECT_TRUE(positiveDefinite(k3.values, 3 * m));
            if (n == 3) {
                // Hand values: a corner has 2 grid neighbours (16 + 2), an edge node 3, the centre 4.
                EXPECT_NEAR(k.at(0, 0), 18 * s, 1e-12 * s);
                EXPECT_NEAR(k.at(1, 1), 19 * s, 1e-12 * s);
                EXPECT_NEAR(k.at(4, 4), 20 * s, 1e-12 * s);
                // Off the diagonal the entry counts the shared neighbours of two nodes that are
                // not neighbours themselves: nodes 0 and 2 share node 1, nodes 0 and 4 share nodes
                // 1 and 3, and the opposite corners 0 and 8 share none.
                EXPECT_NEAR(k.at(0, 2), 1 * s, 1e-12 * s);
                EXPECT_NEAR(k.at(0, 4), 2 * s, 1e-12 * s);
                EXPECT_NEAR(k.at(0, 8), 0.0, 1e-12 * s);
            }
        }
    }
}

// The coefficients of a plate's centre are the displacements there under a unit load at each node,
// a row of the inverse rigidity. Rather than invert the matrix, the test multiplies the written
// block by that row and expects a unit load at the centre.
TEST_F(ExampleProject, MonitorRowInvertsTheWrittenRigidity)
{
    zlExampleOptions o;
    o.gridSize = 4;
    o.monitor = true;
    write(o);
    const QStringList t = tokens(bytes("example_monitor0.txt"));
    const int m = 16;
    // Node (2, 2) of the 4 × 4 grid, number 10, which lies at x = y = 10 + 2 · 10 = 30. An even
    // grid has no middle node; the one after the middle is taken.
    const int centre = 2 * 4 + 2;
    for (int p = 0; p < 2; ++p) {
        const int start = t.indexOf(QString("Plate%1Centre").arg(p));
        // indexOf gives -1 for a missing name, and the indices counted from it below would then be
        // meaningless.
        ASSERT_GE(start, 0);
        EXPECT_EQ(t.mid(start + 1, 6).join(' '), QString("pos 30 30 0 part %1").arg(p));
        std::vector<double> y(m);
        for (int i = 0; i < m; ++i) {
            // The values start 7 tokens after the name, past "pos", three coordinates, "part" and
            // the part's number. Only the third of a node's 12 values may differ from 0.
            for (int e = 0; e < 12; ++e) {
                if (e != 2) {
                    EXPECT_EQ(t[start + 7 + 12 * i + e], "0");
                }
            }
            y[i] = t[start + 7 + 12 * i + 2].toDouble();
        }
        const Block k = readBlock(path(QString("rigidity_part%1.bnr").arg(p)), false);
        ASSERT_EQ(k.order, m);
        for (int i = 0; i < m; ++i) {
            double ky = 0;
            for (int j = 0; j < m; ++j)
                ky += k.at(i, j) * y[j];
            // The coefficients went through decimal text, so the product is held to 1e-6 and not
            // to the tighter bound used for the binary blocks.
            EXPECT_NEAR(ky, i == centre ? 1.0 : 0.0, 1e-6) << p << " " << i;
        }
    }
}

// Checks the two gap fields at nodes whose values are worked out by hand, then the default holes
// and the node and quadrangle layout for a 3 × 3 grid. Part 1's nodes are numbered after part 0's
// 9, so node 1 pairs with 10 and node 5 with 14.
TEST_F(ExampleProject, GapFieldsOfTwoNets)
{
    zlExampleOptions o;
    o.gridSize = 3;
    o.twoNets = true;
    write(o);
    // W = 40: node (0, 0) at x = y = 10, node (1, 1) at x = y = 20.
    // net 0: 0.1 + 0.4·sin²(π/4) = 0.3 and 0.1 + 0.4 = 0.5;
    // net 1: 0.05 + 0.0625 + 0.2·sin(π/4) = 0.253921 and 0.05 + 0.125 + 0.2 = 0.375.
    const QByteArray g0 = bytes("example_initgap0.dat");
    const QByteArray g1 = bytes("example_initgap1.dat");
    // The line ends on both sides make the match a whole line, so that "0.3" cannot be met by
    // "0.35" or node 1 by node 11.
    EXPECT_TRUE(g0.contains("\r\n1  10 0.3\r\n")) << g0.toStdString();
    EXPECT_TRUE(g0.contains("\r\n5  14 0.5\r\n")) << g0.toStdString();
    EXPECT_TRUE(g1.contains("\r\n1  10 0.253921\r\n")) << g1.toStdString();
    EXPECT_TRUE(g1.contains("\r\n5  14 0.375\r\n")) << g1.toStdString();
    for (const QByteArray& g : {g0, g1}) {
        const QList<QByteArray> lines = g.split('\n');
        // Three head lines, one line for each of the 9 pairs, the blank line, and the empty part
        // that split gives after the last line end.
        ASSERT_EQ(lines.size(), 3 + 9 + 2);
        for (int i = 3; i < 12; ++i)
            EXPECT_EQ(tokens(lines[i]).size(), 3);
    }
    // Default holes: the middle row, three fasteners in hole order.
    const QStringList fix = tokens(bytes("example_fixinst.dat"));
    EXPECT_EQ(fix[1], "3");
    EXPECT_EQ(fix.count("FASTENER"), 3);
    EXPECT_TRUE(bytes("example_fastmap.dat")
                    .contains(crlf("1  10  20  0  3.2\n1  20  20  0  3.2\n"
                                   "1  30  20  0  3.2\n\n")));
    // The structure file of a 3 × 3 grid: seven titles, link 5 of part 0's quadrangle names part 1's
    // and link 6 of part 1's names part 0's, so that the chains lead from each part to the other.
    const QStringList s = tokens(bytes("example_netstruct0.txt"));
    EXPECT_EQ(s.mid(0, 3).join(' '), "NumNodes 18 NodeCoordinates");
    EXPECT_EQ(s[10], "1");
    // Without the 3D flag a node row has 10 tokens and the first starts at 10, so the 18 rows end
    // where the quadrangles begin, at token 190.
    EXPECT_EQ(s[10 + 18 * 10], "QuadrangleId");
    const int links0 = s.indexOf("QuadLinks");
    // Starts one token past the first match; from links0 itself the search would return the same
    // place again.
    const int links1 = s.indexOf("QuadLinks", links0 + 1);
    EXPECT_EQ(s.mid(links0 + 1, 6).join(' '), "-1 -1 -1 -1 1 -1");
    EXPECT_EQ(s[s.indexOf("QuadrangleId", links0) + 1], "1");
    EXPECT_EQ(s.mid(links1 + 1, 6).join(' '), "-1 -1 -1 -1 -1 0");
}

// Reads the plates with the program's own STL reader and checks winding, extent and the split of
// the contact face. The coordinates are small whole numbers, which float holds exactly, so the
// areas and limits are compared for equality.
TEST_F(ExampleProject, PlatesReadBackAsClosedBoxes)
{
    zlExampleOptions o;
    o.gridSize = 3;
    write(o);
    const float zRange[2][2] = {{0, 2}, {-3, 0}};
    for (int p = 0; p < 2; ++p) {
        zlStlMesh mesh;
        ASSERT_EQ(mesh.readBinary(zlOutsidePath(path(QString("plate%1.stl").arg(p)))), zlStlOk);
        // 4 × 4 cells per face, two faces of two triangles each, four sides of 4 segments.
        EXPECT_EQ(mesh.facetCount, 4 * 16 + 8 * 4);
        EXPECT_EQ(std::memcmp(mesh.header, "STL ", 4), 0);
        // The limits start far outside the plates, on the wrong sides, so that the first corner
        // replaces them all.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        int contact = 0;
        float contactArea = 0.0f;
        float ringArea = 0.0f;
        for (const zlStlFacet& f : mesh.facets) {
            const zlV3d a = f.corners[0], b = f.corners[1], c = f.corners[2];
            for (const zlV3d& v : {a, b, c}) {
                const float xyz[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], xyz[k]);
                    hi[k] = std::max(hi[k], xyz[k]);
                }
            }
            // Outward winding: the corners' cross product points along the stored normal.
            const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
            // Strictly above 0, so a triangle without area fails as well as one wound the wrong
            // way.
            EXPECT_GT(cx * f.normal.x + cy * f.normal.y + cz * f.normal.z, 0.0f);
            if (f.attribute == 1) {
                ++contact;
                EXPECT_TRUE(a.z == 0 && b.z == 0 && c.z == 0);
                // Plate 0 lies above z = 0 and plate 1 below it, so the outward normal of the
                // contact face points down for the first and up for the second.
                EXPECT_EQ(f.normal.z, p == 0 ? -1.0f : 1.0f);
                // Junction corners are net nodes: x and y in {10, 20, 30}.
                for (const zlV3d& v : {a, b, c})
                    for (const float xy : {v.x, v.y})
                        EXPECT_TRUE(xy == 10 || xy == 20 || xy == 30) << p << " " << v.x << " " << v.y;
                // The triangle lies flat in z = 0, so half the z component of the cross product is
                // its whole area. Two triangles cover a 10 × 10 cell, and the net's four cells add
                // up to 400.
                contactArea += 0.5f * std::fabs(cz);
            } else {
                EXPECT_EQ(f.attribute, 0);
                // All three corners must be at z = 0; a triangle of a side wall touches that plane
                // with an edge or a corner at most and is not counted.
                if (a.z == 0 && b.z == 0 && c.z == 0)
                    ringArea += 0.5f * std::fabs(cz);
            }
        }
        // The net's 2 × 2 cells are the junction mesh; the rest of the contact face, the ring over
        // the held border (40² − 20² = 1200), belongs to the plate's own surface.
        EXPECT_EQ(contact, 8);
        EXPECT_EQ(contactArea, 400.0f);
        EXPECT_EQ(ringArea, 1200.0f);
        EXPECT_EQ(lo[0], 0);
        EXPECT_EQ(lo[1], 0);
        EXPECT_EQ(hi[0], 40);
        EXPECT_EQ(hi[1], 40);
        EXPECT_EQ(lo[2], zRange[p][0]);
        EXPECT_EQ(hi[2], zRange[p][1]);
    }
}

// Two ways to fail, told apart by the path handed back: refused options leave it empty and write
// nothing, while a folder that cannot be made or written gives the path that failed.
TEST_F(ExampleProject, RefusesBadOptionsAndUnwritableFolders)
{
    struct Case {
        const char* name;
        void (*change)(zlExampleOptions&);
    };
    const Case cases[] = {
        {"grid of 1", [](zlExampleOptions& o) { o.gridSize = 1; }},
        {"grid too large", [](zlExampleOptions& o) { o.gridSize = zlExampleMaxGridSize + 1; }},
        {"zero spacing", [](zlExampleOptions& o) { o.spacing = 0; }},
        {"hole outside the grid",
         [](zlExampleOptions& o) {
             // Node 0 exists in every grid, so it is 25 that must cause the refusal.
             o.holeNodes = {0, 25};
         }},
        {"hole twice",
         [](zlExampleOptions& o) {
             o.holeNodes = {3, 3};
         }},
        {"tiny with no stiffness", [](zlExampleOptions& o) { o.tiny = true, o.tinyStiffness = 0; }},
        {"name with a blank", [](zlExampleOptions& o) { o.projectName = "my project"; }},
        {"name with a folder", [](zlExampleOptions& o) { o.projectName = "sub/example"; }},
    };
    for (const Case& c : cases) {
        // Fresh defaults for each case, so that the one change made is the only reason to refuse.
        zlExampleOptions o;
        c.change(o);
        // Filled beforehand, so that the check below shows the writer clears it rather than leaves
        // it untouched.
        QString failed = "x";
        EXPECT_FALSE(zlWriteExampleProject(o, dir.path(), &failed)) << c.name;
        EXPECT_TRUE(failed.isEmpty()) << c.name;
    }
    // Checked once after all the cases: the options must be refused before the first file is
    // written.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A plain file where a parent folder is needed makes the folder impossible to create, whatever
    // rights the user running the test has. The options are the valid defaults, so only the folder
    // can be the cause.
    zlWriteFileBytes(path("blocker"), "not a folder");
    QString failed;
    EXPECT_FALSE(zlWriteExampleProject(zlExampleOptions(), path("blocker/project"), &failed));
    EXPECT_FALSE(failed.isEmpty());
}

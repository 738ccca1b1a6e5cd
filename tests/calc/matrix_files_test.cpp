// Rigidity blocks in both forms, flexibility files and caches: layouts, orders, designations and
// the files that are refused.
#include "byte_builder.h"
#include "scripted_host.h"
#include "test_files.h"

#include "calc/matrix_files.h"
#include "foundation/message_tables.h"
#include "solvers/dense_matrix.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <limits>

namespace
{

// Entry (r, c) of the test blocks: distinct values, exact in binary.
double entry(int r, int c)
{
    return 10.0 * r + c + 0.25;
}

// A binary rigidity file of order n with the header words a and b and the given trailing bytes.
QByteArray binaryRigidity(int32_t a, int32_t b, int n, const QByteArray& tail = QByteArray())
{
    zlByteBuilder bytes;
    bytes.i32(a).i32(b);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            bytes.f64(entry(r, c));
    bytes.raw(tail);
    return bytes.bytes();
}

QByteArray flexibility(int n, int extraBytes, bool header = true)
{
    zlByteBuilder bytes;
    if (header)
        bytes.i32(99).i32(-7); // header words are not compared with the order
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            bytes.f64(entry(r, c));
    for (int k = 0; k < extraBytes; ++k)
        bytes.byte('x');
    return bytes.bytes();
}

void expectBlock(const zlDenseMatrix& m, int n)
{
    ASSERT_EQ(m.rows, n);
    ASSERT_EQ(m.cols, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            EXPECT_EQ(m.at(r, c), entry(r, c)) << r << "," << c;
}

class MatrixFiles : public ::testing::Test
{
  protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        zlWriteFileBytes(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
    zlScriptedHost m_host;
};

} // namespace

TEST(RigidityOrder, FromHeaderWordsAndNetForm)
{
    struct Case {
        int32_t a, b;
        bool net3D;
        int64_t order;
    } cases[] = {
        {40, 3, true, 120},   {40, 120, true, 120}, {40, 3, false, 40},
        {40, 120, false, 40}, {40, 7, false, 40},   {1073741824, 3, true, 3221225472LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zlRigidityOrder(c.a, c.b, c.net3D), c.order) << c.a << " " << c.b << " " << c.net3D;
}

TEST_F(MatrixFiles, BinaryBlocksOfBothNetForms)
{
    // 3D net: (4, 3) is a block of order 12; (12, 12) too; a plain net takes the first word.
    struct Case {
        int32_t a, b;
        bool net3D;
        int n;
    } cases[] = {{4, 3, true, 12}, {12, 12, true, 12}, {5, 3, false, 5}, {5, 77, false, 5}};
    for (const Case& c : cases) {
        const QString path = write("k.bnr", binaryRigidity(c.a, c.b, c.n));
        std::unique_ptr<zlDenseMatrix> block;
        int kind = -1;
        ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(path), c.net3D, block, kind), zlMatrixFileOk);
        ASSERT_TRUE(block);
        expectBlock(*block, c.n);
        EXPECT_EQ(kind, zlBLOCK_PLAIN) << "a file that ends after its values has no kind";
    }
}

TEST_F(MatrixFiles, BinaryKindWordAfterTheValues)
{
    struct Case {
        QByteArray tail;
        int kind;
    } cases[] = {
        {zlByteBuilder().i32(1).bytes(), zlBLOCK_FREE},
        {zlByteBuilder().i32(2).bytes(), zlBLOCK_RIGID},
        {zlByteBuilder().i32(5).bytes(), 5},        // neither free nor rigid
        {QByteArray("\x01\x00", 2), zlBLOCK_PLAIN}, // a partial word is no kind
    };
    for (const Case& c : cases) {
        const QString path = write("kind.bnr", binaryRigidity(3, 0, 3, c.tail));
        std::unique_ptr<zlDenseMatrix> block;
        int kind = -1;
        ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(path), false, block, kind), zlMatrixFileOk);
        expectBlock(*block, 3);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(MatrixFiles, BinaryFileCutAtEveryLengthIsRefused)
{
    const QByteArray full = binaryRigidity(2, 3, 6);
    for (int length = 0; length < full.size(); ++length) {
        const QString path = write("cut.bnr", full.left(length));
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(path), true, block, kind), zlMatrixFileFormat) << length;
        EXPECT_FALSE(block);
    }
}

// A value that is not finite refuses a binary block, naming its row, column and byte; a flexibility
// file holding one is not taken (the block is made by inversion then).
TEST_F(MatrixFiles, BinaryValuesThatAreNotFiniteAreRefused)
{
    const struct {
        double value;
        const char* shown;
    } cases[] = {{std::numeric_limits<double>::quiet_NaN(), "nan"},
                 {std::numeric_limits<double>::infinity(), "inf"},
                 {-std::numeric_limits<double>::infinity(), "-inf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Order 3: the entry at row 2, column 3 is value 5, at byte 8 + 5 * 8 = 48.
        QByteArray bytes = binaryRigidity(3, 1, 3);
        std::memcpy(bytes.data() + 48, &c.value, 8);
        const QString path = write("nan.bnr", bytes);
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(path), false, block, kind), zlMatrixFileFormat);
        EXPECT_FALSE(block);
        EXPECT_EQ(zlErrorFileName(), path);
        EXPECT_EQ(
            zlErrorReason(),
            QStringLiteral("the value at row 2, column 3 (byte 48) is %1, not a finite number").arg(c.shown));

        QByteArray flex = flexibility(3, 0);
        std::memcpy(flex.data() + 48, &c.value, 8);
        zlDenseMatrix taken(3, 3);
        EXPECT_FALSE(zlReadFlexibilityFile(zlOutsidePath(write("f.bnr", flex)), 3, taken));
        EXPECT_EQ(taken.values, std::vector<double>(9, 0.0));
    }
}

TEST_F(MatrixFiles, BinaryHeadersThatCannotBeBlocks)
{
    // Orders of zero, below zero, and far beyond the bytes held (a huge allocation if trusted).
    const QByteArray values = binaryRigidity(0, 0, 2).mid(8);
    struct Case {
        int32_t a, b;
        bool net3D;
    } cases[] = {{0, 0, false},          {-2, 0, false},        {2, -1, true},           {0, 3, true},
                 {2147483647, 0, false}, {2147483647, 3, true}, {1 << 20, 1 << 20, true}};
    for (const Case& c : cases) {
        const QString path = write("bad.bnr", zlByteBuilder().i32(c.a).i32(c.b).raw(values).bytes());
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(path), c.net3D, block, kind), zlMatrixFileFormat)
            << c.a << " " << c.b;
    }
    std::unique_ptr<zlDenseMatrix> block;
    int kind = 0;
    EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(m_dir.filePath("missing.bnr")), false, block, kind),
              zlMatrixFileCannotOpen);
    EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(m_dir.filePath("missing.txt")), false, block, kind),
              zlMatrixFileCannotOpen);
}

TEST_F(MatrixFiles, BinaryProgressPerRow)
{
    const QString path = write("p.bnr", binaryRigidity(3, 0, 3));
    std::unique_ptr<zlDenseMatrix> block;
    int kind = 0;
    ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(path), false, block, kind), 0);
    const QList<QPair<int, int>> expected = {{zlPROGRESS_START, 0},
                                             {zlPROGRESS_SET, 0},
                                             {zlPROGRESS_SET, 85},
                                             {zlPROGRESS_SET, 170},
                                             {zlPROGRESS_STOP, 0}};
    EXPECT_EQ(m_host.progressCalls, expected);
}

TEST_F(MatrixFiles, TextLinesAndTheirValues)
{
    // Order 2 (NumNodes 2, no numDOF line): the second line is consumed without being a value.
    const QByteArray text = "NumNodes = 2\r\n"
                            "7.5\r\n"
                            "Matrix\r\n"
                            "\r\n"
                            " 1.5 \r\n"
                            "Matrix Free\r\n"
                            "0\r\n"
                            "  Matrix Rigid\t\r\n"
                            "-3\n"
                            "0.0\r\n";
    const QString path = write("k.txt", text);
    std::unique_ptr<zlDenseMatrix> block;
    int kind = 0;
    ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(path), false, block, kind), zlMatrixFileOk);
    ASSERT_EQ(block->rows, 2);
    EXPECT_EQ(block->values, (std::vector<double>{1.5, 0.0, -3.0, 0.0}));
    EXPECT_EQ(kind, zlBLOCK_RIGID) << "the later designation holds";
}

// A value that is no number, not finite or beyond a double, fewer values than the order asks for
// and a last line without its end before them refuse the file, with the line and the field.
TEST_F(MatrixFiles, DamagedTextFilesAreRefusedWithTheLineAndTheField)
{
    const QByteArray head = "NumNodes = 2\r\nnumDOF = 1\r\n";
    const struct {
        QByteArray text;
        const char* words; // "@" for the file's name
    } cases[] = {
        {head + "1\r\n1.5 2.5\r\n3\r\n4\r\n", "line 4 of @, field value: \"1.5 2.5\" is not a number"},
        {head + "1\r\nabc\r\n3\r\n4\r\n", "line 4 of @, field value: \"abc\" is not a number"},
        {head + "1\r\n2\r\nnan\r\n4\r\n", "line 5 of @, field value: \"nan\" is not a finite number"},
        {head + "1\r\n2\r\n3\r\n-inf\r\n", "line 6 of @, field value: \"-inf\" is not a finite number"},
        {head + "1e999\r\n2\r\n3\r\n4\r\n",
         "line 3 of @, field value: \"1e999\" is beyond the range of a double"},
        {head + "1\r\n2\r\n3\r\n", "it holds 3 of the 4 values of its order 2"},
        {head + "1\r\n2\r\n3", "line 5 of @: it has no line end: the file ends inside it"},
        {"NumNodes = two\r\n1\r\n", "line 1 of @, field NumNodes: \"two\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const QString path = write("d.txt", c.text);
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(path), false, block, kind), zlMatrixFileFormat);
        EXPECT_FALSE(block);
        EXPECT_EQ(zlErrorFileName(), path);
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path + "\""));
    }
}

TEST_F(MatrixFiles, TextHeaderForms)
{
    struct Case {
        QByteArray text;
        int code;
        int n;
    } cases[] = {
        {"numNodes=2\nnumDOF=3\n", 0, 6},
        {"NumNodes 2\nnumDOF, 3\n", 0, 6},
        {"NumNodes=2\nnumDOF=3 4\n", 0, 2}, // numDOF line of three tokens: one per node
        {"NumNodes=2\nNumDOF=3\n", 0, 2},   // "NumDOF" is not the key
        {"NumNodes=2", 0, 2},               // no second line at all
        {"Nodes=2\nnumDOF=1\n", 3, 0},      // no node-count key
        {"NumNodes=2 3\nnumDOF=1\n", 3, 0}, // three tokens
        {"NumNodes\nnumDOF=1\n", 3, 0},     // one token
        {"", 3, 0},
        {"NumNodes=0\n", 3, 0},
        {"NumNodes=-4\nnumDOF=-4\n", 3, 0},
        {"NumNodes=100000\nnumDOF=3\n1\n", 3, 0}, // far more values than the file can hold
    };
    for (const Case& c : cases) {
        // The values the order asks for follow blank lines, which the second line may be.
        QByteArray values;
        for (int k = 0; k < c.n * c.n; ++k)
            values += "1\n";
        const QString path = write("h.txt", c.text + QByteArray(64, '\n') + values);
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(path), false, block, kind), c.code) << c.text.constData();
        if (c.code == 0) {
            ASSERT_TRUE(block);
            EXPECT_EQ(block->rows, c.n) << c.text.constData();
        } else {
            EXPECT_FALSE(block);
        }
    }
}

TEST_F(MatrixFiles, TextValuesFillRowByRow)
{
    // Nine values for a 2 x 2 block: the first four fill it row by row, the rest are dropped; a
    // file that ends before its last value is refused.
    QByteArray full = "NumNodes=2\nnumDOF=1\n";
    for (int k = 1; k <= 9; ++k)
        full += QByteArray::number(k) + "\n";
    std::unique_ptr<zlDenseMatrix> block;
    int kind = 0;
    ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(write("v.txt", full)), false, block, kind), 0);
    EXPECT_EQ(block->values, (std::vector<double>{1, 2, 3, 4}));

    EXPECT_EQ(zlReadRigidityBlock(zlOutsidePath(write("w.txt", "NumNodes=2\nnumDOF=1\n5\n6\n7\n")), false,
                                  block, kind),
              3);
    EXPECT_FALSE(block);
}

TEST_F(MatrixFiles, TextLinesLongerThan512AreCut)
{
    // A 512-character line of blanks and then "2.5" reads as an empty line and the value 2.5.
    const QByteArray text = "NumNodes=1\nnumDOF=1\n" + QByteArray(512, ' ') + "2.5\n";
    std::unique_ptr<zlDenseMatrix> block;
    int kind = 0;
    ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(write("long.txt", text)), false, block, kind), 0);
    EXPECT_EQ(block->values, (std::vector<double>{2.5}));
}

TEST_F(MatrixFiles, TextHeaderErrorStopsProgress)
{
    std::unique_ptr<zlDenseMatrix> block;
    int kind = 0;
    ASSERT_EQ(zlReadRigidityBlock(zlOutsidePath(write("e.txt", "Matrix\n1\n")), false, block, kind), 3);
    const QList<QPair<int, int>> expected = {{zlPROGRESS_START, 0}, {zlPROGRESS_STOP, 0}};
    EXPECT_EQ(m_host.progressCalls, expected);
}

TEST_F(MatrixFiles, TextFileCutAtEveryLengthReadsWithoutFault)
{
    QByteArray full = "NumNodes=3\r\nnumDOF=1\r\nMatrix Free\r\n";
    for (int k = 0; k < 9; ++k)
        full += QByteArray::number(entry(k / 3, k % 3)) + "\r\n";
    // The last value, 22.25, starts here.
    const int lastValue = full.lastIndexOf("\r\n", full.size() - 3) + 2;
    for (int length = 0; length <= full.size(); ++length) {
        std::unique_ptr<zlDenseMatrix> block;
        int kind = 0;
        const int code =
            zlReadRigidityBlock(zlOutsidePath(write("cut.txt", full.left(length))), false, block, kind);
        // A cut header is wrong, a cut value before the last or a missing one refused. The last
        // line without its line end is whole once the order's values are there: a cut inside the
        // last value ("22.2" of "22.25") cannot be told.
        EXPECT_EQ(code, length > lastValue ? 0 : 3) << length;
    }
}

TEST_F(MatrixFiles, FlexibilityFileTakenByItsSize)
{
    const int n = 3;
    for (int extra = 0; extra <= 8; ++extra) {
        zlDenseMatrix block(n, n);
        const bool taken =
            zlReadFlexibilityFile(zlOutsidePath(write("f.bnr", flexibility(n, extra))), n, block);
        EXPECT_EQ(taken, extra < 8) << extra;
        if (taken)
            expectBlock(block, n);
        else
            EXPECT_EQ(block.values, std::vector<double>(9, 0.0));
    }
    zlDenseMatrix block(n, n);
    EXPECT_FALSE(zlReadFlexibilityFile(zlOutsidePath(write("g.bnr", flexibility(n, 0, false))), n, block))
        << "8n^2 bytes";
    EXPECT_FALSE(zlReadFlexibilityFile(zlOutsidePath(write("h.bnr", flexibility(n, 0))), 2, block))
        << "another order";
    EXPECT_FALSE(zlReadFlexibilityFile(zlOutsidePath(m_dir.filePath("none")), n, block));
    EXPECT_FALSE(zlReadFlexibilityFile(zlOutsidePath(QString()), n, block));
}

TEST_F(MatrixFiles, FlexibilityCacheExactlyItsValues)
{
    const int n = 3;
    zlDenseMatrix written(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            written.at(r, c) = entry(r, c);
    const QString path = m_dir.filePath("flex0_0");
    ASSERT_TRUE(zlWriteFlexibilityCache(zlOutsidePath(path), written));
    const QByteArray full = zlReadFileBytes(path);
    EXPECT_EQ(full, flexibility(n, 0, false));
    zlDenseMatrix block(n, n);
    ASSERT_TRUE(zlReadFlexibilityCache(zlOutsidePath(path), n, block));
    expectBlock(block, n);

    for (int length = 0; length < full.size(); ++length) {
        zlDenseMatrix cut(n, n);
        EXPECT_FALSE(zlReadFlexibilityCache(zlOutsidePath(write("cut", full.left(length))), n, cut))
            << length;
        EXPECT_EQ(cut.values, std::vector<double>(9, 0.0));
    }
    zlDenseMatrix longer(n, n);
    EXPECT_FALSE(zlReadFlexibilityCache(zlOutsidePath(write("long", full + "x")), n, longer));
}

TEST_F(MatrixFiles, FlexibilityFileCutAtEveryLengthIsRefused)
{
    const int n = 4;
    const QByteArray full = flexibility(n, 0);
    for (int length = 0; length < full.size(); ++length) {
        zlDenseMatrix block(n, n);
        EXPECT_FALSE(zlReadFlexibilityFile(zlOutsidePath(write("cut.bnr", full.left(length))), n, block))
            << length;
    }
}

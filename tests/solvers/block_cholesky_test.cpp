// Block Cholesky factorisation, inverse factor, factor product and SPD inverse.
#include "contact_generator.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/product_kernel.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>

namespace
{

std::vector<const zlDenseMatrix*> pointers(const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks)
{
    std::vector<const zlDenseMatrix*> out;
    for (const auto& b : blocks)
        out.push_back(b.get());
    return out;
}

double packedAt(const zlDenseMatrix& l, int r, int c)
{
    return c <= r ? l.values[zlDenseMatrix::packedIndex(r, c)] : 0.0;
}

// Random SPD blocks of the given sizes.
std::vector<std::unique_ptr<zlDenseMatrix>> spdBlocks(const std::vector<int>& sizes, uint64_t seed)
{
    zlTestRandom random(seed);
    std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
    for (int m : sizes)
        blocks.push_back(zlMatrixFrom(m, m, zlRandomSpd(random, m, 0.5)));
    return blocks;
}

} // namespace

TEST(BlockCholesky, FactorTimesTransposeGivesEachBlock)
{
    const std::vector<int> sizes{1, 2, 3, 50, 300};
    const auto blocks = spdBlocks(sizes, 11);
    const int n = 356;
    zlDenseMatrix l = zlDenseMatrix::packed(n);
    ASSERT_EQ(zlBlockCholesky(sizes, pointers(blocks), l), 0);

    int o = 0;
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        const int m = sizes[b];
        double worst = 0.0, big = 0.0;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j <= i; ++j) {
                long double sum = 0.0L;
                for (int k = 0; k <= j; ++k)
                    sum += static_cast<long double>(packedAt(l, o + i, o + k)) * packedAt(l, o + j, o + k);
                worst = std::max(worst, static_cast<double>(std::fabs(sum - blocks[b]->at(i, j))));
                big = std::max(big, std::fabs(blocks[b]->at(i, j)));
            }
        EXPECT_LE(worst / big, 1e-12) << "block of size " << m;
        // Nothing outside the diagonal block.
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < o; ++c)
                ASSERT_EQ(packedAt(l, o + i, c), 0.0);
        o += m;
    }
}

TEST(BlockCholesky, InverseFactorTimesFactorIsIdentity)
{
    const std::vector<int> sizes{2, 3, 200, 450};
    const auto blocks = spdBlocks(sizes, 5);
    const int n = 655;
    zlDenseMatrix l = zlDenseMatrix::packed(n);
    ASSERT_EQ(zlBlockCholesky(sizes, pointers(blocks), l), 0);
    zlDenseMatrix m(n, n);
    zlInvertFactor(sizes, l, m);
    int o = 0;
    for (int size : sizes) {
        double worst = 0.0;
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                long double sum = 0.0L;
                for (int k = 0; k < size; ++k)
                    sum += static_cast<long double>(m.at(o + i, o + k)) * packedAt(l, o + k, o + j);
                worst = std::max(worst, static_cast<double>(std::fabs(sum - (i == j ? 1.0L : 0.0L))));
            }
        EXPECT_LE(worst, 1e-12) << "block of size " << size;
        o += size;
    }
    // Only the diagonal blocks' lower triangles are written.
    EXPECT_EQ(m.at(0, 1), 0.0);
    EXPECT_EQ(m.at(2, 0), 0.0);
    EXPECT_EQ(m.at(10, 300), 0.0);
}

TEST(BlockCholesky, HandCases)
{
    // 1 x 1: sqrt and its inverse; blocks 2 and 3: rows 2..4 keep zeros in columns 0 and 1.
    std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
    blocks.push_back(zlMatrixFrom(1, 1, {6.25}));
    blocks.push_back(zlMatrixFrom(2, 2, {4, 0, 2, 10}));
    blocks.push_back(zlMatrixFrom(3, 3, {9, 99, 99, 3, 5, 99, 6, 0, 30}));
    const std::vector<int> sizes{1, 2, 3};
    zlDenseMatrix l = zlDenseMatrix::packed(6);
    ASSERT_EQ(zlBlockCholesky(sizes, pointers(blocks), l), 0);
    // By hand: [2.5]; [[2,0],[1,3]]; [[3,0,0],[1,2,0],[2,-1,5]] (upper triangles never read).
    const double expected[6][6] = {{2.5},        {0, 2, 0},       {0, 1, 3},
                                   {0, 0, 0, 3}, {0, 0, 0, 1, 2}, {0, 0, 0, 2, -1, 5}};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c <= r; ++c)
            EXPECT_EQ(packedAt(l, r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(l.values.size(), 27u);

    zlDenseMatrix m(6, 6);
    zlInvertFactor(sizes, l, m);
    EXPECT_EQ(m.at(0, 0), 0.4);
    EXPECT_EQ(m.at(1, 1), 0.5);
    EXPECT_EQ(m.at(2, 1), -1.0 / 6.0);
    EXPECT_EQ(m.at(4, 3), -1.0 / 6.0);
    EXPECT_EQ(m.at(5, 4), 0.1);
}

TEST(BlockCholesky, NotPositiveDefiniteGives108)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int n;
    };
    const Case cases[] = {
        {"negative diagonal", {-1.0}, 1},    {"diagonal below threshold", {1e-26}, 1}, {"zero", {0.0}, 1},
        {"indefinite 2x2", {1, 0, 2, 1}, 2}, {"singular 2x2", {1, 0, 1, 1}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
        blocks.push_back(zlMatrixFrom(2, 2, {4, 0, 0, 4}));
        blocks.push_back(zlMatrixFrom(c.n, c.n, c.values));
        zlDenseMatrix l = zlDenseMatrix::packed(2 + c.n);
        EXPECT_EQ(zlBlockCholesky({2, c.n}, pointers(blocks), l), 108) << c.name;
    }
    // The threshold itself is positive enough.
    std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
    blocks.push_back(zlMatrixFrom(1, 1, {zlCholPivotThreshold}));
    zlDenseMatrix l = zlDenseMatrix::packed(1);
    EXPECT_EQ(zlBlockCholesky({1}, pointers(blocks), l), 0);
    EXPECT_EQ(zlCholPivotThreshold, 1.0000000195414814e-25);

    // A large block failing deep inside, past the first tile.
    zlTestRandom random(3);
    std::vector<double> big = zlRandomSpd(random, 400, 0.5);
    big[300 * 400 + 300] = -5000.0;
    blocks.clear();
    blocks.push_back(zlMatrixFrom(400, 400, big));
    zlDenseMatrix lb = zlDenseMatrix::packed(400);
    EXPECT_EQ(zlBlockCholesky({400}, pointers(blocks), lb), 108);
}

TEST(BlockCholesky, SameBitsForOneAndTwoThreads)
{
    const std::vector<int> sizes{7, 130, 520, 300};
    const auto blocks = spdBlocks(sizes, 17);
    const int n = 957;
    zlDenseMatrix l1 = zlDenseMatrix::packed(n), l2 = zlDenseMatrix::packed(n);
    zlDenseMatrix m1(n, n), m2(n, n);
    {
        zlThreadCountScope one(1);
        ASSERT_EQ(zlBlockCholesky(sizes, pointers(blocks), l1), 0);
        zlInvertFactor(sizes, l1, m1);
    }
    {
        zlThreadCountScope two(2);
        ASSERT_EQ(zlBlockCholesky(sizes, pointers(blocks), l2), 0);
        zlInvertFactor(sizes, l2, m2);
    }
    EXPECT_TRUE(l1.values == l2.values);
    EXPECT_TRUE(m1.values == m2.values);

    zlDenseMatrix a(520, 520), b1(520, 520), b2(520, 520);
    a.values = blocks[2]->values;
    {
        zlThreadCountScope one(1);
        ASSERT_EQ(zlInvertSpd(520, a, b1), 0);
    }
    {
        zlThreadCountScope two(2);
        ASSERT_EQ(zlInvertSpd(520, a, b2), 0);
    }
    EXPECT_TRUE(b1.values == b2.values);
}

TEST(BlockCholesky, FactorProductOfHandMatrix)
{
    // M = [[1,0,0],[2,3,0],[4,5,6]] (upper triangle ignored): M^T M by hand.
    zlDenseMatrix m(3, 3);
    m.values = {1, 7, 7, 2, 3, 7, 4, 5, 6};
    zlDenseMatrix b(3, 3);
    zlFactorProduct(3, m, b);
    const std::vector<double> expected{21, 26, 24, 26, 34, 30, 24, 30, 36};
    EXPECT_EQ(b.values, expected);
}

TEST(InvertSpd, InverseOfSymmetricMatrices)
{
    // Identity, a lower triangle whose upper part differs, and an empty matrix.
    zlDenseMatrix eye(4, 4);
    for (int i = 0; i < 4; ++i)
        eye.at(i, i) = 1.0;
    zlDenseMatrix out(4, 4);
    ASSERT_EQ(zlInvertSpd(4, eye, out), 0);
    EXPECT_EQ(out.values, eye.values);

    // [[4, 2], [2, 3]]^-1 = [[3, -2], [-2, 4]] / 8; the upper 100 is never read.
    zlDenseMatrix a = *zlMatrixFrom(2, 2, {4, 100, 2, 3});
    zlDenseMatrix b(2, 2);
    ASSERT_EQ(zlInvertSpd(2, a, b), 0);
    const double expected[4] = {0.375, -0.25, -0.25, 0.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b.values[i], expected[i], 1e-15);
    EXPECT_EQ(b.values[1], b.values[2]);

    zlDenseMatrix none(0, 0), untouched(1, 1);
    untouched.values[0] = 9.0;
    EXPECT_EQ(zlInvertSpd(0, none, untouched), 0);
    EXPECT_EQ(untouched.values[0], 9.0);

    // A not positive definite matrix leaves the output alone.
    zlDenseMatrix bad = *zlMatrixFrom(2, 2, {1, 0, 3, 1});
    zlDenseMatrix keep(2, 2);
    keep.values = {1, 2, 3, 4};
    EXPECT_EQ(zlInvertSpd(2, bad, keep), 108);
    EXPECT_EQ(keep.values, (std::vector<double>{1, 2, 3, 4}));
}

TEST(InvertSpd, AgreesWithGaussJordanInverse)
{
    zlTestRandom random(23);
    for (int n : {1, 17, 160, 333}) {
        const std::vector<double> k = zlRandomSpd(random, n, 1.0);
        const std::vector<double> reference = zlReferenceInverse(n, k);
        zlDenseMatrix a(n, n), b(n, n);
        a.values = k;
        ASSERT_EQ(zlInvertSpd(n, a, b), 0);
        double worst = 0.0, big = 0.0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            worst = std::max(worst, std::fabs(b.values[i] - reference[i]));
            big = std::max(big, std::fabs(reference[i]));
        }
        // The inverse's own condition (at most about 4 n^2 here) bounds the error.
        EXPECT_LE(worst / big, 1e-16 * 4.0 * n * n + 1e-15) << "n = " << n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                ASSERT_EQ(b.at(i, j), b.at(j, i));
    }
}

TEST(FactorBlocks, SavesBothFactorsAndLogsTheSteps)
{
    QTemporaryDir dir;
    zlProgramLog().startFile(dir.path());
    zlQuadraticProblem problem;
    problem.blocks = spdBlocks({3, 2}, 9);
    problem.blockSizes = {3, 2};
    problem.blockCount = 2;
    problem.size = 5;
    const QString chol = dir.filePath("chol"), ichol = dir.filePath("ichol");
    problem.factors.nameInit(zlOutsidePath(chol), zlOutsidePath(ichol));
    ASSERT_EQ(zlFactorBlocks(problem), 0);
    EXPECT_EQ(problem.factors.files().chol().path(), chol);
    EXPECT_EQ(problem.factors.files().invChol().path(), ichol);
    EXPECT_EQ(QFileInfo(chol).size(), 8 + 8 * 20);
    EXPECT_EQ(QFileInfo(ichol).size(), 8 + 8 * 25);
    zlDenseMatrix back = zlDenseMatrix::packed(5);
    ASSERT_TRUE(back.load(zlOutsidePath(chol)));
    EXPECT_EQ(back.values, problem.factors.packed()->values);

    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    const QStringList lines = log.split("\r\n");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(QRegularExpression("^--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(QRegularExpression("^\nchol \\| size:     5 \\| block:  2 \\| time: \\d+\\.\\d{6} s$")
                    .match(lines[2])
                    .hasMatch());
    EXPECT_TRUE(QRegularExpression("^\nichol \\| size:     5 \\| block:  2 \\| time: \\d+\\.\\d{6} s$")
                    .match(lines[3])
                    .hasMatch());
    zlProgramLog().reset();
}

TEST(FactorBlocks, NotPositiveDefiniteSavesNothing)
{
    QTemporaryDir dir;
    zlProgramLog().startFile(dir.path());
    zlQuadraticProblem problem;
    problem.blocks.push_back(zlMatrixFrom(2, 2, {1, 0, 2, 1}));
    problem.blockSizes = {2};
    problem.blockCount = 1;
    problem.size = 2;
    const QString chol = dir.filePath("chol"), ichol = dir.filePath("ichol");
    problem.factors.nameInit(zlOutsidePath(chol), zlOutsidePath(ichol));
    EXPECT_EQ(zlFactorBlocks(problem), 108);
    EXPECT_FALSE(QFileInfo::exists(chol));
    EXPECT_FALSE(QFileInfo::exists(ichol));
    EXPECT_EQ(problem.factors.place(), zlFactorPlace::None);
    EXPECT_FALSE(problem.factors.packed());
    EXPECT_FALSE(problem.factors.inverse());
    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    EXPECT_TRUE(log.contains("\nFlexibility matrix not positive defined\r\n"));
    EXPECT_FALSE(log.contains("ichol"));
    zlProgramLog().reset();
}

TEST(ProductKernel, EveryVectorUnitGivesTheSameBits)
{
    // The tile on the widest unit of the machine against each narrower one, for depths around the
    // unrolling and strides wider than the tile.
    struct Case {
        int kc, as, bs, ldc;
    };
    const Case cases[] = {{0, 8, 16, 16}, {1, 8, 16, 16}, {7, 9, 17, 20}, {64, 8, 16, 16}, {301, 12, 24, 40}};
    zlTestRandom random(41);
    for (const Case& c : cases) {
        std::vector<double> a(static_cast<std::size_t>(std::max(1, c.kc)) * c.as),
            b(static_cast<std::size_t>(std::max(1, c.kc)) * c.bs), start(8 * static_cast<std::size_t>(c.ldc));
        for (double& v : a)
            v = random.uniform(-1.0, 1.0);
        for (double& v : b)
            v = random.uniform(-1.0, 1.0);
        for (double& v : start)
            v = random.uniform(-1.0, 1.0);
        // Plain fused sums by hand, element by element in increasing k.
        std::vector<double> expected = start;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 16; ++j)
                for (int k = 0; k < c.kc; ++k)
                    expected[i * c.ldc + j] =
                        std::fma(a[k * c.as + i], b[k * c.bs + j], expected[i * c.ldc + j]);
        for (zlKernelUnit unit : {zlKernelUnit::plain, zlKernelUnit::avx2, zlKernelUnit::avx512}) {
            std::vector<double> out = start;
            if (!zlKernelProductOn(unit, c.kc, a.data(), c.as, b.data(), c.bs, out.data(), c.ldc))
                continue;
            EXPECT_TRUE(out == expected) << "unit " << static_cast<int>(unit) << ", depth " << c.kc;
        }
        std::vector<double> out = start;
        zlKernelProduct(c.kc, a.data(), c.as, b.data(), c.bs, out.data(), c.ldc);
        EXPECT_TRUE(out == expected) << "depth " << c.kc;
    }
}

TEST(BlockCholesky, FactorProductIsTheFusedSumInRowOrder)
{
    // Each element (i, j), j <= i, of M^T M is the fused sum over d = i .. n-1 in increasing d,
    // however the product is blocked or shared out: sizes around the tile, block and slab edges
    // (1100 spans two copied slabs).
    zlTestRandom random(29);
    for (int n : {1, 7, 17, 130, 257, 300, 530, 1100}) {
        zlDenseMatrix m(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m.at(i, j) = j <= i ? random.uniform(-1.0, 1.0) : 99.0; // upper part never read
        std::vector<double> expected(static_cast<std::size_t>(n) * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                double sum = 0.0;
                for (int d = i; d < n; ++d)
                    sum = std::fma(m.at(d, i), m.at(d, j), sum);
                expected[static_cast<std::size_t>(i) * n + j] = sum;
                expected[static_cast<std::size_t>(j) * n + i] = sum;
            }
        for (int threads : {1, 4}) {
            zlThreadCountScope scope(threads);
            zlDenseMatrix b(n, n);
            zlFactorProduct(n, m, b);
            EXPECT_TRUE(b.values == expected) << "n = " << n << ", threads " << threads;
        }
    }
}

TEST(InvertSpd, SameBitsOnOneAndFourThreadsAcrossBlockEdges)
{
    zlTestRandom random(31);
    for (int n : {255, 600}) {
        zlDenseMatrix a(n, n);
        a.values = zlRandomSpd(random, n, 0.5);
        zlDenseMatrix b1(n, n), b4(n, n);
        {
            zlThreadCountScope one(1);
            ASSERT_EQ(zlInvertSpd(n, a, b1), 0);
        }
        {
            zlThreadCountScope four(4);
            ASSERT_EQ(zlInvertSpd(n, a, b4), 0);
        }
        EXPECT_TRUE(b1.values == b4.values) << "n = " << n;
        // And the inverse it is: A B = I to the rounding of the condition (about 4 n^2 here).
        double worst = 0.0;
        for (int i = 0; i < n; i += 7)
            for (int j = 0; j < n; ++j) {
                long double sum = 0.0L;
                for (int k = 0; k < n; ++k)
                    sum += static_cast<long double>(a.at(i, k)) * b1.at(k, j);
                worst = std::max(worst, static_cast<double>(std::fabs(sum - (i == j ? 1.0L : 0.0L))));
            }
        EXPECT_LE(worst, 1e-16 * 4.0 * n * n) << "n = " << n;
    }
}

TEST(ProductKernel, RowsGivenByPointersTakeTheSameFusedSums)
{
    // The tile written through row pointers (rows scattered, out of order, one below another's
    // end) on each unit against the plain fused sums by hand.
    struct Case {
        int kc, as, bs;
    };
    const Case cases[] = {{0, 8, 16}, {1, 8, 16}, {9, 8, 16}, {128, 8, 16}, {257, 11, 19}};
    const int rowStart[8] = {40, 0, 200, 17, 120, 57, 160, 80};
    zlTestRandom random(43);
    for (const Case& c : cases) {
        std::vector<double> a(static_cast<std::size_t>(std::max(1, c.kc)) * c.as),
            b(static_cast<std::size_t>(std::max(1, c.kc)) * c.bs), start(240);
        for (double& v : a)
            v = random.uniform(-1.0, 1.0);
        for (double& v : b)
            v = random.uniform(-1.0, 1.0);
        for (double& v : start)
            v = random.uniform(-1.0, 1.0);
        std::vector<double> expected = start;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 16; ++j)
                for (int k = 0; k < c.kc; ++k)
                    expected[rowStart[i] + j] =
                        std::fma(a[k * c.as + i], b[k * c.bs + j], expected[rowStart[i] + j]);
        for (zlKernelUnit unit : {zlKernelUnit::plain, zlKernelUnit::avx2, zlKernelUnit::avx512}) {
            std::vector<double> out = start;
            double* rows[8];
            for (int i = 0; i < 8; ++i)
                rows[i] = out.data() + rowStart[i];
            if (!zlKernelProductToRowsOn(unit, c.kc, a.data(), c.as, b.data(), c.bs, rows))
                continue;
            // Entries outside the rows keep their values.
            EXPECT_TRUE(out == expected) << "unit " << static_cast<int>(unit) << ", depth " << c.kc;
        }
    }
}

TEST(BlockCholesky, SizesAroundTheStepsFactorAlikeOnOneAndThreeThreads)
{
    // Orders at and beside the panel (64) and outer step (256) edges, and ones that end inside a
    // step: the factor reproduces the block, and three threads give the bits of one.
    zlTestRandom random(47);
    for (int n : {63, 64, 65, 255, 256, 257, 321, 513, 700}) {
        const auto blocks = [&] {
            std::vector<std::unique_ptr<zlDenseMatrix>> out;
            out.push_back(zlMatrixFrom(n, n, zlRandomSpd(random, n, 0.5)));
            return out;
        }();
        zlDenseMatrix l1 = zlDenseMatrix::packed(n), l3 = zlDenseMatrix::packed(n);
        {
            zlThreadCountScope one(1);
            ASSERT_EQ(zlBlockCholesky({n}, pointers(blocks), l1), 0) << "n = " << n;
        }
        {
            zlThreadCountScope three(3);
            ASSERT_EQ(zlBlockCholesky({n}, pointers(blocks), l3), 0) << "n = " << n;
        }
        EXPECT_TRUE(l1.values == l3.values) << "n = " << n;
        double worst = 0.0, big = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                long double sum = 0.0L;
                for (int k = 0; k <= j; ++k)
                    sum += static_cast<long double>(packedAt(l1, i, k)) * packedAt(l1, j, k);
                worst = std::max(worst, static_cast<double>(std::fabs(sum - blocks[0]->at(i, j))));
                big = std::max(big, std::fabs(blocks[0]->at(i, j)));
            }
        EXPECT_LE(worst / big, 1e-12) << "n = " << n;
    }
}

TEST(FactorBlocks, ReusedMatricesKeepNothingOfTheLastFactorisation)
{
    // One block of 70, then blocks of 30 and 40 in the same matrices: the entries between the two
    // blocks (written by the first factorisation) are zero again, and both matrices equal those of
    // a problem factorised afresh.
    zlTestRandom random(53);
    zlQuadraticProblem problem;
    problem.blocks.push_back(zlMatrixFrom(70, 70, zlRandomSpd(random, 70, 0.5)));
    problem.blockSizes = {70};
    problem.blockCount = 1;
    problem.size = 70;
    ASSERT_EQ(zlFactorBlocks(problem), 0);
    const double* before = problem.factors.inverse()->values.data();
    ASSERT_NE(problem.factors.packed()->values[zlDenseMatrix::packedIndex(50, 10)], 0.0);

    zlQuadraticProblem fresh;
    fresh.blocks = spdBlocks({30, 40}, 59);
    fresh.blockSizes = {30, 40};
    fresh.blockCount = 2;
    fresh.size = 70;
    ASSERT_EQ(zlFactorBlocks(fresh), 0);
    problem.blocks = spdBlocks({30, 40}, 59);
    problem.blockSizes = {30, 40};
    problem.blockCount = 2;
    ASSERT_EQ(zlFactorBlocks(problem), 0);
    EXPECT_EQ(problem.factors.inverse()->values.data(), before); // the same storage
    EXPECT_EQ(problem.factors.packed()->values[zlDenseMatrix::packedIndex(50, 10)], 0.0);
    EXPECT_EQ(problem.factors.inverse()->at(50, 10), 0.0);
    EXPECT_EQ(problem.factors.inverse()->at(10, 50), 0.0);
    EXPECT_TRUE(problem.factors.packed()->values == fresh.factors.packed()->values);
    EXPECT_TRUE(problem.factors.inverse()->values == fresh.factors.inverse()->values);
}

TEST(InvertSpd, LargeOrderEqualsTheFactorInverseAndProductSteps)
{
    // From order 2048 on the product works in the storage of the dead factor, and only part of
    // the output is cleared first: the SPD inverse still equals, bit for bit, the three steps done
    // one by one with their own storage.
    const int n = 2060;
    zlTestRandom random(61);
    // Symmetric with a dominant diagonal, so positive definite.
    zlDenseMatrix a(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j)
            a.at(i, j) = a.at(j, i) = random.uniform(-1.0, 1.0);
        a.at(i, i) = n;
    }
    zlThreadCountScope four(4);
    // The output starts dirty: nothing of it may be read before it is written.
    zlDenseMatrix direct(n, n);
    std::fill(direct.values.begin(), direct.values.end(), std::nan(""));
    ASSERT_EQ(zlInvertSpd(n, a, direct), 0);
    zlDenseMatrix l = zlDenseMatrix::packed(n);
    ASSERT_EQ(zlBlockCholesky({n}, {&a}, l), 0);
    zlDenseMatrix m(n, n), steps(n, n);
    zlInvertFactor({n}, l, m);
    zlFactorProduct(n, m, steps);
    EXPECT_TRUE(direct.values == steps.values);
}

// Fresh storage and storage that held other values give the same factors, and every entry outside
// the diagonal blocks reads zero: the rows of the second block start with more than four pages of
// zeros, which the factorisation gives back to the system.
TEST(FactorBlocks, ZerosOutsideTheBlocksOnFreshAndReusedStorage)
{
    QTemporaryDir dir;
    const std::vector<int> sizes = {2200, 96};
    const int n = 2296;
    zlQuadraticProblem problem;
    zlTestRandom random(5);
    for (int m : sizes) {
        // Diagonally dominant: positive definite without a cubic-cost construction.
        std::unique_ptr<zlDenseMatrix> a(new zlDenseMatrix(m, m));
        for (int i = 0; i < m; ++i) {
            a->at(i, i) = m;
            for (int j = 0; j < i; ++j)
                a->at(i, j) = a->at(j, i) = random.uniform(-0.5, 0.5);
        }
        problem.blocks.push_back(std::move(a));
    }
    problem.blockSizes = sizes;
    problem.blockCount = 2;
    problem.size = n;
    const QString chol = dir.filePath("chol"), ichol = dir.filePath("ichol");
    problem.factors.nameInit(zlOutsidePath(chol), zlOutsidePath(ichol));
    ASSERT_EQ(zlFactorBlocks(problem), 0);
    const std::vector<double> l = problem.factors.packed()->values;
    const std::vector<double> j = problem.factors.inverse()->values;
    for (int r = sizes[0]; r < n; ++r)
        for (int c = 0; c < sizes[0]; ++c)
            ASSERT_EQ(l[zlDenseMatrix::packedIndex(r, c)], 0.0) << r << " " << c;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const bool inside = (r < sizes[0]) == (c < sizes[0]) && c <= r;
            if (!inside) {
                ASSERT_EQ(j[static_cast<std::size_t>(r) * n + c], 0.0) << r << " " << c;
            }
        }
    zlDenseMatrix back = zlDenseMatrix::packed(n);
    ASSERT_TRUE(back.load(zlOutsidePath(chol)));
    EXPECT_TRUE(back.values == l);

    zlDenseMatrix& spoiledL = *problem.factors.packedToForm();
    zlDenseMatrix& spoiledJ = *problem.factors.inverseToForm();
    std::fill(spoiledL.values.begin(), spoiledL.values.end(), 7.0);
    std::fill(spoiledJ.values.begin(), spoiledJ.values.end(), -3.0);
    ASSERT_EQ(zlFactorBlocks(problem), 0);
    EXPECT_TRUE(problem.factors.packed()->values == l);
    EXPECT_TRUE(problem.factors.inverse()->values == j);
}

// After active-set solves the work matrices are the init factors again, bit for bit what the
// files hold: formed in memory after a primal solve (its rotations touch only the front of R's
// array), read from the files after a solve whose R covers the whole array (the dual form's). A
// second solve on them repeats the first one's bits.
TEST(FactorBlocks, WorkMatricesAfterASolveAreTheInitFactors)
{
    QTemporaryDir dir;
    zlProgramLog().startFile(dir.path());
    zlContactSet set = zlThreePartContactSet();
    for (bool dualForm : {false, true}) {
        SCOPED_TRACE(dualForm ? "dual" : "primal");
        zlQuadraticProblem& t = dualForm ? *set.dual : *set.primal;
        const QString chol = dir.filePath(dualForm ? "dchol" : "chol");
        const QString ichol = dir.filePath(dualForm ? "dichol" : "ichol");
        t.factors.nameInit(zlOutsidePath(chol), zlOutsidePath(ichol));
        ASSERT_EQ(zlFactorBlocks(t), 0);
        zlDenseMatrix fileL = zlDenseMatrix::packed(t.size), fileJ(t.size, t.size);
        ASSERT_TRUE(fileL.load(zlOutsidePath(chol)));
        ASSERT_TRUE(fileJ.load(zlOutsidePath(ichol)));

        zlQuadraticProblem::solveAsm(t, *set.primal, *set.dual, false);
        ASSERT_EQ(t.status, zlStatusOk);
        ASSERT_GE(t.activeSet.size(), 5u);
        const std::vector<double> first = t.solution;
        t.settleFactors();
        EXPECT_FALSE(t.factors.inverse()->values == fileJ.values); // the solve did rotate J

        ASSERT_TRUE(t.loadWorkMatrices());
        EXPECT_EQ(t.factors.initWrites(), dualForm ? zlFactorStore::noInitFactors : 0u);
        EXPECT_TRUE(t.factors.packed()->values == fileL.values);
        EXPECT_TRUE(t.factors.inverse()->values == fileJ.values);

        zlQuadraticProblem::solveAsm(t, *set.primal, *set.dual, false);
        EXPECT_TRUE(t.solution == first);
        ASSERT_TRUE(t.loadWorkMatrices());
        EXPECT_TRUE(t.factors.packed()->values == fileL.values);
        EXPECT_TRUE(t.factors.inverse()->values == fileJ.values);
    }
    zlProgramLog().reset();
}

// Factor files written beside the work that follows: a solve started while they are held back,
// which rotates the factors in place, waits for them, and the files hold the factorisation's
// bits. A file that cannot be written leaves the factors no longer counted as the files'.
TEST(FactorBlocks, FilesWrittenBesideHoldTheFactorisation)
{
    QTemporaryDir dir;
    zlProgramLog().startFile(dir.path());
    zlContactSet set = zlThreePartContactSet();
    zlQuadraticProblem& t = *set.primal;
    t.factors.nameInit(zlOutsidePath(dir.filePath("first_chol")), zlOutsidePath(dir.filePath("first_ichol")));
    ASSERT_EQ(zlFactorBlocks(t), 0);
    const std::vector<double> l = t.factors.packed()->values;
    const std::vector<double> j = t.factors.inverse()->values;

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    zlQuadraticProblem::beforeFactorFiles = [released] { released.wait(); };
    const QString chol = dir.filePath("chol"), ichol = dir.filePath("ichol");
    t.factors.nameInit(zlOutsidePath(chol), zlOutsidePath(ichol));
    ASSERT_EQ(zlFactorBlocks(t, zlFactorFiles::WrittenBeside), 0);
    zlQuadraticProblem::beforeFactorFiles = nullptr;
    EXPECT_TRUE(t.factorFilesPending());
    EXPECT_EQ(t.factors.place(), zlFactorPlace::Computed);
    EXPECT_EQ(t.factors.initWrites(), 0u);
    EXPECT_FALSE(QFileInfo::exists(chol));
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release.set_value();
    });
    zlQuadraticProblem::solveAsm(t, *set.primal, *set.dual, false);
    releaser.join();
    ASSERT_EQ(t.status, zlStatusOk);
    EXPECT_FALSE(t.factorFilesPending());
    t.settleFactors();
    EXPECT_FALSE(t.factors.inverse()->values == j); // the solve did rotate J
    zlDenseMatrix fileL = zlDenseMatrix::packed(t.size), fileJ(t.size, t.size);
    ASSERT_TRUE(fileL.load(zlOutsidePath(chol)));
    ASSERT_TRUE(fileJ.load(zlOutsidePath(ichol)));
    EXPECT_TRUE(fileL.values == l);
    EXPECT_TRUE(fileJ.values == j);

    t.factors.nameInit(zlOutsidePath(dir.filePath("none/chol")), zlOutsidePath(dir.filePath("none/ichol")));
    ASSERT_EQ(zlFactorBlocks(t, zlFactorFiles::WrittenBeside), 0);
    t.waitForFactorFiles();
    EXPECT_EQ(t.factors.place(), zlFactorPlace::Unwritten);
    EXPECT_EQ(t.factors.initWrites(), zlFactorStore::noInitFactors);
    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    EXPECT_TRUE(
        log.contains("Error: the block factor file \"" + dir.filePath("none/chol") + "\" cannot be written"))
        << log.toStdString();
    EXPECT_FALSE(t.loadWorkMatrices());
    zlProgramLog().reset();
}

// The prefix of the init factor that solves rotated is read back from its file only while the
// pieces read hold what the factorisation wrote: a byte changed there (in the prefix, or after it
// in the same piece) fails the restore, which removes the file with a line naming it; the file as
// written restores the factors the factorisation formed.
TEST(FactorBlocks, RestoredPrefixIsCheckedAgainstTheRecord)
{
    const struct {
        const char* what;
        int changedValue; // index in the packed factor's values; -1: none
    } rows[] = {{"as written", -1}, {"in the prefix", 1}, {"after the prefix", 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        zlProgramLog().startFile(dir.path());
        zlContactSet set = zlThreePartContactSet();
        zlQuadraticProblem& t = *set.primal;
        const QString chol = dir.filePath("chol");
        t.factors.nameInit(zlOutsidePath(chol), zlOutsidePath(dir.filePath("ichol")));
        ASSERT_EQ(zlFactorBlocks(t), 0);
        const std::vector<double> l = t.factors.packed()->values;
        {
            zlFactorRotation rotation = t.factors.rotate();
            rotation.packed()->values[0] = 7.0;
            rotation.packed()->values[1] = 9.0;
            rotation.close(2);
        }
        if (row.changedValue >= 0) {
            QFile file(chol);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qint64 at = 8 + 8 * qint64(row.changedValue) + 3;
            ASSERT_TRUE(file.seek(at));
            char byte = 0;
            ASSERT_EQ(file.read(&byte, 1), 1);
            byte = char(byte ^ 0x01);
            ASSERT_TRUE(file.seek(at));
            ASSERT_EQ(file.write(&byte, 1), 1);
        }
        const bool changed = row.changedValue >= 0;
        EXPECT_EQ(zlRestoreInitFactors(t), !changed);
        EXPECT_EQ(QFileInfo::exists(chol), !changed);
        const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
        EXPECT_EQ(log.contains("The cache file " + chol +
                               " holds other bytes than were written to it (from "
                               "byte 0 on): it is removed and made again"),
                  changed)
            << log.toStdString();
        if (!changed) {
            EXPECT_TRUE(t.factors.packed()->values == l);
        }
        zlProgramLog().reset();
    }
}

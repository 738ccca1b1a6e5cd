// Rigidity blocks into a net's primal problems, the free-part bookkeeping, the factor and
// flexibility caches of "calc_tmp" and their renewal when the matrix files change.
#include "byte_builder.h"
#include "log_capture.h"
#include "net_scene_fixture.h"
#include "scripted_host.h"
#include "test_files.h"

#include "foundation/memory_info.h"
#include "foundation/message_tables.h"
#include "foundation/reading/cache_files.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/free_part_problem.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{

// A symmetric positive definite block: diagonal dominant, with entries that depend on seed.
double stiffness(int r, int c, int n, double seed)
{
    return r == c ? n + seed : seed / (1.0 + std::abs(r - c));
}

QByteArray rigidityFile(int a, int b, int n, double seed, int kind = 0)
{
    zlByteBuilder bytes;
    bytes.i32(a).i32(b);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            bytes.f64(stiffness(r, c, n, seed));
    if (kind)
        bytes.i32(kind);
    return bytes.bytes();
}

// Largest |K F - I| over the block: F is K's inverse to rounding.
double inverseError(int n, double seed, const zlDenseMatrix& f)
{
    double worst = 0.0;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += stiffness(r, k, n, seed) * f.at(k, c);
            worst = std::max(worst, std::abs(s - (r == c ? 1.0 : 0.0)));
        }
    return worst;
}

class FactorCaches : public ::testing::Test
{
  protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = f.dir.filePath("in/" + name);
        QDir().mkpath(f.dir.filePath("in"));
        zlWriteFileBytes(path, bytes);
        return path;
    }
    // A cache file's name, once the factor files the calculation's problems write beside their
    // work are written (the flexibility caches are waited for by the tests that read them).
    QString cache(const QString& name)
    {
        for (const auto& problem : f.calc().problems)
            problem->waitForFactorFiles();
        return f.dir.filePath("calc_tmp/" + name);
    }
    QString log() const { return programLog.text(); }
    void clearLog() { programLog.clear(); }
    int factorLines() const { return log().count("chol | size:"); }
    // Opens net 0 of the rigidity files anew, as a new calculation does; the blocks it factorised.
    int openCountingFactors(const QStringList& list)
    {
        clearLog();
        f.scene.calculation = std::make_unique<zlCalculation>(&f.scene);
        f.calc().createProblem(0, false);
        EXPECT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
        return factorLines();
    }

    // Net 0 with two blocks of orders 3 and 5 over parts 0 and 1.
    QStringList twoBlocks(double seed = 1.0) { return twoBlocksOf(3, 5, seed, seed); }
    // Net 0 with two blocks of the given orders and seeds over parts 0 and 1.
    QStringList twoBlocksOf(int first, int second, double seed0, double seed1)
    {
        f.addNodes(0, 0, 1, first);
        f.addNodes(0, 1, 1, second);
        return {write("K0.bnr", rigidityFile(first, 0, first, seed0)),
                write("K1.bnr", rigidityFile(second, 0, second, seed1))};
    }

    zlNetSceneFixture f;
    zlLogCapture programLog; // last: started once the rest is built
};

} // namespace

TEST_F(FactorCaches, BlocksSizesAndProblemFields)
{
    const QStringList list = twoBlocks();
    f.calc().createProblem(0, false);
    ASSERT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
    const zlQuadraticProblem& p = *f.calc().findProblem(0, 0, false, 0);
    EXPECT_EQ(p.blockCount, 2);
    EXPECT_EQ(p.blockSizes, (std::vector<int>{3, 5}));
    EXPECT_EQ(p.size, 8);
    ASSERT_EQ(p.blocks.size(), 2u);
    EXPECT_EQ(p.blocks[1]->at(4, 2), stiffness(4, 2, 5, 1.0));
    EXPECT_EQ(p.linearTerm.size(), 8u);
    EXPECT_EQ(p.solution.size(), 8u);
    const QString folder = f.dir.path() + "/calc_tmp/";
    EXPECT_EQ(p.matrixFile.path(), folder + "0_");
    EXPECT_EQ(p.factors.files().chol().path(), folder + "_init_chol_0_");
    EXPECT_EQ(p.factors.files().invChol().path(), folder + "_init_ichol_0_");
    for (const char* name : {"_init_chol_0_", "_init_ichol_0_", "_curr_act_0_", "_curr_resid_0_"})
        EXPECT_TRUE(QFileInfo::exists(cache(name))) << name;
    // The current factors are the init factors until a solve saves its own: no copy is written.
    for (const char* name : {"_curr_chol_0_", "_curr_ichol_0_"})
        EXPECT_FALSE(QFileInfo::exists(cache(name))) << name;
    EXPECT_EQ(factorLines(), 2);
    EXPECT_TRUE(log().contains("\nchol | size:     8 | block:  2 | time: "));
    EXPECT_TRUE(log().contains("\nichol | size:     8 | block:  2 | time: "));
}

TEST_F(FactorCaches, SecondLoadTakesTheInitFactors)
{
    const QStringList list = twoBlocks();
    f.calc().createProblem(0, false);
    ASSERT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
    const QByteArray chol = zlReadFileBytes(cache("_init_chol_0_"));

    clearLog();
    zlNetScene& scene = f.scene;
    scene.calculation = std::make_unique<zlCalculation>(&scene);
    f.calc().createProblem(0, false);
    ASSERT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
    EXPECT_EQ(factorLines(), 0);
    // The files are named, not read: a solve that needs the factors reads them then.
    zlQuadraticProblem& p = *f.calc().findProblem(0, 0, false, 0);
    EXPECT_TRUE(p.factors.inFiles());
    EXPECT_FALSE(p.factors.packed());
    EXPECT_FALSE(p.factors.inverse());
    p.takeBackFactors();
    ASSERT_TRUE(p.factors.packed());
    ASSERT_TRUE(p.factors.inverse());
    EXPECT_EQ(p.factors.packed()->values.size(), zlPackedSize(8));
    EXPECT_EQ(
        zlReadFileBytes(cache("_init_chol_0_")).mid(8),
        QByteArray(reinterpret_cast<const char*>(p.factors.packed()->values.data()), 8 * zlPackedSize(8)));

    // Without the dense factor both are computed and written again.
    ASSERT_TRUE(QFile::remove(cache("_init_ichol_0_")));
    QFile::remove(cache("_init_chol_0_"));
    zlWriteFileBytes(cache("_init_chol_0_"), QByteArray("stale"));
    scene.calculation = std::make_unique<zlCalculation>(&scene);
    f.calc().createProblem(0, false);
    ASSERT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
    EXPECT_EQ(factorLines(), 2);
    EXPECT_EQ(zlReadFileBytes(cache("_init_chol_0_")), chol);
    EXPECT_TRUE(QFileInfo::exists(cache("_init_ichol_0_")));
}

TEST_F(FactorCaches, FreePartBookkeeping)
{
    // Blocks of 30 and 50 with the free and rigid designations; the same with 1 and 4 threads.
    f.addNodes(0, 0, 1, 30);
    f.addNodes(0, 1, 1, 50);
    const QStringList list = {write("F.bnr", rigidityFile(30, 0, 30, 1.0, 1)),
                              write("R.bnr", rigidityFile(50, 0, 50, 1.0, 2))};
    std::vector<std::vector<int>> maps[2];
    for (int run = 0; run < 2; ++run) {
        zlThreadCountScope threads(run == 0 ? 1 : 4);
        zlNetScene& scene = f.scene;
        scene.calculation = std::make_unique<zlCalculation>(&scene);
        ASSERT_TRUE(f.calc().createFreePartProblem(0));
        ASSERT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
        auto* p = dynamic_cast<zlQuadraticProblemFreePart*>(f.calc().findProblem(0, 0, false, 0));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->size, 80);
        EXPECT_EQ(p->freeBlock, 0);
        EXPECT_EQ(p->rigidBlock, 1);
        EXPECT_EQ(p->reducedSize, 80);
        EXPECT_EQ(p->lastReducedSize, 80);
        const QVector<int> nodes = f.net(0).computationNodeIndices(false);
        EXPECT_EQ(p->nodeIndices, std::vector<int>(nodes.begin(), nodes.end()));
        maps[run] = p->blockMaps;
    }
    ASSERT_EQ(maps[0].size(), 2u);
    std::vector<int> first(30), second(50);
    for (int k = 0; k < 30; ++k)
        first[k] = k;
    for (int k = 0; k < 50; ++k)
        second[k] = 30 + k;
    EXPECT_EQ(maps[0][0], first);
    EXPECT_EQ(maps[0][1], second);
    EXPECT_EQ(maps[1], maps[0]);

    // A plain problem ignores the designations.
    zlNetScene& scene = f.scene;
    scene.calculation = std::make_unique<zlCalculation>(&scene);
    f.calc().createProblem(0, false);
    EXPECT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 0);
}

TEST_F(FactorCaches, NetFormFromTheFirstName)
{
    // "Wing_3D.bnr" makes a 3D net: header (2, 3) is a block of order 6 over two 3D nodes;
    // "Wing_3D_1.bnr" does not, and (2, 3) is a block of order 2.
    f.addNodes(0, 1, 1, 2, true);
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    c.createProblem(0, true);
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 1, {write("Wing_3D.bnr", rigidityFile(2, 3, 6, 1.0))}), 0);
    EXPECT_EQ(c.findProblem(0, 0, true, 0)->size, 6);
    EXPECT_EQ(c.findProblem(0, 0, false, 0)->size, 0);
    EXPECT_EQ(c.findProblem(0, 0, true, 0)->matrixFile.path(), f.dir.path() + "/calc_tmp/3D_0_");
    EXPECT_TRUE(QFileInfo::exists(cache("_init_chol_0_3D_")));
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 1, {write("Wing_3D_1.bnr", rigidityFile(2, 3, 2, 1.0))}), 0);
    EXPECT_EQ(c.findProblem(0, 0, false, 0)->size, 2);
    EXPECT_TRUE(QFileInfo::exists(cache("_init_chol_0_")));
}

TEST_F(FactorCaches, Failures)
{
    const QStringList list = twoBlocks();
    f.calc().createProblem(0, false);
    zlCalculation& c = f.calc();
    // A degree-of-freedom sum one off (a further node), a list shorter than the net's count, a
    // missing file, a text header error, no problem of the form.
    struct Case {
        QStringList list;
        int first, end;
        int code;
    } cases[] = {
        {list, 0, 3, 1},
        {list, 1, 2, 1},
        {{list[0], f.dir.filePath("none.bnr")}, 0, 2, 1},
        {{list[0], write("bad.txt", "numDOF=1\n")}, 0, 2, 3},
        {{write("x_3D.bnr", rigidityFile(8, 8, 8, 1.0))}, 0, 1, 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.loadRigidityMatrices(0, k.first, k.end, k.list), k.code) << k.first << " " << k.end;
    f.addNodes(0, 1, 9, 1);
    EXPECT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 1) << "9 degrees of freedom, blocks of 8";
    EXPECT_FALSE(QFileInfo::exists(cache("_init_chol_0_")));
}

// Blocks of orders 3 and 5: the packed factor writes the triangles of its blocks, 6 + 15 doubles,
// and its work vector of 8; the inverse factor the same triangles, but a page or more of every
// row, that is all its 8 * 8 doubles here; the flexibility blocks take 9 + 25: 127 doubles or
// 1016 bytes in all.
TEST_F(FactorCaches, TooLittleMemoryFailsBeforeTheFactors)
{
    const QStringList list = twoBlocks();
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    zlSetErrorReason(QString());
    zlSetAvailableMemory(1015);
    EXPECT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 4);
    EXPECT_EQ(zlErrorReason(),
              "not enough memory: the matrices of net 0 need 0.0 GB, the system has 0.0 GB free");
    EXPECT_TRUE(log().contains("Error: not enough memory: the matrices of net 0 need"))
        << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(cache("_init_chol_0_")));
    zlSetAvailableMemory(1016);
    EXPECT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
    zlSetAvailableMemory(-1);
    zlSetErrorReason(QString());
}

TEST_F(FactorCaches, NoProjectFolder)
{
    const QStringList list = twoBlocks();
    f.host.folder.clear();
    f.calc().createProblem(0, false);
    EXPECT_EQ(f.calc().loadRigidityMatrices(0, 0, 2, list), 1);
    EXPECT_EQ(log(), "Error: cannot create the cache folder calc_tmp (no project folder)\r\n");
}

TEST_F(FactorCaches, FlexibilityByInversionThenFromTheCache)
{
    const QStringList list = twoBlocks();
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
    clearLog();
    f.scene.project.rigidityMatrixFiles = list;
    const auto blocks = c.loadFlexibilityMatrices(0, 0, {}, false);
    c.waitForCacheFiles();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_LT(inverseError(3, 1.0, *blocks[0]), 1e-13);
    EXPECT_LT(inverseError(5, 1.0, *blocks[1]), 1e-13);
    // Without a listed flexibility file the line names the rigidity file of the block.
    EXPECT_EQ(log(), "No flexibility matrix file is listed for the rigidity matrix file " + list[0] +
                         ", rigidity matrix is inversed\r\n"
                         "No flexibility matrix file is listed for the rigidity matrix file " +
                         list[1] + ", rigidity matrix is inversed\r\n");
    EXPECT_EQ(QFileInfo(cache("flex0_0")).size(), 8 * 9);
    EXPECT_EQ(QFileInfo(cache("flex1_0")).size(), 8 * 25);

    clearLog();
    const auto again = c.loadFlexibilityMatrices(0, 0, {}, false);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(again[1]->values, blocks[1]->values);

    // A flexibility file of the right size is taken as it is; one of the wrong size is not.
    zlByteBuilder flex;
    flex.i32(3).i32(3);
    for (int k = 0; k < 9; ++k)
        flex.f64(k);
    const QString good = write("C0.bnr", flex.bytes());
    const QString shortFile = write("C1.bnr", flex.bytes());
    const auto listed = c.loadFlexibilityMatrices(0, 0, {good, shortFile}, false);
    EXPECT_EQ(listed[0]->values, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(listed[1]->values, blocks[1]->values) << "from the cache";
    EXPECT_EQ(log(), "");
}

// The flexibility blocks taken from the inverse factor of the open carry the bits of a fresh
// inversion of each rigidity block, on one thread and on several, whether the factors were
// computed or only named from their caches; blocks large enough for the blocked kernels.
TEST_F(FactorCaches, FlexibilityFromTheFactorsEqualsAFreshInversion)
{
    const int sizes[] = {70, 301};
    const QStringList list = twoBlocksOf(sizes[0], sizes[1], 0.7, 1.3);
    for (const int threads : {1, 4}) {
        for (const bool fromCache : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, factors from the cache " << fromCache);
            const zlThreadCountScope scope(threads);
            if (!fromCache)
                QDir(f.dir.filePath("calc_tmp")).removeRecursively();
            zlNetScene& scene = f.scene;
            scene.calculation = std::make_unique<zlCalculation>(&scene);
            zlCalculation& c = f.calc();
            c.createProblem(0, false);
            ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
            for (int i = 0; i < 2; ++i)
                QFile::remove(cache(QString("flex%1_0").arg(i)));
            const zlQuadraticProblem& p = *c.findProblem(0, 0, false, 0);
            // Factors from the cache are not read: the blocks are inverted afresh.
            ASSERT_EQ(p.factors.initInverse(p.size) != nullptr, !fromCache);
            const auto blocks = c.loadFlexibilityMatrices(0, 0, {}, false);
            ASSERT_EQ(blocks.size(), 2u);
            for (int i = 0; i < 2; ++i) {
                zlDenseMatrix fresh(sizes[i], sizes[i]);
                ASSERT_EQ(zlInvertSpd(sizes[i], *p.blocks[static_cast<std::size_t>(i)], fresh), 0);
                EXPECT_TRUE(blocks[static_cast<std::size_t>(i)]->values == fresh.values) << "block " << i;
            }
        }
    }
}

// Once the open has formed the flexibility blocks and the factor files are written, the net holds
// its rigidity and flexibility blocks and no factor: the files serve in their place. A solve that
// needs the factors reads them back, with the bits a second factorisation of the blocks gives.
TEST_F(FactorCaches, OpenLeavesTheFactorsToTheirFiles)
{
    const int sizes[] = {70, 450};
    const QStringList list = twoBlocksOf(sizes[0], sizes[1], 0.8, 1.1);
    for (const bool fromCache : {false, true}) {
        SCOPED_TRACE(testing::Message() << "factors from the cache " << fromCache);
        zlNetScene& scene = f.scene;
        scene.calculation = std::make_unique<zlCalculation>(&scene);
        zlCalculation& c = f.calc();
        c.createProblem(0, false);
        ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
        const auto flex = c.loadFlexibilityMatrices(0, 0, {}, false);
        c.waitForCacheFiles();
        zlQuadraticProblem& p = *c.findProblem(0, 0, false, 0);
        p.waitForFactorFiles();
        EXPECT_EQ(factorLines(), fromCache ? 0 : 2);
        ASSERT_EQ(flex.size(), 2u);
        ASSERT_EQ(p.blocks.size(), 2u);
        EXPECT_FALSE(p.factors.packed());
        EXPECT_FALSE(p.factors.inverse());
        EXPECT_TRUE(p.factors.inFiles());

        const int n = sizes[0] + sizes[1];
        zlDenseMatrix l = zlDenseMatrix::packed(n), j(n, n);
        ASSERT_EQ(zlBlockCholesky(p.blockSizes, {p.blocks[0].get(), p.blocks[1].get()}, l), 0);
        zlInvertFactor(p.blockSizes, l, j);
        p.takeBackFactors();
        ASSERT_TRUE(p.factors.packed());
        ASSERT_TRUE(p.factors.inverse());
        EXPECT_FALSE(p.factors.inFiles());
        EXPECT_TRUE(std::equal(l.values.begin(), l.values.begin() + zlDenseMatrix::packedIndex(n, 0),
                               p.factors.packed()->values.begin()));
        EXPECT_TRUE(j.values == p.factors.inverse()->values);
        clearLog();
    }
}

TEST_F(FactorCaches, FlexibilityCacheOfAnotherSizeIsRebuilt)
{
    const QStringList list = twoBlocks();
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
    c.loadFlexibilityMatrices(0, 0, {}, false);
    c.waitForCacheFiles();
    zlWriteFileBytes(cache("flex1_0"), QByteArray(8 * 24, '\0'));
    zlWriteFileBytes(cache("0_dual_matr_"), QByteArray("old"));
    clearLog();
    const auto blocks = c.loadFlexibilityMatrices(0, 0, {}, false);
    EXPECT_EQ(log().count("rigidity matrix is inversed"), 1);
    EXPECT_LT(inverseError(5, 1.0, *blocks[1]), 1e-13);
    c.waitForCacheFiles();
    EXPECT_EQ(QFileInfo(cache("flex1_0")).size(), 8 * 25);
    EXPECT_FALSE(QFileInfo::exists(cache("0_dual_matr_"))) << "the dual built on it goes too";
}

TEST_F(FactorCaches, ChangedRigidityFileRenewsTheNetsCaches)
{
    QStringList list = twoBlocks();
    f.addNodes(1, 0, 1, 3);
    const QStringList other = {write("L0.bnr", rigidityFile(3, 0, 3, 2.0))};
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    c.createProblem(1, false);
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
    ASSERT_EQ(c.loadRigidityMatrices(1, 0, 1, other), 0);
    c.loadFlexibilityMatrices(0, 0, {}, false);
    c.loadFlexibilityMatrices(1, 0, {}, false);
    c.waitForCacheFiles();
    zlWriteFileBytes(cache("0_dual_matr_"), QByteArray("old"));
    const QByteArray net1Flex = zlReadFileBytes(cache("flex0_1"));

    // The same size, other values, a later time.
    zlWriteFileBytes(list[1], rigidityFile(5, 0, 5, 3.0));
    QFile changed(list[1]);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        changed.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    changed.close();

    clearLog();
    zlNetScene& scene = f.scene;
    scene.calculation = std::make_unique<zlCalculation>(&scene);
    zlCalculation& fresh = f.calc();
    fresh.createProblem(0, false);
    fresh.createProblem(1, false);
    ASSERT_EQ(fresh.loadRigidityMatrices(0, 0, 2, list), 0);
    ASSERT_EQ(fresh.loadRigidityMatrices(1, 0, 1, other), 0);
    EXPECT_EQ(factorLines(), 2) << "net 0 factorised again, net 1 not";
    EXPECT_FALSE(QFileInfo::exists(cache("0_dual_matr_")));
    EXPECT_FALSE(QFileInfo::exists(cache("flex1_0")));
    const auto blocks = fresh.loadFlexibilityMatrices(0, 0, {}, false);
    EXPECT_LT(inverseError(5, 3.0, *blocks[1]), 1e-13);
    EXPECT_EQ(log().count("rigidity matrix is inversed"), 2);
    fresh.loadFlexibilityMatrices(1, 0, {}, false);
    EXPECT_EQ(log().count("rigidity matrix is inversed"), 2) << "net 1 keeps its cache";
    EXPECT_EQ(zlReadFileBytes(cache("flex0_1")), net1Flex);
}

namespace
{

// Gives the file name the modification time of the status (to the nanosecond).
bool setModified(const QString& name, const struct stat& from)
{
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, 0) == 0;
}

struct stat statusOf(const QString& name)
{
    struct stat s = {};
    ::stat(QFile::encodeName(name).constData(), &s);
    return s;
}

} // namespace

// The caches of a net are reused while its rigidity, flexibility and structure files hold the
// bytes they were made from, whatever their names and times, and only then; the gap files are
// not among their sources. Each case starts from caches just made, and changes the files at once:
// a change within the tick of the clock that wrote the record is caught too.
TEST_F(FactorCaches, ReusedWhileTheSourcesHoldTheirBytes)
{
    QStringList list = twoBlocks();
    const QByteArray k1 = rigidityFile(5, 0, 5, 1.0);
    const QByteArray other = rigidityFile(5, 0, 5, 3.0);
    ASSERT_EQ(other.size(), k1.size());
    zlProjectDescription& project = f.scene.project;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool factorised;
        double seed = 1.0; // of the second block after the change
    } cases[] = {
        {"a new gap file", [&] { project.initialGapFiles = QStringList{write("gaps2.dat", "other gaps")}; },
         false},
        {"the rigidity files copied under other names",
         [&] {
             list = QStringList{write("C0.bnr", zlReadFileBytes(list[0])),
                                write("C1.bnr", zlReadFileBytes(list[1]))};
         },
         false},
        {"a rigidity file touched",
         [&] {
             QFile touched(list[1]);
             ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
             ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                             QFileDevice::FileModificationTime));
         },
         false},
        {"a rigidity file written over with other values of its size, its time set back",
         [&] {
             const struct stat before = statusOf(list[1]);
             QFile file(list[1]);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_EQ(file.write(other), other.size());
             file.close();
             ASSERT_TRUE(setModified(list[1], before));
         },
         true, 3.0},
        {"a rigidity file replaced by another of its size and time with other values",
         [&] {
             const struct stat before = statusOf(list[1]);
             const QString next = write("next.bnr", other);
             ASSERT_TRUE(setModified(next, before));
             ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(list[1]).constData()),
                       0);
         },
         true, 3.0},
        {"the structure file changed", [&] { write("structure.txt", "other structure"); }, true},
        {"a listed flexibility file removed", [&] { QFile::remove(project.netFlexFiles[1]); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        list = QStringList{write("K0.bnr", rigidityFile(3, 0, 3, 1.0)), write("K1.bnr", k1)};
        project.netStructureFiles = QStringList{write("structure.txt", "structure")};
        project.initialGapFiles = QStringList{write("gaps.dat", "gaps")};
        project.netFlexFiles = QStringList{write("F0.bnr", "no flexibility"), write("F1.bnr", "none either")};
        QDir(f.dir.filePath("calc_tmp")).removeRecursively();
        for (const bool again : {false, true}) {
            if (again)
                k.change();
            clearLog();
            f.scene.calculation = std::make_unique<zlCalculation>(&f.scene);
            zlCalculation& c = f.calc();
            c.createProblem(0, false);
            ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
            const auto blocks = c.loadFlexibilityMatrices(0, 0, project.netFlexFiles, false);
            c.waitForCacheFiles();
            ASSERT_EQ(blocks.size(), 2u);
            EXPECT_LT(inverseError(5, again ? k.seed : 1.0, *blocks[1]), 1e-13);
            EXPECT_EQ(factorLines(), !again || k.factorised ? 2 : 0) << (again ? "reopened" : "first open");
            EXPECT_EQ(log().count("rigidity matrix is inversed"), !again || k.factorised ? 2 : 0);
        }
    }
}

// A record of the earlier form, whose hashes came from another function (its first line says
// "sources 2"), drops the net's caches once: the open that finds it factorises again and records
// the sources anew, and the open after it reuses the caches.
TEST_F(FactorCaches, RecordOfTheEarlierFormRenewsTheCachesOnce)
{
    const QStringList list = twoBlocks();
    const auto open = [&] { return openCountingFactors(list); };
    ASSERT_EQ(open(), 2);
    ASSERT_EQ(open(), 0);
    const QString record = cache("_sources_0_");
    QByteArray bytes = zlReadFileBytes(record);
    const int firstLine = bytes.indexOf("\r\n") + 2;
    ASSERT_GT(firstLine, 2);
    bytes.replace(0, firstLine, "sources 2\r\n");
    zlWriteFileBytes(record, bytes);
    EXPECT_EQ(open(), 2) << "the caches of the earlier record are made again";
    EXPECT_FALSE(zlReadFileBytes(record).startsWith("sources 2\r\n"));
    EXPECT_EQ(open(), 0) << "and reused after";
}

// A record as the open has written it since its form "sources 3", bytes given here, still holds for
// sources of those bytes: the status it tells is none of theirs (times and place 0), so both are
// hashed, found the same and the caches reused; the record is written again with the same hashes.
// Like every cache it holds only with the record of its own bytes that its writer leaves beside it.
TEST_F(FactorCaches, RecordWrittenBeforeHoldsForTheSameBytes)
{
    const QStringList list = twoBlocks();
    const auto open = [&] { return openCountingFactors(list); };
    ASSERT_EQ(open(), 2);
    const QString record = cache("_sources_0_");
    // The two rigidity files are 80 and 208 bytes; their XXH3 (64 bits) from the xxhsum tool.
    const QByteArray bytes = "sources 3\r\n"
                             "80 0 0 0 0 f206249be3d48252 K0.bnr\r\n"
                             "208 0 0 0 0 290821c9fc719d0e K1.bnr\r\n";
    zlWriteFileBytes(record, bytes);
    ASSERT_TRUE(QFile::remove(zlCacheRecordName(record)));
    EXPECT_EQ(open(), 2) << "a record without the record of its bytes vouches for nothing";
    zlWriteFileBytes(record, bytes);
    zlCacheDigest digest(bytes.size());
    digest.hashAll({{0, bytes.size(), bytes.constData()}}, false);
    ASSERT_TRUE(zlWriteCacheRecord(zlOutsidePath(record), digest));
    EXPECT_EQ(open(), 0) << "the caches of the record written before are reused";
    const QList<QByteArray> lines = zlReadFileBytes(record).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray("sources 3\r"));
    EXPECT_EQ(lines[1].split(' ').value(5), QByteArray("f206249be3d48252"));
    EXPECT_EQ(lines[2].split(' ').value(5), QByteArray("290821c9fc719d0e"));
}

TEST_F(FactorCaches, TwoNetsWriteDistinctDualCaches)
{
    // Two nets of the same shape with different blocks: each dual matrix has its own file.
    const QStringList list0 = twoBlocks(1.0);
    f.addNodes(1, 0, 1, 3);
    f.addNodes(1, 1, 1, 5);
    const QStringList list1 = {write("M0.bnr", rigidityFile(3, 0, 3, 2.0)),
                               write("M1.bnr", rigidityFile(5, 0, 5, 2.0))};
    zlCalculation& c = f.calc();
    QByteArray duals[2];
    for (int net = 0; net < 2; ++net) {
        c.createProblem(net, false);
        ASSERT_EQ(c.loadRigidityMatrices(net, 0, 2, net == 0 ? list0 : list1), 0);
        zlQuadraticProblem& primal = *c.findProblem(net, 0, false, 0);
        primal.pairs = {{0, 3}, {2, 7}};
        primal.cnum = 2;
        primal.gaps = {0.0, 0.0};
        auto dual = primal.makeDual(c.loadFlexibilityMatrices(net, 0, {}, false));
        EXPECT_EQ(dual->matrixFile.path(), cache(QString::number(net) + "_dual_matr_"));
        duals[net] = zlReadFileBytes(dual->matrixFile.path());
        EXPECT_EQ(duals[net].size(), 8 + 8 * 4);
    }
    EXPECT_NE(duals[0], duals[1]);
}

// The flexibility blocks are handed back while their caches are still to be written: the writer
// is held until the blocks are in hand, then written files load at the next open (a second
// calculation object) as they were, without inverting again.
TEST_F(FactorCaches, FlexibilityCachesAreWrittenAfterTheBlocksAreHandedBack)
{
    const QStringList list = twoBlocks();
    f.scene.project.rigidityMatrixFiles = list;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    zlCacheWriter::beforeWrites = [released]() { released.wait(); };
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
    const auto blocks = c.loadFlexibilityMatrices(0, 0, {}, false);
    zlCacheWriter::beforeWrites = nullptr;
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_LT(inverseError(5, 1.0, *blocks[1]), 1e-13);
    EXPECT_FALSE(QFileInfo::exists(cache("flex0_0")));
    EXPECT_FALSE(QFileInfo::exists(cache("flex1_0")));
    release.set_value();
    c.waitForCacheFiles();
    EXPECT_EQ(c.cacheWriter.writtenCount(), 2);

    zlCalculation later(&f.scene);
    later.createProblem(0, false);
    ASSERT_EQ(later.loadRigidityMatrices(0, 0, 2, list), 0);
    clearLog();
    const auto read = later.loadFlexibilityMatrices(0, 0, {}, false);
    EXPECT_EQ(log(), "");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->values, blocks[0]->values);
    EXPECT_EQ(read[1]->values, blocks[1]->values);
    EXPECT_EQ(later.cacheWriter.writtenCount(), 0);
}

// A cache that cannot be written is left out as before: the blocks still serve, and the next
// load inverts again.
TEST_F(FactorCaches, UnwritableFlexibilityCacheIsLeftOut)
{
    const QStringList list = twoBlocks();
    f.scene.project.rigidityMatrixFiles = list;
    zlCalculation& c = f.calc();
    c.createProblem(0, false);
    ASSERT_EQ(c.loadRigidityMatrices(0, 0, 2, list), 0);
    // A folder of the user's, not empty, where the first cache file would go, made once the load
    // has looked (a folder the load finds there is no cache, and goes): never removed.
    const QString folder = cache("flex0_0");
    zlCacheWriter::beforeWrites = [folder]() {
        QDir().mkpath(folder);
        zlWriteFileBytes(folder + "/kept.txt", "the user's");
    };
    const auto blocks = c.loadFlexibilityMatrices(0, 0, {}, false);
    c.waitForCacheFiles();
    zlCacheWriter::beforeWrites = nullptr;
    EXPECT_EQ(c.cacheWriter.writtenCount(), 1);
    EXPECT_LT(inverseError(3, 1.0, *blocks[0]), 1e-13);
    EXPECT_TRUE(QFileInfo(cache("flex0_0")).isDir());
    EXPECT_EQ(QFileInfo(cache("flex1_0")).size(), 8 * 25);
}

// The factor and flexibility caches of two-block nets hold the bytes the open wrote when these
// fingerprints were taken (SHA-256 of each file), on one thread and on several: however the
// matrices are stored and cleared in memory, the files stay those older versions read. The
// larger net has a block split between the threads and rows of the inverse factor longer than a
// page, so whole pages of zeros lie between its blocks.
TEST_F(FactorCaches, CacheFilesKeepTheirBytes)
{
    struct Case {
        int sizes[2];
        double seed;
        const char* chol;
        const char* invChol;
        const char* flex[2];
    } cases[] = {
        {{3, 5},
         1.0,
         "1b9a37390d0d315c8cab9712670071b3a1932b208941da5721578c4e10d7c752",
         "9f3c9398053bac7a56468dcc24b5c7cfe2691ab4f2a6c21756449a128008187f",
         {"312efdc48d1aa6706b48e3e959ec1ade5ecc1aa88860bef7f0cc4b75d8f45c79",
          "ba25488dd1f14e1eda03f19c6067f51dd46b686926eb0f0cc747a0afa4a6c7da"}},
        {{70, 450},
         0.9,
         "06482f00af4dfa30e9a7ac5f5ca018742fa7ddaa8bd10b49c2f6d470fbdfccf9",
         "9cd071788c2f26d940b849378b897073fa6c850fafccf9169d2471f676613ec0",
         {"db9d63e3da576e4845c32d23e9df833cec7021c8771c4db13fa9da85bab06ce1",
          "8ad793d6e26f48f6121dcda12cf390628f11ed8206a826310ee82fdf8d971d23"}},
    };
    int net = 0;
    for (const Case& k : cases) {
        f.addNodes(net, 0, 1, k.sizes[0]);
        f.addNodes(net, 1, 1, k.sizes[1]);
        const QString tag = QString::number(net);
        const QStringList list = {
            write("K0_" + tag + ".bnr", rigidityFile(k.sizes[0], 0, k.sizes[0], k.seed)),
            write("K1_" + tag + ".bnr", rigidityFile(k.sizes[1], 0, k.sizes[1], k.seed))};
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "blocks " << k.sizes[0] << " and " << k.sizes[1] << ", "
                                            << threads << " threads");
            const zlThreadCountScope scope(threads);
            QDir(f.dir.filePath("calc_tmp")).removeRecursively();
            zlNetScene& scene = f.scene;
            scene.calculation = std::make_unique<zlCalculation>(&scene);
            zlCalculation& c = f.calc();
            c.createProblem(net, false);
            ASSERT_EQ(c.loadRigidityMatrices(net, 0, 2, list), 0);
            c.loadFlexibilityMatrices(net, 0, {}, false);
            c.waitForCacheFiles();
            auto digest = [&](const QString& name) {
                return QCryptographicHash::hash(zlReadFileBytes(cache(name)), QCryptographicHash::Sha256)
                    .toHex()
                    .toStdString();
            };
            EXPECT_EQ(digest("_init_chol_" + tag + "_"), k.chol);
            EXPECT_EQ(digest("_init_ichol_" + tag + "_"), k.invChol);
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(digest(QString("flex%1_").arg(i) + tag), k.flex[i]) << "block " << i;
        }
        ++net;
    }
}

// A calculation of no scene holds no project's folder: it writes its caches as the program's own
// files, and a link at a cache's name (to a file of the user's) is refused, never written through.
TEST(FactorCachesOfNoScene, ALinkAtACachesNameIsNotWrittenThrough)
{
    QTemporaryDir dir;
    zlScriptedHost host;
    host.folder = dir.filePath("project");
    ASSERT_TRUE(QDir().mkpath(host.folder + "/calc_tmp"));
    const QString mine = dir.filePath("mine.txt");
    zlWriteFileBytes(mine, "the user's own\n");
    ASSERT_TRUE(QFile::link("../../mine.txt", host.folder + "/calc_tmp/_init_chol_0_"));
    const zlCalculation calc(nullptr);
    EXPECT_FALSE(zlWriteCacheBytes(calc.cacheFile("_init_chol_0_").target(), "cache bytes"));
    EXPECT_EQ(zlReadFileBytes(mine), QByteArray("the user's own\n"));
}

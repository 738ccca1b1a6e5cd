// Matrix files, the current-matrix files of a solve and the dual and relative caches, and the
// record of its bytes that a matrix cache is read against.
#include "contact_generator.h"
#include "log_capture.h"
#include "qt_print.h"
#include "test_files.h"

#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Little-endian bytes built by hand from the IEEE bit patterns.
QByteArray int32Bytes(uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    return b;
}

QByteArray doubleBits(uint64_t bits)
{
    QByteArray b;
    for (int i = 0; i < 8; ++i)
        b.append(static_cast<char>((bits >> (8 * i)) & 0xff));
    return b;
}

} // namespace

TEST(DenseMatrixFile, BytesOfDenseAndPackedMatrices)
{
    QTemporaryDir dir;
    zlDenseMatrix m(2, 3);
    m.values = {1.0, 2.0, -0.5, 0.25, 3.0, 0.0};
    ASSERT_TRUE(m.save(zlOutsidePath(dir.filePath("m"))));
    const QByteArray expected = int32Bytes(2) + int32Bytes(3) + doubleBits(0x3FF0000000000000ULL) +
                                doubleBits(0x4000000000000000ULL) + doubleBits(0xBFE0000000000000ULL) +
                                doubleBits(0x3FD0000000000000ULL) + doubleBits(0x4008000000000000ULL) +
                                doubleBits(0);
    EXPECT_EQ(zlReadFileBytes(dir.filePath("m")), expected);
    EXPECT_EQ(expected.size(), 8 + 48);

    zlDenseMatrix p = zlDenseMatrix::packed(3);
    ASSERT_EQ(p.values.size(), 9u);
    p.values[0] = 1.0;
    p.values[8] = -0.5;
    ASSERT_TRUE(p.savePacked(zlOutsidePath(dir.filePath("p"))));
    const QByteArray bytes = zlReadFileBytes(dir.filePath("p"));
    ASSERT_EQ(bytes.size(), 8 + 72);
    EXPECT_EQ(bytes.left(8), int32Bytes(3) + int32Bytes(0xFFFFFFFFu));
    EXPECT_EQ(bytes.mid(8, 8), doubleBits(0x3FF0000000000000ULL));
    EXPECT_EQ(bytes.right(8), doubleBits(0xBFE0000000000000ULL));
}

TEST(DenseMatrixFile, RoundTripsAndRejections)
{
    QTemporaryDir dir;
    zlDenseMatrix m(2, 3);
    m.values = {1.5, -2.0, 1e-300, 7.0, 1e300, -0.0};
    ASSERT_TRUE(m.save(zlOutsidePath(dir.filePath("m"))));
    zlDenseMatrix back(2, 3);
    ASSERT_TRUE(back.load(zlOutsidePath(dir.filePath("m"))));
    EXPECT_EQ(back.values, m.values);

    zlDenseMatrix p = zlDenseMatrix::packed(2);
    p.values = {1, 2, 3, 4, 5};
    ASSERT_TRUE(p.savePacked(zlOutsidePath(dir.filePath("p"))));
    zlDenseMatrix pBack = zlDenseMatrix::packed(2);
    ASSERT_TRUE(pBack.load(zlOutsidePath(dir.filePath("p"))));
    EXPECT_EQ(pBack.values, p.values);

    const QByteArray good = zlReadFileBytes(dir.filePath("m"));
    struct Case {
        const char* name;
        QByteArray bytes;
        int rows, cols;
    };
    const Case cases[] = {
        {"other dimensions, same count", good, 3, 2},
        {"packed header read as dense", zlReadFileBytes(dir.filePath("p")), 1, 5},
        {"short file", good.left(good.size() - 1), 2, 3},
        {"header only", good.left(8), 2, 3},
        {"empty file", QByteArray(), 2, 3},
        {"trailing bytes", good + QByteArray(8, '\0'), 2, 3},
    };
    for (const Case& c : cases) {
        zlWriteFileBytes(dir.filePath("bad"), c.bytes);
        zlDenseMatrix target(c.rows, c.cols);
        std::fill(target.values.begin(), target.values.end(), 42.0);
        EXPECT_FALSE(target.load(zlOutsidePath(dir.filePath("bad")))) << c.name;
        EXPECT_TRUE(std::all_of(target.values.begin(), target.values.end(), [](double v) {
            return v == 42.0;
        })) << c.name;
    }
    zlDenseMatrix dense(2, 2);
    EXPECT_FALSE(dense.load(zlOutsidePath(dir.filePath("missing"))));
    EXPECT_FALSE(m.save(zlOutsidePath(dir.filePath("no/such/folder/m"))));
}

// Factors of two diagonal blocks are mostly zero pages (left out of the files): written over files
// of the same length full of other values, they load back exactly, zeros included.
TEST(DenseMatrixFile, BlockFactorsOverOlderFilesRoundTrip)
{
    QTemporaryDir dir;
    const int n = 1200;
    const int half = n / 2;
    const auto inBlock = [half](int r, int c) { return c <= r && (r < half) == (c < half); };
    zlDenseMatrix dense(n, n);
    zlDenseMatrix packed = zlDenseMatrix::packed(n);
    zlDenseMatrix olderDense(n, n);
    zlDenseMatrix olderPacked = zlDenseMatrix::packed(n);
    std::fill(olderDense.values.begin(), olderDense.values.end(), 3.0);
    std::fill(olderPacked.values.begin(), olderPacked.values.end(), 3.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
            if (inBlock(r, c)) {
                dense.values[static_cast<std::size_t>(r) * n + c] = 1.0 + r - 0.5 * c;
                packed.values[zlDenseMatrix::packedIndex(r, c)] = 2.0 + c;
            }
    ASSERT_TRUE(olderDense.save(zlOutsidePath(dir.filePath("j"))));
    ASSERT_TRUE(olderPacked.savePacked(zlOutsidePath(dir.filePath("l"))));
    ASSERT_TRUE(dense.save(zlOutsidePath(dir.filePath("j"))));
    ASSERT_TRUE(packed.savePacked(zlOutsidePath(dir.filePath("l"))));
    ASSERT_TRUE(olderDense.load(zlOutsidePath(dir.filePath("j"))));
    ASSERT_TRUE(olderPacked.load(zlOutsidePath(dir.filePath("l"))));
    EXPECT_TRUE(olderDense.values == dense.values);
    EXPECT_TRUE(olderPacked.values == packed.values);
}

namespace
{

// A primal problem with two variables, factors of recognisable values and an active set.
std::unique_ptr<zlQuadraticProblem> solvedProblem()
{
    auto p = std::make_unique<zlQuadraticProblem>();
    p->size = 2;
    p->cnum = 3;
    p->factors.makeRoom(2);
    p->factors.packedToForm()->values = {1, 2, 3, 4, 5};
    p->factors.inverseToForm()->values = {6, 7, 8, 9};
    p->activeSet = {2, 0};
    p->activeForces = {0.5, 1.5, 99.0};
    return p;
}

} // namespace

TEST(MatrixCache, SaveAndLoadCurrentMatrices)
{
    QTemporaryDir dir;
    auto p = solvedProblem();
    const QString c = dir.filePath("c"), i = dir.filePath("i"), s = dir.filePath("s"), f = dir.filePath("f");
    p->saveMatrices(zlOutsidePath(c), zlOutsidePath(i), zlOutsidePath(s), zlOutsidePath(f));
    EXPECT_EQ(zlReadFileBytes(s), int32Bytes(2) + int32Bytes(2) + int32Bytes(0));
    EXPECT_EQ(zlReadFileBytes(f), doubleBits(0x3FE0000000000000ULL) + doubleBits(0x3FF8000000000000ULL));
    EXPECT_EQ(p->factors.files().currentChol().path(), c);
    EXPECT_EQ(p->activeForcesFile.path(), f);

    // Empty names mean the stored ones.
    p->activeSet = {1};
    p->activeForces = {2.0};
    p->saveMatrices({}, {}, {}, {});
    EXPECT_EQ(zlReadFileBytes(s), int32Bytes(1) + int32Bytes(1));

    auto q = solvedProblem();
    q->factors.packedToForm()->values.assign(5, 0.0);
    q->factors.inverseToForm()->values.assign(4, 0.0);
    q->activeSet.clear();
    ASSERT_TRUE(q->loadMatrices(zlOutsidePath(c), zlOutsidePath(i), zlOutsidePath(s), zlOutsidePath(f)));
    EXPECT_EQ(q->factors.packed()->values, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(q->factors.inverse()->values, (std::vector<double>{6, 7, 8, 9}));
    EXPECT_EQ(q->activeSet, std::vector<int>{1});
    EXPECT_EQ(q->activeForces[0], 2.0);

    // An active-set file that cannot be opened: the factors are written, no set or forces.
    auto r = solvedProblem();
    r->saveMatrices(zlOutsidePath(dir.filePath("c2")), zlOutsidePath(dir.filePath("i2")),
                    zlOutsidePath(dir.filePath("no/s")), zlOutsidePath(dir.filePath("f2")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("c2")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("i2")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f2")));
}

TEST(MatrixCache, BadActiveSetFilesAreRejected)
{
    QTemporaryDir dir;
    auto p = solvedProblem();
    const QString c = dir.filePath("c"), i = dir.filePath("i"), s = dir.filePath("s"), f = dir.filePath("f");
    p->saveMatrices(zlOutsidePath(c), zlOutsidePath(i), zlOutsidePath(s), zlOutsidePath(f));
    struct Case {
        const char* name;
        QByteArray set;
        QByteArray forces;
    };
    const QByteArray twoForces = doubleBits(0) + doubleBits(0);
    const Case cases[] = {
        {"count beyond the bytes", int32Bytes(1000000) + int32Bytes(0), twoForces},
        {"negative count", int32Bytes(0xFFFFFFFFu), twoForces},
        {"count above the variables", int32Bytes(3) + int32Bytes(0) + int32Bytes(1) + int32Bytes(2),
         twoForces + twoForces},
        {"index beyond the constraints", int32Bytes(2) + int32Bytes(0) + int32Bytes(3), twoForces},
        {"short forces", int32Bytes(2) + int32Bytes(0) + int32Bytes(1), doubleBits(0)},
        {"truncated count", QByteArray(2, '\0'), twoForces},
    };
    for (const Case& k : cases) {
        zlWriteFileBytes(s, k.set);
        zlWriteFileBytes(f, k.forces);
        auto q = solvedProblem();
        q->activeSet = {1};
        EXPECT_FALSE(q->loadMatrices(zlOutsidePath(c), zlOutsidePath(i), zlOutsidePath(s), zlOutsidePath(f)))
            << k.name;
        EXPECT_EQ(q->activeSet, std::vector<int>{1}) << k.name;
    }
}

// A byte of the saved active set or of its forces changed in place, the length kept and the value
// still one the load would take (index 0 made 1, within the three constraints; a force of 1.5 made
// 1.5 * 2^16 by the top byte of its exponent): the load refuses it, leaves the active set as it was
// and drops the file with one line naming it.
TEST(MatrixCache, ActiveListsChangedInPlaceAreDropped)
{
    struct Case {
        const char* name;
        bool forces;
        int offset;
        char value;
    };
    // The set file: count 2, then 2 and 0; the forces file: 0.5 and 1.5.
    const Case cases[] = {
        {"active set", false, 8, '\x01'},
        {"forces", true, 15, '\x40'},
    };
    for (const Case& k : cases) {
        QTemporaryDir dir;
        auto p = solvedProblem();
        const QString c = dir.filePath("c"), i = dir.filePath("i"), s = dir.filePath("s"),
                      f = dir.filePath("f");
        p->saveMatrices(zlOutsidePath(c), zlOutsidePath(i), zlOutsidePath(s), zlOutsidePath(f));
        const QString damaged = k.forces ? f : s;
        {
            QFile file(damaged);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << k.name;
            ASSERT_TRUE(file.seek(k.offset)) << k.name;
            ASSERT_TRUE(file.putChar(k.value)) << k.name;
        }
        zlLogCapture log;
        auto q = solvedProblem();
        q->activeSet = {1};
        EXPECT_FALSE(q->loadMatrices(zlOutsidePath(c), zlOutsidePath(i), zlOutsidePath(s), zlOutsidePath(f)))
            << k.name;
        EXPECT_EQ(q->activeSet, std::vector<int>{1}) << k.name;
        EXPECT_EQ(log.lines()
                      .filter("The cache file " + damaged + " holds other bytes than were written to it")
                      .size(),
                  1)
            << k.name << "\n"
            << log.text().toStdString();
        EXPECT_FALSE(QFileInfo::exists(damaged)) << k.name;
    }
}

TEST(MatrixCache, CachedDualAndRelativeMatrices)
{
    QTemporaryDir dir;
    zlContactSpec setup;
    setup.partSizes = {3, 2};
    setup.pairCount = 2;
    setup.oneSidedCount = 1;
    zlContactSet set = zlMakeContactSet(setup, true, true);

    // A primal never qualifies.
    set.primal->matrixFile = zlOutsidePath(dir.filePath("primal"));
    zlWriteFileBytes(set.primal->matrixFile.path(), "x");
    EXPECT_FALSE(set.primal->loadCachedMatrices());

    zlQuadraticProblem& dual = *set.dual;
    dual.matrixFile = zlOutsidePath(dir.filePath("dual_matr_"));
    dual.factors.nameInit(zlOutsidePath(dir.filePath("chol_dual_")),
                          zlOutsidePath(dir.filePath("ichol_dual_")));
    const std::vector<double> d = dual.blocks[0]->values;
    ASSERT_TRUE(dual.blocks[0]->save(dual.matrixFile.target()));
    zlDenseMatrix chol = zlDenseMatrix::packed(3);
    chol.values[0] = 5.0;
    chol.savePacked(dual.factors.files().chol().target());
    zlDenseMatrix(3, 3).save(dual.factors.files().invChol().target());
    dual.freeMatrices();
    EXPECT_TRUE(dual.blocks.empty());
    ASSERT_TRUE(dual.loadCachedMatrices());
    ASSERT_EQ(dual.blocks.size(), 1u);
    EXPECT_EQ(dual.blocks[0]->values, d);
    EXPECT_EQ(dual.factors.packed()->values[0], 5.0);

    // A factor file that does not load makes the cache count as missing.
    zlWriteFileBytes(dual.factors.files().chol().path(), "short");
    EXPECT_FALSE(dual.loadCachedMatrices());

    zlQuadraticProblem& rel = *set.relative;
    rel.matrixFile = zlOutsidePath(dir.filePath("rel_matr_"));
    rel.blocks[0]->save(rel.matrixFile.target());
    rel.freeMatrices();
    EXPECT_FALSE(rel.loadCachedMatrices()); // no "1_" file
}

// A file whose zeros the file system keeps as holes is read without touching the record's storage
// there: a fresh record stays untouched outside the rows that hold values (the whole file read
// would make every page of it resident), and a record that held other values gets zeros there.
TEST(DenseMatrixFile, LoadLeavesTheFileHolesUntouched)
{
    QTemporaryDir dir;
    const int n = 1024;
    const int rowsWithValues = 100;
    zlDenseMatrix m(n, n);
    for (int r = 0; r < rowsWithValues; ++r)
        for (int c = 0; c <= r; ++c)
            m.values[static_cast<std::size_t>(r) * n + c] = 1.0 + r + 0.25 * c;
    m.values.back() = 7.0;
    const QString name = dir.filePath("j");
    ASSERT_TRUE(m.save(zlOutsidePath(name)));
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (lseek(file.handle(), 0, SEEK_HOLE) >= file.size())
            GTEST_SKIP() << "the file system of " << dir.path().toStdString() << " keeps no holes";
    }

    zlDenseMatrix fresh(n, n);
    ASSERT_TRUE(fresh.load(zlOutsidePath(name), zlDenseMatrix::Storage::Fresh));
    // Counted before anything reads the values: a page only read maps the system's zero page,
    // which counts as resident too.
    const std::uintptr_t page = 4096;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(fresh.values.data()) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(fresh.values.data() + fresh.values.size());
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()), 0);
    const auto touched =
        std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; });
    // The rows with values span 100 * 8192 bytes, 200 pages, and a page more at either end of the
    // file's extents where they do not meet the storage's pages; the last value one or two.
    EXPECT_LE(touched, 200 + 2 + 2) << "of " << resident.size() << " pages";
    EXPECT_GE(touched, 200);
    EXPECT_TRUE(fresh.values == m.values);

    zlDenseMatrix older(n, n);
    std::fill(older.values.begin(), older.values.end(), 5.0);
    ASSERT_TRUE(older.load(zlOutsidePath(name)));
    EXPECT_TRUE(older.values == m.values);
}

namespace
{

// A matrix cache written by its writer, whose reader is asked for it again.
struct RecordRow {
    const char* name;
    int rows;
    int cols; // -1: packed of order rows
    // Values only in the lower triangle's first rows (saveRuns), so that the file has holes.
    bool runs;
};

zlDenseMatrix recordMatrix(const RecordRow& row)
{
    zlDenseMatrix m = row.cols < 0 ? zlDenseMatrix::packed(row.rows) : zlDenseMatrix(row.rows, row.cols);
    for (std::size_t k = 0; k < m.values.size(); ++k)
        m.values[k] = 1.0 + 0.5 * double(k % 97);
    return m;
}

} // namespace

// A byte changed in the middle of a matrix cache, in a piece of values or among the zeros its
// writer left as holes, keeps its length and header: the reader refuses it and removes it with
// one line naming it and where it differs; the file as written loads whole. Matrices
// of several megabytes, so that the changed byte lies in a piece of its own.
TEST(DenseMatrixFile, CacheChangedInPlaceIsRefused)
{
    const RecordRow rows[] = {
        {"dense", 700, 700, false},
        {"packed", 1100, -1, false},
        {"dense with holes", 1000, 1000, true},
    };
    for (const RecordRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        zlLogCapture log;
        const QString name = dir.filePath("cache");
        zlDenseMatrix m = recordMatrix(row);
        if (row.runs) {
            // Rows 0 … 99 hold values up to the diagonal; the rest of the file is zeros.
            std::vector<std::pair<std::size_t, std::size_t>> runs;
            std::fill(m.values.begin(), m.values.end(), 0.0);
            for (int r = 0; r < 100; ++r) {
                const std::size_t first = std::size_t(r) * std::size_t(row.cols);
                for (int c = 0; c <= r; ++c)
                    m.values[first + std::size_t(c)] = 2.0 + r - 0.25 * c;
                runs.emplace_back(first, first + std::size_t(r) + 1);
            }
            ASSERT_TRUE(m.saveRuns(zlOutsidePath(name), runs));
        } else {
            ASSERT_TRUE(row.cols < 0 ? m.savePacked(zlOutsidePath(name)) : m.save(zlOutsidePath(name)));
        }
        zlDenseMatrix back =
            row.cols < 0 ? zlDenseMatrix::packed(row.rows) : zlDenseMatrix(row.rows, row.cols);
        ASSERT_TRUE(back.load(zlOutsidePath(name)));
        EXPECT_TRUE(back.values == m.values);
        EXPECT_EQ(log.text(), "");

        const QByteArray good = zlReadFileBytes(name);
        QByteArray bad = good;
        const int middle = good.size() / 2;
        bad[middle] = char(bad[middle] ^ 0x10);
        {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(middle));
            ASSERT_EQ(file.write(bad.constData() + middle, 1), 1);
        }
        const bool packed = row.cols < 0;
        zlDenseMatrix fresh = packed ? zlDenseMatrix::packed(row.rows) : zlDenseMatrix(row.rows, row.cols);
        EXPECT_FALSE(fresh.load(zlOutsidePath(name)));
        EXPECT_FALSE(QFileInfo::exists(name)) << "the changed cache is removed";
        EXPECT_EQ(log.lines(), QStringList{"The cache file " + name +
                                           " holds other bytes than were written "
                                           "to it (from byte " +
                                           QString::number(middle / (1 << 20) * (1 << 20)) +
                                           " on): it is removed and made again"});
    }
}

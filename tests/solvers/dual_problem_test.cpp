// The dual and relative forms: the dual matrix, the caches, the question, progress and failures.
#include "contact_generator.h"
#include "scripted_host.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>

namespace
{

// Compared whole with the question the host records, so a change of wording in the builder has to
// be made here too. Which of the two texts is expected follows the problem's is3D flag.
const char* const kQuestion2D =
    "Creation of the relative problem requires some time (once per model). Do you want to proceed?";
const char* const kQuestion3D =
    "Creation of the 3D relative problem requires some time (once per model). Do you want to proceed?";

using Progress = QList<QPair<int, int>>;

// Every test gets a temporary folder with its own log and caches, and a known OpenMP thread count.
// A test calls makePrimal first and then builds the dual and relative problems from primal() and
// m_flex.
class DualProblemTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The thread count outlives the fixture, so it is kept for TearDown; otherwise later tests
        // in the same program would run on two threads.
        m_threadsBefore = omp_get_max_threads();
        // A fixed count lets the tests check that a build leaves the setting as it found it.
        omp_set_num_threads(2);
        zlProgramLog().startFile(m_dir.path());
    }

    void TearDown() override
    {
        // Done while the log's folder still exists: m_dir removes it when the fixture is
        // destroyed, which is after TearDown.
        zlProgramLog().reset();
        omp_set_num_threads(m_threadsBefore);
    }

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QString logText() const { return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName())); }

    // A generated primal problem with its cache names in the temporary folder, and its
    // flexibility blocks.
    void makePrimal(const zlContactSpec& setup)
    {
        m_set = zlMakeContactSet(setup, true, false);
        // The caches lie in the test's own folder, of no project: outside paths, by their names.
        m_set.primal->matrixFile = zlOutsidePath(path("net_"));
        // These names are prefixes that the derived problems extend: "net_" becomes
        // "net_dual_matr_" and "net_rel_matr_", and "chol_0" becomes "chol_0dual_" and
        // "chol_0rel_".
        m_set.primal->factors.nameInit(zlOutsidePath(path("chol_0")), zlOutsidePath(path("ichol_0")));
        // Some tests call makePrimal several times. Blocks left from an earlier setup would stay
        // in front and m_flex[p] would no longer belong to part p.
        m_flex.clear();
        for (std::size_t p = 0; p < setup.partSizes.size(); ++p)
            m_flex.emplace_back(zlMatrixFrom(setup.partSizes[p], setup.partSizes[p], m_set.flexibility[p]));
    }

    // Valid after makePrimal; fetch it again after each further call, since that call assigns a
    // new set.
    zlQuadraticProblem& primal() { return *m_set.primal; }

    QTemporaryDir m_dir;
    int m_threadsBefore = 1;
    zlContactSet m_set;
    // Shared, because the relative problem is expected to hold the same block objects as the dual,
    // not copies.
    std::vector<std::shared_ptr<zlDenseMatrix>> m_flex;
    // Records questions, progress and messages without being passed to any call. With no answer
    // queued the relative build goes ahead, so a test that wants a refusal has to enqueue false.
    zlScriptedHost m_host;
};

// The part sizes 4, 3 and 5 all differ, so blocks taken in the wrong order would not fit their
// parts.
zlContactSpec threeParts()
{
    zlContactSpec setup;
    setup.seed = 7;
    setup.partSizes = {4, 3, 5};
    setup.pairCount = 4;
    setup.oneSidedCount = 2;
    return setup;
}

// Largest element difference over the largest element of b.
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    // The length of b sets the range, so a must be at least as long. For a = (1, 2.5) and b = (1,
    // 2) the result is 0.5 / 2 = 0.25. An empty or all-zero b gives 0 / 0, a NaN, which fails the
    // EXPECT_LT of the callers.
    double worst = 0.0, big = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
        big = std::max(big, std::fabs(b[i]));
    }
    return worst / big;
}

} // namespace

// The dual problem comes back without its matrix in memory, so the fields are checked on the
// object and the matrix is read back from its cache file.
TEST_F(DualProblemTest, DualMatrixIsTheDenseProductFromTheLowerTriangles)
{
    zlContactSpec large;
    large.seed = 11;
    large.partSizes = {30, 45};
    large.pairCount = 45;
    large.oneSidedCount = 12; // enough rows for the parallel build
    const struct {
        zlContactSpec setup;
        bool poisonUpper;
    } cases[] = {{threeParts(), false}, {threeParts(), true}, {large, true}};
    for (const auto& c : cases) {
        const bool poisonUpper = c.poisonUpper;
        makePrimal(c.setup);
        // The reference m_set.dualMatrix was made before this step. A build that read even one
        // entry above the diagonal would bring 1e300 into the product and miss the reference by
        // far.
        if (poisonUpper)
            for (auto& block : m_flex)
                for (int r = 0; r < block->rows; ++r)
                    for (int k = r + 1; k < block->cols; ++k)
                        block->at(r, k) = 1e300;
        // The first two cases have the same pairs, so the first one's cache would be kept for the
        // second and the poisoned blocks would never be read.
        QFile::remove(path("net_dual_matr_"));
        const int cnum = primal().cnum;
        std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);

        EXPECT_EQ(dual->isDual, 1);
        EXPECT_EQ(dual->relativeKind, 0);
        EXPECT_EQ(dual->size, cnum);
        EXPECT_EQ(dual->cnum, cnum);
        EXPECT_EQ(dual->dofCount, primal().size);
        EXPECT_EQ(dual->blockSizes, std::vector<int>{cnum});
        EXPECT_EQ(dual->flexBlockSizes, primal().blockSizes);
        EXPECT_EQ(dual->primalPairs, primal().pairs);
        // A pair (a, b) stands for x_a - x_b >= gap, with -1 for a side that is absent. The dual
        // row (-1, c) with gap 0 therefore says that unknown c is not positive.
        EXPECT_EQ(dual->pairs[cnum - 1], zlIndexPair(-1, cnum - 1));
        // The primal gaps move into the linear term here and the dual's own gaps are zero; the
        // relative problem has it the other way round.
        EXPECT_EQ(dual->linearTerm, primal().gaps);
        EXPECT_EQ(dual->gaps, std::vector<double>(cnum, 0.0));
        EXPECT_EQ(dual->ipmMultipliers.size(), std::size_t(cnum));
        EXPECT_EQ(dual->matrixFile.path(), path("net_dual_matr_"));
        EXPECT_EQ(dual->factors.files().chol().path(), path("chol_0dual_"));
        EXPECT_EQ(dual->factors.files().invChol().path(), path("ichol_0dual_"));
        // Neither the matrix nor its factors stay in memory after the build; the files named above
        // hold them.
        EXPECT_TRUE(dual->blocks.empty());
        EXPECT_FALSE(dual->factors.packed());
        EXPECT_TRUE(QFileInfo::exists(dual->factors.files().chol().path()) &&
                    QFileInfo::exists(dual->factors.files().invChol().path()));

        zlDenseMatrix D(cnum, cnum);
        ASSERT_TRUE(D.load(dual->matrixFile.target()));
        EXPECT_LT(relativeDifference(D.values, m_set.dualMatrix), 1e-14)
            << cnum << " rows, poisoned upper triangle: " << poisonUpper;
    }
}

TEST_F(DualProblemTest, PresentCachesAreNeitherRecomputedNorRewritten)
{
    makePrimal(threeParts());
    primal().makeDual(m_flex); // builds the caches and records the pairs they are built for
    const QByteArray sentinel("kept");
    // The text is no matrix, so a rebuild of any of these files would show as changed bytes. No
    // relative matrix has been built yet: its file is planted to show that makeDual leaves it
    // alone while the pairs match.
    for (const char* name : {"net_dual_matr_", "chol_0dual_", "ichol_0dual_", "net_rel_matr_"})
        zlWriteFileBytes(path(name), sentinel);
    // Drops the lines of the first build, whose factorisation would otherwise be found by the
    // check on "chol |" below.
    QFile::remove(zlProgramLog().fileName());
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    EXPECT_TRUE(dual->blocks.empty());
    for (const char* name : {"net_dual_matr_", "chol_0dual_", "ichol_0dual_", "net_rel_matr_"})
        EXPECT_EQ(zlReadFileBytes(path(name)), sentinel) << name;
    EXPECT_FALSE(logText().contains("chol |"));
}

// Caches built for another pair list (a changed hole set), or with no record of their pairs,
// are built again, and the relative caches derived from them go too.
TEST_F(DualProblemTest, CachesOfOtherPairsAreBuiltAgain)
{
    makePrimal(threeParts());
    primal().makeDual(m_flex);
    const QByteArray built = zlReadFileBytes(path("net_dual_matr_"));
    const QByteArray sentinel("kept");
    for (const char* name : {"net_dual_matr_", "chol_0dual_", "ichol_0dual_", "net_rel_matr_"})
        zlWriteFileBytes(path(name), sentinel);
    // The same pairs in another order: counts and members are unchanged, so the record has to
    // depend on the order. The rows of the dual matrix change places with the pairs, which is why
    // the new file must also differ from the first build.
    std::swap(primal().pairs[0], primal().pairs[1]);
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    EXPECT_NE(zlReadFileBytes(path("net_dual_matr_")), sentinel);
    EXPECT_NE(zlReadFileBytes(path("net_dual_matr_")), built);
    // The relative matrix derives from the dual one, so its stale file is deleted; makeDual does
    // not build a new one.
    EXPECT_FALSE(QFileInfo::exists(path("net_rel_matr_")));
    EXPECT_TRUE(logText().contains("was built for other constraints; it is built again"))
        << logText().toStdString();

    // Caches without a record of their pairs are not trusted either.
    std::swap(primal().pairs[0], primal().pairs[1]);
    // The record now describes the swapped order, so swapping back forces another build. Its bytes
    // must equal those of the first one, which also shows that the build is repeatable.
    primal().makeDual(m_flex);
    EXPECT_EQ(zlReadFileBytes(path("net_dual_matr_")), built);
    // The pairs are the right ones this time and only their record is gone, which must be enough
    // for a rebuild.
    QFile::remove(path("net_dual_pairs_"));
    zlWriteFileBytes(path("net_dual_matr_"), sentinel);
    primal().makeDual(m_flex);
    EXPECT_EQ(zlReadFileBytes(path("net_dual_matr_")), built);
}

namespace
{

// The pair record as the earlier form wrote it: one line of the constraint count, the
// tangential count, the pair count and the FNV-1a hash of those counts' and pairs' bytes.
QByteArray earlierPairRecord(const zlQuadraticProblem& primal)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](int v) {
        // Takes the four bytes from the lowest up, whatever the machine's byte order: 258 is mixed
        // as 2, 1, 0, 0, and the -1 of an absent side as four bytes of 255.
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (static_cast<std::uint32_t>(v) >> shift) & 0xffu;
            // The product wraps modulo 2^64, which unsigned arithmetic guarantees and the hash
            // relies on.
            hash *= 1099511628211ull;
        }
    };
    // The order of mixing is part of the record: the two counts first, then both members of each
    // pair. The number of pairs is written in the line but not mixed in.
    mix(primal.cnum);
    mix(primal.tangentialCount);
    for (const zlIndexPair& p : primal.pairs) {
        mix(p.first);
        mix(p.second);
    }
    // The counts are decimal and the hash is hexadecimal, separated by single blanks and ended by
    // CR LF.
    return QByteArray::number(primal.cnum) + " " + QByteArray::number(primal.tangentialCount) + " " +
           QByteArray::number(static_cast<qulonglong>(primal.pairs.size())) + " " +
           QByteArray::number(static_cast<qulonglong>(hash), 16) + "\r\n";
}

} // namespace

// Caches recorded in the earlier form of the pair record are built again once, for the same
// pairs, and kept by the makes after.
TEST_F(DualProblemTest, CachesOfTheEarlierRecordAreBuiltAgainOnce)
{
    makePrimal(threeParts());
    primal().makeDual(m_flex);
    const QByteArray built = zlReadFileBytes(path("net_dual_matr_"));
    const QByteArray sentinel("kept");
    // The record describes the current pairs correctly and differs in form alone, so the rebuild
    // below cannot come from a change of constraints.
    zlWriteFileBytes(path("net_dual_pairs_"), earlierPairRecord(primal()));
    zlWriteFileBytes(path("net_dual_matr_"), sentinel);
    primal().makeDual(m_flex);
    EXPECT_EQ(zlReadFileBytes(path("net_dual_matr_")), built) << "built again";
    // The rebuild must have left a record in the current form. If it had not, this text would be
    // replaced again by the next makeDual.
    zlWriteFileBytes(path("net_dual_matr_"), sentinel);
    primal().makeDual(m_flex);
    EXPECT_EQ(zlReadFileBytes(path("net_dual_matr_")), sentinel) << "kept after";
}

TEST_F(DualProblemTest, RelativeProblemSharesTheFlexibilityAndRestoresTheThreadCount)
{
    makePrimal(threeParts());
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
    ASSERT_TRUE(rel);
    EXPECT_EQ(omp_get_max_threads(), 2);
    const int cnum = primal().cnum;
    EXPECT_EQ(rel->relativeKind, 1);
    EXPECT_EQ(rel->isDual, 0);
    EXPECT_EQ(rel->size, cnum);
    EXPECT_EQ(rel->dofCount, primal().size);
    // The relative unknowns are the constraint values themselves: row c is (c, -1) with the primal
    // gap, and the linear term starts at zero.
    EXPECT_EQ(rel->gaps, primal().gaps);
    EXPECT_EQ(rel->linearTerm, std::vector<double>(cnum, 0.0));
    EXPECT_EQ(rel->pairs[cnum - 1], zlIndexPair(cnum - 1, -1));
    EXPECT_TRUE(rel->ipmMultipliers.empty());
    // Compares addresses, not values, since a copy would hold the flexibility in memory twice.
    EXPECT_EQ(rel->flexBlocks[1].get(), dual->flexBlocks[1].get());
    EXPECT_EQ(rel->matrixFile.path(), path("net_rel_matr_"));
    EXPECT_EQ(rel->factors.files().chol().path(), path("chol_0rel_"));
    EXPECT_EQ(rel->factors.files().invChol().path(), path("ichol_0rel_"));

    // A relative problem cannot serve as the source of another one. Both calls refuse before the
    // user is asked anything.
    EXPECT_FALSE(rel->makeRelative(*dual));
    EXPECT_FALSE(rel->createRelativeRigidity(*rel, *dual));
    EXPECT_TRUE(m_host.questions.isEmpty());
}

TEST_F(DualProblemTest, NoToTheQuestionBuildsNothing)
{
    for (bool is3D : {false, true}) {
        makePrimal(threeParts());
        primal().is3D = is3D;
        std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
        std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
        // Drops what the earlier round recorded, so that the count of one belongs to this round.
        m_host.questions.clear();
        m_host.answers.enqueue(false);
        EXPECT_FALSE(primal().createRelativeRigidity(*rel, *dual));
        ASSERT_EQ(m_host.questions.size(), 1);
        EXPECT_EQ(m_host.questions[0].title, "Warning");
        EXPECT_EQ(m_host.questions[0].text, is3D ? kQuestion3D : kQuestion2D);
        // The refusal comes before the progress display is opened, so there is nothing to close
        // either.
        EXPECT_TRUE(m_host.progressCalls.isEmpty());
        EXPECT_TRUE(rel->blocks.empty());
        EXPECT_FALSE(QFileInfo::exists(rel->matrixFile.path()));
        EXPECT_EQ(omp_get_max_threads(), 2);
    }
}

TEST_F(DualProblemTest, RelativeBuildInvertsTheDualMatrixOnceAndCachesIt)
{
    makePrimal(threeParts());
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
    const int cnum = primal().cnum;

    ASSERT_TRUE(primal().createRelativeRigidity(*rel, *dual));
    // Each entry is a kind and a value. Kind 2 climbs to 232 in five equal steps, rounded: 46.4,
    // 92.8, 139.2, 185.6 and 232 give 46, 93, 139, 186 and 232. The second 232 also comes when the
    // matrix is merely loaded, and (1, 0) ends the run.
    const Progress expected = {{0, 0},   {2, 0},   {2, 46},  {2, 93}, {2, 139},
                               {2, 186}, {2, 232}, {2, 232}, {1, 0}};
    EXPECT_EQ(m_host.progressCalls, expected);
    EXPECT_EQ(m_host.questions.size(), 1);
    EXPECT_EQ(omp_get_max_threads(), 2);
    // The dual matrix is needed for the inversion but must not stay in the dual problem's memory
    // afterwards.
    EXPECT_TRUE(dual->blocks.empty());
    ASSERT_EQ(rel->blocks.size(), 2u);
    EXPECT_LT(relativeDifference(rel->blocks[0]->values, zlReferenceInverse(cnum, m_set.dualMatrix)), 1e-13);
    ASSERT_TRUE(rel->factors.packed() && rel->factors.inverse());
    for (const QString& name : {rel->matrixFile.path(), rel->matrixFile.path() + "1_",
                                rel->factors.files().chol().path(), rel->factors.files().invChol().path()})
        EXPECT_TRUE(QFileInfo::exists(name)) << name.toStdString();
    const QString log = logText();
    EXPECT_EQ(log.count("\nrelative rigidity matrix: "), 1);
    EXPECT_TRUE(log.contains(QRegExp("\nrelative rigidity matrix: [0-9.e+-]+s\r\n")));

    // With every cache present nothing is asked, shown or computed again.
    std::unique_ptr<zlQuadraticProblem> again = primal().makeRelative(*dual);
    // Success here does not mean that the matrix is in memory: with all files present the blocks
    // stay empty.
    EXPECT_TRUE(primal().createRelativeRigidity(*again, *dual));
    EXPECT_EQ(m_host.questions.size(), 1);
    EXPECT_EQ(m_host.progressCalls, expected);
    EXPECT_EQ(logText(), log);
    EXPECT_TRUE(again->blocks.empty());
}

// The relative build follows the thread count in force (the solver thread setting) instead of
// taking every processor.
TEST_F(DualProblemTest, RelativeBuildRunsOnTheThreadCountInForce)
{
    // Notes the thread count seen at each progress call, that is, during the build, and then
    // passes the call on to the recording host.
    struct CountingHost : zlScriptedHost {
        QList<int> threads;
        void progress(zlProgressKind kind, int value) override
        {
            threads.append(omp_get_max_threads());
            zlScriptedHost::progress(kind, value);
        }
    };
    makePrimal(threeParts());
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    // Both counts differ from the fixture's 2, so a build that used a fixed number would be
    // noticed.
    for (int count : {1, 3}) {
        omp_set_num_threads(count);
        std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
        // Without these removals the second round would find the first one's caches and make no
        // progress calls to count.
        QFile::remove(rel->matrixFile.path());
        QFile::remove(rel->factors.files().chol().path());
        QFile::remove(rel->factors.files().invChol().path());
        // While it exists, this host receives the calls in place of m_host.
        CountingHost host;
        ASSERT_TRUE(primal().createRelativeRigidity(*rel, *dual));
        ASSERT_FALSE(host.threads.isEmpty());
        for (int t : host.threads)
            EXPECT_EQ(t, count);
        EXPECT_EQ(omp_get_max_threads(), count);
    }
}

TEST_F(DualProblemTest, CachedRelativeMatrixIsLoadedAndOnlyFactorised)
{
    makePrimal(threeParts());
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
    const int cnum = primal().cnum;
    // R0 = 2 I and R1 = 0 in the cache stand for a relative matrix computed earlier.
    zlDenseMatrix twice(cnum, cnum), zero(cnum, cnum);
    for (int i = 0; i < cnum; ++i)
        twice.at(i, i) = 2.0;
    ASSERT_TRUE(twice.save(rel->matrixFile.target()));
    ASSERT_TRUE(zero.save(zlOutsidePath(rel->matrixFile.path() + "1_")));

    ASSERT_TRUE(primal().createRelativeRigidity(*rel, *dual));
    EXPECT_EQ(m_host.questions.size(), 1);
    // The steps between 0 and 232 belong to the inversion, so they are absent when the matrix
    // comes from its file.
    EXPECT_EQ(m_host.progressCalls, Progress({{0, 0}, {2, 0}, {2, 232}, {1, 0}}));
    ASSERT_EQ(rel->blocks.size(), 2u);
    EXPECT_EQ(rel->blocks[0]->values, twice.values);
    EXPECT_EQ(rel->blocks[1]->values, zero.values);
    EXPECT_EQ(rel->factors.inverse()->at(cnum - 1, cnum - 1), 1.0 / std::sqrt(2.0));
    EXPECT_FALSE(logText().contains("relative rigidity matrix"));
}

TEST_F(DualProblemTest, MissingDualCacheIsRebuiltForTheRelativeBuild)
{
    makePrimal(threeParts());
    std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
    std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
    // The asserted removals also prove that makeDual had written both files. The relative build is
    // not given m_flex, so it has to rebuild them from what the problems hold.
    ASSERT_TRUE(QFile::remove(dual->matrixFile.path()));
    ASSERT_TRUE(QFile::remove(dual->factors.files().invChol().path()));

    ASSERT_TRUE(primal().createRelativeRigidity(*rel, *dual));
    EXPECT_TRUE(QFileInfo::exists(dual->matrixFile.path()) &&
                QFileInfo::exists(dual->factors.files().invChol().path()));
    EXPECT_TRUE(dual->blocks.empty());
    EXPECT_LT(relativeDifference(rel->blocks[0]->values, zlReferenceInverse(primal().cnum, m_set.dualMatrix)),
              1e-13);
}

TEST_F(DualProblemTest, FailedBuildsReportTheirCodeAndCacheNothing)
{
    struct Case {
        const char* what;
        int code;
        QString text;
    };
    const Case cases[] = {
        // D = diag(1e20, 1e-6) factorises, but scaled to unit norm its second pivot is 1e-26.
        {"pivot below the threshold", 106, "Inverse matrix error "},
        {"dual cache cannot be written", 1, "Cannot open file \"" + path("missing/net_dual_matr_") + "\""},
    };
    for (const Case& c : cases) {
        zlContactSpec setup;
        setup.partSizes = {1, 1};
        setup.pairCount = 0;
        // Two parts of one unknown each, with one row per part, make the dual matrix diagonal: its
        // entries are the two flexibility values.
        setup.oneSidedCount = 2;
        makePrimal(setup);
        if (c.code == 106) {
            primal().pairs = {{0, -1}, {1, -1}};
            m_flex[0]->at(0, 0) = 1e20;
            m_flex[1]->at(0, 0) = 1e-6;
        } else {
            // The folder "missing" is never created, so the matrix cannot be written there, while
            // the factor names still point into the existing folder.
            primal().matrixFile = zlOutsidePath(path("missing/net_"));
        }
        std::unique_ptr<zlQuadraticProblem> dual = primal().makeDual(m_flex);
        std::unique_ptr<zlQuadraticProblem> rel = primal().makeRelative(*dual);
        // Whatever makeDual reported itself is dropped, so the single message expected below comes
        // from the relative build.
        m_host.messages.clear();
        m_host.progressCalls.clear();

        EXPECT_FALSE(primal().createRelativeRigidity(*rel, *dual)) << c.what;
        // The code is left on the relative problem even when it is the dual cache that failed.
        EXPECT_EQ(rel->status, c.code) << c.what;
        ASSERT_EQ(m_host.messages.size(), 1) << c.what;
        EXPECT_EQ(m_host.messages[0].title, "Error");
        EXPECT_EQ(m_host.messages[0].text, c.text) << c.what;
        // The progress display is closed on failure as well.
        EXPECT_EQ(m_host.progressCalls.last(), qMakePair(1, 0)) << c.what;
        EXPECT_TRUE(rel->blocks.empty() && !rel->factors.packed() && !rel->factors.inverse()) << c.what;
        for (const QString& name :
             {rel->matrixFile.path(), rel->matrixFile.path() + "1_", rel->factors.files().chol().path(),
              rel->factors.files().invChol().path()})
            EXPECT_FALSE(QFileInfo::exists(name)) << c.what << " " << name.toStdString();
        EXPECT_EQ(omp_get_max_threads(), 2) << c.what;
        // Both cases use the same factor names, so files left by the first would be found by the
        // second.
        QFile::remove(dual->matrixFile.path());
        QFile::remove(dual->factors.files().chol().path());
        QFile::remove(dual->factors.files().invChol().path());
    }
}

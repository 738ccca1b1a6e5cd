// The caches of a project's "calc_tmp" and the files a project names, read as outside input: a
// pipe, a link to an endless device, a folder, an empty, short or huge file at a cache's name
// leaves the open and its computation as good caches do (the cache made again, a log line naming
// it); a cache damaged in place is never used: one byte changed is found by its read and the cache
// made again, a block of another content whose solve fails is built again then; a pipe where a file of the
// project should be ends the open at once, naming the file. Every open runs in a child process
// that an alarm ends, so that a hang fails its row instead of the run.
#include "child_process.h"
#include "log_capture.h"
#include "scripted_host.h"
#include "test_files.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/matrix_files.h"
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/reading/cache_files.h"
#include "scene/net_scene.h"
#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A solver form of the computation and the caches its solve reads.
struct Form {
    const char* name;
    int type;
    int method;
    bool relative;
    bool threeD = false;      // the 3D problems of a project that has them
    bool rotatedOnly = false; // every solve in the rotated form, which keeps its current matrices in files
};

const Form kPrimal = {"Primal", zlPRIMAL, zlASM, false};
const Form kDual = {"Dual", zlDUAL, zlASM, false};
const Form kRelative = {"Relative", zlPRIMAL, zlIPM, true};

// Runs the body in a forked child that an alarm ends when it hangs (the row fails instead of the
// run) and that never goes back into the tests when it throws; its exit status, kThrew for a throw.
constexpr int kThrew = 99;
int runBounded(const std::function<int()>& body)
{
    return zlRunInChild([&]() {
        ::alarm(60);
        try {
            return body();
        } catch (...) {
            return kThrew;
        }
    });
}

// What an open and computation in a child gave: its exit status (128 + the signal that ended
// it), the scene's state with the boxes it showed, and the program log.
struct Outcome {
    int status = -1;
    QString state;
    QString log;
};

// Opens the project in a forked child, with the library beside it, computes the net in the form
// and writes down what came of it: the open's status (and the file at fault), the computed gaps,
// whether a computation is still needed, and every box. With damageAfterSolve, the computation's
// current matrices of net 0 go to their files, the middle byte of that file (in calc_tmp) is
// changed (its bytes before kept as the file "written" in scratch) and the last primal solve
// refined: the gaps written down are the refinement's, and the current matrices go to their files
// again after it.
Outcome openAndCompute(const QString& project, const Form& form, const QString& scratch,
                       const QString& damageAfterSolve = QString())
{
    QDir().mkpath(scratch + "/log");
    const QString stateFile = scratch + "/state";
    const QString logFile = scratch + "/log.txt";
    QFile::remove(stateFile);
    QFile::remove(logFile);
    Outcome outcome;
    outcome.status = runBounded([&]() {
        zlScriptedHost host;
        host.folder = QFileInfo(project).absolutePath();
        host.temp = scratch;
        QStringList lines;
        {
            zlLogCapture log(scratch + "/log");
            if (form.rotatedOnly)
                zlAllowRangeSpace(false);
            auto scene = std::make_unique<zlNetScene>();
            const int opened = scene->openProject(project);
            lines << QStringLiteral("open %1").arg(opened);
            if (opened != 0) {
                lines << "at fault " + zlErrorFileName() << "reason " + zlErrorReason();
            } else {
                scene->fastenerLibrary.load(zlOutsidePath(host.folder + "/fixlib.dat"));
                scene->problemType = form.type;
                scene->solverMethod = form.method;
                scene->relativeProblem = form.relative;
                scene->problem3D = form.threeD;
                scene->netSet->computeActive();
                scene->calculation->waitForCacheFiles();
                zlQuadraticProblem* primal = scene->calculation->primalOf(0, form.threeD);
                if (!damageAfterSolve.isEmpty() && primal) {
                    primal->writeKeptCurrent();
                    const QString damaged = host.folder + "/calc_tmp/" + damageAfterSolve;
                    zlWriteFileBytes(scratch + "/written", zlReadFileBytes(damaged));
                    QFile file(damaged);
                    char byte = 0;
                    if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() / 2) ||
                        !file.getChar(&byte) || !file.seek(file.size() / 2) ||
                        !file.putChar(char(byte ^ 0xff)))
                        lines << "not damaged";
                    file.close();
                    scene->refineLast = true;
                    scene->calculationNeeded = true;
                    scene->netSet->computeActive();
                    primal->writeKeptCurrent();
                }
                lines << QStringLiteral("needed %1").arg(scene->calculationNeeded);
                for (const zlComplexNode& c : scene->complexNodes)
                    for (const zlComplexNodePair& p : c.pairs)
                        lines << QStringLiteral("gap %1 %2 %3")
                                     .arg(scene->node(p.nodeA).id)
                                     .arg(scene->node(p.nodeB).id)
                                     .arg(double(p.computedGap), 0, 'g', 9);
            }
            zlWriteFileBytes(logFile, log.text().toLatin1());
        }
        for (const zlScriptedHost::Entry& e : host.messages)
            lines << "box " + e.title + ": " + e.text;
        zlWriteFileBytes(stateFile, lines.join('\n').toUtf8());
        return 0;
    });
    outcome.state = QString::fromUtf8(zlReadFileBytes(stateFile));
    outcome.log = QString::fromLatin1(zlReadFileBytes(logFile));
    return outcome;
}

// The regular files of the folder, in its sub-folders too, copied into target.
void copyFolder(const QString& from, const QString& target)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + file.mid(from.size());
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::copy(file, copy);
    }
}

QString projectIn(const QString& folder)
{
    return zlExampleProjectPath(zlExampleOptions(), folder);
}

// A project of the form with every cache its computation reads in "calc_tmp" (one open built
// them), and what a second open and computation on them gave: the reference of the rows.
struct Prepared {
    QTemporaryDir dir;
    QString folder;
    Outcome reference;
};

const Prepared& prepared(const Form& form)
{
    static std::map<QString, std::unique_ptr<Prepared>> made;
    std::unique_ptr<Prepared>& p = made[form.name];
    if (!p) {
        p = std::make_unique<Prepared>();
        p->folder = p->dir.filePath("project");
        EXPECT_TRUE(zlWriteExampleProject(zlExampleOptions(), p->folder));
        const Outcome built = openAndCompute(projectIn(p->folder), form, p->dir.filePath("first"));
        EXPECT_EQ(built.status, 0);
        p->reference = openAndCompute(projectIn(p->folder), form, p->dir.filePath("second"));
        EXPECT_EQ(p->reference.status, 0);
        EXPECT_TRUE(p->reference.state.startsWith("open 0\nneeded 0\ngap "))
            << qPrintable(p->reference.state);
        EXPECT_FALSE(p->reference.state.contains("\nbox ")) << qPrintable(p->reference.state);
    }
    return *p;
}

// What is put at a cache's name.
enum Kind { Pipe, EndlessDevice, Folder, Empty, Short, Huge };
const char* const kKindNames[] = {"Pipe", "EndlessDevice", "Folder", "Empty", "Short", "Huge"};
constexpr qint64 kHuge = qint64(1) << 40;

bool regular(Kind kind)
{
    return kind == Empty || kind == Short || kind == Huge;
}

// Puts the kind of thing at the name in place of what is there; the size of a regular file
// planted.
qint64 plant(const QString& path, Kind kind)
{
    const QByteArray raw = QFile::encodeName(path);
    const QByteArray bytes = zlReadFileBytes(path);
    ::unlink(raw.constData());
    switch (kind) {
    case Pipe:
        EXPECT_EQ(::mkfifo(raw.constData(), 0644), 0);
        return -1;
    case EndlessDevice:
        EXPECT_EQ(::symlink("/dev/zero", raw.constData()), 0);
        return -1;
    case Folder:
        EXPECT_EQ(::mkdir(raw.constData(), 0755), 0);
        return -1;
    case Empty:
        zlWriteFileBytes(path, QByteArray());
        return 0;
    case Short: {
        const QByteArray cut = bytes.size() > 1 ? bytes.left(bytes.size() / 2) : QByteArray("\x01");
        zlWriteFileBytes(path, cut);
        return cut.size();
    }
    case Huge:
        // Sparse: no disk is taken by the zeros.
        zlWriteFileBytes(path, bytes.isEmpty() ? QByteArray("x") : bytes);
        EXPECT_EQ(::truncate(raw.constData(), kHuge), 0);
        return kHuge;
    }
    return -1;
}

// A cache name of a form's computation, and whether that computation reads it (the others are
// written before they are read, or read only by other solves: only what is not a regular file is
// planted there).
struct CacheRow {
    const Form* form;
    const char* name;
    bool read;
    Kind kind;
};

std::vector<CacheRow> cacheRows()
{
    const struct {
        const Form* form;
        const char* name;
        bool read;
    } names[] = {
        {&kPrimal, "_sources_0_", true},
        {&kPrimal, "_init_chol_0_", true},
        {&kPrimal, "_init_ichol_0_", true},
        {&kPrimal, "flex0_0", true},
        {&kPrimal, "flex1_0", true},
        {&kPrimal, "0_dual_pairs_", true},
        {&kPrimal, "_curr_act_0_", false},
        {&kPrimal, "_curr_resid_0_", false},
        {&kPrimal, "_curr_chol_0_", false},
        {&kPrimal, "_curr_ichol_0_", false},
        {&kDual, "0_dual_matr_", true},
        {&kDual, "_init_chol_0_dual_", true},
        {&kDual, "_init_ichol_0_dual_", true},
        {&kRelative, "0_rel_matr_", true},
        {&kRelative, "0_rel_matr_1_", true},
        {&kRelative, "_init_chol_0_rel_", true},
        {&kRelative, "_init_ichol_0_rel_", true},
    };
    std::vector<CacheRow> rows;
    for (const auto& n : names)
        for (const Kind kind : {Pipe, EndlessDevice, Folder, Empty, Short, Huge})
            // A regular file at a name written before it is read is simply written over.
            if (n.read || !regular(kind))
                rows.push_back({n.form, n.name, n.read, kind});
    return rows;
}

std::string rowName(const testing::TestParamInfo<CacheRow>& info)
{
    QString name = QString::fromLatin1(info.param.name);
    name.remove(QLatin1Char('_'));
    return std::string(info.param.form->name) + "_" + name.toStdString() + "_" + kKindNames[info.param.kind];
}

class FoundCache : public ::testing::TestWithParam<CacheRow>
{
};

} // namespace

TEST_P(FoundCache, OpensAndComputesAsWithGoodCaches)
{
    const CacheRow& row = GetParam();
    const Prepared& ready = prepared(*row.form);
    ASSERT_EQ(ready.reference.status, 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    const QString cache = folder + "/calc_tmp/" + row.name;
    const qint64 planted = plant(cache, row.kind);

    const Outcome outcome = openAndCompute(projectIn(folder), *row.form, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0) << "the open did not end by itself (" << outcome.status << ")";
    EXPECT_EQ(outcome.state, ready.reference.state);
    struct stat after = {};
    const bool present = ::lstat(QFile::encodeName(cache).constData(), &after) == 0;
    if (!regular(row.kind)) {
        EXPECT_TRUE(!present || S_ISREG(after.st_mode)) << "what was planted is still there";
    } else if (row.read) {
        EXPECT_TRUE(!present || after.st_size != planted) << "the planted file is still there";
    }
    if (!regular(row.kind) || row.read) {
        EXPECT_TRUE(outcome.log.contains("The cache file " + cache + " ")) << qPrintable(outcome.log);
    }
    struct stat zero = {};
    EXPECT_TRUE(::stat("/dev/zero", &zero) == 0 && S_ISCHR(zero.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Rows, FoundCache, ::testing::ValuesIn(cacheRows()), rowName);

namespace
{

// A reader of a cache file of a 3 x 3 matrix, and whether it took the file.
struct ReaderRow {
    const char* name;
    bool (*read)(const QString& path);
};

const ReaderRow kReaders[] = {
    {"DenseLoad", [](const QString& path) { return zlDenseMatrix(3, 3).load(zlOutsidePath(path)); }},
    {"DenseFits", [](const QString& path) { return zlDenseMatrix::fileFits(zlOutsidePath(path), 3, 3); }},
    {"PackedLoad", [](const QString& path) { return zlDenseMatrix::packed(3).load(zlOutsidePath(path)); }},
    {"FlexibilityCache",
     [](const QString& path) {
         zlDenseMatrix block(3, 3);
         return zlReadFlexibilityCache(zlOutsidePath(path), 3, block);
     }},
};

class CacheReader : public ::testing::TestWithParam<std::tuple<int, Kind>>
{
};

std::string readerRowName(const testing::TestParamInfo<std::tuple<int, Kind>>& info)
{
    return std::string(kReaders[std::get<0>(info.param)].name) + "_" + kKindNames[std::get<1>(info.param)];
}

} // namespace

// The readers themselves take nothing but a regular file of the length the record needs, never
// wait on a pipe nor read a device, and remove the name of what they refuse, saying so.
TEST_P(CacheReader, RefusesAndRemovesWhatIsNoCache)
{
    const ReaderRow& reader = kReaders[std::get<0>(GetParam())];
    const Kind kind = std::get<1>(GetParam());
    QTemporaryDir dir;
    const QString path = dir.filePath("cache");
    // A cache of another record: a long one of 3 x 3 values.
    zlWriteFileBytes(path, QByteArray(8 + 8 * 12, '\0'));
    plant(path, kind);
    const QString result = dir.filePath("result");
    QDir().mkpath(dir.filePath("log"));
    const int status = runBounded([&]() {
        zlLogCapture log(dir.filePath("log"));
        const bool taken = reader.read(path);
        zlWriteFileBytes(result, (taken ? "taken\n" : "refused\n") + log.text().toLatin1());
        return 0;
    });
    ASSERT_EQ(status, 0) << "the read did not end by itself (" << status << ")";
    const QString text = QString::fromLatin1(zlReadFileBytes(result));
    EXPECT_TRUE(text.startsWith("refused\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("The cache file " + path + " ")) << qPrintable(text);
    struct stat after = {};
    EXPECT_NE(::lstat(QFile::encodeName(path).constData(), &after), 0) << "the name is still there";
}

INSTANTIATE_TEST_SUITE_P(Rows, CacheReader,
                         ::testing::Combine(::testing::Range(0, int(std::size(kReaders))),
                                            ::testing::Values(Pipe, EndlessDevice, Folder, Empty, Short,
                                                              Huge)),
                         readerRowName);

namespace
{

// A file of the project replaced by a pipe: whether the open fails on it (the others are read as
// when they are missing).
struct InputRow {
    const char* name;
    bool fails;
};

class InputPipe : public ::testing::TestWithParam<InputRow>
{
};

std::string inputRowName(const testing::TestParamInfo<InputRow>& info)
{
    QString name = QString::fromLatin1(info.param.name);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name.toStdString();
}

} // namespace

TEST_P(InputPipe, NeverWaitsAndNamesTheFile)
{
    const InputRow& row = GetParam();
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    const QString path = folder + "/" + row.name;
    plant(path, Pipe);
    const Outcome outcome = openAndCompute(projectIn(folder), kPrimal, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0) << "the open did not end by itself (" << outcome.status << ")";
    if (row.fails) {
        EXPECT_FALSE(outcome.state.startsWith("open 0\n")) << qPrintable(outcome.state);
        EXPECT_TRUE(outcome.state.contains("\nat fault " + path + "\n")) << qPrintable(outcome.state);
    } else {
        EXPECT_TRUE(outcome.state.startsWith("open 0\n")) << qPrintable(outcome.state);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InputPipe,
    ::testing::Values(InputRow{"example.zlt", true}, InputRow{"example_netstruct0.txt", true},
                      InputRow{"example_initgap0.dat", true}, InputRow{"rigidity_part0.bnr", true},
                      InputRow{"rigidity_part1.bnr", true}, InputRow{"plate0.stl", true},
                      InputRow{"example_fastmap.dat", true}, InputRow{"example_fixinst.dat", false},
                      InputRow{"example_fastHole.dat", false}, InputRow{"fixlib.dat", false}),
    inputRowName);

// The project file that is a pipe says so in the reason of the failed open.
TEST(InputPipe, ProjectFileReasonSaysWhatItIs)
{
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    plant(projectIn(folder), Pipe);
    const Outcome outcome = openAndCompute(projectIn(folder), kPrimal, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.state.contains("\nreason it is a pipe, not a regular file"))
        << qPrintable(outcome.state);
}

// A rigidity file whose header asks for more rows than the net has, and whose length (sparse)
// would hold them all, fails the open naming it, before anything of that order is allocated.
TEST(InputFile, RigidityOrderBeyondTheNetFailsTheOpen)
{
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    const QString path = folder + "/rigidity_part0.bnr";
    const qint32 header[2] = {1 << 18, 0};
    zlWriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(header), 8));
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), kHuge), 0);
    const Outcome outcome = openAndCompute(projectIn(folder), kPrimal, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0) << "the open did not end by itself (" << outcome.status << ")";
    EXPECT_TRUE(outcome.state.startsWith("open 10\nat fault " + path + "\n")) << qPrintable(outcome.state);
}

namespace
{

// A flexibility block of order n whose values are all NaN, in the form of a flexibility file.
// A flexibility file of finite values so large that every product of a solve overflows.
QByteArray flexibilityOfHugeValues(int n)
{
    QByteArray bytes(8 + 8 * n * n, '\0');
    const qint32 header[2] = {n, n};
    std::memcpy(bytes.data(), header, 8);
    const double huge = std::numeric_limits<double>::max();
    for (int k = 0; k < n * n; ++k)
        std::memcpy(bytes.data() + 8 + 8 * k, &huge, 8);
    return bytes;
}

// Copies the prepared project of the primal form into folder and changes the bytes of its
// flexibility cache flex0_0 as damage does, with the record of their write (as a writer that wrote
// them leaves it); the cache's name and its good bytes.
std::pair<QString, QByteArray> damageFlexibilityCache(const QString& folder,
                                                      const std::function<void(QByteArray&)>& damage)
{
    copyFolder(prepared(kPrimal).folder, folder);
    const QString cache = folder + "/calc_tmp/flex0_0";
    const QByteArray good = zlReadFileBytes(cache);
    QByteArray damaged = good;
    damage(damaged);
    zlWriteFileBytes(cache, damaged);
    zlCacheDigest digest(damaged.size());
    digest.hashAll({{0, damaged.size(), damaged.constData()}}, false);
    EXPECT_TRUE(zlWriteCacheRecord(zlOutsidePath(cache), digest));
    return {cache, good};
}

} // namespace

// A flexibility cache changed in place with the record of its write (as by a writer that wrote
// other values) keeps its length and its record of sources: its solve fails, and the computation
// then drops the caches it read, builds them again and gives the results of good caches, with a
// log line naming the damaged file and no box.
TEST(DamagedCache, FlexibilityBlockChangedInPlaceIsBuiltAgainOnce)
{
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    // The second half of the block's bytes lost, as by a partial copy.
    const auto [cache, good] = damageFlexibilityCache(folder, [](QByteArray& damaged) {
        damaged.replace(damaged.size() / 2, damaged.size() - damaged.size() / 2,
                        QByteArray(damaged.size() - damaged.size() / 2, '\0'));
    });
    ASSERT_FALSE(good.isEmpty());

    const Outcome outcome = openAndCompute(projectIn(folder), kPrimal, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.state, ready.reference.state);
    const QStringList rebuilt = outcome.log.split("\r\n").filter(" are dropped and built again");
    ASSERT_EQ(rebuilt.size(), 1) << qPrintable(outcome.log);
    EXPECT_TRUE(rebuilt.first().contains(cache + ",") || rebuilt.first().contains(cache + " "))
        << qPrintable(rebuilt.first());
    EXPECT_EQ(zlReadFileBytes(cache), good);

    // The next open reads the good caches and builds nothing.
    const Outcome next = openAndCompute(projectIn(folder), kPrimal, dir.filePath("next"));
    EXPECT_EQ(next.state, ready.reference.state);
    EXPECT_FALSE(next.log.contains(" are dropped and built again")) << qPrintable(next.log);
}

// A flexibility cache that holds a value that is not finite, with the record of its write (as a
// writer that wrote that value leaves it), is looked over as it is read, as a block of the
// project's files is: the first solve takes the blocks read as finite and does not look again.
// The block is made again by inversion, and the computation gives the results of good caches.
TEST(DamagedCache, FlexibilityCacheHoldingANanIsMadeAgain)
{
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    const auto [cache, good] = damageFlexibilityCache(folder, [](QByteArray& damaged) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::memcpy(damaged.data() + damaged.size() / 16 * 8, &nan, 8);
    });
    ASSERT_FALSE(good.isEmpty());

    const Outcome outcome = openAndCompute(projectIn(folder), kPrimal, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.state, ready.reference.state);
    EXPECT_EQ(zlReadFileBytes(cache), good);
    // Made again as it was read, before any solve: no solve failed on it.
    EXPECT_TRUE(outcome.log.contains("rigidity matrix is inversed")) << qPrintable(outcome.log);
    EXPECT_FALSE(outcome.log.contains(" are dropped and built again")) << qPrintable(outcome.log);
}

// A flexibility cache damaged to a value that is not finite, its record left as written, is made
// again with the damage line that names it, as every cache that holds other bytes than were
// written to it is; the line used to be left out when the damage was a value not finite.
TEST(DamagedCache, FlexibilityCacheDamagedToANanIsMadeAgainWithTheDamageLine)
{
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    const QString cache = folder + "/calc_tmp/flex0_0";
    const QByteArray good = zlReadFileBytes(cache);
    ASSERT_GT(good.size(), 16);
    // Changed in place, as a disk or a copy changes it.
    QFile file(cache);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(good.size() / 16 * 8));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(&nan), 8), 8);
    file.close();

    const Outcome outcome = openAndCompute(projectIn(folder), kPrimal, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.state, ready.reference.state);
    EXPECT_EQ(outcome.log.split("\r\n")
                  .filter("The cache file " + cache + " holds other bytes than were written to it")
                  .size(),
              1)
        << qPrintable(outcome.log);
    EXPECT_EQ(zlReadFileBytes(cache), good);
}

// A solve that fails on caches read from their files and again on those built afresh (here a
// flexibility file of the project holds values every product of which overflows) shows its error
// once, naming the caches and the files they were built from.
TEST(DamagedCache, FailureAfterTheRebuildNamesTheFiles)
{
    const Prepared& ready = prepared(kPrimal);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    const QString project = projectIn(folder);
    const QString flexibility = folder + "/flex_part0.bnr";
    zlWriteFileBytes(flexibility, flexibilityOfHugeValues(25));
    QByteArray text = zlReadFileBytes(project);
    ASSERT_TRUE(text.contains("RigidityMatrix2 = rigidity_part1.bnr\r\n"));
    text.replace("RigidityMatrix2 = rigidity_part1.bnr\r\n",
                 "RigidityMatrix2 = rigidity_part1.bnr\r\nNetFlex1 = flex_part0.bnr\r\n");
    zlWriteFileBytes(project, text);
    // The first open builds the caches for the new list of sources; the second reads them.
    const Outcome first = openAndCompute(project, kPrimal, dir.filePath("first"));
    ASSERT_EQ(first.status, 0);
    ASSERT_TRUE(first.state.startsWith("open 0\nneeded 1\n")) << qPrintable(first.state);

    const Outcome outcome = openAndCompute(project, kPrimal, dir.filePath("second"));
    ASSERT_EQ(outcome.status, 0);
    const QStringList boxes = outcome.state.split('\n').filter(QRegularExpression("^box "));
    ASSERT_EQ(boxes.size(), 1) << qPrintable(outcome.state);
    EXPECT_TRUE(boxes.first().startsWith("box Warning: The computations were not done."))
        << qPrintable(boxes.first());
    for (const QString& name : {folder + "/calc_tmp/_init_chol_0_", folder + "/calc_tmp/flex1_0", flexibility,
                                folder + "/rigidity_part0.bnr"})
        EXPECT_TRUE(boxes.first().contains(name)) << qPrintable(name) << "\n" << qPrintable(boxes.first());
    EXPECT_EQ(outcome.log.count(" are dropped and built again"), 1) << qPrintable(outcome.log);
}

namespace
{

// The 3D example, its caches of the form built by a computation without caches (whose outcome is
// the reference of the rows) and read again by a second one.
struct Prepared3D {
    QTemporaryDir dir;
    QString folder;
    Outcome fresh;
    Outcome warm;
};

const Prepared3D& prepared3D(const Form& form)
{
    static std::map<QString, std::unique_ptr<Prepared3D>> made;
    std::unique_ptr<Prepared3D>& p = made[form.name];
    if (!p) {
        p = std::make_unique<Prepared3D>();
        p->folder = p->dir.filePath("project");
        zlExampleOptions options;
        options.threeD = true;
        EXPECT_TRUE(zlWriteExampleProject(options, p->folder));
        p->fresh = openAndCompute(projectIn(p->folder), form, p->dir.filePath("fresh"));
        EXPECT_EQ(p->fresh.status, 0);
        EXPECT_TRUE(p->fresh.state.startsWith("open 0\nneeded 0\ngap ")) << qPrintable(p->fresh.state);
        p->warm = openAndCompute(projectIn(p->folder), form, p->dir.filePath("warm"));
    }
    return *p;
}

const Form kPrimal3D = {"Primal3D", zlPRIMAL, zlASM, false, true};
const Form kPrimalGradient3D = {"PrimalGradient3D", zlPRIMAL, zlGPM, false, true};
const Form kDual3D = {"Dual3D", zlDUAL, zlGPM, false, true};

const Form kPrimal1D = {"Primal1D", zlPRIMAL, zlASM, false, false, true};

// A cache that the computation of the form reads; one the open writes afresh is damaged after the
// computation wrote it, and read by the refinement of its solve. A record of the sources names
// where they lie: made again in the copy of a project, it holds the copy's places.
struct DamageRow {
    const Form* form;
    const char* name;
    bool afterSolve = false;
    bool sameBytes = true;
};

class DamagedInPlace : public ::testing::TestWithParam<DamageRow>
{
};

std::string damageRowName(const testing::TestParamInfo<DamageRow>& info)
{
    QString name = QString::fromLatin1(info.param.name);
    name.remove(QLatin1Char('_'));
    return std::string(info.param.form->name) + "_" + name.toStdString();
}

// The lines of the log that name the file.
QStringList linesNaming(const QString& log, const QString& file)
{
    QStringList lines;
    for (const QString& line : log.split("\r\n"))
        if (line.contains(file + " ") || line.contains(file + ",") || line.contains(file + ")") ||
            line.endsWith(file))
            lines << line;
    return lines;
}

} // namespace

// One byte in the middle of a cache the computation reads changed in place, its length, name and
// record of sources kept: the computation gives the results of one without caches, the damage is
// found when the cache is read (one line naming the file, no solve failing on it), the cache is
// made again with the bytes it held, and the next open reads it without a word. The records of the
// sources and of the constraints are such caches too, and so are the current active set and forces,
// damaged between the solve that wrote them and the refinement that reads them.
TEST_P(DamagedInPlace, IsFoundAndMadeAgainOnce)
{
    const DamageRow& row = GetParam();
    const Prepared3D& ready = prepared3D(*row.form);
    ASSERT_EQ(ready.fresh.status, 0);
    ASSERT_EQ(ready.warm.state, ready.fresh.state) << "the caches alone give the fresh results";
    ASSERT_TRUE(linesNaming(ready.warm.log, ready.folder + "/calc_tmp/" + row.name).isEmpty())
        << qPrintable(ready.warm.log);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    copyFolder(ready.folder, folder);
    const QString cache = folder + "/calc_tmp/" + row.name;
    QByteArray good = zlReadFileBytes(cache);
    if (!row.afterSolve) {
        ASSERT_GT(good.size(), 16);
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 middle = good.size() / 2;
        ASSERT_TRUE(file.seek(middle));
        const char flipped = char(good[int(middle)] ^ 0xff);
        ASSERT_EQ(file.write(&flipped, 1), 1);
    }

    const Outcome outcome = openAndCompute(projectIn(folder), *row.form, dir.filePath("row"),
                                           row.afterSolve ? QString::fromLatin1(row.name) : QString());
    ASSERT_EQ(outcome.status, 0);
    if (row.afterSolve) {
        good = zlReadFileBytes(dir.filePath("row/written"));
        ASSERT_GT(good.size(), 16);
    }
    EXPECT_EQ(outcome.state, ready.fresh.state);
    const QStringList found = outcome.log.split("\r\n").filter("The cache file " + cache +
                                                               " holds other bytes than were written to it");
    EXPECT_EQ(found.size(), 1) << qPrintable(outcome.log);
    EXPECT_FALSE(outcome.log.contains(" are dropped and built again")) << qPrintable(outcome.log);
    if (row.sameBytes)
        EXPECT_EQ(zlReadFileBytes(cache), good);
    else
        EXPECT_TRUE(QFileInfo::exists(cache));

    const Outcome next = openAndCompute(projectIn(folder), *row.form, dir.filePath("next"));
    EXPECT_EQ(next.state, ready.fresh.state);
    EXPECT_TRUE(linesNaming(next.log, cache).isEmpty()) << qPrintable(next.log);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedInPlace,
    ::testing::Values(DamageRow{&kPrimal3D, "flex0_0_3D"}, DamageRow{&kPrimal3D, "flex1_0_3D"},
                      DamageRow{&kDual3D, "3D_0_dual_matr_"}, DamageRow{&kDual3D, "_init_chol_0_3D_dual_"},
                      DamageRow{&kDual3D, "_init_ichol_0_3D_dual_"},
                      DamageRow{&kPrimalGradient3D, "_init_chol_0_3D_"},
                      DamageRow{&kPrimalGradient3D, "_init_ichol_0_3D_"},
                      DamageRow{&kPrimal3D, "_sources_0_3D_", false, false},
                      DamageRow{&kDual3D, "3D_0_dual_pairs_"}, DamageRow{&kPrimal1D, "_curr_act_0_", true},
                      DamageRow{&kPrimal1D, "_curr_resid_0_", true}),
    damageRowName);

// The caches a Save As shares with the copy of the project carry the records of what was written
// to them, those of the records of the sources and of the constraints too: the copy's first open
// and computation read every shared cache, as the project's own would, without a line about one.
TEST(SharedCaches, CopyReadsThemWithTheirRecords)
{
    const Prepared& ready = prepared(kDual);
    ASSERT_EQ(ready.reference.status, 0);
    QTemporaryDir dir;
    const QString folder = dir.filePath("project");
    const QString copy = dir.filePath("copy");
    copyFolder(ready.folder, folder);
    copyFolder(ready.folder, copy);
    ASSERT_TRUE(QDir(copy + "/calc_tmp").removeRecursively());
    const int status = runBounded([&]() {
        zlScriptedHost host;
        host.folder = folder;
        host.temp = dir.filePath("share");
        zlNetScene scene;
        if (scene.openProject(projectIn(folder)) != 0)
            return 1;
        scene.calculation->shareCachesWith(copy, zlProjectFolder::open(copy));
        return 0;
    });
    ASSERT_EQ(status, 0);
    for (const char* name : {"_sources_0_", "0_dual_pairs_", "0_dual_matr_", "flex0_0"})
        EXPECT_TRUE(QFileInfo::exists(copy + "/calc_tmp/" + name)) << name;

    const Outcome outcome = openAndCompute(projectIn(copy), kDual, dir.filePath("row"));
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.state, ready.reference.state);
    EXPECT_FALSE(outcome.log.contains("The cache file ")) << qPrintable(outcome.log);
    EXPECT_FALSE(outcome.log.contains("rigidity matrix is inversed")) << qPrintable(outcome.log);
    EXPECT_FALSE(outcome.log.contains("built again")) << qPrintable(outcome.log);
}

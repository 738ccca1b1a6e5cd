// Where a problem's factors are: the places its calls lead to, what the accessors hand out in
// each, the calls its transitions do not allow, and a reader that asks while the factor files are
// being written.
#include "active_set_oracle.h"
#include "contact_generator.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/factor_store.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

namespace
{

// The factors of the problem's blocks by a second factorisation, beside the problem's own.
struct Reference {
    zlDenseMatrix l;
    zlDenseMatrix j;
};

Reference referenceFactors(const zlQuadraticProblem& t)
{
    Reference out{zlDenseMatrix::packed(t.size), zlDenseMatrix(t.size, t.size)};
    std::vector<const zlDenseMatrix*> blocks;
    for (const auto& b : t.blocks)
        blocks.push_back(b.get());
    EXPECT_EQ(zlBlockCholesky(t.blockSizes, blocks, out.l), 0);
    zlInvertFactor(t.blockSizes, out.l, out.j);
    return out;
}

// What an accessor handed out: nothing, the factor (its values as the reference's), or other
// values (released storage, or a factor worked on).
enum class Given { Nothing, Factor, Other };

Given packedGiven(const zlDenseMatrix* r, const Reference& ref)
{
    if (!r)
        return Given::Nothing;
    const std::size_t count = zlDenseMatrix::packedIndex(ref.l.rows, 0);
    return r->values.size() >= count &&
                   std::equal(ref.l.values.begin(), ref.l.values.begin() + count, r->values.begin())
               ? Given::Factor
               : Given::Other;
}

Given inverseGiven(const zlDenseMatrix* j, const Reference& ref)
{
    if (!j)
        return Given::Nothing;
    return j->values == ref.j.values ? Given::Factor : Given::Other;
}

const char* givenName(Given g)
{
    return g == Given::Nothing ? "nothing" : g == Given::Factor ? "the factor" : "other values";
}

class FactorStore : public testing::Test
{
  protected:
    void SetUp() override
    {
        zlProgramLog().startFile(dir.path());
        chol = dir.filePath("chol");
        ichol = dir.filePath("ichol");
        zlFactorStore::unexpected = [this](zlFactorPlace from, zlFactorCall call) {
            faults << QString::fromLatin1(zlFactorCallName(call)) + " in " + zlFactorPlaceName(from);
        };
    }
    void TearDown() override
    {
        zlQuadraticProblem::beforeFactorFiles = nullptr;
        zlFactorStore::unexpected = nullptr;
        zlProgramLog().reset();
    }

    QTemporaryDir dir;
    QString chol, ichol;
    // The calls the store reported as not allowed from their place.
    QStringList faults;
};

} // namespace

// Each row puts a problem's factors in a place, makes one call, and reads what the accessors hand
// out: first the inverse that may be read while the files are written (no wait), then the packed
// and inverse factors (each waits for the write), and where the factors are then.
TEST_F(FactorStore, PlacesAndTransitions)
{
    using Step = std::function<void(zlContactSet&, const QString&, const QString&)>;
    const Step written = [](zlContactSet& s, const QString& c, const QString& i) {
        s.primal->factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(*s.primal), 0);
    };
    const Step beside = [](zlContactSet& s, const QString& c, const QString& i) {
        s.primal->factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(*s.primal, zlFactorFiles::WrittenBeside), 0);
    };
    const Step dropped = [](zlContactSet& s, const QString& c, const QString& i) {
        s.primal->factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(*s.primal, zlFactorFiles::FactorDropped), 0);
    };
    // The write held until the call lets it go.
    std::promise<void> hold;
    const Step droppedHeld = [&hold](zlContactSet& s, const QString& c, const QString& i) {
        hold = std::promise<void>();
        std::shared_future<void> held = hold.get_future().share();
        zlQuadraticProblem::beforeFactorFiles = [held] { held.wait(); };
        s.primal->factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(*s.primal, zlFactorFiles::FactorDropped), 0);
        zlQuadraticProblem::beforeFactorFiles = nullptr;
    };
    const Step packedGivenBack = [dropped](zlContactSet& s, const QString& c, const QString& i) {
        dropped(s, c, i);
        s.primal->waitForFactorFiles();
    };
    const Step givenBack = [written](zlContactSet& s, const QString& c, const QString& i) {
        written(s, c, i);
        s.primal->dropFactorsHeldInFiles();
    };
    const Step rotated = [written](zlContactSet& s, const QString& c, const QString& i) {
        written(s, c, i);
        zlQuadraticProblem::solveAsm(*s.primal, *s.primal, *s.dual, false);
        ASSERT_EQ(s.primal->status, 0);
        s.primal->settleFactors();
    };
    // Factors of other blocks (the problem's own times 4) from init files of their own, rotated in
    // place by a solve that wrote the first value of R's array and said so.
    const Step rotatedOther = [written](zlContactSet& s, const QString& c, const QString& i) {
        const auto scale = [&s](double by) {
            for (const auto& block : s.primal->blocks)
                for (double& v : block->values)
                    v *= by;
        };
        scale(4.0);
        written(s, c + "_other", i + "_other");
        scale(0.25);
        zlFactorRotation rotation = s.primal->factors.rotate();
        rotation.packed()->values[0] = 7.0;
        rotation.close(1);
    };
    const Step unwritable = [](zlContactSet& s, const QString& c, const QString& i) {
        s.primal->factors.nameInit(zlOutsidePath(c + "_none/chol"), zlOutsidePath(i + "_none/ichol"));
        ASSERT_EQ(zlFactorBlocks(*s.primal, zlFactorFiles::WrittenBeside), 0);
    };
    const Step nothing = [](zlContactSet&, const QString&, const QString&) {};
    const Step wait = [](zlContactSet& s, const QString&, const QString&) { s.primal->waitForFactorFiles(); };
    const Step drop = [](zlContactSet& s, const QString&, const QString&) {
        s.primal->dropFactorsHeldInFiles();
    };
    const Step dropWhileHeld = [&hold](zlContactSet& s, const QString&, const QString&) {
        s.primal->dropFactorsHeldInFiles();
        EXPECT_TRUE(s.primal->factorFilesPending()) << "the drop waited for the write";
        EXPECT_FALSE(s.primal->factors.initInverse(s.primal->size)) << "the inverse given to the write";
        hold.set_value();
    };
    const Step takeBack = [](zlContactSet& s, const QString&, const QString&) {
        s.primal->takeBackFactors();
    };
    const Step load = [](zlContactSet& s, const QString&, const QString&) { s.primal->loadWorkMatrices(); };
    const Step forget = [](zlContactSet& s, const QString&, const QString&) { s.primal->factors.disown(); };
    const Step useFiles = [](zlContactSet& s, const QString& c, const QString& i) {
        s.primal->useFactorFiles(zlOutsidePath(c), zlOutsidePath(i));
    };
    const Step useMissing = [](zlContactSet& s, const QString& c, const QString&) {
        s.primal->useFactorFiles(zlOutsidePath(c), zlOutsidePath(c + "_missing"));
    };
    const Step loadSpoiled = [](zlContactSet& s, const QString&, const QString& i) {
        zlWriteFileBytes(i, "short");
        s.primal->loadWorkMatrices();
    };
    const Step renameMissing = [](zlContactSet& s, const QString& c, const QString&) {
        s.primal->factors.nameInit(s.primal->factors.files().chol(), zlOutsidePath(c + "_missing"));
    };
    // Init files that hold the problem's own factors named, and the factors loaded.
    const Step renameAndLoad = [](zlContactSet& s, const QString& c, const QString& i) {
        const Reference own = referenceFactors(*s.primal);
        ASSERT_TRUE(own.l.savePacked(zlOutsidePath(c)) && own.j.save(zlOutsidePath(i)));
        s.primal->factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        EXPECT_TRUE(s.primal->loadWorkMatrices());
    };
    const Step free = [](zlContactSet& s, const QString&, const QString&) { s.primal->freeFactors(); };
    const Step rotate = [](zlContactSet& s, const QString&, const QString&) {
        zlFactorRotation rotation = s.primal->factors.rotate();
        rotation.close(0);
    };
    const Step form = [](zlContactSet& s, const QString&, const QString&) {
        s.primal->factors.inverseToForm();
    };
    const Step read = [](zlContactSet& s, const QString&, const QString&) {
        const zlFactorStore& store = s.primal->factors;
        EXPECT_TRUE(store.packed() && store.inverse());
    };
    const Step keptCurrent = [](zlContactSet& s, const QString&, const QString&) {
        s.primal->keepMatrices({}, {}, {}, {});
        EXPECT_TRUE(s.primal->loadMatrices({}, {}, {}, {}));
    };
    const Step current = [](zlContactSet& s, const QString& c, const QString& i) {
        s.primal->saveMatrices(zlOutsidePath(c + "_current"), zlOutsidePath(i + "_current"),
                               zlOutsidePath(c + "_set"), zlOutsidePath(c + "_forces"));
        EXPECT_TRUE(
            s.primal->loadMatrices(zlOutsidePath(c + "_current"), zlOutsidePath(i + "_current"), {}, {}));
    };
    const Step restore = [](zlContactSet& s, const QString&, const QString&) {
        EXPECT_FALSE(zlRestoreInitFactors(*s.primal));
    };
    // The writer thread throws before it writes a file.
    const Step throwing = [](zlContactSet& s, const QString& c, const QString& i) {
        zlQuadraticProblem::beforeFactorFiles = [] { throw std::runtime_error("no room on the disk"); };
        s.primal->factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(*s.primal, zlFactorFiles::WrittenBeside), 0);
        zlQuadraticProblem::beforeFactorFiles = nullptr;
    };

    using P = zlFactorPlace;
    using G = Given;
    struct Row {
        const char* what;
        Step start;
        P from; // place() after start, without waiting
        Step call;
        G initInverse, packed, inverse;
        P to; // where the factors are once the accessors waited
        // The call reported as not allowed from its place, and a line the program log holds
        // (%1: the packed factor's file); none when empty.
        const char* fault = "";
        const char* logged = "";
    };
    const Row rows[] = {
        {"none: the accessors refuse", free, P::None, nothing, G::Nothing, G::Nothing, G::Nothing, P::None},
        {"computed, written beside: the accessors wait", beside, P::Computed, nothing, G::Factor, G::Factor,
         G::Factor, P::Written},
        {"computed, packed dropped: the packed accessor waits and refuses", dropped, P::Computed, nothing,
         G::Factor, G::Nothing, G::Factor, P::PackedGivenBack},
        {"computed, packed dropped: the inverse let go during the write", droppedHeld, P::Computed,
         dropWhileHeld, G::Nothing, G::Nothing, G::Nothing, P::GivenBack},
        {"computed: files not written", unwritable, P::Computed, wait, G::Nothing, G::Factor, G::Factor,
         P::Unwritten, "", "Error: the block factor file \"%1_none/chol\" cannot be written"},
        {"computed: the writer throws, reported as a file not written", throwing, P::Computed, wait,
         G::Nothing, G::Factor, G::Factor, P::Unwritten, "",
         "Error: the block factor file \"%1\" cannot be written: no room on the disk"},
        {"packed given back: taken back", packedGivenBack, P::PackedGivenBack, takeBack, G::Factor, G::Factor,
         G::Factor, P::Written},
        {"packed given back: no longer the files'", packedGivenBack, P::PackedGivenBack, forget, G::Nothing,
         G::Nothing, G::Nothing, P::GivenBack},
        {"written: given back", written, P::Written, drop, G::Nothing, G::Nothing, G::Nothing, P::GivenBack},
        {"written: disowned", written, P::Written, forget, G::Nothing, G::Factor, G::Factor, P::Room},
        {"written: a solve asks to rotate them", written, P::Written, rotate, G::Nothing, G::Factor,
         G::Factor, P::Rotated},
        {"written: the caller forms its own", written, P::Written, form, G::Nothing, G::Factor, G::Factor,
         P::Formed},
        {"written: a reader cannot move them", written, P::Written, read, G::Factor, G::Factor, G::Factor,
         P::Written},
        {"written: kept as the current ones", written, P::Written, keptCurrent, G::Nothing, G::Factor,
         G::Factor, P::Current},
        {"written: read from the current files", written, P::Written, current, G::Nothing, G::Factor,
         G::Factor, P::Current},
        {"written: nothing to restore without a rotation", written, P::Written, restore, G::Factor, G::Factor,
         G::Factor, P::Written},
        {"packed given back: the caller forms its own, the inverse alone goes", packedGivenBack,
         P::PackedGivenBack, form, G::Nothing, G::Nothing, G::Nothing, P::GivenBack},
        {"written: freed", written, P::Written, free, G::Nothing, G::Nothing, G::Nothing, P::None},
        {"written: other files named, unread", written, P::Written, useFiles, G::Nothing, G::Nothing,
         G::Nothing, P::GivenBack},
        {"written: files that do not fit named", written, P::Written, useMissing, G::Nothing, G::Nothing,
         G::Nothing, P::None},
        {"given back: taken back", givenBack, P::GivenBack, takeBack, G::Factor, G::Factor, G::Factor,
         P::Written},
        {"given back: a file that does not load leaves them there", givenBack, P::GivenBack, loadSpoiled,
         G::Nothing, G::Nothing, G::Nothing, P::GivenBack},
        {"given back: other files named, none holds them", givenBack, P::GivenBack, renameMissing, G::Nothing,
         G::Nothing, G::Nothing, P::None},
        {"written: other files named, the memory is not theirs", written, P::Written, renameMissing,
         G::Nothing, G::Factor, G::Factor, P::Room},
        {"given back: a solve asking to rotate them is a fault", givenBack, P::GivenBack, rotate, G::Nothing,
         G::Nothing, G::Nothing, P::GivenBack, "rotate in given back",
         "Error: the factor store was asked for rotate in the place \"given back\""},
        {"rotated: not given back", rotated, P::Rotated, drop, G::Nothing, G::Other, G::Other, P::Rotated},
        {"rotated: formed again", rotated, P::Rotated, load, G::Factor, G::Factor, G::Factor, P::Written},
        {"rotated: other init files named, then loaded from them", rotatedOther, P::Rotated, renameAndLoad,
         G::Factor, G::Factor, G::Factor, P::Written},
    };
    int run = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zlContactSet set = zlThreePartContactSet();
        zlQuadraticProblem& t = *set.primal;
        const Reference ref = referenceFactors(t);
        const QString c = chol + QString::number(run), i = ichol + QString::number(run++);
        row.start(set, c, i);
        EXPECT_STREQ(zlFactorPlaceName(t.factors.place()), zlFactorPlaceName(row.from));
        row.call(set, c, i);
        EXPECT_STREQ(givenName(inverseGiven(t.factors.initInverse(t.size), ref)), givenName(row.initInverse));
        EXPECT_STREQ(givenName(packedGiven(t.factors.packed(), ref)), givenName(row.packed));
        EXPECT_FALSE(t.factorFilesPending());
        EXPECT_STREQ(givenName(inverseGiven(t.factors.inverse(), ref)), givenName(row.inverse));
        EXPECT_STREQ(zlFactorPlaceName(t.factors.place()), zlFactorPlaceName(row.to));
        EXPECT_EQ(faults.join("; "), QString::fromLatin1(row.fault));
        faults.clear();
        const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
        const QString line = QString::fromLatin1(row.logged).arg(c);
        EXPECT_TRUE(line.isEmpty() || log.contains(line)) << log.toStdString();
    }
}

// A reader that asks for the factors while their files are being written gets the factors it
// waited for (written beside) or those read back from the files (the packed factor given back
// by the write), never the storage the write gave back.
TEST_F(FactorStore, ReaderDuringTheWriteGetsTheFactors)
{
    for (const zlFactorFiles files : {zlFactorFiles::WrittenBeside, zlFactorFiles::FactorDropped}) {
        const bool dropped = files == zlFactorFiles::FactorDropped;
        SCOPED_TRACE(dropped ? "packed factor dropped" : "written beside");
        zlContactSet set = zlThreePartContactSet();
        zlQuadraticProblem& t = *set.primal;
        const Reference ref = referenceFactors(t);
        const QString c = chol + (dropped ? "d" : "b"), i = ichol + (dropped ? "d" : "b");

        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        zlQuadraticProblem::beforeFactorFiles = [released] { released.wait(); };
        t.factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(t, files), 0);
        zlQuadraticProblem::beforeFactorFiles = nullptr;
        ASSERT_EQ(t.factors.place(), zlFactorPlace::Computed);
        ASSERT_FALSE(QFileInfo::exists(c));

        std::promise<void> asking;
        std::future<void> asked = asking.get_future();
        std::future<std::pair<Given, Given>> reader = std::async(std::launch::async, [&] {
            asking.set_value();
            // What a solve that rotates the factors does first.
            t.takeBackFactors();
            return std::make_pair(packedGiven(t.factors.packed(), ref),
                                  inverseGiven(t.factors.inverse(), ref));
        });
        asked.wait();
        release.set_value();
        const std::pair<Given, Given> got = reader.get();
        EXPECT_STREQ(givenName(got.first), givenName(Given::Factor));
        EXPECT_STREQ(givenName(got.second), givenName(Given::Factor));
        EXPECT_EQ(t.factors.place(), zlFactorPlace::Written);
        EXPECT_TRUE(QFileInfo::exists(c));
        EXPECT_TRUE(QFileInfo::exists(i));
    }
}

namespace
{

// A bare store of order 3 brought to a place, with init files that load (chol, ichol).
struct BareStore {
    zlFactorStore store;
    QString chol, ichol;
};

constexpr int kOrder = 3;

// A write that gives back what the outcome says: the packed factor (gavePacked), and then fails
// (failName) or not.
std::function<std::optional<QString>(zlFactorWrite&)> writeGiving(bool gavePacked, const char* failName)
{
    return [gavePacked, failName](zlFactorWrite& w) -> std::optional<QString> {
        if (gavePacked)
            w.packedWritten();
        return failName ? std::optional<QString>(QString::fromLatin1(failName)) : std::nullopt;
    };
}

// Brings the store to the place; for Computed, with the write whose outcome the call waits for.
void bringTo(BareStore& b, zlFactorPlace place, zlFactorCall call)
{
    using P = zlFactorPlace;
    zlFactorStore& s = b.store;
    s.nameInit(zlOutsidePath(b.chol), zlOutsidePath(b.ichol));
    const auto written = [&s] {
        s.makeRoom(kOrder);
        s.packedToForm();
        s.computed(writeGiving(false, nullptr), false);
        s.waitForWriter();
    };
    switch (place) {
    case P::None:
        break;
    case P::Room:
        s.makeRoom(kOrder);
        break;
    case P::Formed:
        s.makeRoom(kOrder);
        s.packedToForm();
        break;
    case P::Rotated: {
        // From the init factors, so that their prefix is known.
        written();
        zlFactorRotation rotation = s.rotate();
        rotation.close(0);
        break;
    }
    case P::Current:
        s.makeRoom(kOrder);
        s.heldAsCurrent();
        break;
    case P::Written:
        written();
        break;
    case P::PackedGivenBack:
        s.makeRoom(kOrder);
        s.packedToForm();
        s.computed(writeGiving(true, nullptr), true);
        s.waitForWriter();
        break;
    case P::GivenBack:
        s.namedInFiles(true);
        break;
    case P::Unwritten:
        s.makeRoom(kOrder);
        s.packedToForm();
        s.computed(writeGiving(false, ""), false);
        s.waitForWriter();
        break;
    case P::Computed: {
        s.makeRoom(kOrder);
        s.packedToForm();
        const bool gave = call == zlFactorCall::writerGavePacked || call == zlFactorCall::writerGaveAll;
        const bool fails = call == zlFactorCall::writerFailed || call == zlFactorCall::writerGaveAll;
        s.computed(writeGiving(gave, fails ? "" : nullptr), gave);
        break;
    }
    }
}

// Makes the call as the store's callers make it.
void makeCall(BareStore& b, zlFactorCall call, const QString& missing)
{
    using C = zlFactorCall;
    zlFactorStore& s = b.store;
    switch (call) {
    case C::makeRoom:
        s.makeRoom(kOrder);
        break;
    case C::form:
        s.packedToForm();
        break;
    case C::rotate: {
        zlFactorRotation rotation = s.rotate();
        rotation.close(0);
        break;
    }
    case C::computed:
        s.computed(writeGiving(false, nullptr), false);
        break;
    case C::writerWrote:
    case C::writerGavePacked:
    case C::writerGaveAll:
    case C::writerFailed:
        s.waitForWriter();
        break;
    case C::disown:
        s.disown();
        break;
    case C::heldAsCurrent:
        s.heldAsCurrent();
        break;
    case C::restoreInit:
    case C::restoreFailed:
        s.restoreInit([call](zlDenseMatrix&, zlDenseMatrix&, std::size_t) { return call == C::restoreInit; });
        break;
    case C::readBack:
        s.readBack(kOrder);
        break;
    case C::readCurrent:
        s.readCurrent(kOrder, zlOutsidePath(b.chol), zlOutsidePath(b.ichol));
        break;
    case C::readFailed:
        s.readCurrent(kOrder, zlOutsidePath(missing), zlOutsidePath(missing));
        break;
    case C::giveBack:
        s.giveBack();
        break;
    case C::namedFit:
        s.namedInFiles(true);
        break;
    case C::namedUnfit:
        s.namedInFiles(false);
        break;
    case C::renameInit:
        s.nameInit(zlOutsidePath(missing), zlOutsidePath(missing));
        break;
    case C::clear:
        s.clear();
        break;
    }
}

// The calls whose outcome is the writer's: the only ones made in Computed, which every other
// call waits out first.
bool writerOutcome(zlFactorCall call)
{
    return call == zlFactorCall::writerWrote || call == zlFactorCall::writerGavePacked ||
           call == zlFactorCall::writerGaveAll || call == zlFactorCall::writerFailed;
}

} // namespace

// The table of moves, row by row and for every place no row lists: each call made on a store in
// each place leads where its row says (a fault row reported), and anywhere else leaves the place
// as it is, unreported. No two rows of a call start from the same place.
TEST_F(FactorStore, MovesOfTheTable)
{
    using P = zlFactorPlace;
    const P places[] = {P::None, P::Computed, P::Written, P::PackedGivenBack, P::GivenBack,
                        P::Room, P::Formed,   P::Rotated, P::Current,         P::Unwritten};
    zlDenseMatrix::packed(kOrder).savePacked(zlOutsidePath(chol));
    zlDenseMatrix(kOrder, kOrder).save(zlOutsidePath(ichol));
    std::set<const zlFactorMove*> used;
    for (int c = 0; c <= static_cast<int>(zlFactorCall::clear); ++c) {
        const auto call = static_cast<zlFactorCall>(c);
        for (const P from : places) {
            SCOPED_TRACE(std::string(zlFactorCallName(call)) + " from " + zlFactorPlaceName(from));
            int rows = 0;
            for (const zlFactorMove& move : zlFactorMoves())
                rows += move.call == call && (move.from & zlPlaceBit(from)) ? 1 : 0;
            EXPECT_LE(rows, 1);
            if ((from == P::Computed) != writerOutcome(call)) {
                EXPECT_EQ(rows, 0) << "a row from a place the call never starts in";
                continue;
            }
            BareStore b;
            b.chol = chol;
            b.ichol = ichol;
            bringTo(b, from, call);
            ASSERT_EQ(b.store.place(), from);
            faults.clear();
            makeCall(b, call, dir.filePath("missing"));
            const zlFactorMove* move = zlFactorMoveOf(call, from);
            used.insert(move);
            EXPECT_STREQ(zlFactorPlaceName(b.store.place()), zlFactorPlaceName(move ? move->to : from));
            const QString fault =
                QString::fromLatin1(zlFactorCallName(call)) + " in " + zlFactorPlaceName(from);
            EXPECT_EQ(faults.join("; "), move && move->fault ? fault : QString());
            b.store.waitForWriter();
            faults.clear();
        }
    }
    used.erase(nullptr);
    EXPECT_EQ(used.size(), zlFactorMoves().size()) << "a row no call reaches";
}

// A rotation that is not closed with what it wrote is never taken for the init factors: the next
// load reads them from their files, bit for bit, whether the rotation was a solve whose writes
// nobody noted (the oracle's kernel) or a bare one.
TEST_F(FactorStore, RotationLeftUnclosedIsNotTakenForWritten)
{
    for (const bool oracle : {true, false}) {
        SCOPED_TRACE(oracle ? "the oracle's solve" : "a bare rotation");
        zlContactSet set = zlThreePartContactSet();
        zlQuadraticProblem& t = *set.primal;
        const QString c = chol + (oracle ? "o" : "b"), i = ichol + (oracle ? "o" : "b");
        t.factors.nameInit(zlOutsidePath(c), zlOutsidePath(i));
        ASSERT_EQ(zlFactorBlocks(t), 0);
        zlDenseMatrix fileL = zlDenseMatrix::packed(t.size), fileJ(t.size, t.size);
        ASSERT_TRUE(fileL.load(zlOutsidePath(c)));
        ASSERT_TRUE(fileJ.load(zlOutsidePath(i)));
        ASSERT_EQ(t.factors.initWrites(), 0u);

        if (oracle) {
            zlSolveAsmOracle(t, t, *set.dual);
            ASSERT_EQ(t.status, 0);
            ASSERT_GE(t.activeSet.size(), 2u);
        } else {
            zlFactorRotation rotation = t.factors.rotate();
            rotation.packed()->values[0] = 7.0;
            rotation.inverse()->values[0] = 7.0;
        }
        EXPECT_EQ(t.factors.initWrites(), zlFactorStore::noInitFactors);
        ASSERT_TRUE(t.loadWorkMatrices());
        EXPECT_EQ(t.factors.place(), zlFactorPlace::Written);
        EXPECT_TRUE(t.factors.packed()->values == fileL.values);
        EXPECT_TRUE(t.factors.inverse()->values == fileJ.values);
    }
}

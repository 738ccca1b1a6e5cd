// The owner of a contact problem's factors: where they are, and the thread that writes their
// files.
#include "factor_store.h"

#include "foundation/log.h"
#include "foundation/shown_text.h"

#include <QtGlobal>

#include <chrono>
#include <exception>

// Keeps a problem's two factor matrices and moves them between memory and their files through a
// table of transitions, with one background thread doing the writing. The calls that change the
// factors first wait for that thread, then look up the row for the current place and set the new
// one, and adjust the matrices and the known init prefix to match. Store and thread share one
// atomic word of bits that says who owns each matrix while the write runs. A write's outcome
// reaches the store only in the wait, so the place stays Computed until some call waits.
const char* zlFactorPlaceName(zlFactorPlace place)
{
    switch (place) {
    case zlFactorPlace::None:
        return "none";
    case zlFactorPlace::Computed:
        return "computed";
    case zlFactorPlace::Written:
        return "written";
    case zlFactorPlace::PackedGivenBack:
        return "packed given back";
    case zlFactorPlace::GivenBack:
        return "given back";
    case zlFactorPlace::Room:
        return "room";
    case zlFactorPlace::Formed:
        return "formed";
    case zlFactorPlace::Rotated:
        return "rotated";
    case zlFactorPlace::Current:
        return "current";
    case zlFactorPlace::Unwritten:
        return "unwritten";
    }
    return "?";
}

// Shares the table's names with the log: the four writer outcomes read as variants of
// waitForWriter, the public call that settles them. With no default case, a new enumerator without
// a name can be warned about by the compiler and otherwise falls through to the question mark.
const char* zlFactorCallName(zlFactorCall call)
{
    switch (call) {
    case zlFactorCall::makeRoom:
        return "makeRoom";
    case zlFactorCall::form:
        return "form";
    case zlFactorCall::rotate:
        return "rotate";
    case zlFactorCall::computed:
        return "computed";
    case zlFactorCall::writerWrote:
        return "waitForWriter (written)";
    case zlFactorCall::writerGavePacked:
        return "waitForWriter (packed given back)";
    case zlFactorCall::writerGaveAll:
        return "waitForWriter (given back)";
    case zlFactorCall::writerFailed:
        return "waitForWriter (not written)";
    case zlFactorCall::disown:
        return "disown";
    case zlFactorCall::heldAsCurrent:
        return "heldAsCurrent";
    case zlFactorCall::restoreInit:
        return "restoreInit";
    case zlFactorCall::restoreFailed:
        return "restoreInit (failed)";
    case zlFactorCall::readBack:
        return "readBack";
    case zlFactorCall::readCurrent:
        return "readCurrent";
    case zlFactorCall::readFailed:
        return "read (failed)";
    case zlFactorCall::giveBack:
        return "giveBack";
    case zlFactorCall::namedFit:
        return "namedInFiles (fit)";
    case zlFactorCall::namedUnfit:
        return "namedInFiles (not fit)";
    case zlFactorCall::renameInit:
        return "nameInit (other names)";
    case zlFactorCall::clear:
        return "clear";
    }
    return "?";
}

namespace
{
using P = zlFactorPlace;
using C = zlFactorCall;
// Every place but Computed: the calls wait for the writer first, so they never start there.
constexpr zlFactorPlaces settled = zlPlaceSet({P::None, P::Written, P::PackedGivenBack, P::GivenBack, P::Room,
                                               P::Formed, P::Rotated, P::Current, P::Unwritten});
// The factors in memory, whatever their values (not the files' alone).
constexpr zlFactorPlaces held =
    zlPlaceSet({P::Room, P::Formed, P::Rotated, P::Current, P::Unwritten, P::Written});
} // namespace

// The from sets of one call do not overlap, so the order of its rows does not matter; a new row
// must keep that. Computed is a starting place only for the four writer outcomes, which is why a
// call has to wait before it moves. A fault row still names a destination, and that is the place
// the store takes after the report.
const std::vector<zlFactorMove>& zlFactorMoves()
{
    static const std::vector<zlFactorMove> moves = {
        {C::makeRoom, settled, P::Room, false, "storage of the order is made whatever was held"},
        {C::form, held, P::Formed, false, ""},
        {C::form, zlPlaceBit(P::PackedGivenBack), P::GivenBack, false, "the inverse alone is of no use"},
        {C::form, zlPlaceBit(P::None), P::None, true, "nothing in memory to form in"},
        {C::form, zlPlaceBit(P::GivenBack), P::GivenBack, true, "nothing in memory to form in"},
        {C::rotate, held, P::Rotated, false, "the init prefix is kept"},
        {C::rotate, zlPlaceBit(P::None), P::None, true, "nothing in memory to rotate"},
        {C::rotate, zlPlaceBit(P::GivenBack), P::GivenBack, true, "nothing in memory to rotate"},
        {C::rotate, zlPlaceBit(P::PackedGivenBack), P::PackedGivenBack, true, "no packed factor to rotate"},
        {C::computed, zlPlaceBit(P::Formed), P::Computed, false, ""},
        {C::computed, settled & ~zlPlaceBit(P::Formed), P::Computed, true,
         "only formed factors are computed"},
        {C::writerWrote, zlPlaceBit(P::Computed), P::Written, false, ""},
        {C::writerGavePacked, zlPlaceBit(P::Computed), P::PackedGivenBack, false, ""},
        {C::writerGaveAll, zlPlaceBit(P::Computed), P::GivenBack, false, ""},
        {C::writerFailed, zlPlaceBit(P::Computed), P::Unwritten, false, ""},
        {C::disown, held, P::Room, false, ""},
        {C::disown, zlPlaceBit(P::PackedGivenBack), P::GivenBack, false, "the inverse alone is of no use"},
        {C::heldAsCurrent, held, P::Current, false, ""},
        {C::heldAsCurrent, zlPlaceBit(P::PackedGivenBack), P::GivenBack, false,
         "the inverse alone is of no use"},
        {C::restoreInit, zlPlaceBit(P::Rotated), P::Written, false, ""},
        {C::restoreFailed, zlPlaceBit(P::Rotated), P::Room, false, "what the rotation left is nobody's"},
        {C::readBack, settled, P::Written, false, "the files are read into whatever storage there is"},
        {C::readCurrent, settled, P::Current, false, "the files are read into whatever storage there is"},
        {C::readFailed, held, P::Room, false, "what the failed read left is nobody's"},
        {C::readFailed, zlPlaceSet({P::GivenBack, P::PackedGivenBack}), P::GivenBack, false,
         "the factors stay in their files"},
        {C::giveBack, zlPlaceSet({P::Written, P::PackedGivenBack}), P::GivenBack, false, ""},
        {C::namedFit, settled, P::GivenBack, false, "nothing is kept in memory"},
        {C::namedUnfit, settled & ~zlPlaceBit(P::None), P::None, false, "nothing is kept in memory"},
        {C::renameInit, zlPlaceBit(P::Written), P::Room, false, "the memory is no longer the named files'"},
        {C::renameInit, zlPlaceBit(P::Rotated), P::Room, false,
         "the init prefix is the old files': the new ones are read whole"},
        {C::renameInit, zlPlaceSet({P::PackedGivenBack, P::GivenBack}), P::None, false,
         "the factors are in files no longer named"},
        {C::clear, settled & ~zlPlaceBit(P::None), P::None, false, "everything held is given up"},
    };
    return moves;
}

const zlFactorMove* zlFactorMoveOf(zlFactorCall call, zlFactorPlace from)
{
    // Each place is one bit, so a row matches when the bit is in its set. For disown from
    // PackedGivenBack the bit is 8: the first disown row has 996 (bits 2 and 5 to 9) and does not
    // match, the second does and leads to GivenBack. From GivenBack, bit 16, neither matches and
    // the result is null.
    for (const zlFactorMove& move : zlFactorMoves())
        if (move.call == call && (move.from & zlPlaceBit(from)))
            return &move;
    return nullptr;
}

// An empty name takes precedence: the line then says there is no file name, and a reason passed
// with it is not shown. With a name, the reason follows after a colon only when there is one.
QString zlUnwrittenFileLine(const char* what, const QString& name, const QString& reason)
{
    return QStringLiteral("\nError: the ") + QLatin1String(what) +
           (name.isEmpty()
                ? QStringLiteral(" of the problem has no file name; it is not written")
                : QStringLiteral(" file ") + zlQuotedName(name) + QStringLiteral(" cannot be written") +
                      (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
}

// Takes bare pointers and owns nothing yet. The store moves its owning pointers in later; that
// does not move the matrices themselves, so these addresses stay good.
zlFactorWrite::zlFactorWrite(zlDenseMatrix* packed, zlDenseMatrix* inverse, bool giveBack)
    : m_packedAt(packed), m_inverseAt(inverse), m_giveBack(giveBack)
{
}

void zlFactorWrite::packedWritten()
{
    // Without give-back no bit is set, and the wait reads the untouched word as both files written
    // with the matrices still in memory.
    if (!m_giveBack)
        return;
    // The store no longer points at this storage; the wait for the write lets it go.
    zlReleaseZeroPages(m_packedAt->values.data(), m_packedAt->values.data() + m_packedAt->values.size());
    // Set after the release. From here on the wait will not hand this matrix back to the store,
    // and an exception in the write is put down to the inverse's file.
    m_state.fetch_or(packedGone);
}

void zlFactorWrite::inverseWritten()
{
    // The store hands the inverse over before it says it is unused: seeing the word, the write
    // owns it.
    if (m_giveBack && (m_state.fetch_or(inverseDone) & inverseUnused)) {
        zlReleaseZeroPages(m_inverseAt->values.data(),
                           m_inverseAt->values.data() + m_inverseAt->values.size());
        m_state.fetch_or(inverseGone);
    }
}

std::function<void(zlFactorPlace, zlFactorCall)> zlFactorStore::unexpected;

zlFactorRotation::~zlFactorRotation()
{
    // What the rotation wrote is not known: no prefix of the init factor is either.
    if (!m_closed)
        m_store.m_initWrites = zlFactorStore::noInitFactors;
}

// The known prefix is the furthest any rotation has written, so it only grows: after closes with
// 40, 25 and 60 it is 40, 40 and 60. Closing does not bring back a prefix that was already lost.
void zlFactorRotation::close(std::size_t prefix)
{
    m_closed = true;
    std::size_t& known = m_store.m_initWrites;
    if (known != zlFactorStore::noInitFactors && prefix > known)
        known = prefix;
}

zlFactorStore::~zlFactorStore()
{
    // The future would block on its own destruction too, but its result would be dropped; waiting
    // here still logs a file that could not be written.
    waitForWriter();
}

bool zlFactorStore::filesOwn() const
{
    waitForWriter();
    return m_place == zlFactorPlace::Written || m_place == zlFactorPlace::PackedGivenBack;
}

// PackedGivenBack satisfies both this and filesOwn, since one factor is in memory as its file
// holds it and the other is only in its file. The two answers are therefore not opposites.
bool zlFactorStore::inFiles() const
{
    waitForWriter();
    return m_place == zlFactorPlace::PackedGivenBack || m_place == zlFactorPlace::GivenBack;
}

const zlDenseMatrix* zlFactorStore::packed() const
{
    // During a give-back write the pointer has been moved to the write, so reading it before the
    // wait would give null even where the matrix comes back.
    waitForWriter();
    return m_packed.get();
}

const zlDenseMatrix* zlFactorStore::inverse() const
{
    waitForWriter();
    return m_inverse.get();
}

// Null when the packed factor is not in memory. From PackedGivenBack the move to GivenBack also
// drops the inverse, so inverseToForm returns null afterwards as well. Calling both in turn is
// fine: the second finds the store already Formed.
zlDenseMatrix* zlFactorStore::packedToForm()
{
    leaveFiles(zlFactorCall::form);
    return m_packed.get();
}

zlDenseMatrix* zlFactorStore::inverseToForm()
{
    leaveFiles(zlFactorCall::form);
    return m_inverse.get();
}

zlFactorRotation zlFactorStore::rotate()
{
    leaveFiles(zlFactorCall::rotate);
    // The rotation cannot be copied; it is built directly in the caller's variable, so its
    // destructor, which drops the prefix when unclosed, runs once, at the end of the caller's
    // scope.
    return zlFactorRotation(*this, m_packed.get(), m_inverse.get());
}

const zlDenseMatrix* zlFactorStore::initInverse(int n) const
{
    // Computed counts because the matrix already holds the values being written. Once
    // giveBackWhenWritten has handed the inverse over, the pointer is empty and the result is null
    // although the place is still Computed.
    const bool own = m_place == zlFactorPlace::Computed || m_place == zlFactorPlace::Written ||
                     m_place == zlFactorPlace::PackedGivenBack;
    return own && m_inverse && m_inverse->rows == n && m_inverse->cols == n ? m_inverse.get() : nullptr;
}

bool zlFactorStore::makeRoom(int n)
{
    waitForWriter();
    go(zlFactorCall::makeRoom);
    m_initWrites = noInitFactors;
    // Matrices that fit keep their old values, so a caller that gets true must not count on zeros.
    if (m_inverse && m_inverse->rows == n && m_inverse->cols == n && m_packed && m_packed->isPacked() &&
        m_packed->rows == n)
        return true;
    // New matrices are zero pages from the system: the old ones go first.
    m_inverse.reset();
    m_packed.reset();
    m_inverse.reset(new zlDenseMatrix(n, n));
    m_packed.reset(new zlDenseMatrix(zlDenseMatrix::packed(n)));
    return false;
}

void zlFactorStore::computed(std::function<std::optional<QString>(zlFactorWrite&)> write, bool giveBack)
{
    // An earlier write has to be settled first, because its job and future are replaced below.
    waitForWriter();
    go(zlFactorCall::computed);
    // The addresses must be taken before the packed pointer is moved into the job, which leaves
    // the store's own pointer null.
    auto job = std::make_shared<zlFactorWrite>(m_packed.get(), m_inverse.get(), giveBack);
    if (giveBack)
        job->m_packed = std::move(m_packed);
    m_write = job;
    // No solve has touched the new factor yet, so the whole array is the init factor and the
    // written prefix is zero long.
    m_initWrites = 0;
    // The async policy forces a real thread; a deferred task would not start until the wait. The
    // job is shared and the file names are copied, so the thread does not read the store's members
    // and nameCurrent can change names without waiting.
    m_writer = std::async(std::launch::async, [job, write = std::move(write), files = m_files] {
        // A write that throws is one that could not write the file it was at.
        const auto at = [&job, &files] {
            return (job->m_state.load() & zlFactorWrite::packedGone ? files.invChol() : files.chol()).path();
        };
        try {
            const std::optional<QString> name = write(*job);
            // No name means both files were written. A name that is present but empty still counts
            // as not written, which the wait treats as a failure without a log line.
            return name ? std::optional<Unwritten>(Unwritten{*name, QString()}) : std::nullopt;
        } catch (const std::exception& e) {
            return std::optional<Unwritten>(Unwritten{at(), QString::fromLocal8Bit(e.what())});
        } catch (...) {
            return std::optional<Unwritten>(Unwritten{at(), QStringLiteral("the write failed")});
        }
    });
}

void zlFactorStore::waitForWriter() const
{
    // Taking the result makes the future invalid, so repeated waits return here at once and each
    // write is settled and logged a single time.
    if (!m_writer.valid())
        return;
    const std::optional<Unwritten> unwritten = m_writer.get();
    // Moving the job out also clears m_write. This local is the last holder once the thread's copy
    // is gone, so matrices that were given back are freed with it.
    const std::shared_ptr<zlFactorWrite> write = std::move(m_write);
    // Read after the result is taken, when the write has ended and the bits no longer change.
    const int given = write->m_state.load();
    // What the write holds and did not give back is the store's again; the rest goes with it.
    if (write->m_packed && !(given & zlFactorWrite::packedGone))
        m_packed = std::move(write->m_packed);
    if (write->m_inverse && !(given & zlFactorWrite::inverseGone))
        m_inverse = std::move(write->m_inverse);
    if (unwritten) {
        // The factors in memory are not the files'; an inverse whose packed factor went to its
        // file is of no use alone.
        m_initWrites = noInitFactors;
        if (given & zlFactorWrite::packedGone) {
            m_inverse.reset();
            go(zlFactorCall::writerGaveAll);
        } else {
            go(zlFactorCall::writerFailed);
        }
        // Factors asked for without file names are kept in memory only; a write that failed is
        // reported whatever the name.
        if (!unwritten->name.isEmpty() || !unwritten->reason.isEmpty())
            zlProgramLog().writeLine(zlUnwrittenFileLine("block factor", unwritten->name, unwritten->reason));
    } else if (given & zlFactorWrite::inverseGone) {
        m_initWrites = noInitFactors;
        go(zlFactorCall::writerGaveAll);
    } else if (given & zlFactorWrite::packedGone) {
        // The prefix describes the packed array in memory, which is gone, so it goes too.
        m_initWrites = noInitFactors;
        go(zlFactorCall::writerGavePacked);
    } else {
        go(zlFactorCall::writerWrote);
    }
}

// Const because const readers settle the writer through it; the place is mutable for that. The new
// place is set before a fault is reported, so a handler that looks at the store sees the move
// already made.
void zlFactorStore::go(zlFactorCall call) const
{
    const zlFactorMove* move = zlFactorMoveOf(call, m_place);
    if (!move)
        return;
    const zlFactorPlace before = m_place;
    m_place = move->to;
    if (move->fault)
        fault(before, call);
}

void zlFactorStore::fault(zlFactorPlace at, zlFactorCall call)
{
    const char* name = zlFactorCallName(call);
    zlProgramLog().writeLine(QStringLiteral("\nError: the factor store was asked for ") +
                             QLatin1String(name) + QStringLiteral(" in the place \"") +
                             QLatin1String(zlFactorPlaceName(at)) +
                             QStringLiteral("\", which its transitions do not start from"));
    // A handler replaces the assertion, so with one set the program carries on after the report.
    if (unexpected)
        unexpected(at, call);
    else
        Q_ASSERT_X(false, name, "a factor store transition from a place it does not start from");
}

void zlFactorStore::leaveFiles(zlFactorCall call)
{
    waitForWriter();
    // Taken after the wait, since the wait itself can turn Computed into PackedGivenBack, and the
    // test below must see only the change this call makes.
    const zlFactorPlace before = m_place;
    go(call);
    // Only a rotation keeps the init prefix; it drops it itself when it is not closed.
    if (call != zlFactorCall::rotate)
        m_initWrites = noInitFactors;
    // The inverse alone is of no use once it is not its file's.
    if (before == zlFactorPlace::PackedGivenBack && m_place == zlFactorPlace::GivenBack)
        m_inverse.reset();
}

// From None or GivenBack the table has no row, so the place stays as it is and only the init
// prefix is dropped.
void zlFactorStore::disown()
{
    leaveFiles(zlFactorCall::disown);
}

void zlFactorStore::heldAsCurrent()
{
    leaveFiles(zlFactorCall::heldAsCurrent);
}

bool zlFactorStore::restoreInit(
    const std::function<bool(zlDenseMatrix& packed, zlDenseMatrix& inverse, std::size_t prefix)>& form)
{
    waitForWriter();
    // Rebuilding needs both matrices and a known prefix. With a prefix of 40, the values from the
    // 41st on are still the init factor's, so only the first 40 have to come from the file.
    if (m_initWrites == noInitFactors || !m_packed || !m_inverse || m_place != zlFactorPlace::Rotated)
        return false;
    if (!form(*m_packed, *m_inverse, m_initWrites)) {
        m_initWrites = noInitFactors;
        go(zlFactorCall::restoreFailed);
        return false;
    }
    go(zlFactorCall::restoreInit);
    // The array is wholly the init factor again, so the next rotation counts its prefix from zero.
    m_initWrites = 0;
    return true;
}

// Factors that do not depend on the old files, such as Formed ones, have no row here and survive
// the new names, so a caller may form first and name the files afterwards. Written and Rotated
// factors keep their storage as Room, while factors partly or wholly in the old files are dropped.
// The same names again change nothing.
void zlFactorStore::nameInit(const zlCacheFile& chol, const zlCacheFile& invChol)
{
    waitForWriter();
    if (chol != m_files.m_chol || invChol != m_files.m_invChol) {
        const zlFactorPlace before = m_place;
        go(zlFactorCall::renameInit);
        // An unchanged place means no row applied, and then matrices and prefix are left alone.
        if (m_place != before) {
            m_initWrites = noInitFactors;
            if (m_place == zlFactorPlace::None) {
                m_inverse.reset();
                m_packed.reset();
            }
        }
    }
    m_files.m_chol = chol;
    m_files.m_invChol = invChol;
}

// Does not wait and does not touch the place, and the flag that says the init files stand in for
// the current copies stays as it was.
void zlFactorStore::nameCurrent(const zlCacheFile& chol, const zlCacheFile& invChol)
{
    m_files.m_currentChol = chol;
    m_files.m_currentInvChol = invChol;
}

void zlFactorStore::keepCurrent()
{
    m_files.m_currentIsInit = false;
    m_files.m_currentKept = true;
}

// Reads and clears the flag in one call, so a second call returns false and the kept factors are
// not written twice.
bool zlFactorStore::takeKept()
{
    const bool kept = m_files.m_currentKept;
    m_files.m_currentKept = false;
    return kept;
}

void zlFactorStore::initAsCurrent(const zlCacheFile& chol, const zlCacheFile& invChol)
{
    m_files.m_currentKept = false;
    nameCurrent(chol, invChol);
    // While this is set, the held current names resolve to the init files, and the names just
    // stored are not used for reading yet.
    m_files.m_currentIsInit = true;
}

bool zlFactorStore::read(int n, const zlCacheFile& chol, const zlCacheFile& invChol, zlFactorCall call)
{
    waitForWriter();
    // Matrices of the right form are read into as they are: no fresh storage.
    auto invStorage = zlDenseMatrix::Storage::Used, cholStorage = zlDenseMatrix::Storage::Used;
    // The storage kind passed to load tells whether the matrix was just made or holds older
    // values, so it has to follow each replacement.
    if (!m_inverse || m_inverse->rows != n || m_inverse->cols != n) {
        m_inverse.reset(new zlDenseMatrix(n, n));
        invStorage = zlDenseMatrix::Storage::Fresh;
    }
    if (!m_packed || !m_packed->isPacked() || m_packed->rows != n) {
        m_packed.reset(new zlDenseMatrix(zlDenseMatrix::packed(n)));
        cholStorage = zlDenseMatrix::Storage::Fresh;
    }
    // Dropped before loading, since even a failed load may have overwritten part of the init
    // factor.
    m_initWrites = noInitFactors;
    const bool ok =
        m_inverse->load(invChol.target(), invStorage) && m_packed->load(chol.target(), cholStorage);
    if (ok) {
        go(call);
        return true;
    }
    // What a failed read left in the storage is nobody's factor: factors that were only in their
    // files stay there, and a store that held none holds none.
    go(zlFactorCall::readFailed);
    // These two places promise nothing in memory, so storage made above for the read must not
    // stay. In Room the storage is kept for the next attempt.
    if (m_place == zlFactorPlace::None || m_place == zlFactorPlace::GivenBack) {
        m_inverse.reset();
        m_packed.reset();
    }
    return false;
}

void zlFactorStore::giveBack()
{
    // The guard waits for the writer and protects factors that exist only in memory: Formed,
    // Rotated, Current and Unwritten ones are not dropped here.
    if (!filesOwn())
        return;
    m_inverse.reset();
    m_packed.reset();
    m_initWrites = noInitFactors;
    go(zlFactorCall::giveBack);
}

bool zlFactorStore::giveBackWhenWritten()
{
    // The zero wait only polls, so this call does not block. A finished writer can no longer take
    // the inverse, and the caller is told so.
    if (!m_write || !m_write->m_giveBack || !m_writer.valid() ||
        m_writer.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return false;
    // The pointer must be in the job before the bit is set, because the writer may act on the bit
    // at once.
    m_write->m_inverse = std::move(m_inverse);
    // The counterpart of the step in inverseWritten: whichever side comes second sees the other's
    // bit. From state 1 this returns 1, and the writer will release the inverse; from state 3 it
    // returns 3, the writer is already past it, and the store takes it back.
    if (!(m_write->m_state.fetch_or(zlFactorWrite::inverseUnused) & zlFactorWrite::inverseDone))
        return true;
    // The write is past the inverse: it will not take it.
    m_inverse = std::move(m_write->m_inverse);
    return false;
}

void zlFactorStore::namedInFiles(bool fit)
{
    // Must come before the resets: the thread may still be reading the inverse, and without
    // give-back the packed factor too, through bare pointers.
    waitForWriter();
    m_inverse.reset();
    m_packed.reset();
    m_initWrites = noInitFactors;
    go(fit ? zlFactorCall::namedFit : zlFactorCall::namedUnfit);
}

// The file names are kept; only the factors, the prefix and the place are reset. On a store
// already at None the table has no row and nothing moves.
void zlFactorStore::clear()
{
    waitForWriter();
    m_inverse.reset();
    m_packed.reset();
    m_initWrites = noInitFactors;
    go(zlFactorCall::clear);
}

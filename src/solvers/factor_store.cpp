// The owner of a contact problem's factors: where they are, and the thread that writes their
// files.
#include "factor_store.h"

#include "foundation/log.h"

#include <QtGlobal>

#include <chrono>
#include <exception>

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

QString zlUnwrittenFileLine(const char* what, const QString& name, const QString& reason)
{
    return QStringLiteral("\nError: the ") + QLatin1String(what) +
           (name.isEmpty() ? QStringLiteral(" of the problem has no file name; it is not written")
                           : QStringLiteral(" file ") + name + QStringLiteral(" cannot be written") +
                                 (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
}

zlFactorWrite::zlFactorWrite(zlDenseMatrix* packed, zlDenseMatrix* inverse, bool giveBack)
    : m_packedAt(packed), m_inverseAt(inverse), m_giveBack(giveBack)
{
}

void zlFactorWrite::packedWritten()
{
    if (!m_giveBack)
        return;
    // The store no longer points at this storage; the wait for the write lets it go.
    zlReleaseZeroPages(m_packedAt->values.data(), m_packedAt->values.data() + m_packedAt->values.size());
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

std::function<void(zlFactorPlace, const char*)> zlFactorStore::unexpected;

zlFactorStore::~zlFactorStore()
{
    waitForWriter();
}

bool zlFactorStore::filesOwn() const
{
    waitForWriter();
    return m_place == zlFactorPlace::Written || m_place == zlFactorPlace::PackedGivenBack;
}

bool zlFactorStore::inFiles() const
{
    waitForWriter();
    return m_place == zlFactorPlace::PackedGivenBack || m_place == zlFactorPlace::GivenBack;
}

const zlDenseMatrix* zlFactorStore::packed() const
{
    waitForWriter();
    return m_packed.get();
}

const zlDenseMatrix* zlFactorStore::inverse() const
{
    waitForWriter();
    return m_inverse.get();
}

zlDenseMatrix* zlFactorStore::packedForWrite(zlFactorChange change)
{
    leaveFiles(change == zlFactorChange::Rotate ? zlFactorPlace::Rotated : zlFactorPlace::Formed,
               "packedForWrite");
    return m_packed.get();
}

zlDenseMatrix* zlFactorStore::inverseForWrite(zlFactorChange change)
{
    leaveFiles(change == zlFactorChange::Rotate ? zlFactorPlace::Rotated : zlFactorPlace::Formed,
               "inverseForWrite");
    return m_inverse.get();
}

const zlDenseMatrix* zlFactorStore::initInverse(int n) const
{
    const bool own = m_place == zlFactorPlace::Computed || m_place == zlFactorPlace::Written ||
                     m_place == zlFactorPlace::PackedGivenBack;
    return own && m_inverse && m_inverse->rows == n && m_inverse->cols == n ? m_inverse.get() : nullptr;
}

bool zlFactorStore::makeRoom(int n)
{
    waitForWriter();
    m_place = zlFactorPlace::Room;
    m_initWrites = noInitFactors;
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
    waitForWriter();
    move({zlFactorPlace::Formed}, zlFactorPlace::Computed, "computed");
    auto job = std::make_shared<zlFactorWrite>(m_packed.get(), m_inverse.get(), giveBack);
    if (giveBack)
        job->m_packed = std::move(m_packed);
    m_write = job;
    m_initWrites = 0;
    m_writer = std::async(std::launch::async, [job, write = std::move(write), files = m_files] {
        // A write that throws is one that could not write the file it was at.
        const auto at = [&job, &files] {
            return job->m_state.load() & zlFactorWrite::packedGone ? files.invChol() : files.chol();
        };
        try {
            const std::optional<QString> name = write(*job);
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
    if (!m_writer.valid())
        return;
    const std::optional<Unwritten> unwritten = m_writer.get();
    const std::shared_ptr<zlFactorWrite> write = std::move(m_write);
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
            m_place = zlFactorPlace::GivenBack;
        } else {
            m_place = zlFactorPlace::Unwritten;
        }
        // Factors asked for without file names are kept in memory only; a write that failed is
        // reported whatever the name.
        if (!unwritten->name.isEmpty() || !unwritten->reason.isEmpty())
            zlProgramLog().writeLine(zlUnwrittenFileLine("block factor", unwritten->name, unwritten->reason));
    } else if (given & zlFactorWrite::inverseGone) {
        m_initWrites = noInitFactors;
        m_place = zlFactorPlace::GivenBack;
    } else if (given & zlFactorWrite::packedGone) {
        m_initWrites = noInitFactors;
        m_place = zlFactorPlace::PackedGivenBack;
    } else {
        m_place = zlFactorPlace::Written;
    }
}

void zlFactorStore::move(std::initializer_list<zlFactorPlace> from, zlFactorPlace to, const char* call) const
{
    const zlFactorPlace before = m_place;
    m_place = to;
    for (const zlFactorPlace allowed : from)
        if (before == allowed)
            return;
    fault(before, call);
}

void zlFactorStore::fault(zlFactorPlace at, const char* call)
{
    zlProgramLog().writeLine(QStringLiteral("\nError: the factor store was asked for ") +
                             QLatin1String(call) + QStringLiteral(" in the place \"") +
                             QLatin1String(zlFactorPlaceName(at)) +
                             QStringLiteral("\", which its transitions do not start from"));
    if (unexpected)
        unexpected(at, call);
    else
        Q_ASSERT_X(false, call, "a factor store transition from a place it does not start from");
}

void zlFactorStore::leaveFiles(zlFactorPlace to, const char* call)
{
    waitForWriter();
    using P = zlFactorPlace;
    const bool write = to == P::Formed || to == P::Rotated;
    // Nothing in memory stays so; a writer finds nothing to write in.
    if (m_place == P::None || m_place == P::GivenBack ||
        (to == P::Rotated && m_place == P::PackedGivenBack)) {
        if (write)
            fault(m_place, call);
        return;
    }
    if (to != P::Rotated)
        m_initWrites = noInitFactors;
    if (m_place == P::PackedGivenBack) {
        // The inverse alone is of no use once it is not its file's.
        m_inverse.reset();
        m_place = P::GivenBack;
        return;
    }
    move({P::Room, P::Formed, P::Rotated, P::Current, P::Unwritten, P::Written}, to, call);
}

void zlFactorStore::disown()
{
    leaveFiles(zlFactorPlace::Room, "disown");
}

void zlFactorStore::heldAsCurrent()
{
    leaveFiles(zlFactorPlace::Current, "heldAsCurrent");
}

void zlFactorStore::restored()
{
    waitForWriter();
    move({zlFactorPlace::Rotated}, zlFactorPlace::Written, "restored");
    m_initWrites = 0;
}

bool zlFactorStore::read(int n, const QString& chol, const QString& invChol, zlFactorPlace after)
{
    waitForWriter();
    const zlFactorPlace before = m_place;
    // Matrices of the right form are read into as they are: no fresh storage.
    auto invStorage = zlDenseMatrix::Storage::Used, cholStorage = zlDenseMatrix::Storage::Used;
    if (!m_inverse || m_inverse->rows != n || m_inverse->cols != n) {
        m_inverse.reset(new zlDenseMatrix(n, n));
        invStorage = zlDenseMatrix::Storage::Fresh;
    }
    if (!m_packed || !m_packed->isPacked() || m_packed->rows != n) {
        m_packed.reset(new zlDenseMatrix(zlDenseMatrix::packed(n)));
        cholStorage = zlDenseMatrix::Storage::Fresh;
    }
    m_initWrites = noInitFactors;
    const bool ok = m_inverse->load(invChol, invStorage) && m_packed->load(chol, cholStorage);
    if (ok) {
        m_place = after;
        return true;
    }
    // What a failed read left in the storage is nobody's factor: factors that were only in their
    // files stay there, and a store that held none holds none.
    if (before == zlFactorPlace::None || before == zlFactorPlace::GivenBack ||
        before == zlFactorPlace::PackedGivenBack) {
        m_inverse.reset();
        m_packed.reset();
        m_place = before == zlFactorPlace::None ? zlFactorPlace::None : zlFactorPlace::GivenBack;
    } else {
        m_place = zlFactorPlace::Room;
    }
    return false;
}

void zlFactorStore::giveBack()
{
    if (!filesOwn())
        return;
    m_inverse.reset();
    m_packed.reset();
    m_initWrites = noInitFactors;
    m_place = zlFactorPlace::GivenBack;
}

bool zlFactorStore::giveBackWhenWritten()
{
    if (!m_write || !m_write->m_giveBack || !m_writer.valid() ||
        m_writer.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        return false;
    m_write->m_inverse = std::move(m_inverse);
    if (!(m_write->m_state.fetch_or(zlFactorWrite::inverseUnused) & zlFactorWrite::inverseDone))
        return true;
    // The write is past the inverse: it will not take it.
    m_inverse = std::move(m_write->m_inverse);
    return false;
}

void zlFactorStore::namedInFiles(bool fit)
{
    clear();
    m_place = fit ? zlFactorPlace::GivenBack : zlFactorPlace::None;
}

void zlFactorStore::clear()
{
    waitForWriter();
    m_inverse.reset();
    m_packed.reset();
    m_initWrites = noInitFactors;
    m_place = zlFactorPlace::None;
}

void zlFactorFileNames::nameInit(const QString& chol, const QString& invChol)
{
    m_chol = chol;
    m_invChol = invChol;
}

void zlFactorFileNames::nameCurrent(const QString& chol, const QString& invChol)
{
    if (!chol.isEmpty())
        m_currentChol = chol;
    if (!invChol.isEmpty())
        m_currentInvChol = invChol;
}

void zlFactorFileNames::renameCurrent(const QString& chol, const QString& invChol)
{
    m_currentChol = chol;
    m_currentInvChol = invChol;
}

void zlFactorFileNames::keepCurrent()
{
    m_currentIsInit = false;
    m_currentKept = true;
}

bool zlFactorFileNames::takeKept()
{
    const bool kept = m_currentKept;
    m_currentKept = false;
    return kept;
}

void zlFactorFileNames::initAsCurrent(const QString& chol, const QString& invChol)
{
    m_currentKept = false;
    renameCurrent(chol, invChol);
    m_currentIsInit = true;
}

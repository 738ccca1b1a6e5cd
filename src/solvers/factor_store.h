// Where a contact problem's factors are: the packed Cholesky factor R and its dense inverse J in
// memory, in their files or both, and the thread that writes their files.
#pragma once

#include "dense_matrix.h"
#include "foundation/reading/cache_files.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Where the factors are. Each place in memory that is not the files' says how the factors got
// there; those places behave alike and differ in what a reader of the log or a test learns.
enum class zlFactorPlace {
    // No factors, and no files named to hold them.
    None,
    // Just computed in memory; the writer thread is writing their files.
    Computed,
    // In memory, bit for bit what their files hold (written there, or taken back from them).
    Written,
    // The inverse factor in memory as its file holds it; the packed factor given back to its file.
    PackedGivenBack,
    // Only in their files: given back once written, or named without being read.
    GivenBack,
    // Storage in memory whose values nobody counts on: made for factors to be formed in, left by
    // a read that failed, or disowned before the files are read again.
    Room,
    // Formed in memory by their user (a factorisation, a free part's own factors), not in files.
    Formed,
    // Rotated in place by a solve; a prefix of the packed factor's array is known when they were
    // the init factors (initWrites).
    Rotated,
    // Read from the files of a solve's current factors, or the current factors kept in memory.
    Current,
    // Computed, and their files could not be written.
    Unwritten,
};
// The name of a place, for messages.
const char* zlFactorPlaceName(zlFactorPlace place);

// The program log's line for a cache file of a problem that was not written (no name, or the
// reason).
QString zlUnwrittenFileLine(const char* what, const QString& name, const QString& reason = QString());

// What the thread writing the factor files holds of the factors, and what it and the store tell
// each other while it runs. With give-back, the packed factor belongs to the write from its start
// (the store no longer points at it); the inverse stays the store's until the store says nothing
// reads it in memory any more (zlFactorStore::giveBackWhenWritten), and then goes to the write.
class zlFactorWrite
{
  public:
    zlFactorWrite(zlDenseMatrix* packed, zlDenseMatrix* inverse, bool giveBack);
    zlFactorWrite(const zlFactorWrite&) = delete;
    zlFactorWrite& operator=(const zlFactorWrite&) = delete;

    // The matrices the write reads (and may clear pages of zeros in).
    zlDenseMatrix& packed() { return *m_packedAt; }
    zlDenseMatrix& inverse() { return *m_inverseAt; }
    bool givesBack() const { return m_giveBack; }
    // The packed factor's file is written: with give-back its storage goes back to the system.
    void packedWritten();
    // The inverse factor's file is written: its storage goes back to the system when the store
    // said nothing reads it in memory any more.
    void inverseWritten();

  private:
    friend class zlFactorStore;
    enum : int { packedGone = 1, inverseDone = 2, inverseUnused = 4, inverseGone = 8 };
    std::atomic<int> m_state{0};
    zlDenseMatrix* m_packedAt;
    zlDenseMatrix* m_inverseAt;
    const bool m_giveBack;
    // Owned by the write: the packed factor (give-back), the inverse once the store let it go.
    std::unique_ptr<zlDenseMatrix> m_packed;
    std::unique_ptr<zlDenseMatrix> m_inverse;
};

// The files of a problem's factors: the init factors (what a factorisation wrote, or the caches
// named) and a solve's current copies, with what is known of those copies. Each is a file of the
// project's folder, reached through the folder held by the open project, or an outside path (a
// test's own folder), as it was named; or none.
class zlFactorFileNames
{
  public:
    const zlCacheFile& chol() const { return m_chol; }
    const zlCacheFile& invChol() const { return m_invChol; }
    const zlCacheFile& currentChol() const { return m_currentChol; }
    const zlCacheFile& currentInvChol() const { return m_currentInvChol; }
    // The files that hold the current factors: the init files while no current copy was written
    // since the init factors became the current ones (they hold the same bytes).
    const zlCacheFile& currentCholHeld() const { return m_currentIsInit ? m_chol : m_currentChol; }
    const zlCacheFile& currentInvCholHeld() const { return m_currentIsInit ? m_invChol : m_currentInvChol; }
    // The current factors are kept in memory and not yet written to the current files.
    bool currentKept() const { return m_currentKept; }

  private:
    // Only the store names the files: a name changes with what the store's place says of them.
    friend class zlFactorStore;
    zlCacheFile m_chol;
    zlCacheFile m_invChol;
    zlCacheFile m_currentChol;
    zlCacheFile m_currentInvChol;
    bool m_currentKept = false;
    bool m_currentIsInit = false;
};

// The calls that move the store, as its table of moves names them. A call whose outcome decides
// the place has a name for each outcome.
enum class zlFactorCall {
    makeRoom,
    form,             // packedToForm, inverseToForm
    rotate,           // rotate: a zlFactorRotation opens
    computed,         // the writer starts
    writerWrote,      // waitForWriter: both files written, nothing given back
    writerGavePacked, // waitForWriter: both written, the packed factor given back
    writerGaveAll,    // waitForWriter: both given back, or a file failed after the packed factor went
    writerFailed,     // waitForWriter: a file not written (or the write threw), nothing given back
    disown,
    heldAsCurrent,
    restoreInit,   // the init factors formed again from the rotated ones
    restoreFailed, // the prefix could not be read back
    readBack,
    readCurrent,
    readFailed, // readBack or readCurrent: a file that does not load
    giveBack,
    namedFit,   // namedInFiles(true)
    namedUnfit, // namedInFiles(false)
    renameInit, // nameInit with other names than the ones named
    clear,
};
const char* zlFactorCallName(zlFactorCall call);

// A set of places, one bit each.
using zlFactorPlaces = unsigned;
constexpr zlFactorPlaces zlPlaceBit(zlFactorPlace place)
{
    return 1u << static_cast<unsigned>(place);
}
constexpr zlFactorPlaces zlPlaceSet(std::initializer_list<zlFactorPlace> places)
{
    zlFactorPlaces set = 0;
    for (const zlFactorPlace p : places)
        set |= zlPlaceBit(p);
    return set;
}

// One move of the table: the call from any of the places leads to `to`; a fault row is a call
// the store does not expect from there (reported, and the move is still made).
struct zlFactorMove {
    zlFactorCall call;
    zlFactorPlaces from;
    zlFactorPlace to;
    bool fault;
    const char* why; // one line where the row is not plain
};

// The table of moves. A call from a place no row lists leaves the place as it is (and is no
// fault): a read, a give-back of factors that are not the files', a drop of nothing.
const std::vector<zlFactorMove>& zlFactorMoves();
// The row of the call from the place; null when none lists it.
const zlFactorMove* zlFactorMoveOf(zlFactorCall call, zlFactorPlace from);

class zlFactorStore;

// A rotation of the factors in place by a solve: the store is Rotated while it is open. Closing
// it with the prefix of R's array the rotation wrote keeps the init prefix known, so that the
// init factors can be formed again from the rest; a rotation that ends unclosed drops the prefix,
// and the init factors are read from their files again.
class zlFactorRotation
{
  public:
    zlFactorRotation(const zlFactorRotation&) = delete;
    zlFactorRotation& operator=(const zlFactorRotation&) = delete;
    ~zlFactorRotation();

    // The factors to rotate; null where the store holds none.
    zlDenseMatrix* packed() const { return m_packed; }
    zlDenseMatrix* inverse() const { return m_inverse; }
    // The rotation wrote the first prefix values of R's array and nothing beyond them.
    void close(std::size_t prefix);

  private:
    friend class zlFactorStore;
    zlFactorRotation(zlFactorStore& store, zlDenseMatrix* packed, zlDenseMatrix* inverse)
        : m_store(store), m_packed(packed), m_inverse(inverse)
    {
    }
    zlFactorStore& m_store;
    zlDenseMatrix* m_packed;
    zlDenseMatrix* m_inverse;
    bool m_closed = false;
};

// The one owner of a problem's factors and their file names. The read accessors wait for the
// writer first and hand out only what the place holds in memory: nothing once it is given back,
// and nothing to change. A caller that changes the factors says how (packedToForm, rotate), and
// the store moves to the place that says so; the file names change only through the store's
// calls, which keep the place true to them. Every move is a row of zlFactorMoves().
class zlFactorStore
{
  public:
    zlFactorStore() = default;
    ~zlFactorStore();
    zlFactorStore(const zlFactorStore&) = delete;
    zlFactorStore& operator=(const zlFactorStore&) = delete;

    // Where the factors are now, without waiting: Computed while the writer was not waited for.
    zlFactorPlace place() const { return m_place; }
    // The writer runs or was not waited for.
    bool writing() const { return m_writer.valid(); }
    // Some factor is in memory, or is being written from memory (no wait).
    bool holdsAny() const { return m_packed || m_inverse || writing(); }
    // After the wait: the factors in memory are their files' (Written, PackedGivenBack).
    bool filesOwn() const;
    // After the wait: the factors are not in memory because their files hold them.
    bool inFiles() const;

    // The factor files.
    const zlFactorFileNames& files() const { return m_files; }
    // The init factor files. Other files than the ones the factors in memory or in files are
    // held for disown those: the factors are read from the new files when next needed.
    void nameInit(const zlCacheFile& chol, const zlCacheFile& invChol);
    // The current copies' files, as given (none names none).
    void nameCurrent(const zlCacheFile& chol, const zlCacheFile& invChol);
    // The current factors stay in memory; they go to their files when something changes them.
    void keepCurrent();
    // The kept current factors are about to be written (true), or none were kept (false).
    bool takeKept();
    // The kept current factors are given up unwritten.
    void forgetKept() { m_files.m_currentKept = false; }
    // The current factors were written to the current files.
    void currentWritten() { m_files.m_currentIsInit = false; }
    // The init factors are the current ones, under the given names, with no copy written.
    void initAsCurrent(const zlCacheFile& chol, const zlCacheFile& invChol);

    // The matrices in memory, after the wait for the writer; null where the place holds none.
    const zlDenseMatrix* packed() const;
    const zlDenseMatrix* inverse() const;
    // The same, for the caller to form factors of its own in (Formed; no file's).
    zlDenseMatrix* packedToForm();
    zlDenseMatrix* inverseToForm();
    // The factors, for a solve to rotate in place (Rotated while the rotation is open).
    zlFactorRotation rotate();
    // The inverse factor of order n as its file holds it, read without waiting: the writer reads
    // it too, and gives it back only after giveBackWhenWritten. Null when the place holds no such
    // inverse or it was let go.
    const zlDenseMatrix* initInverse(int n) const;

    // Values at the front of the packed factor's array that solves wrote since the factorisation
    // of this process (the rest still holds the init factor); noInitFactors when no such prefix
    // is known.
    static constexpr std::size_t noInitFactors = static_cast<std::size_t>(-1);
    std::size_t initWrites() const { return m_initWrites; }

    // Storage of order n: matrices of that form are kept as they are (true), others replaced by
    // fresh zeros (false). The place becomes Room with no init prefix.
    bool makeRoom(int n);
    // The factors formed in memory were just computed: write starts the writer thread; with
    // giveBack the packed factor goes to the write, which gives its storage back once the file
    // holds it. write returns the name of the file it could not write (nothing when both were
    // written); a write that throws counts as one that could not write the file it was at.
    void computed(std::function<std::optional<QString>(zlFactorWrite&)> write, bool giveBack);
    // Returns once the writer is done and the place says what it left: a file that could not be
    // written is named in the program log and the factors are no longer the files'.
    void waitForWriter() const;
    // The factors in memory are no longer counted on (no init prefix either): the files are read
    // again, or what a solve did to them is lost.
    void disown();
    // The factors in memory are a solve's current ones, kept there in place of their files.
    void heldAsCurrent();
    // The init factors formed again in memory from rotated ones whose init prefix is known:
    // form gets the packed factor, its inverse and the prefix, reads the prefix back from the
    // init file and forms the inverse anew. True (Written) when it did; false when no prefix is
    // known (nothing moves) or form failed (the factors are disowned).
    bool restoreInit(
        const std::function<bool(zlDenseMatrix& packed, zlDenseMatrix& inverse, std::size_t prefix)>& form);
    // The init factors of order n read from their files into the storage held (made where none
    // of the form is). A file that does not load leaves factors that were only in their files
    // there (or none), and other storage as Room.
    bool readBack(int n) { return read(n, m_files.chol(), m_files.invChol(), zlFactorCall::readBack); }
    // Other factors of order n (a solve's current ones) read from their files.
    bool readCurrent(int n, const zlCacheFile& chol, const zlCacheFile& invChol)
    {
        return read(n, chol, invChol, zlFactorCall::readCurrent);
    }
    // The factors their files hold are given up in memory.
    void giveBack();
    // While a give-back write runs and has not finished the inverse's file, the inverse is handed
    // to it, to go once written: true. False (nothing changed) otherwise.
    bool giveBackWhenWritten();
    // Factor files named without being read: GivenBack when they fit, None otherwise.
    void namedInFiles(bool fit);
    // Everything held given up, nothing in files either.
    void clear();

    // Called on a call from a place the table does not allow, after the program log reported it
    // (the move is still made where there are factors to move). Tests set it to see the fault;
    // without it a debug build asserts.
    static std::function<void(zlFactorPlace from, zlFactorCall call)> unexpected;

  private:
    friend class zlFactorRotation;
    bool read(int n, const zlCacheFile& chol, const zlCacheFile& invChol, zlFactorCall call);
    // Makes the call's move from the current place, by its row (none: the place stays); reports a
    // fault row.
    void go(zlFactorCall call) const;
    // Reports a call from a place the table does not allow.
    static void fault(zlFactorPlace at, zlFactorCall call);
    // The move of a write access, disown and heldAsCurrent: the factors in memory leave their
    // files' place.
    void leaveFiles(zlFactorCall call);

    zlFactorFileNames m_files;
    // The wait settles these: const readers wait too.
    mutable zlFactorPlace m_place = zlFactorPlace::None;
    mutable std::unique_ptr<zlDenseMatrix> m_packed;
    mutable std::unique_ptr<zlDenseMatrix> m_inverse;
    mutable std::size_t m_initWrites = noInitFactors;
    // The name of a file not written, and why (empty when the write returned only the name).
    struct Unwritten {
        QString name;
        QString reason;
    };
    mutable std::future<std::optional<Unwritten>> m_writer;
    mutable std::shared_ptr<zlFactorWrite> m_write;
};

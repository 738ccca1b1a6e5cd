// Where a contact problem's factors are: the packed Cholesky factor R and its dense inverse J in
// memory, in their files or both, and the thread that writes their files.
#pragma once

#include "dense_matrix.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

// Where the factors are.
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
    // In memory and not what the files hold: worked on by a solve, read from other files, or
    // their files could not be written.
    WorkedOn,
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

// The one owner of a problem's factors. Every accessor of the matrices waits for the writer
// first, and hands out only what the place holds in memory: nothing once it is given back.
//
// Transitions (any other call leaves the place as it is):
//   makeRoom          any -> WorkedOn (storage of the order, for a factorisation to fill)
//   computed          WorkedOn -> Computed (the writer starts)
//   waitForWriter     Computed -> Written, PackedGivenBack, GivenBack (what the write gave back)
//                     or WorkedOn (a file not written)
//   workedOn          Written -> WorkedOn (the init prefix kept)
//   forgetInit        Written, WorkedOn -> WorkedOn; PackedGivenBack -> GivenBack
//   restored          WorkedOn -> Written (the init factors formed again in memory)
//   readBack          any -> Written; on failure WorkedOn, or GivenBack/None as before
//   readCurrent       any -> WorkedOn; on failure as readBack
//   giveBack          Written, PackedGivenBack -> GivenBack
//   giveBackWhenWritten  Computed (give-back write) -> Computed, the inverse handed to the write
//   namedInFiles      None -> GivenBack (files that fit) or None
//   clear             any -> None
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

    // The matrices in memory, after the wait for the writer; null where the place holds none.
    zlDenseMatrix* packed();
    zlDenseMatrix* inverse();
    const zlDenseMatrix* packed() const;
    const zlDenseMatrix* inverse() const;
    // The inverse factor of order n as its file holds it, read without waiting: the writer reads
    // it too, and gives it back only after giveBackWhenWritten. Null when the place holds no such
    // inverse or it was let go.
    const zlDenseMatrix* initInverse(int n) const;

    // Values at the front of the packed factor's array that solves wrote since the factorisation
    // of this process (the rest still holds the init factor); noInitFactors when no such prefix
    // is known.
    static constexpr std::size_t noInitFactors = static_cast<std::size_t>(-1);
    std::size_t initWrites() const { return m_initWrites; }
    // A solve on the factors wrote the first prefix values of R's array.
    void noteWrites(std::size_t prefix)
    {
        if (m_initWrites != noInitFactors && prefix > m_initWrites)
            m_initWrites = prefix;
    }

    // Storage of order n: matrices of that form are kept as they are (true), others replaced by
    // fresh zeros (false). The place becomes WorkedOn with no init prefix.
    bool makeRoom(int n);
    // The factors in memory were just computed: write starts the writer thread; with giveBack
    // the packed factor goes to the write, which gives its storage back once the file holds it.
    // write returns the name of the file it could not write (nothing when both were written).
    void computed(std::function<std::optional<QString>(zlFactorWrite&)> write, bool giveBack);
    // Returns once the writer is done and the place says what it left: a file that could not be
    // written is named in the program log and the factors are no longer the files'.
    void waitForWriter() const;
    // A solve works on the factors in place (the init prefix is kept: noteWrites follows).
    void workedOn();
    // The factors in memory are no longer their files' (no init prefix either).
    void forgetInit();
    // The init factors were formed again in memory (their prefix read back, J inverted anew).
    void restored();
    // The init factors of order n read from their files into the storage held (made where none
    // of the form is). A file that does not load leaves factors that were only in their files
    // there (or none), and any others worked on.
    bool readBack(int n, const QString& chol, const QString& invChol)
    {
        return read(n, chol, invChol, zlFactorPlace::Written);
    }
    // Other factors of order n (a solve's current ones) read from their files.
    bool readCurrent(int n, const QString& chol, const QString& invChol)
    {
        return read(n, chol, invChol, zlFactorPlace::WorkedOn);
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

  private:
    bool read(int n, const QString& chol, const QString& invChol, zlFactorPlace after);

    // The wait settles these: const readers wait too.
    mutable zlFactorPlace m_place = zlFactorPlace::None;
    mutable std::unique_ptr<zlDenseMatrix> m_packed;
    mutable std::unique_ptr<zlDenseMatrix> m_inverse;
    mutable std::size_t m_initWrites = noInitFactors;
    mutable std::future<std::optional<QString>> m_writer;
    mutable std::shared_ptr<zlFactorWrite> m_write;
};

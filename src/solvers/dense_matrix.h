// The matrix record of the solvers and its little-endian file form.
#pragma once

#include "foundation/file_bytes.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

class QFile;
class zlFileTarget;

// Storage of matrix values. It comes from the system already zero (calloc: large arrays are fresh
// pages that take neither time nor memory until they are written), so a value made without an
// initial value is not written: the pages a matrix never writes stay untouched.
template <typename T> struct zlZeroPageAllocator {
    using value_type = T;
    zlZeroPageAllocator() = default;
    template <typename U> zlZeroPageAllocator(const zlZeroPageAllocator<U>&) noexcept {}
    T* allocate(std::size_t count)
    {
        if (count == 0)
            count = 1;
        void* p = std::calloc(count, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    // Values made without an initial value keep the storage's zeros.
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const zlZeroPageAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const zlZeroPageAllocator<U>&) const noexcept { return false; }
};

// The values of a matrix: a vector whose new values are zeros that are written only where the
// storage was used before (fresh storage is zero already).
class zlMatrixValues : public std::vector<double, zlZeroPageAllocator<double>>
{
  public:
    using Base = std::vector<double, zlZeroPageAllocator<double>>;
    using Base::Base;
    using Base::operator=;
    zlMatrixValues() = default;
    explicit zlMatrixValues(const std::vector<double>& v) : Base(v.begin(), v.end()) {}
    zlMatrixValues& operator=(const std::vector<double>& v)
    {
        assign(v.begin(), v.end());
        return *this;
    }

    // A copy of all values as a plain vector, for callers that keep one to compare with.
    operator std::vector<double>() const { return std::vector<double>(begin(), end()); }

    void resize(size_type count)
    {
        const size_type old = size();
        const bool fresh = count > capacity();
        Base::resize(count);
        if (!fresh && count > old)
            std::fill(begin() + static_cast<difference_type>(old), end(), 0.0);
    }
    void resize(size_type count, double value) { Base::resize(count, value); }
};

inline bool operator==(const zlMatrixValues& a, const zlMatrixValues& b)
{
    return static_cast<const zlMatrixValues::Base&>(a) == static_cast<const zlMatrixValues::Base&>(b);
}
inline bool operator!=(const zlMatrixValues& a, const zlMatrixValues& b)
{
    return !(a == b);
}
inline bool operator==(const zlMatrixValues& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
inline bool operator==(const std::vector<double>& a, const zlMatrixValues& b)
{
    return b == a;
}
inline bool operator!=(const zlMatrixValues& a, const std::vector<double>& b)
{
    return !(a == b);
}
inline bool operator!=(const std::vector<double>& a, const zlMatrixValues& b)
{
    return !(b == a);
}

// A row count, a column count and the values, element (r, c) at values[r * cols + c].
// A packed lower triangle of order n has rows = n, cols = -1 and n(n+3)/2 values: element
// (r, c), c <= r, at values[r(r+1)/2 + c], followed by a work vector of n doubles.
class zlDenseMatrix
{
  public:
    zlDenseMatrix(int rows, int cols);
    static zlDenseMatrix packed(int n);

    bool isPacked() const { return cols < 0; }
    double& at(int r, int c) { return values[static_cast<std::size_t>(r) * cols + c]; }
    double at(int r, int c) const { return values[static_cast<std::size_t>(r) * cols + c]; }
    // Packed access, c <= r.
    static std::size_t packedIndex(int r, int c) { return static_cast<std::size_t>(r) * (r + 1) / 2 + c; }

    // File: int32 rows, int32 cols (-1 when packed), then the values, replacing an older file
    // only when written completely; false otherwise. The solvers' files are caches, not waited
    // for on the disk, each with the record of what was written to it (cache_files.h); a file
    // the user keeps asks for zlWRITE_SYNCED and gets no record. A file of a project's folder is
    // reached through the folder held by the open project, an outside path by its name.
    bool save(const zlFileTarget& file, zlWriteDurability durability = zlWRITE_UNSYNCED) const;
    bool savePacked(const zlFileTarget& file, zlWriteDurability durability = zlWRITE_UNSYNCED) const;
    // The file save or savePacked writes, for a matrix whose values outside the runs [begin, end)
    // are zeros: those are left to the file system without being read, so pages the matrix never
    // wrote are never touched.
    bool saveRuns(const zlFileTarget& file, const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                  zlWriteDurability durability = zlWRITE_UNSYNCED) const;
    // Reads a cache written by save or savePacked for a record of these dimensions. A file whose
    // header differs from the record or whose length is not that of the header is rejected
    // and the record keeps its values; one that does not hold the bytes its record of the write
    // says is rejected too, and removed with a line in the program log. Only the file's data is read: where
    // the file system keeps a hole (the zeros saveRuns left to it) the values are cleared without a read, and
    // not even written when the storage is fresh (zeros that nothing has written): its pages there stay
    // untouched.
    enum class Storage { Used, Fresh };
    bool load(const zlFileTarget& file, Storage storage = Storage::Used);
    // Opens the file for reading into opened when load would accept it (its length and header fit
    // this record), leaving it just after the header; false otherwise.
    bool openMatching(const zlFileTarget& file, QFile& opened) const;
    // Whether load would accept the file for a record of rows x cols (cols < 0: packed of order
    // rows), without any storage for the values.
    static bool fileFits(const zlFileTarget& file, int rows, int cols);

    int rows;
    int cols;
    zlMatrixValues values;
};

// Gives the whole pages inside [begin, end) of matrix storage back to the system; they read as
// zeros afterwards and take no memory until written. Only for a stretch that holds zeros, or
// whose values no longer matter: the values on the partial pages at its ends are left.
void zlReleaseZeroPages(double* begin, double* end);

// Asks for huge pages behind the whole huge pages of [begin, end), fresh matrix storage that is
// about to be written whole (a block read from its file): its first touch then costs a fault for
// every 2 MB instead of every 4 kB page. Only where the system holds the free 2 MB blocks for it
// at hand: the first touch would otherwise wait while the system compacts memory.
void zlAskHugePages(double* begin, double* end);

// Number of doubles of a packed triangle of order n (with its work vector).
inline std::size_t zlPackedSize(int n)
{
    return static_cast<std::size_t>(n) * (n + 3) / 2;
}

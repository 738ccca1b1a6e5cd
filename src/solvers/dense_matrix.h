// The matrix record of the solvers and its little-endian file form.
#pragma once

#include "foundation/file_bytes.h"

#include <QString>

#include <vector>

class QFile;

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
    // for on the disk; a file the user keeps asks for zlWRITE_SYNCED.
    bool save(const QString& name, zlWriteDurability durability = zlWRITE_UNSYNCED) const;
    bool savePacked(const QString& name, zlWriteDurability durability = zlWRITE_UNSYNCED) const;
    // Reads a file written by save or savePacked for a record of these dimensions. A file whose
    // header differs from the record or whose length is not that of the header is rejected
    // and the record keeps its values.
    bool load(const QString& name);
    // Opens the file for reading when load would accept it (its length and header fit this
    // record), leaving it just after the header; false otherwise.
    bool openMatching(QFile& file) const;

    int rows;
    int cols;
    std::vector<double> values;
};

// Number of doubles of a packed triangle of order n (with its work vector).
inline std::size_t zlPackedSize(int n)
{
    return static_cast<std::size_t>(n) * (n + 3) / 2;
}

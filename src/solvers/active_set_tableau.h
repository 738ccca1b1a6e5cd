// The pivoting tableau of the active-set method for constraints that bound one unknown each: the
// inverse matrix swept on the active unknowns, kept as a stored matrix plus the pivots made since
// it was last brought up to date, which are applied together as one blocked product.
#pragma once

#include <memory>
#include <vector>

// T starts as A^-1 = J^T J. Sweeping unknown k (pivot p = T_kk) gives T_kk = -1/p,
// T_ik = T_ki = T_ik / p and T_ij -= T_ik T_kj / p; unsweeping gives T_kk = -1/p,
// T_ik = T_ki = -T_ik / p and the same update of the rest. With the set S of swept unknowns and
// the free ones F: T_FF = (A_FF)^-1, T_SF = (A^-1_SS)^-1 A^-1_SF and T_SS = -(A^-1_SS)^-1.
class zlAsmTableau
{
  public:
    // T = J^T J for the n x n row-major J; nothing swept. A lower triangular J is recognised and
    // its zeros are skipped. False, with nothing kept, when the memory cannot be had.
    bool start(int n, const double* j);
    bool started() const { return m_n > 0; }

    // The current column c of T (n entries), for a free unknown c.
    void column(int c, double* out) const;
    // The current columns of the count unknowns in list, one after another in out (count x n), the
    // same bits as column() gives each.
    void columns(const int* list, int count, double* out) const;
    // Sweeps unknown k, or unsweeps it when it is swept; col is its current column.
    void pivot(int k, const double* col);
    bool swept(int k) const { return m_swept[k] != 0; }

    // Applies the pending pivots to the stored matrix. Only the kept rows are brought up to date
    // (those of the free unknowns, and of swept ones not yet moved out): afterwards T(i, .) of a
    // free unknown i is current; the other rows are left as they were.
    void flush();
    // y = sum over the free unknowns j of x_j T(j, .) (all n columns) from the stored rows: T x
    // for an x that is zero on the swept unknowns. Call after flush.
    void accumulateFreeRows(const double* x, double* y) const;
    // T(i, j) as stored, for an unknown i that was free at the last flush (or at the start).
    // T is symmetric and each entry is held once, by the row of whichever of i and j stands first
    // in the stored order.
    double entry(int i, int j) const
    {
        const int a = m_pos[i], b = m_pos[j];
        return a <= b ? m_rowAt[a][b] : m_rowAt[b][a];
    }
    // The stored row of unknown i, entries in the unknowns' order (n of them).
    void storedRow(int i, double* out) const;
    // Overwrites the stored row of unknown i with values (n entries in the unknowns' order).
    void setStoredRow(int i, const double* values);
    // The stored T on and below the diagonal into packed rows: packed[i (i + 1) / 2 + c] = T(i, c),
    // c <= i, for a tableau with nothing swept.
    void copyLower(double* packed) const;

    // Releases the storage.
    void clear();
    // Takes over the stored matrix's storage of other (which is cleared), for a start() of the
    // same order to use instead of new storage.
    void takeStorage(zlAsmTableau& other);

  private:
    static constexpr int kMaxPending = 96;
    // What the pending pivots do to column c, from the entries at the pivoted unknowns alone
    // (see columns()).
    void actions(int c, char* kind, double* factor, double* set) const;

    // The stored matrix is kept in an order of its own: the unknown at position p has its row at
    // m_rowAt[p], and its entries in every row at index p. The first m_free positions hold the kept
    // rows: every free unknown and the unknowns swept since the free ones were last gathered in
    // front (done when those make up a quarter of the kept rows); the rest hold swept unknowns.
    // T(i, j) is held by the row of the lower position, from its diagonal on, so that the update
    // of the kept rows is computed on and above the diagonal only; the swept columns, past all kept
    // ones, are computed in every kept row.
    int m_n = 0;
    int m_ld = 0;                  // stored row length: n rounded up to the tile width
    int m_rows = 0;                // stored rows: n rounded up to the tile height
    int m_free = 0;                // kept rows: positions [0, m_free)
    std::vector<int> m_pos;        // position of each unknown
    std::vector<int> m_at;         // unknown at each position (m_ld entries, -1 past n)
    std::vector<double*> m_rowAt;  // row storage of each position (m_rows entries)
    std::unique_ptr<double[]> m_t; // m_size entries, m_rows x m_ld
    std::size_t m_size = 0;
    std::vector<char> m_swept;
    // Pending pivots: the unknown, its pivot, whether it was a sweep, its column divided by the
    // pivot (row s of m_scaled) and the negated column (row s of m_negated).
    int m_capacity = 0;
    int m_pending = 0;
    std::vector<int> m_index;
    std::vector<double> m_pivot;
    std::vector<char> m_sweep;
    std::vector<double> m_scaled;
    std::vector<double> m_negated;
    // The distinct pending pivoted unknowns, the one of each pending pivot (m_slot, an index into
    // m_keys) and the pivot columns' entries at them (row s of m_atKeys, m_capacity long).
    std::vector<int> m_keys;
    std::vector<int> m_slot;
    std::vector<double> m_atKeys;
    // The update's work, allocated with the tableau (not cleared): the packed operands of the
    // product and the pivoted unknowns' columns.
    std::unique_ptr<double[]> m_flushLeft;
    std::unique_ptr<double[]> m_flushRight;
    std::unique_ptr<double[]> m_flushColumns;
};

// The tile of the blocked products: rows by columns.
constexpr int zlAsmTileRows = 14;
constexpr int zlAsmTileCols = 16;

// c[i ldc + j] += sum over k < depth of a[k as + i] b[k bs + j] for i < rows, j < cols, every
// product taken into its element by one fused multiply-add in increasing k, whatever the thread
// count and the vector unit. Entries a[k as + i] with i >= aValid and b[k bs + j] with
// j >= bValid are taken as zero and not read; c's rows must have room for cols rounded up to a
// multiple of zlAsmTileCols. zeroBelow: 1 when a[k as + i] = 0 for i > k, 2 when that holds for b
// too (the products that can only add zeros are skipped). upperOnly: only the tiles of
// zlAsmTileRows x zlAsmTileCols that reach the diagonal or above it are computed. unit: -1 for the
// best vector unit of the machine; 0 AVX-512, 1 AVX2, 2 none (a unit the machine lacks must not be
// asked for). overwrite: c = a b instead, c's computed elements not read (its sums start at zero).
void zlAsmTileProduct(int rows, int cols, int depth, const double* a, int as, int aValid, const double* b,
                      int bs, int bValid, double* c, int ldc, int zeroBelow, bool upperOnly, int unit = -1,
                      bool overwrite = false);

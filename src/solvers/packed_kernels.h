// Kernels over symmetric matrices kept as packed lower-triangular rows (row i holds the i + 1
// entries A[i][0] .. A[i][i] from i(i+1)/2): dot products and the symmetric product.
#pragma once

#include "thread_handover.h"

#include <atomic>
#include <cstddef>
#include <vector>

// Sum of a[k] b[k] for k < count, in four interleaved partial sums.
double zlDotProduct(const double* a, const double* b, int count);

// Four partial sums of a dot product, as zlDotProduct keeps them: entry k goes to sum k mod 4
// (counted from the start of the product), the rest after the last group of four to the first.
struct zlSumLanes {
    double s[4];
};

// (s0 + s1) + (s2 + s3), the way zlDotProduct combines its partial sums.
inline double zlLaneSum(const zlSumLanes& lanes)
{
    return (lanes.s[0] + lanes.s[1]) + (lanes.s[2] + lanes.s[3]);
}

// For each packed row i in [i0, i1): adds row[k] x[k] over k in [j0, j1) to lanes[i - i0] in
// groups of four; j1 - j0 is a multiple of 4. The same sums as zlDotProduct over a longer range
// that these columns continue.
void zlLaneDots(const double* packed, int i0, int i1, int j0, int j1, const double* x, zlSumLanes* lanes);

// Continues the partial sums with row[k] x[k] over [from, to) and returns their total: after
// sums over [start, from) with from - start a multiple of 4, the same as
// zlDotProduct(row + start, x + start, to - start).
double zlFinishLaneDot(zlSumLanes lanes, const double* row, const double* x, int from, int to);

// x[j] -= row[j] a for j in [j0, j1).
void zlSubtractScaled(const double* row, double a, double* x, int j0, int j1);

// For r = k, k - 1, ..., k - count + 1 in turn (count up to 4): x[j] -= A[r][j] a[k - r] for j in
// [j0, j1), A given by its packed lower rows; each x[j] takes the rows in that order.
void zlSubtractScaledRows(const double* packed, int k, int count, const double* a, double* x, int j0, int j1);

// y = A x for the symmetric n x n A given by its packed lower rows: each stored A[i][j], j < i,
// acts at (i, j) and (j, i).
// The pieces are fixed by n, so the result is the same whether they are shared out or not;
// shareOut = false keeps them on the calling thread. diagonal (n entries), when given, takes the
// place of the stored diagonal.
void zlPackedSymmetricProduct(int n, const double* a, const double* x, double* y, bool shareOut = true,
                              const double* diagonal = nullptr);

// zlPackedSymmetricProduct by the threads of a parallel region together (same bits): every
// thread of the team calls run at once; y is complete for all of them on return.
struct zlTeamProduct {
    // The partial vectors; sized by the caller beforehand with scratchSize(n), else by run.
    std::vector<double> scratch;
    std::atomic<int> next{0};

    static std::size_t scratchSize(int n);
    void run(int n, const double* a, const double* diagonal, const double* x, double* y, const zlTeam& team);
};

// True when the packed kernels of order n are shared out between threads (the pieces they are
// cut into depend on n alone).
bool zlPackedParallel(int n);

// Chooses, call by call, whether a kernel whose bits do not depend on it shares its work out
// between threads: both ways are timed now and then and the faster one is kept. Forking pays on
// a quiet machine; on one busy with other work, every wait of a shared-out kernel can cost a
// time slice of the scheduler, and the calling thread alone is faster.
class zlShareOutChoice
{
  public:
    // retryEvery: the slower way is timed again on every retryEvery-th call.
    explicit zlShareOutChoice(int retryEvery = 64) : m_retryEvery(retryEvery > 0 ? retryEvery : 64) {}
    // Whether the next call shares out.
    bool next();
    // Wall-clock seconds of the call that next() was asked for.
    void record(double seconds);

  private:
    int m_calls = 0;
    int m_retryEvery;
    bool m_current = true;
    double m_seconds[2] = {0.0, 0.0}; // last time of: calling thread alone, shared out
    bool m_timed[2] = {false, false};
};

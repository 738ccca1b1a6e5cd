// Kernels over symmetric matrices kept as packed lower-triangular rows (row i holds the i + 1
// entries A[i][0] .. A[i][i] from i(i+1)/2): dot products and the symmetric product.
#pragma once

// Sum of a[k] b[k] for k < count, in four interleaved partial sums.
double zlDotProduct(const double* a, const double* b, int count);

// y = A x for the symmetric n x n A given by its packed lower rows: each stored A[i][j], j < i,
// acts at (i, j) and (j, i).
// The pieces are fixed by n, so the result is the same whether they are shared out or not;
// shareOut = false keeps them on the calling thread.
void zlPackedSymmetricProduct(int n, const double* a, const double* x, double* y, bool shareOut = true);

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
    // Whether the next call shares out.
    bool next();
    // Wall-clock seconds of the call that next() was asked for.
    void record(double seconds);

  private:
    int m_calls = 0;
    bool m_current = true;
    double m_seconds[2] = {0.0, 0.0}; // last time of: calling thread alone, shared out
    bool m_timed[2] = {false, false};
};

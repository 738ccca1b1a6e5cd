// Reduced Newton systems of the bound-constrained solver: the matrix restricted to the variables
// outside the binding set, solved by scaled conjugate gradients or by a Cholesky factor that is
// updated row by row when the free set changes a little.
#pragma once

#include "dense_matrix.h"

#include <cstdint>
#include <vector>

// A set of n variables, bit i in word i / 32.
class zlBitSet
{
  public:
    explicit zlBitSet(int n = 0) : m_n(n), m_words(static_cast<std::size_t>((n + 31) / 32), 0u) {}
    int size() const { return m_n; }
    bool test(int i) const { return (m_words[i >> 5] >> (i & 31)) & 1u; }
    void set(int i) { m_words[i >> 5] |= 1u << (i & 31); }
    void reset(int i) { m_words[i >> 5] &= ~(1u << (i & 31)); }
    void clear();
    int count() const;
    bool operator==(const zlBitSet& other) const { return m_words == other.m_words; }
    bool operator!=(const zlBitSet& other) const { return !(*this == other); }
    // The members of exactly one of a and b.
    static zlBitSet difference(const zlBitSet& a, const zlBitSet& b);

  private:
    int m_n;
    std::vector<uint32_t> m_words;
};

class zlSubspaceSolver
{
  public:
    zlSubspaceSolver(int n, const zlDenseMatrix& q);
    ~zlSubspaceSolver();
    zlSubspaceSolver(const zlSubspaceSolver&) = delete;
    zlSubspaceSolver& operator=(const zlSubspaceSolver&) = delete;

    // d solves Q_FF d_F = g_F over the variables outside bound (d is 0 on bound). tau > 0: scaled
    // conjugate gradients to that squared residual, the result being the iteration count; tau = 0:
    // a direct solve (the factor updated from the previous free set when changed is given), the
    // result being 0. warm reuses the reduced matrix and right-hand side of the previous call.
    // -1 when the reduced matrix has a non-positive or NaN pivot.
    int solve(const std::vector<double>& g, const zlBitSet& bound, const zlBitSet* changed,
              std::vector<double>& d, double tau, bool warm);

    // Fresh factor of Q_FF; false on a non-positive or NaN pivot.
    bool factor();
    // Brings the factor from the previous free set to the current one across the variables of
    // changed; refactorises when the update meets a non-positive pivot or changed does not
    // account for the whole difference. False when even the fresh factor fails.
    bool updateFactor(const zlBitSet& changed);
    // Jacobi-scaled conjugate gradients on Q_FF y = g_F, at most f / 3 iterations.
    int conjugateGradient(double tau);

    // The variables of the current factor, in index order, and its element (r, c), c <= r.
    const std::vector<int>& factorVariables() const { return m_factorVars; }
    double factorAt(int r, int c) const { return m_factor.values[zlDenseMatrix::packedIndex(r, c)]; }
    // Number of factorisations from scratch so far.
    int freshFactorCount() const { return m_freshFactors; }

  private:
    void buildReduced(const std::vector<double>& g, const zlBitSet& bound);
    bool removeRow(int p, int order);
    bool insertRow(int p, int order, int variable);
    void substitute();

    int m_n;
    const zlDenseMatrix& m_q;
    std::vector<int> m_free;  // free variables of the reduced system, in index order
    zlDenseMatrix m_qff;      // f x f
    std::vector<double> m_gf; // reduced right-hand side
    std::vector<double> m_y;  // reduced solution
    int m_previousFree = 0;
    zlDenseMatrix m_factor;        // packed lower factor of order n
    std::vector<int> m_factorVars; // variables the factor stands for
    bool m_haveFactor = false;
    int m_freshFactors = 0;
    std::vector<double> m_scale, m_r, m_p, m_q2, m_t;
    double m_rho = 0.0;
};

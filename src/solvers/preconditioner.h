// Preconditioners of the interior-point Newton systems: the cached Cholesky factor of the
// problem matrix with the constraint terms folded in as scaled columns.
#pragma once

#include "packed_kernels.h"
#include "thread_handover.h"

#include "dense_matrix.h"
#include "quadratic_problem.h"

#include <QString>

#include <atomic>
#include <vector>

class zlAbstractPreconditioner
{
  public:
    virtual void setShift(double value) = 0;
    // z = M^-1 r.
    virtual void apply(const double r[], double z[]) = 0;
    // The same, called by every thread of a parallel region (team) at once; z is complete for
    // every thread on return. This form: the calling thread applies, the others wait.
    virtual void applyInTeam(const double r[], double z[], const zlTeam& team)
    {
        if (team.thread == 0)
            apply(r, z);
        team.barrier->wait();
    }

  protected:
    // Owners destroy the concrete object directly.
    ~zlAbstractPreconditioner() = default;
};

// The six kind flags of the Cholesky preconditioner.
struct zlPreconditionerFlags {
    int offDiagonalTerms = 0;
    int diagonalTerms = 0;
    int diagonalOnly = 0;
    int ldl = 0;
    int ldlP = 0;
    int incompleteCholesky = 0;
};

// "LDL", "LDL_p", "ICHOL", "IDENTITY", "DIAG", "CHOL", "CHOL_DIAG", "CHOL_NDIAG", "CHOL_FULL"
// or "UNKNOWN".
const char* zlPreconditionerKindName(const zlPreconditionerFlags& flags);

// Set-up modes.
constexpr int zlPreconditionIdentity = 0;
constexpr int zlPreconditionCholFull = 4;

// M = F F^T with F = L + G: L the cached factor of H, G the Cholesky factor of the constraint
// terms sum_c D_c a_c a_c^T (a_c the constraint's row, +1 at its lower unknown). Constraints
// are grouped by their lower unknown b: column b carries sqrt(sum D) on the diagonal and
// -D_c / sqrt(sum D) in the rows of their other unknowns, whose remaining terms are factored in
// their own columns. Constraints with distinct lower unknowns give one column sqrt(D_c) a_c
// each; for one bound per unknown F = L + diag(sqrt(D)). F keeps a positive diagonal, so M stays
// positive definite.
class zlCholFullPreconditioner final : public zlAbstractPreconditioner
{
  public:
    // pairs: m pairs (first unknown, second unknown or -1). Leaves the kind "IDENTITY". factorFile:
    // the cached factor's file, a file of the project's folder reached through the folder held, or
    // an outside path (a test's or a benchmark's own). held: a packed factor the caller keeps in
    // memory (or null); when its values are byte for byte those of the factor file it is used in
    // place of a copy, and must then outlive this object unchanged.
    zlCholFullPreconditioner(int n, int m, const zlIndexPair pairs[], const zlFileTarget& factorFile,
                             const zlDenseMatrix* held = nullptr);
    ~zlCholFullPreconditioner() = default;

    // Mode 0: identity. Mode 4: reads the packed factor of order n from the file and places the
    // constraint terms (constraints taken in ascending order of their first unknown). False
    // when the file is missing, its header is not that of a packed factor of order n or its
    // length does not fit: the kind is then "IDENTITY". Other modes give false.
    bool setUp(int mode);
    // First scale sqrt(D_j), second scale -sqrt(D_j), and the terms of G from D, for the kinds
    // with constraint terms.
    void update(const double d[]);
    void setShift(double value) override { m_shift = value; }
    void apply(const double r[], double z[]) override;
    void applyInTeam(const double r[], double z[], const zlTeam& team) override;

    const char* kindName() const { return zlPreconditionerKindName(m_flags); }
    // Constraints in ascending order of their first unknown (equal ones in list order).
    const std::vector<int>& permutation() const { return m_permutation; }
    // Whether the last set-up took the held factor (its bytes matched the file's).
    bool usesHeldFactor() const { return m_factorHeld; }

  private:
    struct Term {
        int row;
        int column;
        int id; // index of its value
    };
    // The constraints whose lower unknown is low, and their other unknowns in ascending order.
    struct Group {
        int low = 0;
        std::vector<int> members;
        std::vector<int> memberSlot; // index into others, -1 for a single-unknown constraint
        std::vector<int> others;
        int firstId = 0;
    };
    // The factor of the file, or the held one when it is the same; false when the file is
    // missing or does not fit.
    bool readFactor();
    void sortConstraints();
    // The diagonal of F and the hand-overs of the next sweeps; false for the kinds that copy.
    bool prepareSweeps();
    // Both sweeps, run by each of the threads threads of a parallel region at once.
    void sweep(const double r[], double z[], int threads);

    int m_n;
    int m_m;
    double m_shift = 1.0;
    zlDenseMatrix m_factor;
    zlFileTarget m_file; // the factor's file
    std::vector<double> m_y;
    std::vector<zlIndexPair> m_pairs;
    std::vector<double> m_scales;
    std::vector<int> m_permutation;
    zlPreconditionerFlags m_flags;
    bool m_factorRead = false;
    const zlDenseMatrix* m_held = nullptr;
    bool m_factorHeld = false;   // the factor in use is the held one
    const double* m_l = nullptr; // the packed factor in use
    // Constraint terms of F on the diagonal and below it (the latter sorted by row).
    std::vector<Term> m_diagonalTerms;
    std::vector<Term> m_lowerTerms;
    std::vector<int> m_lowerRowStart;  // n + 1 offsets into m_lowerTerms
    std::vector<double> m_diagonal;    // F[i][i], formed by each apply
    zlProgressFlags m_forwardDone;     // pieces of the forward sweep that are solved
    zlProgressFlags m_stripDone;       // (piece, strip): the backward sweep's rows taken off
    std::atomic<int> m_forwardNext{0}; // next piece to take in each sweep
    std::atomic<int> m_backwardNext{0};
    bool m_teamSweeps = false;
    zlShareOutChoice m_shareOut; // for the sweeps
    std::vector<Group> m_groups;
    std::vector<double> m_values; // the term values of the last update
};

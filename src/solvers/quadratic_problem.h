// The contact problem every solver receives: minimise 1/2 x^T A x + f^T x subject to
// (B x)_i >= g_i, A block diagonal, each constraint row joining at most two variables.
#pragma once

#include "dense_matrix.h"
#include "factor_store.h"
#include "solver_status.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class zlAsmFinish;
class zlRangeSpaceState;

// Constraint i is the pair (a_i, b_i): +1 at a, -1 at b; -1 stands for an absent side.
using zlIndexPair = std::pair<int, int>;

// Method codes of a solve.
enum zlSolveMethod { zlASM = 0, zlIPM = 1, zlGPM = 2, zlLM = 3 };
// Problem types of the settings.
enum zlProblemType { zlPRIMAL = 0, zlDUAL = 1 };

class zlQuadraticProblem
{
  public:
    zlQuadraticProblem();
    virtual ~zlQuadraticProblem();
    zlQuadraticProblem(const zlQuadraticProblem&) = delete;
    zlQuadraticProblem& operator=(const zlQuadraticProblem&) = delete;

    // Index of the first of the first cnum constraints equal to (a, b); -1 when none.
    int constraintIndexOf(int a, int b) const;
    // out[0 .. cnum+extra-1] = 0, then out[activeSet[k]] = activeForces[k].
    void scatterForces(std::vector<double>& out, int extra) const;
    // On a problem holding flexBlocks: out = scale C (B^T forces) - C loads over the dofCount
    // primal variables (pairs are the primal's; constraints i < size + extra).
    void recoverDisplacements(const std::vector<zlIndexPair>& primalPairs, const std::vector<double>& forces,
                              const std::vector<double>& loads, double scale, std::vector<double>& out,
                              int extra) const;
    // Largest of the equilibrium error, the complementarity products and the penetration of a
    // primal solution; forces null means the scattered active forces.
    double residual(const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps,
                    const std::vector<double>& displacements, const std::vector<double>* forces,
                    int extra) const;
    // Dual and relative problems: the linear term from the primal's loads and gaps.
    void prepareLinearTerms(const std::vector<double>& loads, const std::vector<double>& primalGaps);
    // New work matrices read from the init factor files; false when either does not load.
    bool loadWorkMatrices();
    // The same, and when the files do not load, the factors made again from the blocks held
    // (factorsFromBlocks); false when neither can be.
    bool loadOrMakeWorkMatrices();
    // The blocks held factorised afresh into the init factors, their files written beside; false
    // when the problem holds no blocks of its sizes or has no factor file names.
    bool factorsFromBlocks();
    bool setWorkMatrixFiles(const zlCacheFile& chol, const zlCacheFile& invChol);
    // The given files become the init factor files without being read: the factors held are
    // given up, and loadWorkMatrices reads the files when a solve needs them. False when either
    // file is missing or would not load (its length or header does not fit the problem).
    bool useFactorFiles(const zlCacheFile& chol, const zlCacheFile& invChol);
    // Gives the factors up while their files hold them (the init factors, once written and not
    // worked on since): loadWorkMatrices reads them back when a solve needs them. Factors that no
    // file holds are kept.
    void dropFactorsHeldInFiles();
    // Reads back the factors given up while their files hold them; without them, or when the
    // files do not load, nothing is held and the solve that asked finds no work matrices.
    void takeBackFactors();
    // The factors given up (a current pair kept in memory is written first), then the blocks.
    void freeFactors();
    void freeMatrices();

    // Gradient-projection method (gradient_projection.cpp) on t, the net's primal, dual or
    // relative problem, over its first cnum + extra pairs and gaps; the extra rows are reversed
    // copies of base constraints and bound them from the other side. Status 4 when the solve
    // fails; the displacements go to the primal's solution.
    static void solveGpm(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                         const std::vector<zlIndexPair>& pairs, const std::vector<zlIndexPair>& primalPairs,
                         const std::vector<double>& gaps, const std::vector<double>& primalGaps, int extra);
    // Forces of the active constraints of a non-dual problem from the gradient H x + f at its
    // solution; false when the least-squares solve of the general form fails.
    bool activeForcesFromGradient(const std::vector<zlIndexPair>& pairs, int extra);
    // Solve of t (a 3D primal or relative problem) over its first cnum + extra pairs and gaps, the
    // extra ones being tangential rows (extended_solve.cpp): method 0 runs the active-set kernel
    // cold and writes one log line with the residual, method 2 hands the call to solveGpm. Any
    // other method only sizes the lists and ends with status 11; the result is then false.
    static bool solveAsmExtended(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                 const zlQuadraticProblem& dual, int extra,
                                 const std::vector<zlIndexPair>& pairs,
                                 const std::vector<zlIndexPair>& primalPairs, const std::vector<double>& gaps,
                                 const std::vector<double>& primalGaps, int method, bool label3D);

    // Current factors, active set and forces to files (none: the stored ones).
    void saveMatrices(const zlCacheFile& chol, const zlCacheFile& invChol, const zlCacheFile& activeSetName,
                      const zlCacheFile& activeForcesName);
    // saveMatrices without writing: the current factors, active set and forces stay in memory and
    // are written to the files only when something is about to change them (writeKeptCurrent),
    // so that a later loadMatrices of the stored names finds them either way.
    void keepMatrices(const zlCacheFile& chol, const zlCacheFile& invChol, const zlCacheFile& activeSetName,
                      const zlCacheFile& activeForcesName);
    // Writes the current matrices kept in memory by keepMatrices to their files; nothing when none
    // are kept. Called before every change of the factors, the active set or the forces.
    void writeKeptCurrent();
    // Gives the kept current matrices up without writing them: the caller saves new ones.
    void forgetKeptCurrent() { factors.forgetKept(); }
    // The init factors (their files) become the current ones under the given names
    // without a copy: nothing is written but the active set and its forces.
    void takeInitAsCurrent(const zlCacheFile& chol, const zlCacheFile& invChol,
                           const zlCacheFile& activeSetName, const zlCacheFile& activeForcesName);
    // Restores what saveMatrices stored; false when a file is missing or does not fit, in which
    // case the active set is left as it was.
    bool loadMatrices(const zlCacheFile& chol, const zlCacheFile& invChol, const zlCacheFile& activeSetName,
                      const zlCacheFile& activeForcesName);
    // Dual or relative problem: matrix blocks and factors from the cache files; false when the
    // problem does not qualify or any of its files is missing or does not load.
    bool loadCachedMatrices();

    // An active-set solve on the tableau leaves its final R and J to be formed when they are
    // first needed. Everything that reads the factors as that R and J (a warm
    // start, saving them) calls settleFactors() first, which forms them now; everything that
    // replaces or refills the two matrices, or solves cold (valid with the J the solve started
    // from, which the tableau leaves as it was), calls dropPendingFactors(), which gives them up.
    void settleFactors();
    void dropPendingFactors();
    bool factorsPending() const { return m_pendingFactors != nullptr; }

    // A factorisation hands the writing of the init factors' files (factors.files()) to a
    // thread of its own (zlFactorStore::computed), so that the computation that follows need not
    // wait for them; the write only reads the two matrices. Everything that changes them, or
    // reads, replaces or removes the files, waits for it first (every accessor of the factors
    // does): when a file could not be written, the factors in memory no longer count as the
    // files' and the file is named in the program log. With giveBack, the write gives back the
    // storage of the factors it has written that nothing will read in memory any more: a solve
    // that needs them reads them back from their files.
    void startFactorFiles(std::function<std::optional<QString>(zlFactorWrite&)> write, bool giveBack);
    void waitForFactorFiles() { factors.waitForWriter(); }
    bool factorFilesPending() const { return factors.writing(); }
    // Tests only: runs on the writing thread before the factor files are written.
    static std::function<void()> beforeFactorFiles;

    // Solves t (the primal, its dual or its relative problem) by the active-set method, warm
    // from t's stored active set, R and J when warm is set; the displacements go to the
    // primal's solution through the dual's flexibility blocks.
    static void solveAsm(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                         bool warm);
    // Lemke's method on a dual problem t (status 6 for any other form).
    static void solveLemke(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual);
    // Interior-point solve of this problem (the net's primal, dual or relative problem) from the
    // packed Cholesky factor in its init factor file; the displacements go into primal's solution through
    // dual's flexibility blocks. Status 1: a primal problem of several blocks; 3: not converged;
    // 5: the factor file, blocks or pairs do not fit, nothing solved.
    void solveIpm(zlQuadraticProblem& primal, const zlQuadraticProblem& dual);

    // Derived forms, called on the primal problem (dual_problem.cpp).
    // The dual problem over the given flexibility blocks (taken over). Its matrix D = B C B^T and
    // D's factors are computed into the dual's cache files unless all three exist, or, without
    // buildCaches, left to the first solve that needs them; the dual is returned without matrices.
    std::unique_ptr<zlQuadraticProblem> makeDual(std::vector<std::shared_ptr<zlDenseMatrix>> flexibility,
                                                 bool buildCaches = true) const;
    // The relative problem, sharing the dual's flexibility blocks; null when called on a relative
    // problem.
    std::unique_ptr<zlQuadraticProblem> makeRelative(const zlQuadraticProblem& dual) const;
    // Fills the relative problem's R0, R1 and factors from its caches or, after the user agrees,
    // by the accurate inverse of D. False when called on a relative problem, when the user
    // declines, or when the build fails (the code is left in the relative problem's status and
    // its text shown).
    bool createRelativeRigidity(zlQuadraticProblem& relative, zlQuadraticProblem& dual) const;
    // The rigidity block of one part: the block whose unknowns are first .. first + count - 1 of
    // the primal numbering, square and unpacked; for a relative problem the block of the primal
    // it was made from. Null when no block covers exactly that range.
    const zlDenseMatrix* partRigidityBlock(int first, int count) const;
    // Called on a dual problem whose cache does not load: D and its factors computed into its
    // cache files afresh. 0 or the failure code (logged).
    int rebuildDualCache();
    // The relative caches removed and built again from the dual (see createRelativeRigidity).
    bool rebuildRelativeRigidity(zlQuadraticProblem& relative, zlQuadraticProblem& dual) const;

    int netIndex = -1;
    int blockCount = 0;
    std::vector<int> blockSizes;
    std::vector<int> flexBlockSizes;
    std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
    std::vector<double> linearTerm;
    std::vector<zlIndexPair> pairs;
    std::vector<zlIndexPair> primalPairs;
    std::vector<double> gaps;
    // The packed Cholesky factor R and the dense inverse factor J, where they are, and the names
    // of their files.
    zlFactorStore factors;
    std::vector<double> solution;
    std::vector<double> forces;
    std::vector<double> activeForces;
    std::vector<int> activeSet;
    int tangentialCount = 0;
    int dofCount = 0;
    int relativeKind = 0;
    // The cache files of the problem: each a file of the project's folder, reached through the
    // folder held by the open project, or an outside path (a test's own folder), as it was named.
    zlCacheFile matrixFile;
    zlCacheFile activeSetFile;
    zlCacheFile activeForcesFile;
    // Flexibility blocks of the primal parts; the dual and relative problems share them.
    std::vector<std::shared_ptr<zlDenseMatrix>> flexBlocks;
    // The primal problem a relative problem was made from; it answers for the parts' rigidity
    // blocks (partRigidityBlock). Not owned; null for other problems.
    const zlQuadraticProblem* rigiditySource = nullptr;
    int isDual = 0;
    bool is3D = false;
    int size = 0;
    int cnum = 0;
    std::vector<double> ipmMultipliers;
    int status = 0;
    // What range-space active-set solves of this primal problem keep between solves (null until
    // the first one).
    std::unique_ptr<zlRangeSpaceState> rangeSpace;

  private:
    // The active set and its forces to files (none: the stored ones).
    void saveActiveLists(const zlCacheFile& activeSetName, const zlCacheFile& activeForcesName);
    // The current factors' files; none keeps the one named before.
    void nameCurrentOrKeep(const zlCacheFile& chol, const zlCacheFile& invChol);
    // The log line of a cache file that was not written (no name, or the reason).
    void reportUnwritten(const char* what, const QString& name, const QString& reason = QString()) const;

    // What forming R and J still needs, of the last active-set solve (null when they are formed).
    std::unique_ptr<zlAsmFinish> m_pendingFactors;
};

// The cache files of the dual and relative problems a primal derives (dual_problem.cpp), named
// after the primal's matrix and init factor files: the only place these eight names are made.
struct zlDerivedCacheNames {
    zlCacheFile dualMatrix;  // D
    zlCacheFile dualChol;    // D's packed factor
    zlCacheFile dualInvChol; // D's inverse factor
    zlCacheFile pairRecord;  // the pair list D was built for
    zlCacheFile relMatrix;   // R0
    zlCacheFile relMatrix1;  // R1: the relative problem's matrix file and "1_"
    zlCacheFile relChol;     // R0's packed factor
    zlCacheFile relInvChol;  // R0's inverse factor

    // D and its factors.
    std::vector<zlCacheFile> dual() const { return {dualMatrix, dualChol, dualInvChol}; }
    // R0, R1 and R0's factors.
    std::vector<zlCacheFile> relative() const { return {relMatrix, relMatrix1, relChol, relInvChol}; }
    std::vector<zlCacheFile> all() const
    {
        return {dualMatrix, dualChol, dualInvChol, pairRecord, relMatrix, relMatrix1, relChol, relInvChol};
    }
};
zlDerivedCacheNames zlDerivedCachesOf(const zlQuadraticProblem& primal);

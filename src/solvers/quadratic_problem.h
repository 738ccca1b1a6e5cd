// The contact problem every solver receives: minimise 1/2 x^T A x + f^T x subject to
// (B x)_i >= g_i, A block diagonal, each constraint row joining at most two variables.
#pragma once

#include "dense_matrix.h"
#include "solver_status.h"

#include <QString>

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

// What the write of a problem's factor files and the problem tell each other while the write
// runs, of the factors' storage that goes back to the system once their files hold them: the
// packed factor as soon as its file is written; the inverse factor once its file is written and
// the problem no longer reads it (whichever comes last does it).
struct zlFactorRelease {
    enum : int { cholDropped = 1, invWritten = 2, invUnused = 4, invDropped = 8 };
    std::atomic<int> state{0};
};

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
    // New work matrices read from invCholFile and cholFile; false when either does not load.
    bool loadWorkMatrices();
    bool setWorkMatrixFiles(const QString& chol, const QString& invChol);
    // The factor files become cholFile and invCholFile without being read: the factors held are
    // given up, and loadWorkMatrices reads the files when a solve needs them. False when either
    // file is missing or would not load (its length or header does not fit the problem).
    bool useFactorFiles(const QString& chol, const QString& invChol);
    // Gives the factors up while their files hold them (the init factors, once written and not
    // worked on since): loadWorkMatrices reads them back when a solve needs them. Factors that no
    // file holds are kept.
    void dropFactorsHeldInFiles();
    // Reads back the factors given up while their files hold them (factorsInFiles); without
    // them, or when the files do not load, nothing is held and the solve that asked finds no
    // work matrices.
    void takeBackFactors();
    // True while invCholFactor holds the init inverse factor of the problem's size, to be read
    // in memory (nothing has given it up).
    bool initInverseFactorHeld() const;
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

    // Current factors, active set and forces to files (empty names: the stored ones).
    void saveMatrices(const QString& chol, const QString& invChol, const QString& activeSetName,
                      const QString& activeForcesName);
    // saveMatrices without writing: the current factors, active set and forces stay in memory and
    // are written to the files only when something is about to change them (writeKeptCurrent),
    // so that a later loadMatrices of the stored names finds them either way.
    void keepMatrices(const QString& chol, const QString& invChol, const QString& activeSetName,
                      const QString& activeForcesName);
    // Writes the current matrices kept in memory by keepMatrices to their files; nothing when none
    // are kept. Called before every change of the factors, the active set or the forces.
    void writeKeptCurrent();
    // Gives the kept current matrices up without writing them: the caller saves new ones.
    void forgetKeptCurrent() { m_currentKept = false; }
    // The init factors (cholFile, invCholFile) become the current ones under the given names
    // without a copy: nothing is written but the active set and its forces.
    void takeInitAsCurrent(const QString& chol, const QString& invChol, const QString& activeSetName,
                           const QString& activeForcesName);
    // Restores what saveMatrices stored; false when a file is missing or does not fit, in which
    // case the active set is left as it was.
    bool loadMatrices(const QString& chol, const QString& invChol, const QString& activeSetName,
                      const QString& activeForcesName);
    // Dual or relative problem: matrix blocks and factors from the cache files; false when the
    // problem does not qualify or any of its files is missing or does not load.
    bool loadCachedMatrices();

    // An active-set solve on the tableau leaves its final R and J to be formed when they are
    // first needed. Everything that reads cholFactor and invCholFactor as that R and J (a warm
    // start, saving them) calls settleFactors() first, which forms them now; everything that
    // replaces or refills the two matrices, or solves cold (valid with the J the solve started
    // from, which the tableau leaves as it was), calls dropPendingFactors(), which gives them up.
    void settleFactors();
    void dropPendingFactors();
    bool factorsPending() const { return m_pendingFactors != nullptr; }

    // A factorisation hands the writing of the init factors' files (cholFile, invCholFile) to a
    // thread of its own, so that the computation that follows need not wait for them; the write
    // only reads the two matrices. Everything that changes them, or reads, replaces or removes the
    // files, calls waitForFactorFiles() first (settleFactors and dropPendingFactors do): it
    // returns once the files are written, and when one could not be, the factors in memory no
    // longer count as the files' (workIsInit and initFactorWrites are given up) and the file is
    // named in the program log. write returns the name of the file it could not write (nothing
    // when both were written).
    // With release given, the write gives back the storage of the factors it has written that
    // nothing will read in memory any more (it notes what it gave back there), and the wait lets
    // those matrices go: a solve that needs them reads them back from their files.
    void startFactorFiles(std::function<std::optional<QString>()> write,
                          std::shared_ptr<zlFactorRelease> release = nullptr);
    void waitForFactorFiles();
    bool factorFilesPending() const { return m_factorFiles.valid(); }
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
    // packed Cholesky factor in cholFile; the displacements go into primal's solution through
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
    std::unique_ptr<zlDenseMatrix> cholFactor;
    std::unique_ptr<zlDenseMatrix> invCholFactor;
    std::vector<double> solution;
    std::vector<double> forces;
    std::vector<double> activeForces;
    std::vector<int> activeSet;
    int tangentialCount = 0;
    int dofCount = 0;
    int relativeKind = 0;
    QString matrixFile;
    QString cholFile;
    QString invCholFile;
    QString currentCholFile;
    QString currentInvCholFile;
    QString activeSetFile;
    QString activeForcesFile;
    // True while cholFactor and invCholFactor hold what cholFile and invCholFile hold (they were
    // just computed or read, and nothing has written them since): loadWorkMatrices then keeps
    // them instead of reading the files again.
    bool workIsInit = false;
    // True while the factors are not held in memory because cholFile and invCholFile hold them
    // (given up once written, or named at an open without being read): a solve that rotates
    // them reads them back first (takeBackFactors).
    bool factorsInFiles = false;
    // While the init factors computed in this process (and saved to cholFile) are in memory or
    // were overwritten only by active-set runs: the values at the front of cholFactor's array that
    // those runs wrote (the rest still holds the init factor). zlNoInitFactors otherwise.
    // loadWorkMatrices then restores the init factors in memory instead of reading both files.
    std::size_t initFactorWrites = zlNoInitFactors;
    static constexpr std::size_t zlNoInitFactors = static_cast<std::size_t>(-1);
    // An active-set run on the factors wrote the first prefix values of R's array.
    void noteFactorWrites(std::size_t prefix)
    {
        if (initFactorWrites != zlNoInitFactors && prefix > initFactorWrites)
            initFactorWrites = prefix;
    }
    // True while no current copy was written since the init factors became the current ones:
    // loadMatrices then takes the init files for the current factor files, which hold the same.
    bool currentIsInit = false;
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
    // Storage of the problem's size for both factors: matrices of that form are kept as they are,
    // others (or none) replaced by fresh zeros. Which of the two (inverse, packed) are fresh.
    std::pair<zlDenseMatrix::Storage, zlDenseMatrix::Storage> holdFactorStorage();
    // The active set and its forces to files (empty names: the stored ones).
    void saveActiveLists(const QString& activeSetName, const QString& activeForcesName);
    // The log line of a cache file that was not written (no name, or the reason).
    void reportUnwritten(const char* what, const QString& name, const QString& reason = QString()) const;

    bool m_currentKept = false;
    // What forming R and J still needs, of the last active-set solve (null when they are formed).
    std::unique_ptr<zlAsmFinish> m_pendingFactors;
    // The write of the init factors' files still under way (not valid when none is).
    std::future<std::optional<QString>> m_factorFiles;
    // What that write and the problem tell each other of the storage given back (null when the
    // write keeps both factors).
    std::shared_ptr<zlFactorRelease> m_factorRelease;
};

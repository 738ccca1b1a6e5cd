// The calculation object of a scene: the contact problems of every calculation net, found by
// their four keys, the rigidity and flexibility blocks and factor caches behind them, and the
// small pieces of state the solver test and the rigid-motion removal keep here.
#pragma once

#include "calc/cache_writer.h"
#include "foundation/reading/cache_files.h"
#include "foundation/v3d.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class zlDenseMatrix;
struct zlFastenerHoleLink;
class zlNetScene;
class zlQuadraticProblem;

// One (problem type, method, relative) combination of the solver test.
struct zlSolverTestCase {
    int32_t problemType = 0; // 0 primal, 1 dual
    int32_t method = 0;      // 0 active set, 1 interior point, 2 gradient projection, 3 Lemke
    bool relative = false;
};

// A part whose rigid motion can be removed, with its stored displacements and forces.
struct zlButtstrapRecord {
    QString partName;
    int32_t centreHole = -1; // hole number of the rotation centre when it is not chosen automatically
    QVector<zlV3d> displacements;
    QVector<zlV3d> forces;
};

// "zlPRIMAL", "zlDUAL"; empty for any other value.
QString zlProblemTypeName(int type);
// "zlASM", "zlIPM", "zlGPM", "zlLM"; empty for any other value.
QString zlSolverMethodName(int method);

class zlCalculation
{
  public:
    explicit zlCalculation(zlNetScene* scene);
    ~zlCalculation();
    zlCalculation(const zlCalculation&) = delete;
    zlCalculation& operator=(const zlCalculation&) = delete;

    // The first problem, in creation order, with these keys; null when none.
    zlQuadraticProblem* findProblem(int netIndex, int dual, bool is3D, int relativeKind) const;
    // The net's problem of each form, 2D or 3D, by name: the primal problem, the dual problem
    // and the relative primal problem; null when the net has none.
    zlQuadraticProblem* primalOf(int netIndex, bool is3D) const { return findProblem(netIndex, 0, is3D, 0); }
    zlQuadraticProblem* dualOf(int netIndex, bool is3D) const { return findProblem(netIndex, 1, is3D, 0); }
    zlQuadraticProblem* relativeOf(int netIndex, bool is3D) const
    {
        return findProblem(netIndex, 0, is3D, 1);
    }
    // Appends a new primal problem of the net and form; the first creation of a project also
    // records its "buttstrap" parts.
    void createProblem(int netIndex, bool is3D);
    // Appends the free-part problem of the net (key: net, primal, 1D, absolute).
    bool createFreePartProblem(int netIndex);
    // Appends the dual problem of the net's primal problem of the form, over the flexibility
    // blocks (taken over); nothing without that primal problem.
    void createDualProblem(int netIndex, std::vector<std::shared_ptr<zlDenseMatrix>> flexibility, bool is3D);
    // Appends the relative problem of the net's primal and dual problems of the form; false
    // when either is missing.
    bool createRelativeProblem(int netIndex, bool is3D);
    // Zero solution and loads over every problem's size, status 0.
    void resetProblems();

    // Reads the net's rigidity blocks list[first] .. list[end - 1] into its primal problem of
    // the form the first name gives ("_3D." in it: 3D), prepares the free-part bookkeeping, and
    // loads the block factors from the cache folder "calc_tmp" of the project folder or computes
    // and caches them. 0; 1 a file cannot be opened, the list is shorter than end, the block
    // orders do not add up to the net's degrees of freedom, there is no such problem or the
    // cache folder cannot be made; 3 a file's header is wrong; 108 a block is not positive
    // definite.
    int loadRigidityMatrices(int netIndex, int first, int end, QStringList list);
    // The flexibility blocks of the net's primal problem of the form, one per block: from the
    // flexibility file list[first + i] when its size fits, else from the cache, else by
    // inverting the rigidity block (then cached by cacheWriter, which may still be writing when this
    // returns). The blocks go to the dual problem; nothing may change them.
    std::vector<std::shared_ptr<zlDenseMatrix>> loadFlexibilityMatrices(int netIndex, int first,
                                                                        const QStringList& list, bool is3D);
    // The matrices of a dual or relative problem from its caches, for a solve; a cache that does
    // not load is built again (logged). True when the problem has its matrices (a primal problem
    // always); false when they can be neither loaded nor built.
    bool loadDerivedMatrices(zlQuadraticProblem& problem);
    // After a solve of the net's form failed: when some of its caches were read from their files
    // (not built by this object), every cache of the net and form is dropped and built again from
    // the matrix files, the derived problems taking the new flexibility blocks. dropped gets the
    // names of the caches that were read, sources those of the files they are built from. False
    // when none was read (nothing to build again) or the matrix files do not load.
    bool rebuildNetCaches(int netIndex, bool is3D, QStringList& dropped, QStringList& sources);

    // --- Constraints, loads, gaps and results of a net's problems (calc/calculation_contact.cpp) ---
    // The constraints of the net's 1D primal problem; nothing without the net or problem.
    void buildConstraints(int netIndex);
    // The constraints of the net's 3D primal problem, with the holes' tangential pairs.
    void buildTangentialConstraints(int netIndex);
    // The holes' tangential pairs into dest (2 x total values); false without the 3D primal
    // problem or when a hole node is missing or not 3D.
    bool holeTangentialPairs(int netIndex, int total, int32_t* dest);
    // The fixtures' node loads (and, with the current stage's external load, the gravity
    // loads) into the load vector of the net's primal problem of the scene's form. 0, or 7 when
    // the gravity loads could not be applied (the fixture loads stand without them).
    int buildLoads(int netIndex);
    // The initial gaps into the contact entries of the net's 1D primal problem; always true.
    bool loadInitialGaps(int netIndex);
    // Computed gaps, displacements and reaction forces of the 1D and the 3D form.
    void storeResults(int netIndex);
    void storeResults3D(int netIndex);
    // The bounds of the n tangential entries and the contact entries of gaps (the 3D primal
    // problem's), and the report "holeShifts.txt".
    void setTangentialBounds(int netIndex, int n, std::vector<double>& gaps, float defaultPlay);
    // True when a fastener hole of the current stage changed between sliding and sticking.
    bool updateSlidingStates(int netIndex);

    // --- Forces in fasteners, nodal contact forces and pressure (calc/fastener_forces.cpp) ---
    // For every fastener in a hole, the contact constraint of the net that joins its nodes in
    // each pair of consecutive parts, as a reversed pair bounding the gap by delta: two
    // computation-node positions per recorded pair; values[count..] the right-hand sides,
    // holeNumbers[0..] the hole of each pair (both grown as needed), links by hole diameter.
    // The constraints are those of the problem the scene computes (the 3D one in a 3D scene,
    // numbered per degree of freedom), or with oneDofPerNode those of the net's problem of one
    // degree of freedom per node, numbered per node.
    QVector<int> fastenerNodes(int netIndex, int& count, std::vector<double>& values,
                               QVector<zlFastenerHoleLink>& links, float delta, std::vector<int>& holeNumbers,
                               bool oneDofPerNode = false);
    // Solves the net's problem with the fastener constraints and no loads: the largest force per
    // hole diameter (multiplier / 10, rounded), in link order; keeps the per-hole statistics.
    QVector<QPair<float, float>> calculateForces(int netIndex, float delta);
    // (part index, force) of every computation node when every gap is brought down to delta;
    // delta -1 reads the multipliers of the previous solve.
    void nodalForces(QVector<QPair<float, float>>& result, int netIndex, float delta);
    // Writes force / area into the scalar value of every computation node of the net.
    void calculatePressure(int netIndex);

    // --- Stiffness correction and buttstrap node records (calc/stiffness_correction.cpp) ---
    // Turns the loads of fasteners at holes whose stg point (set of parts 1 and 2) has a value
    // of 100 or more into gap corrections; without such a set nothing changes (one log line).
    void correctGapsByStiffness();
    // The displacements of the 3D nodes and the reaction forces of the computation nodes of
    // every buttstrap part, into its records.
    void storeButtstrapNodes(int netIndex);
    // Position of the first record of the part name; -1 when none.
    int buttstrapRecordIndex(const QString& name) const;

    // --- Solver comparison (calc/solver_comparison.cpp) ---
    // Solves every entry of solverTestSelection on the net for each fastening set of the
    // project's folder "fixinst" (or the installed fixtures), one row per solve in
    // "TestSolvers.csv" of the project folder (emptied first). Gap mode: loads and gaps;
    // otherwise the fasteners as constraints and no loads.
    void testSolvers(int netIndex, bool gapMode);

    // --- Rigid motion of a part (calc/rigid_motion.cpp) ---
    // Removes the mean shift and/or the estimated rotation from the displacements of the part's
    // hole nodes on the net and adds the relative problem's response to the reaction forces;
    // appends the estimates to "rotAxis.txt" and "finRotAxis.txt". Returns the mean displacement.
    // Without a usable selection or centre the part is left unchanged (one log line).
    QVector<zlV3d> applyRigidMotion(int partIndex, int netIndex);
    // Puts back the part's displacements and reaction forces stored after the last 3D
    // computation, as far as the stored vectors reach.
    void restoreRigidMotion(int partIndex, int netIndex);

    // The cache folder "calc_tmp" of the host's project folder, with a trailing "/"; empty when
    // the host names no project folder.
    static QString cacheFolder();
    // Gives the "calc_tmp" folder of a copy of the project in projectFolder the caches of the
    // nets' primal problems that it has not got (block factors, flexibility blocks, dual and
    // relative matrices) as further names of the same files, where the file system allows it:
    // nothing is copied but the small records of what the caches were made from, and nothing
    // there is replaced. The copy's open still checks the caches against its own files.
    void shareCachesWith(const QString& projectFolder, const std::shared_ptr<zlProjectFolder>& copyFolder);
    // The cache file of the name in the cache folder (cacheFolder), reached through the folder the
    // scene holds for its own files (zlNetScene::ownFilesFolder: the project's folder, held since
    // the open; for a scene opened from no project file, the host's project folder) where it lies
    // there; by its name otherwise, and for a calculation of no scene (a test's). None when the
    // host names no project folder.
    zlCacheFile cacheFile(const QString& leaf) const;

    std::vector<std::unique_ptr<zlQuadraticProblem>> problems;
    zlNetScene* scene = nullptr;
    std::vector<zlSolverTestCase> solverTestSelection;
    std::vector<std::unique_ptr<zlButtstrapRecord>> buttstrapRecords;
    bool removeShift = false;
    bool removeRotation = false;
    bool removeRotationZ = false;
    bool autoRotationCentre = true;
    int32_t currentButtstrapRecord = 0;
    // Writes the flexibility caches of loadFlexibilityMatrices while the computation goes on.
    zlCacheWriter cacheWriter;
    // The caches of each net and form (net index, 3D) that this object read from their files
    // rather than built.
    QMap<QPair<int, bool>, QStringList> cachesRead;
    // Returns once every cache file handed to a thread of its own is written: the flexibility
    // caches and the block factors of every problem.
    void waitForCacheFiles();
};

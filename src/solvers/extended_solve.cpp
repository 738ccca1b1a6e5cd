// The solve of 3D problems whose constraint list is extended by tangential rows.
#include "active_set.h"
#include "dense_matrix.h"
#include "quadratic_problem.h"
#include "solve_checks.h"
#include "solver_log.h"

#include "foundation/log.h"

#include <algorithm>

// Solves t over its own cnum rows plus extra appended ones. The active set kernel works directly
// on t's vectors and factors, and zlEndExtendedSolve then turns its end state into forces, a log
// line and the returned verdict.
bool zlQuadraticProblem::solveAsmExtended(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                          const zlQuadraticProblem& dual, int extra,
                                          const std::vector<zlIndexPair>& pairs,
                                          const std::vector<zlIndexPair>& primalPairs,
                                          const std::vector<double>& gaps,
                                          const std::vector<double>& primalGaps, int method, bool label3D)
{
    // This branch comes before extra is clamped and any list is resized, so solveGpm gets extra as
    // passed. The true returned here says nothing about the outcome.
    if (method == zlGPM) {
        solveGpm(t, primal, dual, pairs, primalPairs, gaps, primalGaps, extra);
        return true;
    }
    extra = std::max(0, extra);
    const int rows = t.cnum + extra;
    const int n = t.size;
    t.forces.resize(rows, 0.0);
    // Sized for the larger of the two counts: with cnum 100, extra 20 and n 90 it holds 120
    // entries. Entries already present keep their old values, since resize zeroes only the added
    // ones.
    t.activeForces.resize(std::max(rows, n), 0.0);
    zlStopwatch clock;
    t.activeSet.resize(std::max(rows, n));
    if (method != zlASM) {
        zlProgramLog().writeLine(QString::asprintf("\n Extended solve: method %i is not supported", method));
        t.status = zlStatusExtendedMethodUnsupported;
        return false;
    }
    // The run rotates the factors in place.
    t.takeBackFactors();
    if (!zlAsmWorkMatricesHeld(t, pairs, gaps, rows)) {
        zlProgramLog().writeLine("\n Extended solve: the problem has no work matrices or too few rows");
        t.status = zlStatusAsmNoWorkMatrices;
        return false;
    }
    if (!zlAsmInputsUsable(t, primal, dual, pairs, gaps, rows, true, true))
        return false;
    t.solution.resize(n, 0.0);
    int q = 0;
    // R and J of the last solve are given up; the storage of its tableau serves this run.
    t.writeKeptCurrent();
    std::unique_ptr<zlAsmFinish> previous = std::move(t.m_pendingFactors);
    zlFactorRotation rotation = t.factors.rotate();
    // The kernel is given raw pointers into t's vectors and the rotated factors, so none of these
    // may be resized or replaced until run has returned.
    zlAsmKernel kernel(n, rows, pairs.data(), gaps.data(), t.linearTerm.data(), t.blocks, t.blockSizes,
                       rotation.packed()->values.data(), rotation.inverse()->values.data(), t.solution.data(),
                       t.activeSet.data(), t.activeForces.data());
    kernel.reuseStorage(std::move(previous));
    kernel.setDeferredFinish(true);
    const zlAsmEnd end = kernel.run(q, true);
    rotation.close(kernel.writtenPrefix());
    // The finish deferred by the kernel is parked in t, where the next extended solve picks it up
    // as previous and reuses its storage.
    t.m_pendingFactors = kernel.takeFinish();
    // Only the first q entries are kept as the active set; the next call grows the list again
    // before its run.
    t.activeSet.resize(q);
    return zlEndExtendedSolve(t, primal, dual, extra, primalPairs, primalGaps, end, q, clock.seconds(),
                              label3D);
}

// Forces are scattered first because the recovery, the residual and the final check all read
// t.forces. A status is set only on failure, so success leaves t.status as it was.
bool zlEndExtendedSolve(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                        int extra, const std::vector<zlIndexPair>& primalPairs,
                        const std::vector<double>& primalGaps, zlAsmEnd end, int q, double seconds,
                        bool label3D, bool displacementsLeft)
{
    const int n = t.size;
    t.scatterForces(t.forces, extra);

    double delta = 0.0;
    QString letter = "P";
    if (t.relativeKind == 1) {
        // With displacementsLeft the caller vouches that primal.solution already holds the
        // displacements, and they are not recovered from the forces again.
        if (!displacementsLeft)
            dual.recoverDisplacements(primalPairs, t.forces, primal.linearTerm, 1.0, primal.solution, extra);
        delta = primal.residual(primalPairs, primalGaps, primal.solution, &t.forces, extra);
        letter = "R";
    } else {
        delta = primal.residual(primalPairs, primalGaps, primal.solution, nullptr, extra);
    }
    zlProgramLog().writeLine(
        QString::asprintf("\n ASM type: %s%s | size: %5i | cnum: %5i | nact: %5i | time: %lf s, delta: %e",
                          letter.toLatin1().constData(), label3D ? " 3D" : "", n, t.cnum, q, seconds, delta));
    if (end == zlAsmEnd::Infeasible) {
        t.status = zlStatusAsmInfeasible;
        zlProgramLog().writeLine("\nASM: infeasible constraints");
    } else if (end == zlAsmEnd::SelectionLimit) {
        t.status = zlStatusAsmSelectionLimit;
        zlProgramLog().writeLine("\nASM: selection limit reached");
    }
    // Leaving here keeps the status set just above from being replaced by a code of the result
    // check.
    if (end == zlAsmEnd::Infeasible || end == zlAsmEnd::SelectionLimit)
        return false;
    QString fault;
    const int code = zlSolveResultFault(t, primal, primalPairs, primalGaps, t.forces, extra, fault);
    if (code != zlStatusOk) {
        t.status = code;
        zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, fault));
        return false;
    }
    return true;
}

// The gradient-projection method of the contact problems.
#include "gradient_projection.h"

#include "bound_qp.h"
#include "constraint_transform.h"
#include "solve_checks.h"
#include "solver_log.h"

#include "foundation/log.h"

#include <algorithm>
#include <cmath>

namespace
{

// Index of the first row j in [from, to) whose pair is the reverse of p; -1 when none.
int reverseOf(const std::vector<zlIndexPair>& pairs, int from, int to, const zlIndexPair& p)
{
    for (int j = from; j < to; ++j)
        if (pairs[j].first == p.second && pairs[j].second == p.first)
            return j;
    return -1;
}

// Block-diagonal product out = H v + c over the problem's blocks.
void gradientOf(const zlQuadraticProblem& t, const std::vector<double>& v, std::vector<double>& out)
{
    // An unknown past the end of the linear term or past the last block still gets an entry: the
    // missing part counts as zero, so the result has t.size values even when the blocks cover
    // fewer.
    out.assign(t.size, 0.0);
    for (int k = 0; k < t.size && k < static_cast<int>(t.linearTerm.size()); ++k)
        out[k] = t.linearTerm[k];
    int o = 0;
    for (std::size_t b = 0; b < t.blockSizes.size() && b < t.blocks.size(); ++b) {
        const zlDenseMatrix& h = *t.blocks[b];
        const int m = t.blockSizes[b];
        for (int r = 0; r < m && o + r < t.size; ++r) {
            double sum = 0.0;
            for (int k = 0; k < m && o + k < t.size; ++k)
                sum += h.at(r, k) * v[o + k];
            out[o + r] += sum;
        }
        o += m;
    }
}

// Element (r, c) of the block-diagonal H; 0 across blocks.
class zlBlockLookup
{
  public:
    // Block number and start offset are tabulated once per unknown, so an element lookup needs no
    // search through the block sizes. Sizes 3 and 2 give unknown 4 block 1 and start 3, hence
    // local index 1.
    explicit zlBlockLookup(const zlQuadraticProblem& t) : m_t(t), m_block(t.size, -1), m_start(t.size, 0)
    {
        for (int b = 0, o = 0; b < static_cast<int>(t.blockSizes.size()); o += t.blockSizes[b], ++b)
            for (int k = 0; k < t.blockSizes[b] && o + k < t.size; ++k) {
                // An unknown whose block has a size but no matrix keeps -1, and at() then reads 0
                // for it instead of indexing past the block list.
                m_block[o + k] = b < static_cast<int>(t.blocks.size()) ? b : -1;
                m_start[o + k] = o;
            }
    }
    double at(int r, int c) const
    {
        const int b = m_block[r];
        if (b < 0 || b != m_block[c])
            return 0.0;
        return m_t.blocks[b]->at(r - m_start[r], c - m_start[c]);
    }

  private:
    // Held by reference, so the problem must outlive the lookup and keep its blocks unchanged
    // while the lookup is used.
    const zlQuadraticProblem& m_t;
    std::vector<int> m_block;
    std::vector<int> m_start;
};

// One solve of the method.
class zlGpmContext
{
  public:
    // The members are initialised in the order of their declaration, so m_n must stay declared
    // before the vectors sized by it. The starting point is zero, the upper bounds begin as no
    // bound and the weights as -1.0; rows without a reversed partner keep these values.
    zlGpmContext(zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs, int extra)
        : m_t(t), m_n(t.size), m_m(t.cnum), m_extra(extra), m_form(zlChooseGpmForm(t, pairs)), m_b(m_n, 0.0),
          m_y(m_n, 0.0), m_lower(m_n, 0.0), m_upper(m_n, zlNoBound), m_weights(m_n, -1.0)
    {
    }

    void run(zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
             const std::vector<zlIndexPair>& pairs, const std::vector<zlIndexPair>& primalPairs,
             const std::vector<double>& gaps, const std::vector<double>& primalGaps);

  private:
    void applyReversedGaps(const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps);
    void applyReversedWeights(const std::vector<zlIndexPair>& primalPairs,
                              const std::vector<double>& primalGaps);
    bool buildMatrix(const std::vector<zlIndexPair>& pairs);
    void buildLinearTerm(const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps);
    void writeSolution(const std::vector<zlIndexPair>& pairs);
    void releaseMatrix();

    zlQuadraticProblem& m_t;
    int m_n;
    int m_m;
    int m_extra;
    zlGpmForm m_form;
    // Set by buildMatrix and read by buildLinearTerm and writeSolution, so the matrix has to be
    // built before either of them runs.
    bool m_swapped = false; // two-block form: block 0 holds the second ends
    std::unique_ptr<zlDenseMatrix> m_q;
    std::unique_ptr<zlDenseMatrix> m_qb;
    std::vector<double> m_b, m_y, m_lower, m_upper, m_weights;
    // General form only: row i holds column i of the inverse of the square constraint matrix A, so
    // that x is the sum of row i times y_i. The same rows turn the linear term c into that of y.
    zlSparseRows m_transform;
};

// The extra rows follow the first m_m rows and run against one of them. x_b - x_a >= g is the same
// as x_a - x_b <= -g, so an extra row with gap -0.2 puts the upper bound 0.2 on its partner. An
// extra row without a partner has no effect here.
void zlGpmContext::applyReversedGaps(const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps)
{
    for (int i = m_m; i < m_m + m_extra; ++i) {
        const int j = reverseOf(pairs, 0, m_m, pairs[i]);
        if (j >= 0)
            m_upper[j] = -gaps[i];
    }
}

// The weight is the width of the interval that the two opposed gaps leave: gaps 0.1 and -0.4 hold
// x_a - x_b between 0.1 and 0.4 and give 0.3. Consistent gaps give zero or more, which keeps such
// rows distinct from the default -1.0. The primal pairs are searched because the weights come from
// the primal gaps.
void zlGpmContext::applyReversedWeights(const std::vector<zlIndexPair>& primalPairs,
                                        const std::vector<double>& primalGaps)
{
    for (int i = m_m; i < m_m + m_extra; ++i) {
        const int j = reverseOf(primalPairs, 0, m_m, primalPairs[i]);
        if (j >= 0)
            m_weights[j] = -(primalGaps[i] + primalGaps[j]);
    }
}

bool zlGpmContext::buildMatrix(const std::vector<zlIndexPair>& pairs)
{
    switch (m_form) {
    // Only block 0 is read, so the dual matrix has to be one block over all m_n unknowns.
    case zlGpmForm::Dual:
        m_q = std::make_unique<zlDenseMatrix>(m_n, m_n);
        for (int i = 0; i < m_n; ++i)
            for (int k = 0; k < m_n; ++k)
                m_q->at(i, k) = m_t.blocks[0]->at(i, k);
        return true;
    // Variable i is x_u when the constraint names its unknown u first and -x_u when it names it
    // second, so that in both cases the constraint reads y_i >= gap. An element changes sign when
    // just one of its two variables is negated: the pairs (4, -1) and (-1, 6) give -H(4, 6).
    case zlGpmForm::Coordinate: {
        const zlBlockLookup h(m_t);
        m_q = std::make_unique<zlDenseMatrix>(m_n, m_n);
        for (int i = 0; i < m_n; ++i) {
            const bool negI = pairs[i].first < 0;
            const int ui = negI ? pairs[i].second : pairs[i].first;
            for (int k = 0; k < m_n; ++k) {
                const bool negK = pairs[k].first < 0;
                const int uk = negK ? pairs[k].second : pairs[k].first;
                const double v = h.at(ui, uk);
                m_q->at(i, k) = negI != negK ? -v : v;
            }
        }
        return true;
    }
    case zlGpmForm::TwoBlock: {
        // The first pair decides the orientation for the whole set; zlChooseGpmForm has already
        // rejected sets that mix the two.
        m_swapped = !(pairs[0].first < pairs[0].second);
        m_q = std::make_unique<zlDenseMatrix>(m_m, m_m);
        m_qb = std::make_unique<zlDenseMatrix>(m_m, m_m);
        const zlDenseMatrix& b0 = *m_t.blocks[0];
        const zlDenseMatrix& b1 = *m_t.blocks[1];
        for (int i = 0; i < m_m; ++i) {
            const int ai = m_swapped ? pairs[i].second : pairs[i].first;
            // Unknowns of the second block are numbered from m_m on, and its matrix from 0: with
            // m_m = 3 the pair (1, 5) reads row 1 of block 0 and row 2 of block 1.
            const int bi = (m_swapped ? pairs[i].first : pairs[i].second) - m_m;
            for (int k = 0; k < m_m; ++k) {
                const int ak = m_swapped ? pairs[k].second : pairs[k].first;
                const int bk = (m_swapped ? pairs[k].first : pairs[k].second) - m_m;
                // Rows and columns are reordered by constraint, so variable i of both matrices
                // belongs to constraint i. The swapped case needs no sign change here, because
                // negating all variables leaves the quadratic term as it is.
                m_q->at(i, k) = b0.at(ai, ak);
                m_qb->at(i, k) = b1.at(bi, bk);
            }
        }
        return true;
    }
    // The m_m constraint rows are extended to m_n rows so that y = A x can be inverted. Either
    // step can fail, and the solve then ends before a solution is written.
    case zlGpmForm::General: {
        std::vector<zlIndexPair> rows;
        if (!zlExtendPairs(pairs, m_m, m_n, rows)) {
            zlProgramLog().writeLine("\n GPM: the constraints do not give a square transformation");
            return false;
        }
        if (!zlInverseTransform(rows, m_transform)) {
            zlProgramLog().writeLine("\n GPM: the constraint transformation did not converge");
            return false;
        }
        m_q = std::make_unique<zlDenseMatrix>(0, 0);
        zlTransformedMatrix(m_t.blockSizes, m_t.blocks, m_transform, *m_q);
        return true;
    }
    }
    return false;
}

void zlGpmContext::buildLinearTerm(const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps)
{
    const std::vector<double>& c = m_t.linearTerm;
    switch (m_form) {
    // The dual problem stores its linear term with the opposite sign to the other forms, as the
    // interior-point engine also assumes, hence the minus here alone for the whole vector.
    case zlGpmForm::Dual:
        for (int i = 0; i < m_n; ++i)
            m_b[i] = -c[i];
        break;
    case zlGpmForm::Coordinate:
        for (int i = 0; i < m_n; ++i)
            m_b[i] = pairs[i].first >= 0 ? c[pairs[i].first] : -c[pairs[i].second];
        break;
    case zlGpmForm::TwoBlock:
        for (int i = 0; i < m_m; ++i) {
            // With the first ends in block 1 the variables are -x_second and -x_first. Their
            // difference is again x_first - x_second, so the gaps stay lower bounds, but both
            // parts of the linear term change sign.
            if (m_swapped) {
                m_b[i] = -c[pairs[i].second];
                m_b[m_m + i] = -c[pairs[i].first];
            } else {
                m_b[i] = c[pairs[i].first];
                m_b[m_m + i] = c[pairs[i].second];
            }
        }
        break;
    case zlGpmForm::General:
        for (int i = 0; i < m_n; ++i) {
            // Only the first m_m variables are constraint values and have a gap; the rows added to
            // make the transformation square are free below, and m_upper leaves them free above.
            m_lower[i] = i < m_m ? gaps[i] : -zlNoBound;
            double sum = 0.0;
            for (const zlSparseEntry& e : m_transform[i])
                sum += e.value * c[e.index];
            m_b[i] = sum;
        }
        break;
    }
}

// Undoes the change of variables of buildMatrix. The signs and the swap must match those of
// buildLinearTerm, or the solution belongs to another problem.
void zlGpmContext::writeSolution(const std::vector<zlIndexPair>& pairs)
{
    std::vector<double>& x = m_t.solution;
    x.assign(m_n, 0.0);
    switch (m_form) {
    case zlGpmForm::Dual:
        x = m_y;
        break;
    case zlGpmForm::Coordinate:
        for (int i = 0; i < m_n; ++i) {
            if (pairs[i].first >= 0)
                x[pairs[i].first] = m_y[i];
            else
                x[pairs[i].second] = -m_y[i];
        }
        break;
    case zlGpmForm::TwoBlock:
        for (int i = 0; i < m_m; ++i) {
            if (m_swapped) {
                x[pairs[i].second] = -m_y[i];
                x[pairs[i].first] = -m_y[m_m + i];
            } else {
                x[pairs[i].first] = m_y[i];
                x[pairs[i].second] = m_y[m_m + i];
            }
        }
        break;
    case zlGpmForm::General:
        for (int i = 0; i < m_n; ++i)
            for (const zlSparseEntry& e : m_transform[i])
                x[e.index] += e.value * m_y[i];
        break;
    }
}

// The dense copies are needed only by the bound solver; the forces and residuals that follow work
// on the problem's own blocks.
void zlGpmContext::releaseMatrix()
{
    m_q.reset();
    m_qb.reset();
}

// Bounds, matrix, linear term, bound solve and write-back run in this order, then the forces and
// the check of the result. The status is written here only on a failure, so a successful run
// leaves the value it found.
void zlGpmContext::run(zlQuadraticProblem& primal, const zlQuadraticProblem& dual,
                       const std::vector<zlIndexPair>& pairs, const std::vector<zlIndexPair>& primalPairs,
                       const std::vector<double>& gaps, const std::vector<double>& primalGaps)
{
    zlStopwatch clock;
    zlQuadraticProblem& t = m_t;
    if (m_extra > 0) {
        if (t.isDual)
            applyReversedWeights(primalPairs, primalGaps);
        else
            applyReversedGaps(pairs, gaps);
    }
    if (!buildMatrix(pairs)) {
        t.status = zlStatusGpmNotConverged;
        return;
    }
    buildLinearTerm(pairs, gaps);
    t.activeSet.resize(m_m);

    bool converged = false;
    switch (m_form) {
    case zlGpmForm::Dual:
    case zlGpmForm::Coordinate: {
        // The dual and relative kind 1 use the tighter tolerance; for both, the primal
        // displacements are afterwards recovered from the forces rather than read from the
        // solution.
        const double tolerance = (t.relativeKind == 1 || t.isDual) ? 1e-9 : 1e-6;
        // Both forms have as many constraints as unknowns, so m_n gaps are taken; the gaps of the
        // extra rows behind them must not become lower bounds.
        const std::vector<double> lower(gaps.begin(), gaps.begin() + m_n);
        converged = zlBoxQpSolve(tolerance, *m_q, m_b, lower, m_upper, m_y, t.activeSet, &m_weights);
        break;
    }
    case zlGpmForm::TwoBlock: {
        const std::vector<double> lower(gaps.begin(), gaps.begin() + m_m);
        const std::vector<double> upper(m_upper.begin(), m_upper.begin() + m_m);
        converged = zlSolveTwoBlock(1e-6, *m_q, *m_qb, m_b, lower, upper, m_y, t.activeSet);
        break;
    }
    case zlGpmForm::General:
        converged = zlBoxQpSolve(1e-6, *m_q, m_b, m_lower, m_upper, m_y, t.activeSet, nullptr);
        break;
    }
    // A run that did not converge still writes its last iterate and computes forces from it, so
    // the log line can show the remaining error.
    if (!converged)
        t.status = zlStatusGpmNotConverged;
    writeSolution(pairs);
    releaseMatrix();
    const double seconds = clock.seconds();
    zlWriteThreadLine();

    const int e = m_extra;
    if (e > 0) {
        // An entry of m_n or more stands for the upper bound of variable entry - m_n. That bound
        // came from a reversed row, whose number replaces the entry so that its force goes to the
        // right constraint. With m_n = 6, m_m = 4 and two extra rows, entry 7 means variable 1 and
        // becomes 5 if row 5 reverses row 1.
        for (int& entry : t.activeSet) {
            if (entry < m_n)
                continue;
            const int j = entry - m_n;
            if (j >= m_m)
                continue;
            const int k = reverseOf(pairs, m_m, m_m + e, pairs[j]);
            if (k >= 0)
                entry = k;
        }
    }

    double delta = 0.0;
    bool forcesFailed = false;
    if (t.isDual) {
        t.forces.assign(m_m + e, 0.0);
        for (int i = 0; i < m_m; ++i)
            t.forces[i] = t.solution[i];
        // A negative force pushes against the reversed row, so it moves there with its sign
        // turned: -12 on row j becomes 12 on row k and 0 on row j. Clearing row j also means that
        // a second extra row with the same partner gets nothing. This has to come before the
        // displacements are recovered, which take the forces of all rows.
        for (int k = m_m; k < m_m + e; ++k) {
            const int j = reverseOf(primalPairs, 0, m_m, primalPairs[k]);
            if (j >= 0 && t.forces[j] < 0.0) {
                t.forces[k] = -t.forces[j];
                t.forces[j] = 0.0;
            }
        }
        t.recoverDisplacements(primalPairs, t.forces, primal.linearTerm, 1.0, primal.solution, e);
        delta = primal.residual(primalPairs, primalGaps, primal.solution, &t.forces, e);
    } else {
        // On failure the active forces are still zero, so the scatter below works on defined
        // values; the flag then keeps the result check from replacing the status.
        if (!t.activeForcesFromGradient(pairs, e)) {
            zlProgramLog().writeLine("\n GPM: the forces of the active constraints did not converge");
            t.status = zlStatusGpmNotConverged;
            forcesFailed = true;
        }
        t.scatterForces(t.forces, e);
        // Relative kind 1 is measured on the primal problem, after its displacements are recovered
        // from the forces. The other kinds are measured on the solved problem itself with its own
        // pairs and gaps.
        if (t.relativeKind == 1) {
            dual.recoverDisplacements(primalPairs, t.forces, primal.linearTerm, 1.0, primal.solution, e);
            delta = primal.residual(primalPairs, primalGaps, primal.solution, &t.forces, e);
        } else {
            delta = t.residual(pairs, gaps, t.solution, &t.forces, e);
        }
    }
    zlProgramLog().writeLine(
        QString::asprintf("\n GPM type: %s%s | size: %5i | cnum: %5i | nact: %5i | time: %lf s, delta: %e",
                          zlProblemTypeLetter(t).toLatin1().constData(), t.is3D ? " 3D" : "", m_n, m_m,
                          static_cast<int>(t.activeSet.size()), seconds, delta));
    if (!converged)
        zlProgramLog().writeLine("\n Did not converge");
    // Checked only after full convergence, since a fault found here overwrites the status and
    // would hide the not-converged code.
    if (converged && !forcesFailed) {
        QString why;
        const int code = zlSolveResultFault(t, primal, primalPairs, primalGaps, t.forces, e, why);
        if (code != zlStatusOk) {
            t.status = code;
            zlProgramLog().writeLine(zlSolveFaultLine(" GPM", t, why));
        }
    }
}

} // namespace

// The special shapes are tried first because they need only reordering and sign changes, while the
// general form inverts a transformation. Only the first cnum pairs are looked at, so extra
// reversed rows do not change the choice.
zlGpmForm zlChooseGpmForm(const zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs)
{
    const int n = t.size;
    const int m = t.cnum;
    if (m == n && t.isDual)
        return zlGpmForm::Dual;
    if (m == n) {
        // Each constraint bounds one unknown, none twice.
        std::vector<char> seen(n, 0);
        bool ok = true;
        for (int j = 0; j < m && ok; ++j) {
            const auto [a, b] = pairs[j];
            const int u = a >= 0 ? a : b;
            // The range tests stand before the look into seen, so a pair with no valid end is
            // rejected without reading outside the list. As m equals n, passing for all pairs
            // means that each unknown is bounded exactly once.
            ok = (a < 0 || b < 0) && u >= 0 && u < n && !seen[u];
            if (ok)
                seen[u] = 1;
        }
        if (ok)
            return zlGpmForm::Coordinate;
    }
    // m > 0 is required because the first pair is read to find the orientation.
    if (n == 2 * m && m > 0 && t.blockCount == 2 && t.blockSizes.size() == 2 && t.blocks.size() >= 2 &&
        t.blockSizes[0] == m) {
        // The first ends fill one block and the second ends the other, each unknown once.
        const bool firstInBlock0 = pairs[0].first < pairs[0].second;
        std::vector<char> seen(n, 0);
        bool ok = true;
        for (int j = 0; j < m && ok; ++j) {
            const int low = firstInBlock0 ? pairs[j].first : pairs[j].second;
            const int high = firstInBlock0 ? pairs[j].second : pairs[j].first;
            // One pair turned the other way, or with a missing end, sends the whole set to the
            // general form: with m = 2 and the pairs (0, 2) and (3, 1), the second pair gives low
            // = 3, which is not below 2.
            ok = low >= 0 && low < m && high >= m && high < n && !seen[low] && !seen[high];
            if (ok)
                seen[low] = seen[high] = 1;
        }
        if (ok)
            return zlGpmForm::TwoBlock;
    }
    return zlGpmForm::General;
}

// Puts x_A = z_A + z_B and x_B = z_B, so a constraint on a difference becomes a bound on the
// single variable z_A. Since x_A then depends on both parts, qa appears in all four quarters of
// the matrix and b_A in both halves of the linear term.
bool zlSolveTwoBlock(double tolerance, const zlDenseMatrix& qa, const zlDenseMatrix& qb,
                     const std::vector<double>& b, const std::vector<double>& lower,
                     const std::vector<double>& upper, std::vector<double>& y, std::vector<int>& active)
{
    const int m = qa.rows;
    const int n = 2 * m;
    std::vector<double> l(n, -zlNoBound), u(n, zlNoBound), bt(n);
    for (int i = 0; i < m; ++i) {
        l[i] = lower[i];
        u[i] = upper[i];
        bt[i] = b[i];
        bt[m + i] = b[i] + b[m + i];
    }
    zlDenseMatrix q(n, n);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k) {
            const double a = qa.at(i, k);
            q.at(i, k) = a;
            q.at(i, m + k) = a;
            q.at(m + i, k) = a;
            q.at(m + i, m + k) = a + qb.at(i, k);
        }
    y.resize(n);
    // The incoming y is taken over as (x_A, x_B) and changed to the program's variables: 5 and 2
    // become 3 and 2, and the loop after the solve turns them back into 5 and 2. That loop also
    // runs without convergence, so the caller gets y in its own variables either way.
    for (int i = 0; i < m; ++i)
        y[i] -= y[m + i];
    const bool converged = zlBoxQpSolve(tolerance, q, bt, l, u, y, active, nullptr);
    for (int i = 0; i < m; ++i)
        y[i] += y[m + i];
    return converged;
}

void zlQuadraticProblem::solveGpm(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                  const zlQuadraticProblem& dual, const std::vector<zlIndexPair>& pairs,
                                  const std::vector<zlIndexPair>& primalPairs,
                                  const std::vector<double>& gaps, const std::vector<double>& primalGaps,
                                  int extra)
{
    t.writeKeptCurrent();
    primal.writeKeptCurrent();
    // The extra rows lie behind the cnum rows in the same lists, so the lists are checked for the
    // sum. A negative extra counts as none.
    const int rows = t.cnum + std::max(0, extra);
    QString fault = zlSolveInputFault(t, primal, dual, pairs, gaps, rows);
    if (fault.isEmpty() && t.isDual &&
        (static_cast<int>(primalPairs.size()) < rows || static_cast<int>(primalGaps.size()) < rows))
        fault = QString("%1 primal pairs and %2 primal gaps for %3 constraints")
                    .arg(primalPairs.size())
                    .arg(primalGaps.size())
                    .arg(rows);
    if (fault.isEmpty() && t.size == 0 && rows > 0)
        fault = QString("no unknowns for %1 constraints").arg(rows);
    // The matrix set-up reads block 0 without a test of its own, so an empty block list has to
    // stop here.
    if (fault.isEmpty() && t.size > 0 && t.blocks.empty())
        fault = "no matrix blocks";
    if (!fault.isEmpty()) {
        t.status = zlStatusInputError;
        zlProgramLog().writeLine(zlSolveFaultLine(" GPM", t, "input error: " + fault));
        return;
    }
    // Reached only without constraints, since rows without unknowns were reported as a fault
    // above. The results are cleared so that none from an earlier solve remain.
    if (t.size == 0) {
        // Nothing to solve: no unknowns and no constraints.
        t.solution.clear();
        t.forces.clear();
        t.activeSet.clear();
        t.activeForces.clear();
        zlWriteThreadLine();
        zlProgramLog().writeLine(QString::asprintf(
            "\n GPM type: %s%s | size: %5i | cnum: %5i | nact: %5i | time: %lf s, delta: %e",
            zlProblemTypeLetter(t).toLatin1().constData(), t.is3D ? " 3D" : "", 0, 0, 0, 0.0, 0.0));
        return;
    }
    zlGpmContext context(t, pairs, std::max(0, extra));
    context.run(primal, dual, pairs, primalPairs, gaps, primalGaps);
}

// At the solution H x + c equals the sum of the active rows times their forces. The result is
// ordered like activeSet, not by row number, and entries outside the rows keep force 0. False
// means that the linear system for the forces did not converge.
bool zlQuadraticProblem::activeForcesFromGradient(const std::vector<zlIndexPair>& pairs, int extra)
{
    writeKeptCurrent();
    const int rows = cnum + extra;
    std::vector<double> g;
    gradientOf(*this, solution, g);
    activeForces.assign(std::max<std::size_t>(rows, activeSet.size()), 0.0);
    const zlGpmForm form = zlChooseGpmForm(*this, pairs);
    if (form != zlGpmForm::General) {
        for (std::size_t i = 0; i < activeSet.size(); ++i) {
            const int j = activeSet[i];
            if (j < 0 || j >= rows)
                continue;
            // In these forms an unknown belongs to one constraint, so its gradient is the force
            // itself, with a minus where the constraint names the unknown second. A reversed row
            // thus gets a positive force from a negative gradient.
            activeForces[i] = pairs[j].first >= 0 ? g[pairs[j].first] : -g[pairs[j].second];
        }
        return true;
    }
    std::vector<zlIndexPair> activeRows;
    // Position in activeSet of each collected row, needed because skipped entries make the two
    // lists differ in length.
    std::vector<int> where;
    std::vector<double> r;
    for (std::size_t i = 0; i < activeSet.size(); ++i) {
        const int j = activeSet[i];
        if (j < 0 || j >= rows)
            continue;
        const auto [a, b] = pairs[j];
        activeRows.push_back(pairs[j]);
        where.push_back(static_cast<int>(i));
        // Active rows may share unknowns here, so the forces solve A A^T lambda = A g over those
        // rows together; this is A g, with a missing end as 0. A single pair (2, 5) with gradients
        // 3 and -3 gives 6 on the right, 2 in the matrix and a force of 3.
        r.push_back((a >= 0 ? g[a] : 0.0) - (b >= 0 ? g[b] : 0.0));
    }
    std::vector<double> lambda;
    if (!zlSparseCg(zlGramMatrix(activeRows), r, lambda))
        return false;
    for (std::size_t k = 0; k < where.size(); ++k)
        activeForces[where[k]] = lambda[k];
    return true;
}

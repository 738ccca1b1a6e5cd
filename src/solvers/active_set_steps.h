// The step loop of the dual active-set method, shared by its rotated and range-space forms.
#pragma once

#include "dense_matrix.h"
#include "quadratic_problem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// How a run of the kernel ended: the end of its last pass, or the selection limit.
enum class zlAsmEnd { Converged, Stagnated, Infeasible, SelectionLimit };

// Steps on the packed triangular factor R of the active constraints (column j of R at positions
// j(j+1)/2 .. j(j+1)/2 + j), shared by the rotated and the range-space forms of the method.
// A rotation's cosine and sine from the pair (c, b), with e = |(c, b)| computed without overflow.
void zlAsmRotation(double c, double b, double& cs, double& sn, double& e);
// Whether sum adds nothing to n (a diagonal lost against the row norm n).
bool zlAsmNegligible(double n, double sum);
// y = R^-T t over the first q positions.
void zlAsmForwardSolve(const double* r, int q, const double* t, double* y);
// v = R^-1 d over the first q positions; with ratio set, the blocking position of a step with
// forces u (or -1) and its signed ratio t1.
int zlAsmBackSolve(const double* r, int q, const double* d, double* v, const double* u, bool ratio, double sp,
                   double& t1);
// Rotates R (counted with cols columns) back to triangular form without column l, the columns
// l+1 .. q-1 moving down one place; the rotation of each pair of rows (j-1, j) is appended to
// rows (as j) and cs (cosine, sine).
void zlAsmDropColumn(double* r, int l, int cols, int q, std::vector<int>& rows, std::vector<double>& cs);
// U = 2 (F(x) - F(xOld)) and the sum S of the magnitudes of its terms over the blocks at the
// offsets (blocks in parallel when parallel is set).
void zlAsmObjectiveChange(const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks,
                          const std::vector<int>& offsets, const std::vector<int>& sizes, const double* f,
                          const double* xOld, const double* x, bool parallel, double& u, double& s);

// The passes of the method over the m constraints n_c^T x - g_c >= 0 of one problem (the
// selection of the most violated constraint, the stagnation window, the refreshes) and the
// addition of a constraint with its dual steps, taken on the factor R of a form. The form (the
// class deriving from this one) supplies what depends on how the steps are taken:
//   double* column(int j): column j of R, column q being the normal being added;
//   void newColumn(int p, int q): column q of R for constraint p (R^-T of its column over the
//     first q positions and Rqq, the entries below q zero);
//   bool dependentBefore(int p, int q): whether p counts as a combination of the active normals
//     before its step loop; bool dependentNow(int p, int q, double rqq): the same in the loop;
//   void step(int q, double k, double t): the primal step of length t along the normal being
//     added, k = t Rqq being the step along row q of the rotated inverse factor;
//   int backSolve(int q, const double* d, double* v, bool ratio, double sp, double& t1);
//   void dropAndShift(int l, int& q): drops active position l while a normal is being added;
//   double value(int c), bool significant(int c, double s): the constraint value at the
//     current point and whether it is more than rounding;
//   const double* point(int q): the current solution, and
//     void objectiveChange(const double* xOld, const double* x, double& u, double& s): U and S
//     of zlAsmObjectiveChange, for the stagnation window;
//   void startPasses(): resets what the refresh decision keeps from pass to pass;
//   void refresh(int& q, bool cold, int pass): the refresh of the point and the forces (cold:
//     from x = 0), dropping active constraints with negative forces;
//   bool refreshByScale(int pass, int q): whether a completion in the pass refreshes.
// It may also hide giveUp(int q) (what an addition that ends infeasible hands back) and
// addConstraint (the addition the passes take). An addition taken in another way (the tableau
// mode of the rotated form) goes through the same loop, addBy, with a way of its own: an object
// with newColumn(p, q), diagonal(q) (Rqq of the column being added), dependentBefore(p, q),
// dependentNow(p, q, rqq), ratio(p, q, sp, t1) (the dual direction in m_v and the ratio test),
// step(p, q, k, t, rqq), drop(l, q) (an active position dropped while p is being added),
// finish(p, up, q) (p made active) and giveUp(q).
template <class Form> class zlAsmSteps
{
  public:
    // A completion in the first pass refreshes cold when the solution scale falls below this
    // share of its largest value (0.01 unless set).
    void setRefreshRatio(double ratio) { m_refreshRatio = ratio; }
    // Records the steps of the following runs: an added constraint c as c, a dropped one as
    // -c - 1, in order.
    void setTrace(std::vector<int>* trace) { m_trace = trace; }

  protected:
    enum class Step { Completed, Infeasible };
    // A pass ends when no weighted violation exceeds this.
    static constexpr double kSelectionThreshold = static_cast<double>(1e-10f);
    // The selections of a run at the most.
    static constexpr long kSelectionLimit = 100000;

    // The first blockCount blocks of blockSizes, cut at n.
    zlAsmSteps(int n, int m, const zlIndexPair* pairs, const double* gaps, const double* f,
               const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks, const std::vector<int>& blockSizes,
               std::size_t blockCount, double* x, int* active, double* activeForces)
        : m_n(n), m_m(m), m_pairs(pairs), m_gaps(gaps), m_f(f), m_blocks(blocks), m_x(x), m_active(active),
          m_forces(activeForces)
    {
        int o = 0;
        for (std::size_t b = 0; b < blockCount && o < n; ++b) {
            const int size = std::min(blockSizes[b], n - o);
            m_sizes.push_back(size);
            m_offsets.push_back(o);
            o += size;
        }
    }

    // The start of a run: the scales of the constraints (1/sqrt(2) for a constraint on two
    // unknowns), no active set when cold, the flags of the active constraints.
    void startRun(int& q, bool cold);
    zlAsmEnd passes(int& q, bool cold);
    // Adds constraint p, of value sp, to the q active ones, with the steps the form takes on R.
    Step add(int p, double sp, int& q);
    // The same addition with the steps taken the given way.
    template <class Way> Step addBy(Way& way, int p, double sp, int& q);
    Step addConstraint(int p, double sp, int& q) { return add(p, sp, q); }
    void giveUp(int) {}
    // A step in the forces alone, for a normal that adds nothing new to the active ones: false
    // when no active force blocks it.
    template <class Way> bool dualStep(Way& way, int p, int& q, double sp, double& up);
    // The active forces after a step of length t along the dual direction m_v, none below 0.
    void lowerForces(int q, double t)
    {
        for (int k = 0; k < q; ++k) {
            m_forces[k] -= t * m_v[k];
            if (m_forces[k] < 0.0)
                m_forces[k] = 0.0;
        }
    }
    void complete(int p, double up, int& q);
    // The first active position with a negative force, or -1.
    int firstNegative(int q) const
    {
        for (int k = 0; k < q; ++k)
            if (m_forces[k] < 0.0)
                return k;
        return -1;
    }

    int m_n;
    int m_m;
    const zlIndexPair* m_pairs;
    const double* m_gaps;
    const double* m_f;
    const std::vector<std::unique_ptr<zlDenseMatrix>>& m_blocks;
    std::vector<int> m_sizes;
    std::vector<int> m_offsets;
    double* m_x;
    int* m_active;
    double* m_forces;
    std::vector<double> m_scale;
    std::vector<char> m_isActive;
    std::vector<double> m_v;    // the dual step direction R^-1 d
    std::vector<double> m_xOld; // the solution at the start of the stagnation window
    std::vector<int>* m_trace = nullptr;
    double m_refreshRatio = 0.01;
    long m_counter = 0;

  private:
    Form& form() { return static_cast<Form&>(*this); }
};

template <class Form> void zlAsmSteps<Form>::startRun(int& q, bool cold)
{
    const int m = m_m;
    const double halfRoot = 1.0 / std::sqrt(2.0);
    m_scale.assign(m, 1.0);
    m_isActive.assign(m, 0);
    for (int c = 0; c < m; ++c)
        if (m_pairs[c].first >= 0 && m_pairs[c].second >= 0)
            m_scale[c] = halfRoot;
    if (cold)
        q = 0;
    for (int k = 0; k < q; ++k)
        m_isActive[m_active[k]] = 1;
    m_xOld.assign(m_n, 0.0);
}

template <class Form>
template <class Way>
bool zlAsmSteps<Form>::dualStep(Way& way, int p, int& q, double sp, double& up)
{
    double t1 = 0.0;
    const int l = way.ratio(p, q, sp, t1);
    if (l < 0)
        return false;
    lowerForces(q, t1);
    up += t1;
    way.drop(l, q);
    return true;
}

template <class Form> void zlAsmSteps<Form>::complete(int p, double up, int& q)
{
    if (m_trace)
        m_trace->push_back(p);
    m_active[q] = p;
    m_forces[q] = up;
    m_isActive[p] = 1;
    ++q;
}

template <class Form> typename zlAsmSteps<Form>::Step zlAsmSteps<Form>::add(int p, double sp, int& q)
{
    // The steps on the factor R, as the form takes them.
    struct OnFactor {
        zlAsmSteps& s;
        void newColumn(int p, int q) { s.form().newColumn(p, q); }
        double diagonal(int q) { return s.form().column(q)[q]; }
        bool dependentBefore(int p, int q) { return s.form().dependentBefore(p, q); }
        bool dependentNow(int p, int q, double rqq) { return s.form().dependentNow(p, q, rqq); }
        int ratio(int /*p*/, int q, double sp, double& t1)
        {
            return s.form().backSolve(q, s.form().column(q), s.m_v.data(), true, sp, t1);
        }
        void step(int /*p*/, int q, double k, double t, double /*rqq*/) { s.form().step(q, k, t); }
        void drop(int l, int& q) { s.form().dropAndShift(l, q); }
        void finish(int p, double up, int& q) { s.complete(p, up, q); }
        void giveUp(int q) { s.form().giveUp(q); }
    };
    OnFactor way{*this};
    return addBy(way, p, sp, q);
}

template <class Form>
template <class Way>
typename zlAsmSteps<Form>::Step zlAsmSteps<Form>::addBy(Way& way, int p, double sp, int& q)
{
    way.newColumn(p, q);
    double up = 0.0;
    auto giveUp = [&]() {
        way.giveUp(q);
        return Step::Infeasible;
    };
    if (q == m_n) {
        if (!dualStep(way, p, q, sp, up))
            return giveUp();
        way.finish(p, up, q);
        return Step::Completed;
    }
    if (q > 0 && way.dependentBefore(p, q)) {
        if (!dualStep(way, p, q, sp, up))
            return giveUp();
    }
    for (;;) {
        const double rqq = way.diagonal(q);
        // A normal that is (almost) a combination of the active ones is never divided by.
        if (rqq == 0.0 || (q > 0 && way.dependentNow(p, q, rqq))) {
            if (q == 0 || !dualStep(way, p, q, sp, up))
                return giveUp();
            continue;
        }
        const double t2 = -sp / (rqq * rqq);
        double k = -sp / rqq;
        double t = t2;
        int l = -1;
        bool partial = false;
        if (q > 0) {
            double t1 = 0.0;
            l = way.ratio(p, q, sp, t1);
            if (l >= 0) {
                const double rho = 1.0 - t1 / t2;
                if (rho > 0.0) {
                    partial = true;
                    t = t1;
                    k = rqq * t1;
                    sp = sp * rho;
                }
            }
        }
        way.step(p, q, k, t, rqq);
        up += t;
        if (q == 0) {
            way.finish(p, up, q);
            return Step::Completed;
        }
        lowerForces(q, t);
        if (!partial) {
            way.finish(p, up, q);
            return Step::Completed;
        }
        way.drop(l, q);
    }
}

template <class Form> zlAsmEnd zlAsmSteps<Form>::passes(int& q, bool cold)
{
    const int n = m_n;
    const int m = m_m;
    m_counter = 1;
    int window = -std::max(n, 10);
    int pass = 1;
    form().startPasses();
    bool refreshNow = true;
    bool refreshCold = cold;
    for (;;) {
        if (refreshNow) {
            form().refresh(q, refreshCold, pass);
            refreshNow = false;
        }
        int p = -1;
        double best = 0.0;
        double sp = 0.0;
        for (int c = 0; c < m; ++c) {
            if (m_isActive[c])
                continue;
            const double s = form().value(c);
            const double w = -s * m_scale[c];
            if (w > best && form().significant(c, s)) {
                best = w;
                p = c;
                sp = s;
            }
        }
        zlAsmEnd end = zlAsmEnd::Converged;
        bool passEnds = best <= kSelectionThreshold;
        if (!passEnds) {
            ++window;
            if (window == 0) {
                const double* x = form().point(q);
                std::copy(x, x + n, m_xOld.begin());
            }
            if (window == 3) {
                const double* x = form().point(q);
                double u = 0.0, s = 0.0;
                form().objectiveChange(m_xOld.data(), x, u, s);
                if (s + u <= s || s + 1.5 * u <= s + u) {
                    passEnds = true;
                    end = zlAsmEnd::Stagnated;
                } else {
                    window = 0;
                    std::copy(x, x + n, m_xOld.begin());
                }
            }
        }
        if (!passEnds) {
            if (++m_counter > kSelectionLimit)
                return zlAsmEnd::SelectionLimit;
            if (form().addConstraint(p, sp, q) == Step::Completed) {
                refreshNow = form().refreshByScale(pass, q);
                refreshCold = pass == 1;
                continue;
            }
            passEnds = true;
            end = zlAsmEnd::Infeasible;
        }
        if (pass == 2)
            return end;
        pass = 2;
        window = -1;
        refreshNow = true;
        refreshCold = false;
    }
}

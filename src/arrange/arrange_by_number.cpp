// The iterative arrangement by number: step 0 places the fasteners one by one in the empty hole
// with the largest gap, the iterative phase moves each to a free neighbour within the radius
// while that improves the maximum gap or the share of points above a gap.
#include "arrange/arrange_greedy.h"
#include "arrange/arrange_progress.h"
#include "calc/calc_net_set.h"
#include "scene/net_scene.h"

#include <QElapsedTimer>

namespace
{

QString num(float v)
{
    return arrangeNumber(v);
}

// What a stage of the run answers when the run goes on to the next stage; any other answer is
// the result code the run ends with.
constexpr int kGoOn = 0;

// One run by number, split along the entries it logs: the first step (the opening, the start
// measure and step 0), the iterations of the iterative phase, and the closing. The run keeps the
// placement it changes, the measures it has taken and the best arrangement it has met.
class NumberRun
{
  public:
    NumberRun(zlNetScene& scene, zlArrangeOptions& options, QVector<int>& result, bool byGap)
        : m_scene(scene), m_options(options), m_result(result), m_byGap(byGap), m_n(options.holes.size()),
          m_percentMode(options.criterion >= 0.0f), m_x(options.criterion), m_placement(m_n, -1)
    {
        m_clock.start();
    }

    // The opening entries, the start measure, step 0 and the entry of its placement.
    int firstStep();
    // True when the iterative phase follows step 0.
    bool iterates() const;
    // The iterations, until one moves nothing, Stop, no point left at or above the gap, or the
    // iteration count.
    int iterate();
    // The best arrangement back in the holes, the closing entry and the code of the run.
    int close();

  private:
    // One pass over the filled holes: each fastener tries the free neighbours of its hole in
    // turn and stays where the measure improves; moves counts the moves kept.
    int iteration(int it, const QVector<QVector<int>>& neighbours, int& moves);
    // The fastener of position i tried in the free positions near its hole in turn: it stays in
    // each that improves the measure and goes on from there (v and q the last measure taken).
    int tryNeighbours(int it, int i, const QVector<int>& near, float& v, float& q, int& moves);
    // The criterion of the present arrangement: v in maximum-gap mode, q in percentage mode;
    // over a cloud both come from the same computations.
    bool compute(float& v, float& q);
    // The same, computed once per set of filled holes of the placement.
    bool measure(float& v, float& q);
    // The measure of the empty placement: m0 in maximum-gap mode, p0 in percentage mode. Over a
    // cloud the same pass takes the first ballot of step 0 into pass and points firstBallot at it.
    bool startMeasure(float& m0, float& p0, zlBallotPass& pass, const zlBallotPass*& firstBallot);
    // The measures of step 0's placement, which the iterative phase starts from as its best.
    bool measureStepZero();
    // The entry of step 0's placement.
    void logStepZero() const;
    // The fastener of position from moved to the free position to, in the placement and the holes.
    void move(int from, int to);
    // The measures of the present placement kept for the rest of the run.
    void remember(float maxGap, float percent);
    // True when v (by more than 0.0001) or q (at all) is below the best.
    bool better(float v, float q) const;
    // The present placement becomes the best, with its measure.
    void takeBest(float v, float q);
    // The by-gap caller stops as soon as the required gap is met.
    bool gapMet(float v) const { return m_byGap && v < m_options.requiredGap + 0.0001f; }
    int finishEarly(float v);
    QString seconds() const { return num(static_cast<float>(m_clock.elapsed()) / 1000.0f); }
    // The criterion and fastener lines of an iteration's or the closing's entry.
    QString summary() const;
    // The log line of a share of points at or above the run's gap.
    QString percentLine(float percent) const
    {
        return QStringLiteral("\r\n    % points where gap >= ") + num(m_x) + QStringLiteral(" mm    ") +
               num(percent);
    }

    zlNetScene& m_scene;
    zlArrangeOptions& m_options;
    QVector<int>& m_result;
    const bool m_byGap;
    const int m_n;
    const bool m_percentMode;
    const float m_x;
    QElapsedTimer m_clock;
    zlTrialCache m_known;
    QVector<int> m_placement;
    QVector<int> m_best;
    float m_bestMax = 0.0f;
    float m_bestPercent = 0.0f;
    // Stop was seen in the last iteration.
    bool m_stopped = false;
};

int NumberRun::firstStep()
{
    const int count = m_options.newCount;
    arrangeLog(
        QStringLiteral("\r\n\r\n---- Arrange fasteners by number ==> \r\n  number of valid holes  = ") +
        QString::number(m_n) + QStringLiteral("\r\n  number of new elements = ") + QString::number(count) +
        QStringLiteral("\r\n"));
    if (m_n < count) {
        arrangeLog(QStringLiteral("\r\n ! Arrangement failed - too less empty positions "));
        return zlARRANGE_TOO_FEW_HOLES;
    }
    m_scene.setCalculationNeeded(true, true);

    float m0 = 0.0f;
    float p0 = 0.0f;
    zlBallotPass startPass;
    const zlBallotPass* firstBallot = nullptr;
    if (!startMeasure(m0, p0, startPass, firstBallot))
        return zlARRANGE_CLOUD_ERROR;
    QString text = QStringLiteral("\r\n   initial max gap  = ") + num(m0);
    if (!m_byGap && m_percentMode)
        text += percentLine(p0);
    arrangeLog(text + QStringLiteral("\r\n"));
    arrangeLog(QStringLiteral("\r\n Step 0 - Initial positioning \r\n"));
    arrangeProgressDone(0, m0);

    // Stop is not looked at in step 0.
    zlGreedyGapTexts texts;
    texts.noHole = QStringLiteral(
        "\r\n ! Arrangement failed - required gap is unreachable, all installed fasteners deleted ");
    texts.unreachableCode = zlARRANGE_GAP_UNREACHABLE;
    bool unused = false;
    const int code =
        arrangeGreedyCount(m_scene, m_options, texts, count, m0, m_placement, unused, firstBallot);
    if (code != 0)
        return code;
    if (!measureStepZero())
        return zlARRANGE_CLOUD_ERROR;
    logStepZero();
    return kGoOn;
}

void NumberRun::logStepZero() const
{
    if (m_byGap) {
        arrangeLog(QStringLiteral("\r\n   max gap    ") + num(m_bestMax) + QStringLiteral("\r\n"));
    } else {
        QString t = QStringLiteral("\r\n   elapsed time    ") + seconds() +
                    QStringLiteral(" sec\r\n   max gap    ") + num(m_bestMax);
        if (m_percentMode)
            t += percentLine(m_bestPercent);
        arrangeLog(t + QStringLiteral("\r\n\r\n Fasteners are installed in holes: \r\n") +
                   arrangePositionsText(m_placement) + QStringLiteral("\r\n"));
    }
}

bool NumberRun::startMeasure(float& m0, float& p0, zlBallotPass& pass, const zlBallotPass*& firstBallot)
{
    if (!m_options.useCloud) {
        m_scene.evaluateArrangement();
        return compute(m0, p0);
    }
    float cloudMax = 0.0f;
    if (!arrangeMeasureBeforeGreedy(m_scene, m_options, m_placement, cloudMax, pass, firstBallot))
        return false;
    // As without a cloud, each mode starts from its own measure; the other stays 0.
    if (m_percentMode)
        p0 = pass.percent;
    else
        m0 = cloudMax;
    remember(cloudMax, pass.percent);
    return true;
}

bool NumberRun::measureStepZero()
{
    m_best = m_placement;
    m_bestMax = m_scene.maxComputedGap;
    m_bestPercent = 0.0f;
    if (m_options.useCloud) {
        // Both measures over the cloud: the first trial of the iteration starts from them.
        float share = 0.0f;
        if (const zlTrialValues* seen = m_known.find(m_placement)) {
            m_bestMax = seen->maxGap;
            share = seen->percent;
        } else {
            if (!arrangeCloudMeasure(m_scene, m_options.cloudFolder, m_x, m_bestMax, share))
                return false;
            remember(m_bestMax, share);
        }
        if (m_percentMode)
            m_bestPercent = share;
    } else if (m_percentMode) {
        m_bestPercent = m_scene.percentPointsWithGapAtLeast(m_x);
    }
    return true;
}

bool NumberRun::iterates() const
{
    return m_options.algorithm > 0 && (m_options.iterations > 0 || m_options.algorithm == 4) &&
           (!m_percentMode || m_bestPercent > 0.0f);
}

int NumberRun::iterate()
{
    arrangeLog(QStringLiteral("\r\n Iterative arrangement by number \r\n"));
    float radius = m_options.radius;
    const float factor = m_options.algorithm == 3 ? 0.5f : 1.0f;
    QVector<QVector<int>> neighbours = arrangeNeighbourLists(m_scene, m_options.holes, radius);
    for (int it = 1; it <= m_options.iterations || m_options.algorithm == 4; ++it) {
        int moves = 0;
        const int code = iteration(it, neighbours, moves);
        if (code != kGoOn)
            return code;
        if (m_percentMode && m_bestPercent == 0.0f)
            break;
        radius *= factor;
        if (m_options.algorithm == 3)
            neighbours = arrangeNeighbourLists(m_scene, m_options.holes, radius);
        if (m_stopped || moves == 0)
            break;
    }
    return kGoOn;
}

int NumberRun::iteration(int it, const QVector<QVector<int>>& neighbours, int& moves)
{
    m_stopped = false;
    arrangeProgressDone(it, m_bestMax);
    int counter = 0;
    bool cleared = false; // percentage mode: no point left at or above x
    for (int i = 0; i < m_n && !cleared && !m_stopped; ++i) {
        if (m_placement.at(i) == -1)
            continue;
        float v = 0.0f;
        float q = 0.0f;
        if (!measure(v, q))
            return zlARRANGE_CLOUD_ERROR;
        if (better(v, q)) {
            takeBest(v, q);
            if (gapMet(v))
                return finishEarly(v);
            if (m_percentMode && m_bestPercent == 0.0f) {
                cleared = true;
                break;
            }
        }
        const int code = tryNeighbours(it, i, neighbours.at(i), v, q, moves);
        if (code != kGoOn)
            return code;
        counter += 100;
        arrangeSetNumberProgress(counter / (m_options.newCount + 1));
    }
    arrangeSetNumberProgress(0);
    arrangeLog(arrangeIterationTitle(it, m_stopped) + summary() + QStringLiteral("\r\n"));
    if (m_byGap)
        m_scene.maxComputedGap = m_bestMax;
    return kGoOn;
}

int NumberRun::tryNeighbours(int it, int i, const QVector<int>& near, float& v, float& q, int& moves)
{
    int cur = i;
    for (int h : near) {
        if (!arrangeProgress(it, m_bestMax)) {
            m_stopped = true;
            break;
        }
        if (m_placement.at(h) != -1)
            continue;
        move(cur, h);
        if (!measure(v, q))
            return zlARRANGE_CLOUD_ERROR;
        if (!better(v, q)) {
            move(h, cur);
            continue;
        }
        takeBest(v, q);
        ++moves;
        cur = h;
        if (gapMet(v))
            return finishEarly(v);
        if (m_percentMode && m_bestPercent == 0.0f)
            break;
    }
    return kGoOn;
}

int NumberRun::close()
{
    m_scene.removeLastFixtures(m_options.installedCount, m_options.newCount);
    m_placement = m_best;
    holesFromPlacement(m_result, m_options, m_placement);
    arrangeProgress(m_options.iterations, m_bestMax);
    arrangeLog(QStringLiteral("\r\n ") +
               arrangeEndTitle(QStringLiteral("Auto arrangement by number is complete"), m_stopped) +
               QStringLiteral(" \r\n") + summary() + QStringLiteral("\r\n"));
    if (m_byGap)
        m_scene.maxComputedGap = m_bestMax;
    m_scene.emptyValidHoles(m_options);
    return m_stopped ? zlARRANGE_STOPPED : zlARRANGE_NUMBER_DONE;
}

bool NumberRun::compute(float& v, float& q)
{
    if (m_options.useCloud) {
        float g = 0.0f;
        float share = 0.0f;
        if (!arrangeCloudMeasure(m_scene, m_options.cloudFolder, m_x, g, share))
            return false;
        if (m_percentMode)
            q = share;
        else
            v = g;
        return true;
    }
    if (m_scene.netSet)
        m_scene.netSet->computeActive();
    if (m_percentMode)
        q = m_scene.percentPointsWithGapAtLeast(m_x);
    else
        v = m_scene.maxComputedGap;
    return true;
}

bool NumberRun::measure(float& v, float& q)
{
    if (const zlTrialValues* values = m_known.find(m_placement)) {
        v = values->maxGap;
        q = values->percent;
        return true;
    }
    if (!compute(v, q))
        return false;
    remember(v, q);
    return true;
}

void NumberRun::move(int from, int to)
{
    m_placement[to] = m_placement.at(from);
    m_placement[from] = -1;
    m_scene.setHoleFilled(m_options.holes.at(from), false);
    m_scene.setHoleFilled(m_options.holes.at(to), true);
}

void NumberRun::remember(float maxGap, float percent)
{
    zlTrialValues values;
    values.maxGap = maxGap;
    values.percent = percent;
    m_known.store(m_placement, values);
}

bool NumberRun::better(float v, float q) const
{
    return m_percentMode ? q < m_bestPercent : m_bestMax - v > 0.0001f;
}

void NumberRun::takeBest(float v, float q)
{
    m_best = m_placement;
    if (m_percentMode)
        m_bestPercent = q;
    else
        m_bestMax = v;
}

int NumberRun::finishEarly(float v)
{
    m_scene.removeLastFixtures(m_options.installedCount, m_options.newCount);
    holesFromPlacement(m_result, m_options, m_placement);
    arrangeLog(QStringLiteral("\r\n Arrangement by number is complete\r\n   max gap    ") + num(v) +
               QStringLiteral("\r\n"));
    m_scene.maxComputedGap = v;
    return zlARRANGE_NUMBER_DONE;
}

QString NumberRun::summary() const
{
    const QString maxGap = QStringLiteral("\r\n    max gap    ") + num(m_bestMax);
    if (m_byGap)
        return maxGap;
    const QString t = QStringLiteral("\r\n    elapsed time    ") + seconds() + QStringLiteral(" sec") +
                      (m_percentMode ? percentLine(m_bestPercent) : maxGap);
    return t + QStringLiteral("\r\n") + arrangeHolesText(m_best, m_stopped);
}

} // namespace

int zlNetScene::arrangeFastenersByNumber(zlArrangeOptions& options, QVector<int>& result, bool byGap)
{
    NumberRun run(*this, options, result, byGap);
    int code = run.firstStep();
    if (code == kGoOn && run.iterates())
        code = run.iterate();
    return code == kGoOn ? run.close() : code;
}

// What the arrangement runs share: the choice of the next hole, the greedy phases by number and
// up to a gap, every valid hole filled, the neighbour lists, the measures of the fastener sets a
// run has computed and the log texts of numbers.
#pragma once

#include "arrange/arrange_options.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class zlNetScene;

// A float in %g form with 6 significant digits.
QString arrangeNumber(float v);
// " " and the 1-based position of every filled placement entry.
QString arrangePositionsText(const QVector<int>& placement);
// The title of a run's closing log entry: done, or the words of the box a stopped run shows.
QString arrangeEndTitle(const QString& done, bool stopped);
// The opening line of the log entry of an iteration by number, complete or stopped.
QString arrangeIterationTitle(int iteration, bool stopped);
// The holes of the arrangement a run ends with, under a heading that says whether they are
// installed (a stopped run keeps none of them).
QString arrangeHolesText(const QVector<int>& placement, bool stopped);

// One ballot over the cloud (zlNetScene::cloudBallot) and what the pass saw besides.
struct zlBallotPass {
    int code = 0;             // 0, zlARRANGE_GAP_UNREACHABLE or zlARRANGE_CLOUD_ERROR
    int leader = 0;           // the first position to reach the highest count
    float ballotGap = 0.0f;   // the largest maximum gap of the samples that voted
    float gapAtNoHole = 0.0f; // the maximum gap of the first sample that left no hole
    float maxGap = 0.0f;      // the largest maximum gap of every sample computed
    float percent = 0.0f;     // when asked for, with a run's gap x (criterion 0 or more): the mean
                              // share of points at or above x over every sample computed
};

// The ballot of zlNetScene::cloudBallot for the placement; with wholeCloud every sample is
// computed even after one left no hole, so that maxGap is the cloud's largest maximum gap; with
// withPercent the pass's percent is worked out too.
int arrangeCloudBallot(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement,
                       bool wholeCloud, zlBallotPass& pass, bool withPercent = false);

// The next hole of a greedy step: without a cloud the empty valid hole with the largest gap of
// the last computation (computing first when evaluateFirst is set), holeGap its gap and maxGap
// the scene's maximum gap; with a cloud the leader of one ballot (the one given as known when
// the placement's ballot was taken before), maxGap the largest maximum gap of the ballot. 0 with
// position set, zlARRANGE_GAP_UNREACHABLE when no hole can take it, or zlARRANGE_CLOUD_ERROR.
int arrangeChooseHole(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement,
                      bool evaluateFirst, int& position, float& holeGap, float& maxGap,
                      const zlBallotPass* known = nullptr);

// The maximum gap of the placement now; over a cloud the pass also takes the ballot for the
// placement's next hole into pass and points first at it, so that a greedy phase starting from
// the placement does not compute it again (first null without a cloud). False when the cloud
// fails.
bool arrangeMeasureBeforeGreedy(zlNetScene& scene, const zlArrangeOptions& options,
                                const QVector<int>& placement, float& maxGap, zlBallotPass& pass,
                                const zlBallotPass*& first);

// Fills every valid hole (placement i = first + i) and takes the maximum gap then; false when
// the cloud fails.
bool arrangeFillAllAndMeasure(zlNetScene& scene, const zlArrangeOptions& options, QVector<int>& placement,
                              float& maxGap);

// The maximum gap now: computed, or the cloud's; false when the cloud fails.
bool arrangeMeasureMaxGap(zlNetScene& scene, const zlArrangeOptions& options, float& maxGap);

// The measures of one fastener set: the largest computed gap, the share of points at or above
// the run's gap x and, without a cloud, the integral of that share.
struct zlTrialValues {
    float maxGap = 0.0f;
    float percent = 0.0f;
    float integral = 0.0f;
};

// The largest maximum gap and the mean share of points at or above x over the samples of the
// folder, from one computation per sample; false when it holds none or one cannot be read.
bool arrangeCloudMeasure(zlNetScene& scene, const QString& folder, float x, float& maxGap, float& percent);

// The measures of the fastener sets one run has computed, keyed by the valid holes that hold a
// fastener (the placement entries other than -1), so that a set met again is not computed again.
// The other fixtures, the samples and the run's gap stay the same for the life of the cache.
class zlTrialCache
{
  public:
    // The measures of the set of placement; null when it was not computed.
    const zlTrialValues* find(const QVector<int>& placement) const;
    void store(const QVector<int>& placement, const zlTrialValues& values);

  private:
    static QByteArray key(const QVector<int>& placement);
    QHash<QByteArray, zlTrialValues> m_values;
};

// Per position, the positions (ascending) whose holes lie within the radius of its hole: the
// single-precision length of holeDistance is at most the radius.
QVector<QVector<int>> arrangeNeighbourLists(const zlNetScene& scene, const QVector<int>& holes, float radius);

// What the greedy phases of the runs say and return where they differ.
struct zlGreedyGapTexts {
    QString allUnreachable; // every valid hole filled leaves the gap above the bound
    QString start;          // the greedy phase begins
    QString noHole;         // no hole can take the next fastener
    int unreachableCode = 0;
    bool pollStop = false; // Stop is looked at before each fastener
};

// From the initial maximum gap m0 above the bound: every valid hole filled and its gap logged
// and kept as the scene's maximum gap, then fasteners added one by one into the hole of the
// largest gap until the maximum gap cur is at most the required gap + 0.0001; k of them, the
// valid holes holding them. 0 (also when stopped), the unreachable code (valid holes emptied)
// or zlARRANGE_CLOUD_ERROR. first: the ballot of the empty placement when taken before.
int arrangeGreedyToGap(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       float m0, QVector<int>& placement, int& k, float& cur, bool& stopped,
                       const zlBallotPass* first = nullptr);

// count fasteners placed one by one into the hole of the largest gap of the last computation
// (a computation after each without a cloud; the number dialog's bar follows), shown being the
// value the dialogs show at a Stop poll. 0 (also when stopped), the unreachable code (valid
// holes emptied) or zlARRANGE_CLOUD_ERROR. first: the ballot of the placement on entry when
// taken before.
int arrangeGreedyCount(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       int count, float shown, QVector<int>& placement, bool& stopped,
                       const zlBallotPass* first = nullptr);

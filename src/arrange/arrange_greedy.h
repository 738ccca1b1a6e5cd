// What the arrangement runs share: the choice of the next hole, the greedy phases by number and
// up to a gap, every valid hole filled, the neighbour lists and the log texts of numbers.
#pragma once

#include "arrange/arrange_options.h"

#include <QString>
#include <QVector>

class zlNetScene;

// A float in %g form with 6 significant digits.
QString arrangeNumber(float v);
// " " and the 1-based position of every filled placement entry.
QString arrangePositionsText(const QVector<int>& placement);

// The next hole of a greedy step: without a cloud the empty valid hole with the largest gap of
// the last computation (computing first when evaluateFirst is set), holeGap its gap and maxGap
// the scene's maximum gap; with a cloud the leader of one ballot, maxGap the largest maximum gap
// of the ballot. 0 with position set, zlARRANGE_GAP_UNREACHABLE when no hole can take it, or
// zlARRANGE_CLOUD_ERROR.
int arrangeChooseHole(zlNetScene& scene, const zlArrangeOptions& options, const QVector<int>& placement,
                      bool evaluateFirst, int& position, float& holeGap, float& maxGap);

// Fills every valid hole (placement i = first + i) and takes the maximum gap then; false when
// the cloud fails.
bool arrangeFillAllAndMeasure(zlNetScene& scene, const zlArrangeOptions& options, QVector<int>& placement,
                              float& maxGap);

// The maximum gap now: computed, or the cloud's; false when the cloud fails.
bool arrangeMeasureMaxGap(zlNetScene& scene, const zlArrangeOptions& options, float& maxGap);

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
// or zlARRANGE_CLOUD_ERROR.
int arrangeGreedyToGap(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       float m0, QVector<int>& placement, int& k, float& cur, bool& stopped);

// count fasteners placed one by one into the hole of the largest gap of the last computation
// (a computation after each without a cloud; the number dialog's bar follows), shown being the
// value the dialogs show at a Stop poll. 0 (also when stopped), the unreachable code (valid
// holes emptied) or zlARRANGE_CLOUD_ERROR.
int arrangeGreedyCount(zlNetScene& scene, const zlArrangeOptions& options, const zlGreedyGapTexts& texts,
                       int count, float shown, QVector<int>& placement, bool& stopped);

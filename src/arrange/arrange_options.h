// The option record of one arrangement run, the run's result codes, the placement vector
// conversions and the arrangement log.
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

// Result codes of the arrangement runs; 1, 3 and 7 are successes.
enum zlArrangeResult {
    zlARRANGE_NUMBER_DONE = 1,         // by number, rearrangement by modification, geodesic runs
    zlARRANGE_TOO_FEW_HOLES = 2,       // fewer valid holes than fasteners to set
    zlARRANGE_GAP_DONE = 3,            // by gap, rearrangement by reduction
    zlARRANGE_GAP_ALREADY_MET = 4,     // the maximum gap is already at most the required gap
    zlARRANGE_GAP_UNREACHABLE = 5,     // no usable hole left, or the bound cannot be reached
    zlARRANGE_STOPPED = 6,             // Stop pressed
    zlARRANGE_ADD_DONE = 7,            // adding by number or by gap
    zlARRANGE_ADD_GAP_ALREADY_MET = 8, // adding by gap: as 4
    zlARRANGE_ADD_TOO_FEW_HOLES = 9,   // adding by number: as 2
    zlARRANGE_ADD_GAP_UNREACHABLE = 10,
    zlARRANGE_ADD_STOPPED = 11,
    zlARRANGE_NO_DISTANCES = 13,        // the geodesic distances cannot be built
    zlARRANGE_CANCELLED = 14,           // the user cancelled a parameter input: nothing shown
    zlARRANGE_NO_DEFAULT_FASTENER = 15, // a valid hole's default fastener is not in the library
    zlARRANGE_CLOUD_ERROR = 16,         // no "*.bin" sample in the folder, or one cannot be read
    zlARRANGE_WRITE_FAILED = 17         // an output file cannot be written (its box was shown)
};

// The options of one run. Positions j in the placement vector and in holeFilled stand for the
// scene hole holes[j].
struct zlArrangeOptions {
    int algorithm = 0;
    int iterations = 0;
    float radius = 0.0f;
    int installedCount = 0; // fixture terms of the current stage the run does not place
    int newCount = 0;       // fasteners to place
    float requiredGap = 0.0f;
    QVector<int> holes;          // the valid holes: scene hole indices, ascending
    QVector<uint8_t> holeFilled; // 1 where the valid hole already holds a fixture
    // Negative: minimise the maximum gap; else the threshold x of the percentage of points
    // whose gap is at least x.
    float criterion = -1.0f;
    bool useCloud = false;
    QString cloudFolder; // folder of the gap samples
};

// Clears list and appends holes[i] for every i (ascending) whose placement is not -1; the
// number appended.
int holesFromPlacement(QVector<int>& list, const zlArrangeOptions& options, const QVector<int>& placement);
// Sets every placement entry to -1, then placement[j] = the hole for the first position j of
// each listed hole in holes; the list length, or -1 at the first listed hole that is not
// valid (the entries set before it stay).
int placementFromHoles(const QVector<int>& list, const zlArrangeOptions& options, QVector<int>& placement);

// Writes "Arrange: " and the text as one entry of the program log.
void arrangeLog(const QString& text);

class zlNetScene;

// Shows the message of a failure code, or for a success pushes one command that installs the
// default fastener in every listed hole and marks the scene as needing a calculation; returns
// the code unchanged. With cleared holes, the success first takes the fixtures out of them, both
// as one undo step.
int reportArrangeResult(int code, zlNetScene& scene, const QVector<int>& holes,
                        const QVector<int>& cleared = QVector<int>());

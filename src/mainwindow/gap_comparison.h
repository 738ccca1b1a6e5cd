// Comparison of two folders of gap sample files of the open model, file by file, appended as a
// table of differences to "gaps_comparison_log.txt" in the project's test folder.
#pragma once

#include <QString>
#include <QVector>

class zlNetScene;

// Differences of one pair of sample files (a the first, b the second).
struct zlGapComparisonStats {
    int count = 0;         // N: the paired values
    float l2 = 0.0f;       // sqrt(sum (a - b)^2) / (N + 1), in single precision
    float linf = 0.0f;     // the largest |a - b|
    float deltaMax = 0.0f; // |max a - max b|
    float deltaMin = 0.0f; // |min a - min b|
    float max1 = -3.4e38f;
    float max2 = -3.4e38f;
    float min1 = 3.4e38f;
    float min2 = 3.4e38f;
};

// Pairs the values of each complex node position by position up to the shorter list.
zlGapComparisonStats zlCompareGapSamples(const QVector<QVector<float>>& first,
                                         const QVector<QVector<float>>& second);
// The numbers of a log line: L2, Linf, DeltaMax, four blanks, DeltaMin, Max1, Max2, Min1, Min2.
QString zlGapComparisonNumbers(const zlGapComparisonStats& stats);

// Outcome of a folder comparison.
enum zlGapComparisonStatus {
    zlGAP_COMPARISON_DONE = 0,
    zlGAP_COMPARISON_COUNTS_DIFFER = 1, // warning shown, nothing written
    zlGAP_COMPARISON_UNREADABLE = 2,    // a folder held no sample or a sample did not read (a box
                                        // said so): header and lines so far, no summary
    zlGAP_COMPARISON_UNWRITTEN = 3      // compared, but a line of the log was not written (a box said so)
};

// Compares the "*.bin" files of the folders by name order (every file against the one file of
// the second folder when it holds only one) and appends the block to the log file. A log that
// could not be written whole is named in a warning box "Compare gaps", on every way out.
int zlCompareGapFolders(const zlNetScene& scene, const QString& first, const QString& second,
                        const QString& logFile);

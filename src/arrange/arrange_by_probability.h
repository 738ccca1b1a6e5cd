// The arrangement by probability for one group of fasteners: every step computes each gap sample
// of a folder, estimates the share of contact points whose gap stays within the required gap and,
// while that share is below the required level, fills the empty hole of the main part around
// which the holes with too large a gap gather over the samples. It keeps a log and a table in the
// project's "gaps_TEST" folder.
#pragma once

#include "foundation/v3d.h"

#include <QString>
#include <QVector>

class QProgressDialog;
class zlNetScene;

// Codes of a step and of an estimate.
enum zlProbabilityCode {
    zlPROBABILITY_DONE = 0,
    zlPROBABILITY_FAILED = 1,
    zlPROBABILITY_UNREADABLE = 2, // no sample file, or one that cannot be read
    zlPROBABILITY_CANCELLED = 3
};

class zlArrangeByProbability
{
  public:
    // Without a scene the object stays empty and writes nothing. With one, the holes are split
    // into filled and empty ones, the log headers and the table header are written and the gap
    // bounds are read (the verification selection with them). progressWindow may be null.
    zlArrangeByProbability(zlNetScene* scene, int sampleCount, const QString& sampleFolder, int mainPart,
                           float requiredGap, float requiredProbability, QProgressDialog* progressWindow);

    // Either the level is reached (probability >= requiredProbability, nothing installed, hole
    // unchanged) or one default fastener goes into the next hole (hole = that hole). A
    // zlProbabilityCode.
    int step(float& probability, int& hole);
    // The share, over every sample, of the non-negative computed gaps that are at most the
    // required gap (1 when no sample has a hole at the main part above it); fills
    // criticalPositions and appends the table line. A zlProbabilityCode; the probability stays 0
    // unless the code is 0.
    int estimateProbability(float& probability);
    // The empty candidate hole of the main part with the largest density of critical positions,
    // the first of equal ones; false (logged) when there is none.
    bool nextHole(int& hole);
    // The fixtures of the current stage removed by one undoable command, the per-hole records
    // cleared, then the holes filled at the start and the holes added by this object refilled
    // with their default fasteners.
    void restoreInitialArrangement();
    // Takes the first entry equal to hole out of the candidates.
    void removeHole(int hole);
    // "Hole indexes:" and the added holes, each followed by one blank.
    void logHoles();

    // Path of the log file; empty without a project folder.
    QString logPath() const;

    zlNetScene* scene = nullptr;
    // False when the verification's bounds or trial file was refused (told in its box): the run
    // does not start.
    bool boundsRead = false;
    int sampleCount = 0;
    QString sampleFolder;
    QString logFileName;
    QString verificationFileName;
    float bandwidthFactor = 0.2f;
    QVector<zlV3d> criticalPositions;
    int mainPart = 0;
    float requiredGap = 0.0f;
    float requiredProbability = 0.0f;
    QVector<int> addedHoles;
    QVector<int> candidateHoles;
    QVector<int> preinstalledHoles;
    QProgressDialog* progressWindow = nullptr;
    // How a sample ended the last estimate (one that cannot be read, or whose computation
    // failed), in the words of zlCloudStopText; empty while none did.
    QString stoppedBy;

  private:
    bool cancelled() const;
    void cancel();
};

// Appends the text and CR LF to the run's log in the project's "gaps_TEST" folder (made when
// missing); a file that cannot be opened loses the line.
void appendProbabilityLog(const zlArrangeByProbability& run, const QString& text);

// Product-kernel (Epanechnikov) density estimate at p over the x and y of the positions, with
// bandwidths factor x spread x n^-0.2 (the factor 0.1 when a spread exceeds 10^4; a bandwidth
// below 0.001 becomes n^-0.2); 0 without positions.
float positionDensity(const zlV3d& p, const QVector<zlV3d>& positions, float factor);

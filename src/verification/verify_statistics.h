// The statistics records of the verification runs over gap samples: the cumulative class shares
// of a slot group, the per-pair exceedance counts written back as gap sample files, and the
// fixed histogram of all gaps kept in "results_data.txt".
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class zlNetScene;
class zlFileTarget;
class zlProjectFolder;

// Fills counts with K + 1 cumulative class counts over the K bounds (counts[k]: values at or
// below bound k; counts[K]: values above the last bound; NaN nowhere) and adds them to totals,
// which grows to K + 1 entries when shorter.
void zlCountCumulative(const QVector<float>& values, const QVector<float>& bounds, QVector<int>& counts,
                       QVector<int>& totals);

// The gaps of one slot group (every pair, or the pairs between two groups of parts named by
// text fragments), optionally also at the empty holes, with their cumulative class counts per
// sample and in total. An empty record (default constructed) takes no sample and writes nothing.
class zlSlotStatistics
{
  public:
    zlSlotStatistics() = default;
    // All slots.
    zlSlotStatistics(const zlNetScene* scene, bool withHoles);
    // The pairs between parts whose names contain first and second (either way round, ignoring
    // case).
    zlSlotStatistics(const zlNetScene* scene, const QString& first, const QString& second, bool withHoles);

    // Collects the current computed gaps of the scene's active net (and at its empty holes) and
    // adds their cumulative counts to the totals.
    void addSample();
    // Appends the current sample's block to the info file; whether it was written (nothing is for
    // statistics without a gap).
    bool writeSampleLine(const zlFileTarget& infoFile, const QString& sampleName) const;
    // Appends the total line (and the hole line) to the table file; whether they were written.
    bool writeTableLines(const zlFileTarget& tableFile) const;

    bool isEmpty() const { return totalCounts.isEmpty(); }
    // "All_slots", or first + "/" + second.
    QString label() const;

    bool allSlots = true;
    QString firstName;
    QString secondName;
    QVector<int> sampleCounts;
    QVector<int> totalCounts;
    QVector<float> gaps;
    bool withHoles = false;
    QVector<float> holeGaps;
    QVector<int> holeSampleCounts;
    QVector<int> holeTotalCounts;

  private:
    void collectGaps();
    void collectHoleGaps();
    // Appends the pair gaps of one complex node that the group takes.
    void appendPairs(int complexNode, QVector<float>& out);
    // Whether the group takes the pair between these two parts, decided once per part pair.
    bool takesParts(int partA, int partB);

    const zlNetScene* m_scene = nullptr;
    QHash<QPair<int, int>, bool> m_partPairs;
};

// For every contact pair of the selected complex nodes of the active net, over all samples:
// the share of samples whose gap exceeded each of five thresholds, the mean and the largest gap,
// written as gap sample files into the sample folder's "Verify in nodes" folder.
class zlNodeVerification
{
  public:
    // Makes the record for the sample folder and creates its output folder in it: a project's
    // cloud held through the project's folder (a link at its name is no folder: nothing is made,
    // and writeFiles notes its files unwritten), one the user keeps outside by its name.
    zlNodeVerification(zlNetScene* scene, const zlFileTarget& sampleFolder);

    void addSample();
    // Turns counts and sums into fractions and means.
    void finish();
    // The seven files of the record; the scene's initial gaps then hold the largest gaps.
    void writeFiles();

    QString folder;
    bool finished = false;
    QVector<float> thresholds = {0.05f, 0.1f, 0.2f, 0.3f, 0.4f};
    int thresholdCount = 5;
    int extraCount = 2;
    int runNumber = 0;
    int sampleCount = 0;
    QVector<float> exceed[5];
    QVector<float> sum;
    QVector<float> maximum;

  private:
    zlNetScene* m_scene;
    // The sample folder, opened once; its "Verify in nodes" is reached through it.
    std::shared_ptr<zlProjectFolder> m_cloud;
};

// The 202-class histogram from -0.01 to 2 of the non-negative gaps of all samples with their
// count, sum and sum of squares, kept in the project's "gaps_TEST/Verify_results/results_data.txt".
class zlVerifyResults
{
  public:
    // The sample folder is not used; the file lies under the host's project folder.
    explicit zlVerifyResults(const QString& sampleFolder = QString());

    void addSample(const QVector<float>& values);
    // Replaces the results file once it is written whole, its folder a real one of the program's
    // own in the scene's folder (made when missing), written through it; false, noted with the
    // thread's write-failure collectors, when it is not.
    bool write(zlNetScene& scene) const;
    // Reads the results file into this record; false when it is missing or malformed, or holds
    // another number of classes than classCount (count, sum and sum of squares may then be
    // changed already). The file is the scene's own, read through its folder. A word or a value
    // that is not finite where a number stands refuses it, why naming the file, the line and the
    // field.
    bool read(const zlNetScene& scene, QString* why = nullptr);

    int classCount = 202;
    float lowerBound = -0.01f;
    float upperBound = 2.0f;
    QString resultsFile;
    QString folder;
    QVector<QPair<float, float>> histogram; // (class centre, count)
    float count = 0.0f;
    float sum = 0.0f;
    float sumSquares = 0.0f;
};

// The statistics records of the verification runs: slot groups, per-pair node statistics and
// the results histogram with its file.
#include "verification/verify_statistics.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/selection_filter.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/found_files.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <sys/stat.h>

namespace
{

const char* const kEol = "\r\n";

QString g6(double v)
{
    // Six significant digits hide the tail a float gains when widened to double: 0.05f prints as
    // "0.05". A total of 1234567 prints as "1.23457e+06", so a number read back from the results
    // file holds these digits at most.
    return QString::number(v, 'g', 6);
}

QString fixed2(float v)
{
    return QString::number(static_cast<double>(v), 'f', 2);
}

// "    " and each count's share of the total in percent; "nan" for a total of 0.
QString percentages(const QVector<int>& counts, int classes, int total)
{
    QString text;
    // Callers pass the number of bounds as classes, one less than the list's size, so the count
    // above the last bound is not printed although it is part of total. Counts {1, 2, 1} over a
    // total of 3 give 33.33 and 66.67.
    for (int k = 0; k < classes; ++k)
        text += QStringLiteral("    ") +
                fixed2(static_cast<float>(counts.at(k)) * 100.0f / static_cast<float>(total));
    return text;
}

// The number of values a cumulative count list holds: those at or below the last bound and
// those above it.
int valueCount(const QVector<int>& counts)
{
    // Only the last two entries are added because the second last already includes every lower
    // class. Bounds {0.1, 0.2} and values 0.05, 0.15, 0.3 give {1, 2, 1}, and 1 + 2 = 3. This
    // needs the last bound to be the largest. A list without bounds has one entry and yields 0.
    const int k = counts.size() - 1;
    return k >= 1 ? counts.at(k) + counts.at(k - 1) : 0;
}

} // namespace

void zlCountCumulative(const QVector<float>& values, const QVector<float>& bounds, QVector<int>& counts,
                       QVector<int>& totals)
{
    const int k = bounds.size();
    // The fill also sets the size, so counts describes this call alone whatever it held before,
    // while totals keeps growing from call to call.
    counts.fill(0, k + 1);
    for (float v : values) {
        // No break after a hit: a value counts in every class whose bound it does not exceed. With
        // bounds 0.1, 0.2 and 0.3, the value 0.15 gives {0, 1, 1, 0}.
        for (int i = 0; i < k; ++i)
            if (v <= bounds.at(i))
                ++counts[i];
        if (k > 0 && v > bounds.at(k - 1))
            ++counts[k];
    }
    // New entries start at 0 and a longer list is never cut, so sums from earlier samples survive.
    if (totals.size() < k + 1)
        totals.resize(k + 1);
    for (int i = 0; i <= k; ++i)
        totals[i] += counts.at(i);
}

// --- zlSlotStatistics ---

zlSlotStatistics::zlSlotStatistics(const zlNetScene* scene, bool holes)
    : zlSlotStatistics(scene, QString(), QString(), holes)
{
    // Must follow the delegated constructor, which sets the flag to false.
    allSlots = true;
}

zlSlotStatistics::zlSlotStatistics(const zlNetScene* scene, const QString& first, const QString& second,
                                   bool holes)
    : allSlots(false), firstName(first), secondName(second), withHoles(holes), m_scene(scene)
{
    const int k = scene ? scene->gapClassBounds.size() : 0;
    // Even without bounds or a scene the lists get one entry. That is what sets a constructed
    // record apart from a default one, since isEmpty() looks at the size of totalCounts and not at
    // the number of gaps.
    sampleCounts.fill(0, k + 1);
    totalCounts.fill(0, k + 1);
    if (withHoles) {
        holeSampleCounts.fill(0, k + 1);
        holeTotalCounts.fill(0, k + 1);
    }
}

QString zlSlotStatistics::label() const
{
    return allSlots ? QStringLiteral("All_slots") : firstName + QStringLiteral("/") + secondName;
}

// The answer is stored under the ordered pair, so (3, 5) and (5, 3) are worked out separately
// although the test is symmetric. Part names are read only at the first question; a name changed
// later does not alter a stored answer.
bool zlSlotStatistics::takesParts(int partA, int partB)
{
    const QPair<int, int> key(partA, partB);
    const auto found = m_partPairs.constFind(key);
    if (found != m_partPairs.constEnd())
        return found.value();
    const QString a = m_scene->partName(partA);
    const QString b = m_scene->partName(partB);
    const bool takes =
        (a.contains(firstName, Qt::CaseInsensitive) && b.contains(secondName, Qt::CaseInsensitive)) ||
        (b.contains(firstName, Qt::CaseInsensitive) && a.contains(secondName, Qt::CaseInsensitive));
    m_partPairs.insert(key, takes);
    return takes;
}

// The two modes find the parts differently: all slots asks the nodes of the pair, a named group
// asks the record's part list. The index must be valid, which both callers check first. Negative
// gaps are taken too.
void zlSlotStatistics::appendPairs(int complexNode, QVector<float>& out)
{
    const zlComplexNode& record = m_scene->complexNodes.at(complexNode);
    for (int j = 0; j < record.pairs.size(); ++j) {
        const zlComplexNodePair& pair = record.pairs.at(j);
        if (allSlots) {
            // A pair counts only when both of its nodes belong to a part; -1 marks a node without
            // one.
            if (m_scene->node(pair.nodeA).partIndex != -1 && m_scene->node(pair.nodeB).partIndex != -1)
                out.append(pair.computedGap);
        } else if (j + 1 < record.partIds.size() &&
                   takesParts(record.partIds.at(j), record.partIds.at(j + 1))) {
            out.append(pair.computedGap);
        }
    }
}

void zlSlotStatistics::collectGaps()
{
    // Emptied before the net is looked up, so a scene without an active net gives a sample of no
    // gaps instead of repeating the last one.
    gaps.clear();
    const zlCalcNet* net = m_scene->netSet ? m_scene->netSet->activeNet() : nullptr;
    if (!net)
        return;
    const zlSelectionFilter selection(*m_scene);
    for (int c : net->complexNodeIndices())
        if (c >= 0 && c < m_scene->complexNodes.size() && selection.takes(m_scene->complexNodes.at(c)))
            appendPairs(c, gaps);
}

void zlSlotStatistics::collectHoleGaps()
{
    holeGaps.clear();
    const zlCalcNet* net = m_scene->netSet ? m_scene->netSet->activeNet() : nullptr;
    const zlSelectionFilter selection(*m_scene);
    // One log append per sample for the lines of every hole.
    QStringList lines;
    for (int i = 0; i < m_scene->holes.size(); ++i) {
        // Added before the checks below, so a hole that is skipped, or every hole when there is no
        // active net, still gets its log line.
        lines.append(QStringLiteral(" Hole") + QString::number(i));
        const zlHoleTerm* hole = m_scene->holes.at(i);
        if (hole->perforationStructure || !net)
            continue;
        // A hole with no entry for this net yields -1, which the range check then rejects.
        const int c = hole->netComplexNodes.value(net->index, -1);
        if (c >= 0 && c < m_scene->complexNodes.size() && selection.takes(m_scene->complexNodes.at(c)))
            appendPairs(c, holeGaps);
    }
    if (!lines.isEmpty())
        zlProgramLog().writeLine(lines.join(QLatin1String(kEol)));
}

void zlSlotStatistics::addSample()
{
    if (isEmpty() || !m_scene)
        return;
    // Gaps are gathered before they are counted. The call replaces sampleCounts and adds to
    // totalCounts, so writeSampleLine has to run before the next sample, while writeTableLines can
    // wait for the last one.
    collectGaps();
    zlCountCumulative(gaps, m_scene->gapClassBounds, sampleCounts, totalCounts);
    if (withHoles) {
        collectHoleGaps();
        zlCountCumulative(holeGaps, m_scene->gapClassBounds, holeSampleCounts, holeTotalCounts);
    }
}

bool zlSlotStatistics::writeSampleLine(const zlFileTarget& infoFile, const QString& sampleName) const
{
    if (isEmpty())
        return false;
    const int k = sampleCounts.size() - 1;
    const int n = valueCount(sampleCounts);
    // For sample "s1" of group A/B with counts {1, 2, 1} the block reads " s1 A/B N = 3" and, on
    // the next line, 33.33 and 66.67. A sample without gaps is still written, with N = 0.
    const QString block = QStringLiteral(" ") + sampleName + QStringLiteral(" ") + label() +
                          QStringLiteral(" N = ") + QString::number(n) + kEol +
                          percentages(sampleCounts, k, n) + kEol;
    return zlWriteTextFile(block, infoFile, false);
}

bool zlSlotStatistics::writeTableLines(const zlFileTarget& tableFile) const
{
    if (isEmpty())
        return false;
    const int k = totalCounts.size() - 1;
    const QString name = allSlots ? QStringLiteral("All_slots   ") : label();
    // The six blanks are as wide as "Holes_", which keeps the names of both lines in the same
    // column. Both lines go out in a single write.
    QString text =
        QStringLiteral("      ") + name + percentages(totalCounts, k, valueCount(totalCounts)) + kEol;
    if (withHoles)
        text += QStringLiteral("Holes_") + name +
                percentages(holeTotalCounts, k, valueCount(holeTotalCounts)) + kEol;
    return zlWriteTextFile(text, tableFile, false);
}

// --- zlNodeVerification ---

namespace
{
// The constructor spells the same name inside folder, so the two must change together.
const char* const kNodesFolder = "Verify in nodes";
} // namespace

zlNodeVerification::zlNodeVerification(zlNetScene* scene, const zlFileTarget& sampleFolder)
    : folder(sampleFolder.path() + QStringLiteral("/Verify in nodes/")), m_scene(scene),
      m_cloud(zlHoldFolder(sampleFolder))
{
    // The record's folder is the program's own in the sample folder, made, listed and written
    // through it.
    if (!m_cloud)
        return;
    // The folder is made before it is listed, so a first run finds an empty one and gets number 0.
    QStringList moved;
    zlMakeOwnFolder(*m_cloud, QLatin1String(kNodesFolder), moved);
    QVector<zlFolderEntry> found;
    m_cloud->entries(QLatin1String(kNodesFolder), found);
    // Each run writes one file with "Mean" in its name, so their number is the next free run
    // number: with Ver0 and Ver1 present, this run becomes 2.
    for (const zlFolderEntry& entry : qAsConst(found))
        if (!S_ISDIR(entry.mode) && entry.name.contains(QLatin1String("Mean")))
            ++runNumber;
}

// A pair is known only by its position in the walk over the net's complex nodes and their pairs.
// Net and selection must therefore stay the same for all samples and until writeFiles, which
// repeats the walk in the same order.
void zlNodeVerification::addSample()
{
    QVector<float> values;
    const zlCalcNet* net = m_scene->netSet ? m_scene->netSet->activeNet() : nullptr;
    if (net) {
        const zlSelectionFilter selection(*m_scene);
        for (int c : net->complexNodeIndices()) {
            if (c < 0 || c >= m_scene->complexNodes.size())
                continue;
            const zlComplexNode& record = m_scene->complexNodes.at(c);
            if (selection.takes(record))
                for (const zlComplexNodePair& pair : record.pairs)
                    values.append(pair.computedGap);
        }
    }
    // The first sample with gaps fixes the number of pairs for the whole record.
    if (exceed[0].isEmpty()) {
        for (QVector<float>& list : exceed)
            list.fill(0.0f, values.size());
        sum.fill(0.0f, values.size());
        maximum.fill(0.0f, values.size());
    }
    // Pairs beyond the size fixed earlier are ignored; a shorter sample leaves the remaining
    // entries as they are.
    const int n = std::min(values.size(), sum.size());
    for (int i = 0; i < n; ++i) {
        const float v = values.at(i);
        // A negative gap adds nothing here, yet its sample is still counted below, so it enters
        // the mean and the shares like a gap of 0.
        if (v < 0.0f)
            continue;
        // Thresholds are not exclusive: a gap of 0.25 counts for 0.05, 0.1 and 0.2.
        for (int k = 0; k < thresholdCount; ++k)
            if (v > thresholds.at(k))
                exceed[k][i] += 1.0f;
        sum[i] += v;
        if (v > maximum.at(i))
            maximum[i] = v;
    }
    ++sampleCount;
}

// Divides in place, so it may run only once per record; writeFiles guards its own call with the
// finished flag. A pair above a threshold in 3 of 4 samples becomes 0.75. The maximum needs no
// division.
void zlNodeVerification::finish()
{
    if (sampleCount <= 0)
        return;
    const float n = static_cast<float>(sampleCount);
    for (QVector<float>& list : exceed)
        for (float& v : list)
            v /= n;
    for (float& v : sum)
        v /= n;
}

void zlNodeVerification::writeFiles()
{
    if (!finished) {
        finish();
        finished = true;
    }
    const int fixtures = m_scene->fixtureCount();
    const zlCalcNet* net = m_scene->netSet ? m_scene->netSet->activeNet() : nullptr;
    const QString perc = QStringLiteral(" Perc b=");
    // The order matters: each list is put into the scene's initial gaps before saving, and the
    // last one stays there.
    const QVector<QPair<const QVector<float>*, QString>> outputs = {
        {&exceed[0], perc + g6(thresholds.at(0))}, {&exceed[1], perc + g6(thresholds.at(1))},
        {&exceed[2], perc + g6(thresholds.at(2))}, {&sum, QStringLiteral(" Mean")},
        {&exceed[3], perc + g6(thresholds.at(3))}, {&exceed[4], perc + g6(thresholds.at(4))},
        {&maximum, QStringLiteral(" Max")}};
    for (const auto& output : outputs) {
        const QVector<float>& values = *output.first;
        if (net) {
            const zlSelectionFilter selection(*m_scene);
            int p = 0;
            for (int c : net->complexNodeIndices()) {
                if (c < 0 || c >= m_scene->complexNodes.size())
                    continue;
                m_scene->complexNodes.update(c, [&](zlComplexNode& record) {
                    const bool taken = selection.takes(record);
                    // The position p advances only for taken pairs, as in addSample, so values
                    // meet their own pairs again. Pairs outside the selection get 0, as do
                    // positions past the list's end.
                    for (zlComplexNodePair& pair : record.pairs)
                        pair.initialGap = taken ? values.value(p++, 0.0f) : 0.0f;
                });
            }
        }
        const QString name = QStringLiteral("Ver") + QString::number(runNumber) + output.second +
                             QStringLiteral(" numFE=") + QString::number(fixtures) + QStringLiteral(".bin");
        if (m_cloud)
            m_scene->saveRandomGapToBinFile(
                m_cloud->file(QLatin1String(kNodesFolder) + QLatin1Char('/') + name), true);
        else
            zlWriteFailures::note(folder + name, QStringLiteral("the sample folder cannot be opened"));
    }
}

// --- zlVerifyResults ---

zlVerifyResults::zlVerifyResults(const QString&)
{
    folder = zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST/Verify_results/");
    resultsFile = folder + QStringLiteral("results_data.txt");
}

void zlVerifyResults::addSample(const QVector<float>& values)
{
    if (histogram.isEmpty())
        histogram.fill(qMakePair(0.0f, 0.0f), classCount);
    const float step = (upperBound - lowerBound) / static_cast<float>(classCount);
    std::vector<double> limits(static_cast<size_t>(classCount) + 1);
    for (int k = 0; k <= classCount; ++k)
        limits[static_cast<size_t>(k)] = k * static_cast<double>(step) + static_cast<double>(lowerBound);
    std::vector<int> inClass(static_cast<size_t>(classCount) + 1, 0);
    for (float value : values) {
        const double v = value;
        // Written as a negation so that NaN is dropped along with negative values.
        if (!(v >= 0.0))
            continue;
        // Class k holds q(k-1) < v <= q(k): the first limit at or above v.
        const size_t k =
            static_cast<size_t>(std::lower_bound(limits.begin(), limits.end(), v) - limits.begin());
        // A value above the last limit, such as 2.5, falls in no class but still enters sum,
        // sumSquares and count, so count can exceed the total of the classes.
        if (k >= 1 && k < limits.size())
            ++inClass[k];
        sum = static_cast<float>(static_cast<double>(sum) + v);
        sumSquares = static_cast<float>(static_cast<double>(sumSquares) + v * v);
        count = static_cast<float>(static_cast<double>(count) + 1.0);
    }
    for (int i = 0; i < classCount; ++i) {
        histogram[i].first =
            static_cast<float>((limits[static_cast<size_t>(i)] + limits[static_cast<size_t>(i) + 1]) / 2.0);
        // inClass is numbered by upper limit, one ahead of the histogram. A gap of 0.005 has limit
        // 2 (about 0.0099) as its first limit at or above it and lands in histogram[1], whose
        // centre is about 0.0049.
        histogram[i].second += static_cast<float>(inClass[static_cast<size_t>(i) + 1]);
    }
}

bool zlVerifyResults::write(zlNetScene& scene) const
{
    const QString made =
        scene.makeOwnFolder(QStringLiteral("gaps_TEST/Verify_results"), QStringLiteral("Verification"));
    if (made.isEmpty())
        return false;
    QString centres;
    QString counts;
    for (const QPair<float, float>& entry : histogram) {
        centres += g6(entry.first) + QStringLiteral(" ");
        counts += g6(entry.second) + QStringLiteral(" ");
    }
    const QString text = g6(sum) + QStringLiteral(" ") + g6(sumSquares) + QStringLiteral(" ") + g6(count) +
                         kEol + centres + kEol + counts;
    return zlWriteTextFile(
        text, scene.ownFilesFolder()->file(QStringLiteral("gaps_TEST/Verify_results/results_data.txt")),
        true);
}

bool zlVerifyResults::read(const zlNetScene& scene, QString* why)
{
    QByteArray bytes;
    QString unread;
    const zlInputTarget file = scene.ownFileTarget(resultsFile);
    // No record is no refusal: there is nothing to read yet.
    if (zlFindInput(file) == zlFOUND_MISSING)
        return false;
    if (!zlReadTextInput(file, &bytes, &unread)) {
        if (why)
            *why = zlTextInputFailure(resultsFile, unread);
        return false;
    }
    zlTextFields fields(resultsFile, bytes);
    const QVector<zlTextLine> lines = fields.lines(true);
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    const auto split = [&](int k) {
        // Skipping empty parts swallows the blank that write leaves after each number.
        return QString::fromLatin1(bytes.constData() + lines.at(k).start, lines.at(k).length)
            .split(blanks, Qt::SkipEmptyParts);
    };
    const auto refused = [&]() {
        if (why)
            *why = fields.why();
        return false;
    };
    // The record is three lines: the sums, the class centres, the class counts; its last line is
    // written without a line end.
    if (lines.isEmpty()) {
        fields.refuseFile(QStringLiteral("it is empty"));
        return refused();
    }
    if (lines.size() < 3) {
        fields.refuseFile(QStringLiteral("it holds %1 of the 3 lines of a verification record (sums, "
                                         "class centres, class counts)")
                              .arg(lines.size()));
        return refused();
    }
    const QStringList first = split(0);
    if (first.size() < 3) {
        fields.refuseLine(lines.at(0).number, QStringLiteral("it holds %1 of the 3 fields sum, sum of "
                                                             "squares and count")
                                                  .arg(first.size()));
        return refused();
    }
    // These go straight into the members, so a refusal further down leaves them changed while the
    // histogram is still the old one.
    if (!fields.toFloat(first.at(0), lines.at(0).number, "sum", sum) ||
        !fields.toFloat(first.at(1), lines.at(0).number, "sum of squares", sumSquares) ||
        !fields.toFloat(first.at(2), lines.at(0).number, "count", count))
        return refused();
    const QStringList centres = split(1);
    const QStringList counts = split(2);
    // A record holds the classes its samples are counted into, no other number; a last line short
    // of them without its line end was cut.
    if (centres.size() != classCount) {
        fields.refuseLine(lines.at(1).number, QStringLiteral("it holds %1 class centres where the record "
                                                             "has %2 classes")
                                                  .arg(centres.size())
                                                  .arg(classCount));
        return refused();
    }
    if (counts.size() != classCount) {
        // With more than three lines the counts line is not the last one and cannot have been cut,
        // so its number of fields is refused directly; otherwise the file's ending is checked
        // first.
        if (lines.size() > 3 ||
            fields.endsWhole(counts.size() < classCount ? zlLastLine::missing : zlLastLine::complete))
            fields.refuseLine(lines.at(2).number, QStringLiteral("it holds %1 class counts where the "
                                                                 "record has %2 classes")
                                                      .arg(counts.size())
                                                      .arg(classCount));
        return refused();
    }
    // Gathered aside so that the histogram is replaced only when every centre and count has been
    // parsed. Samples added afterwards count on top of what was read.
    QVector<QPair<float, float>> read;
    for (int j = 0; j < centres.size(); ++j) {
        float centre = 0.0f;
        float counted = 0.0f;
        if (!fields.toFloat(centres.at(j), lines.at(1).number, "class centre", centre) ||
            !fields.toFloat(counts.at(j), lines.at(2).number, "class count", counted))
            return refused();
        read.append(qMakePair(centre, counted));
    }
    histogram = read;
    return true;
}

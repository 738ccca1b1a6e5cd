// Gap comparison of the main window (see gap_comparison.h).
#include "mainwindow/gap_comparison.h"

#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"
#include "verification/write_failure_box.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace
{

// Six significant digits in the shorter of fixed and exponent form: 0.1234567 gives 0.123457 and
// 0.00001234 gives 1.234e-05.
QString number(float value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// One pass gathers the sum of squares and the running extremes. When nothing pairs, both norms and
// both deltas come out 0, while the four extremes keep their start values of 3.4e38 in size.
zlGapComparisonStats zlCompareGapSamples(const QVector<QVector<float>>& first,
                                         const QVector<QVector<float>>& second)
{
    zlGapComparisonStats s;
    float sum = 0.0f;
    for (int j = 0; j < first.size() && j < second.size(); ++j) {
        const QVector<float>& a = first.at(j);
        const QVector<float>& b = second.at(j);
        const int n = std::min(a.size(), b.size());
        for (int k = 0; k < n; ++k) {
            const float d = a.at(k) - b.at(k);
            sum += d * d;
            s.linf = std::max(s.linf, std::fabs(d));
            // The extremes cover paired values only: a value past the end of the shorter list does
            // not count, even if it is the largest in its file.
            s.max1 = std::max(s.max1, a.at(k));
            s.min1 = std::min(s.min1, a.at(k));
            s.max2 = std::max(s.max2, b.at(k));
            s.min2 = std::min(s.min2, b.at(k));
            ++s.count;
        }
    }
    // The division stands outside the root, and the added 1 keeps it defined for no pairs.
    // Differences 3 and 4 give sqrt(25) / 3 = 1.667.
    s.l2 = std::sqrt(sum) / static_cast<float>(s.count + 1);
    // The deltas compare extremes wherever they stand in the lists: {1, 5} against {5, 1} gives
    // both deltas 0 although linf is 4.
    s.deltaMax = std::fabs(s.max1 - s.max2);
    s.deltaMin = std::fabs(s.min1 - s.min2);
    return s;
}

QString zlGapComparisonNumbers(const zlGapComparisonStats& s)
{
    const QString sep = QStringLiteral("  ");
    // The order has to match the column heading that zlCompareGapFolders writes above the sample
    // lines.
    return number(s.l2) + sep + number(s.linf) + sep + number(s.deltaMax) + QStringLiteral("    ") +
           number(s.deltaMin) + sep + number(s.max1) + sep + number(s.max2) + sep + number(s.min1) + sep +
           number(s.min2);
}

int zlCompareGapFolders(const zlNetScene& scene, const QString& first, const QString& second,
                        const QString& logFile)
{
    zlHost* host = zlCurrentHost();
    const QStringList files1 = zlGapSampleFiles(scene.ownFileTarget(first), zlSAMPLES_NO_FOLDER);
    const QStringList files2 = zlGapSampleFiles(scene.ownFileTarget(second), zlSAMPLES_NO_FOLDER);
    const QString title = QStringLiteral("Compare gaps");
    // Both folders are checked before the log is touched, so an early return here or at the count
    // check leaves it as it was.
    if (zlNoSampleRead(files1, title, first) || zlNoSampleRead(files2, title, second))
        return zlGAP_COMPARISON_UNREADABLE;
    // Only the second folder can serve as the single reference: five files against one run as five
    // comparisons, one against five is refused as a difference in counts.
    const bool reference = files2.size() == 1;
    if (!reference && files1.size() != files2.size()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                      QStringLiteral("Different number of gaps in two folders"));
        return zlGAP_COMPARISON_COUNTS_DIFFER;
    }
    const QString crlf = QStringLiteral("\r\n");
    // The log's lines that could not be written reach the user, whatever ends the comparison.
    const zlWriteFailureBox failures(
        title, QStringLiteral("The comparison of %1 and %2 is not written whole into %3")
                   .arg(zlQuotedName(first), zlQuotedName(second), zlQuotedName(logFile)));
    // The log is the program's own file of the project, written only inside its folder.
    const std::optional<zlFileTarget> log = scene.fileToWrite(logFile);
    // Without a log target nothing is written, yet the comparison still runs. The callers drop the
    // result, since the final status is taken from failures.
    const auto append = [&log](const QString& text) { return log && zlWriteTextFile(text, *log, false); };
    append(QStringLiteral("New comparison:") + crlf + first + crlf + second + crlf +
           QStringLiteral("FileName  L2_norm  Linf_norm  DeltaMax  DeltaMin  Max1  Max2  Min1  Min2") + crlf);
    zlProgressScope progress;
    zlGapComparisonStats summary;
    summary.max1 = summary.max2 = -3.4e38f;
    summary.min1 = summary.min2 = 3.4e38f;
    for (int i = 0; i < files1.size(); ++i) {
        // Integer steps that stay below 255: four files give 0, 63, 127 and 191.
        progress.set(i * 255 / files1.size());
        // A reason registered for another read is no reason of these.
        zlSetErrorFileName(QString());
        const zlInputTarget one = scene.ownFileTarget(first + QLatin1Char('/') + files1.at(i));
        const QVector<QVector<float>> a = scene.gapSampleList(one);
        // Files pair by their position in the two lists, not by equal names, and the log line
        // names only the first folder's file.
        const zlInputTarget other =
            scene.ownFileTarget(second + QLatin1Char('/') + files2.at(reference ? 0 : i));
        // After a failed first read the second file is not tried, so the reason asked for below is
        // still that of the first.
        const QVector<QVector<float>> b =
            a.isEmpty() ? QVector<QVector<float>>() : scene.gapSampleList(other);
        // An empty list counts as a failed read.
        if (a.isEmpty() || b.isEmpty()) {
            // The comparison ends at the sample; the box says where, why and what the log holds.
            const zlInputTarget& unread = a.isEmpty() ? one : other;
            QString text = i == 0 ? QStringLiteral("The gaps are not compared: ")
                                  : QStringLiteral("The comparison ended after %1 of %2 samples: ")
                                        .arg(i)
                                        .arg(files1.size());
            text += zlQuotedName(unread.path()) +
                    QStringLiteral(" cannot be read as a gap sample of the project: ") +
                    zlUnreadSampleReason(unread);
            if (i > 0)
                text += QStringLiteral("\r\nThe samples compared are in ") + zlQuotedName(logFile);
            host->message(zlMESSAGE_WARNING, title, text);
            return zlGAP_COMPARISON_UNREADABLE;
        }
        const zlGapComparisonStats s = zlCompareGapSamples(a, b);
        append(files1.at(i) + QStringLiteral("  ") + zlGapComparisonNumbers(s) + crlf);
        // The summary holds the worst value of each column over the samples, so its columns need
        // not agree: maxima 1 and 3, then 3 and 1, give DeltaMax 2 beside Max1 = Max2 = 3.
        summary.l2 = std::max(summary.l2, s.l2);
        summary.linf = std::max(summary.linf, s.linf);
        summary.deltaMax = std::max(summary.deltaMax, s.deltaMax);
        summary.deltaMin = std::max(summary.deltaMin, s.deltaMin);
        summary.max1 = std::max(summary.max1, s.max1);
        summary.max2 = std::max(summary.max2, s.max2);
        summary.min1 = std::min(summary.min1, s.min1);
        summary.min2 = std::min(summary.min2, s.min2);
    }
    append(QStringLiteral("Summary:") + crlf + zlGapComparisonNumbers(summary) + crlf + crlf);
    return failures.isEmpty() ? zlGAP_COMPARISON_DONE : zlGAP_COMPARISON_UNWRITTEN;
}

void zlWinMain::onActionCompareGaps()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    const QString made = s->makeOwnFolder(QStringLiteral("gaps_TEST"), QStringLiteral("Compare gaps"));
    // The fallback ends in a slash because the log's name is joined to the folder without one.
    const QString folder = made.isEmpty() ? projectFolder() + QStringLiteral("/gaps_TEST/") : made;
    const QString title = QStringLiteral("Open Directory with bin gaps...");
    const QString first = zlCurrentHost()->openFolderName(title, folder).path();
    if (first.isEmpty())
        return;
    const QString second = zlCurrentHost()->openFolderName(title, folder).path();
    if (second.isEmpty())
        return;
    // The status is dropped here, as the comparison has already shown its own boxes.
    zlCompareGapFolders(*s, first, second, folder + QStringLiteral("gaps_comparison_log.txt"));
}

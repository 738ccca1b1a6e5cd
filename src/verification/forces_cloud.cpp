// The runs over a folder of gap samples that compute the fastener forces per sample and that
// save a picture of the view per sample and fastener set.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"
#include "view3d/gl_widget.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{

const char* const kEol = "\r\n";

QString g6(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

QString outputFolder()
{
    return zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST");
}

const char* const kHistograms = "gaps_TEST/Forces_histograms";
const QString kInfo = QStringLiteral("gaps_TEST/_forces_INFO.txt");

// The hole force files of one run, written once when the run ends, however it ends: each holds
// one value per computed sample, each followed by a blank. They take the place of the folder's
// files as one set, once every one of them is whole on disk; until then, and when one of them
// cannot be written, the files of the run before stay as they were. The folder is the program's
// own, below the project's folder, reached through it: what a link at its name leads to is never
// written or emptied.
class HoleForceFiles
{
  public:
    HoleForceFiles(std::shared_ptr<zlProjectFolder> held, const QString& relative, int holes)
        : m_project(std::move(held)), m_relative(relative), m_texts(holes)
    {
    }
    ~HoleForceFiles() { write(false); }
    HoleForceFiles(const HoleForceFiles&) = delete;
    HoleForceFiles& operator=(const HoleForceFiles&) = delete;

    void append(int k, float value) { m_texts[k] += g6(value) + QStringLiteral(" "); }
    // Writes the files (once), so that their failures can be named before the run's last word.
    // A run that computed nothing replaces the older files only when it is complete.
    void write(bool complete)
    {
        if (m_written)
            return;
        m_written = true;
        if (!complete &&
            std::all_of(m_texts.cbegin(), m_texts.cend(), [](const QString& t) { return t.isEmpty(); }))
            return;
        // Each file is closed whole under a temporary name before any of them is renamed.
        std::vector<std::unique_ptr<zlWholeFileWriter>> files;
        QSet<QString> names;
        const QString folder = m_project->path() + QLatin1Char('/') + m_relative + QLatin1Char('/');
        for (int k = 0; k < m_texts.size(); ++k) {
            if (m_texts.at(k).isEmpty())
                continue;
            const QString name =
                QStringLiteral("forces_in_hole_") + QString::number(k) + QStringLiteral(".txt");
            names.insert(name);
            files.push_back(std::make_unique<zlWholeFileWriter>(
                m_project->file(m_relative + QLatin1Char('/') + name), zlWRITE_SYNCED));
            if (!files.back()->write(m_texts.at(k).toLatin1()) || !files.back()->close())
                return;
        }
        for (const auto& file : files)
            if (!file->commit())
                return;
        if (!m_project->clearFiles(m_relative,
                                   [&names](const QString& name) { return !names.contains(name); }))
            zlWriteFailures::note(folder, QStringLiteral("the files of an earlier run cannot be removed (") +
                                              zlSystemReason() + QLatin1Char(')'));
    }

  private:
    std::shared_ptr<zlProjectFolder> m_project;
    QString m_relative;
    QVector<QString> m_texts;
    bool m_written = false;
};

} // namespace

bool zlNetScene::calculateForcesForCloud(const std::function<void(int, int)>& progress, const QString& folder,
                                         const zlChosenPath& resultsFile, float gap)
{
    zlHost* host = zlCurrentHost();
    const QStringList samples = zlGapSampleFiles(ownFileTarget(folder), zlSAMPLES_ANY_ENTRY);
    if (samples.isEmpty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Choose folder"),
                      QStringLiteral("Cannot  read gap from this folder"));
        return false;
    }
    zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;
    if (!net || !calculation)
        return false;
    // The run writes into the project's folder, through it, into folders of the program's own.
    const std::shared_ptr<zlProjectFolder> held = ownFilesFolder();
    if (!held) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Calculate forces for cloud of gaps"),
                      QStringLiteral("There is no project folder to write the forces in"));
        return false;
    }
    const QString out = held->path() + QStringLiteral("/gaps_TEST");
    // Every file of the run that is not written is named in its last message.
    zlWriteFailures failures;
    const QString histograms = held->path() + QLatin1Char('/') + QLatin1String(kHistograms);
    QStringList movedAside;
    zlMakeOwnFolder(*held, QLatin1String(kHistograms), movedAside);
    const int holeCount = holes.size();
    net->holeForceSums.fill(0.0f, holeCount);
    net->holeForceMaxima.fill(0.0f, holeCount);
    net->holeForceRuns.fill(0, holeCount);

    const zlRunGuard inProgress(true);
    // The run puts the gaps back and writes its reports only: the project's files hold it still.
    const zlReportOnlyAction reportsOnly;
    zlInitialGapsKeeper keeper(*this);
    // A sample whose forces fail is told once, in the run's box, with the others.
    const zlSampleFailuresHeld failuresHeld;
    // One bar over the samples; the solves inside a sample fill its share.
    const int n = samples.size();
    zlProgressRun run(n, progress ? progress : std::function<void(int, int)>([](int, int) {}));
    const QString info = out + QStringLiteral("/_forces_INFO.txt");
    const QString title = QStringLiteral("Calculate forces for cloud of gaps");
    bool interrupted = false;
    // How a sample that cannot be read ended the run; empty while none did.
    QString stopped;
    int computed = 0;
    // The samples without forces (a failed solve), each logged with why.
    zlFailedSamples failed(QStringLiteral("Forces for cloud of gaps"));
    HoleForceFiles holeFiles(held, QLatin1String(kHistograms), holeCount);
    // What a run that a sample or Stop ends before its table wrote, once its hole files are
    // written: the samples that failed, the lines of those computed and the hole force files they
    // replace, and what of it could not be written.
    const auto writtenBeforeTheEnd = [&]() {
        QString text;
        if (!failed.isEmpty())
            text += failed.summary(computed) + QStringLiteral("\r\n");
        text += QStringLiteral("No table of mean and maximum forces is written.");
        if (computed == 0) {
            text +=
                QStringLiteral("\r\nNothing else is written: the files of the run before stay as they were.");
        } else {
            const QString of = computed == 1 ? QStringLiteral("the sample computed")
                                             : QStringLiteral("the %1 samples computed").arg(computed);
            if (!failures.failedAtOrBelow(info))
                text += QStringLiteral("\r\nThe forces of ") + of + QStringLiteral(" are appended to ") +
                        zlShownPath(info);
            if (!failures.failedAtOrBelow(histograms))
                text += QStringLiteral("\r\nThe hole force files in ") + zlShownPath(histograms) +
                        QStringLiteral(" are replaced by those of ") + of;
        }
        if (!movedAside.isEmpty())
            text += QStringLiteral("\r\n") + movedAside.join(QStringLiteral("\r\n"));
        return failures.appendedTo(text);
    };
    const zlRunWritten writtenWhenStopped(writtenBeforeTheEnd);
    for (int i = 0; i < n; ++i) {
        if (!zlRunNextSample(title, i, n, writtenWhenStopped)) {
            interrupted = true;
            break;
        }
        QString why;
        if (!zlReadCloudSample(*this, folder, samples.at(i), why)) {
            stopped = zlCloudStopText(samples.at(i), i, n, false, why);
            break;
        }
        zlTakeSolveFailure();
        const QVector<QPair<float, float>> forces =
            computeSeam().calculateForces(*calculation, net->index, gap);
        const auto stepDone = [&run, i] { run.setDone(i + 1); };
        // A sample without forces (a failed solve) counts in no statistics: it has no line in
        // the log, no value in the hole files and no share of the table.
        if (forces.isEmpty()) {
            failed.add(samples.at(i), zlTakeSolveFailure());
            stepDone();
            continue;
        }
        if (++computed == 1) {
            QString header = QStringLiteral("\r\n\r\nNEW TEST:\r\n") + folder + kEol +
                             QStringLiteral("Delta = ") + g6(gap);
            if (problem3D)
                header += QStringLiteral(", Tau = ") + g6(tangentialGap);
            header += kEol + QStringLiteral("NumFast = ") + QString::number(fixtureCount()) + kEol +
                      QStringLiteral("d ");
            for (const QPair<float, float>& group : forces)
                header += g6(group.first) + QStringLiteral("  ");
            zlWriteTextFile(header + kEol, held->file(kInfo), false);
        }
        QString line = samples.at(i);
        for (const QPair<float, float>& group : forces)
            line +=
                QStringLiteral("  ") + QString::number(std::round(static_cast<double>(group.second)), 'f', 3);
        zlWriteTextFile(line + kEol, held->file(kInfo), false);
        for (int k = 0; k < holeCount; ++k)
            holeFiles.append(k, net->holeForceMaxima.value(k));
        stepDone();
    }
    run.stop();
    // A run that a sample or Stop ended writes no table; what it wrote before is said, by its own
    // box or by the box of the Stop.
    if (interrupted || !stopped.isEmpty())
        holeFiles.write(false);
    if (interrupted)
        return false;
    if (!stopped.isEmpty()) {
        host->message(zlMESSAGE_WARNING, title,
                      QStringLiteral("Forces are not calculated for the whole cloud: ") + stopped +
                          QStringLiteral("\r\n") + writtenBeforeTheEnd());
        return false;
    }
    // A run of which no sample gave forces has nothing to tell of: it writes no table, and the hole
    // files of the run before stay.
    if (computed == 0) {
        QString text = QStringLiteral("Forces are not calculated: ") +
                       (n == 1 ? QStringLiteral("the only sample failed.")
                               : QStringLiteral("all %1 samples failed.").arg(n)) +
                       QStringLiteral("\r\n") + failed.named();
        if (!movedAside.isEmpty())
            text += QStringLiteral("\r\n") + movedAside.join(QStringLiteral("\r\n"));
        host->message(zlMESSAGE_WARNING, title, failures.appendedTo(text));
        return false;
    }

    // The sums become means, each standing for one run, so that the displays that divide by the
    // counts show the means.
    for (int k = 0; k < holeCount; ++k) {
        const int runs = net->holeForceRuns.value(k);
        net->holeForceSums[k] = runs < 1 ? 0.0f : net->holeForceSums.at(k) / static_cast<float>(runs);
        net->holeForceRuns[k] = 1;
    }
    QString table = QStringLiteral("HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n");
    for (int k = 0; k < holeCount; ++k) {
        const zlV3d& p = holes.at(k)->pivotPosition;
        const float values[5] = {p.x, p.y, p.z, net->holeForceSums.at(k), net->holeForceMaxima.at(k)};
        table += QString::number(k);
        for (float v : values)
            table += QStringLiteral("       ") + g6(v);
        table += kEol;
    }
    const zlChosenPath chosen = resultsFile.path().contains(QLatin1String(".txt"))
                                    ? resultsFile
                                    : resultsFile.withSuffix(QStringLiteral(".txt"));
    const QString& name = chosen.path();
    holeFiles.write(true);
    // A file of the project, reached through its folder, where it lies in it (the save dialog opens
    // in the project's gaps_TEST); by its name elsewhere.
    if (!zlWriteTextFile(table, chosenTarget(chosen), true)) {
        host->message(zlMESSAGE_WARNING, title,
                      failures.appendedTo(QStringLiteral("Cannot write ") + zlQuotedName(name)));
        return false;
    }
    QString text = QStringLiteral("Forces are calculated");
    if (!failed.isEmpty())
        text += QStringLiteral("\r\n") + failed.summary(computed);
    // What was written where; a file that was not written is named once, among those.
    text += QStringLiteral("\r\nMean and maximum forces per hole: ") + zlShownPath(name);
    if (!failures.failedAtOrBelow(info))
        text += QStringLiteral("\r\nForces per sample: ") + zlShownPath(info);
    if (!failures.failedAtOrBelow(histograms))
        text += QStringLiteral("\r\nForces per hole and sample: ") + zlShownPath(histograms);
    if (!movedAside.isEmpty())
        text += QStringLiteral("\r\n") + movedAside.join(QStringLiteral("\r\n"));
    host->message(computed == n && failures.isEmpty() && movedAside.isEmpty() ? zlMESSAGE_INFO
                                                                              : zlMESSAGE_WARNING,
                  title, failures.appendedTo(text));
    return true;
}

void zlNetScene::saveScreenshotsForCloud(const zlChosenPath& chosen)
{
    zlHost* host = zlCurrentHost();
    // The pictures go into the chosen folder's "screenshots": through the folder held where it lies
    // in it, by its name elsewhere.
    const zlFileTarget place = chosenTarget(chosen);
    const QString& folder = chosen.path();
    const QStringList samples = zlGapSampleFiles(ownFileTarget(folder), zlSAMPLES_ANY_ENTRY);
    if (samples.isEmpty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Choose folder"),
                      QStringLiteral("Cannot read gap from this folder"));
        return;
    }
    QStringList lines;
    int passes = 1;
    zlReadSlavesList(outputFolder(), lines, passes, *this);
    if (passes >= 2 && !zlEnsureDefaultFasteners(*this, QStringLiteral("Save list of screenshots"),
                                                 QStringLiteral("The pictures are not saved")))
        return;
    // Until a set's fasteners go in (they stay), the run changes nothing the project's files hold.
    std::optional<zlReportOnlyAction> reportsOnly;
    reportsOnly.emplace();
    zlInitialGapsKeeper keeper(*this);

    const int n = samples.size();
    bool complete = true;
    int pictures = 0;
    for (int p = 0; p < passes && complete; ++p) {
        if (p > 0) {
            reportsOnly.reset();
            zlInstallSlaveSet(lines, p - 1, *this);
            host->rebuildTree(zlTREE_FASTENER);
            if (glWidget)
                glWidget->repaintView();
        }
        zlProgressScope bar;
        for (int j = 0; j < n; ++j) {
            // A sample that cannot be read ends the run, with a box that says which, why and what
            // the run saved before it.
            QString why;
            if (!zlReadCloudSample(*this, folder, samples.at(j), why)) {
                const QString in = zlShownPath(folder + QStringLiteral("/screenshots"));
                host->message(zlMESSAGE_WARNING, QStringLiteral("Save list of screenshots"),
                              QStringLiteral("The pictures are not saved for the whole cloud: ") +
                                  zlCloudStopText(samples.at(j), p * n + j, passes * n, false, why) +
                                  QStringLiteral("\r\n") +
                                  (pictures == 0 ? QStringLiteral("No picture is saved in %1.").arg(in)
                                   : pictures == 1
                                       ? QStringLiteral("The picture saved before it is in %1.").arg(in)
                                       : QStringLiteral("The %1 pictures saved before it are in %2.")
                                             .arg(pictures)
                                             .arg(in)));
                complete = false;
                break;
            }
            host->calculate();
            if (saveScreenshot(place, samples.at(j)))
                ++pictures;
            bar.set(static_cast<int>((256u * static_cast<unsigned>(j) + 256u) / static_cast<unsigned>(n)));
        }
    }
}

// The random force run: trials of random fastener forces around the set ones, each computed,
// judged against a critical gap and written out, and optionally evaluated over a cloud of gap
// samples into a results file.
#include "verification/random_force_run.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/random.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "foundation/write_failures.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace
{

const char* const kEol = "\r\n";

// Puts the saved forces back when it goes, on every way out of a test.
class ForcesKeeper
{
  public:
    ForcesKeeper(zlNetScene& scene, const QVector<zlFixtureForceRecord>& records)
        : m_scene(scene), m_records(records)
    {
    }
    ~ForcesKeeper() { m_scene.restoreFixtureForces(m_records); }
    ForcesKeeper(const ForcesKeeper&) = delete;
    ForcesKeeper& operator=(const ForcesKeeper&) = delete;

  private:
    zlNetScene& m_scene;
    const QVector<zlFixtureForceRecord>& m_records;
};

// Removes the trial files ("*.dat") of the program's own folder below the project's, through it:
// regular files and links of that real folder only, never what a link leads to; every other entry
// stays.
bool removeTrialFiles(const zlProjectFolder& held, const QString& relative)
{
    return held.clearFiles(relative, [](const QString& name) {
        return name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive) && name.size() > 4;
    });
}

// The header of an empty results file: the class bounds, the number of fixtures and the title of
// the row of the fixtures' own forces.
QString resultsHeader(const QVector<float>& bounds, int fixtures)
{
    QString text = QStringLiteral("BoundGaps:  ");
    for (float b : bounds)
        text += QString::number(static_cast<double>(b), 'g', 6) + QStringLiteral("  ");
    text += kEol;
    text += QStringLiteral("numFast = ") + QString::number(fixtures) + kEol;
    text += QStringLiteral("For initial forces:") + kEol;
    return text;
}

// The results table the user chose cannot be written: the test ends there with a box that names
// it and why, rather than running on for rows that go nowhere. Always false.
bool tableNotWritten(const QString& resultsFile, const zlWriteFailures& failures)
{
    zlCurrentHost()->message(
        zlMESSAGE_WARNING, QStringLiteral("Random force test"),
        failures.appendedTo(QStringLiteral("Cannot write ") + zlQuotedName(resultsFile)));
    return false;
}

} // namespace

float zlRandomForceUniform(float a, float deviation)
{
    const float b = a * deviation / 100.0f;
    const float lo = a - b;
    const float span = (b + a) - lo;
    return static_cast<float>(zlRandom() - 1) / 32767.0f * span + lo;
}

float zlRandomForceNormal(float a, float deviation)
{
    return zlRandomGauss(a, a * deviation / 100.0f / 3.0f);
}

int zlChooseExcludedPart(const zlNetScene& scene)
{
    const int parts = scene.project.partCount;
    if (parts <= 2)
        return -1;
    zlHost* host = zlCurrentHost();
    if (!host->question(QStringLiteral("Parameters"),
                        QStringLiteral("Do you want to EXCLUDE some part from analysis?"), false))
        return -1;
    QStringList names;
    for (int p = 0; p < parts; ++p)
        names.append(scene.partName(p));
    bool ok = false;
    const QString chosen = host->getItem(QStringLiteral("Exclude one part from analysis"),
                                         QStringLiteral("Choose part:"), names, 0, &ok);
    // Parts of one name: the later one.
    return ok && !chosen.isEmpty() ? names.lastIndexOf(chosen) : -1;
}

void zlNetScene::saveFixtureForces(QVector<zlFixtureForceRecord>& records) const
{
    const int n = fixtureCount();
    for (int i = 0; i < n; ++i) {
        const zlThroughConnectionTerm* term = fixture(i);
        if (const auto* f = dynamic_cast<const zlFixtureTerm*>(term))
            records.append(
                zlFixtureForceRecord{term->index, f->forceN, f->forceT, f->forceX, f->forceY, f->forceZ});
        else
            records.append(zlFixtureForceRecord{term->index});
    }
}

void zlNetScene::restoreFixtureForces(const QVector<zlFixtureForceRecord>& records)
{
    const int n = std::min(fixtureCount(), records.size());
    for (int i = 0; i < n; ++i) {
        auto* f = dynamic_cast<zlFixtureTerm*>(fixture(i));
        const zlFixtureForceRecord& r = records.at(i);
        if (!f || f->index != r.index)
            continue;
        f->forceN = r.forceN;
        f->forceT = r.forceT;
        f->setForce(zlV3d(r.forceX, r.forceY, r.forceZ));
        setCalculationNeeded(true);
    }
}

void zlNetScene::randomizeForcesUniform(float deviation, const QVector<zlFixtureForceRecord>& records)
{
    for (int i = 0; i < records.size(); ++i)
        setFastenerForce(i, zlRandomForceUniform(records.at(i).forceN, deviation));
}

void zlNetScene::randomizeForcesNormal(float deviation, const QVector<zlFixtureForceRecord>& records)
{
    for (int i = 0; i < records.size(); ++i)
        setFastenerForce(i, zlRandomForceNormal(records.at(i).forceN, deviation));
}

bool zlNetScene::randomForceTest(int& failed, float gapLimit, int trials, float deviation, bool uniform,
                                 bool cloud)
{
    zlHost* host = zlCurrentHost();
    // The trials go into a folder of the program's own, made, emptied and written through the
    // project's folder.
    const std::shared_ptr<zlProjectFolder> held = ownFilesFolder();
    if (!held) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Random force test"),
                      QStringLiteral("There is no project folder to write the trials in"));
        return false;
    }
    const QString relative = QStringLiteral("gaps_TEST/random_forces_tests");
    const QString folder = held->path() + QLatin1Char('/') + relative;
    {
        zlWriteFailures failures;
        if (makeOwnFolder(relative, QStringLiteral("Random force test")).isEmpty()) {
            host->message(zlMESSAGE_WARNING, QStringLiteral("Random force test"),
                          failures.appendedTo(QStringLiteral("The trials cannot be written")));
            return false;
        }
    }
    QString gapFolder;
    zlChosenPath chosenResults;
    if (cloud) {
        gapFolder = zlChooseInitialGapFolder().path();
        if (gapFolder.isEmpty())
            return false;
        chosenResults = host->saveFileName(QStringLiteral("Save results of verification in ..."), folder,
                                           QStringLiteral("Txt Files (*.txt);;All Files (*)"));
        if (chosenResults.isEmpty())
            return false;
        // The table is a text file like the forces run's: a name given without ".txt" gets it.
        if (!chosenResults.path().contains(QLatin1String(".txt")))
            chosenResults = chosenResults.withSuffix(QStringLiteral(".txt"));
    }
    const QString& resultsFile = chosenResults.path();
    if (!removeTrialFiles(*held, relative))
        zlProgramLog().writeLine(QStringLiteral("Random force test: the trial files of an earlier test in ") +
                                 zlQuotedName(folder) + QStringLiteral(" cannot all be removed: ") +
                                 zlSystemReason());

    const zlRunGuard inProgress(true);
    // The forces and the gaps come back: the test writes its reports only.
    const zlReportOnlyAction reportsOnly;
    QVector<zlFixtureForceRecord> saved;
    saveFixtureForces(saved);
    // Destroyed in reverse order: the progress stops, the gaps and then the forces go back.
    ForcesKeeper forcesBack(*this, saved);
    // A cloud evaluation leaves the last sample's gaps in the scene; every trial is computed on the
    // scene's own gaps, and they are what the test leaves.
    std::unique_ptr<zlInitialGapsKeeper> gapsBack;
    int excluded = -1;
    // What the test has written: the rows appended to the results (the set forces' and one per
    // trial, over a cloud) and a fixture file per trial tried. Said when a sample of a cloud or
    // Stop ends it.
    bool setRow = false;
    int trialRows = 0;
    int tried = 0;
    const auto writtenSoFar = [&]() {
        const QString results = zlShownPath(resultsFile);
        QString text;
        if (cloud && !setRow)
            return QStringLiteral("No row of the test is appended to ") + results +
                   QStringLiteral(", and no trial is tried.");
        if (cloud)
            text = QStringLiteral("Appended to %1: the row of the set forces").arg(results) +
                   (trialRows == 1  ? QStringLiteral(" and that of the first trial")
                    : trialRows > 1 ? QStringLiteral(" and those of the first %1 trials").arg(trialRows)
                                    : QString()) +
                   QStringLiteral(".\r\n");
        if (tried == 0)
            return text + QStringLiteral("No trial is tried.");
        return text + QStringLiteral("The fixtures of ") +
               (tried == 1 ? QStringLiteral("the trial tried")
                           : QStringLiteral("the %1 trials tried").arg(tried)) +
               QStringLiteral(" are in ") + zlShownPath(folder) + QLatin1Char('.');
    };
    const zlRunWritten written(writtenSoFar);
    // A sample that ended a cloud's pass: when, why, and what the test wrote before it.
    const auto stoppedInCloud = [&](int trial) {
        const QString stop = zlTakeCloudStop();
        if (stop.isEmpty())
            return false;
        zlNoteCloudStop(
            (trial < 0 ? QStringLiteral("the cloud of the set forces stopped: ")
                       : QStringLiteral("the cloud of trial %1 of %2 stopped: ").arg(trial + 1).arg(trials)) +
            stop + QStringLiteral("\r\n") + writtenSoFar());
        return false;
    };
    if (cloud) {
        gapsBack = std::make_unique<zlInitialGapsKeeper>(*this);
        excluded = zlChooseExcludedPart(*this);
        if (!verifyForcesOverCloud(gapFolder, chosenResults, excluded, written))
            return stoppedInCloud(-1);
        setRow = true;
        zlWriteFailures failures;
        if (!zlWriteTextFile(QStringLiteral("For test forces:"), chosenTarget(chosenResults), false))
            return tableNotWritten(resultsFile, failures);
    }
    zlProgressScope bar(!cloud);

    int count = 0;
    for (int i = 0; i < trials; ++i) {
        if (!zlRunNextSample(QStringLiteral("Random force test"), i, trials, written, "tests"))
            return false;
        if (!cloud)
            bar.set(256 * i / trials);
        if (uniform)
            randomizeForcesUniform(deviation, saved);
        else
            randomizeForcesNormal(deviation, saved);
        if (gapsBack)
            gapsBack->restore();
        if (!netSet || !netSet->computeAndSave())
            return false;
        const bool trialFailed = !maxGapNotAbove(gapLimit);
        if (trialFailed)
            ++count;
        writeFixtures(held->file(relative + QStringLiteral("/random_fixinst_") + QString::number(i) +
                                 (trialFailed ? QStringLiteral("_failed") : QString()) +
                                 QStringLiteral(".dat")));
        ++tried;
        if (cloud && !verifyForcesOverCloud(gapFolder, chosenResults, excluded, written))
            return stoppedInCloud(i);
        if (cloud)
            ++trialRows;
    }
    failed = count;
    return true;
}

bool zlNetScene::verifyForcesOverCloud(const QString& folder, const zlChosenPath& chosen, int excludedPart,
                                       const zlRunWritten& written)
{
    zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;
    if (!net)
        return false;
    if (!verifyGapBounds())
        return false;
    const QStringList samples = zlGapSampleFiles(ownFileTarget(folder), zlSAMPLES_ANY_ENTRY);
    if (samples.isEmpty())
        return false;
    const int classes = gapClassBounds.size();
    QVector<qint64> totals(classes + 1, 0);
    // A file of the project, reached through its folder, where it lies in it; by its name elsewhere.
    const QString& resultsFile = chosen.path();
    const zlFileTarget table = chosenTarget(chosen);
    zlWriteFailures failures;
    struct stat results = {};
    if ((!zlStatFile(table, results) || results.st_size == 0) &&
        !zlWriteTextFile(resultsHeader(gapClassBounds, fixtureCount()), table, false))
        return tableNotWritten(resultsFile, failures);

    const zlRunGuard inProgress(true);
    // A sample that ends the pass is told once, in the box of the test's end.
    const zlSampleFailuresHeld failuresHeld;
    zlProgressScope bar;
    const int m = samples.size();
    for (int j = 0; j < m; ++j) {
        if (!zlRunNextSample(QStringLiteral("Random force test"), j, m, written))
            return false;
        QString why;
        if (!zlReadCloudSample(*this, folder, samples.at(j), why)) {
            zlNoteCloudStop(zlCloudStopText(samples.at(j), j, m, false, why));
            return false;
        }
        zlTakeSolveFailure();
        if (!netSet->computeAndSave()) {
            zlNoteCloudStop(zlCloudStopText(samples.at(j), j, m, true, zlTakeSolveFailure()));
            return false;
        }
        QVector<float> values;
        net->collectGaps(values, excludedPart);
        QVector<int> counts;
        gapHistogram(values, counts, 0.2f);
        for (int k = 0; k <= classes; ++k)
            totals[k] += counts.value(k);
        bar.set(256 * (j + 1) / m);
    }
    bar.stop();

    qint64 all = 0;
    for (qint64 t : qAsConst(totals))
        all += t;
    const float total = static_cast<float>(all);
    QString row;
    float running = 0.0f;
    for (int k = 0; k < classes; ++k) {
        running += 100.0f * static_cast<float>(totals.at(k));
        row += QString::number(static_cast<double>(running / total), 'f', 2) + QStringLiteral("   ");
    }
    if (!zlWriteTextFile(row + kEol, table, false))
        return tableNotWritten(resultsFile, failures);
    return true;
}

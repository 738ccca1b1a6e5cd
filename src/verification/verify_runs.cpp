// The verification runs over a folder of gap samples: of the installed fastener sets (the share
// of gaps at or below each class bound per set) and of a fastening order (the final gaps after
// filling the listed holes one by one).
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage_snapshot.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"
#include "verification/verify_statistics.h"
#include "verification/write_failure_box.h"
#include "view3d/gl_widget.h"

#include <QDir>
#include <QFile>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>

namespace
{

const char* const kEol = "\r\n";
// The box that ends a verification run whose files were not all written.
const QString kVerificationTitle = QStringLiteral("Verification");
const QString kVerificationEnded = QStringLiteral("The verification has ended: ");

// The project's "gaps_TEST", a real folder of the program's own made through the project's folder
// (the tables go there even when the run is the first of the project); its name without a
// trailing "/", also when it cannot be made (the writes into it then fail and are named).
QString testFolderOf(zlNetScene& scene)
{
    const QString made = scene.makeOwnFolder(QStringLiteral("gaps_TEST"), kVerificationTitle);
    return made.isEmpty() ? zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST") : made.chopped(1);
}

QString g6(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

// "BoundGaps:  " and every class bound followed by six blanks.
QString boundsLine(const QVector<float>& bounds)
{
    QString line = QStringLiteral("BoundGaps:  ");
    for (float b : bounds)
        line += g6(b) + QStringLiteral("      ");
    return line + kEol;
}

// The box of a run that a sample ended (one that cannot be read, or whose computation failed):
// which sample, after how many, why, and what the run wrote before it.
void tellStopped(const QString& stop, const QString& written)
{
    zlCurrentHost()->message(zlMESSAGE_WARNING, kVerificationTitle,
                             QStringLiteral("The verification failed: ") + stop + QStringLiteral("\r\n") +
                                 written);
}

// What a verification wrote before a sample or Stop ended it, as far as its writes reached the
// disk: the run's header and the lines of the samples into the information file, the run's header
// and the tables of the sets done into the table, the results record that the last set done
// replaced and the node records of the sets done, in their folder nodeRecords. A file that took
// nothing is not named.
struct RunWords {
    bool infoHeader = false;
    int infoLines = 0;
    bool tableHeader = false;
    int setTables = 0;
    bool resultsWritten = false;
    int setsDone = 0;
    QString nodeRecords;
};

QString writtenBefore(const zlFileTarget& info, const zlFileTarget& table, const RunWords& w)
{
    QStringList parts;
    auto into = [&parts](bool header, const QString& more, const zlFileTarget& file) {
        if (!header && more.isEmpty())
            return;
        QString what = header ? QStringLiteral("the run's header") : QString();
        if (!more.isEmpty())
            what += (what.isEmpty() ? QString() : QStringLiteral(" and ")) + more;
        parts << what + QStringLiteral(" in ") + zlShownPath(file.path());
    };
    into(w.infoHeader,
         w.infoLines == 0   ? QString()
         : w.infoLines == 1 ? QStringLiteral("the line of the sample computed")
                            : QStringLiteral("the lines of the %1 samples computed").arg(w.infoLines),
         info);
    into(w.tableHeader,
         w.setTables == 0   ? QString()
         : w.setTables == 1 ? QStringLiteral("the tables of the fastener set done")
                            : QStringLiteral("the tables of the %1 fastener sets done").arg(w.setTables),
         table);
    QString text = parts.isEmpty() ? QStringLiteral("Nothing was written before it.")
                                   : QStringLiteral("Written before it: ") +
                                         parts.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (w.setsDone > 0) {
        const QString sets =
            w.setsDone == 1 ? QStringLiteral("the set done") : QStringLiteral("the sets done");
        const QString nodes =
            QStringLiteral("node records of %1 are in %2.").arg(sets, zlShownPath(w.nodeRecords));
        text += w.resultsWritten
                    ? QStringLiteral(" The results record %1 is that of the last fastener set done; the ")
                              .arg(zlShownPath(zlVerifyResults(QString()).resultsFile)) +
                          nodes
                    : QStringLiteral(" The ") + nodes;
    }
    return text;
}

QString numFastLine(int fixtures)
{
    return QStringLiteral("numFast = ") + QString::number(fixtures) + kEol;
}

// True when, for each structure kind, some part name contains it (ignoring case).
bool hasAllStructureKinds(const zlNetScene& scene)
{
    for (const char* kind : {"wing", "triform", "cwb", "buttstrap"}) {
        bool found = false;
        for (int p = 0; p < scene.project.partCount && !found; ++p)
            found = scene.partName(p).contains(QLatin1String(kind), Qt::CaseInsensitive);
        if (!found)
            return false;
    }
    return true;
}

// The decimal integers at the start of the bytes, one after another, up to the end or the first
// item that is not one (as a formatted stream reads them).
QVector<int> leadingIntegers(const QByteArray& bytes)
{
    QVector<int> numbers;
    int pos = 0;
    const int size = bytes.size();
    for (;;) {
        while (pos < size && std::isspace(static_cast<unsigned char>(bytes.at(pos))))
            ++pos;
        int end = pos;
        if (end < size && (bytes.at(end) == '-' || bytes.at(end) == '+'))
            ++end;
        const int digits = end;
        while (end < size && std::isdigit(static_cast<unsigned char>(bytes.at(end))))
            ++end;
        if (end == digits)
            break;
        bool ok = false;
        const int value = bytes.mid(pos, end - pos).toInt(&ok, 10);
        if (!ok)
            break;
        numbers.append(value);
        pos = end;
    }
    return numbers;
}

// A report file of a verification run: the file of that name in the project's "gaps_TEST",
// reached through the project's folder; by its name in the output folder, as the program's own
// file, only when there is no project folder to reach it through.
zlFileTarget reportFile(const zlNetScene& scene, const QString& out, const QString& name)
{
    if (const std::shared_ptr<zlProjectFolder> held = scene.ownFilesFolder())
        return held->file(QStringLiteral("gaps_TEST/") + name);
    return zlOwnPath(out + QLatin1Char('/') + name);
}

// The report files of a verification run in the output folder and the fastener sets of its
// slave list.
struct RunReports {
    QString out;
    zlFileTarget info;
    zlFileTarget table;
    QStringList sets;
    int runs = 1;

    // The folder is the project's test folder, made by testFolderOf.
    RunReports(const zlNetScene& scene, const QString& folder)
        : out(folder), info(reportFile(scene, folder, QStringLiteral("__verify_INFO.txt"))),
          table(reportFile(scene, folder, QStringLiteral("__verify_TABLE.txt")))
    {
    }
    // Reads the slave list (sets and runs), makes sure of the default fasteners when there are
    // sets, and appends the run's header to the table and the info file: the sample folder, the
    // number of sets when there are any, the class bounds. False, with nothing written, when the
    // default fasteners stay incomplete or the run is not ready (ready, when given, says so once
    // the default fasteners are settled). A removal line of the list removes the fixtures through
    // the undo stack when undoable is set.
    bool start(zlNetScene& scene, const QString& sampleFolder, bool undoable = true,
               const std::function<bool()>& ready = nullptr)
    {
        QString header = kEol + sampleFolder + kEol;
        zlReadSlavesList(out, sets, runs, scene, undoable);
        if (runs > 1) {
            if (!zlEnsureDefaultFasteners(scene, kVerificationTitle,
                                          QStringLiteral("The verification is not run")))
                return false;
            header +=
                QStringLiteral("Number of fasteners sets to install is ") + QString::number(runs - 1) + kEol;
        }
        if (ready && !ready())
            return false;
        header += boundsLine(scene.gapClassBounds);
        words.tableHeader = zlWriteTextFile(header, table, false);
        words.infoHeader = zlWriteTextFile(header, info, false);
        return true;
    }
    // What of the run reached its files so far.
    RunWords words;
};

// The records of one fastener set.
struct SetRecords {
    zlVerifyResults results;
    zlNodeVerification nodes;
    zlSlotStatistics all;
    zlSlotStatistics groups[4];

    SetRecords(zlNetScene& scene, const QString& folder, const zlFileTarget& cloud, bool allKinds,
               bool withHoles)
        : results(folder), nodes(&scene, cloud), all(&scene, withHoles)
    {
        if (!allKinds)
            return;
        groups[0] = zlSlotStatistics(&scene, QStringLiteral("wing"), QStringLiteral("triform"), withHoles);
        groups[1] = zlSlotStatistics(&scene, QStringLiteral("wing"), QStringLiteral("buttstrap"), withHoles);
        groups[2] = zlSlotStatistics(&scene, QStringLiteral("cwb"), QStringLiteral("triform"), withHoles);
        groups[3] = zlSlotStatistics(&scene, QStringLiteral("cwb"), QStringLiteral("buttstrap"), withHoles);
    }
};

} // namespace

bool zlNetScene::verifyArrangementFolder(const zlChosenPath& folder, int, bool withHoles)
{
    return verifyArrangementIn(folder.path(), chosenTarget(folder), withHoles);
}

bool zlNetScene::verifyOwnArrangementFolder(const QString& folder, bool withHoles)
{
    const std::optional<zlFileTarget> cloud = fileToWrite(folder);
    return cloud && verifyArrangementIn(folder, *cloud, withHoles);
}

bool zlNetScene::verifyArrangementIn(const QString& folder, const zlFileTarget& cloud, bool withHoles)
{
    zlHost* host = zlCurrentHost();
    const QStringList samples = zlGapSampleFiles(ownFileTarget(folder), zlSAMPLES_ANY_ENTRY);
    if (samples.isEmpty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Choose folder"),
                      QStringLiteral("Cannot read gap from folder:\r\n") + zlQuotedName(folder));
        return false;
    }
    const bool allKinds = hasAllStructureKinds(*this);
    const zlRunGuard inProgress(true);
    zlWriteFailureBox failures(kVerificationTitle, kVerificationEnded + zlQuotedName(folder));
    auto bar = std::make_unique<zlProgressScope>();
    // Until a set's fasteners go in (they stay), the run changes nothing the project's files hold.
    std::optional<zlReportOnlyAction> reportsOnly;
    reportsOnly.emplace();
    zlInitialGapsKeeper keeper(*this);

    const QString out = testFolderOf(*this);
    RunReports reports(*this, out);
    if (!reports.start(*this, folder))
        return false;

    const int n = samples.size();
    // What the samples computed and the sets done so far wrote, for the words of a Stop.
    RunWords& words = reports.words;
    const zlRunWritten written([&] { return writtenBefore(reports.info, reports.table, words); });
    for (int r = 0; r < reports.runs; ++r) {
        if (r > 0) {
            reportsOnly.reset();
            zlInstallSlaveSet(reports.sets, r - 1, *this);
            host->rebuildTree(zlTREE_FASTENER);
            if (glWidget)
                glWidget->repaintView();
            // Each set shows its own bar.
            bar = std::make_unique<zlProgressScope>();
        }
        // Each set's lines and files describe that set alone.
        SetRecords records(*this, folder, cloud, allKinds, withHoles);
        bar->set(0);
        for (int j = 0; j < n; ++j) {
            const int done = r * n + j;
            if (!zlRunNextSample(QStringLiteral("Verify arrangement"), done, reports.runs * n, written))
                return false;
            QString why;
            if (!zlReadCloudSample(*this, folder, samples.at(j), why)) {
                tellStopped(zlCloudStopText(samples.at(j), done, reports.runs * n, false, why),
                            written.words());
                return false;
            }
            // A sample whose computation failed would count the previous one's gaps.
            zlTakeSolveFailure();
            const bool computed =
                textureMode == zlTEXTURE_RAINBOW ? host->calculate() : netSet && netSet->computeAndSave();
            if (!computed) {
                tellStopped(
                    zlCloudStopText(samples.at(j), done, reports.runs * n, true, zlTakeSolveFailure()),
                    written.words());
                return false;
            }
            records.all.addSample();
            for (zlSlotStatistics& group : records.groups)
                group.addSample();
            records.results.addSample(records.all.gaps);
            records.nodes.addSample();
            words.infoLines += records.all.writeSampleLine(reports.info, samples.at(j)) ? 1 : 0;
            bar->set(256 * (j + 1) / n);
        }
        bar->stop();
        bool tabled = zlWriteTextFile(numFastLine(fixtureCount()), reports.table, false);
        tabled = records.all.writeTableLines(reports.table) && tabled;
        for (const zlSlotStatistics& group : records.groups)
            tabled = (group.isEmpty() || group.writeTableLines(reports.table)) && tabled;
        words.setTables += tabled ? 1 : 0;
        records.nodes.writeFiles();
        words.resultsWritten = records.results.write(*this);
        ++words.setsDone;
        words.nodeRecords = QDir::cleanPath(records.nodes.folder);
    }
    return true;
}

bool zlNetScene::verifyGapArrange(const QString& folder)
{
    zlHost* host = zlCurrentHost();
    if (zlGapSampleFiles(ownFileTarget(folder), zlSAMPLES_ANY_ENTRY).isEmpty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Choose folder"),
                      QStringLiteral("Cannot  read gap from folder:\r\n") + zlQuotedName(folder));
        return false;
    }
    const zlRunGuard inProgress(true);
    // The stage and the gaps come back: the run writes its reports only.
    const zlReportOnlyAction reportsOnly;
    zlInitialGapsKeeper keeper(*this);
    zlWriteFailureBox failures(kVerificationTitle, kVerificationEnded + zlQuotedName(folder));
    zlProgressScope bar;
    zlVerifyResults results(folder);
    const int classes = gapClassBounds.size();
    QVector<int> gapCounters(classes + 1, 0);
    QVector<int> slipCounters(classes + 1, 0);
    zlCalcNet* net = netSet ? netSet->activeNet() : nullptr;

    const QString out = testFolderOf(*this);
    const zlChosenPath chosen = host->openFileName(QStringLiteral("Load fastenings"), out,
                                                   QStringLiteral("fixture format(*.slv);;All Files (*)"));
    const QString& fastenings = chosen.path();
    if (fastenings.isEmpty())
        return false;
    if (!fastenings.contains(QLatin1String(".slv"))) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("ERROR"), QStringLiteral("Wrong file format.\r"));
        return false;
    }
    QFile file;
    // The order the user chose, read by its name; only a regular file is opened.
    if (!zlOpenInputFile(file, chosen, QIODevice::ReadOnly, nullptr)) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("ERROR"),
                      QStringLiteral("Cannot open ") + zlQuotedName(fastenings));
        return false;
    }
    const QVector<int> order = leadingIntegers(file.readAll());
    for (int h : order)
        if (h < 0 || h >= holes.size()) {
            host->message(zlMESSAGE_WARNING, QStringLiteral("ERROR"),
                          QStringLiteral("Wrong hole numbers to insert FFE. Check zelt_qmz/testSLV.slv.\r"));
            return false;
        }
    const QStringList samples = zlGapSampleFiles(ownFileTarget(folder), zlSAMPLES_NO_FOLDER);
    if (zlNoSampleRead(samples, kVerificationTitle, folder))
        return false;

    // Every sample starts without fixtures and fills the listed holes outside the undo stack;
    // the stage found comes back on every way out, so that the stack and the commands on it
    // stay true to it.
    const zlStageKeeper stageBack(*this);
    RunReports reports(*this, out);
    // Every hole of the order takes its default fastener from the library: one it cannot take
    // refuses the run before anything is written, saying why.
    QVector<const zlFixtureTerm*> entries(order.size(), nullptr);
    const auto fastenersFound = [&] {
        for (int m = 0; m < order.size(); ++m) {
            const QString& name = hole(order.at(m))->defaultFastenerName();
            entries[m] = fastenerLibrary.findByName(name);
            if (entries.at(m))
                continue;
            const QString why =
                name.isEmpty()
                    ? QStringLiteral("hole %1 has no default fastener").arg(order.at(m))
                    : QStringLiteral("the default fastener %1 of hole %2 is not in the fastening library")
                          .arg(zlQuotedName(name), QString::number(order.at(m)));
            host->message(zlMESSAGE_WARNING, kVerificationTitle,
                          QStringLiteral("The verification is not run: ") + why +
                              QStringLiteral(". Nothing is written."));
            return false;
        }
        return true;
    };
    if (!reports.start(*this, folder, false, fastenersFound))
        return false;

    const int n = samples.size();
    QVector<float> gaps;
    QVector<float> slips;
    QVector<int> counts;
    RunWords& words = reports.words;
    const zlRunWritten written([&] { return writtenBefore(reports.info, reports.table, words); });
    for (int i = 0; i < n; ++i) {
        if (!zlRunNextSample(QStringLiteral("Verify arrangement in FFE order"), i, n, written))
            return false;
        zlRemoveFixturesOutsideStack(*this);
        QString why;
        if (!zlReadCloudSample(*this, folder, samples.at(i), why)) {
            tellStopped(zlCloudStopText(samples.at(i), i, n, false, why), written.words());
            return false;
        }
        zlTakeSolveFailure();
        for (int m = 0; m < order.size(); ++m) {
            const int h = order.at(m);
            installFixtureInHole(*entries.at(m), h);
            if (m + 1 < order.size()) {
                host->calculate();
                setCalculationNeeded(true, false);
            }
        }
        if (!netSet || !netSet->computeAndSave()) {
            tellStopped(zlCloudStopText(samples.at(i), i, n, true, zlTakeSolveFailure()), written.words());
            return false;
        }
        host->calculate();

        gaps.clear();
        slips.clear();
        if (net && problem3D)
            net->collectGapsAndTangentialDisplacements(gaps, slips);
        else if (net)
            net->collectGaps(gaps, -1);
        results.addSample(gaps);
        gapHistogram(gaps, counts, 0.2f);
        for (int k = 0; k < counts.size() && k <= classes; ++k)
            gapCounters[k] += counts.at(k);
        if (problem3D) {
            QVector<int> slipCounts;
            gapHistogram(slips, slipCounts, 0.2f);
            for (int k = 0; k < slipCounts.size() && k <= classes; ++k)
                slipCounters[k] += slipCounts.at(k);
        }
        words.infoLines +=
            zlAppendHistogramLine(counts, samples.at(i), reports.info, QStringLiteral("0")) ? 1 : 0;
        bar.set(256 * (i + 1) / n);
    }
    bar.stop();
    zlWriteTextFile(numFastLine(fixtureCount()), reports.table, false);

    // Cumulative shares over the classes up to each bound, each followed by three blanks.
    auto shares = [classes](const QVector<int>& counters) {
        int total = 0;
        for (int c : counters)
            total += c;
        QString line;
        float running = 0.0f;
        for (int k = 0; k < classes; ++k) {
            running += static_cast<float>(counters.at(k)) * 100.0f;
            line += QString::number(static_cast<double>(running / static_cast<float>(total)), 'f', 2) +
                    QStringLiteral("   ");
        }
        return line + kEol;
    };
    zlWriteTextFile(shares(gapCounters), reports.table, false);
    if (problem3D)
        zlWriteTextFile(QStringLiteral("TangGaps  ") + shares(slipCounters), reports.table, false);
    results.write(*this);
    return true;
}

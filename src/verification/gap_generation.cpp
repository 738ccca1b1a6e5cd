// The random gap generator's operations on a slot: generation, series, verification series and
// the modulation of existing clouds.
#include "verification/gap_generation.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/file_safe_name.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/random.h"
#include "foundation/reading/input_files.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "verification/random_gap_field.h"
#include "verification/sample_cloud.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <optional>

namespace
{

const char* const kListFilter = "Txt files ( *.txt);;All Files (*)";

// Every occurrence of a replaced by b in one left-to-right pass.
QString replaced(QString text, const char* a, const char* b)
{
    return text.replace(QLatin1String(a), QLatin1String(b));
}

const zlCalcNet* activeNetOf(const zlNetScene& scene)
{
    return scene.netSet ? scene.netSet->activeNet() : nullptr;
}

// Seeds the generator from the clock, asks for a parameter list file and reads it; false when no
// file is chosen or it cannot be read.
bool askParameterList(const char* caption, bool splitAtCarriageReturn, zlGapParameterList& list)
{
    zlSeedRandom();
    const zlChosenPath chosen =
        zlCurrentHost()->openFileName(QLatin1String(caption), zlGapTestFolder(), QLatin1String(kListFilter));
    const QString& path = chosen.path();
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    QString why;
    // The list is the file the user chose, read by its name as a text input: only a regular file,
    // never a pipe waited on, within the bounds, no zero byte.
    if (!zlReadTextInput(chosen, &bytes, &why)) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QLatin1String(caption),
                                 QStringLiteral("Cannot read ") + zlQuotedName(path) + QStringLiteral(": ") +
                                     why);
        return false;
    }
    list = zlReadGapParameterList(path, bytes, splitAtCarriageReturn);
    if (!list.why.isEmpty()) {
        zlCurrentHost()->message(
            zlMESSAGE_WARNING, QLatin1String(caption),
            QStringLiteral("Cannot read %1: %2. Nothing is generated.").arg(zlQuotedName(path), list.why));
        return false;
    }
    if (list.runs.isEmpty() && list.refusedRuns == 0) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QLatin1String(caption),
                                 QStringLiteral("No run read from ") + zlQuotedName(path));
        return false;
    }
    if (list.refusedRuns > 0) {
        zlCurrentHost()->message(
            zlMESSAGE_WARNING, QLatin1String(caption),
            QStringLiteral("The list asks for %1 runs; at most %2 are allowed. Nothing is "
                           "generated.")
                .arg(list.refusedRuns)
                .arg(zlMostGapRuns));
        return false;
    }
    return true;
}

// Puts the field on the slot: each slot pair's initial gap := f[j] (+ base[j] when given).
void applyField(zlNetScene& scene, const QVector<zlGapSlotNode>& nodes, const QVector<float>& f,
                const QVector<float>* base)
{
    for (int j = 0; j < nodes.size() && j < f.size(); ++j) {
        zlComplexNode record = scene.subAreaRecord(nodes.at(j).complexNode);
        const int p = nodes.at(j).pair;
        if (p < 0 || p >= record.pairs.size())
            continue;
        record.pairs[p].initialGap = base ? f.at(j) + base->at(j) : f.at(j);
        scene.setSubAreaRecord(nodes.at(j).complexNode, record);
    }
}

// The cloud folder asked for with the main window's folder dialog.
zlChosenPath chooseCloudFolder()
{
    return zlChooseInitialGapFolder();
}

// The cloud the user chose for a modulation, held for the run: through the project's folder where
// it lies there (a link at its name is no folder of the project's), by its name elsewhere. Null
// after a box that says so where no folder can be held.
std::shared_ptr<zlProjectFolder> holdChosenCloud(const zlNetScene& scene, const zlChosenPath& chosen)
{
    const QString& source = chosen.path();
    std::shared_ptr<zlProjectFolder> cloud = zlHoldFolder(scene.chosenTarget(chosen));
    if (!cloud)
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Modulate gaps"),
                                 QStringLiteral("Cannot read gap from folder:\r\n") + zlQuotedName(source));
    return cloud;
}

// What a generation wrote into a cloud folder before Stop or a sample ended it: the samples
// written (those that could not be written are named in a box of their own).
QString samplesWritten(int count, const QString& folder)
{
    const QString in = zlShownPath(folder);
    if (count == 0)
        return QStringLiteral("No gap sample is written in %1.").arg(in);
    if (count == 1)
        return QStringLiteral("The gap sample written before it is in %1.").arg(in);
    return QStringLiteral("The %1 gap samples written before it are in %2.").arg(count).arg(in);
}

// How a modulation ends: the samples it could not write are named, and a sample that ended it
// (stop, the words of zlCloudStopText) is said with what the modulation wrote before it. True for
// a modulation that went over every sample.
bool endModulation(int unwritten, const zlWriteFailures& failures, const QString& stop, bool interrupted,
                   const zlRunWritten& written)
{
    zlReportUnwrittenSamples(unwritten, failures);
    if (!stop.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Modulate gaps"),
                                 QStringLiteral("The cloud is not modulated whole: ") + stop +
                                     QStringLiteral("\r\n") + written.words());
    return stop.isEmpty() && !interrupted;
}

} // namespace

int zlGapProgressValue(int i, int n)
{
    return n > 0 ? static_cast<int>(256u * static_cast<unsigned>(i) / static_cast<unsigned>(n)) : 0;
}

QString zlGapTestFolder()
{
    return zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST/");
}

bool zlWriteGeneratedSample(zlNetScene& scene, const zlCloudFolder& cloud, const QString& sample,
                            const QString& textBase)
{
    if (!cloud.made())
        return false;
    const zlProjectFile file = cloud.file(sample);
    const bool written = scene.saveRandomGapToBinFile(file, true);
    if (!written)
        zlProgramLog().writeLine(QStringLiteral("Generate: gap sample ") + zlQuotedName(file.path()) +
                                 QStringLiteral(" could not be written"));
    if (const zlCalcNet* net = activeNetOf(scene))
        net->writeGapNetFile(cloud.file(textBase), true, false);
    return written;
}

void zlCalculateChangedGaps(zlNetScene& scene)
{
    scene.setCalculationNeeded(true);
    zlCurrentHost()->calculate();
}

void zlReportUnwrittenSamples(int count, const zlWriteFailures& failures)
{
    if (count > 0 || !failures.isEmpty())
        zlCurrentHost()->message(
            zlMESSAGE_WARNING, QStringLiteral("Generate"),
            failures.appendedTo(
                count > 0 ? QString::number(count) + QStringLiteral(" gap samples could not be written")
                          : QStringLiteral("Text copies of gap samples could not be written")));
}

bool zlCollectGapPoints(const zlNetScene& scene, const zlGapGeneratorParams& params, zlGapFieldPoints& out)
{
    out = zlGapFieldPoints();
    const zlCalcNet* net = activeNetOf(scene);
    if (!net)
        return false;
    const int u = params.upPart;
    const int l = params.lowPart;
    const int m = u < l ? u : l;
    for (int index : net->complexNodeIndices()) {
        const zlComplexNode record = scene.subAreaRecord(index);
        const int pair = record.pairIndex(u, l);
        if (pair < 0)
            continue;
        for (int n : record.nodeIndices) {
            const zlNetNode& node = scene.node(n);
            if (node.partIndex != m)
                continue;
            out.nodes.append({index, pair});
            out.points.append(node.position);
            out.gaps.append(record.pairs.at(pair).initialGap);
            break;
        }
    }
    if (out.points.isEmpty())
        return false;
    for (zlV3d& p : out.points) {
        if (params.axes == zlGAP_AXES_XZ)
            p = zlV3d(p.x, p.z, p.y);
        else if (params.axes == zlGAP_AXES_YZ)
            p = zlV3d(p.y, p.z, p.x);
    }
    const float a1 = static_cast<float>(params.angle1 * 3.1415927410125732 / 180.0);
    const float a2 = static_cast<float>(params.angle2 * 3.1415927410125732 / 180.0);
    if (std::fabs(a1) > 1e-5f) {
        const float t = std::tan(a1);
        for (zlV3d& p : out.points)
            p.x = p.x + p.y * t;
    }
    if (std::fabs(a2) > 1e-5f) {
        const float t = std::tan(a2);
        for (zlV3d& p : out.points)
            p.y = p.y + p.x * t;
    }
    return true;
}

QString zlShortNumber(float x)
{
    return QString::number(static_cast<double>(x), 'g', 6);
}

QString zlRandomGapCloudName(const QString& upName, const QString& lowName,
                             const zlGapGeneratorParams& params, int termCount)
{
    // The trailing zeros go from the numbers alone: part names such as Part10 and Part1 stay
    // apart.
    QString numbers = QStringLiteral("_g=") + QString::number(params.amplitude, 'f', 2) +
                      QStringLiteral("_a=") + QString::number(params.alpha, 'f', 5);
    if (!params.isotropic)
        numbers += QStringLiteral("_b=") + QString::number(params.beta, 'f', 5);
    numbers += QLatin1Char('_');
    numbers = replaced(replaced(numbers, "0_", "_"), "0_", "_");
    QString name = QStringLiteral("randGap_") + zlFileSafeName(upName) + QLatin1Char('_') +
                   zlFileSafeName(lowName) + numbers + QStringLiteral("n = ") +
                   QString::number(params.numTests);
    if (termCount != 200)
        name += QStringLiteral("_niter=") + QString::number(termCount);
    if (params.addToInitial)
        name += QStringLiteral("_mod");
    return name;
}

zlCloudFolder zlMakeNewCloudFolder(const std::shared_ptr<zlProjectFolder>& in, const QString& base, int seed,
                                   const QString& title)
{
    zlCloudFolder cloud;
    cloud.in = in;
    if (!in) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, title,
                                 QStringLiteral("There is no folder to write the gap samples in"));
        return cloud;
    }
    // The folders above the cloud are the program's own ("gaps_TEST"): real folders, never a link.
    QStringList moved;
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    zlWriteFailures failures;
    if (slash > 0 && !zlMakeOwnFolder(*in, base.left(slash), moved)) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, title,
                                 failures.appendedTo(QStringLiteral("The gap samples are not written")));
        return cloud;
    }
    if (!moved.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, moved.join(QLatin1Char('\n')));
    // The first free name, made through the folder: an older cloud, or anything standing at a name,
    // is never written into.
    QString name = base;
    int error = 0;
    for (int k = 2; k < 10000; ++k) {
        if (in->makeFolder(name, 0777)) {
            cloud.name = name;
            break;
        }
        error = errno;
        if (error != EEXIST)
            break;
        name = base + QLatin1Char('_') + QString::number(k);
    }
    if (cloud.name.isEmpty()) {
        zlCurrentHost()->message(
            zlMESSAGE_WARNING, title,
            QStringLiteral("The folder %1 cannot be made: %2")
                .arg(QDir::toNativeSeparators(in->path() + QLatin1Char('/') + name), zlSystemReason(error)));
        return cloud;
    }
    if (seed >= 0)
        zlWriteTextFile(QStringLiteral("seed = ") + QString::number(seed) + QStringLiteral("\r\n"),
                        cloud.file(QStringLiteral("seed.txt")), true);
    return cloud;
}

QString zlVerifySeriesFolderName(float g, float a, int numTests)
{
    const float q = static_cast<float>(numTests) / 100.0f;
    QString name = QStringLiteral("randGap_al=") + QString::number(a, 'f', 5) + QStringLiteral("_g=") +
                   QString::number(g, 'f', 2) + QStringLiteral("_n=") + zlShortNumber(q);
    name = replaced(name, "00_", "0_");
    name = replaced(name, ".", ",");
    name = replaced(name, ",0_", "_");
    return replaced(name, "0_", "_");
}

zlGapParameterList zlReadGapParameterList(const QString& fileName, const QByteArray& bytes,
                                          bool splitAtCarriageReturn)
{
    zlGapParameterList list;
    zlTextFields fields(fileName, bytes);
    const QRegularExpression separators(QStringLiteral("[= ;,\t]"));
    QVector<float> amplitudes, alphas;
    bool grid = false;
    // Lines end at LF only unless CR is asked for too: a CR then stays in its line, where the
    // numbers' conversion takes it for a blank.
    QVector<zlTextLine> lines;
    if (splitAtCarriageReturn) {
        lines = fields.lines(true);
    } else {
        qint64 number = 1;
        int start = 0;
        for (int k = 0; k <= bytes.size(); ++k) {
            if (k < bytes.size() && bytes.at(k) != '\n')
                continue;
            if (k > start)
                lines.append({start, k - start, number});
            ++number;
            start = k + 1;
        }
    }
    // A word where a number stands is passed over (a label); a number that is none, or not
    // finite, refuses the list.
    auto number = [&fields](const QString& token, qint64 line, const char* field, float& v) {
        return fields.toFloatOrWord(token, line, field, v);
    };
    // A last line without its line end is whole: a pair cut before its alpha is refused below
    // wherever it stands, and a cut inside the last number cannot be told.
    for (const zlTextLine& at : lines) {
        const QString line = QString::fromLatin1(bytes.constData() + at.start, at.length);
        const QStringList tokens = line.split(separators, Qt::SkipEmptyParts);
        if (tokens.isEmpty())
            continue;
        auto numbersAfterFirst = [&](QVector<float>& values, const char* field) {
            values.clear();
            for (int t = 1; t < tokens.size(); ++t) {
                float v = 0.0f;
                const zlFieldRead read = number(tokens.at(t), at.number, field, v);
                if (read == zlFieldRead::refused)
                    return false;
                if (read == zlFieldRead::number)
                    values.append(v);
            }
            return true;
        };
        if (line.contains(QLatin1String("numTest"))) {
            // A word there is passed over; a number that is none refuses the list.
            zlTextFields trial{QString(), QByteArray()};
            float word = 0.0f;
            int k = 0;
            if (tokens.size() > 1 && trial.toFloatOrWord(tokens.at(1), 0, "", word) != zlFieldRead::word) {
                if (!fields.toInt(tokens.at(1), at.number, "numTest", k, 0))
                    break;
                list.numTests = k;
            }
        } else if (line.contains(QLatin1String("alpha"))) {
            grid = true;
            if (!numbersAfterFirst(alphas, "alpha"))
                break;
        } else if (line.contains(QLatin1Char('G'))) {
            grid = true;
            if (!numbersAfterFirst(amplitudes, "G"))
                break;
        } else {
            grid = false;
            // A pair: both numbers, or a line of words (a header) that adds nothing. One number
            // alone or beside a word would shift every later pair: refused.
            float g = 0.0f;
            float a = 0.0f;
            const zlFieldRead first = number(tokens.at(0), at.number, "G", g);
            if (first == zlFieldRead::refused)
                break;
            if (first == zlFieldRead::word)
                continue;
            if (tokens.size() < 2) {
                fields.refuseLine(at.number,
                                  QStringLiteral("its pair holds no alpha after G %1").arg(tokens.at(0)));
                break;
            }
            const zlFieldRead second = number(tokens.at(1), at.number, "alpha", a);
            if (second == zlFieldRead::word)
                (void)fields.toFloat(tokens.at(1), at.number, "alpha", a);
            if (second != zlFieldRead::number)
                break;
            amplitudes.append(g);
            alphas.append(a);
        }
    }
    list.why = fields.why();
    if (!list.why.isEmpty())
        return list;
    if (grid) {
        const qint64 asked = static_cast<qint64>(amplitudes.size()) * alphas.size();
        if (asked > zlMostGapRuns) {
            list.refusedRuns = asked;
            return list;
        }
        list.runs.reserve(static_cast<int>(asked));
        for (float g : amplitudes)
            for (float a : alphas)
                list.runs.append(qMakePair(g, a));
    } else {
        const int n = qMin(amplitudes.size(), alphas.size());
        for (int i = 0; i < n; ++i)
            list.runs.append(qMakePair(amplitudes.at(i), alphas.at(i)));
    }
    return list;
}

bool zlGenerateGaps(zlNetScene& scene, const zlGapGeneratorParams& params, QString* cloudFolder)
{
    const int seed = zlSeedRandom();
    const int n = params.numTests;
    const int termCount = static_cast<int>(scene.randomTermCount);
    zlCloudFolder folder;
    if (params.cloud) {
        folder =
            zlMakeNewCloudFolder(scene.ownFilesFolder(),
                                 QStringLiteral("gaps_TEST/") +
                                     zlRandomGapCloudName(scene.partName(params.upPart),
                                                          scene.partName(params.lowPart), params, termCount),
                                 seed, QStringLiteral("Generate"));
        if (!folder.made())
            return false;
    }
    if (cloudFolder)
        *cloudFolder = folder.path();
    zlGapFieldPoints field;
    if (!zlCollectGapPoints(scene, params, field))
        return false;
    const zlRunGuard inProgress(true);
    // A cloud puts the gaps back and only writes its samples; without one the field stays.
    std::optional<zlReportOnlyAction> reportsOnly;
    if (params.cloud)
        reportsOnly.emplace();
    zlProgressScope progress;
    zlWriteFailures failures;
    int unwritten = 0;
    bool stopped = false;
    QVector<float> f;
    int done = 0;
    const zlRunWritten written([&] { return samplesWritten(done, folder.path()); });
    for (int i = 0; i < n; ++i) {
        // A cloud is a run over samples that Stop ends between two of them.
        if (params.cloud && !zlRunNextSample(QStringLiteral("Generate gaps"), i, n, written)) {
            stopped = true;
            break;
        }
        progress.set(zlGapProgressValue(i, n));
        zlRandomGapField(field.points, params.alpha, params.beta, params.amplitude, f);
        applyField(scene, field.nodes, f, params.addToInitial ? &field.gaps : nullptr);
        if (params.cloud &&
            !zlWriteGeneratedSample(scene, folder,
                                    QStringLiteral("testGap_") + QString::number(i) + QStringLiteral(".bin"),
                                    QStringLiteral("txtgap") + QString::number(i)))
            ++unwritten;
        else if (params.cloud)
            ++done;
    }
    if (params.cloud)
        applyField(scene, field.nodes, field.gaps, nullptr);
    else
        zlCalculateChangedGaps(scene);
    progress.stop();
    zlReportUnwrittenSamples(unwritten, failures);
    return !stopped;
}

bool zlGenerateGapSeries(zlNetScene& scene, zlGapGeneratorParams& params)
{
    zlGapParameterList list;
    if (!askParameterList("Open file with list of (G, Alpha) values", false, list))
        return false;
    const zlRunGuard inProgress(true);
    for (const QPair<float, float>& run : list.runs) {
        params.alpha = run.second;
        params.amplitude = run.first;
        if (params.isotropic)
            params.beta = run.second;
        if (!zlGenerateGaps(scene, params))
            return false;
    }
    return true;
}

bool zlVerifyGapSeries(zlNetScene& scene)
{
    zlGapParameterList list;
    if (!askParameterList("Open File with Gaps for Stg Points...", true, list))
        return false;
    const zlRunGuard inProgress(true);
    for (const QPair<float, float>& run : list.runs) {
        const QString folder =
            zlGapTestFolder() + zlVerifySeriesFolderName(run.first, run.second, list.numTests);
        // The series' folders lie in the project's "gaps_TEST": one is there when a real folder
        // stands at its name, reached through the project's folder (a link there is none).
        const std::optional<zlFileTarget> series = scene.fileToWrite(folder);
        if (!series || !zlHoldFolder(*series))
            continue;
        if (!scene.verifyGapBounds() || !scene.verifyOwnArrangementFolder(folder, false))
            return false;
    }
    return true;
}

bool zlModulateExistingGaps(zlNetScene& scene, const zlGapGeneratorParams& params)
{
    zlHost* host = zlCurrentHost();
    const zlChosenPath chosen = chooseCloudFolder();
    const QString& source = chosen.path();
    if (source.isEmpty())
        return false;
    float alpha = params.alpha;
    float beta = params.beta;
    float amplitude = params.amplitude;
    QString part;
    if (host->question(QStringLiteral("Modulate existing gaps"),
                       QStringLiteral("Do you want to modulate gaps with current parameters?"), true)) {
        part = QStringLiteral("G=") + zlShortNumber(amplitude) + QStringLiteral(" a=") + zlShortNumber(alpha);
        if (alpha != beta)
            part += QStringLiteral(" b=") + zlShortNumber(beta);
    } else {
        bool ok = false;
        const float tolerance = static_cast<float>(host->getDouble(
            QStringLiteral("Tolarance data"),
            QStringLiteral("The alpha value is 0.02 means approximately two pick for 100 mm.\r\n"
                           "Enter full tolerance value for profile of a line:"),
            0.25, 0.0, 10.0, 2, &ok));
        if (!ok)
            return false;
        amplitude = tolerance * 0.5f;
        alpha = beta = 0.02f;
        part = QStringLiteral("G=") + zlShortNumber(amplitude) + QStringLiteral("(Tol=") +
               zlShortNumber(tolerance) + QStringLiteral("),a=") + zlShortNumber(0.02f);
    }
    // The modulated cloud goes into the cloud chosen, held once: listed, and its sample files
    // written, through that folder.
    const std::shared_ptr<zlProjectFolder> cloud = holdChosenCloud(scene, chosen);
    if (!cloud)
        return false;
    const QStringList samples = zlGapSampleFiles(cloud->file(QString()), zlSAMPLES_NO_FOLDER);
    if (zlNoSampleRead(samples, QStringLiteral("Modulate gaps"), source))
        return false;
    const zlCloudFolder out = zlMakeNewCloudFolder(
        cloud,
        QStringLiteral("Mod ") + zlFileSafeName(scene.partName(params.upPart)) + QLatin1Char('_') +
            zlFileSafeName(scene.partName(params.lowPart)) + QStringLiteral(", ") + part,
        -1, QStringLiteral("Modulate gaps"));
    if (!out.made())
        return false;
    const int n = samples.size();
    const zlRunGuard inProgress(true);
    // The gaps come back; the run writes the modulated cloud only.
    const zlReportOnlyAction reportsOnly;
    zlInitialGapsKeeper keeper(scene);
    zlProgressScope progress;
    zlGapFieldPoints field;
    if (!zlCollectGapPoints(scene, params, field))
        return false;
    zlWriteFailures failures;
    int unwritten = 0;
    QVector<float> f;
    int done = 0;
    const zlRunWritten written([&] { return samplesWritten(done, out.path()); });
    QString stop;
    bool interrupted = false;
    for (int i = 0; i < n; ++i) {
        progress.set(zlGapProgressValue(i, n));
        if (!zlRunNextSample(QStringLiteral("Modulate gaps"), i, n, written)) {
            interrupted = true;
            break;
        }
        QString why;
        if (!zlReadCloudSample(scene, source, samples.at(i), why)) {
            stop = zlCloudStopText(samples.at(i), i, n, false, why);
            break;
        }
        zlRandomGapField(field.points, alpha, beta, amplitude, f);
        QVector<float> read(field.nodes.size());
        for (int j = 0; j < field.nodes.size(); ++j)
            read[j] = scene.subAreaRecord(field.nodes.at(j).complexNode)
                          .pairs.at(field.nodes.at(j).pair)
                          .initialGap;
        applyField(scene, field.nodes, f, &read);
        QString stem = samples.at(i);
        stem.remove(QStringLiteral(".bin"));
        if (!zlWriteGeneratedSample(scene, out, samples.at(i), QStringLiteral("txt") + stem))
            ++unwritten;
        else
            ++done;
    }
    progress.stop();
    return endModulation(unwritten, failures, stop, interrupted, written);
}

bool zlModulateWithDiffAlpha(zlNetScene& scene, const zlGapGeneratorParams& params)
{
    zlHost* host = zlCurrentHost();
    const zlChosenPath chosen = chooseCloudFolder();
    const QString& source = chosen.path();
    if (source.isEmpty())
        return false;
    const QString title = QStringLiteral("Modualtion parameters");
    const char* labels[] = {"G:", "Min alpha:", "Max alpha:", "Step between min and max alpha:"};
    const double shown[] = {0.15, 0.01, 0.05, 0.01};
    float values[4];
    for (int v = 0; v < 4; ++v) {
        bool ok = false;
        values[v] =
            static_cast<float>(host->getDouble(title, QLatin1String(labels[v]), shown[v], 0.0, 10.0, 2, &ok));
        if (!ok)
            return false;
    }
    const float amplitude = values[0];
    const float step = values[3];
    if (!(step > 0.0f))
        return false;
    QVector<float> alphas;
    for (float a = values[1]; values[2] > a; a += step)
        alphas.append(a);
    if (alphas.isEmpty())
        return true;

    // The field points: per complex node of the active net the node at the upper part's position;
    // complex nodes without that node, that pair or a first pair keep their gaps.
    const int u = params.upPart;
    QVector<zlGapSlotNode> nodes;
    QVector<zlV3d> points;
    if (const zlCalcNet* net = activeNetOf(scene)) {
        for (int index : net->complexNodeIndices()) {
            const zlComplexNode record = scene.subAreaRecord(index);
            const int node = record.nodeAt(u);
            if (node < 0 || u >= record.pairs.size())
                continue;
            nodes.append({index, u});
            points.append(scene.node(node).position);
        }
    }
    // The cloud chosen, held once: listed, and every pass's folder made and written, through it.
    const std::shared_ptr<zlProjectFolder> cloud = holdChosenCloud(scene, chosen);
    if (!cloud)
        return false;
    const QStringList samples = zlGapSampleFiles(cloud->file(QString()), zlSAMPLES_NO_FOLDER);
    if (zlNoSampleRead(samples, QStringLiteral("Modulate gaps"), source))
        return false;
    const int n = samples.size();
    const zlRunGuard inProgress(true);
    // The gaps come back; the run writes the modulated cloud only.
    const zlReportOnlyAction reportsOnly;
    zlInitialGapsKeeper keeper(scene);
    zlWriteFailures failures;
    int unwritten = 0;
    QVector<float> f;
    // The folders of the passes done, and the samples of the pass under way in its folder.
    QStringList passesDone;
    QString current;
    int done = 0;
    const zlRunWritten written([&] {
        QStringList lines;
        for (const QString& folder : qAsConst(passesDone))
            lines.append(
                QStringLiteral("The gap samples of a pass done are in %1.").arg(zlShownPath(folder)));
        if (!current.isEmpty())
            lines.append(samplesWritten(done, current));
        return lines.join(QStringLiteral("\r\n"));
    });
    QString stop;
    bool interrupted = false;
    bool folderMade = true;
    for (int r = 0; r < alphas.size() && stop.isEmpty() && !interrupted; ++r) {
        const zlCloudFolder out = zlMakeNewCloudFolder(
            cloud,
            QStringLiteral("Mod G=") + zlShortNumber(amplitude) + QStringLiteral(",a from ") +
                zlShortNumber(alphas.at(0)) + QStringLiteral(" to ") + zlShortNumber(alphas.at(r)),
            -1, QStringLiteral("Modulate gaps"));
        if (!out.made()) {
            folderMade = false;
            break;
        }
        current = out.path();
        done = 0;
        zlProgressScope progress;
        int alphaIndex = 0;
        for (int i = 0; i < n; ++i) {
            progress.set(zlGapProgressValue(i, n));
            const int total = int(alphas.size()) * n;
            if (!zlRunNextSample(QStringLiteral("Modulate gaps"), r * n + i, total, written)) {
                interrupted = true;
                break;
            }
            QString why;
            if (!zlReadCloudSample(scene, source, samples.at(i), why)) {
                stop = zlCloudStopText(samples.at(i), r * n + i, total, false, why);
                break;
            }
            const float alpha = alphas.at(alphaIndex);
            alphaIndex = alphaIndex == r ? 0 : alphaIndex + 1;
            zlRandomGapField(points, alpha, alpha, amplitude, f);
            QVector<float> first(nodes.size());
            for (int j = 0; j < nodes.size(); ++j)
                first[j] = scene.subAreaRecord(nodes.at(j).complexNode).pairs.at(0).initialGap;
            applyField(scene, nodes, f, &first);
            if (!zlWriteGeneratedSample(scene, out, samples.at(i), QStringLiteral("tmp_") + samples.at(i)))
                ++unwritten;
            else
                ++done;
        }
        if (stop.isEmpty() && !interrupted) {
            passesDone.append(current);
            current.clear();
        }
    }
    return endModulation(unwritten, failures, stop, interrupted, written) && folderMade;
}

// The arrangement by probability for one group of fasteners: the estimate over the gap samples,
// the density of the critical positions, the choice of the next hole and the step.
#include "arrange/arrange_by_probability.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "verification/sample_cloud.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace
{

// Six significant digits hide the noise of widening a float: 0.3f becomes 0.300000012 as a double
// and is written as 0.3.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// An empty result means that there is no project folder; logPath() passes it on, and
// appendProbabilityLog then writes nothing.
QString gapsFolder()
{
    const QString project = zlCurrentHost()->projectFolder();
    return project.isEmpty() ? QString() : project + QStringLiteral("/gaps_TEST");
}

const QString kVerificationName = QStringLiteral("Arrange_by_probability_Verification.txt");

// Appends the text to the file of that name in the project's "gaps_TEST", the run's own folder,
// reached through the project's folder; nothing without one.
void appendToOwnFile(const zlNetScene& scene, const QString& name, const QString& text)
{
    if (const std::shared_ptr<zlProjectFolder> held = scene.ownFilesFolder())
        zlWriteTextFile(text, held->file(QStringLiteral("gaps_TEST/") + name), false);
}

float kernel(float t)
{
    return t <= 1.0f ? 0.75f * (1.0f - t * t) : 0.0f;
}

bool holdsPart(const zlHoleTerm& hole, int part)
{
    return hole.partIndices.contains(part);
}

} // namespace

float positionDensity(const zlV3d& p, const QVector<zlV3d>& positions, float factor)
{
    const int n = positions.size();
    // Must come before first() is called, which needs a non-empty list.
    if (n == 0)
        return 0.0f;
    float minX = positions.first().x, maxX = minX;
    float minY = positions.first().y, maxY = minY;
    for (const zlV3d& q : positions) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    const float rx = maxX - minX;
    const float ry = maxY - minY;
    // One wide axis narrows both bandwidths. With 32 positions n^-0.2 is 0.5, so a spread of 12000
    // gives 12000 * 0.1 * 0.5 = 600, while a spread of 8000 at factor 0.2 gives 800.
    const float f = std::fabs(rx) > 10000.0f || std::fabs(ry) > 10000.0f ? 0.1f : factor;
    const double e = std::pow(static_cast<double>(n), -0.2);
    float hx = static_cast<float>(static_cast<double>(rx) * static_cast<double>(f) * e);
    float hy = static_cast<float>(static_cast<double>(ry) * static_cast<double>(f) * e);
    // A single position, or positions that all share one x, have a spread of 0, and the sum below
    // would divide by zero. The replacement does not depend on the spread: it is 1 for one
    // position and 0.5 for 32.
    if (hx < 0.001f)
        hx = static_cast<float>(e);
    if (hy < 0.001f)
        hy = static_cast<float>(e);
    float sum = 0.0f;
    for (const zlV3d& q : positions) {
        // Distances are measured in bandwidths, and a position adds to the sum only when it lies
        // within one bandwidth in x and in y. A point with no such position has density 0.
        const float u = std::fabs((p.x - q.x) / hx);
        const float v = std::fabs((p.y - q.y) / hy);
        sum += kernel(u) * kernel(v) / (hx * hy);
    }
    // The divisor is the same for every hole compared against one set of positions, so it scales
    // the densities without changing which hole wins.
    return sum / static_cast<float>(n);
}

// The empty path covers both a missing project folder and an unset log name, so the constructor
// has to set logFileName before its first call here.
void appendProbabilityLog(const zlArrangeByProbability& run, const QString& text)
{
    // The log lies in the program's own folder (made once by the run), appended to through the
    // project's folder.
    if (!run.scene || run.logPath().isEmpty())
        return;
    appendToOwnFile(*run.scene, run.logFileName, text + QStringLiteral("\r\n"));
}

zlArrangeByProbability::zlArrangeByProbability(zlNetScene* s, int count, const QString& folder, int part,
                                               float gap, float level, QProgressDialog* window)
{
    if (!s)
        return;
    scene = s;
    sampleCount = count;
    sampleFolder = folder;
    mainPart = part;
    requiredGap = gap;
    requiredProbability = level;
    progressWindow = window;
    logFileName = QStringLiteral("Arrange_by_probability_Out.txt");
    verificationFileName =
        zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST/") + kVerificationName;
    // The split is made once, by index into scene->holes. A hole that step() fills later stays in
    // candidateHoles until removeHole() takes it out, so nextHole() checks again whether it is
    // filled.
    for (int h = 0; h < scene->holes.size(); ++h)
        (scene->holes.at(h)->perforationStructure ? preinstalledHoles : candidateHoles).append(h);
    // The log and the verification table go into the program's own folder, made once for the run.
    scene->makeOwnFolder(QStringLiteral("gaps_TEST"), QStringLiteral("Arrange by probability"));

    appendProbabilityLog(*this,
                         QStringLiteral("\r\n") + QString(38, QLatin1Char('=')) + QStringLiteral("\r\n"));
    appendProbabilityLog(*this, QStringLiteral("NEW TEST BEGIN  ") +
                                    QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                                    QStringLiteral(" folder: ") + sampleFolder + QStringLiteral("\r\n"));
    appendProbabilityLog(*this, QStringLiteral("Number of preinstalled fasteners:") +
                                    QString::number(scene->fixtureCount()));

    // The table header lists the bounds, so it is written only after they were accepted. The log
    // headers are already out by then, even when the bounds are refused.
    boundsRead = scene->verifyGapBounds();
    if (!boundsRead)
        return;
    QString header = QStringLiteral("\r\nNEW TEST\r\nBoundGaps:  ");
    for (float b : qAsConst(scene->gapClassBounds))
        header += g6(static_cast<double>(b)) + QStringLiteral("      ");
    appendToOwnFile(*scene, kVerificationName, header + QStringLiteral("\r\n"));
}

QString zlArrangeByProbability::logPath() const
{
    const QString folder = gapsFolder();
    return folder.isEmpty() || logFileName.isEmpty() ? QString() : folder + QStringLiteral("/") + logFileName;
}

bool zlArrangeByProbability::cancelled() const
{
    return progressWindow && progressWindow->wasCanceled();
}

void zlArrangeByProbability::cancel()
{
    // Cancelling the window makes its wasCanceled() true, so a sample that ends the estimate also
    // shows there as a cancelled run.
    if (progressWindow)
        progressWindow->cancel();
}

// Solves the net once per sample and gathers two results side by side: counts over all contact
// points for the probability, and the worst hole of each sample for the choice of the next hole.
int zlArrangeByProbability::estimateProbability(float& probability)
{
    probability = 0.0f;
    if (!scene)
        return zlPROBABILITY_FAILED;
    zlHost* host = zlCurrentHost();
    const int classes = scene->gapClassBounds.size();
    // The slot past the last class counts towards the total but gets no column in the table, so
    // the last share of a line can stay below 100.
    QVector<int> counts(classes + 1, 0);
    QVector<int> totals(classes + 1, 0);
    int atMost = 0;
    // nextHole() reads these positions afterwards, so they must describe the latest estimate
    // alone.
    criticalPositions.clear();
    const zlCalcNet* net = scene->netSet ? scene->netSet->activeNet() : nullptr;

    const QStringList files =
        zlGapSampleFiles(scene->ownFileTarget(sampleFolder), zlSAMPLES_ARRANGEMENT_FILES);
    if (files.isEmpty()) {
        host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                      QStringLiteral("Cannot  read gaps from this folder"));
        return zlPROBABILITY_UNREADABLE;
    }
    QVector<float> gaps;
    stoppedBy.clear();
    // The count given to the constructor sets the number of samples, not the folder: files beyond
    // it are left out.
    for (int i = 0; i < sampleCount; ++i) {
        // A folder that lost files since the run began ends like an unreadable sample.
        if (i >= files.size()) {
            stoppedBy = QStringLiteral("the folder holds %1 of the %2 samples it held when the run began")
                            .arg(files.size())
                            .arg(sampleCount);
            cancel();
            return zlPROBABILITY_UNREADABLE;
        }
        const zlInputTarget file = scene->ownFileTarget(sampleFolder + QStringLiteral("/") + files.at(i));
        // A reason registered for another read is no reason of this one.
        zlSetErrorFileName(QString());
        const zlGapSample sample = scene->gapSampleList(file);
        if (sample.isEmpty()) {
            stoppedBy = zlCloudStopText(files.at(i), i, sampleCount, false, zlUnreadSampleReason(file));
            cancel();
            return zlPROBABILITY_UNREADABLE;
        }
        // The order matters: the sample's gaps go into the scene before the solve, and the hole
        // values are updated after it, because the search for the worst hole reads them.
        scene->setInitialGaps(sample);
        scene->setCalculationNeeded(true);
        // The result is dropped on purpose, so that a reason left by an earlier solve is not
        // reported for this sample.
        zlTakeSolveFailure();
        if (!scene->netSet || !scene->netSet->computeAndSave()) {
            stoppedBy = zlCloudStopText(files.at(i), i, sampleCount, true, zlTakeSolveFailure());
            return zlPROBABILITY_FAILED;
        }
        scene->updateHoleValues();

        gaps.clear();
        if (net)
            net->collectGaps(gaps, -1);
        atMost += scene->gapHistogram(gaps, counts, requiredGap);
        for (int k = 0; k < totals.size() && k < counts.size(); ++k)
            totals[k] += counts.at(k);

        // Each sample yields at most one position. A hole that is worst in several samples is
        // entered several times, and these repeats raise the density around it. Starting at 0
        // leaves out holes whose gap is 0 or less.
        const zlHoleTerm* worst = nullptr;
        float largest = 0.0f;
        for (const zlHoleTerm* h : qAsConst(scene->holes))
            if (holdsPart(*h, mainPart) && h->gap > largest) {
                largest = h->gap;
                worst = h;
            }
        if (worst && largest > requiredGap)
            criticalPositions.append(worst->pivotPosition);

        // Cancelling is noticed only after a sample is fully computed, and the estimate then ends
        // without a table line or a probability.
        if (cancelled())
            return zlPROBABILITY_CANCELLED;
    }

    int total = 0;
    for (int c : qAsConst(totals))
        total += c;
    // Both the table shares and the probability divide by this total.
    if (total == 0) {
        appendProbabilityLog(*this, QStringLiteral("No contact point has a gap of 0 or more in the samples"));
        return zlPROBABILITY_FAILED;
    }
    QString line = QString::number(scene->fixtureCount()) + QStringLiteral("     ");
    int running = 0;
    // The shares are cumulative. With two classes and totals of 6, 3 and 1, the line shows 60.00
    // and 90.00.
    for (int k = 0; k < classes; ++k) {
        running += totals.at(k);
        const float share = 100.0f * static_cast<float>(running) / static_cast<float>(total);
        line += QString::number(static_cast<double>(share), 'f', 2) + QStringLiteral("   ");
    }
    appendToOwnFile(*scene, kVerificationName, line + QStringLiteral("\r\n"));

    // With no critical position there is nothing to steer nextHole(), so the probability is set to
    // 1 even if contact points elsewhere exceed the required gap. step() then counts any level up
    // to 1 as reached.
    if (criticalPositions.isEmpty()) {
        appendProbabilityLog(
            *this, QStringLiteral("Test cannot find next slave position, all gaps in holes are less ") +
                       g6(static_cast<double>(requiredGap)));
        probability = 1.0f;
    } else {
        // All contact points of all samples weigh the same: 90 of 100 and 10 of 50 give 100 / 150
        // = 0.667, not the mean of the two shares, 0.55.
        probability = static_cast<float>(atMost) / static_cast<float>(total);
    }
    return zlPROBABILITY_DONE;
}

bool zlArrangeByProbability::nextHole(int& hole)
{
    hole = -1;
    // Densities are never negative, so starting below 0 lets a hole with density 0 win when no
    // candidate lies near a critical position.
    float best = -1.0f;
    bool qualified = false;
    for (int h : qAsConst(candidateHoles)) {
        const zlHoleTerm* term = scene ? scene->hole(h) : nullptr;
        if (!term || !holdsPart(*term, mainPart) || term->perforationStructure)
            continue;
        qualified = true;
        const float density = positionDensity(term->pivotPosition, criticalPositions, bandwidthFactor);
        if (density > best) {
            best = density;
            hole = h;
        }
    }
    if (hole >= 0)
        return true;
    appendProbabilityLog(*this, qualified ? QStringLiteral("Test cannot find max position\r\n")
                                          : QStringLiteral("No empty holes\r\n"));
    return false;
}

// Estimates first and installs afterwards, at most one fastener per call. The probability handed
// back therefore describes the arrangement before the new fastener, whose effect shows only in the
// next call.
int zlArrangeByProbability::step(float& probability, int& hole)
{
    if (!scene)
        return zlPROBABILITY_FAILED;
    appendProbabilityLog(
        *this, QStringLiteral("\r\n") + QDate::currentDate().toString(QStringLiteral("dd.MM.yy")) +
                   QStringLiteral("  ") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    const int code = estimateProbability(probability);
    if (code != zlPROBABILITY_DONE)
        return code;
    const float percent = probability * 100.0f;
    appendProbabilityLog(*this, QStringLiteral("Approximate probability that gap less than ") +
                                    g6(static_cast<double>(requiredGap)) + QStringLiteral(" mm is ") +
                                    g6(static_cast<double>(percent)) + QStringLiteral("%"));
    if (probability >= requiredProbability) {
        appendProbabilityLog(
            *this, QStringLiteral("\r\nArrangement stops correctly, given level of probability is reached"));
        appendProbabilityLog(*this, QStringLiteral("Result fastener arrangement with ") +
                                        QString::number(addedHoles.size()) + QStringLiteral(" fasteners:"));
    } else {
        int next = -1;
        if (!nextHole(next))
            return zlPROBABILITY_FAILED;
        // The hole is reported and recorded only once the fill has succeeded, so addedHoles lists
        // just the holes filled here, which restoreInitialArrangement() relies on.
        if (!scene->fillHoleWithDefault(scene->fixtureCount(), next))
            return zlPROBABILITY_FAILED;
        zlCommandSupport::rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER});
        hole = next;
        addedHoles.append(next);
        appendProbabilityLog(*this, QStringLiteral("Put fastner to hole") + QString::number(next));
        appendProbabilityLog(*this,
                             QString::number(addedHoles.size()) + QStringLiteral(" fasteners are installed"));
    }
    logHoles();
    return zlPROBABILITY_DONE;
}

void zlArrangeByProbability::logHoles()
{
    appendProbabilityLog(*this, QStringLiteral("Hole indexes:"));
    QString line;
    for (int h : qAsConst(addedHoles))
        line += QString::number(h) + QStringLiteral(" ");
    appendProbabilityLog(*this, line);
}

void zlArrangeByProbability::restoreInitialArrangement()
{
    if (!scene)
        return;
    // The removal has to come first, or it would also take out the fasteners put back below.
    zlRemoveFastenersOfRun(*scene);
    // The added holes are refilled too, after the preinstalled ones and in the order they were
    // installed. The fixture count is read anew for each fill because it changes as fasteners go
    // in.
    for (const QVector<int>* list : {&preinstalledHoles, &addedHoles})
        for (int h : *list)
            scene->fillHoleWithDefault(scene->fixtureCount(), h);
}

void zlArrangeByProbability::removeHole(int hole)
{
    // Searches by hole index, not by place in the list; an index that is not there changes
    // nothing. nextHole() does not offer a removed hole again.
    candidateHoles.removeOne(hole);
}

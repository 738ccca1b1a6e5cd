// The four arrangement runs (by number, by gap and their rearrangements): option dump, option
// record, valid holes, default-fastener check, dispatch to the algorithm and the report of its
// result code.
#include "arrange/arrange_options.h"
#include "arrange/arrange_progress.h"
#include "calc/fixture_terms.h"
#include "calc/stage_snapshot.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/run_guard.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "script/command_stack.h"
#include "script/edit_commands.h"
#include "script/script_manager.h"
#include "verification/sample_cloud.h"

#include <QUndoStack>

#include <functional>

namespace
{

QString num(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

const QLatin1String kEnd("\r\n");

QString cloudLine(bool useCloud, const QString& folder, const QString& initialLine)
{
    return useCloud ? QStringLiteral("  optimization over gap cloud from ") + folder + kEnd : initialLine;
}

QString numberDump(bool rearrange, bool selectedOnly, int installed, int number, float radius, int algorithm,
                   int iterations, float criterion, bool useCloud, const QString& folder)
{
    QString t = QStringLiteral("+++ ARRANGE BY NUMBER +++ ==> \r\n");
    t += QStringLiteral("  number of fasteners to set = ") + QString::number(number) + kEnd;
    t += QStringLiteral("  number of pre-installed    = ") + QString::number(installed) + kEnd;
    t += QStringLiteral("  algorithm number           = ") + QString::number(algorithm) +
         (rearrange
              ? QStringLiteral("(0 - Initial positioning, 1 - const. radius, 2 - desc. radius, 3 - local "
                               "opt.) \r\n")
              : QStringLiteral("(0 - Initial positioning, 1 - geodesic positioning, 2 - const. radius, 3 - "
                               "desc. radius, 4 - local opt.) \r\n"));
    t += QStringLiteral("  number of iterations       = ") + QString::number(iterations) + kEnd;
    t += QStringLiteral("  localization radius        = ") + num(radius) + kEnd;
    if (rearrange)
        t += QStringLiteral("  use only selected holes    = ") + QString::number(selectedOnly ? 1 : 0) + kEnd;
    t += criterion < 0.0f ? QStringLiteral("  minimizing maximum gap \r\n")
                          : QStringLiteral("  minimizing % of points with gap >= ") + num(criterion) + kEnd;
    t += cloudLine(useCloud, folder, QStringLiteral("  optimization for initial gap \r\n"));
    return t;
}

QString gapDump(bool rearrange, bool selectedOnly, int installed, float gap, float radius, int algorithm,
                int iterations, bool useCloud, const QString& folder)
{
    const QString algorithms =
        QStringLiteral("(0 - Initial positioning, 1 - const. radius, 2 - desc. radius, 3 - "
                       "local opt.)");
    QString t;
    if (!rearrange) {
        t = QStringLiteral("+++ ARRANGE BY GAP +++ ==> \r\n");
        t += QStringLiteral("  required gap                         = ") + num(gap) + kEnd;
        t += QStringLiteral("  number of pre-installed fasteners    = ") + QString::number(installed) + kEnd;
        t += QStringLiteral("  algorithm number                     = ") + QString::number(algorithm) +
             algorithms + kEnd;
        t += QStringLiteral("  number of iterations                 = ") + QString::number(iterations) + kEnd;
        t += QStringLiteral("  localization radius                  = ") + num(radius) + kEnd;
        return t + cloudLine(useCloud, folder, QStringLiteral("  optimization for initial gap\r\n"));
    }
    t = QStringLiteral("+++ ARRANGE BY GAP +++ ==>\r\n");
    t += QStringLiteral("  required gap                                   = ") + num(gap) + kEnd;
    t += QStringLiteral("  number of pre-installed fasteners in all model = ") + QString::number(installed) +
         kEnd;
    t += QStringLiteral("  algorithm number                               = ") + QString::number(algorithm) +
         algorithms + QStringLiteral(" \r\n");
    t += QStringLiteral("  number of iterations                           = ") + QString::number(iterations) +
         kEnd;
    t += QStringLiteral("  localization radius                            = ") + num(radius) + kEnd;
    t += QStringLiteral("  use only selected holes                        = ") +
         QString::number(selectedOnly ? 1 : 0) + kEnd;
    return t + cloudLine(useCloud, folder, QStringLiteral("  optimization for initial gap \r\n"));
}

zlArrangeOptions makeOptions(int installed, int algorithm, int iterations, float radius, int newCount,
                             float requiredGap, float criterion, bool useCloud, const QString& folder)
{
    zlArrangeOptions o;
    o.algorithm = algorithm;
    o.iterations = iterations;
    o.radius = radius;
    o.installedCount = installed;
    o.newCount = newCount;
    o.requiredGap = requiredGap;
    o.criterion = criterion;
    o.useCloud = useCloud;
    o.cloudFolder = folder;
    return o;
}

// The start of a run by number: its options written to the log, the record filled and the empty
// holes collected.
zlArrangeOptions startNumberRun(zlNetScene& scene, bool rearrange, bool selectedOnly, int number,
                                float radius, int algorithm, int iterations, float criterion, bool useCloud,
                                const QString& folder)
{
    // How a cloud ended an earlier run is none of this one's.
    zlTakeCloudStop();
    const int installed = scene.fixtureCount();
    arrangeLog(numberDump(rearrange, selectedOnly, installed, number, radius, algorithm, iterations,
                          criterion, useCloud, folder));
    zlArrangeOptions o =
        makeOptions(installed, algorithm, iterations, radius, number, 0.0f, criterion, useCloud, folder);
    scene.collectEmptyHoles(o, selectedOnly);
    return o;
}

// The same for a run by gap.
zlArrangeOptions startGapRun(zlNetScene& scene, bool rearrange, bool selectedOnly, float gap, float radius,
                             int algorithm, int iterations, bool useCloud, const QString& folder)
{
    zlTakeCloudStop();
    const int installed = scene.fixtureCount();
    arrangeLog(
        gapDump(rearrange, selectedOnly, installed, gap, radius, algorithm, iterations, useCloud, folder));
    zlArrangeOptions o =
        makeOptions(installed, algorithm, iterations, radius, 0, gap, -1.0f, useCloud, folder);
    scene.collectEmptyHoles(o, selectedOnly);
    return o;
}

// A run that failed on its cloud (or was stopped in the middle of one) may have left trial
// fasteners behind its starting terms: they are taken out, so the stage is as before the run.
int endRun(zlNetScene& scene, int code, int termsBefore, int stoppedCode)
{
    if (code == zlARRANGE_CLOUD_ERROR && scene.fixtureCount() > termsBefore)
        scene.removeLastFixtures(termsBefore, scene.fixtureCount() - termsBefore);
    return arrangeStopCode(code, stoppedCode);
}

// The second phase of a rearrangement: every hole (selected with the flag) with the fixtures
// the first phase left, the default-fastener check, the algorithm and its report. The algorithm
// replaces those fixtures by default fasteners and takes trial fasteners in and out outside the
// undo stack: the stage is put back as it was before the report, which on success replaces the
// fixtures of the collected holes by the result in one undoable step.
int secondPhase(zlNetScene& scene, zlArrangeOptions& o, bool selectedOnly, const QVector<int>& result,
                const std::function<int(zlArrangeOptions&)>& algorithm)
{
    o.newCount = 0;
    o.installedCount = scene.stageFixtureCount(selectedOnly);
    scene.collectHoles(o, selectedOnly);
    QVector<int> cleared;
    for (int i = 0; i < o.holes.size(); ++i)
        if (o.holeFilled.value(i) == 1)
            cleared.append(o.holes.at(i));
    int code = zlARRANGE_NO_DEFAULT_FASTENER;
    if (scene.validHolesHaveDefaultFasteners(o)) {
        const zlStageSnapshot before(scene);
        code = arrangeStopCode(algorithm(o), zlARRANGE_STOPPED);
        before.restore(scene);
    }
    return reportArrangeResult(code, scene, result, cleared);
}

bool holdsDefaultFastener(const zlNetScene& scene, int h)
{
    const zlHoleTerm* hole = scene.hole(h);
    const auto* fastener = hole ? dynamic_cast<const zlFastenerTerm*>(hole->perforationStructure) : nullptr;
    return fastener && fastener->name == hole->defaultFastenerName();
}

} // namespace

int reportArrangeResult(int code, zlNetScene& scene, const QVector<int>& holes, const QVector<int>& cleared)
{
    zlHost* host = zlCurrentHost();
    // How the cloud ended the run, when it did; taken whatever the code, so that no later run
    // says it.
    const QString cloudStop = zlTakeCloudStop();
    switch (code) {
    case zlARRANGE_GAP_ALREADY_MET:
    case zlARRANGE_ADD_GAP_ALREADY_MET:
        host->errorLog(zlCalcErrorText(zlCalcErrorGapTooSmall));
        break;
    case zlARRANGE_TOO_FEW_HOLES:
    case zlARRANGE_ADD_TOO_FEW_HOLES:
        host->errorLog(zlCalcErrorText(zlCalcErrorTooFewPositions));
        break;
    case zlARRANGE_GAP_UNREACHABLE:
    case zlARRANGE_ADD_GAP_UNREACHABLE:
        host->message(zlMESSAGE_WARNING, QStringLiteral("AutoArrange log"),
                      QStringLiteral("Required gap is unreachable with provided parameters \n") +
                          QStringLiteral("       minimum possible gap is ") + num(scene.maxComputedGap));
        break;
    case zlARRANGE_STOPPED:
    case zlARRANGE_ADD_STOPPED:
        // A stop is the user's choice, not a failure: said as information, like the stop of a
        // run over samples.
        host->message(zlMESSAGE_INFO, QStringLiteral("autoArrange"),
                      zlCalcErrorText(zlCalcErrorArrangeInterrupted));
        break;
    case zlARRANGE_NO_DISTANCES:
        host->errorLog(zlCalcErrorText(zlCalcErrorFixedParts));
        break;
    case zlARRANGE_NO_DEFAULT_FASTENER:
        host->errorLog(zlCalcErrorText(zlCalcErrorTooFewDefaultFasteners));
        break;
    case zlARRANGE_CLOUD_ERROR:
        // Which sample (or folder) ended the trials and why; the run takes its trial fasteners
        // out again and writes nothing.
        host->errorLog(zlCalcErrorText(zlCalcErrorGapCloud) +
                       (cloudStop.isEmpty() ? QString()
                                            : QStringLiteral("\r\nThe arrangement stopped: ") + cloudStop +
                                                  QStringLiteral("\r\nThe fasteners it tried are taken out "
                                                                 "again, and no file is written.")));
        break;
    case zlARRANGE_CANCELLED:
    case zlARRANGE_WRITE_FAILED:
        break;
    default: {
        const zlScriptManagerBase* manager = zlCurrentScriptManager();
        QUndoStack* stack = manager ? manager->undoStack() : nullptr;
        if (cleared.isEmpty()) {
            zlPushCommand(stack, new zlCommandAddFFEToSet(holes));
        } else {
            // A hole of both lists that already holds its default fastener keeps it, so that the
            // commands before this one still find the fixtures they installed.
            QVector<int> clear;
            for (int h : cleared)
                if (!holes.contains(h) || !holdsDefaultFastener(scene, h))
                    clear.append(h);
            QVector<int> add;
            for (int h : holes)
                if (!cleared.contains(h) || clear.contains(h))
                    add.append(h);
            // The fixtures taken out by their stage positions, so that Undo puts each back where
            // it stood.
            QVector<int> positions;
            for (int h : clear) {
                const zlHoleTerm* hole = scene.hole(h);
                const int p =
                    hole && hole->perforationStructure ? scene.fixtureIndex(hole->perforationStructure) : -1;
                if (p >= 0)
                    positions.append(p);
            }
            if (stack)
                stack->beginMacro(QStringLiteral("Rearrange fasteners"));
            zlPushCommand(stack, new zlCommandDelFixtureSet(positions));
            zlPushCommand(stack, new zlCommandAddFFEToSet(add));
            if (stack)
                stack->endMacro();
        }
        scene.setCalculationNeeded(true, true);
        break;
    }
    }
    return code;
}

void zlNetScene::collectEmptyHoles(zlArrangeOptions& options, bool selectedOnly) const
{
    options.holes.clear();
    options.holeFilled.clear();
    for (int i = 0; i < holes.size(); ++i) {
        const zlHoleTerm* h = holes.at(i);
        if (h->perforationStructure || (selectedOnly && !h->selected))
            continue;
        options.holes.append(i);
        options.holeFilled.append(0);
    }
}

void zlNetScene::collectHoles(zlArrangeOptions& options, bool selectedOnly) const
{
    options.holes.clear();
    options.holeFilled.clear();
    for (int i = 0; i < holes.size(); ++i) {
        const zlHoleTerm* h = holes.at(i);
        if (selectedOnly && !h->selected)
            continue;
        options.holes.append(i);
        options.holeFilled.append(h->perforationStructure ? 1 : 0);
    }
}

bool zlNetScene::validHolesHaveDefaultFasteners(const zlArrangeOptions& options) const
{
    bool all = true;
    for (int h : options.holes)
        if (!fastenerLibrary.findByName(holes.at(h)->defaultFastenerName()))
            all = false;
    return all;
}

int zlNetScene::arrangeByNumber(bool selectedOnly, int number, float radius, int algorithm, int iterations,
                                float criterion, bool useCloud, const QString& cloudFolder)
{
    const zlRunGuard inProgress;
    // The trials are taken back; what stays is the step the run pushes on the undo stack.
    const zlReportOnlyAction trialsOnly;
    zlArrangeOptions o = startNumberRun(*this, false, selectedOnly, number, radius, algorithm, iterations,
                                        criterion, useCloud, cloudFolder);
    QVector<int> result;
    int code = zlARRANGE_NO_DEFAULT_FASTENER;
    if (validHolesHaveDefaultFasteners(o)) {
        if (algorithm == 1)
            code = geodesicPositioning(o, result);
        else if (algorithm == 5)
            code = geodesicTwoArrangements(o, result);
        else
            code = arrangeFastenersByNumber(o, result, false);
    }
    return reportArrangeResult(endRun(*this, code, o.installedCount, zlARRANGE_STOPPED), *this, result);
}

int zlNetScene::rearrangeByNumber(bool selectedOnly, int number, float radius, int algorithm, int iterations,
                                  float criterion, bool useCloud, const QString& cloudFolder)
{
    const zlRunGuard inProgress;
    // The trials are taken back; what stays is the step the run pushes on the undo stack.
    const zlReportOnlyAction trialsOnly;
    zlArrangeOptions o = startNumberRun(*this, true, selectedOnly, number, radius, algorithm, iterations,
                                        criterion, useCloud, cloudFolder);
    QVector<int> result;
    int code = zlARRANGE_NUMBER_DONE;
    if (number != 0) {
        code = zlARRANGE_NO_DEFAULT_FASTENER;
        if (validHolesHaveDefaultFasteners(o))
            code = endRun(*this, addFastenersByNumber(o, result), o.installedCount, zlARRANGE_ADD_STOPPED);
        reportArrangeResult(code, *this, result);
    }
    // Stop ends the whole run: no second phase.
    if (algorithm < 1 || code == zlARRANGE_ADD_STOPPED)
        return code;
    return secondPhase(*this, o, selectedOnly, result, [&](zlArrangeOptions& options) {
        return rearrangeByModification(options, result, false);
    });
}

int zlNetScene::arrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm,
                             int iterations, bool useCloud, const QString& cloudFolder)
{
    const zlRunGuard inProgress;
    // The trials are taken back; what stays is the step the run pushes on the undo stack.
    const zlReportOnlyAction trialsOnly;
    zlArrangeOptions o = startGapRun(*this, false, selectedOnly, requiredGap, radius, algorithm, iterations,
                                     useCloud, cloudFolder);
    QVector<int> result;
    const int code = endRun(*this, arrangeFastenersByGap(o, result), o.installedCount, zlARRANGE_STOPPED);
    return reportArrangeResult(code, *this, result);
}

int zlNetScene::rearrangeByGap(bool selectedOnly, float requiredGap, float radius, int algorithm,
                               int iterations, bool useCloud, const QString& cloudFolder)
{
    const zlRunGuard inProgress;
    // The trials are taken back; what stays is the step the run pushes on the undo stack.
    const zlReportOnlyAction trialsOnly;
    zlArrangeOptions o = startGapRun(*this, true, selectedOnly, requiredGap, radius, algorithm, iterations,
                                     useCloud, cloudFolder);
    QVector<int> result;
    const int code = reportArrangeResult(
        endRun(*this, addFastenersByGap(o, result), o.installedCount, zlARRANGE_ADD_STOPPED), *this, result);
    // Stop ends the whole run: no second phase.
    if (algorithm < 1 || code == zlARRANGE_ADD_STOPPED)
        return code;
    return secondPhase(*this, o, selectedOnly, result, [&](zlArrangeOptions& options) {
        return rearrangeDecreasing(options, result, selectedOnly);
    });
}

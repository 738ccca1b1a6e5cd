// The computation driver: one net from fixtures and gaps to stored results, a full run with its
// gap files and monitor values, and the computation of the active net alone.
#include "calc/computation_driver.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/contact_constraints.h"
#include "calc/gap_folder.h"
#include "calc/solver_choice.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "scene/net_scene.h"
#include "solvers/free_part_problem.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/solve_method.h"
#include "solvers/solve_road.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

const char* const zlNotCompatibleText =
    "The chosen problem type is not compatible with the chosen solver. Choose another configuration.";
const char* const zlUnknownErrorsText =
    "The computations were not done. Unknown errors occurred during computation.";

QString zlSolveStatusMessage(int status)
{
    switch (status) {
    case zlStatusOk:
        return QString();
    case zlStatusIpmNotDual:
    case zlStatusIpmNotConverged:
    case zlStatusGpmNotConverged:
    case zlStatusLemkeNotDual:
    case zlStatusLemkeNotConverged:
    case zlStatusLemkeRay:
    case zlStatusExtendedMethodUnsupported:
        return QString::fromLatin1(zlNotCompatibleText);
    default:
        return QString::fromLatin1(zlUnknownErrorsText);
    }
}

QString zlSolveStatusReason(int status)
{
    QString words;
    switch (status) {
    case zlStatusIpmNotDual:
        words = QStringLiteral("the interior-point method cannot solve a problem of several blocks that is "
                               "not dual");
        break;
    case zlStatusIpmNotConverged:
        words = QStringLiteral("the interior-point method did not converge within its iteration limit");
        break;
    case zlStatusGpmNotConverged:
        words = QStringLiteral("the gradient-projection method did not converge within its iteration limit");
        break;
    case zlStatusIpmNotDone:
        words = QStringLiteral("the interior-point method could not use its factor file, blocks or pairs");
        break;
    case zlStatusLemkeNotDual:
        words = QStringLiteral("Lemke's method solves dual problems only");
        break;
    case zlStatusLemkeNotConverged:
        words = QStringLiteral("Lemke's method reached its pivot limit");
        break;
    case zlStatusAsmInfeasible:
        words = QStringLiteral("the active-set method found a violated constraint it cannot add: the "
                               "constraints cannot all hold");
        break;
    case zlStatusAsmSelectionLimit:
        words = QStringLiteral("the active-set method reached its selection limit");
        break;
    case zlStatusLemkeRay:
        words = QStringLiteral("Lemke's method ended on a ray: the problem has no solution");
        break;
    case zlStatusExtendedMethodUnsupported:
        words = QStringLiteral("the chosen method cannot solve the problem with the fasteners' added rows");
        break;
    case zlStatusInputError:
        words = QStringLiteral("the problem's data hold a value that is not finite, or pairs outside its "
                               "unknowns, or lists too short");
        break;
    case zlStatusResultNotFinite:
        words = QStringLiteral("the result holds a value that is not finite");
        break;
    case zlStatusNotOptimal:
        words = QStringLiteral("the result misses the optimality conditions by far");
        break;
    case zlStatusAsmNoWorkMatrices:
        words = QStringLiteral("the factors the active-set method works with are missing or short");
        break;
    case zlStatusFreePartNoGroups:
        words = QStringLiteral("the free-part solve needs a \"Rigid\" and a \"Free\" motion group");
        break;
    case zlStatusFreePartNoSupport:
        words = QStringLiteral("a rigid group of the free-part solve has fewer than three usable supports");
        break;
    case zlStatusFreePartNoReplacement:
        words = QStringLiteral("a support of the free-part solve is not settled and has no replacement");
        break;
    case zlStatusFreePartRoundLimit:
        words = QStringLiteral("supports of the free-part solve are still not settled after the last round");
        break;
    default:
        words = status >= 100 ? zlCalcErrorText(status) : QStringLiteral("the solve ended without a result");
        break;
    }
    return words + QStringLiteral(" (status %1)").arg(status);
}

namespace
{

// Stands in for a dual problem the chosen form does not use: no flexibility, so the solvers
// recover no displacements through it.
const zlQuadraticProblem& noDual()
{
    static const zlQuadraticProblem empty;
    return empty;
}

// A computation's failure, told; a run over samples says it again as the reason of its sample,
// in the words of why where the warning's own are not plain.
void showWarning(const QString& text, const QString& why)
{
    zlTellSolveFailure(zlMESSAGE_WARNING, QStringLiteral("Warning"), text, why);
}

void showWarning(const QString& text)
{
    showWarning(text, text);
}

// The net's problems and the scene's solver choice for one computation.
struct zlNetSolve {
    zlNetScene* scene = nullptr;
    zlCalculation* calc = nullptr;
    int net = 0;
    zlSolverChoice choice;
    zlQuadraticProblem* primal = nullptr;
    zlQuadraticProblem* dual = nullptr;
    zlQuadraticProblem* rel = nullptr;

    const zlQuadraticProblem& dualOrNone() const { return dual ? *dual : noDual(); }

    // What the form the options choose lacks, in words; empty when it has every problem it needs.
    QString missingPart() const
    {
        if (!primal)
            return QStringLiteral("the primal contact problem");
        if (primal->linearTerm.empty() || primal->gaps.empty())
            return QStringLiteral("contact constraints (the net has no contact pair)");
        if (scene->freePart != -1) {
            if (choice.use3D)
                return QStringLiteral("a free-part problem in the 3D form");
            return dynamic_cast<zlQuadraticProblemFreePart*>(primal)
                       ? QString()
                       : QStringLiteral("the free-part problem");
        }
        if (!choice.use3D && scene->refineLast)
            return QString();
        if ((choice.dualForm() || choice.relative || (choice.method == zlIPM && !choice.use3D)) && !dual)
            return QStringLiteral("the dual contact problem");
        if (choice.relativeForm() && !rel)
            return QStringLiteral("the relative contact problem");
        return QString();
    }

    // Whether the solve follows the choice: the free-part solve and the refinement of the last
    // primal solve consult neither the form nor the method.
    bool followsChoice() const { return scene->freePart == -1 && (choice.use3D || !scene->refineLast); }

    // Whether the problem type and the method are among those the driver knows. A known choice
    // the solvers do not support is tried: their status says so.
    bool choiceKnown() const { return !followsChoice() || choice.fit() != zlChoiceFit::unknown; }

    // The plan of this net's solve: the choice's, or for the refinement of the last primal solve
    // (which consults neither the form nor the method) the plan of the solve it continues, the
    // active set's on the primal.
    zlSolvePlan plan() const
    {
        if (!choice.use3D && scene->refineLast)
            return zlPlanSolve(zlSolveForm::primal, zlASM, false, zlSolveKind::computation, *primal, dual);
        return zlPlanOf(*calc, net, choice);
    }

    // One 1D solving pass; the problem solved.
    zlQuadraticProblem* solve1D()
    {
        zlQuadraticProblem& p = *primal;
        const zlSolvePlan planned = plan();
        if (scene->refineLast) {
            // The refinement of the last primal solve continues on the flexibility blocks from the
            // lists a range-space solve left; otherwise from the current factors.
            if (planned.road == zlSolveRoad::rangeSpace && p.rangeSpace && p.rangeSpace->listsCurrent(p)) {
                zlSolveAsmRangeSpace(p, p, *dual, true);
            } else if (p.loadMatrices({}, {}, {}, {})) {
                zlQuadraticProblem::solveAsm(p, p, dualOrNone(), true);
            } else {
                // Without the current factors, active set and forces (gone, or dropped as not
                // holding what was written) there is nothing to continue from: the solve starts
                // from the init factors, and its matrices become the current ones.
                p.loadOrMakeWorkMatrices();
                zlQuadraticProblem::solveAsm(p, p, dualOrNone(), false);
                p.keepMatrices({}, {}, {}, {});
            }
            calc->storeResults(net);
            return &p;
        }
        zlQuadraticProblem* t = choice.relativeForm() ? rel : choice.dualForm() ? dual : &p;
        if (planned.road == zlSolveRoad::rangeSpace) {
            // Factors and lists kept from a rotated-form solve of the primal go to their files
            // first: the files stay one consistent set, which a refinement reads when the lists
            // are not this solve's.
            if (t == &p)
                p.writeKeptCurrent();
            zlSolveAsmRangeSpace(*t, p, *dual, false);
            calc->storeResults(net);
            return t;
        }
        // This solve's matrices replace the kept ones as the current matrices; the derived forms'
        // kept ones are not written first, as nothing reads them.
        if (choice.form == zlPRIMAL)
            t->forgetKeptCurrent();
        if (t != &p)
            t->prepareLinearTerms(p.linearTerm, p.gaps);
        if (planned.workMatrices)
            t->loadOrMakeWorkMatrices();
        zlSolveWithMethod(planned.method, *t, p, dualOrNone(), false);
        // Kept in memory; written only when something changes them before a refinement reads them.
        if (choice.form == zlPRIMAL)
            t->keepMatrices({}, {}, {}, {});
        calc->storeResults(net);
        return t;
    }

    // One 3D solving pass: bounds, solve and results until no fastener joint changes between
    // sliding and sticking (or the round limit); the problem solved last.
    zlQuadraticProblem* solve3D()
    {
        zlQuadraticProblem& p = *primal;
        zlQuadraticProblem* t = choice.relativeForm() ? rel : choice.dualForm() ? dual : &p;
        const zlSolvePlan planned = plan();
        float rounds = 0.0f;
        bool again = false;
        do {
            calc->setTangentialBounds(net, 2 * p.tangentialCount, p.gaps, scene->tangentialGap);
            if (planned.road == zlSolveRoad::rangeSpace) {
                // The steps run on the primal's rows and blocks: neither the relative problem's
                // lists nor any factor are read.
                zlSolveAsmExtendedRangeSpace(*t, p, *dual, p.tangentialCount, p.pairs, p.gaps, true);
            } else {
                const std::vector<zlIndexPair>* pairs = &p.pairs;
                const std::vector<double>* gaps = &p.gaps;
                std::vector<zlIndexPair> reverseMap;
                std::vector<double> dualGaps;
                if (t == dual) {
                    t->prepareLinearTerms(p.linearTerm, p.gaps);
                    // The dual's own pairs cover the primal's constraints only; the reversed twins
                    // of the tangential constraints follow them, each as the reverse of its
                    // forward row.
                    zlDualLists(p.cnum, p.tangentialCount, p.pairs, *t, reverseMap, dualGaps);
                    pairs = &reverseMap;
                    gaps = &dualGaps;
                } else if (t == rel) {
                    t->prepareLinearTerms(p.linearTerm, p.gaps);
                    reverseMap = zlReversePairMap(p.cnum, p.tangentialCount, p.pairs);
                    pairs = &reverseMap;
                }
                if (planned.workMatrices)
                    t->loadOrMakeWorkMatrices();
                zlQuadraticProblem::solveAsmExtended(*t, p, dualOrNone(), p.tangentialCount, *pairs, p.pairs,
                                                     *gaps, p.gaps, planned.method, true);
            }
            if (t->status != zlStatusOk)
                return t;
            calc->storeResults3D(net);
            if (scene->friction)
                again = calc->updateSlidingStates(net);
            rounds += 1.0f;
        } while (again && rounds < zlMaxSlidingRounds);
        zlProgramLog().writeLine(QString::number(rounds, 'g', 6) + " iteration completed");
        if (again) {
            zlProgramLog().writeLine(
                QStringLiteral("Net %1: the sliding states at the fastener holes did not settle "
                               "in %2 iterations; the results of the last one are kept")
                    .arg(net)
                    .arg(zlMaxSlidingRounds));
            showWarning(
                QStringLiteral("The sliding states at the fastener holes did not settle in %1 iterations. "
                               "The results of the last iteration are kept.")
                    .arg(zlMaxSlidingRounds));
        }
        calc->storeButtstrapNodes(net);
        return t;
    }
};

// The net's fixtures onto its nodes; a fixture that finds no nodes is reported and the
// computation goes on without it.
void spreadFixtures(zlNetScene& scene, zlCalcNet& net)
{
    if (net.buildFixtureWeights(scene.currentStageObject()))
        return;
    zlProgramLog().writeLine(
        QStringLiteral("Net %1: not every fixture of the current stage could be applied").arg(net.index));
    showWarning(
        QStringLiteral("Not every fixture of the current stage could be applied to the calculation net. "
                       "The computation goes on without them."));
}

// The net's loads; gravity loads that cannot be applied are reported and the computation goes
// on with the fixture loads alone.
void buildLoads(zlCalculation& calc, int netIndex)
{
    if (calc.buildLoads(netIndex) == 0)
        return;
    zlProgramLog().writeLine(
        QStringLiteral("Net %1: the gravity loads of the current stage could not be applied").arg(netIndex));
    showWarning(
        QStringLiteral("The gravity loads of the current stage could not be applied to the calculation "
                       "net (see the program log). The computation goes on without them."));
}

// The log line of a failed solve.
void logFailure(int net, int status)
{
    zlProgramLog().writeLine(
        QStringLiteral("Net %1: the computation failed with status %2: ").arg(net).arg(status) +
        zlSolveStatusReason(status));
}

// The warning of a failed solve; false. For a second try that failed too, rebuilt names the
// caches that were built again for it and sources the files they were built from.
bool warnFailure(int net, int status, const QStringList& rebuilt = QStringList(),
                 const QStringList& sources = QStringList())
{
    QString text = zlSolveStatusMessage(status);
    QString why = QStringLiteral("the computation of net %1 failed: ").arg(net) + zlSolveStatusReason(status);
    if (!rebuilt.isEmpty()) {
        const QString again =
            QStringLiteral(" The computation of net %1 failed on the cache files ").arg(net) +
            zlQuotedNames(rebuilt) + QStringLiteral(", and again on those built afresh from the files ") +
            zlQuotedNames(sources) + QLatin1Char('.');
        text += again;
        why += QLatin1Char('.') + again;
    }
    showWarning(text, why);
    return false;
}

// The solve of a computation stopped before it began: the chosen form's matrices could not be had.
constexpr int kNotPrepared = -1;

} // namespace

bool zlCalcNetSet::computeNet(zlCalcNet* net)
{
    zlNetScene* s = scene;
    if (!s || !net)
        return false;
    if (!s->calculationNeeded)
        return true;
    zlCalculation* calc = s->calculation.get();
    if (!calc)
        return false;

    zlNetSolve job;
    job.scene = s;
    job.calc = calc;
    job.net = net->index;
    job.choice = zlSolverChoice::ofScene(*s);
    job.primal = calc->primalOf(job.net, job.choice.use3D);
    job.dual = calc->dualOf(job.net, job.choice.use3D);
    job.rel = calc->relativeOf(job.net, job.choice.use3D);
    const QString missing = job.missingPart();
    if (!missing.isEmpty()) {
        zlProgramLog().writeLine(
            QStringLiteral("Net %1: nothing computed, the chosen form lacks ").arg(job.net) + missing);
        showWarning(QStringLiteral("The computation of net %1 was not done: the chosen problem form lacks ")
                        .arg(job.net) +
                    missing + QStringLiteral("."));
        return false;
    }
    if (!job.choiceKnown()) {
        zlProgramLog().writeLine(QStringLiteral("Net %1: problem type %2 with method %3 is not known")
                                     .arg(job.net)
                                     .arg(job.choice.form)
                                     .arg(job.choice.method));
        showWarning(QString::fromLatin1(zlNotCompatibleText));
        return false;
    }

    // The solve from its preparation on; the status of the pass that failed, kNotPrepared, or 0.
    auto run = [&]() {
        // A dual or relative problem is solved from its matrices in memory; the settings dialog
        // prepares them when it closes, and a form chosen otherwise gets them here the same way.
        if (job.followsChoice() && !zlPrepareSolverChoice(*calc, job.net, job.choice)) {
            zlProgramLog().writeLine(
                QStringLiteral(
                    "Net %1: nothing computed, the matrices of the chosen form cannot be loaded or built")
                    .arg(job.net));
            showWarning(
                QStringLiteral("The computation of net %1 was not done: the matrices of the chosen problem "
                               "form cannot be loaded or built (see the program log).")
                    .arg(job.net));
            return kNotPrepared;
        }

        calc->resetProblems();
        spreadFixtures(*s, *net);
        buildLoads(*calc, job.net);
        calc->loadInitialGaps(job.net);

        const int passes = s->stiffness > 0.0f ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            zlQuadraticProblem* solved = job.primal;
            if (s->freePart != -1)
                static_cast<zlQuadraticProblemFreePart*>(job.primal)->solve(s);
            else if (job.choice.use3D)
                solved = job.solve3D();
            else
                solved = job.solve1D();
            // A failed pass ends the computation: a second pass would start from its results.
            if (solved->status != zlStatusOk)
                return solved->status;
            if (pass == 0 && passes == 2) {
                calc->correctGapsByStiffness();
                spreadFixtures(*s, *net);
                buildLoads(*calc, job.net);
            }
        }
        return int(zlStatusOk);
    };

    int status = run();
    if (status == zlStatusOk)
        return true;
    if (status == kNotPrepared)
        return false;
    // A solve that fails on caches read from their files (a damaged block keeps its length, and
    // its record of sources still holds) is tried once more on caches built afresh.
    logFailure(job.net, status);
    QStringList rebuilt;
    QStringList sources;
    if (!calc->rebuildNetCaches(job.net, job.choice.use3D, rebuilt, sources))
        return warnFailure(job.net, status);
    status = run();
    if (status == zlStatusOk)
        return true;
    if (status == kNotPrepared)
        return false;
    logFailure(job.net, status);
    return warnFailure(job.net, status, rebuilt, sources);
}

bool zlCalcNetSet::computeAndSave()
{
    zlNetScene* s = scene;
    if (!s)
        return false;
    const QString projectFolder = zlCurrentHost()->projectFolder();
    if (projectFolder.isEmpty()) {
        zlProgramLog().writeLine(QStringLiteral("Calculation: there is no project folder, nothing computed"));
        return false;
    }
    // The gap files are reached through the project's folder, held since the open, in a real folder
    // of the program's own: where the project is now, never where its path leads meanwhile.
    const std::shared_ptr<zlProjectFolder> held = s->heldFolder();
    const QString gapFolderName = zlGapFolderName();
    const QString folder = (held ? held->path() : projectFolder) + QLatin1Char('/') + gapFolderName;
    // The gap folder, reached through the held folder; by its name, as the program's own, only for a
    // scene opened from no project file.
    const zlFileTarget gapFolder = zlOwnFileOf(held.get(), folder);
    if (held && !held->stillAtPath()) {
        QString text = zlMovedFolderText(*held) +
                       QStringLiteral(". The caches and gaps are written into the project's own folder, "
                                      "held since the open, wherever it is now; the project cannot be "
                                      "saved in place: ") +
                       zlMovedFolderWayOut(*held) + QLatin1Char('.');
        text[0] = text.at(0).toUpper();
        zlProgramLog().writeLine(QStringLiteral("Calculation: ") + text);
        // The window hears it once, at the first computation that finds it.
        if (!movedFolderTold) {
            movedFolderTold = true;
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Calculation"), text);
        }
    }
    // The user hears what stood where the gaps go, as a save as tells it of its copy.
    auto makeFolder = [&] {
        QString movedAside;
        const bool made = zlEnsureOwnFolder(gapFolder, &movedAside);
        const int madeError = errno;
        if (!movedAside.isEmpty()) {
            zlProgramLog().writeLine(movedAside);
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Calculation"), movedAside);
        }
        errno = madeError;
        return made;
    };
    const bool made = makeFolder();
    const int madeError = errno;
    // In a project the user may only read, the gap folder cannot be made: the results stand
    // without their gap files, as where the folder is there and read-only.
    const bool gapsUnwritten = !made && (madeError == EACCES || madeError == EPERM || madeError == EROFS);
    if (gapsUnwritten)
        zlProgramLog().writeLine(QStringLiteral("Calculation: the gap files are not written: the folder ") +
                                 zlQuotedName(folder) +
                                 QStringLiteral(" cannot be made, the project's folder is read-only (") +
                                 zlSystemReason(madeError) + QLatin1Char(')'));
    else if (!made) {
        // The words say why and what to do: the window hears it, not only the log.
        const QString name = QFileInfo(folder).fileName();
        const QString why =
            madeError == EEXIST
                ? QStringLiteral("something stands at its name and every name to move it aside (%1 to %2) is "
                                 "taken; move those away and calculate again")
                      .arg(zlQuotedName(name + QStringLiteral(".moved-aside")),
                           zlQuotedName(name + QStringLiteral(".moved-aside-99")))
                : zlSystemReason(madeError);
        const QString text = QStringLiteral("The folder ") + zlQuotedName(folder) +
                             QStringLiteral(" cannot be created: ") + why +
                             QStringLiteral(". Nothing is computed.");
        zlProgramLog().writeLine(QStringLiteral("Calculation: ") + text);
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Calculation"), text);
        return false;
    }
    // The folder is held for the run: no open of the project, in any process, clears it meanwhile.
    const zlGapFolderHold gapHold(gapsUnwritten ? nullptr : held, makeFolder);
    const int run = runCounter++;
    const QString runName = QStringLiteral("calc") + QString::number(run);
    // The run's gap files: in the held folder's gap folder, reached through it; by name, as the
    // program's own, only for a scene opened from no project file.
    const zlFileTarget gapBase = zlOwnFileOf(held.get(), folder + QLatin1Char('/') + runName);

    const zlCalcNet* active = activeNet();
    const int a = active ? active->index : 0;
    if (a != monitorNet) {
        s->monitorPoints.clear();
        // A matrix its reader refused is told with the reader's words: no monitor point of the net
        // goes without a word.
        if (s->loadMonitorMatrices(a) != 0) {
            const QString why = zlErrorReason();
            const QString text = QStringLiteral("The monitor matrices of net %1 cannot be read: ").arg(a) +
                                 zlQuotedName(zlErrorFileName()) +
                                 (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
            zlProgramLog().writeLine(QStringLiteral("Calculation: ") + text);
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Calculation"), text);
        }
        monitorNet = a;
    }

    // A gap file that cannot be written is reported; the run then counts as failed. In a project
    // the user may only read they are not written, and the results stand: the log says so once.
    bool filesWritten = true;
    auto writeGaps = [&](const zlCalcNet& net) {
        if (gapsUnwritten)
            return;
        // The folder is the computation's own, emptied with the project: not waited for on the disk.
        if (net.writeGapNetFile(gapBase, false, false, zlWRITE_UNSYNCED))
            return;
        // A folder removed under the run (by an open that does not ask for its lock, or by hand) is
        // made again, and the file written there.
        struct stat gone = {};
        if (held && !held->status(zlGapFolderName(), gone) && errno == ENOENT && makeFolder() &&
            net.writeGapNetFile(gapBase, false, false, zlWRITE_UNSYNCED))
            return;
        const QString name = net.gapNetFileName(gapBase.path(), false, false);
        const QString reason = zlWriteFailureReason(name);
        const QString readOnly = zlReadOnlyFolderText(name, reason);
        if (!readOnly.isEmpty()) {
            if (!readOnlyTold)
                zlProgramLog().writeLine(QStringLiteral("Calculation: the gap files are not written: ") +
                                         readOnly);
            readOnlyTold = true;
            return;
        }
        filesWritten = false;
        const QString why = reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')');
        zlProgramLog().writeLine(
            QStringLiteral("Calculation: the gap file of net %1 of run %2 cannot be written: ")
                .arg(net.index)
                .arg(run) +
            zlQuotedName(name) + why);
        showWarning(QStringLiteral("The gap file ") + zlQuotedName(name) +
                    QStringLiteral(" cannot be written") + why + QLatin1Char('.'));
    };

    zlComputeSeam& seam = s->computeSeam();
    zlCalcNet* base = baseNet.get();
    if (!base || !seam.computeNet(*this, base))
        return false;
    writeGaps(*base);
    if (base->index == a)
        s->updateMonitorValues(base);

    const int n = static_cast<int>(nets.size());
    for (int k = 0; k < n; ++k) {
        zlCalcNet* net = netInOrder(k);
        if (!net)
            continue;
        if (net->active || s->multiNetMode == 1) {
            if (!seam.computeNet(*this, net))
                return false;
            writeGaps(*net);
        }
        if (net->index == a)
            s->updateMonitorValues(net);
    }
    if (!filesWritten)
        return false;
    s->setCalculationNeeded(false, false);
    return true;
}

void zlCalcNetSet::computeActive()
{
    zlNetScene* s = scene;
    if (!s || !s->calculationNeeded)
        return;
    s->resetComputedGaps();
    const bool computed = s->computeSeam().computeNet(*this, activeNet());
    s->maxComputedGap = s->largestComputedGap();
    s->updateHoleValues();
    s->setCalculationNeeded(!computed, true);
}

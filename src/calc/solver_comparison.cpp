// The solver comparison: every chosen problem form and method solved on the project's fastening sets,
// one row per solve (size, fasteners, time, accuracy, form, method, active constraints) in
// "TestSolvers.csv".
#include "calc/calc_net.h"
#include "calc/calculation.h"
#include "calc/contact_constraints.h"
#include "calc/fixture_terms.h"
#include "calc/solver_choice.h"
#include "calc/stage.h"
#include "calc/stage_snapshot.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/run_guard.h"
#include "foundation/write_failure_text.h"
#include "scene/fastener_hole_link.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"
#include "solvers/solve_method.h"
#include "solvers/solve_road.h"
#include "solvers/solver_status.h"
#include "solvers/thread_count_scope.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace
{

const zlQuadraticProblem& noProblem()
{
    static const zlQuadraticProblem none;
    return none;
}

} // namespace

void zlCalculation::testSolvers(int netIndex, bool gapMode)
{
    zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net)
        return;
    const QString path = scene->projectFilePath;
    const QString folder = path.left(path.lastIndexOf('/') + 1);
    const QString table = folder + "TestSolvers.csv";
    // The table of an earlier run is replaced once the new one's header is on disk; without it the
    // rows would be appended to the earlier run's table.
    // The table lies beside the project file, in the folder the open holds, and is reached through
    // it; a scene opened from no project file holds none and writes it by its name, as the
    // program's own file.
    const std::shared_ptr<zlProjectFolder>& held = scene->heldFolder();
    const zlFileTarget tableFile =
        zlOwnFileOf(held.get(), held ? held->path() + QStringLiteral("/TestSolvers.csv") : table);
    if (!zlWriteWholeFile(tableFile,
                          "Problem dimension; Number of fasteners; Time, s; Accuracy; Problem type; "
                          "Method; Number of active constraints;\r\n",
                          nullptr, zlWRITE_SYNCED)) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Test solvers"),
                                 zlCannotWriteText(table, table));
        return;
    }

    QStringList sets;
    const QDir fixinst(folder + "fixinst/");
    const bool haveFolder = fixinst.exists();
    if (haveFolder)
        for (const QFileInfo& info :
             fixinst.entryInfoList({"*.dat"}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            sets.append(info.filePath());
    const int S = haveFolder ? sets.size() : 1;

    const bool is3D = scene->problem3D;
    // The user's stage comes back: the comparison writes its table only.
    const zlReportOnlyAction reportsOnly;
    // The sets replace the stage's fixtures one after another; the user's come back on every
    // way out, with the workspace trees that show them.
    std::unique_ptr<zlStageKeeper> userStage;
    if (S >= 2)
        userStage = std::make_unique<zlStageKeeper>(*scene);
    // These solves do not pass the compute driver: the settings' thread count is opened here.
    const zlThreadCountScope threads(zlSolverThreadCount());
    zlProgressScope progress;
    for (int s = 0; s < S; ++s) {
        progress.set(s * 256 / S);
        zlStage* stage = scene->currentStageObject();
        if (S >= 2) {
            if (stage)
                stage->clearTerms();
            // The holes let go of the deleted fixtures, so that none is taken for a new one
            // made at the same address.
            for (zlHoleTerm* hole : scene->holes)
                if (hole)
                    hole->perforationStructure = nullptr;
            if (!scene->readFixtures(sets[s])) {
                zlAppendToFile(tableFile,
                               "\n Cannot  load fastenings. Error while reading:" + sets[s].toLocal8Bit() +
                                   "\n\n ",
                               nullptr);
                continue;
            }
            scene->relinkHolesAndFixtures();
            stage = scene->currentStageObject();
        }
        int fasteners = 0;
        if (stage)
            for (const zlThroughConnectionTerm* term : stage->terms())
                if (term && term->type == 1)
                    ++fasteners;
        net->buildFixtureWeights(stage);
        buildLoads(netIndex);
        loadInitialGaps(netIndex);

        zlQuadraticProblem* P = primalOf(netIndex, is3D);
        zlQuadraticProblem* D = dualOf(netIndex, is3D);
        zlQuadraticProblem* R = relativeOf(netIndex, is3D);
        if (!P)
            continue;
        const zlQuadraticProblem& d = D ? *D : noProblem();
        for (const zlSolverTestCase& entry : solverTestSelection) {
            const int k = entry.relative ? 0 : entry.problemType;
            const int m = entry.method;
            const bool r = entry.relative;
            if ((r && !R) || (k == zlDUAL && !D))
                continue;
            // The comparison measures every form's own kernel; a refused pair reads nothing.
            zlRoadRequest request;
            request.form = r ? zlSolveForm::relative : k == zlDUAL ? zlSolveForm::dual : zlSolveForm::primal;
            request.method = m;
            request.is3D = is3D;
            request.ownKernels = true;
            const zlSolvePlan plan = zlPlanSolve(request);
            const bool reads = plan.road == zlSolveRoad::rotated;
            bool loadedR = false;
            bool loadedD = false;
            if (reads && r && R->blocks.empty())
                loadedR = R->loadCachedMatrices();
            if (reads && k == zlDUAL && D->blocks.empty())
                loadedD = loadDerivedMatrices(*D);

            // Every solve below sets a failure status; a success leaves 0.
            for (zlQuadraticProblem* q : {P, D, R})
                if (q)
                    q->status = zlStatusOk;
            QElapsedTimer clock;
            clock.start();
            zlQuadraticProblem* T = nullptr;
            double accuracy = -10.0;
            if (gapMode) {
                if (!is3D) {
                    if (r) {
                        R->prepareLinearTerms(P->linearTerm, P->gaps);
                        T = R;
                    } else if (k == zlDUAL) {
                        D->prepareLinearTerms(P->linearTerm, P->gaps);
                        T = D;
                    } else {
                        P->loadWorkMatrices();
                        T = P;
                    }
                    zlSolveWithMethod(plan.method, *T, *P, d, false);
                } else {
                    setTangentialBounds(netIndex, 2 * P->tangentialCount, P->gaps, scene->tangentialGap);
                    std::vector<zlIndexPair> pairs;
                    std::vector<double> gaps = P->gaps;
                    const int method = plan.method;
                    if (r) {
                        R->prepareLinearTerms(P->linearTerm, P->gaps);
                        T = R;
                        pairs = zlReversePairMap(P->cnum, P->tangentialCount, P->pairs);
                    } else if (k == zlDUAL) {
                        D->prepareLinearTerms(P->linearTerm, P->gaps);
                        T = D;
                        zlDualLists(P->cnum, P->tangentialCount, P->pairs, *D, pairs, gaps);
                    } else {
                        P->loadWorkMatrices();
                        T = P;
                        pairs = P->pairs;
                    }
                    zlQuadraticProblem::solveAsmExtended(*T, *P, d, P->tangentialCount, pairs, P->pairs, gaps,
                                                         P->gaps, method, true);
                }
                if (loadedR)
                    R->freeMatrices();
                if (loadedD)
                    D->freeMatrices();
                accuracy = P->residual(P->pairs, P->gaps, P->solution, &T->forces, 0);
            } else {
                int holeSlots = 0;
                for (const zlHoleTerm* hole : scene->holes)
                    if (hole)
                        holeSlots += std::max(0, hole->partIndices.size() - 1);
                std::vector<double> values(static_cast<size_t>(holeSlots), 0.0);
                std::vector<int> holeNumbers(static_cast<size_t>(holeSlots), 0);
                int t = 0;
                if (is3D) {
                    setTangentialBounds(netIndex, 2 * P->tangentialCount, P->gaps, scene->tangentialGap);
                    t = P->tangentialCount;
                }
                int count = 0;
                QVector<zlFastenerHoleLink> links;
                const QVector<int> recorded =
                    fastenerNodes(netIndex, count, values, links, 0.2f, holeNumbers);
                const int F = recorded.size() / 2;
                const int base =
                    std::min<int>(P->cnum + t, static_cast<int>(std::min(P->pairs.size(), P->gaps.size())));
                std::vector<zlIndexPair> pairs(P->pairs.begin(), P->pairs.begin() + base);
                std::vector<double> gaps(P->gaps.begin(), P->gaps.begin() + base);
                for (int f = 0; f < F; ++f) {
                    pairs.push_back({recorded[2 * f], recorded[2 * f + 1]});
                    gaps.push_back(values[static_cast<size_t>(f)]);
                }
                std::fill(P->linearTerm.begin(), P->linearTerm.end(), 0.0);
                if (k == zlDUAL && m != zlGPM)
                    continue; // the dual problem takes the fasteners only by gradient projection
                std::vector<zlIndexPair> tPairs = pairs;
                std::vector<double> tGaps = gaps;
                if (r) {
                    std::fill(R->linearTerm.begin(), R->linearTerm.end(), 0.0);
                    T = R;
                    tPairs = zlReversePairMap(P->cnum, t + F, pairs);
                } else if (k == zlDUAL) {
                    D->prepareLinearTerms(P->linearTerm, P->gaps);
                    T = D;
                    zlDualLists(P->cnum, t + F, pairs, *D, tPairs, tGaps);
                } else {
                    T = P;
                }
                zlQuadraticProblem::solveAsmExtended(*T, *P, d, t + F, tPairs, pairs, tGaps, gaps, m, is3D);
            }
            const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
            const int active = static_cast<int>(T->activeSet.size());
            const QString form = zlProblemTypeName(k) + (r ? " RELATIVE" : "") + ";" + zlSolverMethodName(m);
            // A refused or failed solve shows its status where the time, accuracy and active
            // count of a solve stand.
            const QString row =
                T->status != zlStatusOk
                    ? QString::number(T->size) + ";" + QString::number(fasteners) + ";failed with status " +
                          QString::number(T->status) + ";;" + form + ";;\r\n"
                    : QString::number(T->size) + ";" + QString::number(fasteners) + ";" +
                          QString::number(seconds, 'g', 6) + ";" + QString::number(accuracy, 'e', 4) + ";" +
                          form + ";" + QString::number(k == zlDUAL ? T->cnum - active : active) + ";\r\n";
            zlAppendToFile(tableFile, row.toLocal8Bit(), nullptr);
        }
    }
}

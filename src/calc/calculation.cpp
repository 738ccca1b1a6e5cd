// The calculation object: its problem list, keys, buttstrap records and names of the problem
// types and solver methods.
#include "calc/calculation.h"

#include "scene/net_scene.h"
#include "solvers/free_part_problem.h"
#include "solvers/quadratic_problem.h"

#include <algorithm>

QString zlProblemTypeName(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("zlPRIMAL");
    case 1:
        return QStringLiteral("zlDUAL");
    default:
        return QString();
    }
}

QString zlSolverMethodName(int method)
{
    switch (method) {
    case 0:
        return QStringLiteral("zlASM");
    case 1:
        return QStringLiteral("zlIPM");
    case 2:
        return QStringLiteral("zlGPM");
    case 3:
        return QStringLiteral("zlLM");
    default:
        return QString();
    }
}

zlCalculation::zlCalculation(zlNetScene* owner) : scene(owner)
{
}

void zlCalculation::waitForCacheFiles()
{
    cacheWriter.wait();
    for (const auto& problem : problems)
        problem->waitForFactorFiles();
}

zlCalculation::~zlCalculation()
{
    // Blocks until the cache writer and the factor writers of every problem have finished, while
    // the problems are still alive; clearing the list first would leave nothing to wait on.
    waitForCacheFiles();
    problems.clear();
    buttstrapRecords.clear();
    solverTestSelection.clear();
    scene = nullptr;
}

zlQuadraticProblem* zlCalculation::findProblem(int netIndex, int dual, bool is3D, int relativeKind) const
{
    // Keys need not be unique: a free-part problem has the same keys as the net's 1D primal
    // problem, so creation order decides which one is returned.
    for (const auto& p : problems)
        if (p->netIndex == netIndex && p->isDual == dual && p->is3D == is3D &&
            p->relativeKind == relativeKind)
            return p.get();
    return nullptr;
}

namespace
{

// One record per part slot whose name holds "buttstrap", while none was found yet.
void recordButtstrapParts(zlCalculation& calculation)
{
    // A list with records is never rebuilt, so later problem creations keep the stored
    // displacements and forces. While no part has matched, each creation scans the slots again.
    if (!calculation.buttstrapRecords.empty() || !calculation.scene)
        return;
    const zlNetScene& scene = *calculation.scene;
    for (int slot = 0; slot < scene.project.partCount; ++slot) {
        const QString name = scene.partName(slot);
        // The match is case-sensitive and may lie anywhere in the name. Two slots with the same
        // name give two records.
        if (!name.contains(QLatin1String("buttstrap")))
            continue;
        auto record = std::make_unique<zlButtstrapRecord>();
        record->partName = name;
        calculation.buttstrapRecords.push_back(std::move(record));
    }
}

} // namespace

void zlCalculation::createProblem(int netIndex, bool is3D)
{
    auto problem = std::make_unique<zlQuadraticProblem>();
    // Only the net and the form are set; the dual and relative keys keep their defaults, which is
    // how primalOf finds the problem.
    problem->netIndex = netIndex;
    problem->is3D = is3D;
    problems.push_back(std::move(problem));
    recordButtstrapParts(*this);
}

bool zlCalculation::createFreePartProblem(int netIndex)
{
    auto problem = std::make_unique<zlQuadraticProblemFreePart>();
    problem->netIndex = netIndex;
    problems.push_back(std::move(problem));
    return true;
}

void zlCalculation::resetProblems()
{
    for (const auto& p : problems) {
        // A negative size becomes 0 before the cast, which would otherwise turn it into a huge
        // count. The fills are also capped by each vector's length: with size 6, a solution of 4
        // entries is zeroed whole, while a linear term of 9 keeps its last 3.
        const std::size_t n = static_cast<std::size_t>(std::max(p->size, 0));
        std::fill_n(p->solution.begin(), std::min(n, p->solution.size()), 0.0);
        std::fill_n(p->linearTerm.begin(), std::min(n, p->linearTerm.size()), 0.0);
        p->status = 0;
    }
}

// Matrix cache files of a contact problem: the current factors, active set and forces of a
// solve, and the cached matrices of the dual and relative forms.
#include "quadratic_problem.h"

#include "foundation/binary_stream.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

void zlQuadraticProblem::saveMatrices(const QString& chol, const QString& invChol,
                                      const QString& activeSetName, const QString& activeForcesName)
{
    if (!chol.isEmpty())
        currentCholFile = chol;
    if (!invChol.isEmpty())
        currentInvCholFile = invChol;
    if (invCholFactor)
        invCholFactor->save(currentInvCholFile);
    if (cholFactor)
        cholFactor->savePacked(currentCholFile);

    const QString setName = activeSetName.isEmpty() ? activeSetFile : activeSetName;
    QFile setFile(setName);
    if (!setFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    activeSetFile = setName;
    const int32_t count = static_cast<int32_t>(activeSet.size());
    zlWriteInt32s(setFile, &count, 1);
    zlWriteInt32s(setFile, activeSet.data(), activeSet.size());
    setFile.close();

    const QString forcesName = activeForcesName.isEmpty() ? activeForcesFile : activeForcesName;
    QFile forcesFile(forcesName);
    if (!forcesFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    activeForcesFile = forcesName;
    const std::size_t written = std::min(activeSet.size(), activeForces.size());
    zlWriteDoubles(forcesFile, activeForces.data(), written);
}

bool zlQuadraticProblem::loadMatrices(const QString& chol, const QString& invChol,
                                      const QString& activeSetName, const QString& activeForcesName)
{
    bool ok = invCholFactor && cholFactor;
    if (ok)
        ok = invCholFactor->load(invChol.isEmpty() ? currentInvCholFile : invChol) &&
             cholFactor->load(chol.isEmpty() ? currentCholFile : chol);
    if (!ok)
        return false;

    QFile setFile(activeSetName.isEmpty() ? activeSetFile : activeSetName);
    if (!setFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray setBytes = setFile.readAll();
    if (setBytes.size() < 4)
        return false;
    int32_t count = 0;
    zlDecodeInt32s(setBytes.constData(), &count, 1);
    // The count must match the bytes that follow and fit the problem's variables.
    if (count < 0 || count > size ||
        static_cast<qint64>(setBytes.size()) != 4 + 4 * static_cast<qint64>(count))
        return false;
    std::vector<int32_t> indices(count);
    zlDecodeInt32s(setBytes.constData() + 4, indices.data(), count);
    for (int32_t index : indices)
        if (index < 0 || index >= cnum)
            return false;

    QFile forcesFile(activeForcesName.isEmpty() ? activeForcesFile : activeForcesName);
    if (!forcesFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray forceBytes = forcesFile.readAll();
    if (static_cast<qint64>(forceBytes.size()) != 8 * static_cast<qint64>(count))
        return false;
    activeSet.assign(indices.begin(), indices.end());
    if (static_cast<int>(activeForces.size()) < count)
        activeForces.resize(count);
    zlDecodeDoubles(forceBytes.constData(), activeForces.data(), count);
    return true;
}

bool zlQuadraticProblem::loadCachedMatrices()
{
    const bool relative = !isDual && relativeKind == 1;
    if (!isDual && !relative)
        return false;
    const QString secondName = matrixFile + "1_";
    if (!QFileInfo::exists(matrixFile) || (relative && !QFileInfo::exists(secondName)))
        return false;
    if (blocks.empty()) {
        blocks.emplace_back(new zlDenseMatrix(cnum, size));
        if (relative)
            blocks.emplace_back(new zlDenseMatrix(cnum, size));
    }
    if (!blocks[0]->load(matrixFile))
        return false;
    if (blocks.size() > 1 && !blocks[1]->load(secondName))
        return false;
    return loadWorkMatrices();
}

// Matrix cache files of a contact problem: the current factors, active set and forces of a
// solve, and the cached matrices of the dual and relative forms.
#include "quadratic_problem.h"

#include "foundation/reading/cache_files.h"

#include "foundation/binary_stream.h"
#include "foundation/log.h"
#include "foundation/write_failure_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace
{

// Whether load would take the file into the record: it opens, holds the record's values and its
// header gives the record's dimensions.
bool loadable(const zlCacheFile& cache, const zlDenseMatrix& record)
{
    QFile file;
    return record.openMatching(cache.target(), file);
}

} // namespace

void zlQuadraticProblem::nameCurrentOrKeep(const zlCacheFile& chol, const zlCacheFile& invChol)
{
    const zlFactorFileNames& files = factors.files();
    factors.nameCurrent(chol.isEmpty() ? files.currentChol() : chol,
                        invChol.isEmpty() ? files.currentInvChol() : invChol);
}

void zlQuadraticProblem::saveMatrices(const zlCacheFile& chol, const zlCacheFile& invChol,
                                      const zlCacheFile& activeSetName, const zlCacheFile& activeForcesName)
{
    factors.forgetKept();
    nameCurrentOrKeep(chol, invChol);
    settleFactors();
    const zlFactorFileNames& files = factors.files();
    // A factor without a file name is an error of the caller, reported, never a write.
    const zlDenseMatrix* j = factors.inverse();
    const zlDenseMatrix* r = factors.packed();
    if (j && (files.currentInvChol().isEmpty() || !j->save(files.currentInvChol().target())))
        reportUnwritten("current inverse factor", files.currentInvChol().path());
    if (r && (files.currentChol().isEmpty() || !r->savePacked(files.currentChol().target())))
        reportUnwritten("current factor", files.currentChol().path());
    factors.currentWritten();
    saveActiveLists(activeSetName, activeForcesName);
}

void zlQuadraticProblem::keepMatrices(const zlCacheFile& chol, const zlCacheFile& invChol,
                                      const zlCacheFile& activeSetName, const zlCacheFile& activeForcesName)
{
    nameCurrentOrKeep(chol, invChol);
    if (!activeSetName.isEmpty())
        activeSetFile = activeSetName;
    if (!activeForcesName.isEmpty())
        activeForcesFile = activeForcesName;
    factors.keepCurrent();
}

void zlQuadraticProblem::writeKeptCurrent()
{
    if (!factors.takeKept())
        return;
    saveMatrices({}, {}, {}, {});
}

void zlQuadraticProblem::takeInitAsCurrent(const zlCacheFile& chol, const zlCacheFile& invChol,
                                           const zlCacheFile& activeSetName,
                                           const zlCacheFile& activeForcesName)
{
    factors.initAsCurrent(chol, invChol);
    saveActiveLists(activeSetName, activeForcesName);
}

void zlQuadraticProblem::saveActiveLists(const zlCacheFile& activeSetName,
                                         const zlCacheFile& activeForcesName)
{
    const zlCacheFile setName = activeSetName.isEmpty() ? activeSetFile : activeSetName;
    QByteArray bytes(static_cast<int>(4 + 4 * activeSet.size()), Qt::Uninitialized);
    const int32_t count = static_cast<int32_t>(activeSet.size());
    zlEncodeInt32s(&count, 1, bytes.data());
    zlEncodeInt32s(activeSet.data(), activeSet.size(), bytes.data() + 4);
    QString reason;
    if (!zlWriteCacheBytes(setName.target(), bytes, &reason)) {
        reportUnwritten("active set", setName.path(), reason);
        return;
    }
    activeSetFile = setName;

    const zlCacheFile forcesName = activeForcesName.isEmpty() ? activeForcesFile : activeForcesName;
    const std::size_t written = std::min(activeSet.size(), activeForces.size());
    bytes.resize(static_cast<int>(8 * written));
    zlEncodeDoubles(activeForces.data(), written, bytes.data());
    if (!zlWriteCacheBytes(forcesName.target(), bytes, &reason)) {
        reportUnwritten("active forces", forcesName.path(), reason);
        return;
    }
    activeForcesFile = forcesName;
}

void zlQuadraticProblem::reportUnwritten(const char* what, const QString& name, const QString& reason) const
{
    // A folder the user may only read is no error of the write, as for the gap files: the cache is
    // not kept and is made again where it is needed; the computation's one line names the folder.
    if (!name.isEmpty() &&
        !zlReadOnlyFolderText(name, reason.isEmpty() ? zlWriteFailureReason(name) : reason).isEmpty())
        return;
    zlProgramLog().writeLine(zlUnwrittenFileLine(what, name, reason));
}

bool zlQuadraticProblem::loadMatrices(const zlCacheFile& chol, const zlCacheFile& invChol,
                                      const zlCacheFile& activeSetName, const zlCacheFile& activeForcesName)
{
    waitForFactorFiles();
    // The current matrices kept in memory are what the files would give back.
    if (factors.files().currentKept() && chol.isEmpty() && invChol.isEmpty() && activeSetName.isEmpty() &&
        activeForcesName.isEmpty()) {
        settleFactors();
        factors.heldAsCurrent();
        return factors.inverse() && factors.packed();
    }
    writeKeptCurrent();
    // Factors given up while their files held them are read back into fresh storage; a problem
    // that never had factors has nothing to read into.
    if (!factors.inFiles() && (!factors.inverse() || !factors.packed()))
        return false;
    // No current copy of the init factors was written: the init files hold the same bytes.
    const zlCacheFile currentInv = factors.files().currentInvCholHeld();
    const zlCacheFile currentChol = factors.files().currentCholHeld();
    const zlCacheFile invName = invChol.isEmpty() ? currentInv : invChol;
    const zlCacheFile cholName = chol.isEmpty() ? currentChol : chol;
    // Factors read from the files replace R and J of the last solve, which are not formed then.
    // A file that would not load leaves a factor as it was: R and J are formed first, so that
    // what stays of them is what the solve left.
    if (factorsPending()) {
        if (loadable(invName, *factors.inverse()) && loadable(cholName, *factors.packed()))
            dropPendingFactors();
        else
            settleFactors();
    }
    if (!factors.readCurrent(size, cholName, invName))
        return false;

    // The set holds its count and at most one index per variable; the forces one value per index.
    QByteArray setBytes;
    if (!zlReadCheckedCacheFile((activeSetName.isEmpty() ? activeSetFile : activeSetName).target(), 4,
                                4 + 4 * static_cast<qint64>(std::max(size, 0)), setBytes))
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

    QByteArray forceBytes;
    const qint64 forcesLength = 8 * static_cast<qint64>(count);
    if (!zlReadCheckedCacheFile((activeForcesName.isEmpty() ? activeForcesFile : activeForcesName).target(),
                                forcesLength, forcesLength, forceBytes))
        return false;
    activeSet.assign(indices.begin(), indices.end());
    if (static_cast<int>(activeForces.size()) < count)
        activeForces.resize(count);
    zlDecodeDoubles(forceBytes.constData(), activeForces.data(), count);
    return true;
}

bool zlQuadraticProblem::loadCachedMatrices()
{
    waitForFactorFiles();
    const bool relative = !isDual && relativeKind == 1;
    if (!isDual && !relative)
        return false;
    const zlCacheFile secondName = matrixFile.beside("1_");
    if (!zlCacheNameTaken(matrixFile.target()) || (relative && !zlCacheNameTaken(secondName.target())))
        return false;
    if (blocks.empty()) {
        blocks.emplace_back(new zlDenseMatrix(cnum, size));
        if (relative)
            blocks.emplace_back(new zlDenseMatrix(cnum, size));
    }
    if (!blocks[0]->load(matrixFile.target()))
        return false;
    if (blocks.size() > 1 && !blocks[1]->load(secondName.target()))
        return false;
    // The cache is asked for: its factor files are read, whatever is in memory.
    writeKeptCurrent();
    factors.disown();
    return loadWorkMatrices();
}

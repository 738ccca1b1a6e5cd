// The dual and relative forms of a contact problem: D = B C B^T and R = D^-1, built once per
// model and kept in the matrix cache files.
#include "quadratic_problem.h"

#include "accurate_inverse.h"
#include "block_cholesky.h"
#include "dense_matrix.h"
#include "foundation/reading/cache_files.h"
#include "solver_log.h"

#include "foundation/binary_stream.h"
#include "foundation/content_hash.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/shown_text.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

// Fewer rows than this are built on the calling thread.
constexpr int kParallelRows = 48;

// The form of the record below; a record of an earlier form (one line, its hash by FNV-1a) is
// taken for other pairs, and the caches are built again once.
const QByteArray kPairRecordHeader = QByteArrayLiteral("pairs 2\r\n");

// What the dual and relative caches of a primal problem were built for: its constraint count and
// the content hash of its whole pair list (contact, tangential and reversed rows) as
// little-endian 32-bit integers after the two counts.
QByteArray pairRecord(const zlQuadraticProblem& primal)
{
    std::vector<std::int32_t> values = {primal.cnum, primal.tangentialCount};
    values.reserve(2 + 2 * primal.pairs.size());
    for (const zlIndexPair& p : primal.pairs) {
        values.push_back(p.first);
        values.push_back(p.second);
    }
    std::vector<char> bytes(4 * values.size());
    zlEncodeInt32s(values.data(), values.size(), bytes.data());
    zlContentHash hash;
    hash.add(bytes.data(), bytes.size());
    return kPairRecordHeader + QByteArray::number(primal.cnum) + " " +
           QByteArray::number(primal.tangentialCount) + " " +
           QByteArray::number(static_cast<qulonglong>(primal.pairs.size())) + " " +
           QByteArray::number(static_cast<qulonglong>(hash.result()), 16) + "\r\n";
}

// Bytes a pair record may hold: its form and four numbers on a line.
constexpr qint64 kPairRecordLimit = 256;

void removeDerivedCaches(const zlQuadraticProblem& primal)
{
    for (const zlCacheFile& cache : zlDerivedCachesOf(primal).all())
        zlRemoveCacheFile(cache.target());
}

bool allExist(const zlCacheFile& a, const zlCacheFile& b, const zlCacheFile& c)
{
    return zlCacheNameTaken(a.target()) && zlCacheNameTaken(b.target()) && zlCacheNameTaken(c.target());
}

// Where primal variable v lies: its flexibility block, the block's first variable and size.
// block is -1 when v is absent, outside the blocks or its block has no usable matrix.
struct BlockSpot {
    int block = -1;
    int start = 0;
    int local = 0;
    int size = 0;
};

BlockSpot locate(const zlQuadraticProblem& dual, int v)
{
    BlockSpot spot;
    if (v < 0)
        return spot;
    int start = 0, local = v;
    int j = 0;
    const int count = int(dual.flexBlockSizes.size());
    while (j < count && local >= dual.flexBlockSizes[j]) {
        local -= dual.flexBlockSizes[j];
        start += dual.flexBlockSizes[j];
        ++j;
    }
    if (j >= count || j >= int(dual.flexBlocks.size()))
        return spot;
    const int size = dual.flexBlockSizes[j];
    const zlDenseMatrix* c = dual.flexBlocks[j].get();
    if (size <= 0 || !c || c->rows < size || c->cols < size)
        return spot;
    spot.block = j;
    spot.start = start;
    spot.local = local;
    spot.size = size;
    return spot;
}

// Element (r, k) of a symmetric flexibility block, read from its lower triangle and diagonal.
inline double flexAt(const zlDenseMatrix& c, int r, int k)
{
    return r >= k ? c.at(r, k) : c.at(k, r);
}

// The dual matrix D (cnum x cnum) of the dual problem's primal pairs and flexibility blocks:
// row d is s = C (row d of B)^T taken at the constraints' variables, s being one dense vector of
// the primal's size of which only the blocks of the two sides are touched.
std::unique_ptr<zlDenseMatrix> buildDualMatrix(const zlQuadraticProblem& dual)
{
    const int cnum = dual.cnum;
    const int dofs = dual.dofCount;
    std::unique_ptr<zlDenseMatrix> D(new zlDenseMatrix(cnum, cnum));
    auto pairOf = [&](int i) {
        return i < int(dual.primalPairs.size()) ? dual.primalPairs[i] : zlIndexPair(-1, -1);
    };
#pragma omp parallel if (cnum >= kParallelRows)
    {
        std::vector<double> s(std::size_t(std::max(dofs, 0)), 0.0);
#pragma omp for schedule(dynamic, 16)
        for (int d = 0; d < cnum; ++d) {
            const zlIndexPair pair = pairOf(d);
            const BlockSpot a = locate(dual, pair.first);
            const BlockSpot b = locate(dual, pair.second);
            if (a.block >= 0) {
                const zlDenseMatrix& c = *dual.flexBlocks[a.block];
                for (int k = 0; k < a.size; ++k)
                    s[a.start + k] = flexAt(c, a.local, k);
            }
            if (b.block >= 0) {
                const zlDenseMatrix& c = *dual.flexBlocks[b.block];
                for (int k = 0; k < b.size; ++k)
                    s[b.start + k] -= flexAt(c, b.local, k);
            }
            for (int j = 0; j < cnum; ++j) {
                const zlIndexPair pj = pairOf(j);
                double value = 0.0;
                if (pj.first >= 0 && pj.first < dofs)
                    value = s[pj.first];
                if (pj.second >= 0 && pj.second < dofs)
                    value -= s[pj.second];
                D->at(d, j) = value;
            }
            for (const BlockSpot* spot : {&a, &b})
                if (spot->block >= 0)
                    std::fill(s.begin() + spot->start, s.begin() + spot->start + spot->size, 0.0);
        }
    }
    return D;
}

// Computes D into the dual's matrix file and its factors into its two factor files; the dual is
// left without matrices. 0, 108 when D is not positive definite, 1 when D cannot be saved.
int buildDualCache(zlQuadraticProblem& dual)
{
    dual.freeMatrices();
    dual.blocks.push_back(buildDualMatrix(dual));
    int code = dual.blocks[0]->save(dual.matrixFile.target()) ? zlStatusOk : zlCalcErrorCannotOpenFile;
    if (code == zlStatusOk)
        code = zlFactorBlocks(dual);
    dual.freeMatrices();
    return code;
}

QString failureText(int code, const QString& fileName)
{
    return code == zlCalcErrorCannotOpenFile ? zlCalcErrorText(code) + " " + zlQuotedName(fileName)
                                             : zlCalcErrorText(code);
}

// R0 and R1 of the relative problem from the dual matrix, saved to the relative cache files.
// Returns 0 or the failure code; failureFile names the file of a code 1.
int computeRelativeRigidity(zlQuadraticProblem& rel, zlQuadraticProblem& dual, zlHost* host,
                            QString& failureFile)
{
    zlStopwatch clock;
    // A dual whose matrices are in memory is used as it is and keeps them.
    const bool loadsDual = dual.blocks.empty();
    if (loadsDual && !dual.loadCachedMatrices()) {
        // A dual cache that does not load is built again from the dual's own data.
        int code = buildDualCache(dual);
        if (code == zlStatusOk && !dual.loadCachedMatrices())
            code = zlCalcErrorCannotOpenFile;
        if (code != zlStatusOk) {
            dual.freeMatrices();
            failureFile = dual.matrixFile.path();
            return code;
        }
    }
    const int code = zlInvertAccurate(rel.size, *dual.blocks[0], rel.blocks, host);
    if (loadsDual)
        dual.freeMatrices();
    if (code != 0)
        return code;
    zlProgramLog().writeLine("\nrelative rigidity matrix: " + QString::number(clock.seconds(), 'g', 6) + "s");
    for (std::size_t i = 0; i < rel.blocks.size(); ++i) {
        const zlCacheFile name = i == 0 ? rel.matrixFile : rel.matrixFile.beside(QString::number(i) + "_");
        if (!rel.blocks[i]->save(name.target())) {
            failureFile = name.path();
            return zlCalcErrorCannotOpenFile;
        }
    }
    return 0;
}

// Loads R0 and R1 from the relative cache files into the two blocks; false when either does not.
bool loadRelativeBlocks(zlQuadraticProblem& rel)
{
    rel.blocks.emplace_back(new zlDenseMatrix(rel.cnum, rel.size));
    return rel.blocks[0]->load(rel.matrixFile.target()) &&
           rel.blocks[1]->load(rel.matrixFile.beside("1_").target());
}

// The fields that the dual and the relative problem take alike from the primal: one block of
// cnum variables over the primal's constraints, result lists of cnum entries and the file names:
// the matrix and init factor caches given, the current files beside the primal's with the suffix.
std::unique_ptr<zlQuadraticProblem> derivedProblem(const zlQuadraticProblem& primal,
                                                   const zlCacheFile& matrixFile, const zlCacheFile& chol,
                                                   const zlCacheFile& invChol, const char* factorSuffix)
{
    std::unique_ptr<zlQuadraticProblem> p(new zlQuadraticProblem);
    const int count = std::max(primal.cnum, 0);
    p->blockCount = 1;
    p->blockSizes = {primal.cnum};
    p->size = primal.cnum;
    p->cnum = primal.cnum;
    p->dofCount = primal.size;
    p->flexBlockSizes = primal.blockSizes;
    p->primalPairs = primal.pairs;
    p->pairs.resize(std::size_t(count));
    p->forces.assign(std::size_t(count), 0.0);
    p->solution.assign(std::size_t(count), 0.0);
    p->activeForces.assign(std::size_t(count), 0.0);
    // The caches are reached as the primal's are: through the same folder, or by name.
    p->matrixFile = matrixFile;
    p->factors.nameInit(chol, invChol);
    // The current factors, active set and forces of the form's own solves sit beside the
    // primal's; a file the primal has not got stays none, and nothing is written under it.
    auto beside = [factorSuffix](const zlCacheFile& name) { return name.beside(factorSuffix); };
    p->factors.nameCurrent(beside(primal.factors.files().currentChol()),
                           beside(primal.factors.files().currentInvChol()));
    p->activeSetFile = beside(primal.activeSetFile);
    p->activeForcesFile = beside(primal.activeForcesFile);
    return p;
}

} // namespace

zlDerivedCacheNames zlDerivedCachesOf(const zlQuadraticProblem& primal)
{
    const zlCacheFile& chol = primal.factors.files().chol();
    const zlCacheFile& invChol = primal.factors.files().invChol();
    zlDerivedCacheNames names;
    names.dualMatrix = primal.matrixFile.beside("dual_matr_");
    names.dualChol = chol.beside("dual_");
    names.dualInvChol = invChol.beside("dual_");
    names.pairRecord = primal.matrixFile.beside("dual_pairs_");
    names.relMatrix = primal.matrixFile.beside("rel_matr_");
    names.relMatrix1 = names.relMatrix.beside("1_");
    names.relChol = chol.beside("rel_");
    names.relInvChol = invChol.beside("rel_");
    return names;
}

std::unique_ptr<zlQuadraticProblem>
zlQuadraticProblem::makeDual(std::vector<std::shared_ptr<zlDenseMatrix>> flexibility, bool buildCaches) const
{
    const zlDerivedCacheNames names = zlDerivedCachesOf(*this);
    std::unique_ptr<zlQuadraticProblem> dual =
        derivedProblem(*this, names.dualMatrix, names.dualChol, names.dualInvChol, "dual_");
    dual->isDual = 1;
    dual->flexBlocks = std::move(flexibility);
    for (int i = 0; i < cnum; ++i)
        dual->pairs[i] = zlIndexPair(-1, i);
    dual->gaps.assign(dual->pairs.size(), 0.0);
    dual->linearTerm = gaps;
    dual->ipmMultipliers.assign(dual->pairs.size(), 0.0);

    // Caches built for another constraint list (holes added or removed since) are dropped with
    // the relative caches derived from them.
    const QByteArray record = pairRecord(*this);
    const zlFileTarget& recordFile = names.pairRecord.target();
    // The record is one short line: anything longer is no record of these caches.
    QByteArray found;
    // A record of other constraints goes with the caches built for them.
    if (zlReadCheckedCacheFile(recordFile, 1, kPairRecordLimit, found) && found != record)
        zlDropCacheFile(recordFile, QStringLiteral("was written for other constraints"));
    if (found != record) {
        if (allExist(dual->matrixFile, dual->factors.files().chol(), dual->factors.files().invChol()))
            zlProgramLog().writeLine("\nThe cached dual matrix " + zlQuotedName(dual->matrixFile.path()) +
                                     " was built for other constraints; it is built again");
        removeDerivedCaches(*this);
        // Without a build the caches are made on first use (rebuildDualCache) for these pairs.
        if (!buildCaches && !zlWriteCacheBytes(recordFile, record))
            zlProgramLog().writeLine("\n" + failureText(zlCalcErrorCannotOpenFile, recordFile.path()));
    }
    if (buildCaches &&
        !allExist(dual->matrixFile, dual->factors.files().chol(), dual->factors.files().invChol())) {
        const int code = buildDualCache(*dual);
        if (code != zlStatusOk)
            zlProgramLog().writeLine("\n" + failureText(code, dual->matrixFile.path()));
        else if (!zlWriteCacheBytes(recordFile, record))
            zlProgramLog().writeLine("\n" + failureText(zlCalcErrorCannotOpenFile, recordFile.path()));
    }
    return dual;
}

std::unique_ptr<zlQuadraticProblem> zlQuadraticProblem::makeRelative(const zlQuadraticProblem& dual) const
{
    if (relativeKind != 0)
        return nullptr;
    const zlDerivedCacheNames names = zlDerivedCachesOf(*this);
    std::unique_ptr<zlQuadraticProblem> rel =
        derivedProblem(*this, names.relMatrix, names.relChol, names.relInvChol, "rel_");
    rel->relativeKind = 1;
    rel->flexBlocks = dual.flexBlocks;
    rel->rigiditySource = this;
    const int count = int(rel->pairs.size());
    zlIndexPair* relPairs = rel->pairs.data();
#pragma omp parallel for schedule(dynamic) if (count >= 1024)
    for (int i = 0; i < count; ++i)
        relPairs[i] = zlIndexPair(i, -1);
    rel->gaps = gaps;
    rel->linearTerm.assign(std::size_t(count), 0.0);
    return rel;
}

const zlDenseMatrix* zlQuadraticProblem::partRigidityBlock(int first, int count) const
{
    if (relativeKind == 1)
        return rigiditySource && rigiditySource->relativeKind == 0
                   ? rigiditySource->partRigidityBlock(first, count)
                   : nullptr;
    if (isDual != 0)
        return nullptr;
    int start = 0;
    for (std::size_t k = 0; k < blockSizes.size() && static_cast<int>(k) < blockCount; ++k) {
        const int size = blockSizes[k];
        if (start == first && size == count) {
            const zlDenseMatrix* b = k < blocks.size() ? blocks[k].get() : nullptr;
            return b && !b->isPacked() && b->rows == count && b->cols == count ? b : nullptr;
        }
        start += size;
    }
    return nullptr;
}

int zlQuadraticProblem::rebuildDualCache()
{
    if (isDual != 1)
        return zlCalcErrorCannotOpenFile;
    waitForFactorFiles();
    for (const zlCacheFile& cache : {matrixFile, factors.files().chol(), factors.files().invChol()})
        zlRemoveCacheFile(cache.target());
    const int code = buildDualCache(*this);
    if (code != zlStatusOk)
        zlProgramLog().writeLine("\n" + failureText(code, matrixFile.path()));
    return code;
}

bool zlQuadraticProblem::rebuildRelativeRigidity(zlQuadraticProblem& rel, zlQuadraticProblem& dual) const
{
    if (relativeKind != 0 || rel.relativeKind != 1)
        return false;
    rel.freeMatrices();
    for (const zlCacheFile& cache : {rel.matrixFile, rel.matrixFile.beside("1_"), rel.factors.files().chol(),
                                     rel.factors.files().invChol()})
        zlRemoveCacheFile(cache.target());
    return createRelativeRigidity(rel, dual);
}

bool zlQuadraticProblem::createRelativeRigidity(zlQuadraticProblem& rel, zlQuadraticProblem& dual) const
{
    if (relativeKind != 0)
        return false;
    rel.waitForFactorFiles();
    // The build runs on the solver thread count in force, like the solves: taking every
    // processor whatever the setting stalls it when the machine is busy with other work.
    if (allExist(rel.matrixFile, rel.factors.files().chol(), rel.factors.files().invChol()))
        return true;

    zlHost* host = zlCurrentHost();
    const QString question = is3D
                                 ? "Creation of the 3D relative problem requires some time (once per model). "
                                   "Do you want to proceed?"
                                 : "Creation of the relative problem requires some time (once per model). "
                                   "Do you want to proceed?";
    // The box has no default button; without a user the build goes ahead.
    if (!host->question("Warning", question, true))
        return false;

    // The bar of the relative build starts at value 0.
    zlProgressScope progress;
    progress.set(0);
    rel.freeMatrices();
    rel.status = zlStatusOk;
    rel.blocks.emplace_back(new zlDenseMatrix(rel.cnum, rel.size));
    bool loaded = zlCacheNameTaken(rel.matrixFile.target()) && loadRelativeBlocks(rel);
    int code = 0;
    QString failureFile;
    if (!loaded) {
        // A relative cache that does not load is computed afresh, from one zero block.
        rel.blocks.resize(1);
        std::fill(rel.blocks[0]->values.begin(), rel.blocks[0]->values.end(), 0.0);
        code = computeRelativeRigidity(rel, dual, host, failureFile);
    }
    if (code == 0) {
        host->progress(zlPROGRESS_SET, 232);
        code = zlFactorBlocks(rel);
    }
    if (code != 0) {
        // Nothing half-built stays in memory; the cache files of R0 and R1 are written only
        // after a complete inverse.
        rel.freeMatrices();
        rel.status = code;
        const QString text = failureText(code, failureFile);
        zlProgramLog().writeLine("\n" + text);
        host->message(zlMESSAGE_CRITICAL, "Error", text);
        return false;
    }
    return true;
}

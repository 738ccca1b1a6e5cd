// Rigidity and flexibility blocks of a net's primal problems and the caches of their factors
// and inverses in the project's folder "calc_tmp". A net's caches carry a record of the files
// they came from (what identifies each file and a hash of its bytes); when one of them holds other
// bytes, or a cache does not load, every cache of the net and form is dropped and built again.
#include "calc/calculation.h"

#include "calc/calc_net_set.h"
#include "calc/matrix_files.h"
#include "foundation/file_identity.h"
#include "foundation/host.h"
#include "foundation/input_files.h"
#include "foundation/log.h"
#include "foundation/memory_info.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "solvers/block_cholesky.h"
#include "solvers/cache_files.h"
#include "solvers/dense_matrix.h"
#include "solvers/free_part_problem.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The part of the cache names that tells nets and forms apart: the net index and "_3D_" or "_".
QString suffix(int netIndex, bool is3D)
{
    return QString::number(netIndex) + (is3D ? "_3D_" : "_");
}

QString flexCacheName(const QString& folder, int block, int netIndex, bool is3D)
{
    return folder + "flex" + QString::number(block) + "_" + QString::number(netIndex) + (is3D ? "_3D" : "");
}

// Removes the names with the records of their writes (a link itself, never what it leads to).
void removeFiles(const std::shared_ptr<zlProjectFolder>& folder, const QStringList& names)
{
    for (const QString& name : names)
        zlRemoveCacheFile(folder, name);
}

// Every cache of the net and form: the block factors, the flexibility blocks and the dual and
// relative matrices with their factors; the record of the constraints the derived ones were built
// for too, unless keepPairRecord.
void removeNetCaches(zlQuadraticProblem& primal, const QString& folder, bool keepPairRecord = false)
{
    // A factor file still being written would come back after its removal.
    primal.waitForFactorFiles();
    const int net = primal.netIndex;
    const zlDerivedCacheNames derived = zlDerivedCachesOf(primal);
    QStringList names = derived.all();
    if (keepPairRecord)
        names.removeAll(derived.pairRecord);
    names << primal.factors.files().chol() << primal.factors.files().invChol();
    for (int i = 0; i < primal.blockCount; ++i)
        names << flexCacheName(folder, i, net, primal.is3D);
    removeFiles(primal.heldFolder(), names);
}

// Every name the net's caches of the form take in the folder (tail as suffix gives it), the
// current factors, active set and forces of the primal and the derived problems included.
QStringList netCacheNames(const zlQuadraticProblem& primal, const QString& folder, const QString& tail)
{
    const zlDerivedCacheNames derived = zlDerivedCachesOf(primal);
    QStringList names = derived.all();
    names << folder + "_sources_" + tail << primal.factors.files().chol() << primal.factors.files().invChol();
    for (const char* current : {"_curr_chol_", "_curr_ichol_", "_curr_act_", "_curr_resid_"})
        for (const char* form : {"", "dual_", "rel_"})
            names << folder + current + tail + form;
    for (int i = 0; i < primal.blockCount; ++i)
        names << flexCacheName(folder, i, primal.netIndex, primal.is3D);
    // The records of what was written to each, which are written after their caches.
    for (int k = 0, count = names.size(); k < count; ++k)
        names << zlCacheRecordName(names[k]);
    return names;
}

// A source file is identified (zlFileIdentity, its hash zlHASH_CACHE) by where it lies and when it
// last changed (read without opening it), and a hash of its bytes. A file of the same bytes under
// another name, or copied, or touched, is the same source; one changed in any way, however its
// times were set, is not.

// The record's form; a record of an earlier form (2: hashes by XXH64) drops the caches once.
const QByteArray kRecordHeader = QByteArrayLiteral("sources 3\r\n");
// Bytes a line of the record may take: six numbers and a file name.
constexpr qint64 kRecordLineLimit = 6 * 21 + 8192;

// The bytes a record of that many sources may hold.
qint64 recordLimit(int sources)
{
    return kRecordHeader.size() + qint64(sources) * kRecordLineLimit;
}

// The source's status, its bytes not hashed, reached through the project's folder as its reader
// reaches it; none() for anything but a regular file (links followed as the folder's resolver
// says). The record has always written the place of a missing source as 0 0.
zlFileIdentity statOf(const zlProjectFolder* folder, const QString& name)
{
    struct stat s = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = name.isEmpty() ? -1 : zlOpenFoundFile(folder, name, s, found, true);
    if (fd < 0) {
        zlFileIdentity none;
        none.device = 0;
        none.inode = 0;
        return none;
    }
    ::close(fd);
    return zlFileIdentity::ofStatus(s);
}

// The source's identity with the hash of its bytes, read as an input file of the project's folder;
// false when it cannot be read whole (the identity is then as it was).
bool hashSource(const zlProjectFolder* folder, const QString& name, zlFileIdentity& id)
{
    QFile file;
    zlFileIdentity read;
    if (name.isEmpty() ||
        !zlOpenInputFileIn(folder, file, name, QIODevice::ReadOnly | QIODevice::Unbuffered, nullptr) ||
        !zlIdentifyOpenFile(file.handle(), zlHASH_CACHE, read))
        return false;
    id = read;
    return true;
}

// The record's entries, one per line after the header; false for a record of another form.
bool parseRecord(const QByteArray& bytes, std::vector<zlFileIdentity>& entries)
{
    if (!bytes.startsWith(kRecordHeader))
        return false;
    const QList<QByteArray> lines = bytes.mid(kRecordHeader.size()).split('\n');
    for (int k = 0; k + 1 < lines.size(); ++k) {
        const QList<QByteArray> f = lines[k].trimmed().split(' ');
        if (f.size() < 6)
            return false;
        bool ok[6];
        zlFileIdentity e;
        e.size = f[0].toLongLong(&ok[0]);
        e.modified = f[1].toLongLong(&ok[1]);
        e.changed = f[2].toLongLong(&ok[2]);
        e.device = static_cast<qint64>(f[3].toULongLong(&ok[3]));
        e.inode = static_cast<qint64>(f[4].toULongLong(&ok[4]));
        // Read as a number, so that the hash compares as the identity call writes it.
        e.hash = QByteArray::number(f[5].toULongLong(&ok[5], 16), 16);
        if (!std::all_of(ok, ok + 6, [](bool b) { return b; }))
            return false;
        entries.push_back(e);
    }
    return lines.last().isEmpty();
}

// One line per source: its identity and, for the reader, its name (not compared).
QByteArray recordBytes(const QStringList& files, const std::vector<zlFileIdentity>& entries)
{
    QByteArray record = kRecordHeader;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const zlFileIdentity& e = entries[k];
        // The system's device and inode numbers are unsigned; a source never hashed has hash 0.
        record += QByteArray::number(e.size) + ' ' + QByteArray::number(e.modified) + ' ' +
                  QByteArray::number(e.changed) + ' ' + QByteArray::number(quint64(e.device)) + ' ' +
                  QByteArray::number(quint64(e.inode)) + ' ' + (e.hash.isEmpty() ? QByteArray("0") : e.hash) +
                  ' ' + files[int(k)].toUtf8() + "\r\n";
    }
    return record;
}

// The sources as they are now, against the record of the caches (the file recordName): true when
// every source holds the bytes it held when the caches were made. A source whose status is the
// recorded one is not read, unless its last change came no earlier than the record (a change
// within the same tick of the clock would leave the same times): its bytes are hashed, as are
// those of every source whose status differs. current gets the sources' entries, hashed where
// known; rewrite is set when the record should be written again.
bool sourcesUnchanged(const std::shared_ptr<zlProjectFolder>& folder, const QString& recordName,
                      const QStringList& files, std::vector<zlFileIdentity>& current, bool& rewrite)
{
    current.clear();
    for (const QString& name : files)
        current.push_back(statOf(folder.get(), name));
    std::vector<zlFileIdentity> recorded;
    rewrite = true;
    // The record is read as found: a pipe, link or a file too large for its lines is removed.
    const qint64 limit = recordLimit(files.size());
    QFile record;
    if (!zlOpenCacheFile(folder, record, recordName, kRecordHeader.size(), limit))
        return false;
    struct stat recordStatus = {};
    if (::fstat(record.handle(), &recordStatus) != 0)
        return false;
    // Only a record that holds what was written to it vouches for the caches.
    zlCacheCheck check(folder, recordName, record.handle());
    if (!check.valid())
        return false;
    const QByteArray bytes = record.read(std::min<qint64>(recordStatus.st_size, limit));
    zlCacheDigest found(bytes.size());
    found.hashAll({{0, bytes.size(), bytes.constData()}}, false);
    if (!check.confirm(found))
        return false;
    if (!parseRecord(bytes, recorded) || recorded.size() != current.size()) {
        record.close();
        zlDropCacheFile(folder, recordName,
                        QStringLiteral("holds no record of the %1 source files").arg(files.size()),
                        recordStatus.st_dev, recordStatus.st_ino);
        return false;
    }
    const qint64 recordTime = zlFileIdentity::ofStatus(recordStatus).modified;
    rewrite = false;
    // The line of a source that no longer holds the recorded bytes.
    auto changed = [&](int k) {
        zlProgramLog().writeLine(QStringLiteral("The caches recorded in ") + recordName +
                                 QStringLiteral(" were made from other bytes of ") + files[k] +
                                 QStringLiteral(": they are built again"));
        return false;
    };
    for (std::size_t k = 0; k < current.size(); ++k) {
        zlFileIdentity& now = current[k];
        const zlFileIdentity& then = recorded[k];
        if (now.size != then.size)
            return rewrite = true, changed(int(k));
        if (now.size < 0)
            continue;
        if (now.sameStatus(then) && then.changed < recordTime) {
            now.hash = then.hash;
            continue;
        }
        rewrite = true;
        if (!hashSource(folder.get(), files[int(k)], now) || !now.sameBytes(then))
            return changed(int(k));
    }
    return true;
}

// Hashes of the sources not hashed yet, for the record of caches made afresh.
void hashSources(const zlProjectFolder* folder, const QStringList& files,
                 std::vector<zlFileIdentity>& entries)
{
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (!entries[k].none() && entries[k].hash.isEmpty() && !hashSource(folder, files[int(k)], entries[k]))
            entries[k].size = -1;
}

// The rigidity, flexibility and structure files of the net: what its block factors and
// flexibility blocks are made from. The gap files are not among them: a save rewrites them, and
// the caches made from the gaps (current factors, active sets, forces) are renewed at every load.
QStringList netSources(const zlNetScene* scene, int netIndex, int first, int end, const QStringList& rigidity)
{
    QStringList files = rigidity.mid(first, end - first);
    if (!scene)
        return files;
    const zlProjectDescription& project = scene->project;
    for (int k = first; k < end && k < project.netFlexFiles.size(); ++k)
        files << project.netFlexFiles[k];
    if (netIndex < project.netStructureFiles.size())
        files << project.netStructureFiles[netIndex];
    return files;
}

// Bytes the open's work matrices take at their peak beside the net's rigidity blocks: what the
// factors write (the lower triangles of their diagonal blocks, the packed factor's work vector,
// and at least a page per row of the dense inverse factor) and, unless flexBlocks is false, one
// flexibility block per rigidity block. The pages of zeros outside the blocks take no memory.
int64_t workMemory(const zlQuadraticProblem& problem, bool flexBlocks)
{
    const int64_t n = problem.size;
    int64_t triangles = 0, squares = 0;
    for (int b : problem.blockSizes) {
        triangles += int64_t(b) * (b + 1) / 2;
        squares += int64_t(b) * b;
    }
    const int64_t inverse = std::min(8 * n * n, 8 * triangles + static_cast<int64_t>(zlPageSize) * n);
    return 8 * (triangles + n) + inverse + (flexBlocks ? 8 * squares : 0);
}

// The inverse of rigidity block i into out. While the problem holds its init factors, the block
// is M^T M for the diagonal block M of the inverse factor, the same arithmetic (and bits) that
// inverting the block afresh would repeat; otherwise the block is inverted.
bool invertBlock(const zlQuadraticProblem& problem, int i, zlDenseMatrix& out)
{
    const int n = problem.blockSizes[static_cast<std::size_t>(i)];
    if (const zlDenseMatrix* j = problem.factors.initInverse(problem.size)) {
        std::size_t offset = 0;
        for (int k = 0; k < i; ++k)
            offset += static_cast<std::size_t>(problem.blockSizes[static_cast<std::size_t>(k)]);
        zlFactorProduct(n, j->values.data() + offset * j->cols + offset, static_cast<std::size_t>(j->cols),
                        out);
        return true;
    }
    return zlInvertSpd(n, *problem.blocks[static_cast<std::size_t>(i)], out) == zlStatusOk;
}

// False, with the reason for the open's failure message, when the system cannot give need bytes.
bool memoryAvailable(int64_t need, int netIndex)
{
    const int64_t available = zlAvailableMemory();
    if (available < 0 || need <= available)
        return true;
    const QString reason = QStringLiteral("not enough memory: the matrices of net %1 need %2, the system has "
                                          "%3 free")
                               .arg(netIndex)
                               .arg(zlGigabytes(need), zlGigabytes(available));
    zlSetErrorReason(reason);
    zlProgramLog().writeLine("Error: " + reason);
    return false;
}

// The other project folder's names of the files: the same file names in target.
QStringList namesIn(const QString& target, const QStringList& files)
{
    QStringList names;
    for (const QString& file : files)
        names << target + QFileInfo(file).fileName();
    return names;
}

// Links the files into the folder target and copies the records there: all or none of them, and
// only when none of their names is taken there. Records are copied since each project rewrites
// its own, and a file of several names is written in place; a record that does not hold what was
// written to it is not copied, and the copy's first read makes the group again.
bool shareGroup(const std::shared_ptr<zlProjectFolder>& source, QStringList files, const QStringList& records,
                const std::shared_ptr<zlProjectFolder>& copy, const QString& target)
{
    // Only regular files are shared: a link or pipe at a cache's name is no cache.
    struct stat status = {};
    for (const QString& file : files + records)
        if (!zlStatInFolder(source.get(), file, status) || !S_ISREG(status.st_mode))
            return false;
    // The record of what was written to a cache goes with it; a cache without one is made again
    // by the copy's first read, as by the project's own.
    for (int k = 0, count = files.size(); k < count; ++k)
        if (zlStatInFolder(source.get(), zlCacheRecordName(files[k]), status) && S_ISREG(status.st_mode))
            files << zlCacheRecordName(files[k]);
    const QStringList linkNames = namesIn(target, files);
    const QStringList recordNames = namesIn(target, records);
    for (const QString& name : linkNames + recordNames)
        if (zlStatInFolder(copy.get(), name, status) || errno != ENOENT)
            return false;
    QStringList made;
    bool shared = zlEnsureOwnFolder(copy.get(), target.chopped(1));
    for (int k = 0; shared && k < files.size(); ++k) {
        shared = zlLinkInFolder(source.get(), files[k], copy.get(), linkNames[k]);
        if (shared)
            made << linkNames[k];
    }
    for (int k = 0; shared && k < records.size(); ++k) {
        QByteArray bytes;
        shared = zlReadCheckedCacheFile(source, records[k], 1, recordLimit(128), bytes) &&
                 zlWriteCacheBytes(copy, recordNames[k], bytes);
        if (shared)
            made << recordNames[k];
    }
    if (!shared)
        for (const QString& name : qAsConst(made))
            zlRemoveCacheFile(copy, name);
    return shared;
}

} // namespace

QString zlCalculation::cacheFolder()
{
    const QString project = zlCurrentHost()->projectFolder();
    if (project.isEmpty())
        return QString();
    // The caches are reached through the project's folder, held by the open project: no link in it
    // leads a cache out of the project.
    return project + "/calc_tmp/";
}

std::shared_ptr<zlProjectFolder> zlCalculation::heldFolder() const
{
    return scene ? scene->heldFolder() : nullptr;
}

int zlCalculation::loadRigidityMatrices(int netIndex, int first, int end, QStringList list)
{
    // The caches of an earlier load may be removed or read again below.
    waitForCacheFiles();
    if (first < 0 || end < first || end > list.size())
        return zlMatrixFileCannotOpen;
    const bool is3D = end > first && list[first].contains(QLatin1String("_3D."));
    zlQuadraticProblem* problem = primalOf(netIndex, is3D);
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!problem || !net)
        return zlMatrixFileCannotOpen;
    auto* freePart = dynamic_cast<zlQuadraticProblemFreePart*>(problem);

    problem->blockCount = end - first;
    problem->blockSizes.assign(static_cast<std::size_t>(problem->blockCount), 0);
    problem->blocks.clear();
    problem->size = 0;
    int64_t total = 0;
    // No block is larger than what the net has room for: the rest of its degrees of freedom. The
    // blocks, as every file of the project, are read through the folder the open holds.
    const std::shared_ptr<zlProjectFolder> held = heldFolder();
    const int64_t netSize = net->computationSize(is3D);
    for (int i = 0; i < problem->blockCount; ++i) {
        std::unique_ptr<zlDenseMatrix> block;
        int kind = zlBLOCK_PLAIN;
        const int code = zlReadRigidityBlock(held, list[first + i], is3D, block, kind,
                                             std::max<int64_t>(netSize - total, 0));
        if (code != zlMatrixFileOk)
            return code;
        total += block->rows;
        problem->blockSizes[static_cast<std::size_t>(i)] = block->rows;
        if (freePart && kind == zlBLOCK_FREE)
            freePart->freeBlock = i;
        if (freePart && kind == zlBLOCK_RIGID)
            freePart->rigidBlock = i;
        problem->blocks.push_back(std::move(block));
    }
    if (total != netSize)
        return zlMatrixFileCannotOpen;
    problem->size = static_cast<int>(total);
    // Checked before the factors are allocated, so that a project too large for the machine
    // fails with a message instead of the process being killed.
    if (!memoryAvailable(workMemory(*problem, !freePart), netIndex))
        return zlMatrixFileNoMemory;
    if (freePart) {
        freePart->initBlockMaps();
        const QVector<int> nodes = net->computationNodeIndices(false);
        freePart->setIndexList(std::vector<int>(nodes.begin(), nodes.end()));
    }

    const QString folder = cacheFolder();
    QString movedAside;
    const bool made = !folder.isEmpty() && zlEnsureOwnFolder(held.get(), folder.chopped(1), &movedAside);
    // The user hears what stood where the caches go, as a save as tells it of its copy.
    if (!movedAside.isEmpty()) {
        zlProgramLog().writeLine(movedAside);
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Open project"), movedAside);
    }
    if (!made) {
        zlProgramLog().writeLine("Error: cannot create the cache folder " + folder +
                                 (folder.isEmpty() ? "calc_tmp (no project folder)" : ""));
        return zlMatrixFileCannotOpen;
    }
    const QString tail = suffix(netIndex, is3D);
    problem->setHeldFolder(held);
    problem->matrixFile = folder + (is3D ? "3D_" : "") + QString::number(netIndex) + "_";
    problem->factors.nameInit(folder + "_init_chol_" + tail, folder + "_init_ichol_" + tail);
    // Whatever stands at a cache's name but a regular file (a pipe, a link, a folder) goes before
    // any cache is read or written: the caches written first (the active set, the record) would
    // otherwise wait on a pipe or write through a link.
    for (const QString& name : netCacheNames(*problem, folder, tail))
        zlClearCacheName(held, name);
    QStringList& read = cachesRead[qMakePair(netIndex, is3D)];
    read.clear();

    // Caches of other files, or of a failed or half-written build, are dropped as a whole.
    const QString recordName = folder + "_sources_" + tail;
    const QStringList sourceFiles = netSources(scene, netIndex, first, end, list);
    std::vector<zlFileIdentity> sources;
    bool rewriteRecord = true;
    if (!sourcesUnchanged(held, recordName, sourceFiles, sources, rewriteRecord))
        removeNetCaches(*problem, folder);
    const QString chol = problem->factors.files().chol();
    const QString invChol = problem->factors.files().invChol();
    const bool bothExist = zlCacheNameTaken(held, chol) && zlCacheNameTaken(held, invChol);
    // The factors of a net with flexibility blocks serve the open only to form those blocks: the
    // files are not read, and a solve that needs the factors reads them then. A free part's
    // iteration works on the factors in memory.
    const bool fits = bothExist && (freePart ? problem->setWorkMatrixFiles(chol, invChol)
                                             : problem->useFactorFiles(chol, invChol));
    if (fits)
        read << chol << invChol;
    if (!fits) {
        removeNetCaches(*problem, folder);
        zlRemoveCacheFile(held, recordName);
        rewriteRecord = true;
        // The files are written while the computation goes on: it reads the factors only in
        // memory, and without a free part only the inverse factor, to form the flexibility
        // blocks: the packed factor goes once its file is written.
        const int code =
            zlFactorBlocks(*problem, freePart ? zlFactorFiles::WrittenBeside : zlFactorFiles::FactorDropped);
        if (code != zlStatusOk)
            return code;
    }
    if (rewriteRecord) {
        hashSources(held.get(), sourceFiles, sources);
        zlWriteCacheBytes(held, recordName, recordBytes(sourceFiles, sources));
    }

    // The current factors start as the init factors: no copy is made of them.
    problem->takeInitAsCurrent(folder + "_curr_chol_" + tail, folder + "_curr_ichol_" + tail,
                               folder + "_curr_act_" + tail, folder + "_curr_resid_" + tail);
    problem->linearTerm.resize(static_cast<std::size_t>(problem->size), 0.0);
    problem->solution.resize(static_cast<std::size_t>(problem->size), 0.0);
    return zlMatrixFileOk;
}

std::vector<std::shared_ptr<zlDenseMatrix>>
zlCalculation::loadFlexibilityMatrices(int netIndex, int first, const QStringList& list, bool is3D)
{
    cacheWriter.wait();
    std::vector<std::shared_ptr<zlDenseMatrix>> result;
    // Blocks found by inversion go to their caches on the writer's thread: nothing changes them,
    // and the computation need not wait for the files.
    std::vector<zlCacheWriter::Job> writes;
    zlQuadraticProblem* problem = primalOf(netIndex, is3D);
    if (!problem)
        return result;
    const QString folder = cacheFolder();
    for (int i = 0; i < problem->blockCount && i < static_cast<int>(problem->blocks.size()); ++i) {
        const int n = problem->blockSizes[static_cast<std::size_t>(i)];
        auto block = std::make_shared<zlDenseMatrix>(n, n);
        result.push_back(block);
        const int entry = first + i;
        const bool listed = entry >= 0 && entry < list.size();
        if (listed && zlReadFlexibilityFile(heldFolder(), list[entry], n, *block))
            continue;
        const QString cache = folder.isEmpty() ? QString() : flexCacheName(folder, i, netIndex, is3D);
        if (!cache.isEmpty() && zlCacheNameTaken(problem->heldFolder(), cache)) {
            if (zlReadFlexibilityCache(problem->heldFolder(), cache, n, *block)) {
                cachesRead[qMakePair(netIndex, is3D)] << cache;
                continue;
            }
            // A cache that does not load: the dual and relative matrices built on it go too. It
            // is removed, not written over: another project's folder may share it (a link).
            removeFiles(problem->heldFolder(), zlDerivedCachesOf(*problem).all() << cache);
        }
        if (listed) {
            zlProgramLog().writeLine(
                "File " + list[entry] +
                "\r\n contains not correct flexibility matrix, rigidity matrix is inversed");
        } else {
            // No flexibility file is listed for the block: the line names the rigidity file.
            const QStringList rigidity =
                scene ? (is3D ? scene->project.rigidityMatrix3DFiles : scene->project.rigidityMatrixFiles)
                      : QStringList();
            const QString source = entry >= 0 && entry < rigidity.size()
                                       ? "the rigidity matrix file " + rigidity[entry]
                                       : QStringLiteral("block %1 of net %2").arg(i).arg(netIndex);
            zlProgramLog().writeLine("No flexibility matrix file is listed for " + source +
                                     ", rigidity matrix is inversed");
        }
        if (invertBlock(*problem, i, *block) && !cache.isEmpty())
            writes.emplace_back(cache, block);
    }
    cacheWriter.start(problem->heldFolder(), std::move(writes));
    // The range-space solves work on the rigidity and flexibility blocks; the factors, once
    // their files are written, are read back only by a solve that rotates them.
    if (!dynamic_cast<zlQuadraticProblemFreePart*>(problem))
        problem->dropFactorsHeldInFiles();
    return result;
}

bool zlCalculation::loadDerivedMatrices(zlQuadraticProblem& problem)
{
    const bool dual = problem.isDual == 1;
    const bool relative = !dual && problem.relativeKind == 1;
    if ((!dual && !relative) || !problem.blocks.empty())
        return true;
    // A cache that does not load is removed by the load: whether there was one is asked first.
    struct stat found = {};
    const bool cached = zlStatInFolder(problem.heldFolder().get(), problem.matrixFile, found);
    if (problem.loadCachedMatrices()) {
        QStringList& read = cachesRead[qMakePair(problem.netIndex, problem.is3D)];
        read << problem.matrixFile;
        if (relative)
            read << problem.matrixFile + "1_";
        read << problem.factors.files().chol() << problem.factors.files().invChol();
        return true;
    }
    problem.freeMatrices();
    const QString form = dual ? QStringLiteral("dual") : QStringLiteral("relative");
    // The open builds no dual matrices: without any cache file they are built on first use.
    if (cached)
        zlProgramLog().writeLine(
            QStringLiteral("The cached matrices of the %1 problem of net %2 (%3) do not load; "
                           "they are built again")
                .arg(form)
                .arg(problem.netIndex)
                .arg(problem.matrixFile));
    bool built = false;
    if (dual) {
        built = problem.rebuildDualCache() == zlStatusOk;
    } else {
        const zlQuadraticProblem* primal = primalOf(problem.netIndex, problem.is3D);
        zlQuadraticProblem* ownDual = dualOf(problem.netIndex, problem.is3D);
        built = primal && ownDual && primal->rebuildRelativeRigidity(problem, *ownDual);
    }
    if (built && problem.loadCachedMatrices())
        return true;
    problem.freeMatrices();
    zlProgramLog().writeLine(QStringLiteral("The matrices of the %1 problem of net %2 cannot be built")
                                 .arg(form)
                                 .arg(problem.netIndex));
    return false;
}

bool zlCalculation::rebuildNetCaches(int netIndex, bool is3D, QStringList& dropped, QStringList& sources)
{
    sources.clear();
    waitForCacheFiles();
    dropped = cachesRead.take(qMakePair(netIndex, is3D));
    zlQuadraticProblem* primal = primalOf(netIndex, is3D);
    if (dropped.isEmpty() || !primal || !scene)
        return false;
    dropped.removeDuplicates();
    const zlProjectDescription& project = scene->project;
    const QStringList& list = is3D ? project.rigidityMatrix3DFiles : project.rigidityMatrixFiles;
    int first = 0;
    for (int k = 0; k < netIndex; ++k)
        first += scene->netMatrixCounts.value(k);
    const int end = first + scene->netMatrixCounts.value(netIndex);
    sources = netSources(scene, netIndex, first, end, list);
    zlProgramLog().writeLine(
        QStringLiteral("The cache files ") + dropped.join(QStringLiteral(", ")) +
        QStringLiteral(" of net %1 are dropped and built again from the matrix files").arg(netIndex));
    // The record of the constraints stays: they are the same, and so will be what is built on them.
    removeNetCaches(*primal, cacheFolder(), true);
    if (loadRigidityMatrices(netIndex, first, end, list) != zlMatrixFileOk)
        return false;
    primal->rangeSpace.reset();
    if (dynamic_cast<zlQuadraticProblemFreePart*>(primal))
        return true;
    // The derived problems take the new flexibility blocks; their own matrices are built again
    // when a solve asks for them.
    const std::vector<std::shared_ptr<zlDenseMatrix>> flexibility =
        loadFlexibilityMatrices(netIndex, first, project.netFlexFiles, is3D);
    for (zlQuadraticProblem* derived : {dualOf(netIndex, is3D), relativeOf(netIndex, is3D)}) {
        if (!derived)
            continue;
        derived->waitForFactorFiles();
        derived->freeMatrices();
        derived->flexBlocks = flexibility;
        derived->rangeSpace.reset();
    }
    return true;
}

void zlCalculation::shareCachesWith(const QString& projectFolder,
                                    const std::shared_ptr<zlProjectFolder>& copyFolder)
{
    waitForCacheFiles();
    // The copy's caches are reached through its folder, held by the save that made the copy.
    const QString target = QDir(projectFolder).absolutePath() + "/calc_tmp/";
    for (const auto& p : problems) {
        if (p->isDual != 0 || p->relativeKind != 0 || p->matrixFile.isEmpty())
            continue;
        const QString source = QFileInfo(p->matrixFile).absolutePath() + "/";
        // The copy's own folder: the same caches.
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
            return;
        const QString chol = p->factors.files().chol();
        const QString invChol = p->factors.files().invChol();
        const QString tail = suffix(p->netIndex, p->is3D);
        // Flexibility blocks that were never cached are inverted again by the copy's open.
        QStringList blocks = {chol, invChol};
        for (int i = 0; i < p->blockCount; ++i)
            if (zlCacheNameTaken(p->heldFolder(), flexCacheName(source, i, p->netIndex, p->is3D)))
                blocks << flexCacheName(source, i, p->netIndex, p->is3D);
        // The dual matrices are made from the flexibility blocks, the relative ones from the dual.
        const zlDerivedCacheNames derived = zlDerivedCachesOf(*p);
        const std::shared_ptr<zlProjectFolder>& from = p->heldFolder();
        if (shareGroup(from, blocks, {source + "_sources_" + tail}, copyFolder, target) &&
            shareGroup(from, derived.dual(), {derived.pairRecord}, copyFolder, target))
            shareGroup(from, derived.relative(), {}, copyFolder, target);
    }
}

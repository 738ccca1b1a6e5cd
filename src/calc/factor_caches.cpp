// Rigidity and flexibility blocks of a net's primal problems and the caches of their factors
// and inverses in the project's folder "calc_tmp". A net's caches carry a record of the files
// they came from (what identifies each file and a hash of its bytes); when one of them holds other
// bytes, or a cache does not load, every cache of the net and form is dropped and built again.
#include "calc/calculation.h"

#include "calc/calc_net_set.h"
#include "calc/matrix_files.h"
#include "foundation/file_identity.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/memory_info.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/reading/cache_files.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "solvers/block_cholesky.h"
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

// The name of the cache of flexibility block block in the cache folder.
QString flexCacheLeaf(int block, int netIndex, bool is3D)
{
    return "flex" + QString::number(block) + "_" + QString::number(netIndex) + (is3D ? "_3D" : "");
}

// Removes the caches with the records of their writes (a link itself, never what it leads to).
void removeFiles(const std::vector<zlCacheFile>& caches)
{
    for (const zlCacheFile& cache : caches)
        zlRemoveCacheFile(cache.target());
}

// Every cache of the net and form: the block factors, the flexibility blocks and the dual and
// relative matrices with their factors; the record of the constraints the derived ones were built
// for too, unless keepPairRecord.
void removeNetCaches(zlQuadraticProblem& primal, const zlCalculation& calculation,
                     bool keepPairRecord = false)
{
    // A factor file still being written would come back after its removal.
    primal.waitForFactorFiles();
    const int net = primal.netIndex;
    const zlDerivedCacheNames derived = zlDerivedCachesOf(primal);
    std::vector<zlCacheFile> caches = derived.all();
    if (keepPairRecord)
        caches.erase(std::remove(caches.begin(), caches.end(), derived.pairRecord), caches.end());
    caches.push_back(primal.factors.files().chol());
    caches.push_back(primal.factors.files().invChol());
    for (int i = 0; i < primal.blockCount; ++i)
        caches.push_back(calculation.cacheFile(flexCacheLeaf(i, net, primal.is3D)));
    removeFiles(caches);
}

// Every file the net's caches of the form take in the cache folder (tail as suffix gives it), the
// current factors, active set and forces of the primal and the derived problems included.
std::vector<zlFileTarget> netCacheFiles(const zlQuadraticProblem& primal, const zlCalculation& calculation,
                                        const QString& tail)
{
    std::vector<zlCacheFile> caches = zlDerivedCachesOf(primal).all();
    caches.push_back(calculation.cacheFile("_sources_" + tail));
    caches.push_back(primal.factors.files().chol());
    caches.push_back(primal.factors.files().invChol());
    for (const char* current : {"_curr_chol_", "_curr_ichol_", "_curr_act_", "_curr_resid_"})
        for (const char* form : {"", "dual_", "rel_"})
            caches.push_back(calculation.cacheFile(current + tail + form));
    for (int i = 0; i < primal.blockCount; ++i)
        caches.push_back(calculation.cacheFile(flexCacheLeaf(i, primal.netIndex, primal.is3D)));
    std::vector<zlFileTarget> files;
    files.reserve(2 * caches.size());
    for (const zlCacheFile& cache : caches)
        files.push_back(cache.target());
    // The records of what was written to each, which are written after their caches.
    for (const zlCacheFile& cache : caches)
        files.push_back(zlCacheRecordOf(cache.target()));
    return files;
}

// The input file of the name as the scene's project reads it (zlNetScene::projectInput); a
// calculation of no scene (a test's) reads its files by their names.
zlInputTarget inputOf(const zlNetScene* scene, const QString& name)
{
    if (scene)
        return scene->targetOf(name);
    // outside: a calculation of no scene (a test's) reads by name.
    return zlOutsidePath(name);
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
zlFileIdentity statOf(const zlInputTarget& source)
{
    struct stat s = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = source.path().isEmpty() ? -1 : zlOpenFoundFile(source, zlLINKS_FOLLOWED, s, found);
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
bool hashSource(const zlInputTarget& source, zlFileIdentity& id)
{
    QFile file;
    zlFileIdentity read;
    if (source.path().isEmpty() ||
        !zlOpenInputFile(file, source, QIODevice::ReadOnly | QIODevice::Unbuffered, nullptr) ||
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
QByteArray recordBytes(const std::vector<zlInputTarget>& files, const std::vector<zlFileIdentity>& entries)
{
    QByteArray record = kRecordHeader;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const zlFileIdentity& e = entries[k];
        // The system's device and inode numbers are unsigned; a source never hashed has hash 0.
        record += QByteArray::number(e.size) + ' ' + QByteArray::number(e.modified) + ' ' +
                  QByteArray::number(e.changed) + ' ' + QByteArray::number(quint64(e.device)) + ' ' +
                  QByteArray::number(quint64(e.inode)) + ' ' + (e.hash.isEmpty() ? QByteArray("0") : e.hash) +
                  ' ' + files[k].path().toUtf8() + "\r\n";
    }
    return record;
}

// The sources as they are now, against the record of the caches (the file recordName): true when
// every source holds the bytes it held when the caches were made. A source whose status is the
// recorded one is not read, unless its last change came no earlier than the record (a change
// within the same tick of the clock would leave the same times): its bytes are hashed, as are
// those of every source whose status differs. current gets the sources' entries, hashed where
// known; rewrite is set when the record should be written again.
bool sourcesUnchanged(const zlFileTarget& recordFile, const std::vector<zlInputTarget>& files,
                      std::vector<zlFileIdentity>& current, bool& rewrite)
{
    current.clear();
    for (const zlInputTarget& source : files)
        current.push_back(statOf(source));
    std::vector<zlFileIdentity> recorded;
    rewrite = true;
    // The record is read as found: a pipe, link or a file too large for its lines is removed.
    const qint64 limit = recordLimit(static_cast<int>(files.size()));
    QFile record;
    if (!zlOpenCacheFile(record, recordFile, kRecordHeader.size(), limit))
        return false;
    struct stat recordStatus = {};
    if (::fstat(record.handle(), &recordStatus) != 0)
        return false;
    // Only a record that holds what was written to it vouches for the caches.
    zlCacheCheck check(recordFile, record.handle());
    if (!check.valid())
        return false;
    const QByteArray bytes = record.read(std::min<qint64>(recordStatus.st_size, limit));
    zlCacheDigest found(bytes.size());
    found.hashAll({{0, bytes.size(), bytes.constData()}}, false);
    if (!check.confirm(found))
        return false;
    if (!parseRecord(bytes, recorded) || recorded.size() != current.size()) {
        record.close();
        zlDropCacheFile(recordFile,
                        QStringLiteral("holds no record of the %1 source files").arg(files.size()),
                        recordStatus.st_dev, recordStatus.st_ino);
        return false;
    }
    const qint64 recordTime = zlFileIdentity::ofStatus(recordStatus).modified;
    rewrite = false;
    // The line of a source that no longer holds the recorded bytes.
    auto changed = [&](int k) {
        zlProgramLog().writeLine(QStringLiteral("The caches recorded in ") + zlQuotedName(recordFile.path()) +
                                 QStringLiteral(" were made from other bytes of ") +
                                 zlQuotedName(files[std::size_t(k)].path()) +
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
        if (!hashSource(files[k], now) || !now.sameBytes(then))
            return changed(int(k));
    }
    return true;
}

// Hashes of the sources not hashed yet, for the record of caches made afresh.
void hashSources(const std::vector<zlInputTarget>& files, std::vector<zlFileIdentity>& entries)
{
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (!entries[k].none() && entries[k].hash.isEmpty() && !hashSource(files[k], entries[k]))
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

// The folder "calc_tmp" of a copy of the project, which its caches are shared into: reached
// through the copy's folder the save holds where it lies there, else by its name.
struct CopyCaches {
    std::shared_ptr<zlProjectFolder> folder;
    QString path; // its absolute name, with a trailing "/"

    // The file of the name in the folder; the program's own at its name where no folder is held
    // for the copy.
    zlFileTarget file(const QString& leaf) const { return zlOwnFileOf(folder.get(), path + leaf); }
    // The cache folder itself.
    zlFileTarget cacheFolder() const
    {
        if (folder)
            return zlFolderTargetIn(*folder, path.chopped(1));
        return zlOwnFileOf(nullptr, path.chopped(1));
    }
    // The copy's files of the same names as the files.
    std::vector<zlFileTarget> namesOf(const std::vector<zlFileTarget>& files) const
    {
        std::vector<zlFileTarget> names;
        for (const zlFileTarget& f : files)
            names.push_back(file(QFileInfo(f.path()).fileName()));
        return names;
    }
};

// Links the files into the copy's cache folder and copies the records there: all or none of them,
// and only when none of their names is taken there. Records are copied since each project rewrites
// its own, and a file of several names is written in place; a record that does not hold what was
// written to it is not copied, and the copy's first read makes the group again.
bool shareGroup(std::vector<zlFileTarget> files, const std::vector<zlFileTarget>& records,
                const CopyCaches& copy)
{
    struct stat status = {};
    const auto regular = [&status](const zlFileTarget& file) {
        return zlStatFile(file, status) && S_ISREG(status.st_mode);
    };
    // Only regular files are shared: a link or pipe at a cache's name is no cache.
    if (!std::all_of(files.begin(), files.end(), regular) ||
        !std::all_of(records.begin(), records.end(), regular))
        return false;
    // The record of what was written to a cache goes with it; a cache without one is made again
    // by the copy's first read, as by the project's own.
    for (std::size_t k = 0, count = files.size(); k < count; ++k) {
        zlFileTarget record = zlCacheRecordOf(files[k]);
        if (regular(record))
            files.push_back(std::move(record));
    }
    const std::vector<zlFileTarget> linkNames = copy.namesOf(files);
    const std::vector<zlFileTarget> recordNames = copy.namesOf(records);
    const auto free = [&status](const zlFileTarget& name) {
        return !zlStatFile(name, status) && errno == ENOENT;
    };
    if (!std::all_of(linkNames.begin(), linkNames.end(), free) ||
        !std::all_of(recordNames.begin(), recordNames.end(), free))
        return false;
    std::vector<zlFileTarget> made;
    bool shared = zlEnsureOwnFolder(copy.cacheFolder());
    for (std::size_t k = 0; shared && k < files.size(); ++k) {
        shared = zlLinkFile(files[k], linkNames[k]);
        if (shared)
            made.push_back(linkNames[k]);
    }
    for (std::size_t k = 0; shared && k < records.size(); ++k) {
        QByteArray bytes;
        shared = zlReadCheckedCacheFile(records[k], 1, recordLimit(128), bytes) &&
                 zlWriteCacheBytes(recordNames[k], bytes);
        if (shared)
            made.push_back(recordNames[k]);
    }
    if (!shared)
        for (const zlFileTarget& name : made)
            zlRemoveCacheFile(name);
    return shared;
}

// The targets of the caches.
std::vector<zlFileTarget> targetsOf(const std::vector<zlCacheFile>& caches)
{
    std::vector<zlFileTarget> files;
    for (const zlCacheFile& cache : caches)
        files.push_back(cache.target());
    return files;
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

zlCacheFile zlCalculation::cacheFile(const QString& leaf) const
{
    const QString folder = cacheFolder();
    if (folder.isEmpty())
        return zlCacheFile();
    // The folder the scene holds for its own files: the project's, held since the open; for a
    // scene opened from no project file, the host's project folder, opened once and kept. A
    // calculation of no scene (a test's), or of a scene that holds no folder, writes them as the
    // program's own files at their names.
    const std::shared_ptr<zlProjectFolder> own = scene ? scene->ownFilesFolder() : nullptr;
    return zlOwnFileOf(own.get(), folder + leaf);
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
    const int64_t netSize = net->computationSize(is3D);
    for (int i = 0; i < problem->blockCount; ++i) {
        std::unique_ptr<zlDenseMatrix> block;
        int kind = zlBLOCK_PLAIN;
        const int code = zlReadRigidityBlock(scene->targetOf(list[first + i]), is3D, block, kind,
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

    // The cache folder is made through the folder the scene holds for its own files (see
    // cacheFile).
    const QString folder = cacheFolder();
    QString movedAside;
    const bool made =
        !folder.isEmpty() &&
        zlEnsureOwnFolder(zlOwnFileOf(scene->ownFilesFolder().get(), folder.chopped(1)), &movedAside);
    // The user hears what stood where the caches go, as a save as tells it of its copy.
    if (!movedAside.isEmpty()) {
        zlProgramLog().writeLine(movedAside);
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Open project"), movedAside);
    }
    if (!made) {
        zlProgramLog().writeLine(
            "Error: cannot create the cache folder " +
            (folder.isEmpty() ? QStringLiteral("calc_tmp (no project folder)") : zlQuotedName(folder)));
        return zlMatrixFileCannotOpen;
    }
    const QString tail = suffix(netIndex, is3D);
    problem->matrixFile = cacheFile((is3D ? "3D_" : "") + QString::number(netIndex) + "_");
    problem->factors.nameInit(cacheFile("_init_chol_" + tail), cacheFile("_init_ichol_" + tail));
    // Whatever stands at a cache's name but a regular file (a pipe, a link, a folder) goes before
    // any cache is read or written: the caches written first (the active set, the record) would
    // otherwise wait on a pipe or write through a link.
    for (const zlFileTarget& file : netCacheFiles(*problem, *this, tail))
        zlClearCacheName(file);
    QStringList& read = cachesRead[qMakePair(netIndex, is3D)];
    read.clear();

    // Caches of other files, or of a failed or half-written build, are dropped as a whole.
    const zlCacheFile record = cacheFile("_sources_" + tail);
    const std::vector<zlInputTarget> sourceFiles =
        zlProjectInputs(*scene, netSources(scene, netIndex, first, end, list));
    std::vector<zlFileIdentity> sources;
    bool rewriteRecord = true;
    if (!sourcesUnchanged(record.target(), sourceFiles, sources, rewriteRecord))
        removeNetCaches(*problem, *this);
    const zlCacheFile chol = problem->factors.files().chol();
    const zlCacheFile invChol = problem->factors.files().invChol();
    const bool bothExist = zlCacheNameTaken(chol.target()) && zlCacheNameTaken(invChol.target());
    // The factors of a net with flexibility blocks serve the open only to form those blocks: the
    // files are not read, and a solve that needs the factors reads them then. A free part's
    // iteration works on the factors in memory.
    const bool fits = bothExist && (freePart ? problem->setWorkMatrixFiles(chol, invChol)
                                             : problem->useFactorFiles(chol, invChol));
    if (fits)
        read << chol.path() << invChol.path();
    if (!fits) {
        removeNetCaches(*problem, *this);
        zlRemoveCacheFile(record.target());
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
        hashSources(sourceFiles, sources);
        zlWriteCacheBytes(record.target(), recordBytes(sourceFiles, sources));
    }

    // The current factors start as the init factors: no copy is made of them.
    problem->takeInitAsCurrent(cacheFile("_curr_chol_" + tail), cacheFile("_curr_ichol_" + tail),
                               cacheFile("_curr_act_" + tail), cacheFile("_curr_resid_" + tail));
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
    // Whether every block was read from its file or cache, where its values were looked over.
    bool allRead = true;
    for (int i = 0; i < problem->blockCount && i < static_cast<int>(problem->blocks.size()); ++i) {
        const int n = problem->blockSizes[static_cast<std::size_t>(i)];
        auto block = std::make_shared<zlDenseMatrix>(n, n);
        result.push_back(block);
        const int entry = first + i;
        const bool listed = entry >= 0 && entry < list.size();
        if (listed) {
            const zlInputTarget input = inputOf(scene, list[entry]);
            zlSetErrorFileName(QString());
            if (zlReadFlexibilityFile(input, n, *block))
                continue;
            // A file its reader refused is named in the open's box with the reader's words; the
            // block is found by inversion all the same.
            if (scene && zlErrorFileName() == input.path() && !zlErrorReason().isEmpty()) {
                const QString why = zlErrorReason();
                zlSetErrorFileName(list[entry]);
                zlSetErrorReason(why);
                scene->noteInputNotRead(list[entry]);
            }
        }
        const zlCacheFile cache = cacheFile(flexCacheLeaf(i, netIndex, is3D));
        if (!cache.isEmpty() && zlCacheNameTaken(cache.target())) {
            if (zlReadFlexibilityCache(cache.target(), n, *block)) {
                cachesRead[qMakePair(netIndex, is3D)] << cache.path();
                continue;
            }
            // A cache that does not load: the dual and relative matrices built on it go too. It
            // is removed, not written over: another project's folder may share it (a link).
            std::vector<zlCacheFile> dropped = zlDerivedCachesOf(*problem).all();
            dropped.push_back(cache);
            removeFiles(dropped);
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
        allRead = false;
        if (invertBlock(*problem, i, *block) && !cache.isEmpty())
            writes.emplace_back(cache.target(), block);
    }
    cacheWriter.start(std::move(writes));
    // The rigidity blocks were looked over as they were read too: the first solve need not look
    // over either again. Blocks made by inversion are looked over by that solve.
    if (allRead && !result.empty()) {
        if (!problem->rangeSpace)
            problem->rangeSpace = std::make_unique<zlRangeSpaceState>();
        problem->rangeSpace->noteMatricesChecked(*problem, result);
    }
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
    const bool cached = zlCacheNameTaken(problem.matrixFile.target());
    if (problem.loadCachedMatrices()) {
        QStringList& read = cachesRead[qMakePair(problem.netIndex, problem.is3D)];
        read << problem.matrixFile.path();
        if (relative)
            read << problem.matrixFile.beside("1_").path();
        read << problem.factors.files().chol().path() << problem.factors.files().invChol().path();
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
                .arg(problem.matrixFile.path()));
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
    removeNetCaches(*primal, *this, true);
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
    // The copy's caches are reached through its folder, held by the save that made the copy (by
    // their names where the save holds none).
    CopyCaches copy;
    copy.folder = copyFolder;
    copy.path = QDir(projectFolder).absolutePath() + "/calc_tmp/";
    for (const auto& p : problems) {
        if (p->isDual != 0 || p->relativeKind != 0 || p->matrixFile.isEmpty())
            continue;
        const QString source = QFileInfo(p->matrixFile.path()).absolutePath() + "/";
        // The copy's own folder: the same caches.
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(copy.path).canonicalFilePath())
            return;
        const QString tail = suffix(p->netIndex, p->is3D);
        // Flexibility blocks that were never cached are inverted again by the copy's open.
        std::vector<zlFileTarget> blocks = {p->factors.files().chol().target(),
                                            p->factors.files().invChol().target()};
        for (int i = 0; i < p->blockCount; ++i) {
            zlFileTarget flex = zlFileNextTo(p->matrixFile.target(), flexCacheLeaf(i, p->netIndex, p->is3D));
            if (zlCacheNameTaken(flex))
                blocks.push_back(std::move(flex));
        }
        // The dual matrices are made from the flexibility blocks, the relative ones from the dual.
        const zlDerivedCacheNames derived = zlDerivedCachesOf(*p);
        if (shareGroup(blocks, {zlFileNextTo(p->matrixFile.target(), "_sources_" + tail)}, copy) &&
            shareGroup(targetsOf(derived.dual()), {derived.pairRecord.target()}, copy))
            shareGroup(targetsOf(derived.relative()), {}, copy);
    }
}

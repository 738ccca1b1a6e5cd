// The binary model export: the active net's primal, dual and relative problems, the holes'
// loads and weighted nodes, the drills and the complex-node constraint map as little-endian
// files of one folder, for a batch solver that repeats the computation elsewhere.
#include "mainwindow/binary_model_export.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/contact_constraints.h"
#include "calc/fixture_terms.h"
#include "foundation/binary_stream.h"
#include "foundation/file_bytes.h"
#include "foundation/force_unit.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/win_main.h"
#include "scene/fastener_hole_link.h"
#include "scene/hole_list.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <unordered_map>

namespace
{

// The key keeps the order of the pair, so (2, 5) gives 0x0000000200000005 and (5, 2) gives another
// key. A lookup must therefore name the two nodes in the order the constraint list holds them.
uint64_t pairKey(int a, int b)
{
    // The step through uint32_t stops a negative b from being sign-extended over the half that
    // holds a. With b = -1 the low half is 0xFFFFFFFF and a stays intact.
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

} // namespace

// Walks the net's complex nodes in order and looks up the constraint of each pair of neighbouring
// parts. A node that holds the excluded part is left out, while a node whose pairs match no
// constraint keeps an entry with an empty list, so the caller can report it.
QVector<zlNodeConstraintEntry> zlNodeConstraintEntries(const zlNetScene& scene, const zlCalcNet& net,
                                                       const zlQuadraticProblem& primal, int excludedPart,
                                                       zlSearchForm form)
{
    const QVector<int> computation = net.computationNodeIndices(false);
    const zlDofPositions position(computation, scene.nodes.size());
    const int computationSize = net.computationSize(false);
    const bool absolute = scene.project.absoluteDisplacements;

    // Outside the literal form the primal's pairs are indexed once here, instead of asking the
    // problem for each pair. emplace keeps an existing key, so a pair listed twice answers with
    // its lowest constraint number.
    std::unordered_map<uint64_t, int> firstOfPair;
    if (form != zlSEARCH_LITERAL) {
        // Both the stated constraint count and the stored pairs bound the loop, so a shorter pair
        // list is not read past its end.
        const int count = std::min(primal.cnum, static_cast<int>(primal.pairs.size()));
        firstOfPair.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            firstOfPair.emplace(pairKey(primal.pairs[i].first, primal.pairs[i].second), i);
    }
    auto constraintOf = [&](const zlIndexPair& entry) {
        if (form == zlSEARCH_LITERAL)
            return primal.constraintIndexOf(entry.first, entry.second);
        const auto it = firstOfPair.find(pairKey(entry.first, entry.second));
        return it == firstOfPair.end() ? -1 : it->second;
    };

    QVector<zlNodeConstraintEntry> entries;
    for (int j = 0; j < net.complexNodeCount(); ++j) {
        const int index = net.complexNodeIndexAt(j);
        // The skipped node still uses up its j. With four nodes and the second one skipped, the
        // entries have positions 0, 2 and 3, which are places in the net's list and not places
        // among the entries.
        if (index < 0)
            continue;
        const zlComplexNode record = scene.subAreaRecord(index);
        if (record.partIds.contains(excludedPart))
            continue;
        zlNodeConstraintEntry entry;
        entry.position = j;
        // A stack of n parts gives n - 1 neighbouring pairs: three parts are looked up as (0, 1)
        // and (1, 2), and a single part gives none.
        for (int k = 0; k + 1 < record.partIds.size(); ++k) {
            const int a = record.nodeAt(k);
            const int b = record.nodeAt(k + 1);
            const int constraint = constraintOf(
                zlPrimalPairEntry(scene, absolute, computationSize, a, b, position(a), position(b)));
            // A pair without a constraint is dropped from the list, so the list can be shorter
            // than the number of pairs and its places do not tell which pair a number came from.
            if (constraint >= 0)
                entry.constraints.append(constraint);
        }
        entries.append(entry);
    }
    return entries;
}

namespace
{

const QString kErrorExporting = QStringLiteral("Error exporting bin model");
const QString kErrorWith = QStringLiteral("Error with export bin model");
const QString kWarningWith = QStringLiteral("Warning with export bin model");

// The bytes of one file, built in memory and written at once.
class Bytes
{
  public:
    // The buffer is opened in the body, after all members exist and before put() can hand out the
    // writer. bytes() can be read at any time to get what has been put so far.
    Bytes() : m_buffer(&m_bytes), m_writer(m_buffer) { m_buffer.open(QIODevice::WriteOnly); }
    zlBinaryWriter& put() { return m_writer; }
    const QByteArray& bytes() const { return m_bytes; }

  private:
    // The order of these three members matters: they are built in this order, the buffer points at
    // the array and the writer is made on the buffer.
    QByteArray m_bytes;
    QBuffer m_buffer;
    zlBinaryWriter m_writer;
};

// Writes no count of its own and does not check the list's length. The callers write the header
// first and pass a count already held within the list.
void putPairs(zlBinaryWriter& out, const std::vector<zlIndexPair>& pairs, int count)
{
    for (int i = 0; i < count; ++i) {
        out.putInt(pairs[static_cast<size_t>(i)].first);
        out.putInt(pairs[static_cast<size_t>(i)].second);
    }
}

// Writes the number of nodes, then node index and weight in turn for each node. An empty set comes
// out as a single 0, which keeps the record around it readable.
void putWeights(zlBinaryWriter& out, const zlNodeWeights& weights)
{
    out.putInt(weights.nodeIds.size());
    for (int k = 0; k < weights.nodeIds.size(); ++k) {
        out.putInt(weights.nodeIds.at(k));
        out.putDouble(weights.weights.value(k));
    }
}

// The fixture loads of the scene's nodes as they were when it was made, put back when it goes:
// the weighted-node searches add their loads to the nodes as they go.
class NodeLoadsKept
{
  public:
    explicit NodeLoadsKept(zlNetScene& scene) : m_scene(scene)
    {
        m_loads.reserve(scene.nodes.size());
        for (int i = 0; i < scene.nodes.size(); ++i)
            m_loads.append(scene.node(i).fixtureForce);
    }
    // Runs on each way out of the scope, including an export that stops at an error, so the
    // scene's loads do not keep what the export added.
    ~NodeLoadsKept()
    {
        // The second bound guards against a scene that has fewer nodes by now than when the loads
        // were stored.
        for (int i = 0; i < m_loads.size() && i < m_scene.nodes.size(); ++i)
            m_scene.nodes.update(i, [&](zlNetNode& n) { n.fixtureForce = m_loads.at(i); });
    }
    // A copy would put the stored loads back a second time when it goes, so copying is ruled out.
    NodeLoadsKept(const NodeLoadsKept&) = delete;
    NodeLoadsKept& operator=(const NodeLoadsKept&) = delete;

  private:
    zlNetScene& m_scene;
    QVector<zlV3d> m_loads;
};

// Matrices loaded from a problem's cache for the export are freed again when it goes.
class LoadedForExport
{
  public:
    // With loaded false the matrices were in memory before the export and stay there; the
    // destructor then does nothing.
    LoadedForExport(zlQuadraticProblem* problem, bool loaded) : m_problem(problem), m_loaded(loaded) {}
    ~LoadedForExport()
    {
        if (m_problem && m_loaded)
            m_problem->freeMatrices();
    }
    LoadedForExport(const LoadedForExport&) = delete;
    LoadedForExport& operator=(const LoadedForExport&) = delete;

  private:
    zlQuadraticProblem* m_problem;
    bool m_loaded;
};

// What collectHoles finds for one hole. The nodes are first those of the hole's first part, then
// their partners in the last part with the opposite weight; the positions are places of complex
// nodes in the net's list.
struct HoleRecord {
    float load = 0.0f;
    zlNodeWeights nodes;
    QVector<int> positions;
};

// Each step returns false after it has shown its own message, and run() then stops, so the files
// written up to that point stay in the folder. The hole steps depend on order: collectHoles fills
// the records and lists that the later writers read.
class BinModelExport
{
  public:
    BinModelExport(zlNetScene& scene, zlCalcNet& net, const zlChosenPath& folder, int excludedPart)
        : m_scene(scene), m_net(net), m_folder(folder), m_excludedPart(excludedPart)
    {
        // The calculation must exist, as it is used here without a test; the caller checks it.
        // Each of the three problems can be missing, and the later steps test for that.
        zlCalculation* calc = scene.calculation.get();
        m_primal = calc->primalOf(net.index, false);
        m_dual = calc->dualOf(net.index, false);
        m_relative = calc->relativeOf(net.index, false);
    }

    void run();

  private:
    // The file of the name in the export folder the user chose.
    zlChosenPath file(const QString& name) const { return m_folder.in(name); }
    QString path(const QString& name) const { return file(name).path(); }
    // Returns false in every case, so that a writer can end with "ok || cannotWrite(name)" and
    // report and fail in one expression.
    bool cannotWrite(const QString& name)
    {
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, kErrorExporting, zlCannotWriteText(path(name), name));
        return false;
    }
    bool writeFile(const QString& name, const QByteArray& bytes)
    {
        return zlWriteWholeFile(file(name), bytes) || cannotWrite(name);
    }
    bool writeMatrix(const QString& name, const zlDenseMatrix* matrix, bool packed)
    {
        // A matrix that is not there counts as written: no file is made and the export goes on.
        if (!matrix)
            return true;
        const bool ok = packed ? matrix->savePacked(file(name), zlWRITE_SYNCED)
                               : matrix->save(file(name), zlWRITE_SYNCED);
        return ok || cannotWrite(name);
    }
    // A dual or relative problem without blocks in memory takes them from its cache; true when
    // they were loaded here. What a failed load left is freed again.
    static bool loadFromCache(zlQuadraticProblem* problem)
    {
        // False covers three cases: no problem, blocks already in memory, and a failed load. The
        // caller tells them apart by testing the problem and its blocks afterwards.
        if (!problem || !problem->blocks.empty())
            return false;
        if (problem->loadCachedMatrices())
            return true;
        problem->freeMatrices();
        return false;
    }
    template <class Blocks> bool writeBlocks(const QString& stem, const Blocks& blocks)
    {
        // The number in the file name is the block's index, also when a block is missing: with
        // block 1 null, the files are those numbered 0 and 2.
        for (size_t k = 0; k < blocks.size(); ++k)
            if (!writeMatrix(stem + QString::number(k) + QStringLiteral(".bin"), blocks[k].get(),
                             blocks[k] && blocks[k]->isPacked()))
                return false;
        return true;
    }
    // The suffix separates the problems in one folder: none for the primal, "D" for the dual, "R"
    // for the relative, as in "cholMatrD.bin". The factor is saved packed and its inverse in full.
    bool writeWorkMatrices(const zlQuadraticProblem& problem, const QString& suffix)
    {
        return writeMatrix(QStringLiteral("cholMatr") + suffix + QStringLiteral(".bin"),
                           problem.factors.packed(), true) &&
               writeMatrix(QStringLiteral("icholMatr") + suffix + QStringLiteral(".bin"),
                           problem.factors.inverse(), false);
    }

    bool targetsAreNoInputs();
    bool writeConstraintLists();
    bool writeNodeMap();
    bool writeFastenerLists();
    bool writePrimalMatrices();
    bool writeDualMatrices();
    bool writeRelativeMatrices();
    // Fills the hole records; false when an error ended the export.
    bool collectHoles(bool installedLoads);
    bool writeHoleLists();
    bool writeDrills();
    bool writeHoles(zlWholeFileWriter& file);
    bool writeNodeConstraints();

    zlNetScene& m_scene;
    zlCalcNet& m_net;
    zlChosenPath m_folder;
    int m_excludedPart;
    // The problems belong to the calculation; the export borrows them and may load or free their
    // matrices.
    zlQuadraticProblem* m_primal = nullptr;
    zlQuadraticProblem* m_dual = nullptr;
    zlQuadraticProblem* m_relative = nullptr;
    // Number of constraints exported, set at the start of run() before any step uses it. The pair
    // lists and gap files are all cut to it.
    int m_cnum = 0;
    // Holds one record for each scene hole, null holes included, so an index here is also the
    // scene's hole number.
    QVector<HoleRecord> m_holes;
    QVector<int> m_fastenerHoles;
    QVector<int> m_drillHoles;
    QVector<int> m_selectedHoles;
};

// A cache file of the problems that lies in the chosen folder under a name the export writes
// would be replaced by the export that reads it.
bool BinModelExport::targetsAreNoInputs()
{
    // The pattern has to match each name the export writes; a new output file needs its name added
    // here, or the check no longer covers it. The block files carry any number, such as
    // "rigMatr_0.bin" or "flexD_12.bin".
    static const QRegularExpression written(QStringLiteral(
        "^(constrIdxVec(D|R|Force)?|compNodeMap|gapVec(Force)?|(rigMatr|rigMatrD|flexD|rigMatrR)_\\d+|"
        "i?cholMatr[DR]?|"
        "drillData|holeForce|nodeConstraints)\\.bin$|^(fastHoles|drillHoles|selectedHoles)\\.slv$"));
    const QString folder = QFileInfo(m_folder.path()).absoluteFilePath();
    for (const zlQuadraticProblem* problem : {m_primal, m_dual, m_relative}) {
        if (!problem)
            continue;
        const QStringList inputs = {problem->matrixFile.path(),
                                    problem->matrixFile.beside(QStringLiteral("1_")).path(),
                                    problem->factors.files().chol().path(),
                                    problem->factors.files().invChol().path(),
                                    problem->factors.files().currentChol().path(),
                                    problem->factors.files().currentInvChol().path(),
                                    problem->activeSetFile.path(),
                                    problem->activeForcesFile.path()};
        for (const QString& input : inputs) {
            if (input.isEmpty())
                continue;
            const QFileInfo info(input);
            // Both conditions are needed: a cache file in another folder is not touched by the
            // export, and one in this folder under a different name is not replaced.
            if (info.absolutePath() == folder && written.match(info.fileName()).hasMatch()) {
                zlCurrentHost()->message(zlMESSAGE_CRITICAL, kErrorExporting,
                                         QStringLiteral("Cannot write ") + zlQuotedName(info.fileName()) +
                                             QStringLiteral(": the export reads it"));
                return false;
            }
        }
    }
    return true;
}

bool BinModelExport::writeConstraintLists()
{
    // The header counts integers and not pairs: three constraints give a header of 6, followed by
    // six node numbers.
    const int n = 2 * m_cnum;
    Bytes primal;
    primal.put().putInt(n);
    putPairs(primal.put(), m_primal->pairs, m_cnum);
    if (!writeFile(QStringLiteral("constrIdxVec.bin"), primal.bytes()))
        return false;
    const struct {
        const zlQuadraticProblem* problem;
        const char* file;
        const char* text;
    } derived[] = {{m_dual, "constrIdxVecD.bin",
                    "Constraint list of the dual problem is shorter than that of the primal problem"},
                   {m_relative, "constrIdxVecR.bin",
                    "Constraint list of the relative problem is shorter than that of the primal problem"}};
    // A missing problem is passed over without a word here; its matrix step gives the warning
    // later.
    for (const auto& d : derived) {
        if (!d.problem)
            continue;
        // Constraint i must mean the same place in all lists, so a shorter list ends the export. A
        // longer one is cut to the primal's count.
        if (static_cast<int>(d.problem->pairs.size()) < m_cnum) {
            zlCurrentHost()->message(zlMESSAGE_CRITICAL, kErrorExporting, QString::fromLatin1(d.text));
            return false;
        }
        Bytes bytes;
        bytes.put().putInt(n);
        putPairs(bytes.put(), d.problem->pairs, m_cnum);
        if (!writeFile(QString::fromLatin1(d.file), bytes.bytes()))
            return false;
    }
    return writeNodeMap();
}

// The pair lists and the matrices number the nodes by their position in the net's computation
// list, the hole and drill records by scene node index: the map from the one to the other.
bool BinModelExport::writeNodeMap()
{
    const QVector<int> computation = m_net.computationNodeIndices(false);
    Bytes bytes;
    bytes.put().putInt(computation.size());
    bytes.put().putInts(computation.constData(), computation.size());
    return writeFile(QStringLiteral("compNodeMap.bin"), bytes.bytes());
}

bool BinModelExport::writeFastenerLists()
{
    // Reserves one value for each pair of neighbouring parts: holes through 3, 2 and 0 parts need
    // 2 + 1 + 0 = 3. The max keeps a hole without parts from taking 1 away from the sum.
    int capacity = 0;
    for (const zlHoleTerm* hole : m_scene.holes)
        if (hole)
            capacity += std::max(0, hole->partIndices.size() - 1);
    std::vector<double> values(static_cast<size_t>(capacity), 0.0);
    std::vector<int> holeNumbers(static_cast<size_t>(capacity), 0);
    QVector<zlFastenerHoleLink> links;
    int count = 0;
    // The fastener pairs extend the primal's list, so they take its numbering (a node's position
    // in compNodeMap.bin) in 3D scenes too.
    const QVector<int> recorded =
        m_scene.calculation->fastenerNodes(m_net.index, count, values, links, 0.2f, holeNumbers, true);
    // The returned list holds two nodes for each fastener pair, so half its size is the number of
    // added pairs and of the values that go with them.
    const int q = recorded.size() / 2;

    Bytes pairs;
    // The primal's pairs come first and keep their numbers, and the fastener pairs follow. With 4
    // constraints and 2 fastener pairs the header is 12, then 8 and 4 integers.
    pairs.put().putInt(2 * (m_cnum + q));
    putPairs(pairs.put(), m_primal->pairs, m_cnum);
    pairs.put().putInts(recorded.constData(), 2 * q);
    if (!writeFile(QStringLiteral("constrIdxVecForce.bin"), pairs.bytes()))
        return false;

    Bytes gaps;
    // The gaps follow the same order as the pairs of "constrIdxVecForce.bin", primal first and
    // fastener values after, so gap i belongs to pair i. The count here is in pairs and not in
    // integers.
    gaps.put().putInt(1);
    gaps.put().putInt(m_cnum + q);
    gaps.put().putDoubles(m_primal->gaps.data(), m_cnum);
    gaps.put().putDoubles(values.data(), q);
    if (!writeFile(QStringLiteral("gapVecForce.bin"), gaps.bytes()))
        return false;

    Bytes primalGaps;
    // Unlike "gapVecForce.bin", this file starts directly with the count, without the leading 1.
    primalGaps.put().putInt(m_cnum);
    primalGaps.put().putDoubles(m_primal->gaps.data(), m_cnum);
    return writeFile(QStringLiteral("gapVec.bin"), primalGaps.bytes());
}

bool BinModelExport::writePrimalMatrices()
{
    // The blocks go out before the factors are loaded, so they are already in the folder if the
    // factors cannot be read.
    if (!writeBlocks(QStringLiteral("rigMatr_"), m_primal->blocks))
        return false;
    // Without its factors the problem's work matrices hold nothing to export.
    if (!m_primal->loadWorkMatrices()) {
        zlCurrentHost()->message(
            zlMESSAGE_CRITICAL, kErrorExporting,
            QStringLiteral("Cannot read the factors of the contact problem: cholMatr.bin "
                           "and icholMatr.bin are not written"));
        return false;
    }
    return writeWorkMatrices(*m_primal, QString());
}

bool BinModelExport::writeDualMatrices()
{
    // The load has to come before the test for empty blocks, since it is what fills them.
    const bool loaded = loadFromCache(m_dual);
    if (!m_dual || m_dual->blocks.empty()) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, kWarningWith,
                                 QStringLiteral("Dual problem does not exist and will not be exported"));
        // A missing dual problem does not stop the export, unlike a missing primal problem or a
        // failed write.
        return true;
    }
    // Set up before the first write, so matrices loaded here are freed also when one of the writes
    // fails.
    const LoadedForExport freed(m_dual, loaded);
    return writeBlocks(QStringLiteral("rigMatrD_"), m_dual->blocks) &&
           writeBlocks(QStringLiteral("flexD_"), m_dual->flexBlocks) &&
           writeWorkMatrices(*m_dual, QStringLiteral("D"));
}

bool BinModelExport::writeRelativeMatrices()
{
    const bool loaded = loadFromCache(m_relative);
    if (!m_relative || m_relative->blocks.empty()) {
        zlCurrentHost()->message(
            zlMESSAGE_WARNING, kWarningWith,
            QStringLiteral("Relative problem does not exist and will not be exported. To "
                           "create relative problem check it in Customise-Solvers and "
                           "repeat export"));
        return true;
    }
    // As for the dual problem, relative matrices that were in memory beforehand are left as they
    // were.
    const LoadedForExport freed(m_relative, loaded);
    return writeBlocks(QStringLiteral("rigMatrR_"), m_relative->blocks) &&
           writeWorkMatrices(*m_relative, QStringLiteral("R"));
}

// Needs the node loads to be kept by the caller, as its searches change them. A hole without nodes
// is reported and logged but keeps its record; a missing library fastener, a repeated complex node
// or a missing last part ends the export.
bool BinModelExport::collectHoles(bool installedLoads)
{
    zlHost* host = zlCurrentHost();
    // Position of each complex node in the net's list (the first one).
    std::unordered_map<int, int> positionOf;
    // Going backwards lets the lowest position overwrite the others: a complex node listed at
    // places 1 and 4 ends up with 1.
    for (int j = m_net.complexNodeCount() - 1; j >= 0; --j)
        positionOf[m_net.complexNodeIndexAt(j)] = j;

    for (int h = 0; h < m_scene.holes.size(); ++h) {
        zlHoleTerm* hole = m_scene.holes[h];
        HoleRecord record;
        if (!hole) {
            // The empty record keeps the later records at the index of their hole.
            m_holes.append(record);
            continue;
        }
        const zlThroughConnectionTerm* fixture = hole->perforationStructure;
        if (hole->selected)
            m_selectedHoles.append(h);
        if (fixture && fixture->type == zlTermFastener)
            m_fastenerHoles.append(h);
        if (fixture && fixture->type == zlTermDrill)
            m_drillHoles.append(h);

        const zlFixtureTerm* entry = m_scene.fastenerLibrary.findByName(hole->defaultFastenerName());
        // With installed loads, a hole without a fastener keeps load 0. With library loads, each
        // hole needs its default fastener in the library, drilled and empty holes too, or the
        // export ends.
        if (installedLoads) {
            if (fixture && fixture->type == zlTermFastener)
                record.load = static_cast<const zlFixtureTerm*>(fixture)->forceN * zlNewtonsPerDaN;
        } else if (entry) {
            record.load = entry->forceN * zlNewtonsPerDaN;
        } else {
            host->message(zlMESSAGE_CRITICAL, kErrorExporting,
                          QStringLiteral("Error: forces in some fasteners cannot be written. Check names in "
                                         "library and fasteners. Do not use this export"));
            return false;
        }

        // first() must not be called on an empty list, so a hole without parts or start positions
        // goes on with no nodes. The nearest-node search is tried when the regular one finds
        // nothing.
        if (!hole->partIndices.isEmpty() && !hole->startPositions.isEmpty()) {
            const int part = hole->partIndices.first();
            const zlV3d p = hole->startPositions.first();
            record.nodes = m_net.fixtureWeights(*hole, part, p, 1.0f);
            if (record.nodes.isEmpty())
                record.nodes = m_net.fixtureWeightsNearest(*hole, part, p, 1.0f);
        }
        if (record.nodes.isEmpty()) {
            host->message(zlMESSAGE_CRITICAL, kErrorExporting,
                          QStringLiteral("Hole is not decomposed at nodes"));
            zlProgramLog().writeLine(QStringLiteral("The hole #") + QString::number(h) +
                                     QStringLiteral(" is not exported to bin model"));
        }

        const int lastPart = hole->partIndices.isEmpty() ? -1 : hole->partIndices.last();
        // The count is taken before the loop because the loop adds partner nodes to the same list.
        // Otherwise it would go on to the partners and look for partners of those.
        const int own = record.nodes.nodeIds.size();
        for (int k = 0; k < own; ++k) {
            const int complex = m_scene.complexNodeOfNode(record.nodes.nodeIds.at(k), m_net.index);
            // The negative case is turned away before the lookup because the net's list can hold
            // negative indices, which would then be keys in the map.
            const auto found = complex < 0 ? positionOf.end() : positionOf.find(complex);
            if (found == positionOf.end())
                continue;
            // Two nodes of the hole in one complex node would give the same position twice, and
            // the export ends instead.
            if (record.positions.contains(found->second)) {
                host->message(zlMESSAGE_CRITICAL, kErrorWith,
                              QStringLiteral("Hole contains the same node indices"));
                return false;
            }
            record.positions.append(found->second);
            const zlComplexNode paired = m_scene.subAreaRecord(complex);
            const int at = paired.partIds.indexOf(lastPart);
            if (at < 0) {
                host->message(zlMESSAGE_CRITICAL, kErrorWith,
                              QStringLiteral("Hole couldn't be prolonged for the last part"));
                return false;
            }
            // The partner in the last part takes the opposite weight, so the load pulls the outer
            // parts against each other: weights 0.25 and 0.75 are matched by -0.25 and -0.75.
            record.nodes.add(paired.nodeAt(at), -record.nodes.weights.value(k));
        }
        m_holes.append(record);
    }
    return true;
}

bool BinModelExport::writeHoleLists()
{
    // The lists hold scene hole numbers in ascending order, and a hole can be in more than one of
    // them, as the selection does not depend on its fixture. An empty list is still written.
    const struct {
        const char* file;
        const QVector<int>& holes;
    } lists[] = {{"fastHoles.slv", m_fastenerHoles},
                 {"drillHoles.slv", m_drillHoles},
                 {"selectedHoles.slv", m_selectedHoles}};
    for (const auto& list : lists)
        if (!writeFile(QString::fromLatin1(list.file), zlHoleListBytes(list.holes)))
            return false;
    return true;
}

// Each drill is its hole number followed by a load and weighted nodes for each loaded part. The
// number of loaded parts is not stored, and a drill with more than one is reported.
bool BinModelExport::writeDrills()
{
    zlHost* host = zlCurrentHost();
    Bytes bytes;
    zlBinaryWriter& out = bytes.put();
    out.putInt(m_drillHoles.size());
    for (int h : m_drillHoles) {
        zlHoleTerm* hole = m_scene.holes[h];
        // The cast holds because collectHoles put a hole in this list after checking that its
        // fixture is a drill.
        const auto* drill = static_cast<const zlDrillTerm*>(hole->perforationStructure);
        out.putInt(h);
        int loadedParts = 0;
        for (int j = 0; j < drill->partIndices.size(); ++j) {
            // The sign is dropped, so a force of -12.5 is written as 125.
            const double v = std::fabs(10.0 * static_cast<double>(drill->normalForceAt(j)));
            // Written as a negated comparison so that a value that is not a number is skipped
            // along with the near-zero ones.
            if (!(v > 1e-5))
                continue;
            ++loadedParts;
            out.putFloat(static_cast<float>(v));
            zlNodeWeights weights;
            // The drill's part list can be longer than the hole's lists. A part beyond them gets
            // no nodes, which is reported below and written as a node count of 0.
            if (j < hole->partIndices.size() && j < hole->startPositions.size()) {
                weights =
                    m_net.fixtureWeights(*hole, hole->partIndices.at(j), hole->startPositions.at(j), 1.0f);
                if (weights.isEmpty())
                    weights = m_net.fixtureWeightsNearest(*hole, hole->partIndices.at(j),
                                                          hole->startPositions.at(j), 1.0f);
            }
            if (weights.isEmpty())
                host->message(zlMESSAGE_CRITICAL, kErrorWith,
                              QStringLiteral("Drill is not decomposed at nodes"));
            putWeights(out, weights);
        }
        if (loadedParts > 1)
            host->message(zlMESSAGE_CRITICAL, kErrorWith,
                          QStringLiteral("Drill is applied to two or more parts"));
    }
    return writeFile(QStringLiteral("drillData.bin"), bytes.bytes());
}

// Fills the file that run() made beforehand. Each record is hole number, point, load, weighted
// nodes and then the positions, which have no count of their own.
bool BinModelExport::writeHoles(zlWholeFileWriter& file)
{
    zlHost* host = zlCurrentHost();
    Bytes bytes;
    zlBinaryWriter& out = bytes.put();
    out.putInt(m_holes.size());
    for (int h = 0; h < m_holes.size(); ++h) {
        const HoleRecord& record = m_holes.at(h);
        const zlHoleTerm* hole = m_scene.holes[h];
        // A null hole or one without start positions is written with a default point, so the
        // number of records still matches the header.
        const zlV3d p = hole ? hole->startPositions.value(0) : zlV3d();
        out.putInt(h);
        out.putFloat(p.x);
        out.putFloat(p.y);
        out.putFloat(p.z);
        out.putFloat(record.load);
        putWeights(out, record.nodes);
        out.putInts(record.positions.constData(), record.positions.size());
        // These messages do not stop the writing: the record is already in the buffer, and the
        // remaining holes follow.
        if (record.nodes.isEmpty())
            host->message(zlMESSAGE_CRITICAL, kErrorWith, QStringLiteral("Hole is not decomposed at nodes"));
        if (record.positions.isEmpty())
            host->message(zlMESSAGE_CRITICAL, kErrorWith,
                          QStringLiteral("Hole is not prolonged to the last part"));
    }
    if (!file.write(bytes.bytes()) || !file.commit())
        return cannotWrite(QStringLiteral("holeForce.bin"));
    return true;
}

// Each record is the complex node's position, the number of its constraints and their numbers. A
// node without constraints is reported but written with a count of 0, so the header stays right.
bool BinModelExport::writeNodeConstraints()
{
    const QVector<zlNodeConstraintEntry> entries =
        zlNodeConstraintEntries(m_scene, m_net, *m_primal, m_excludedPart);
    Bytes bytes;
    zlBinaryWriter& out = bytes.put();
    out.putInt(entries.size());
    for (const zlNodeConstraintEntry& entry : entries) {
        if (entry.constraints.isEmpty())
            zlCurrentHost()->message(zlMESSAGE_CRITICAL, kErrorWith,
                                     QStringLiteral("Complex node has no QP constraints"));
        out.putInt(entry.position);
        out.putInt(entry.constraints.size());
        out.putInts(entry.constraints.constData(), entry.constraints.size());
    }
    return writeFile(QStringLiteral("nodeConstraints.bin"), bytes.bytes());
}

void BinModelExport::run()
{
    zlHost* host = zlCurrentHost();
    if (!m_primal) {
        host->message(
            zlMESSAGE_CRITICAL, kErrorExporting,
            QStringLiteral("Contact problem does not exist. Calculate the project and repeat export"));
        return;
    }
    // The smallest of the three sizes keeps reads of both pairs and gaps within bounds: a count of
    // 10 with 10 pairs and 8 gaps exports 8 constraints.
    m_cnum = std::min(
        {m_primal->cnum, static_cast<int>(m_primal->pairs.size()), static_cast<int>(m_primal->gaps.size())});
    // The check of the target names stands first because it must run before anything is written.
    // The chain stops at the first step that returns false.
    if (!targetsAreNoInputs() || !writeConstraintLists() || !writeFastenerLists() || !writePrimalMatrices() ||
        !writeDualMatrices() || !writeRelativeMatrices())
        return;

    // Index 0 is "Yes"; any other answer, including a closed box, takes the loads from the
    // library.
    const bool installedLoads = host->choice(QStringLiteral("Export"),
                                             QStringLiteral("Do you want to export loads from installed "
                                                            "fasteners?\r\nOtherwise, the loads will be "
                                                            "exported from the fastening library."),
                                             {QStringLiteral("Yes"), QStringLiteral("No")}, -1) == 0;
    // Made before the work, so that a folder that takes no file ends the export at once.
    zlWholeFileWriter holeForce{file(QStringLiteral("holeForce.bin"))};
    if (!holeForce.reason().isEmpty()) {
        cannotWrite(QStringLiteral("holeForce.bin"));
        return;
    }
    // Stands before collectHoles and lasts to the end of run(), so it also covers the searches
    // made by writeDrills.
    const NodeLoadsKept loads(m_scene);
    if (!collectHoles(installedLoads) || !writeHoleLists() || !writeDrills() || !writeHoles(holeForce)) {
        // An export that ends before the holes leaves the file as it was made: empty.
        holeForce.commit();
        return;
    }
    // The last step, so its result changes nothing; a failed write has already shown its message.
    writeNodeConstraints();
}

} // namespace

void zlWinMain::onActionExportBinModel()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    const zlChosenPath folder =
        zlCurrentHost()->openFolderName(QStringLiteral("Open Directory for bin model..."), projectFolder());
    // An empty path means that no folder was chosen, and the export ends without a message.
    if (folder.isEmpty())
        return;
    const int excludedPart = chooseExcludedPartDlg();
    zlCalcNet* net = s->netSet ? s->netSet->activeNet() : nullptr;
    // The export uses the calculation without testing it, so this check has to come before the
    // object is made.
    if (!net || !s->calculation)
        return;
    // The object holds references to the scene and the net and lives for this one statement, so
    // neither has to outlast the call.
    BinModelExport(*s, *net, folder, excludedPart).run();
}

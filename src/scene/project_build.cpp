// The build of a project after its file and part models are read: nets, part order of the
// contact points, holes, default-fastener table, contact problems, links, monitor matrices and
// stencil; the normals check, the re-mapping after a quad tolerance change and the monitor
// matrices of a net.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/matrix_files.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "scene/net_scene.h"
#include "view3d/gl_stl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <sys/stat.h>

namespace
{

void logLine(const QString& text)
{
    zlProgramLog().writeLine(text);
}

// Part count of every sub-area id, from the first record of each id.
QHash<int, int> subAreaSizes(const QList<zlPartGroup*>& groups)
{
    QHash<int, int> sizes;
    for (const zlPartGroup* g : groups)
        if (g && g->kind == zlGROUP_SUBAREA && !sizes.contains(g->index))
            sizes.insert(g->index, g->members.size());
    return sizes;
}

// The first entry of list[first, end) that does not exist or is no regular file (a pipe, a
// device), else list[first]; empty when the slice is empty.
QString failingName(const zlNetScene& scene, const QStringList& list, int first, int end)
{
    for (int k = first; k < end && k < list.size(); ++k) {
        const zlFoundFile found = zlFindInput(scene.targetOf(list.at(k)));
        if (found == zlFOUND_MISSING || found == zlFOUND_NOT_A_FILE)
            return list.at(k);
    }
    return first >= 0 && first < list.size() ? list.at(first) : QString();
}

// Registers why the rigidity matrices of list[first, end) could not be loaded: the file the
// reader named, with its reason; else a missing file, else a calculation cache folder that cannot
// be made (12), else the matrix file (10), with a reason registered without a file (the memory).
int rigidityFailure(const zlNetScene& scene, const QStringList& list, int first, int end)
{
    const QString named = zlErrorFileName();
    const int at = named.isEmpty() ? -1 : list.indexOf(named, first);
    if (at >= first && at < end)
        return zlLoadFileInvalid;
    const QString reason = named.isEmpty() ? zlErrorReason() : QString();
    const QString name = failingName(scene, list, first, end);
    const QString cache = zlCalculation::cacheFolder();
    // The cache folder is the program's own, made through the project's folder, never through a link.
    const std::optional<zlFileTarget> cacheFolder =
        cache.isEmpty() ? std::nullopt : scene.fileToWrite(cache.chopped(1));
    if (zlFindInput(scene.targetOf(name)) != zlFOUND_MISSING && !cache.isEmpty() &&
        (!cacheFolder || !zlEnsureOwnFolder(*cacheFolder))) {
        const QString blocked = zlFileInTheWayOfFolder(cache);
        zlSetErrorFileName(cache);
        zlSetErrorReason(!blocked.isEmpty()
                             ? blocked
                             : QStringLiteral("the calculation cache folder cannot be made; the "
                                              "project folder must be writable"));
        return zlLoadCannotCreateFile;
    }
    zlSetErrorFileName(name);
    zlSetErrorReason(reason);
    return zlLoadFileInvalid;
}

// Whether the monitor matrix can be read, with why not: a binary one is opened, a text one read
// through the bounded reader, as the monitor matrix reader takes them.
bool monitorMatrixReadable(const zlNetScene& scene, const QString& name, QString& why)
{
    if (!zlIsBinaryMatrixName(name))
        return zlReadTextInput(scene.targetOf(name), nullptr, &why);
    QFile file;
    return zlOpenInputFile(file, scene.targetOf(name), QIODevice::ReadOnly, &why);
}

// Net 0's monitor matrices are read at the open, the others' by the computation that needs them:
// each one that cannot be read goes to the inputs not read all the same, to be named at the open.
void noteUnreadMonitorMatrices(const zlNetScene& scene, const QStringList& list, int netCount,
                               bool firstNetRead, QStringList& unread)
{
    const int firstNetEnd = firstNetRead && netCount > 0 ? list.size() / netCount : 0;
    for (int e = firstNetEnd; e < list.size(); ++e) {
        QString why;
        if (!monitorMatrixReadable(scene, list.at(e), why) && !unread.contains(list.at(e)))
            unread << list.at(e);
    }
}

// The files of list[first, end) (a net's flexibilities or gravity matrices) that are there but
// cannot be opened (a pipe, a folder, an unreadable file) go to the inputs not read: the open goes
// on without them (flexibility blocks are found by inversion). One whose content its reader
// refused is noted by the reader's caller, with the reader's words.
void noteUnreadFiles(const zlNetScene& scene, const QStringList& list, int first, int end,
                     QStringList& unread)
{
    for (int e = first; e < end && e < list.size(); ++e) {
        const QString& name = list.at(e);
        struct stat standing = {};
        if (name.isEmpty() || !zlStatFile(scene.targetOf(name), standing))
            continue;
        QFile file;
        QString why;
        if (!zlOpenInputFile(file, scene.targetOf(name), QIODevice::ReadOnly, &why) && !unread.contains(name))
            unread << name;
    }
}

// Words on the nodes of the base net that its initial-gap file left out of every contact point
// (a node of a fixed part, or of no sub-area, needs none); empty when there are none. A gap file
// cut short at the end of a row reads as a shorter one: this is how its end is seen.
QString nodesWithoutGaps(const zlNetScene& scene, const zlCalcNet& net)
{
    int missing = 0;
    int first = -1;
    for (int n : net.nodeIndices()) {
        const zlNetNode& node = scene.node(n);
        if (node.subAreaId < 0 || scene.fixedParts.contains(node.partIndex) || !node.complexNodes.isEmpty())
            continue;
        if (missing++ == 0)
            first = n;
    }
    if (missing == 0)
        return QString();
    return QStringLiteral(
               "%1 of the %2 nodes of the net are in no row of it, the first the node %3 of the part "
               "%4; the file may be cut short")
        .arg(missing)
        .arg(net.nodeIndices().size())
        .arg(scene.node(first).id)
        .arg(scene.node(first).partIndex);
}

} // namespace

int zlNetScene::buildProject()
{
    netSet = std::make_unique<zlCalcNetSet>(this);
    if (!project.coordinateGridFile.isEmpty() &&
        readCoordinateGrid(targetOf(project.coordinateGridFile)) != 0) {
        noteInputNotRead(project.coordinateGridFile);
        zlSetErrorFileName(project.coordinateGridFile);
    }

    for (int i = 0; i < project.netCount; ++i) {
        auto net = std::make_unique<zlCalcNet>();
        net->scene = this;
        net->index = i;
        net->active = i == 0;
        const QString structure = project.netStructureFiles.value(i);
        if (net->readStructureFile(structure, project.netCount) != 0) {
            // The reader's reason (a pipe, too large a file, too long a line) goes with the name.
            const QString why = zlErrorFileName() == structure ? zlErrorReason() : QString();
            zlSetErrorFileName(structure);
            zlSetErrorReason(why);
            return zlLoadFileInvalid;
        }
        if (i > 0)
            net->copyComplexNodes();
        logLine(QStringLiteral("Calculation net is created"));
        const QString gaps = project.initialGapFiles.value(i);
        if (net->readGapNetFile(gaps, true) != 0) {
            // The reader's reason (a pipe, too large a file, too long a line) goes with the name.
            const QString why = zlErrorFileName() == gaps ? zlErrorReason() : QString();
            zlSetErrorFileName(gaps);
            zlSetErrorReason(why);
            logLine(QStringLiteral("Read error: initial gap file ") + zlQuotedName(gaps));
            return zlLoadInitialGapRead;
        }
        // Every node of the base net in a contact zone has its gap: a file that gives fewer was cut.
        const QString uncovered = i == 0 ? nodesWithoutGaps(*this, *net) : QString();
        if (!uncovered.isEmpty()) {
            zlSetErrorFileName(gaps);
            zlSetErrorReason(uncovered);
            logLine(QStringLiteral("Read error: initial gap file ") + zlQuotedName(gaps) +
                    QStringLiteral(": ") + uncovered);
            return zlLoadInitialGapRead;
        }
        logLine(QStringLiteral("Initial gap is set"));
        if (!checkMissingNodes()) {
            zlSetErrorFileName(structure);
            return zlLoadFileInvalid;
        }
        sortComplexNodesByPart();
        zlCalcNet* placed = net.get();
        if (i == 0)
            netSet->baseNet = std::move(net);
        else
            netSet->adoptNet(std::move(net));
        for (int j = 0; j < project.partCount; ++j)
            if (partModels[j])
                placed->mapPartVertices(*partModels[j], j);
    }
    netSet->resetOrder();

    const int deleted = determineHoles();
    if (deleted > 0)
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("information"),
                                 QString::number(deleted) +
                                     QStringLiteral(" holes are incorrect and deleted from the model. See "
                                                    "details in log."));
    orientHoles();
    if (holesNeedPartChains()) {
        completeHolePartChains();
        sortHoleParts();
    }
    logLine(QStringLiteral("Holes are determined"));
    buildDefaultFastenerTable();
    bindHolesToNets();
    const int problems = buildProblems();
    if (problems != 0)
        return problems;
    logLine(QStringLiteral("Rigidity matrices are uploaded"));
    if (!project.fastenerHoleLinksFile.isEmpty() && readFastHoleLinks(project.fastenerHoleLinksFile) != 0)
        noteInputNotRead(project.fastenerHoleLinksFile);
    // Net 0's monitor matrices: one its reader refused is named with the reader's words.
    const bool monitorsRead = loadMonitorMatrices(0) == 0;
    if (!monitorsRead)
        noteInputNotRead(zlErrorFileName());
    noteUnreadMonitorMatrices(*this, project.monitorMatrixFiles, project.netCount, monitorsRead,
                              inputsNotRead);
    stencilFileUnread = false;
    zlSetErrorReason(QString());
    if (!project.initGapStencilFile.isEmpty() && readStencilFile(project.initGapStencilFile) != 0 &&
        zlFindInput(targetOf(project.initGapStencilFile)) != zlFOUND_MISSING) {
        // Kept as it is: a save must not replace it with the empty stencil of this scene. A file
        // that could not be opened is told with the reason; a malformed one has none.
        stencilFileUnread = true;
        const QString why = zlErrorFileName() == project.initGapStencilFile ? zlErrorReason() : QString();
        const QString text = QStringLiteral("The initial gap stencil file ") +
                             zlQuotedName(project.initGapStencilFile) + QStringLiteral(" cannot be read") +
                             (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QStringLiteral(")")) +
                             QStringLiteral("; it is not used and not written over.");
        logLine(text);
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Read init gap stencil"), text);
    } else {
        logLine(QStringLiteral("Initial gap stencil is uploaded"));
    }
    return 0;
}

void zlNetScene::sortComplexNodesByPart()
{
    const QHash<int, int> sizes = subAreaSizes(groups);
    const int count = complexNodes.size();
    QVector<zlNetNode> sorted;
    for (int c = 0; c < count; ++c) {
        const zlComplexNode& record = complexNodes.at(c);
        const int n = record.nodeIndices.size();
        if (n < 2 || n != sizes.value(record.subAreaId, -1))
            continue;
        bool complete = true;
        for (int k : record.nodeIndices)
            complete = complete && k >= 0 && k < nodes.size();
        // A contact point without a node on some (fixed) part keeps its order.
        if (!complete)
            continue;
        bool ordered = true;
        for (int k = 0; k + 1 < n && ordered; ++k)
            ordered = nodes.at(record.nodeIndices.at(k)).partIndex <=
                      nodes.at(record.nodeIndices.at(k + 1)).partIndex;
        if (ordered)
            continue;
        sorted.clear();
        for (int k : record.nodeIndices)
            sorted.append(nodes.at(k));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const zlNetNode& a, const zlNetNode& b) { return compareNodesByPart(a, b) < 0; });
        complexNodes.update(c, [&](zlComplexNode& r) {
            for (int k = 0; k < n; ++k) {
                r.nodeIndices[k] = nodeIndexOf(sorted.at(k).partIndex, sorted.at(k).id);
                r.partIds[k] = sorted.at(k).partIndex;
            }
            // A pair joins its nodes in either order; each is turned so that its first node
            // comes first in the new order, else the reordering would drop it with its gaps.
            for (zlComplexNodePair& pair : r.pairs) {
                const int a = r.nodeIndices.indexOf(pair.nodeA);
                const int b = r.nodeIndices.indexOf(pair.nodeB);
                if (a >= 0 && b >= 0 && b < a)
                    std::swap(pair.nodeA, pair.nodeB);
            }
            r.sortPairs();
        });
    }
}

bool zlNetScene::checkMissingNodes() const
{
    for (const zlComplexNode& record : complexNodes) {
        for (int k = 0; k < record.nodeIndices.size(); ++k) {
            if (record.nodeIndices.at(k) >= 0)
                continue;
            if (!fixedParts.contains(record.partIds.value(k, -1)))
                return false;
        }
    }
    return true;
}

int zlNetScene::buildProblems()
{
    // The open runs with the thread count of whoever opens it (the window's open holds the
    // solver setting's); the kernels change it only inside scopes of their own.
    const bool with3D = !project.rigidityMatrix3DFiles.isEmpty();
    int first = 0;
    for (int i = 0; i < project.netCount; ++i) {
        const int n = netMatrixCounts.value(i);
        const int end = first + n;
        if (!project.absoluteDisplacements) {
            logLine(QStringLiteral("Relative displacements: no contact problem is built"));
            return 0;
        }
        zlCalcNet* net = netByIndex(i);
        zlSetErrorFileName(QString());
        if (!project.gravityMatrixFiles.isEmpty() && net &&
            net->readGravityMatrices(zlProjectInputs(*this, project.gravityMatrixFiles), first, end) != 0) {
            logLine(QStringLiteral("Error while reading gravity matrices    netInd = ") +
                    QString::number(net->index) + QStringLiteral(", i = ") + QString::number(i) +
                    QStringLiteral("\r\n"));
            // One its reader refused is named with the reader's words.
            if (project.gravityMatrixFiles.contains(zlErrorFileName()) && !zlErrorReason().isEmpty())
                noteInputNotRead(zlErrorFileName());
            noteUnreadFiles(*this, project.gravityMatrixFiles, first, end, inputsNotRead);
        }
        if (freePart == -1)
            calculation->createProblem(i, false);
        else
            calculation->createFreePartProblem(i);
        // A failing matrix file registers itself with its reason; nothing else may stand there.
        zlSetErrorFileName(QString());
        if (calculation->loadRigidityMatrices(i, first, end, project.rigidityMatrixFiles) != 0)
            return rigidityFailure(*this, project.rigidityMatrixFiles, first, end);
        if (with3D) {
            calculation->createProblem(i, true);
            zlSetErrorFileName(QString());
            if (calculation->loadRigidityMatrices(i, first, end, project.rigidityMatrix3DFiles) != 0)
                return rigidityFailure(*this, project.rigidityMatrix3DFiles, first, end);
        }
        calculation->buildConstraints(i);
        if (with3D)
            calculation->buildTangentialConstraints(i);
        if (freePart == -1) {
            noteUnreadFiles(*this, project.netFlexFiles, first, end, inputsNotRead);
            auto flexibility = calculation->loadFlexibilityMatrices(i, first, project.netFlexFiles, false);
            logLine(QStringLiteral("Start creating dual problem data"));
            calculation->createDualProblem(i, std::move(flexibility), false);
            logLine(QStringLiteral("Finish creating dual problem data"));
            calculation->createRelativeProblem(i, false);
            if (with3D) {
                auto flexibility3D =
                    calculation->loadFlexibilityMatrices(i, first, project.netFlexFiles, true);
                logLine(QStringLiteral("Start creating dual 3D problem data"));
                calculation->createDualProblem(i, std::move(flexibility3D), true);
                logLine(QStringLiteral("Finish creating dual 3D problem data"));
                calculation->createRelativeProblem(i, true);
            }
        }
        first = end;
    }
    return 0;
}

int zlNetScene::loadMonitorMatrices(int netIndex)
{
    const QStringList& list = project.monitorMatrixFiles;
    const int slice = project.netCount > 0 ? list.size() / project.netCount : 0;
    for (int e = netIndex * slice; e < netIndex * slice + slice; ++e) {
        if (monitorPoints.readMatrixFile(zlProjectInputs(*this, list), e) != 0) {
            // Named as the project names it, with the reader's words.
            const QString why = zlErrorReason();
            zlSetErrorFileName(list.value(e));
            zlSetErrorReason(why);
            return zlLoadMonitorMatrix;
        }
    }
    createMonitorLabels();
    return 0;
}

void zlNetScene::applyQuadTolerance()
{
    if (!netSet)
        return;
    std::vector<zlCalcNet*> all;
    if (netSet->baseNet)
        all.push_back(netSet->baseNet.get());
    for (const auto& net : netSet->nets)
        all.push_back(net.get());
    for (zlCalcNet* net : all) {
        // The map is indexed by part: start it afresh.
        net->partVertexQuads.clear();
        for (int j = 0; j < project.partCount; ++j)
            if (partModels[j])
                net->mapPartVertices(*partModels[j], j);
    }
}

void zlNetScene::checkNormals()
{
    const QHash<int, int> sizes = subAreaSizes(groups);
    for (const zlComplexNode& record : complexNodes) {
        const int n = record.nodeIndices.size();
        if (n < 2 || n != sizes.value(record.subAreaId, -1))
            continue;
        for (int k = 0; k + 1 < n; ++k) {
            const int a = record.nodeIndices.at(k);
            const int b = record.nodeIndices.at(k + 1);
            // A missing node (allowed on a fixed part) has no normal to compare.
            if (a < 0 || b < 0 || a >= nodes.size() || b >= nodes.size())
                continue;
            if (nodes.at(a).normal.dot(nodes.at(b).normal) < 0.0f) {
                zlCurrentHost()->message(
                    zlMESSAGE_WARNING, QStringLiteral("Check normals"),
                    QStringLiteral("Normals of parts ") + QString::number(nodes.at(a).partIndex) +
                        QStringLiteral(" and ") + QString::number(nodes.at(b).partIndex) +
                        QStringLiteral(" are differently oriented"));
                return;
            }
        }
    }
}

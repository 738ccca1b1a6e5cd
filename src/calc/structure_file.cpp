// Reading a net structure file into a calculation net: node rows merged into the scene's node
// list, quadrangle blocks, the kd-forest of large nets, area weights and linked quadrangles;
// and the two chain tests over the quadrangle links.
#include "calc/calc_net.h"
#include "calc/net_quad.h"
#include "calc/net_text_tokens.h"
#include "foundation/host.h"
#include "foundation/kd_forest.h"
#include "foundation/message_tables.h"
#include "foundation/reading/input_files.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <climits>
#include <cmath>

namespace
{

const char* const kStructureSeparators = "=,\n\r \t";

// Drops a quadrangle that never made it into the net, with its entries in the nodes' lists.
void dropQuad(zlNetScene* scene, zlNetQuad* quad)
{
    if (!quad)
        return;
    for (int n : quad->nodes)
        scene->nodes.update(n, [quad](zlNetNode& node) { node.quads.removeAll(quad); });
    delete quad;
}

// Nodes per grid row or column for a division count; the largest count gives the largest int.
int divisionsToNodes(int divisions)
{
    return divisions < INT_MAX ? divisions + 1 : INT_MAX;
}

// The first scene node with the part and id, by the scene's map or by a scan of the list.
int sceneNodeIndexOf(const zlNetScene& scene, zlSearchForm form, int part, int id)
{
    if (form == zlSEARCH_INDEXED)
        return scene.nodeIndexOf(part, id);
    for (int i = 0; i < scene.nodes.size(); ++i)
        if (scene.nodes.at(i).partIndex == part && scene.nodes.at(i).id == id)
            return i;
    return -1;
}

} // namespace

// The first net node with the id whose part is the given one or negative, by a scan of the net.
static int netNodeIndexByScan(const zlNetScene& scene, const QVector<int>& netNodes, int part, int id)
{
    for (int s : netNodes) {
        const zlNetNode& n = scene.node(s);
        if (n.id == id && (n.partIndex == part || n.partIndex < 0))
            return s;
    }
    return -1;
}

int zlCalcNet::readStructureFile(const QString& path, int netCount, zlSearchForm form)
{
    // Read bounded, as every text input; the reason of a failure is registered with the file.
    QByteArray bytes;
    QString why;
    if (!scene || !zlReadTextInput(scene->targetOf(path), &bytes, &why)) {
        zlSetErrorFileName(path);
        zlSetErrorReason(scene ? why : QString());
        return zlLoadCannotOpenFile;
    }
    // Every number is checked as it is read; a refusal is registered with the file, its line and
    // its field.
    zlTextTokens text(path, bytes);
    auto refused = [&](int status) {
        zlSetErrorFileName(path);
        zlSetErrorReason(text.fields().why());
        return status;
    };
    std::vector<zlTokenSpan> tokens;
    text.split(0, text.text().size(), kStructureSeparators, tokens);
    const long long tokenCount = static_cast<long long>(tokens.size());

    bool hasFlag3D = false;
    bool hasTangents = false;
    for (const zlTokenSpan& t : tokens) {
        hasFlag3D = hasFlag3D || text.equals(t, "3D_flag");
        hasTangents = hasTangents || text.equals(t, "Tau_X");
    }
    if (tokenCount < 3 || !text.equalsTrimmed(tokens[0], "NumNodes") ||
        !text.equalsTrimmed(tokens[2], "NodeCoordinates")) {
        text.fields().refuseFile(bytes.isEmpty()
                                     ? QStringLiteral("it is empty")
                                     : QStringLiteral("it does not start with NumNodes, the node count "
                                                      "and NodeCoordinates"));
        return refused(zlLoadReadError);
    }
    // A file that ends inside its last line was cut there.
    if (!text.fields().endsWithLineEnd())
        return refused(zlLoadReadError);
    const int rowStart = 10 + (hasTangents ? 3 : 0) + (hasFlag3D ? 1 : 0);
    const int rowLength = 10 + (hasTangents ? 3 : 0) + (hasFlag3D ? 1 : 0);
    // The count must fit the tokens before anything is read or allocated.
    const long long rowsHeld = qMax(0LL, tokenCount - rowStart) / rowLength;
    int nodeCount = 0;
    if (!text.toInt(tokens[1], "NumNodes", nodeCount, 0,
                    static_cast<int>(qMin<long long>(rowsHeld, INT_MAX))))
        return refused(zlLoadReadError);

    zlNetScene* s = scene;
    zlProgressScope nodeProgress;
    m_nodeIndices.reserve(m_nodeIndices.size() + nodeCount);
    for (int i = 0; i < nodeCount; ++i) {
        int t = rowStart + i * rowLength;
        zlNetNode node;
        bool read = text.toInt(tokens[t++], "NodeId", node.id) &&
                    text.toFloat(tokens[t++], "X", node.position.x) &&
                    text.toFloat(tokens[t++], "Y", node.position.y) &&
                    text.toFloat(tokens[t++], "Z", node.position.z) &&
                    text.toFloat(tokens[t++], "N_x", node.normal.x) &&
                    text.toFloat(tokens[t++], "N_y", node.normal.y) &&
                    text.toFloat(tokens[t++], "N_z", node.normal.z);
        node.normal.normalize();
        if (hasTangents) {
            read = read && text.toFloat(tokens[t++], "Tau_X", node.tangent.x) &&
                   text.toFloat(tokens[t++], "Tau_Y", node.tangent.y) &&
                   text.toFloat(tokens[t++], "Tau_Z", node.tangent.z);
            node.tangent.normalize();
        } else {
            const zlV3d& n = node.normal;
            node.tangent = std::fabs(n.y) < 0.9f ? zlV3d(n.z, 0.0f, -n.x) : zlV3d(-n.y, n.x, 0.0f);
            if (node.tangent.lengthSquared() > 0.0f)
                node.tangent.normalize();
        }
        read = read && text.toInt(tokens[t++], "SubArea", node.subAreaId) &&
               text.toInt(tokens[t++], "Aux", node.auxId) && text.toInt(tokens[t++], "Part", node.partIndex);
        int flag3D = 0;
        if (hasFlag3D)
            read = read && text.toInt(tokens[t++], "3D_flag", flag3D);
        node.is3D = flag3D != 0;
        if (!read)
            return refused(zlLoadReadError);

        int sceneIndex = sceneNodeIndexOf(*s, form, node.partIndex, node.id);
        if (sceneIndex < 0) {
            node.netAreas = QVector<double>(qMax(netCount, index + 1), 0.0);
            sceneIndex = s->nodes.append(node);
        } else {
            const int net = index;
            s->nodes.update(sceneIndex, [net](zlNetNode& known) {
                if (known.netAreas.size() <= net)
                    known.netAreas.resize(net + 1);
                known.netAreas[net] = 0.0;
            });
        }
        appendNode(sceneIndex);
        nodeProgress.set(static_cast<int>(255LL * i / (3LL * nodeCount)));
    }
    nodeProgress.stop();

    if (nodeCount > kdForestThreshold)
        rebuildKdForest();

    // The quadrangle section, with the block counters of the file's own reader: F counts the
    // keywords met since "QuadrangleId", and from the third one after "QuadLinks" every step
    // reads the token after the current one as a grid identifier.
    zlProgressScope quadProgress;
    long long t = rowStart + static_cast<long long>(nodeCount) * rowLength;
    zlNetQuad* q = nullptr;
    int counter = 0, linksFlag = -1, readCount = 0, red = 0, blue = 0, part = -1;
    // The value after a keyword: a number, or the file ends inside the block.
    bool valuesRead = true;
    auto intAt = [&](long long k, const char* field, int low = INT_MIN) {
        int value = 0;
        if (k >= tokenCount) {
            text.fields().refuseAt(
                text.at(text.text().size()),
                QStringLiteral("the file ends before the value of %1").arg(QLatin1String(field)));
            valuesRead = false;
        } else if (!text.toInt(tokens[k], field, value, low)) {
            valuesRead = false;
        }
        return value;
    };
    // A quadrangle whose node identifiers do not all arrive before the next one or the end.
    auto unfinished = [&](const zlNetQuad* quad, long long k) {
        const long long expected = (static_cast<long long>(red) + 1) * (static_cast<long long>(blue) + 1);
        const char* place = k < tokenCount ? text.at(tokens[k].start) : text.at(text.text().size());
        return text.fields().refuseAt(
            place, QStringLiteral("the quadrangle %1 holds %2 of its %3 node identifiers (RedDivision %4, "
                                  "BlueDivision %5)")
                       .arg(quad->id)
                       .arg(readCount)
                       .arg(expected)
                       .arg(red)
                       .arg(blue));
    };
    int status = 0;
    while (t < tokenCount) {
        quadProgress.set(static_cast<int>(255LL * t / tokenCount));
        const zlTokenSpan token = tokens[t++];
        if (text.contains(token, "QuadrangleId")) {
            if (q) {
                unfinished(q, t - 1);
                status = zlLoadReadError;
                break;
            }
            q = new zlNetQuad;
            q->id = intAt(t++, "QuadrangleId");
            q->net = this;
            counter = 1;
            linksFlag = -1;
            readCount = 0;
            red = 0;
            blue = 0;
        }
        if (text.contains(token, "QuadSet")) {
            intAt(t++, "QuadSet");
            ++counter;
        }
        if (text.contains(token, "PartId")) {
            part = intAt(t++, "PartId");
            if (q)
                q->partIndex = part;
            ++counter;
        }
        if (text.contains(token, "isRight")) {
            intAt(t++, "isRight");
            ++counter;
        }
        if (text.contains(token, "QuadLinks")) {
            for (int k = 0; k < 6; ++k) {
                const int link = intAt(t++, "QuadLinks");
                if (q)
                    q->links[k] = link;
            }
            linksFlag = 7;
            ++counter;
        }
        if (text.contains(token, "QuadParts")) {
            const long long skipped = intAt(t++, "QuadParts", 0);
            t += qBound(0LL, skipped, tokenCount);
        }
        if (text.contains(token, "RedDivision")) {
            red = intAt(t++, "RedDivision", 0);
            if (q)
                q->columns = divisionsToNodes(red);
            ++counter;
        }
        if (text.contains(token, "BlueDivision")) {
            blue = intAt(t++, "BlueDivision", 0);
            if (q)
                q->rows = divisionsToNodes(blue);
            ++counter;
        }
        if (!valuesRead) {
            status = zlLoadReadError;
            break;
        }
        if (linksFlag <= 0)
            --counter;
        if (counter >= 3) {
            ++readCount;
            ++counter;
            if (t >= tokenCount) {
                --readCount; // the grid is cut short, told below
                break;
            }
            int id = 0;
            if (!text.toInt(tokens[t], "node identifier", id)) {
                status = zlLoadReadError;
                break;
            }
            const int n = form == zlSEARCH_INDEXED ? nodeIndexOf(part, id)
                                                   : netNodeIndexByScan(*s, m_nodeIndices, part, id);
            if (n < 0) {
                text.fields().refuseAt(
                    text.at(tokens[t].start),
                    QStringLiteral("the quadrangle %1 names the node %2 of the part %3, which "
                                   "the net does not hold")
                        .arg(q ? q->id : -1)
                        .arg(id)
                        .arg(part));
                status = zlLoadNodeNotFound;
                break;
            }
            if (q) {
                q->appendNode(n);
                s->nodes.update(n, [q](zlNetNode& node) { node.quads.append(q); });
                if (static_cast<long long>(readCount) ==
                    (static_cast<long long>(red) + 1) * (static_cast<long long>(blue) + 1)) {
                    appendQuad(q);
                    q = nullptr;
                    counter = 0;
                }
            }
        }
    }
    // A quadrangle that is still open ends inside the file: the file was cut.
    if (status == 0 && q) {
        unfinished(q, tokenCount);
        status = zlLoadReadError;
    }
    dropQuad(s, q);
    if (status != 0)
        return refused(status);

    // Area weights: each quadrangle of this net around a node adds the area of its first cell
    // times 4 inside the grid, 2 on an edge and 1 at a corner.
    for (int n : m_nodeIndices) {
        zlNetNode node = s->node(n);
        if (node.netAreas.size() <= index)
            node.netAreas.resize(index + 1);
        bool inNet = false;
        for (const zlNetQuad* quad : node.quads) {
            if (quad->net != this)
                continue;
            inNet = true;
            const int j = quad->nodes.indexOf(n);
            const int column = j >= 0 ? j % quad->columns : -1;
            const int row = j >= 0 ? j / quad->columns : -1;
            const auto cellNode = [&](int k) {
                return k >= 0 && k < quad->nodes.size() ? quad->nodes.at(k) : -1;
            };
            const zlV3d p0 = s->node(cellNode(0)).position;
            const zlV3d p1 = s->node(cellNode(1)).position;
            const zlV3d p3 = s->node(cellNode(quad->columns)).position;
            const float area = 0.5f * (p1 - p0).cross(p3 - p0).length();
            const bool innerColumn = column != 0 && column != quad->columns - 1;
            const bool innerRow = row != 0 && row != quad->rows - 1;
            const double weight = innerColumn && innerRow ? 4.0 : (innerColumn || innerRow ? 2.0 : 1.0);
            node.netAreas[index] += weight * area;
        }
        if (!inNet || !(node.netAreas[index] > 0.0))
            node.netAreas[index] = node.netAreas.isEmpty() ? 0.0 : node.netAreas.at(0);
        s->setNode(n, node);
    }

    QSet<int> ids;
    for (const auto& quad : quads)
        ids.insert(quad->id);
    QSet<int> listed(linkedQuadIds.begin(), linkedQuadIds.end());
    for (const auto& quad : quads) {
        bool linked = true;
        for (int k = 0; k < 4 && linked; ++k)
            linked = quad->links[k] < 0 || ids.contains(quad->links[k]);
        if (linked && !listed.contains(quad->id)) {
            appendLinkedQuadId(quad->id);
            listed.insert(quad->id);
        }
    }
    quadProgress.stop();
    return 0;
}

void zlCalcNet::appendQuad(zlNetQuad* quad)
{
    quads.emplace_back(quad);
}

QVector<int> zlCalcNet::quadIndicesOfPart(int part) const
{
    QVector<int> list;
    for (size_t i = 0; i < quads.size(); ++i)
        if (quads[i]->partIndex == part)
            list.append(static_cast<int>(i));
    return list;
}

const zlNetQuad* zlCalcNet::quadById(int id) const
{
    if (m_quadIdCount != quads.size()) {
        m_quadById.clear();
        for (const auto& quad : quads)
            if (!m_quadById.contains(quad->id))
                m_quadById.insert(quad->id, quad.get());
        m_quadIdCount = quads.size();
    }
    return m_quadById.value(id, nullptr);
}

// Visits the link-5 chain and then the link-6 chain from the start (not the start itself);
// stops at the first quadrangle for which visit returns true. A chain that comes back to a
// quadrangle it visited ends there.
template <class Visit> static bool anyOnChains(const zlCalcNet& net, const zlNetQuad* start, Visit visit)
{
    if (!start)
        return false;
    for (int link = 4; link <= 5; ++link) {
        QSet<const zlNetQuad*> seen;
        int next = start->links[link];
        while (next >= 0) {
            const zlNetQuad* quad = net.quadById(next);
            if (!quad || seen.contains(quad))
                break;
            seen.insert(quad);
            if (visit(quad))
                return true;
            next = quad->links[link];
        }
    }
    return false;
}

bool zlCalcNet::quadChainTouches(const zlNetQuad* quad, const QVector<int>& parts) const
{
    return anyOnChains(*this, quad, [&](const zlNetQuad* q) { return parts.contains(q->partIndex); });
}

bool zlCalcNet::quadChainContains(const zlNetQuad* quad, int subAreaId) const
{
    const QVector<int> parts = scene->partsOfSubArea(subAreaId);
    if (parts.isEmpty())
        return false;
    return !anyOnChains(*this, quad, [&](const zlNetQuad* q) { return !parts.contains(q->partIndex); });
}

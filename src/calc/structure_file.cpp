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

// The first net node with the id whose part is the given one or negative, by a scan of the net.
int netNodeIndexByScan(const zlNetScene& scene, const QVector<int>& netNodes, int part, int id)
{
    for (int s : netNodes) {
        const zlNetNode& n = scene.node(s);
        if (n.id == id && (n.partIndex == part || n.partIndex < 0))
            return s;
    }
    return -1;
}

// Where the node rows of a structure file lie and what a row holds: the optional tangent and 3D
// flag columns widen every row (and the header that names them).
struct NodeRows {
    bool hasTangents = false;
    bool hasFlag3D = false;
    int start = 10;
    int length = 10;
    int count = 0;
};

// The header: "NumNodes", the node count (no more than the tokens hold rows) and
// "NodeCoordinates", and a file that ends with a line end. 0, or 3 with the refusal in the fields.
int readHeader(zlTextTokens& text, const std::vector<zlTokenSpan>& tokens, NodeRows& rows)
{
    const long long tokenCount = static_cast<long long>(tokens.size());
    for (const zlTokenSpan& t : tokens) {
        rows.hasFlag3D = rows.hasFlag3D || text.equals(t, "3D_flag");
        rows.hasTangents = rows.hasTangents || text.equals(t, "Tau_X");
    }
    if (tokenCount < 3 || !text.equalsTrimmed(tokens[0], "NumNodes") ||
        !text.equalsTrimmed(tokens[2], "NodeCoordinates")) {
        text.fields().refuseFile(text.text().isEmpty()
                                     ? QStringLiteral("it is empty")
                                     : QStringLiteral("it does not start with NumNodes, the node count "
                                                      "and NodeCoordinates"));
        return zlLoadReadError;
    }
    // A file that ends inside its last line was cut there.
    if (!text.fields().endsWhole(zlLastLine::notCounted))
        return zlLoadReadError;
    const int extra = (rows.hasTangents ? 3 : 0) + (rows.hasFlag3D ? 1 : 0);
    rows.start = 10 + extra;
    rows.length = 10 + extra;
    // The count must fit the tokens before anything is read or allocated.
    const long long rowsHeld = qMax(0LL, tokenCount - rows.start) / rows.length;
    if (!text.toInt(tokens[1], "NumNodes", rows.count, 0,
                    static_cast<int>(qMin<long long>(rowsHeld, INT_MAX))))
        return zlLoadReadError;
    return 0;
}

// One node row from its first token t; false with the refusal in the fields.
bool readNodeRow(zlTextTokens& text, const std::vector<zlTokenSpan>& tokens, const NodeRows& rows,
                 long long t, zlNetNode& node)
{
    bool read =
        text.toInt(tokens[t++], "NodeId", node.id) && text.toFloat(tokens[t++], "X", node.position.x) &&
        text.toFloat(tokens[t++], "Y", node.position.y) && text.toFloat(tokens[t++], "Z", node.position.z) &&
        text.toFloat(tokens[t++], "N_x", node.normal.x) && text.toFloat(tokens[t++], "N_y", node.normal.y) &&
        text.toFloat(tokens[t++], "N_z", node.normal.z);
    node.normal.normalize();
    if (rows.hasTangents) {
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
    if (rows.hasFlag3D)
        read = read && text.toInt(tokens[t++], "3D_flag", flag3D);
    node.is3D = flag3D != 0;
    return read;
}

// The node rows into the net: a node the scene knows (part and id) is shared, a new one appended
// to the scene with an area list of netCount entries. 0, or 3 with the refusal in the fields.
int readNodes(zlCalcNet& net, zlTextTokens& text, const std::vector<zlTokenSpan>& tokens,
              const NodeRows& rows, int netCount, zlSearchForm form)
{
    zlNetScene* s = net.scene;
    zlProgressScope progress;
    for (int i = 0; i < rows.count; ++i) {
        zlNetNode node;
        if (!readNodeRow(text, tokens, rows, rows.start + static_cast<long long>(i) * rows.length, node))
            return zlLoadReadError;
        int sceneIndex = sceneNodeIndexOf(*s, form, node.partIndex, node.id);
        if (sceneIndex < 0) {
            node.netAreas = QVector<double>(qMax(netCount, net.index + 1), 0.0);
            sceneIndex = s->nodes.append(node);
        } else {
            const int index = net.index;
            s->nodes.update(sceneIndex, [index](zlNetNode& known) {
                if (known.netAreas.size() <= index)
                    known.netAreas.resize(index + 1);
                known.netAreas[index] = 0.0;
            });
        }
        net.appendNode(sceneIndex);
        progress.set(static_cast<int>(255LL * i / (3LL * rows.count)));
    }
    return 0;
}

// The quadrangle section, with the block counters of the file's own reader: the counter counts
// the keywords met since "QuadrangleId", and from the third one after "QuadLinks" every step
// reads the token after the current one as a grid identifier.
class QuadSection
{
  public:
    QuadSection(zlCalcNet& net, zlTextTokens& text, const std::vector<zlTokenSpan>& tokens, zlSearchForm form)
        : m_net(net), m_text(text), m_tokens(tokens), m_count(static_cast<long long>(tokens.size())),
          m_form(form)
    {
    }
    ~QuadSection() { dropQuad(m_net.scene, m_quad); }
    QuadSection(const QuadSection&) = delete;
    QuadSection& operator=(const QuadSection&) = delete;

    // Reads the quadrangles from token t to the end: 0, or 3 (a value that is no number, a
    // quadrangle cut short), 7 (a node the net lacks), with the refusal in the fields.
    int read(long long t);

  private:
    // The value after a keyword: a number, or the file ends inside the block.
    int intAt(long long k, const char* field, int low = INT_MIN);
    // Refuses a quadrangle whose node identifiers do not all arrive before the next one or the
    // end (the token k).
    void unfinished(long long k);
    // The keywords of the token: the values after them, the counters; false when a value fails.
    bool readKeywords(const zlTokenSpan& token, long long& t);
    // The grid identifier of token t for the open quadrangle: 0, or the status of its refusal.
    int readGridNode(long long t);

    zlCalcNet& m_net;
    zlTextTokens& m_text;
    const std::vector<zlTokenSpan>& m_tokens;
    const long long m_count;
    const zlSearchForm m_form;
    zlNetQuad* m_quad = nullptr;
    int m_counter = 0;
    int m_linksFlag = -1;
    int m_readCount = 0;
    int m_red = 0;
    int m_blue = 0;
    int m_part = -1;
    bool m_valuesRead = true;
};

int QuadSection::intAt(long long k, const char* field, int low)
{
    int value = 0;
    if (k >= m_count) {
        m_text.fields().refuseAt(
            m_text.at(m_text.text().size()),
            QStringLiteral("the file ends before the value of %1").arg(QLatin1String(field)));
        m_valuesRead = false;
    } else if (!m_text.toInt(m_tokens[k], field, value, low)) {
        m_valuesRead = false;
    }
    return value;
}

void QuadSection::unfinished(long long k)
{
    const long long expected = (static_cast<long long>(m_red) + 1) * (static_cast<long long>(m_blue) + 1);
    const char* place = k < m_count ? m_text.at(m_tokens[k].start) : m_text.at(m_text.text().size());
    m_text.fields().refuseAt(place, QStringLiteral("the quadrangle %1 holds %2 of its %3 node identifiers "
                                                   "(RedDivision %4, BlueDivision %5)")
                                        .arg(m_quad->id)
                                        .arg(m_readCount)
                                        .arg(expected)
                                        .arg(m_red)
                                        .arg(m_blue));
}

bool QuadSection::readKeywords(const zlTokenSpan& token, long long& t)
{
    if (m_text.contains(token, "QuadrangleId")) {
        m_quad = new zlNetQuad;
        m_quad->id = intAt(t++, "QuadrangleId");
        m_quad->net = &m_net;
        m_counter = 1;
        m_linksFlag = -1;
        m_readCount = 0;
        m_red = 0;
        m_blue = 0;
    }
    if (m_text.contains(token, "QuadSet")) {
        intAt(t++, "QuadSet");
        ++m_counter;
    }
    if (m_text.contains(token, "PartId")) {
        m_part = intAt(t++, "PartId");
        if (m_quad)
            m_quad->partIndex = m_part;
        ++m_counter;
    }
    if (m_text.contains(token, "isRight")) {
        intAt(t++, "isRight");
        ++m_counter;
    }
    if (m_text.contains(token, "QuadLinks")) {
        for (int k = 0; k < 6; ++k) {
            const int link = intAt(t++, "QuadLinks");
            if (m_quad)
                m_quad->links[k] = link;
        }
        m_linksFlag = 7;
        ++m_counter;
    }
    if (m_text.contains(token, "QuadParts")) {
        const long long skipped = intAt(t++, "QuadParts", 0);
        t += qBound(0LL, skipped, m_count);
    }
    if (m_text.contains(token, "RedDivision")) {
        m_red = intAt(t++, "RedDivision", 0);
        if (m_quad)
            m_quad->columns = divisionsToNodes(m_red);
        ++m_counter;
    }
    if (m_text.contains(token, "BlueDivision")) {
        m_blue = intAt(t++, "BlueDivision", 0);
        if (m_quad)
            m_quad->rows = divisionsToNodes(m_blue);
        ++m_counter;
    }
    return m_valuesRead;
}

int QuadSection::readGridNode(long long t)
{
    int id = 0;
    if (!m_text.toInt(m_tokens[t], "node identifier", id))
        return zlLoadReadError;
    zlNetScene* s = m_net.scene;
    const int n = m_form == zlSEARCH_INDEXED ? m_net.nodeIndexOf(m_part, id)
                                             : netNodeIndexByScan(*s, m_net.nodeIndices(), m_part, id);
    if (n < 0) {
        m_text.fields().refuseAt(m_text.at(m_tokens[t].start),
                                 QStringLiteral("the quadrangle %1 names the node %2 of the part %3, which "
                                                "the net does not hold")
                                     .arg(m_quad ? m_quad->id : -1)
                                     .arg(id)
                                     .arg(m_part));
        return zlLoadNodeNotFound;
    }
    if (!m_quad)
        return 0;
    zlNetQuad* q = m_quad;
    q->appendNode(n);
    s->nodes.update(n, [q](zlNetNode& node) { node.quads.append(q); });
    if (static_cast<long long>(m_readCount) ==
        (static_cast<long long>(m_red) + 1) * (static_cast<long long>(m_blue) + 1)) {
        m_net.appendQuad(q);
        m_quad = nullptr;
        m_counter = 0;
    }
    return 0;
}

int QuadSection::read(long long t)
{
    zlProgressScope progress;
    while (t < m_count) {
        progress.set(static_cast<int>(255LL * t / m_count));
        const zlTokenSpan token = m_tokens[t++];
        if (m_quad && m_text.contains(token, "QuadrangleId")) {
            unfinished(t - 1);
            return zlLoadReadError;
        }
        if (!readKeywords(token, t))
            return zlLoadReadError;
        if (m_linksFlag <= 0)
            --m_counter;
        if (m_counter < 3)
            continue;
        ++m_readCount;
        ++m_counter;
        if (t >= m_count) {
            --m_readCount; // the grid is cut short, told below
            break;
        }
        const int status = readGridNode(t);
        if (status != 0)
            return status;
    }
    // A quadrangle that is still open ends inside the file: the file was cut.
    if (m_quad) {
        unfinished(m_count);
        return zlLoadReadError;
    }
    return 0;
}

// Area weights: each quadrangle of this net around a node adds the area of its first cell times
// 4 inside the grid, 2 on an edge and 1 at a corner.
void addAreaWeights(zlCalcNet& net)
{
    zlNetScene* s = net.scene;
    const int index = net.index;
    for (int n : net.nodeIndices()) {
        zlNetNode node = s->node(n);
        if (node.netAreas.size() <= index)
            node.netAreas.resize(index + 1);
        bool inNet = false;
        for (const zlNetQuad* quad : node.quads) {
            if (quad->net != &net)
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
}

// Lists every quadrangle whose four side links name quadrangles of the net (or none), once.
void listLinkedQuads(zlCalcNet& net)
{
    QSet<int> ids;
    for (const auto& quad : net.quads)
        ids.insert(quad->id);
    QSet<int> listed(net.linkedQuadIds.begin(), net.linkedQuadIds.end());
    for (const auto& quad : net.quads) {
        bool linked = true;
        for (int k = 0; k < 4 && linked; ++k)
            linked = quad->links[k] < 0 || ids.contains(quad->links[k]);
        if (linked && !listed.contains(quad->id)) {
            net.appendLinkedQuadId(quad->id);
            listed.insert(quad->id);
        }
    }
}

} // namespace

int zlCalcNet::readStructureFile(const QString& path, int netCount, zlSearchForm form)
{
    // Read bounded, as every text input; the reason of a failure is registered with the file.
    QByteArray bytes;
    if (!scene) {
        zlSetErrorFileName(path);
        zlSetErrorReason(QString());
        return zlLoadCannotOpenFile;
    }
    if (!zlReadTextInputOrRefuse(scene->targetOf(path), path, bytes))
        return zlLoadCannotOpenFile;
    // Every number is checked as it is read; a refusal is registered with the file, its line and
    // its field.
    zlTextTokens text(path, bytes);
    std::vector<zlTokenSpan> tokens;
    text.split(0, text.text().size(), kStructureSeparators, tokens);
    NodeRows rows;
    int status = readHeader(text, tokens, rows);
    if (status == 0) {
        m_nodeIndices.reserve(m_nodeIndices.size() + rows.count);
        status = readNodes(*this, text, tokens, rows, netCount, form);
    }
    if (status != 0)
        return text.fields().registered(status);
    if (rows.count > kdForestThreshold)
        rebuildKdForest();
    status = QuadSection(*this, text, tokens, form)
                 .read(rows.start + static_cast<long long>(rows.count) * rows.length);
    if (status != 0)
        return text.fields().registered(status);
    addAreaWeights(*this);
    listLinkedQuads(*this);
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

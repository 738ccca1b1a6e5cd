// Gap net files: reading node pairs and gaps into the net's complex nodes, and writing the
// initial or computed gaps of a net with the coordinates of both nodes. An empty file is a file
// without blocks, as the writer leaves for a further net that adds no contact point: it is read.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/net_text_tokens.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QHash>
#include <QPair>
#include <QSet>

#include <cstdio>

namespace
{

constexpr zlLineCuts kGapCuts("=,\t ");

// The smallest position in the net's complex-node list of a record of the sub-area that holds
// the node; kept up to date while the reader adds records and nodes.
class ComplexNodeLookup
{
  public:
    void add(int subArea, int node, int position)
    {
        const QPair<int, int> key(subArea, node);
        const auto it = m_positions.find(key);
        if (it == m_positions.end())
            m_positions.insert(key, position);
        else if (position < it.value())
            it.value() = position;
    }
    int find(int subArea, int node) const { return m_positions.value(QPair<int, int>(subArea, node), -1); }

  private:
    QHash<QPair<int, int>, int> m_positions;
};

// One line of a gap net file that counts: a header line with its value, or a data row.
struct GapLine {
    enum Kind { SUB_AREA, PART1, PART2, ROW };
    Kind kind = ROW;
    const char* start = nullptr; // the line's first byte, for the line number of a word about it
    int first = 0;               // the header's value, or the first node's identifier
    int second = 0;
    float gap = 0.0f;
    bool withDisplacements = false;
    float u1 = 0.0f;
    float u2 = 0.0f;
};

// Hands every line of the text that counts to take, in order, each number checked; 0, or the
// status of the refusal (3), whose words the fields of the text keep, or the status take answers
// when it is not 0 (the lines after it are not read). A file that ends inside its last line was
// cut there. Nothing is kept of a line once take has it: the reader goes over the file twice, to
// check it whole before the net changes and then to apply it, rather than hold a million rows.
template <typename Take> int forEachGapLine(zlTextTokens& text, Take take)
{
    zlTextFields& fields = text.fields();
    if (!fields.endsWhole(zlLastLine::notCounted))
        return zlLoadReadError;
    const int size = text.text().size();
    std::vector<zlTokenSpan> tokens;
    // Lines end at CR LF, LF and CR; an empty one holds no token.
    for (int start = 0; start < size;) {
        tokens.clear();
        const int end = text.splitLine(start, kGapCuts, tokens);
        const int lineStart = start;
        start = end + 1;
        const int n = static_cast<int>(tokens.size());
        // Empty lines and lines of one token are passed over.
        if (n < 2)
            continue;
        GapLine line;
        line.start = text.at(lineStart);
        const char* key = text.contains(tokens[0], "SubAreaId") ? "SubAreaId"
                          : text.contains(tokens[0], "PartId1") ? "PartId1"
                          : text.contains(tokens[0], "PartId2") ? "PartId2"
                                                                : nullptr;
        if (key) {
            line.kind = key[0] == 'S' ? GapLine::SUB_AREA : key[6] == '1' ? GapLine::PART1 : GapLine::PART2;
            if (!text.toInt(tokens[1], key, line.first))
                return zlLoadReadError;
        } else if (n < 3) {
            fields.refuseAt(line.start, QStringLiteral("a row holds two node identifiers and a gap, this one "
                                                       "two values"));
            return zlLoadReadError;
        } else {
            line.withDisplacements = n >= 5;
            if (!text.toInt(tokens[0], "first node", line.first) ||
                !text.toInt(tokens[1], "second node", line.second) ||
                !text.toFloat(tokens[static_cast<std::size_t>(n - 1)], "gap", line.gap))
                return zlLoadReadError;
            if (line.withDisplacements &&
                (!text.toFloat(tokens[static_cast<std::size_t>(n - 3)], "u1", line.u1) ||
                 !text.toFloat(tokens[static_cast<std::size_t>(n - 2)], "u2", line.u2)))
                return zlLoadReadError;
        }
        if (const int status = take(line))
            return status;
    }
    return 0;
}

void setNormalDisplacement(zlNetScene* scene, int n, float along)
{
    scene->nodes.update(n, [along](zlNetNode& node) { node.displacement = node.normal * along; });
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

// The first position in the net's list of a record of the sub-area holding the node.
int complexNodeByScan(const zlNetScene& scene, const QVector<int>& records, int subAreaId, int node)
{
    for (int k = 0; k < records.size(); ++k) {
        const zlComplexNode& c = scene.complexNodes.at(records.at(k));
        if (c.subAreaId == subAreaId && c.nodeIndices.contains(node))
            return k;
    }
    return -1;
}

} // namespace

int zlCalcNet::complexNodeOf(int subAreaId, int part, int id) const
{
    if (!scene)
        return -1;
    return complexNodeByScan(*scene, m_complexNodes, subAreaId, nodeIndexOf(part, id));
}

int zlCalcNet::firstOwnComplexNode() const
{
    if (index <= 0 || !scene)
        return 0;
    const zlCalcNet* base = scene->netSet ? scene->netSet->baseNet.get() : nullptr;
    return base && base != this ? base->complexNodeCount() : 0;
}

int zlCalcNet::readGapNetFile(const QString& path, bool reportProgress, zlSearchForm form)
{
    // Read bounded, as every text input; the reason of a failure is registered with the file.
    QByteArray read;
    if (!scene) {
        zlSetErrorFileName(path);
        zlSetErrorReason(QString());
        return zlLoadCannotOpenFile;
    }
    if (!zlReadTextInputOrRefuse(scene->targetOf(path), path, read))
        return zlLoadCannotOpenFile;
    return readGapNetText(path, read, reportProgress, form);
}

int zlCalcNet::readGapNetText(const QString& path, const QByteArray& read, bool reportProgress,
                              zlSearchForm form)
{
    if (!scene)
        return zlLoadCannotOpenFile;
    // The whole file is read and checked before the net changes: every number, and that it ends
    // where a block ends. A refusal is registered with the file, its line and its field.
    zlTextTokens text(path, read);
    int lineCount = 0;
    const int status = forEachGapLine(text, [&](const GapLine&) {
        ++lineCount;
        return 0;
    });
    if (status != 0)
        return text.fields().registered(status);
    zlProgressScope progress(reportProgress);
    zlNetScene* s = scene;

    const bool indexed = form == zlSEARCH_INDEXED;
    ComplexNodeLookup lookup;
    if (indexed)
        for (int k = 0; k < m_complexNodes.size(); ++k) {
            const zlComplexNode& c = s->complexNodes.at(m_complexNodes.at(k));
            for (int n : c.nodeIndices)
                lookup.add(c.subAreaId, n, k);
        }

    const int firstOwn = firstOwnComplexNode();
    int subArea = -1, part1 = -1, part2 = -1;
    auto findRecord = [&](int node) {
        return indexed ? lookup.find(subArea, node) : complexNodeByScan(*s, m_complexNodes, subArea, node);
    };
    auto logDropped = [&](const char* line, int id, int part, const char* why) {
        zlProgramLog().writeLine(QStringLiteral("Gap file %1, line %2: the row is dropped; its second node "
                                                "%3 of part %4 %5")
                                     .arg(zlQuotedName(path), QString::number(text.fields().lineAt(line)),
                                          QString::number(id), QString::number(part))
                                     .arg(QLatin1String(why)));
    };
    bool lastHadDisplacements = false;
    int i = 0;
    const int applied = forEachGapLine(text, [&](const GapLine& row) -> int {
        progress.set(static_cast<int>(255LL * i++ / lineCount));
        if (row.kind == GapLine::SUB_AREA) {
            subArea = row.first;
            return 0;
        }
        if (row.kind == GapLine::PART1) {
            part1 = row.first;
            return 0;
        }
        if (row.kind == GapLine::PART2) {
            part2 = row.first;
            return 0;
        }
        const int id1 = row.first;
        const int id2 = row.second;
        const float gap = row.gap;
        const bool withDisplacements = row.withDisplacements;
        const float u1 = row.u1;
        const float u2 = row.u2;
        const int l = indexed ? nodeIndexOf(part1, id1) : netNodeIndexByScan(*s, m_nodeIndices, part1, id1);
        const int m = indexed ? nodeIndexOf(part2, id2) : netNodeIndexByScan(*s, m_nodeIndices, part2, id2);
        if (l < 0 || m < 0) {
            text.fields().refuseAt(row.start, QStringLiteral("the net holds no node %1 of the part %2")
                                                  .arg(l < 0 ? id1 : id2)
                                                  .arg(l < 0 ? part1 : part2));
            return zlLoadNodeNotFound;
        }
        const float computed =
            withDisplacements ? static_cast<float>(double(u1) + double(gap) - double(u2)) : -1.0f;
        const float initial = gap;

        int k = findRecord(l);
        const bool foundThroughFirst = k >= 0;
        if (k < 0)
            k = findRecord(m);
        if (k < 0) {
            zlComplexNode c;
            c.ownIndex = s->complexNodes.size();
            c.subAreaId = subArea;
            c.nodeIndices = {l, m};
            c.partIds = {part1, part2};
            zlComplexNodePair pair;
            pair.nodeA = l;
            pair.nodeB = m;
            pair.computedGap = computed;
            pair.initialGap = initial;
            c.pairs.append(pair);
            c.net = this;
            if (withDisplacements) {
                setNormalDisplacement(s, l, u1);
                setNormalDisplacement(s, m, u2);
            }
            const int record = s->complexNodes.append(c);
            m_complexNodes.append(record);
            if (indexed) {
                lookup.add(subArea, l, m_complexNodes.size() - 1);
                lookup.add(subArea, m, m_complexNodes.size() - 1);
            }
            s->addComplexNodeToNode(l, record);
            s->addComplexNodeToNode(m, record);
        } else {
            const int record = m_complexNodes.at(k);
            if (k < firstOwn)
                m_namedCopies.insert(k);
            zlComplexNode c = s->subAreaRecord(record);
            bool precedes = false;
            for (int j = 0; j + 1 < c.nodeIndices.size() && !precedes; ++j)
                precedes = c.nodeIndices.at(j) == l && c.nodeIndices.at(j + 1) == m;
            zlComplexNodePair pair;
            pair.nodeA = l;
            pair.nodeB = m;
            pair.computedGap = computed;
            pair.initialGap = initial;
            if (precedes) {
                c.setPairValue(l, m, computed, false);
                c.setPairValue(l, m, initial, true);
                s->setSubAreaRecord(record, c);
                if (withDisplacements) {
                    setNormalDisplacement(s, l, u1);
                    setNormalDisplacement(s, m, u2);
                }
            } else if (foundThroughFirst && c.nodeIndices.contains(m)) {
                // A node is listed once in its contact point: a row back to a listed node would
                // make the chain run in a circle.
                logDropped(row.start, id2, part2, "is already in the contact point of its first node");
            } else if (foundThroughFirst) {
                c.nodeIndices.append(m);
                c.partIds.append(part2);
                c.pairs.append(pair);
                s->setSubAreaRecord(record, c);
                s->addComplexNodeToNode(m, record);
                if (indexed)
                    lookup.add(subArea, m, k);
            } else if (!c.nodeIndices.isEmpty() && c.nodeIndices.first() == m) {
                // A row that ends where the contact point starts extends the chain at its front,
                // so the chain order that pair sorting and the writer expect still holds.
                c.nodeIndices.prepend(l);
                c.partIds.prepend(part1);
                c.pairs.prepend(pair);
                s->setSubAreaRecord(record, c);
                s->addComplexNodeToNode(l, record);
                if (indexed)
                    lookup.add(subArea, l, k);
            } else {
                logDropped(row.start, id2, part2, "is not the first node of its contact point");
            }
        }
        lastHadDisplacements = withDisplacements;
        return 0;
    });
    progress.stop();
    if (applied != 0)
        return text.fields().registered(applied);
    if (lastHadDisplacements)
        s->setCalculationNeeded(false, false);
    return 0;
}

namespace
{
// What the name of a net's gap file adds to its base.
QString gapNetSuffix(int index, bool initial, bool asText)
{
    return (initial ? QStringLiteral("_initgap_net") : QStringLiteral("_net")) + QString::number(index) +
           (asText ? QStringLiteral(".txt") : QStringLiteral(".dat"));
}
} // namespace

QString zlCalcNet::gapNetFileName(const QString& basePath, bool initial, bool asText) const
{
    return basePath + gapNetSuffix(index, initial, asText);
}

bool zlCalcNet::writeGapNetFile(const zlFileTarget& base, bool initial, bool asText,
                                zlWriteDurability durability) const
{
    const QString name = gapNetFileName(base.path(), initial, asText);
    const zlNetScene* s = scene;

    QSet<int> computationIds;
    for (const zlNetNode& node : computationNodes())
        computationIds.insert(node.id);
    const QVector<int>& fixed = s->fixedParts;
    const bool absolute = s->project.absoluteDisplacements;
    auto qualifies = [&](const zlNetNode& node) {
        return computationIds.contains(node.id) || fixed.contains(node.partIndex);
    };

    // The base net's copies come first and belong to the base net, except those this net's own
    // gap file named.
    const int first = firstOwnComplexNode();
    auto considered = [&](int k) { return k >= first || m_namedCopies.contains(k); };
    QVector<int> subAreas;
    QSet<int> seen;
    for (int k = 0; k < m_complexNodes.size(); ++k) {
        if (!considered(k))
            continue;
        const int a = s->complexNodes.at(m_complexNodes.at(k)).subAreaId;
        if (!seen.contains(a)) {
            seen.insert(a);
            subAreas.append(a);
        }
    }

    QByteArray out;
    char line[256];
    for (int o : subAreas) {
        const QVector<int> parts = s->partsOfSubArea(o);
        for (int k = 0; k + 1 < parts.size(); ++k) {
            const int p1 = parts.at(k);
            const int p2 = parts.at(k + 1);
            bool anyRow = false;
            for (int c = 0; c < m_complexNodes.size(); ++c) {
                if (!considered(c))
                    continue;
                const zlComplexNode& record = s->complexNodes.at(m_complexNodes.at(c));
                for (int j = 0; j + 1 < record.nodeIndices.size() && j < record.pairs.size(); ++j) {
                    const zlNetNode& a = s->node(record.nodeIndices.at(j));
                    const zlNetNode& b = s->node(record.nodeIndices.at(j + 1));
                    if (!qualifies(a) || a.subAreaId != o)
                        continue;
                    if (absolute && !qualifies(b))
                        continue;
                    if (b.subAreaId != o || a.partIndex != p1 || b.partIndex != p2)
                        continue;
                    if (!anyRow) {
                        std::snprintf(line, sizeof line, "SubAreaId = %d\r\nPartId1 = %d\r\nPartId2 = %d\r\n",
                                      o, p1, p2);
                        out += line;
                        anyRow = true;
                    }
                    const zlComplexNodePair& pair = record.pairs.at(j);
                    std::snprintf(line, sizeof line, "%d  %d %g  %g  %g  %g  %g  %g  %g\r\n", a.id, b.id,
                                  double(a.position.x), double(a.position.y), double(a.position.z),
                                  double(b.position.x), double(b.position.y), double(b.position.z),
                                  double(initial ? pair.initialGap : pair.computedGap));
                    out += line;
                }
            }
            if (anyRow)
                out += "\r\n";
        }
    }
    QString reason;
    if (!zlWriteWholeFile(zlFileBeside(base, gapNetSuffix(index, initial, asText)), out, &reason,
                          durability)) {
        // A folder the user may only read is no error of the write: its caller says what stands.
        if (zlReadOnlyFolderText(name, reason).isEmpty())
            zlProgramLog().writeLine("Error: the gap file " + zlQuotedName(name) +
                                     " was not written completely: " + reason);
        return false;
    }
    return true;
}

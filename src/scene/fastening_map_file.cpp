// The fastener map side file: the hole and fastener scales and the holes of the assembly, one
// block of rows per part of every sub-area. A hole through several parts has a row at the same
// position in the block of each of its parts; the reader joins them by that row number. An empty
// file is no map: it is refused, as a damaged one.
#include "calc/fixture_terms.h"
#include "foundation/file_bytes.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "scene/net_scene.h"

#include <algorithm>
#include <unordered_map>

namespace
{

const char* const kEnd = "\r\n";

QByteArray number6(float value)
{
    return QByteArray::number(static_cast<double>(value), 'g', 6);
}

// "Hole" and the position, with at least two digits.
QString defaultHoleName(int position)
{
    return QStringLiteral("Hole") + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

// The pieces of a line between blanks and tabs, empty ones dropped.
QList<QByteArray> linePieces(const QByteArray& line)
{
    QList<QByteArray> pieces;
    int start = -1;
    for (int k = 0; k <= line.size(); ++k) {
        const bool separator = k == line.size() || line.at(k) == ' ' || line.at(k) == '\t';
        if (separator) {
            if (start >= 0)
                pieces.append(line.mid(start, k - start));
            start = -1;
        } else if (start < 0) {
            start = k;
        }
    }
    return pieces;
}

// The value of a block's header line: its last piece, after an "=" that it holds.
QString lastValue(const QList<QByteArray>& pieces)
{
    const QByteArray last = pieces.isEmpty() ? QByteArray() : pieces.last();
    return QString::fromLatin1(last.mid(last.lastIndexOf('=') + 1));
}

// The value of a scale line: its last piece between "=" signs, checked by the fields.
bool scaleValue(zlTextFields& fields, qint64 lineNumber, const QByteArray& line, const char* field,
                float& value)
{
    const QList<QByteArray> parts = line.split('=');
    QByteArray last;
    for (int k = parts.size() - 1; k >= 0 && last.isEmpty(); --k)
        last = parts.at(k);
    return fields.toFloat(QString::fromLatin1(last), lineNumber, field, value);
}

// The first hole of each (sub-area, row) key, in hole order; kept in step as holes are added.
class HoleRowIndex
{
  public:
    explicit HoleRowIndex(const QVector<zlHoleTerm*>& holes)
    {
        m_first.reserve(static_cast<size_t>(holes.size()) * 2);
        for (int i = 0; i < holes.size(); ++i)
            add(holes.at(i)->subAreaIndex, holes.at(i)->index, i);
    }
    void add(int subArea, int row, int position) { m_first.emplace(key(subArea, row), position); }
    int find(int subArea, int row) const
    {
        const auto it = m_first.find(key(subArea, row));
        return it == m_first.end() ? -1 : it->second;
    }

  private:
    static uint64_t key(int subArea, int row)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(subArea)) << 32) | static_cast<uint32_t>(row);
    }
    std::unordered_map<uint64_t, int> m_first;
};

} // namespace

zlHoleTerm* zlNetScene::findHoleOfBlockRow(int subAreaId, int row) const
{
    for (zlHoleTerm* h : holes)
        if (h->subAreaIndex == subAreaId && h->index == row)
            return h;
    return nullptr;
}

void zlNetScene::reorderHoles(const QVector<int>& order)
{
    const int count = holes.size();
    if (order.size() != count)
        return;
    QVector<int> newIndex(count);
    QVector<zlHoleTerm*> sorted(count);
    for (int j = 0; j < count; ++j) {
        newIndex[order.at(j)] = j;
        sorted[j] = holes.at(order.at(j));
    }
    holes = sorted;
    remapHoleReferences(newIndex);
}

QVector<int> zlNetScene::arrangeHolesForMap(QVector<int>* applied, bool logMisfits)
{
    const int areas = subAreaCount();
    const int count = holes.size();
    QVector<QVector<int>> areaParts(areas);
    for (int i = 0; i < areas; ++i)
        areaParts[i] = partsOfSubArea(i);
    auto fits = [&](const zlHoleTerm* h, int i) {
        if (i < 0 || i >= areas || h->partIndices.size() != areaParts.at(i).size())
            return false;
        for (int p : areaParts.at(i))
            if (!h->partIndices.contains(p))
                return false;
        return true;
    };

    // The sub-area of each hole: its own when it fits the hole's parts, else the first that
    // does; a hole that fits none keeps its own, or goes to the first sub-area of its pivot part,
    // else of one of its parts.
    QVector<int> area(count, -1);
    for (int j = 0; j < count && areas > 0; ++j) {
        const zlHoleTerm* h = holes.at(j);
        int s = fits(h, h->subAreaIndex) ? h->subAreaIndex : -1;
        for (int i = 0; i < areas && s < 0; ++i)
            if (fits(h, i))
                s = i;
        if (s < 0) {
            s = h->subAreaIndex >= 0 && h->subAreaIndex < areas ? h->subAreaIndex : -1;
            for (int i = 0; i < areas && s < 0; ++i)
                if (areaParts.at(i).contains(h->pivotPartIndex))
                    s = i;
            for (int i = 0; i < areas && s < 0; ++i)
                for (int p : h->partIndices)
                    if (s < 0 && areaParts.at(i).contains(p))
                        s = i;
            if (s < 0)
                s = 0;
            if (logMisfits)
                zlProgramLog().writeLine(QStringLiteral("Hole #") + QString::number(j) +
                                         QStringLiteral(" (") + zlQuotedName(h->name) +
                                         QStringLiteral(") fits no sub-area; it is written under sub-area ") +
                                         QString::number(s));
        }
        area[j] = s;
    }

    // The map lists the sub-areas in the order of their first hole; the reader appends the holes
    // sub-area by sub-area, so the holes are put in that order (stable within a sub-area).
    QVector<int> rank(areas, -1);
    int ranked = 0;
    for (int j = 0; j < count; ++j)
        if (area.at(j) >= 0 && rank.at(area.at(j)) < 0)
            rank[area.at(j)] = ranked++;
    QVector<int> order(count);
    for (int j = 0; j < count; ++j)
        order[j] = j;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rank.value(area.at(a)) < rank.value(area.at(b)); });
    bool moved = false;
    for (int j = 0; j < count; ++j)
        moved = moved || order.at(j) != j;
    if (applied)
        applied->clear();
    if (moved) {
        QVector<int> sortedArea(count);
        for (int j = 0; j < count; ++j)
            sortedArea[j] = area.at(order.at(j));
        area = sortedArea;
        reorderHoles(order);
        if (applied)
            *applied = order;
        zlProgramLog().writeLine(
            QStringLiteral("The holes are put in the order of the fastener map's sub-areas"));
    }
    for (int j = 0; j < count; ++j)
        if (area.at(j) >= 0)
            holes.at(j)->subAreaIndex = area.at(j);

    // Row positions: the holes of each sub-area, then the deleted holes of that sub-area.
    QVector<int> mapIndex(count);
    int next = 0;
    int j = 0;
    for (const int s : mapBlockOrder()) {
        for (; j < count && area.at(j) == s; ++j)
            mapIndex[j] = next++;
        for (const zlHoleTerm* d : qAsConst(holesDeletedAtOpen))
            if (d->subAreaIndex == s)
                ++next;
    }
    for (; j < count; ++j)
        mapIndex[j] = next++;
    return mapIndex;
}

QVector<int> zlNetScene::mapBlockOrder() const
{
    const int areas = subAreaCount();
    QVector<int> order;
    QVector<bool> listed(areas, false);
    auto list = [&](int s) {
        if (s >= 0 && s < areas && !listed.at(s)) {
            listed[s] = true;
            order.append(s);
        }
    };
    for (const zlHoleTerm* h : qAsConst(holes))
        list(h->subAreaIndex);
    for (const zlHoleTerm* d : qAsConst(holesDeletedAtOpen))
        list(d->subAreaIndex);
    for (int s = 0; s < areas; ++s)
        list(s);
    return order;
}

int zlNetScene::writeFasteningMap(const zlFileTarget& file)
{
    arrangeHolesForMap(nullptr, true);
    QByteArray text;
    text += "HoleScale=" + number6(holeScale) + kEnd;
    text += "FastScale=" + number6(fastenerScale) + kEnd;
    text += QByteArray("   X    Y    Z    HoleSize") + kEnd;

    // The rows of one sub-area in map order; a hole's position on a part it does not list is
    // its pivot, so that every block of the sub-area keeps the same rows.
    auto row = [&](const zlHoleTerm* h, int part, int position) {
        const int k = h->partIndices.indexOf(part);
        const zlV3d at = k >= 0 && k < h->startPositions.size() ? h->startPositions.at(k) : h->pivotPosition;
        QByteArray line = QByteArray::number(h->geometryType) + "  " + number6(at.x) + "  " + number6(at.y) +
                          "  " + number6(at.z) + "  " + number6(h->size);
        // The reader names a hole without a name after its position in the map.
        if (h->name != defaultHoleName(position))
            line += ' ' + h->name.toLatin1();
        return line + kEnd;
    };
    int first = 0;
    for (const int s : mapBlockOrder()) {
        QVector<const zlHoleTerm*> rows;
        for (const zlHoleTerm* h : qAsConst(holes))
            if (h->subAreaIndex == s)
                rows.append(h);
        for (const zlHoleTerm* d : qAsConst(holesDeletedAtOpen))
            if (d->subAreaIndex == s)
                rows.append(d);
        for (int p : partsOfSubArea(s)) {
            text += "  PivotSubAreaId = " + QByteArray::number(s) + kEnd;
            text += "  PivotPartId = " + QByteArray::number(p) + kEnd;
            for (int r = 0; r < rows.size(); ++r)
                text += row(rows.at(r), p, first + r);
            text += kEnd;
        }
        first += rows.size();
    }
    return zlWriteWholeFile(file, text, nullptr, zlWRITE_SYNCED) ? 0 : zlLoadCannotOpenFile;
}

int zlNetScene::readFasteningMap(const QString& fileName, int partCount, int subAreaCount, zlSearchForm form)
{
    // Read bounded; a map that cannot be read is named with its reason.
    QByteArray text;
    if (!zlReadTextInputOrRefuse(targetOf(fileName), fileName, text))
        return zlLoadCannotOpenFile;

    // Every number is checked as it is read; a refusal names the file, the line and the field.
    zlTextFields fields(fileName, text);
    auto refused = [&]() { return fields.registered(zlLoadReadError); };
    if (!fields.endsWhole(zlLastLine::notCounted))
        return refused();

    HoleRowIndex rowIndex(form == zlSEARCH_INDEXED ? holes : QVector<zlHoleTerm*>());
    // The hole glyphs are built once, at the last scale read, when the reading ends (however it
    // ends), instead of again over every hole read so far at each scale line.
    struct GlyphsAtExit {
        zlNetScene& scene;
        bool scaleRead = false;
        ~GlyphsAtExit()
        {
            if (scaleRead)
                scene.buildHoleGlyphs(scene.holeScale);
        }
    } glyphs{*this};
    int subArea = -1;
    int part = -1;
    int rowCounter = 0;
    int previousRows = -1;
    int previousSubArea = -1;
    int geometryType = 0;
    bool onePart = false;
    bool fastScaleSeen = false;
    bool anyLine = false;
    qint64 blockLine = 0;
    QVector<int> subAreaParts;
    // Every part block of one sub-area has the same number of rows.
    auto blockEnded = [&](qint64 line) {
        if (rowCounter > 0 && rowCounter != previousRows && previousRows > 0)
            return fields.refuseLine(
                line, QStringLiteral(
                          "rows: %1 in the block of the part %2 from line %3, %4 in the blocks before it "
                          "of its sub-area")
                          .arg(rowCounter)
                          .arg(part)
                          .arg(blockLine)
                          .arg(previousRows));
        return true;
    };

    const QVector<zlTextLine> lines = fields.lines(true);
    for (const zlTextLine& at : lines) {
        const QByteArray line = text.mid(at.start, at.length);
        anyLine = anyLine || !line.trimmed().isEmpty();
        const QList<QByteArray> pieces = linePieces(line);

        if (line.contains("HoleScale")) {
            float value = 0.0f;
            if (!scaleValue(fields, at.number, line, "HoleScale", value))
                return refused();
            netNodeScale = value;
            holeScale = value;
            holeMarkScale = value;
            glyphs.scaleRead = true;
            continue;
        }
        if (line.contains("FastScale")) {
            if (!scaleValue(fields, at.number, line, "FastScale", fastenerScale))
                return refused();
            fastScaleSeen = true;
            continue;
        }
        if (line.contains("ONEPART")) {
            onePart = true;
            continue;
        }
        if (line.contains("PivotSubAreaId")) {
            int id = 0;
            if (!fields.toInt(lastValue(pieces), at.number, "PivotSubAreaId", id, 0, subAreaCount - 1) ||
                !blockEnded(at.number))
                return refused();
            previousRows = rowCounter;
            if (id != previousSubArea) {
                previousSubArea = id;
                previousRows = -1;
            }
            rowCounter = -1;
            subArea = id;
            subAreaParts = partsOfSubArea(id);
            blockLine = at.number;
            continue;
        }
        if (line.contains("PivotPartId")) {
            // A part index outside the project is refused in either mode.
            if (!fields.toInt(lastValue(pieces), at.number, "PivotPartId", part, 0, partCount - 1))
                return refused();
            if (!onePart && (rowCounter != -1 || !subAreaParts.contains(part))) {
                fields.refuseLine(
                    at.number,
                    rowCounter != -1
                        ? QStringLiteral("a PivotPartId line follows a PivotSubAreaId "
                                         "line, with no other line between")
                        : QStringLiteral("the part %1 is not one of the sub-area %2").arg(part).arg(subArea));
                return refused();
            }
            rowCounter = 0;
            continue;
        }
        if (line.contains("HoleSize") || pieces.size() < 3)
            continue;

        // A hole row: type, x, y, z, size and an optional name.
        if (pieces.size() > 6 || pieces.size() < 5 || rowCounter < 0) {
            fields.refuseLine(at.number, rowCounter < 0
                                             ? QStringLiteral("a hole row stands before the "
                                                              "PivotPartId line of its block")
                                             : QStringLiteral("a hole row holds the type, x, y, z, the "
                                                              "size and a name, this one %1 pieces")
                                                   .arg(pieces.size()));
            return refused();
        }
        int type = 0;
        if (!fields.toInt(QString::fromLatin1(pieces.at(0)), at.number, "type", type))
            return refused();
        if (type >= 0 && type <= 3)
            geometryType = type;
        float values[4];
        const char* const names[4] = {"X", "Y", "Z", "HoleSize"};
        for (int k = 0; k < 4; ++k)
            if (!fields.toFloat(QString::fromLatin1(pieces.at(k + 1)), at.number, names[k], values[k]))
                return refused();
        const zlV3d position(values[0], values[1], values[2]);

        zlHoleTerm* target = nullptr;
        if (form == zlSEARCH_INDEXED) {
            const int found = rowIndex.find(subArea, rowCounter);
            target = found >= 0 ? holes.at(found) : nullptr;
        } else {
            target = findHoleOfBlockRow(subArea, rowCounter);
        }
        if (target) {
            target->partIndices.append(part);
            target->startPositions.append(position);
            target->endPositions.append(position);
        } else {
            auto* h = new zlHoleTerm;
            h->index = rowCounter;
            h->geometryType = geometryType;
            h->subAreaIndex = subArea;
            h->pivotPartIndex = part;
            h->pivotPosition = position;
            h->name = pieces.size() > 5 ? QString::fromLatin1(pieces.at(5)) : defaultHoleName(holes.size());
            h->size = values[3];
            h->partIndices.append(part);
            h->startPositions.append(position);
            h->endPositions.append(position);
            holes.append(h);
            if (form == zlSEARCH_INDEXED)
                rowIndex.add(subArea, rowCounter, holes.size() - 1);
        }
        ++rowCounter;
    }
    // An empty map is no map: a file emptied by a copy or a disk reads as one. The last block holds
    // as many rows as the blocks of its sub-area before it: a shorter one was cut.
    const qint64 lastLine = lines.isEmpty() ? 1 : lines.last().number;
    if (!anyLine) {
        fields.refuseFile(QStringLiteral("it is empty"));
        return refused();
    }
    if (!blockEnded(lastLine))
        return refused();

    if (!fastScaleSeen) {
        fastenerScale = 3.0f * holeScale;
        holeMarkScale = holeScale;
    }
    return 0;
}

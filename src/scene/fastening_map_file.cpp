// The fastener map side file: the hole and fastener scales and the holes of the assembly, one
// block of rows per part of every sub-area. A hole through several parts has a row at the same
// position in the block of each of its parts; the reader joins them by that row number.
#include "calc/fixture_terms.h"
#include "foundation/file_bytes.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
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

// The value of a scale line: its last piece between "=" signs, 0 when unreadable.
float scaleValue(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split('=');
    for (int k = parts.size() - 1; k >= 0; --k)
        if (!parts.at(k).isEmpty())
            return parts.at(k).trimmed().toFloat();
    return 0.0f;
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
                zlProgramLog().writeLine(
                    QStringLiteral("Hole #") + QString::number(j) + QStringLiteral(" (") + h->name +
                    QStringLiteral(") fits no sub-area; it is written under sub-area ") + QString::number(s));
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
    QString why;
    if (!zlReadTextInput(targetOf(fileName), &text, &why)) {
        zlSetErrorFileName(fileName);
        zlSetErrorReason(why);
        return zlLoadCannotOpenFile;
    }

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
    QVector<int> subAreaParts;

    int lineStart = 0;
    while (lineStart < text.size()) {
        int lineEnd = lineStart;
        while (lineEnd < text.size() && text.at(lineEnd) != '\r' && text.at(lineEnd) != '\n')
            ++lineEnd;
        const QByteArray line = text.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.isEmpty())
            continue;
        const QList<QByteArray> pieces = linePieces(line);

        if (line.contains("HoleScale")) {
            const float value = scaleValue(line);
            netNodeScale = value;
            holeScale = value;
            holeMarkScale = value;
            glyphs.scaleRead = true;
            continue;
        }
        if (line.contains("FastScale")) {
            fastenerScale = scaleValue(line);
            fastScaleSeen = true;
            continue;
        }
        if (line.contains("ONEPART")) {
            onePart = true;
            continue;
        }
        if (line.contains("PivotSubAreaId")) {
            const int id = pieces.isEmpty() ? 0 : pieces.last().toInt();
            if (id < 0 || id >= subAreaCount)
                return zlLoadReadError;
            // Every part block of one sub-area has the same number of rows.
            if (rowCounter > 0 && rowCounter != previousRows && previousRows > 0)
                return zlLoadReadError;
            previousRows = rowCounter;
            if (id != previousSubArea) {
                previousSubArea = id;
                previousRows = -1;
            }
            rowCounter = -1;
            subArea = id;
            subAreaParts = partsOfSubArea(id);
            continue;
        }
        if (line.contains("PivotPartId")) {
            part = pieces.isEmpty() ? 0 : pieces.last().toInt();
            // A part index outside the project is refused in either mode.
            if (part < 0 || part >= partCount)
                return zlLoadReadError;
            if (!onePart && (rowCounter != -1 || !subAreaParts.contains(part)))
                return zlLoadReadError;
            rowCounter = 0;
            continue;
        }
        if (line.contains("HoleSize") || pieces.size() < 3)
            continue;

        // A hole row: type, x, y, z, size and an optional name.
        if (pieces.size() > 6 || pieces.size() < 5 || rowCounter < 0)
            return zlLoadReadError;
        const int type = pieces.at(0).toInt();
        if (type >= 0 && type <= 3)
            geometryType = type;
        float values[4];
        for (int k = 0; k < 4; ++k) {
            bool ok = false;
            values[k] = pieces.at(k + 1).toFloat(&ok);
            if (!ok)
                return zlLoadReadError;
        }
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

    if (!fastScaleSeen) {
        fastenerScale = 3.0f * holeScale;
        holeMarkScale = holeScale;
    }
    return 0;
}

// The fastener map side file: the hole and fastener scales and the holes of the assembly, one
// block of rows per part of every sub-area. A hole through several parts has a row at the same
// position in the block of each of its parts; the reader joins them by that row number.
#include "calc/fixture_terms.h"
#include "foundation/log.h"
#include "scene/net_scene.h"

#include <QFile>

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

int zlNetScene::writeFasteningMap(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QByteArray text;
    text += "HoleScale=" + number6(holeScale) + kEnd;
    text += "FastScale=" + number6(fastenerScale) + kEnd;
    text += QByteArray("   X    Y    Z    HoleSize") + kEnd;

    const int holeCount = holes.size();
    std::vector<bool> placed(static_cast<size_t>(holeCount), false);
    const int areas = subAreaCount();
    for (int i = 0; i < areas; ++i) {
        const QVector<int> parts = partsOfSubArea(i);
        // The holes through exactly the parts of this sub-area.
        QVector<int> members;
        for (int j = 0; j < holeCount; ++j) {
            const zlHoleTerm* h = holes.at(j);
            if (h->partIndices.size() != parts.size())
                continue;
            bool all = true;
            for (int p : parts)
                all = all && h->partIndices.contains(p);
            if (all)
                members.append(j);
        }
        for (int p : parts) {
            text += "  PivotSubAreaId = " + QByteArray::number(i) + kEnd;
            text += "  PivotPartId = " + QByteArray::number(p) + kEnd;
            for (int j : qAsConst(members)) {
                zlHoleTerm* h = holes.at(j);
                h->subAreaIndex = i;
                placed[static_cast<size_t>(j)] = true;
                const int k = h->partIndices.indexOf(p);
                const zlV3d at = k < h->startPositions.size() ? h->startPositions.at(k) : zlV3d();
                text += QByteArray::number(h->geometryType) + "  " + number6(at.x) + "  " + number6(at.y) +
                        "  " + number6(at.z) + "  " + number6(h->size);
                if (h->name != defaultHoleName(j))
                    text += ' ' + h->name.toLatin1();
                text += kEnd;
            }
            text += kEnd;
        }
    }
    file.write(text);
    file.close();

    for (int j = 0; j < holeCount; ++j)
        if (!placed[static_cast<size_t>(j)])
            zlProgramLog().writeLine(
                QStringLiteral("Hole #") + QString::number(j) + QStringLiteral(" (") + holes.at(j)->name +
                QStringLiteral(") lies in no sub-area; it is not written to the fastener map."));
    return 0;
}

int zlNetScene::readFasteningMap(const QString& fileName, int partCount, int subAreaCount, zlSearchForm form)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray text = file.readAll();
    file.close();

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
                return 3;
            // Every part block of one sub-area has the same number of rows.
            if (rowCounter > 0 && rowCounter != previousRows && previousRows > 0)
                return 3;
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
                return 3;
            if (!onePart && (rowCounter != -1 || !subAreaParts.contains(part)))
                return 3;
            rowCounter = 0;
            continue;
        }
        if (line.contains("HoleSize") || pieces.size() < 3)
            continue;

        // A hole row: type, x, y, z, size and an optional name.
        if (pieces.size() > 6 || pieces.size() < 5 || rowCounter < 0)
            return 3;
        const int type = pieces.at(0).toInt();
        if (type >= 0 && type <= 3)
            geometryType = type;
        float values[4];
        for (int k = 0; k < 4; ++k) {
            bool ok = false;
            values[k] = pieces.at(k + 1).toFloat(&ok);
            if (!ok)
                return 3;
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

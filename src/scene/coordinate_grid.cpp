// The coordinate grid: named polylines read from a text file and drawn as thin tubes, and the
// grid scale that sets their radius (and that of the part-line tubes). An empty grid file is a
// grid of no lines (its count, 0, is the lines it holds): it is read.
#include "foundation/message_tables.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "scene/net_scene.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace
{

// Display coordinates of a model point.
zlV3d display(const zlV3d& p)
{
    return zlV3d(p.y, p.z, p.x);
}

// Builds (or rebuilds) a tube of 8 sides between two display points in the grid colour.
void buildTube(zlGlGeoLine& tube, const zlV3d& start, const zlV3d& end, float radius, const QColor& color)
{
    tube.start = start;
    tube.end = end;
    tube.line.length = (end - start).length();
    tube.line.segments = 8;
    tube.line.startRadius = radius;
    tube.line.endRadius = radius;
    tube.line.allocate(zlGlGeoSize(16, 16));
    tube.line.build(start, end, radius, radius);
    tube.setLineColor(QColor(0, 0, 255, 255));
    tube.setLineColor(color);
}

} // namespace

int zlNetScene::readCoordinateGrid(const zlInputTarget& grid)
{
    const QString& fileName = grid.path();
    gridLabels.clear();
    gridLines.clear();
    QByteArray bytes;
    if (!zlReadTextInputOrRefuse(grid, fileName, bytes))
        return zlLoadCannotOpenFile;
    // Every number is checked; a refusal names the file, the line and the field.
    zlTextFields fields(fileName, bytes);
    auto refused = [&]() { return fields.registered(zlLoadReadError); };
    if (!fields.endsWhole(zlLastLine::notCounted))
        return refused();
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    int expected = 0;
    qint64 countLine = 0;
    QHash<QString, int> positions; // label -> its grid line
    for (const zlTextLine& at : fields.lines(true)) {
        const QString line = QString::fromLatin1(bytes.mid(at.start, at.length));
        const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        if (line.contains(QLatin1String("NumLines"))) {
            if (!fields.toInt(pieces.last(), at.number, "NumLines", expected, 0))
                return refused();
            countLine = at.number;
            continue;
        }
        if (pieces.size() < 4) {
            fields.refuseLine(at.number,
                              QStringLiteral("a point holds its line's name, x, y and z, this one %1 "
                                             "pieces")
                                  .arg(pieces.size()));
            return refused();
        }
        zlV3d point;
        if (!fields.toFloat(pieces.at(1), at.number, "x", point.x) ||
            !fields.toFloat(pieces.at(2), at.number, "y", point.y) ||
            !fields.toFloat(pieces.at(3), at.number, "z", point.z))
            return refused();
        const auto known = positions.constFind(pieces.at(0));
        if (known != positions.constEnd()) {
            gridLines[static_cast<size_t>(known.value())].points.append(point);
        } else {
            positions.insert(pieces.at(0), gridLabels.size());
            gridLabels.append(pieces.at(0));
            gridLines.emplace_back();
            gridLines.back().points.append(point);
        }
    }
    if (expected != static_cast<int>(gridLines.size())) {
        const QString words = QStringLiteral("NumLines is %1, the count of its named lines %2")
                                  .arg(expected)
                                  .arg(gridLines.size());
        if (countLine > 0)
            fields.refuseLine(countLine, words);
        else
            fields.refuseFile(words);
        return refused();
    }

    for (zlGridLine& record : gridLines) {
        for (int j = 0; j + 1 < record.points.size(); ++j) {
            auto segment = std::make_unique<zlGlGeoLine>();
            buildTube(*segment, display(record.points.at(j)), display(record.points.at(j + 1)), gridScale,
                      gridColor);
            record.segments.push_back(std::move(segment));
        }
    }
    return 0;
}

int zlNetScene::applyGridScale()
{
    for (zlGridLine& record : gridLines)
        for (size_t j = 0; j < record.segments.size(); ++j)
            buildTube(*record.segments[j], display(record.points.at(static_cast<int>(j))),
                      display(record.points.at(static_cast<int>(j) + 1)), gridScale, gridColor);
    setPartLineWidth(gridScale);
    return 0;
}

bool zlNetScene::setGridScale(float scale)
{
    const bool changed = std::fabs(scale - gridScale) > 1e-5f;
    gridScale = scale;
    if (changed)
        applyGridScale();
    return changed;
}

void zlNetScene::setPartLineWidth(float width)
{
    for (zlPartLine& entry : partLines)
        if (entry.line)
            buildTube(*entry.line, entry.line->start, entry.line->end, 10.0f * width, gridColor);
}

// The coordinate grid: named polylines read from a text file and drawn as thin tubes, and the
// grid scale that sets their radius (and that of the part-line tubes).
#include "foundation/message_tables.h"
#include "foundation/reading/input_files.h"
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

int zlNetScene::readCoordinateGrid(const zlFileTarget& grid)
{
    const QString& fileName = grid.path();
    gridLabels.clear();
    gridLines.clear();
    QByteArray bytes;
    QString why;
    if (!zlReadTextInput(grid, &bytes, &why)) {
        zlSetErrorFileName(fileName);
        zlSetErrorReason(why);
        return zlLoadCannotOpenFile;
    }
    const QString text = QString::fromLatin1(bytes);

    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    int expected = 0;
    QHash<QString, int> positions; // label -> its grid line
    for (const QString& line : text.split(lineEnds, Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(blanks, Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        if (line.contains(QLatin1String("NumLines"))) {
            expected = pieces.last().toInt();
            continue;
        }
        if (pieces.size() < 4)
            return zlLoadReadError;
        const zlV3d point(pieces.at(1).toFloat(), pieces.at(2).toFloat(), pieces.at(3).toFloat());
        const auto at = positions.constFind(pieces.at(0));
        if (at != positions.constEnd()) {
            gridLines[static_cast<size_t>(at.value())].points.append(point);
        } else {
            positions.insert(pieces.at(0), gridLabels.size());
            gridLabels.append(pieces.at(0));
            gridLines.emplace_back();
            gridLines.back().points.append(point);
        }
    }
    if (expected != static_cast<int>(gridLines.size()))
        return zlLoadReadError;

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

// Diagnostic indicator views of the scene: hole and net-node normals as tubes with spheres at
// their feet, the trial nodes and measurement points of the gap verification with their
// quadrangle outline. Spheres go to the two indicator lists, tubes to the indicator tube list.
#include "calc/fixture_terms.h"
#include "scene/net_scene.h"

#include <QSet>

namespace
{

zlV3d display(const zlV3d& p)
{
    return zlV3d(p.y, p.z, p.x);
}

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kMagenta(255, 0, 255);
const QColor kLightBlue(64, 128, 255);

// A sphere at a display point.
zlGlSphere* newSphere(const zlV3d& at, float radius, int slices, const QColor& color)
{
    auto* sphere = new zlGlSphere;
    sphere->build(radius, slices);
    sphere->buildPickData();
    sphere->setColor(color);
    sphere->modelMatrix.setIdentity();
    sphere->modelMatrix.m[12] = at.x;
    sphere->modelMatrix.m[13] = at.y;
    sphere->modelMatrix.m[14] = at.z;
    return sphere;
}

// A tube of 8 segments between two display points.
zlGlGeoLine* newTube(const zlV3d& start, const zlV3d& end, float radius, const QColor& color)
{
    auto* tube = new zlGlGeoLine;
    tube->start = start;
    tube->end = end;
    tube->line.segments = 8;
    tube->line.allocate(zlGlGeoSize(16, 16));
    tube->line.build(start, end, radius, radius);
    tube->setLineColor(color);
    return tube;
}

// The verification quadrangle as four tubes, the fourth corner back to the first; nothing
// unless all four corners were read.
void addQuadrangleOutline(zlNetScene& scene, float radius)
{
    if (scene.gapQuadCorners.size() != 4)
        return;
    for (int k = 0; k < 4; ++k)
        scene.indicatorLines.push_back(newTube(display(scene.gapQuadCorners.at(k)),
                                               display(scene.gapQuadCorners.at((k + 1) % 4)), radius, kBlue));
}

// The first scene node of a complex node (the scene's first node when it has none); false when
// there is neither.
bool complexNodePosition(const zlNetScene& scene, int c, zlV3d& position)
{
    if (c < 0 || c >= scene.complexNodes.size() || scene.nodes.isEmpty())
        return false;
    const QVector<int>& list = scene.complexNodes.at(c).nodeIndices;
    const int n = list.isEmpty() ? 0 : list.first();
    if (n < 0 || n >= scene.nodes.size())
        return false;
    position = scene.nodes.at(n).position;
    return true;
}

} // namespace

void zlNetScene::clearIndicators()
{
    qDeleteAll(markers);
    markers.clear();
    for (zlGlGeo* m : stgMarkers)
        delete m;
    stgMarkers.clear();
}

void zlNetScene::clearIndicatorLines()
{
    for (zlGlGeoLine* l : indicatorLines)
        delete l;
    indicatorLines.clear();
}

void zlNetScene::showHoleNormals()
{
    clearIndicatorLines();
    clearIndicators();
    if (holes.size() < 2)
        return;
    const float length = (holes.at(0)->pivotPosition - holes.at(1)->pivotPosition).length() * fastenerScale;
    const float thickness = length * fastenerScale * 0.05f;
    for (const zlHoleTerm* h : qAsConst(holes)) {
        const zlV3d foot = display(h->pivotPosition);
        indicatorLines.push_back(newTube(foot, foot + h->normal * length, thickness, kRed));
        markers.append(newSphere(foot, 2.0f * thickness, 16, kMagenta));
    }
}

void zlNetScene::showNetNormals()
{
    clearIndicatorLines();
    clearIndicators();
    if (complexNodes.size() < 2 || holes.size() < 2)
        return;
    const float length = (holes.at(0)->pivotPosition - holes.at(1)->pivotPosition).length() * fastenerScale;
    const float thickness = length * fastenerScale * 0.05f;
    for (const zlComplexNode& c : complexNodes)
        for (int n : c.nodeIndices) {
            if (n < 0 || n >= nodes.size())
                continue;
            const zlNetNode& node = nodes.at(n);
            const int part = node.partIndex;
            if (part < 0 || part >= maxParts || !partVisible[part])
                continue;
            const zlV3d foot = display(node.position);
            indicatorLines.push_back(
                newTube(foot, display(node.position + node.normal * length), thickness, kBlue));
            markers.append(newSphere(foot, 2.0f * thickness, 16, kMagenta));
        }
}

void zlNetScene::showTrialNodes(float size, bool withQuadrangle)
{
    clearIndicators();
    clearIndicatorLines();
    if (selectedSubAreas.isEmpty() || !subAreaSelectionOn)
        return;
    for (int c : qAsConst(selectedSubAreas)) {
        zlV3d position;
        if (complexNodePosition(*this, c, position))
            markers.append(newSphere(display(position), 6.0f * size, 16, subAreaMarkerColor));
    }
    if (withQuadrangle)
        addQuadrangleOutline(*this, 2.0f * size);
}

void zlNetScene::showMeasurementPoints(float size, bool nodesAndQuadrangle)
{
    clearIndicators();
    clearIndicatorLines();
    if (selectedSubAreas.isEmpty() || !subAreaSelectionOn)
        return;
    if (!nodesAndQuadrangle) {
        for (const zlMarkerBall& ball : qAsConst(subAreaMarkerBalls))
            markers.append(newSphere(display(ball.centre), 12.0f * size, 4, subAreaMarkerColor2));
        return;
    }
    QSet<int> trial;
    for (int c : qAsConst(selectedSubAreas))
        trial.insert(c);
    for (int c = 0; c < complexNodes.size(); ++c) {
        zlV3d position;
        if (!trial.contains(c) && complexNodePosition(*this, c, position))
            markers.append(newSphere(display(position), 8.0f * size, 16, kLightBlue));
    }
    addQuadrangleOutline(*this, 2.0f * size);
}

// The scene's draw: part models and lines, fixtures, holes, net nodes, the coordinate grid,
// projected, monitor and stg points, result balls and the overlays over the view, in that order.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "fem/cfem_model.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"
#include "view3d/rainbow_color.h"

#include <GL/gl.h>

#include <algorithm>

namespace
{

// Overwrites the whole matrix, so a glyph reused for many points carries nothing over from the
// last one. Elements 12 to 14 are the translation of a column-major OpenGL matrix; the rest stays
// identity, so the glyph is neither turned nor scaled.
void placeAt(zlGlGeoM& geo, const zlV3d& modelPoint)
{
    const zlV3d d = zlModelToDisplay(modelPoint);
    geo.modelMatrix.setIdentity();
    geo.modelMatrix.m[12] = d.x;
    geo.modelMatrix.m[13] = d.y;
    geo.modelMatrix.m[14] = d.z;
}

// Drops the alpha held in the packed colour: 0x80FF0000 becomes solid red, not half-transparent
// red.
QColor opaque(uint32_t argb)
{
    return QColor(qRed(argb), qGreen(argb), qBlue(argb), 255);
}

// The rainbow colour of a value over a range widened to at least 1e-4.
QRgb rangeColour(float value, float minimum, float maximum)
{
    // Divides by the width of the range, so the caller must widen an empty range first, as
    // fixtureGlyphs does with zlWidenRange. A value of 15 in 10 to 20 gives 0.5, the middle of the
    // rainbow.
    return zlRainbowColor((value - minimum) / (maximum - minimum));
}

} // namespace

// ---- parts and part lines ----

int32_t zlGlScene::draw()
{
    drawPartModels();
    drawPartLines();
    return 0;
}

// A part counts as seen through only when texturing is on, its slot has keys and its model holds
// secondary triangles to reveal. The slot is range-checked before it indexes partItems and
// partModels.
bool zlGlScene::partSeenThrough(int slot) const
{
    if (slot < 0 || slot >= maxParts || textureMode == zlTEXTURE_NONE || partItems[slot].keys.empty())
        return false;
    const zlGlStl* model = partModels[slot];
    return model && model->secondaryTriangleCount > 0;
}

// Opaque triangles are drawn at once, while the slots of see-through parts are collected and
// handed to drawSeenThroughParts after the loop. Without a current GL context the GL calls are
// skipped, but each visible model still gets its display flags and its drawVectors call.
void zlGlScene::drawPartModels()
{
    const bool gl = zlHasCurrentGlContext();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    QVector<int> seenThrough;
    // Slots are walked from the highest down to 0, and the count is capped at maxParts so that a
    // larger partCount cannot index past the arrays. With 3 parts the order is 2, 1, 0.
    for (int s = std::min(project.partCount, static_cast<int>(maxParts)) - 1; s >= 0; --s) {
        zlGlStl* model = partModels[s];
        if (!model || !partVisible[s])
            continue;
        model->setDisplayFlags(displayFlags);
        // The flag is raised while the model's arrays are read for drawing, and lowered again
        // before drawVectors.
        model->busy = 1;
        if (gl) {
            // Mode 0 drops back faces; other modes keep them, and the two-sided lighting set below
            // then lights them with reversed normals.
            if (cullMode == 0)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, model->specularColor);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            // The pointers refer to the model's own memory, which OpenGL reads at the draw calls,
            // so the arrays must not be resized between here and those calls. Stride 0 means
            // tightly packed triples of floats.
            glVertexPointer(3, GL_FLOAT, 0, model->vertices.data());
            glNormalPointer(GL_FLOAT, 0, model->normals.data());
            glColor3f(0.0f, 0.0f, 0.0f);
            // Each edge takes two indices. The stored size caps the count, so 10 edges with only
            // 18 stored indices draw 18, not 20.
            const int edgeIndices = std::min(2 * model->edgeCount, static_cast<int>(model->edges.size()));
            // displayFlags is a bit set: 1 draws faces, 2 edges and 4 vertices, so 5 draws
            // vertices and faces. Edges and vertices are drawn unlit to take the plain black set
            // above, and lighting is switched back on for the faces.
            if ((displayFlags & 2) && edgeIndices > 0) {
                glDisable(GL_LIGHTING);
                glDrawElements(GL_LINES, edgeIndices, GL_UNSIGNED_INT, model->edges.data());
                glEnable(GL_LIGHTING);
            }
            const int shownVertices = std::min(model->vertexCount, static_cast<int>(model->vertices.size()));
            if ((displayFlags & 4) && shownVertices > 0) {
                glDisable(GL_LIGHTING);
                glDrawArrays(GL_POINTS, 0, shownVertices);
                glEnable(GL_LIGHTING);
            }
            if (displayFlags & 1) {
                glDisable(GL_TEXTURE_2D);
                // The tracked material is chosen before tracking is enabled; otherwise the current
                // colour would briefly feed whichever material parameters were set earlier. From
                // here the vertex colours replace the white material.
                glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
                glEnable(GL_COLOR_MATERIAL);
                glEnableClientState(GL_COLOR_ARRAY);
                glColorPointer(3, GL_FLOAT, 0, model->colors.data());
                const int triangleIndices =
                    std::min(3 * model->triangleCount, static_cast<int>(model->triangles.size()));
                // Only the part's main triangles are postponed. Its secondary triangles are still
                // drawn below, so they are already in the picture when the translucent faces are
                // blended over them.
                if (partSeenThrough(s))
                    seenThrough.append(s);
                else if (triangleIndices > 0 && model->colors.size() >= model->vertices.size())
                    glDrawElements(GL_TRIANGLES, triangleIndices, GL_UNSIGNED_INT, model->triangles.data());
                // With separateJunction set, the secondary triangles are still depth-tested but
                // leave no depth behind, so they cannot hide what is drawn after them. The mask
                // must be restored before the next part.
                const bool separate = glWidget && glWidget->separateJunction;
                if (separate)
                    glDepthMask(GL_FALSE);
                const int junctionIndices = std::min(3 * model->secondaryTriangleCount,
                                                     static_cast<int>(model->secondaryTriangles.size()));
                // Colours and normals must cover every secondary vertex, because glDrawElements
                // fetches all enabled arrays with the same index and would read past a shorter
                // one.
                if (junctionIndices > 0 && model->secondaryColors.size() >= model->secondaryVertices.size() &&
                    model->secondaryNormals.size() >= model->secondaryVertices.size()) {
                    glVertexPointer(3, GL_FLOAT, 0, model->secondaryVertices.data());
                    glNormalPointer(GL_FLOAT, 0, model->secondaryNormals.data());
                    glColorPointer(3, GL_FLOAT, 0, model->secondaryColors.data());
                    glDrawElements(GL_TRIANGLES, junctionIndices, GL_UNSIGNED_INT,
                                   model->secondaryTriangles.data());
                }
                if (separate)
                    glDepthMask(GL_TRUE);
                // Colour tracking and the colour array are undone here because the next part
                // starts by setting its material and drawing edges in one plain colour.
                glDisable(GL_COLOR_MATERIAL);
                glDisableClientState(GL_COLOR_ARRAY);
                glEnable(GL_TEXTURE_2D);
            }
        }
        model->busy = 0;
        model->drawVectors();
    }
    drawSeenThroughParts(seenThrough);
}

// Draws the parts postponed by drawPartModels in one colour each, taken from partColors instead of
// the vertex colours. The slots must come from that loop, since partModels is used here without a
// null check.
void zlGlScene::drawSeenThroughParts(const QVector<int>& parts)
{
    if (parts.isEmpty())
        return;
    // After every opaque face, without writing depth: the result on a contact face shows through
    // the rest of its part and of the parts that cover it, whatever their order.
    glEnable(GL_BLEND);
    // The new colour is weighted by its alpha and the picture behind by the remainder: with alpha
    // 0.25, a quarter of the face colour is added to three quarters of what is already there.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // With the colour array enabled, the per-vertex colours would override the single glColor4f
    // set for each part.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (int s : parts) {
        zlGlStl* model = partModels[s];
        const int triangleIndices =
            std::min(3 * model->triangleCount, static_cast<int>(model->triangles.size()));
        if (triangleIndices <= 0)
            continue;
        const QColor colour = QColor::fromRgb(partColors[s]);
        glColor4f(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), kSeenThroughAlpha);
        glVertexPointer(3, GL_FLOAT, 0, model->vertices.data());
        glNormalPointer(GL_FLOAT, 0, model->normals.data());
        glDrawElements(GL_TRIANGLES, triangleIndices, GL_UNSIGNED_INT, model->triangles.data());
    }
    // The state is put back for the rest of the scene. If depth writing stayed off, later shapes
    // would not hide one another, and a later clear of the depth buffer would have no effect.
    glDisable(GL_COLOR_MATERIAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}

// A line is drawn only while its part is visible. The slot is range-checked before it indexes
// partVisible.
void zlGlScene::drawPartLines()
{
    for (const zlPartLine& l : partLines)
        if (l.line && l.partSlot >= 0 && l.partSlot < maxParts && partVisible[l.partSlot])
            l.line->draw();
}

// ---- fixtures ----

QVector<zlFixtureGlyph> zlNetScene::fixtureGlyphs(const QVector<zlThroughConnectionTerm*>& terms,
                                                  float& minimum, float& maximum) const
{
    // Both outputs are reset first and stay 0 unless a fastener is coloured by diameter or
    // tension, so the caller can pass them on even when no glyph results.
    minimum = 0.0f;
    maximum = 0.0f;
    // The ranges run over the whole stage: taken once, when a fastener first needs them.
    bool haveDiameterRange = false;
    bool haveForceRange = false;
    float diameterRange[2] = {0.0f, 0.0f};
    float forceRange[2] = {0.0f, 0.0f};
    QVector<zlFixtureGlyph> glyphs;
    for (int i = 0; i < terms.size(); ++i) {
        const zlThroughConnectionTerm* t = terms.at(i);
        if (!t)
            continue;
        // An out-of-range type becomes -1 and is skipped, which keeps the typeVisible lookup
        // inside its array.
        const int kind = t->type >= 0 && t->type < typeCount ? t->type : -1;
        if (kind < 0 || !typeVisible[kind])
            continue;
        // A library entry can hide all fixtures of its name; a name the library does not know
        // stays shown.
        if (const zlFixtureTerm* entry = fastenerLibrary.findByName(t->name); entry && !entry->shown)
            continue;
        // One visible part is enough to show a fixture that joins several.
        bool partShown = false;
        for (int p : t->partIndices)
            if (p >= 0 && p < maxParts && partVisible[p])
                partShown = true;
        if (!partShown)
            continue;

        zlFixtureGlyph g;
        // This is the index in the list passed in, not in the result. Skipped terms leave gaps, so
        // the two indices can differ.
        g.term = i;
        g.kind = kind;
        // Later choices override earlier ones: the normal colour, then group selection, then
        // highlighting, and last, for rivets and fasteners, the diameter or tension colour.
        QRgb colour = t->stateColor(0);
        const bool inGroup =
            (selectionMode == zlSELECTION_CLAMP_GROUP && t->type == zlTermClamp) ||
            (selectionMode == zlSELECTION_PROBE_GROUP && t->type == zlTermProbe) ||
            (selectionMode == zlSELECTION_FFE_GROUP && (t->type == zlTermRivet || t->type == zlTermFastener));
        if (inGroup && t->selected)
            colour = t->stateColor(2);
        if (t->highlighted)
            colour = t->stateColor(1);

        zlV3d a;
        zlV3d b;
        // Rivets and fasteners take their ends from the hole they sit in; other types use their
        // own positions. The type test is also what makes the cast to zlFixtureTerm valid.
        if (t->type == zlTermRivet || t->type == zlTermFastener) {
            const auto* f = static_cast<const zlFixtureTerm*>(t);
            const zlHoleTerm* h = hole(f->holeIndex);
            // A fixture naming no hole has no place to be drawn.
            if (!h || h->startPositions.isEmpty() || h->endPositions.isEmpty())
                continue;
            // First start to last end makes the glyph span the hole through all its parts.
            a = h->startPositions.first();
            b = h->endPositions.last();
            if (fastenerColorByDiameter) {
                if (!haveDiameterRange) {
                    fixtureDiameterRange(diameterRange[0], diameterRange[1]);
                    // Widening keeps rangeColour from dividing by zero when all diameters are
                    // equal.
                    zlWidenRange(diameterRange[0], diameterRange[1]);
                    haveDiameterRange = true;
                }
                minimum = diameterRange[0];
                maximum = diameterRange[1];
                colour = rangeColour(f->diameter, minimum, maximum);
            }
            // This comes after the diameter branch, so with both options on, tension decides the
            // colour as well as the range reported to the colour scale.
            if (fastenerColorByTension) {
                if (!haveForceRange) {
                    fixtureForceRange(forceRange[0], forceRange[1]);
                    zlWidenRange(forceRange[0], forceRange[1]);
                    haveForceRange = true;
                }
                // With zero stiffness the stored forceN is coloured as it is; otherwise the
                // computed value is used and a negative one counts as 0.
                minimum = forceRange[0];
                maximum = forceRange[1];
                // The list is the current stage's, so i is the fixture's index there.
                const float value =
                    stiffness == 0.0f ? f->forceN : std::max(static_cast<float>(fixtureValue(i)), 0.0f);
                colour = rangeColour(value, minimum, maximum);
            }
        } else {
            if (t->startPositions.isEmpty() || t->endPositions.isEmpty())
                continue;
            a = t->startPositions.first();
            b = t->endPositions.last();
        }
        // Ends closer than 1 unit give no dependable direction, so the glyph then runs along the
        // normal instead. Ends 0.5 apart have a squared length of 0.25 and take this path.
        if ((b - a).lengthSquared() < 1.0f)
            b = a + t->normal;
        g.start = a;
        g.end = b;
        g.colour = colour;
        // The highlight needs the matching group selection mode, while the box follows treePicked
        // in every mode.
        g.highlight = inGroup && t->selected;
        g.box = t->treePicked;
        glyphs.append(g);
    }
    return glyphs;
}

// Passes on the colour range found by fixtureGlyphs. The mask strips the alpha byte, so 0xFF3366CC
// reaches the models as 0x3366CC.
void zlNetScene::drawFixtures(const QVector<zlThroughConnectionTerm*>& terms, float& minimum, float& maximum)
{
    const QVector<zlFixtureGlyph> glyphs = fixtureGlyphs(terms, minimum, maximum);
    for (const zlFixtureGlyph& g : glyphs)
        fixtureModels.drawFixture(g.kind, g.start, g.end, static_cast<int32_t>(g.colour & 0xffffffu),
                                  g.highlight, g.box, boxGlyphScale);
}

// ---- holes ----

bool zlNetScene::holeGlyphsShown(int i) const
{
    const zlHoleTerm* h = hole(i);
    if (!h)
        return false;
    // A hole filled by a fixture of a visible type is left out. Hiding that type brings the hole
    // glyphs back.
    const zlThroughConnectionTerm* f = h->perforationStructure;
    if (f && f->type >= 0 && f->type < typeCount && typeVisible[f->type])
        return false;
    if (!treesBuilt || h->markers.isEmpty() || !typeVisible[zlTermHole])
        return false;
    // A hole whose diameter matches no library entry, or whose entry lies beyond holeFlags, stays
    // shown.
    const int entry = findDefaultFastenerByDiameter(h->size);
    if (entry >= 0 && entry < static_cast<int>(holeFlags.size()) && !holeFlags[static_cast<size_t>(entry)])
        return false;
    return true;
}

void zlNetScene::drawHoles()
{
    for (int i = 0; i < holes.size(); ++i) {
        if (!holeGlyphsShown(i))
            continue;
        zlHoleTerm* h = holes.at(i);
        const QColor colour = opaque(h->stateColor(h->highlighted ? 1 : 0));
        for (int k = 0; k < h->markers.size(); ++k) {
            zlGlGeo* glyph = h->markers.at(k);
            if (!glyph)
                continue;
            glyph->setColor(colour);
            // Marker k belongs to the k-th part of the hole; a missing part index reads as -1 and
            // the glyph is not drawn.
            const int part = h->partIndices.value(k, -1);
            if (part < 0 || part >= maxParts || !partVisible[part])
                continue;
            // Copying the stored orientation back before the shift keeps the small offset against
            // the normal from adding up from frame to frame.
            if (auto* placed = dynamic_cast<zlGlGeoM*>(glyph)) {
                if (k < h->orientations.size())
                    placed->modelMatrix = h->orientations.at(k);
                placed->modelMatrix.m[12] -= 1e-4f * h->normal.x;
                placed->modelMatrix.m[13] -= 1e-4f * h->normal.y;
                placed->modelMatrix.m[14] -= 1e-4f * h->normal.z;
            }
            glyph->draw();
        }
        if (((selectionMode == zlSELECTION_HOLE_GROUP && h->selected) || h->treePicked) &&
            !h->startPositions.isEmpty()) {
            const zlV3d a = zlModelToDisplay(h->startPositions.first());
            const zlV3d b = zlModelToDisplay(h->startPositions.last());
            // The box reaches 3% of the length past each end. From a = 10 to b = 0, d is 0.3 and
            // the box runs from 10.3 to -0.3.
            const zlV3d d = (a - b) * 0.03f;
            // holeGlyphsShown has already ruled out an empty marker list, so first() is valid
            // here. A marker that is null or no cone gives radius 1.
            const auto* cone = dynamic_cast<const zlGlCone*>(h->markers.first());
            const float radius = cone ? cone->radius : 1.0f;
            zlGlLineBox box;
            box.build(a + d, b - d, boxGlyphScale * radius);
            box.setVertexColor(QColor(255, 255, 255, 255));
            box.draw();
        }
    }
}

// ---- net nodes, grid, projected points, stg points ----

void zlNetScene::drawNetNodeBalls()
{
    if (!ballGlyph || shownNet < 0)
        return;
    const zlCalcNet* net = netByIndex(shownNet);
    if (!net)
        return;
    const zlV3d diagonal(modelBoxMax[0] - modelBoxMin[0], modelBoxMax[1] - modelBoxMin[1],
                         modelBoxMax[2] - modelBoxMin[2]);
    // The balls scale with the model: a box diagonal of 500 gives a radius of 5 times
    // netNodeScale.
    ballGlyph->setRadius(0.01f * diagonal.length() * netNodeScale);
    // The alpha is changed on a copy, so netColor itself keeps its own.
    QColor colour = netColor;
    colour.setAlpha(120);
    ballGlyph->setColor(colour);
    for (int s : net->computationNodeIndices(false)) {
        placeAt(*ballGlyph, node(s).position);
        ballGlyph->draw();
    }
}

void zlNetScene::drawCoordinateGrid()
{
    for (const zlGridLine& line : gridLines)
        for (const auto& segment : line.segments)
            if (segment)
                segment->draw();
}

// Sets the colour on every call because holeGlyph is a shared glyph; it is only moved from point
// to point.
void zlNetScene::drawProjectedPoints()
{
    if (!cfemModel || !holeGlyph)
        return;
    holeGlyph->setColor(QColor(255, 0, 0, 255));
    for (const zlV3d& p : cfemModel->locatedPositions) {
        placeAt(*holeGlyph, p);
        holeGlyph->draw();
    }
}

void zlNetScene::drawStgPointSet(int i)
{
    if (!ballGlyph || i < 0 || i >= static_cast<int>(stgPointSets.size()) || !stgPointSets[i])
        return;
    const zlStgPointSet& set = *stgPointSets[i];
    // ballGlyph also serves drawNetNodeBalls, so its radius is put back at the end. The colour is
    // not, and each user sets its own.
    const float remembered = ballGlyph->radius;
    ballGlyph->setRadius(stgBallScale);
    ballGlyph->setColor(QColor(255, 0, 255, 180));
    // Masters are translucent magenta and slaves opaque green. One glyph serves both, so the
    // colour must change between the two loops.
    for (int k = 0; k < set.masters.size(); ++k) {
        placeAt(*ballGlyph, set.masterPoint(k).position());
        ballGlyph->draw();
    }
    ballGlyph->setColor(QColor(60, 240, 120, 255));
    for (int k = 0; k < set.slaves.size(); ++k) {
        placeAt(*ballGlyph, set.slavePoint(k).position());
        ballGlyph->draw();
    }
    ballGlyph->setRadius(remembered);
}

void zlNetScene::applyGridColor()
{
    for (zlGridLine& line : gridLines)
        for (auto& segment : line.segments)
            if (segment) {
                // The line, vertex and general colours are set separately, so all three must be
                // given to recolour a segment completely.
                segment->setLineColor(gridColor);
                segment->setVertexColor(gridColor);
                segment->setColor(gridColor);
            }
}

// Part lines share gridColor with the coordinate grid, so a change of that colour needs both this
// and applyGridColor.
void zlNetScene::applyPartLineColor()
{
    for (zlPartLine& l : partLines)
        if (l.line) {
            l.line->setLineColor(gridColor);
            l.line->setVertexColor(gridColor);
            l.line->setColor(gridColor);
        }
}

// ---- the whole draw ----

int32_t zlNetScene::draw()
{
    zlGlScene::draw();

    // drawFixtures fills these and updateColourBars uses them further down, so the fixtures must
    // be drawn first. Without a current stage both stay 0.
    float fastenerMinimum = 0.0f;
    float fastenerMaximum = 0.0f;
    if (const zlStage* stage = currentStageObject())
        drawFixtures(stage->terms(), fastenerMinimum, fastenerMaximum);

    drawHoles();
    if (shownNet != -1)
        drawNetNodeBalls();
    if (showCoordinateGrid)
        drawCoordinateGrid();
    if (showProjectedPoints)
        drawProjectedPoints();
    drawMonitorPoints();
    if (glWidget && glWidget->rainbowBalls)
        for (zlGlGeo* m : qAsConst(markers))
            if (m)
                m->draw();
    for (int i = 0; i < static_cast<int>(stgPointSetVisible.size()); ++i)
        if (stgPointSetVisible[static_cast<size_t>(i)])
            drawStgPointSet(i);
    for (zlGlGeo* m : stgMarkers)
        if (m)
            m->draw();
    drawHoleColors();

    // beginOverlay2D and endOverlay2D must stay paired around the overlay drawing; an early return
    // between them would leave the view in overlay mode.
    if (glWidget)
        glWidget->beginOverlay2D();
    if (glWidget && glWidget->showVectors)
        drawResultVectors();
    updateColourBars(fastenerMinimum, fastenerMaximum);
    // Widgets moved, shown or deleted inside a paint leave their old pictures on the view: the
    // labels are placed for this frame once its paint is over.
    if (!m_labelsPending) {
        // The flag merges requests: several paints before the event loop runs again queue only one
        // placement.
        m_labelsPending = true;
        // Passing this as the context makes Qt drop the queued call if the scene is destroyed
        // before it runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the labels are placed, so that a paint set off by the placement
                // can queue the next one.
                m_labelsPending = false;
                placeLabels();
            },
            Qt::QueuedConnection);
    }
    if (glWidget)
        glWidget->endOverlay2D();
    return 0;
}

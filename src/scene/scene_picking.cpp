// Picking of fixtures, holes and points of the part models under the mouse, rectangle
// selection by mode, the lists of selected, equal-sized and identical terms, and moving holes.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "foundation/point_location.h"
#include "scene/net_scene.h"
#include "view3d/camera.h"
#include "view3d/gl_stl.h"

#include <algorithm>
#include <cmath>

namespace
{

// Display coordinates (y, z, x of the model) back to model coordinates.
zlV3d displayToModel(const zlV3d& d)
{
    // Undoes the cyclic swap: the model point (1, 2, 3) is displayed as (2, 3, 1), and taking z,
    // x, y of that gives (1, 2, 3) again. It works for directions as well as points, since it only
    // reorders components.
    return zlV3d(d.z, d.x, d.y);
}

// The matrix that places glyph k of a hole: its orientation, else the glyph's own placement.
zlMatrix4f glyphPlacement(const zlHoleTerm& hole, int k)
{
    // The orientation list may be shorter than the marker list, so the index is checked before the
    // glyph's own matrix is tried.
    if (k < hole.orientations.size())
        return hole.orientations.at(k);
    if (const auto* placed = dynamic_cast<const zlGlGeoM*>(hole.markers.at(k)))
        return placed->modelMatrix;
    return zlMatrix4f();
}

// The segment a term is drawn on (model coordinates): a fixture in a hole spans the hole from
// its first start to its last end, any other term its own first part. False when there is none.
bool termSegment(const zlNetScene& scene, const zlThroughConnectionTerm& t, zlV3d& a, zlV3d& b)
{
    // A fixture in a hole is drawn on its hole's positions, not its own, so it needs a hole index
    // that resolves; a null hole or an empty position list means there is nothing to pick or
    // select.
    if (t.isInHole()) {
        const zlHoleTerm* h = scene.hole(static_cast<const zlFixtureTerm&>(t).holeIndex);
        if (!h || h->startPositions.isEmpty() || h->endPositions.isEmpty())
            return false;
        a = h->startPositions.first();
        b = h->endPositions.last();
        return true;
    }
    if (t.startPositions.isEmpty() || t.endPositions.isEmpty())
        return false;
    a = t.startPositions.first();
    b = t.endPositions.first();
    return true;
}

// The types that rectangle selection mode 2, 3 or 4 takes.
bool typeInMode(int type, int mode)
{
    // A mode outside 2 to 4 matches no type here. selectedFixtures relies on its own test to treat
    // such modes as "any kind".
    switch (mode) {
    case 2:
        return type == zlTermRivet || type == zlTermFastener || type == zlTermDrill;
    case 3:
        return type == zlTermProbe;
    case 4:
        return type == zlTermClamp;
    default:
        return false;
    }
}

// Decides likeness by the kind of t. Two probes always match; a term in a hole needs the same type
// and nearly equal diameter, forces and rigidity; a clamp needs its start points to coincide with
// those of t. Any other kind matches nothing, not even itself. The arguments are not
// interchangeable for clamps, because j may have fewer start points than t.
bool identicalTerms(const zlThroughConnectionTerm& t, const zlThroughConnectionTerm& j)
{
    if (t.type == zlTermProbe)
        return j.type == zlTermProbe;
    if (t.isInHole()) {
        if (j.type != t.type)
            return false;
        // The cast of j relies on the type comparison just above, so that test has to stay first.
        const auto& a = static_cast<const zlFixtureTerm&>(t);
        const auto& b = static_cast<const zlFixtureTerm&>(j);
        return std::fabs(a.diameter - b.diameter) <= 5e-4f && std::fabs(a.forceN - b.forceN) <= 0.005f &&
               std::fabs(a.forceT - b.forceT) <= 0.005f && std::fabs(a.rigidity - b.rigidity) <= 5e-4f;
    }
    if (t.type == zlTermClamp) {
        // Refusing a j with more start points than t keeps the index k in the loop below valid for
        // both lists.
        if (j.type != zlTermClamp || j.startPositions.size() > t.startPositions.size())
            return false;
        for (int k = 0; k < j.startPositions.size(); ++k)
            if ((j.startPositions.at(k) - t.startPositions.at(k)).length() > 1e-5f)
                return false;
        return true;
    }
    return false;
}

// The camera's projection and view in one matrix, for the homogeneous w of display points: a
// point at or behind the eye (w <= 0 under a perspective projection) would land mirrored on the
// screen after the division, so selection leaves it out, or cuts a segment short in front of
// the eye.
class EyeSide
{
  public:
    explicit EyeSide(const zlCamera& camera)
    {
        zlMatrix4d projection;
        zlMatrix4d view;
        camera.projectionMatrix(projection);
        camera.viewMatrix(view);
        // The product is taken once, so an EyeSide describes the camera as it stood at
        // construction and has to be built anew after the camera moves.
        zlMatrix4d::multiply(m_matrix, projection, view);
    }

    // Clip coordinates x, y, w of the display point.
    void clip(const zlV3d& p, double& x, double& y, double& w) const
    {
        // The matrix is stored by columns, so one row is read in steps of four. The row for z
        // (elements 2, 6, 10, 14) is skipped because depth plays no part in the selection.
        const double* m = m_matrix.m;
        x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
        y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
        w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    }

    double w(const zlV3d& p) const
    {
        double x, y, w;
        clip(p, x, y, w);
        return w;
    }

    // The glyph vertex placed by the model matrix as the camera maps it (in single precision).
    static zlV3d placed(const float* model, const zlV3d& v)
    {
        // Elements 12 to 14 are the translation. The bottom row is not used, so the model matrix
        // must be a plain placement without perspective.
        return zlV3d(model[0] * v.x + model[4] * v.y + model[8] * v.z + model[12],
                     model[1] * v.x + model[5] * v.y + model[9] * v.z + model[13],
                     model[2] * v.x + model[6] * v.y + model[10] * v.z + model[14]);
    }

    // Smallest w taken as in front of the eye.
    static constexpr double nearW = 1e-6;

  private:
    zlMatrix4d m_matrix;
};

} // namespace

// Reports no hit and leaves the index as the caller set it.
bool zlGlScene::pickFixture(const zlV3d&, const zlV3d&, int32_t&)
{
    return false;
}

// Tests the terms of the current stage first and returns the first one hit in stage order; holes
// are tried only when no term was hit, and among them the nearest hit wins. A term comes back as
// fixturePickBase() plus its stage position, a hole as its plain position in the hole list.
// Without a current stage nothing is picked, holes included.
bool zlNetScene::pickFixture(const zlV3d& origin, const zlV3d& direction, int32_t& index)
{
    const zlStage* stage = currentStageObject();
    if (!stage)
        return false;
    zlBox3f box;
    boundingBox(box);
    const float diagonal = (box.maximum - box.minimum).length();
    const QVector<zlThroughConnectionTerm*> terms = stage->terms();
    for (int i = 0; i < terms.size(); ++i) {
        const zlThroughConnectionTerm* t = terms.at(i);
        zlV3d a;
        zlV3d b;
        if (!termSegment(*this, *t, a, b))
            continue;
        // A segment shorter than about 0.001 has no usable direction, so it is replaced by a short
        // stub along the normal, sized by the scene: with a diagonal of 2000 and a unit normal the
        // stub is 0.02 long.
        if ((b - a).lengthSquared() < 1e-6f)
            b = a + t->normal * (1e-5f * diagonal);
        // Types outside 0 to 6 are handed to the hit test as -1.
        const int kind = t->type >= 0 && t->type <= 6 ? t->type : -1;
        if (fixtureModels.hitTest(origin, direction, kind, a, b, box)) {
            // The position in the stage names the fixture; its stored index can be stale.
            index = fixturePickBase() + i;
            return true;
        }
    }
    constexpr int maxHits = 16;
    zlV3d hitPoints[maxHits];
    int hitHoles[maxHits];
    int hits = 0;
    for (int h = 0; h < holes.size(); ++h) {
        zlHoleTerm* hole = holes.at(h);
        for (int k = 0; k < hole->markers.size(); ++k) {
            auto* glyph = dynamic_cast<zlGlGeoM*>(hole->markers.at(k));
            if (!glyph)
                continue;
            // moveHoleByNormal shifts the hole's orientation and not the glyph's matrix, so the
            // glyph takes over the current orientation before it is tested.
            if (k < hole->orientations.size())
                glyph->modelMatrix = hole->orientations.at(k);
            zlV3d hit;
            // The count is checked before anything is stored, which keeps the writes inside the
            // two fixed arrays.
            if (glyph->pick(origin, direction, hit) && hits < maxHits) {
                hitPoints[hits] = hit;
                hitHoles[hits] = h;
                ++hits;
            }
        }
    }
    if (hits == 0)
        return false;
    int best = 0;
    // Squared distances order the hits the same way as distances and save the root: hits 5 and 3
    // away compare as 25 and 9, and the second wins. On a tie the earlier hit stays.
    float bestDistance = (hitPoints[0] - origin).lengthSquared();
    for (int i = 1; i < hits; ++i) {
        const float d = (hitPoints[i] - origin).lengthSquared();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    index = hitHoles[best];
    return true;
}

// Finds the hit nearest to the origin over all visible part models. The ray and the hits are in
// display coordinates; the point and normal handed out are in model coordinates. The outputs are
// written only when something was hit.
bool zlNetScene::pickModelPoint(const zlV3d& origin, const zlV3d& direction, zlV3d& point, int32_t& part,
                                zlV3d* normal)
{
    int best = -1;
    // Starts near the largest float, so the first ordinary hit replaces it.
    float bestDistance = 3.4e38f;
    zlV3d bestHit;
    zlGlPickTriangle bestRecord;
    // The part count comes from the project while the models sit in a fixed array, so the smaller
    // of the two bounds the loop.
    const int slotCount = std::min(project.partCount, static_cast<int>(maxParts));
    for (int s = 0; s < slotCount; ++s) {
        zlGlStl* model = partModels[s];
        if (!model || !partVisible[s])
            continue;
        zlV3d hit;
        zlGlPickTriangle record;
        if (!model->pick(origin, direction, hit, &record))
            continue;
        const float d = (hit - origin).lengthSquared();
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
            bestHit = hit;
            // The triangle record is kept together with its hit, so the normal belongs to the
            // winning part and not to the last one tested.
            bestRecord = record;
        }
    }
    if (best < 0)
        return false;
    point = displayToModel(bestHit);
    part = best;
    if (normal)
        *normal = displayToModel(bestRecord.normal);
    return true;
}

// Compares everything in normalized device coordinates. In hole mode the indices are positions in
// the hole list, in the other modes positions in the current stage. The result is true on every
// path; an empty list tells that nothing was caught.
bool zlNetScene::selectInRectangle(const zlV2f& corner1, const zlV2f& corner2, const zlCamera& camera,
                                   QVector<int>& indices) const
{
    indices.clear();
    // The rectangle may be dragged in any direction: corners (300, 50) and (100, 200) give low
    // (100, 50) and high (300, 200).
    const float windowLow[2] = {std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y)};
    const float windowHigh[2] = {std::max(corner1.x, corner2.x), std::max(corner1.y, corner2.y)};
    float a[2];
    float b[2];
    camera.windowToNdc(windowLow, a);
    camera.windowToNdc(windowHigh, b);
    // Window y runs down, device y up: the corners swap in y.
    const zlV2f low(std::min(a[0], b[0]), std::min(a[1], b[1]));
    const zlV2f high(std::max(a[0], b[0]), std::max(a[1], b[1]));

    const EyeSide eyeSide(camera);
    if (selectionMode == zlSELECTION_HOLE_GROUP) {
        // Hidden holes cannot be selected; the list stays empty.
        if (!typeVisible[zlTermHole])
            return true;
        std::vector<float> projected;
        for (int h = 0; h < holes.size(); ++h) {
            const zlHoleTerm* hole = holes.at(h);
            bool inside = false;
            for (int k = 0; k < hole->markers.size() && !inside; ++k) {
                const zlGlGeo* glyph = hole->markers.at(k);
                if (!glyph || glyph->vertices.empty())
                    continue;
                const int count = static_cast<int>(glyph->vertices.size());
                // Two floats per vertex, x then y. The buffer is declared outside the loops so
                // that its memory is reused from glyph to glyph.
                projected.resize(2 * static_cast<size_t>(count));
                const zlMatrix4f placement = glyphPlacement(*hole, k);
                camera.projectModelPoints(placement.m, &glyph->vertices.front().x, count, projected.data());
                for (int v = 0; v < count && !inside; ++v) {
                    const zlV3d& vertex = glyph->vertices[static_cast<size_t>(v)];
                    // The projected x and y of a vertex behind the eye mean nothing, so its w is
                    // worked out separately and the vertex is passed over.
                    if (eyeSide.w(EyeSide::placed(placement.m, vertex)) < EyeSide::nearW)
                        continue;
                    const float x = projected[2 * static_cast<size_t>(v)];
                    const float y = projected[2 * static_cast<size_t>(v) + 1];
                    // One vertex strictly inside selects the whole hole and ends both inner loops;
                    // a vertex exactly on the border does not count.
                    inside = x > low.x && x < high.x && y > low.y && y < high.y;
                }
            }
            if (inside)
                indices.append(h);
        }
        return true;
    }

    const zlStage* stage = currentStageObject();
    if (!stage || selectionMode < zlSELECTION_FFE_GROUP || selectionMode > zlSELECTION_CLAMP_GROUP)
        return true;
    for (int i = 0; i < stage->termCount(); ++i) {
        const zlThroughConnectionTerm* t = stage->termAt(i);
        // The mode test comes first: it lets through only known types, so the type is a valid
        // index into typeVisible.
        if (!typeInMode(t->type, selectionMode) || !typeVisible[t->type])
            continue;
        zlV3d start;
        zlV3d end;
        if (!termSegment(*this, *t, start, end))
            continue;
        const zlV3d ends[2] = {zlModelToDisplay(start), zlModelToDisplay(end)};
        float onScreen[4];
        camera.projectPoints(&ends[0].x, 2, onScreen);
        double clipX[2], clipY[2], clipW[2];
        for (int e = 0; e < 2; ++e)
            eyeSide.clip(ends[e], clipX[e], clipY[e], clipW[e]);
        // With both ends behind the eye no part of the segment can be seen. Past this test at
        // least one end is in front, which the cut below depends on.
        if (clipW[0] < EyeSide::nearW && clipW[1] < EyeSide::nearW)
            continue;
        for (int e = 0; e < 2; ++e) {
            if (clipW[e] >= EyeSide::nearW)
                continue;
            // the end behind the eye moves along the segment to just in front of it
            const int o = 1 - e;
            // Solves for the place where w equals nearW. With w = 3 at the front end and -1 at the
            // other, f is about 0.75, three quarters of the way to the hidden end. The divisor
            // cannot be zero, since one w is below nearW and the other is not.
            const double f = (EyeSide::nearW - clipW[o]) / (clipW[e] - clipW[o]);
            const double x = clipX[o] + f * (clipX[e] - clipX[o]);
            const double y = clipY[o] + f * (clipY[e] - clipY[o]);
            // At the cut w is nearW, so dividing by it gives the device coordinates that replace
            // the mirrored ones.
            onScreen[2 * e] = static_cast<float>(x / EyeSide::nearW);
            onScreen[2 * e + 1] = static_cast<float>(y / EyeSide::nearW);
        }
        if (zlSegmentHitsRect(zlV2f(onScreen[0], onScreen[1]), zlV2f(onScreen[2], onScreen[3]), low, high))
            indices.append(i);
    }
    return true;
}

// The list points at the scene's own holes, so changes made through it, as in moveSelectedHoles,
// reach the scene.
QList<zlHoleTerm*> zlNetScene::selectedHoles() const
{
    QList<zlHoleTerm*> list;
    for (zlHoleTerm* h : holes)
        if (h->selected)
            list.append(h);
    return list;
}

QList<zlThroughConnectionTerm*> zlNetScene::selectedFixtures(int mode) const
{
    QList<zlThroughConnectionTerm*> list;
    const zlStage* stage = currentStageObject();
    if (!stage)
        return list;
    // Unlike in selectionGroupIndices, a mode outside 2 to 4 takes selected terms of every kind.
    const bool anyKind = mode < 2 || mode > 4;
    for (int i = 0; i < stage->termCount(); ++i) {
        zlThroughConnectionTerm* t = stage->termAt(i);
        if (t->selected && (anyKind || typeInMode(t->type, mode)))
            list.append(t);
    }
    return list;
}

// Gives all candidates of a mode, whether or not they are selected or visible: every hole for the
// hole mode, else the stage positions of the matching terms.
QVector<int> zlNetScene::selectionGroupIndices(int mode) const
{
    QVector<int> indices;
    if (mode == zlSELECTION_HOLE_GROUP) {
        for (int i = 0; i < holes.size(); ++i)
            indices.append(i);
        return indices;
    }
    const zlStage* stage = currentStageObject();
    if (!stage)
        return indices;
    for (int i = 0; i < stage->termCount(); ++i)
        if (typeInMode(stage->termAt(i)->type, mode))
            indices.append(i);
    return indices;
}

// Appends to the list without clearing it, unlike selectIdenticalFixtures, so earlier entries
// survive. The given hole is among the matches; an index without a hole adds nothing and still
// returns true.
bool zlNetScene::holesOfSameDiameter(int h, QVector<int>& indices) const
{
    const zlHoleTerm* given = hole(h);
    if (!given)
        return true;
    for (int i = 0; i < holes.size(); ++i)
        if (std::fabs(holes.at(i)->size - given->size) <= 1e-5f)
            indices.append(i);
    return true;
}

bool zlNetScene::selectIdenticalFixtures(int i, QVector<int>& indices) const
{
    indices.clear();
    const zlThroughConnectionTerm* t = fixture(i);
    if (!t)
        return true;
    const int count = fixtureCount();
    // The chosen fixture is passed first because identicalTerms takes its rule from the first
    // argument.
    for (int j = 0; j < count; ++j)
        if (identicalTerms(*t, *fixture(j)))
            indices.append(j);
    return true;
}

void zlNetScene::moveSelectedHoles(int part, float step)
{
    // A negligible step ends the call before the selection is looked at, so no warning appears for
    // it.
    if (std::fabs(step) < 1e-5f)
        return;
    const QList<zlHoleTerm*> selected = selectedHoles();
    if (selected.isEmpty()) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                                 QStringLiteral("No holes are selected"));
        return;
    }
    // Holes that do not pass through the part stay where they are; the false returned for them is
    // ignored.
    for (zlHoleTerm* h : selected)
        moveHoleByNormal(*h, part, step);
}

// Moves one part's share of the hole. The part's place in partIndices is also its index into
// orientations, startPositions and endPositions, so these lists must keep the same order. Returns
// false when the hole does not touch the part.
bool zlNetScene::moveHoleByNormal(zlHoleTerm& h, int part, float step) const
{
    const int k = h.partIndices.indexOf(part);
    if (k < 0)
        return false;
    const zlV3d n = h.normal; // display coordinates
    if (k < h.orientations.size()) {
        zlMatrix4f& m = h.orientations[k];
        // The matrix is in display coordinates, so the display normal is added to its translation
        // unchanged.
        m.m[12] += n.x * step;
        m.m[13] += n.y * step;
        m.m[14] += n.z * step;
    }
    // The positions are in model coordinates. For a display normal (0, 0, 1) and a step of 2, the
    // matrix moves by 2 in z while the positions move by (2, 0, 0), which is the same shift.
    const zlV3d shift = displayToModel(n) * step;
    if (k < h.startPositions.size())
        h.startPositions[k] += shift;
    if (k < h.endPositions.size())
        h.endPositions[k] += shift;
    return true;
}

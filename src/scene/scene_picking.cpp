// Picking of fixtures and holes under the mouse.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"

#include <cmath>

bool zlGlScene::pickFixture(const zlV3d&, const zlV3d&, int32_t&)
{
    return false;
}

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
        if (t->isInHole()) {
            const zlHoleTerm* h = hole(static_cast<const zlFixtureTerm*>(t)->holeIndex);
            if (!h || h->startPositions.isEmpty() || h->endPositions.isEmpty())
                continue;
            a = h->startPositions.first();
            b = h->endPositions.last();
        } else {
            if (t->startPositions.isEmpty() || t->endPositions.isEmpty())
                continue;
            a = t->startPositions.first();
            b = t->endPositions.first();
        }
        if ((b - a).lengthSquared() < 1e-6f)
            b = a + t->normal * (1e-5f * diagonal);
        const int kind = t->type >= 0 && t->type <= 6 ? t->type : -1;
        if (fixtureModels.hitTest(origin, direction, kind, a, b, box)) {
            // The position in the stage names the fixture; its stored index can be stale.
            index = 10000 + i;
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
            if (k < hole->orientations.size())
                glyph->modelMatrix = hole->orientations.at(k);
            zlV3d hit;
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

// Result colours on the junction meshes of the part models, and the result value stored in
// every term of the current stage.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_stl.h"

#include <QColor>

#include <algorithm>

namespace
{

zlV3d rgbOf(QRgb c)
{
    return zlV3d(float(qRed(c)) / 255.0f, float(qGreen(c)) / 255.0f, float(qBlue(c)) / 255.0f);
}

QVector<int> toKeys(const std::vector<int32_t>& keys)
{
    QVector<int> out;
    out.reserve(static_cast<int>(keys.size()));
    for (int32_t k : keys)
        out.append(k);
    return out;
}

} // namespace

// Gives the junction mesh of one part its colours, by result where a texture mode is on and in the
// plain part colour otherwise, then stores the results in the stage's terms. False means only that
// the slot is out of range; a part without a model still returns true and has its terms updated.
bool zlNetScene::uploadPartTexture(int slot, const QVector<int>& keys)
{
    if (slot < 0 || slot >= project.partCount)
        return false;
    zlGlStl* model = partModels[slot];
    const QRgb partRgb = partColors[slot] | 0xff000000u;
    if (textureMode != zlTEXTURE_NONE && model) {
        const int k = resultKind;
        float minimum = 0.0f;
        float maximum = 0.0f;
        shownRange(rangeMode, minimum, maximum);
        zlWidenRange(minimum, maximum);
        // A result kind outside the bound table gets 0 instead of an index out of range.
        const float bound = k >= 0 && k < resultKindSlots ? userRangeBound[k] : 0.0f;
        // The smaller of the stated count and the whole index triples: 10 indices give at most 3
        // triangles, so the highest index read is 8.
        const int shownTriangles =
            std::min(model->secondaryTriangleCount, static_cast<int>(model->secondaryTriangles.size() / 3));
        for (int t = 0; t < shownTriangles; ++t) {
            // Colours are gathered per triangle and written only when all three corners have a
            // value, so a failing corner leaves this triangle's write undone.
            zlV3d corner[3];
            bool complete = true;
            for (int j = 0; j < 3 && complete; ++j) {
                const int v = model->secondaryTriangles[3 * t + j];
                if (v < 0 || v >= static_cast<int>(model->secondaryVertices.size())) {
                    complete = false;
                    break;
                }
                const zlV3d& d = model->secondaryVertices[v];
                float value = 0.0f;
                // The mesh axes are turned for the lookup: a vertex (1, 2, 3) is asked for at (3,
                // 1, 2). The last argument is the corner's position in the index list.
                if (!gapAtPoint(slot, keys, zlV3d(d.z, d.x, d.y), k, value, 3 * t + j)) {
                    complete = false;
                    break;
                }
                // Clamping serves the colour alone; the values stored in the terms are not
                // clamped.
                value = std::max(minimum, std::min(maximum, value));
                corner[j] = rgbOf(zlTextureColor(textureMode, value, minimum, maximum, bound));
            }
            if (!complete)
                continue;
            for (int j = 0; j < 3; ++j) {
                const int v = model->secondaryTriangles[3 * t + j];
                // The index was checked against the vertices above, but the colour list may be
                // shorter. A vertex shared by triangles keeps the colour written last.
                if (v < static_cast<int>(model->secondaryColors.size()))
                    model->secondaryColors[v] = corner[j];
            }
        }
    } else if (model) {
        model->setSecondaryColor(QColor::fromRgb(partRgb));
    }
    // Runs in every texture mode, since the terms need their values even when the mesh shows the
    // plain part colour.
    updateFixtureValues(slot, keys);
    return true;
}

void zlNetScene::refreshPartTextures()
{
    for (int s = 0; s < project.partCount && s < maxParts; ++s)
        if (!partItems[s].keys.empty())
            uploadPartTexture(s, toKeys(partItems[s].keys));
    // Comes after the loop because each upload rewrites probe results.
    zlCurrentHost()->rebuildTree(zlTREE_PROBE);
}

// A term holds one result however many parts it joins: with parts 1 and 4 both refreshed in slot
// order, the value of part 4 stands.
void zlNetScene::updateFixtureValues(int slot, const QVector<int>& keys)
{
    zlStage* stage = currentStageObject();
    if (!stage)
        return;
    const zlCalcNet* active = netSet ? netSet->activeNet() : nullptr;
    const QVector<zlNetNode>& nodeList = nodes.values();
    for (zlThroughConnectionTerm* term : stage->terms()) {
        const int at = term->partIndices.indexOf(slot);
        if (at < 0)
            continue;
        const zlV3d p = term->startPositions.value(at);
        bool found = false;
        float value = 0.0f;
        // Clamps and probes take the value of the first contact point at their node that belongs
        // to the active net; without one they fall back to the lookup by position, as the other
        // types do.
        if ((term->type == zlTermClamp || term->type == zlTermProbe) && active) {
            const int n = term->netComplexNodes.value(active->index, -1);
            if (n >= 0 && n < nodeList.size()) {
                for (int c : nodeList.at(n).complexNodes) {
                    if (c >= 0 && c < complexNodes.size() && complexNodes.at(c).net == active) {
                        value = complexNodes.at(c).nodeValue(slot, keys, resultKind, nodeList);
                        found = true;
                        break;
                    }
                }
            }
        }
        // The start position goes in unturned, unlike a mesh vertex, and -1 stands where a mesh
        // corner would be given.
        if (!found)
            gapAtPoint(slot, keys, p, resultKind, value, -1);
        switch (term->type) {
        case zlTermRivet:
        case zlTermFastener:
        case zlTermDrill:
            static_cast<zlFixtureTerm*>(term)->result = value;
            break;
        case zlTermClamp:
            static_cast<zlClampTerm*>(term)->result = value;
            break;
        case zlTermProbe:
            static_cast<zlProbeTerm*>(term)->result = value;
            break;
        default:
            break;
        }
    }
}

// Leaves the keys in place, so refreshPartTextures can colour the parts again.
void zlNetScene::resetPartTextures()
{
    for (int s = 0; s < project.partCount && s < maxParts; ++s)
        if (partModels[s] && !partModels[s]->secondaryColors.empty())
            partModels[s]->setSecondaryColor(QColor::fromRgb(partColors[s] | 0xff000000u));
}

void zlNetScene::addPartItem(int slot, int key)
{
    if (slot < 0 || slot >= maxParts)
        return;
    std::vector<int32_t>& keys = partItems[slot].keys;
    // A key is held once per part; a repeated add must not raise partItemCount, which counts the
    // keys of all parts.
    if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return;
    keys.push_back(key);
    ++partItemCount;
}

bool zlNetScene::removePartItem(int slot, int key)
{
    if (slot < 0 || slot >= maxParts)
        return false;
    std::vector<int32_t>& keys = partItems[slot].keys;
    auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end())
        return false;
    keys.erase(it);
    --partItemCount;
    // The whole part returns to its own colour even if other keys remain; their colours come back
    // with the next uploadPartTexture.
    if (partModels[slot])
        partModels[slot]->setSecondaryColor(QColor::fromRgb(partColors[slot] | 0xff000000u));
    return true;
}

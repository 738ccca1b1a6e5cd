// Hole glyphs coloured by a hole quantity (residual or initial eccentricity, initial tangential
// gap) with their colour scale, and the result vectors drawn as arrows over the view.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "scene/scene_drawing.h"
#include "view3d/gl_overlays.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"
#include "view3d/rainbow_color.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>

namespace
{

// Subtracts from u its part along n, which is right only for a unit n: u = (3, 4, 5) with n = (0,
// 0, 1) leaves (3, 4, 0), while n = (0, 0, 2) would take 20 off z instead of 5.
zlV3d tangential(const zlV3d& u, const zlV3d& n)
{
    return u - n * u.dot(n);
}

QVector<int> keysOf(const zlPartItems& items)
{
    QVector<int> keys;
    keys.reserve(static_cast<int>(items.keys.size()));
    for (int32_t k : items.keys)
        keys.append(k);
    return keys;
}

// The current key part and key list of the hole colouring: a part id with keys makes them its
// own; other part ids keep those of the part id before, also from the hole before.
struct KeyState {
    int part = -1;
    QVector<int> keys;

    void take(const zlGlScene& scene, int p)
    {
        // The range test comes first because p indexes partItems. Part and keys change together or
        // not at all, so they describe the same part.
        if (p >= 0 && p < zlGlScene::maxParts && !scene.partItems[p].keys.empty()) {
            part = p;
            keys = keysOf(scene.partItems[p]);
        }
    }
};

} // namespace

// Returns false and leaves value untouched when the hole has no number to show in this mode. Just
// the first key picks the pair, and part has to be the one the keys belong to.
bool zlNetScene::holeColourValue(const zlHoleTerm& h, int part, const QVector<int>& keys, float& value) const
{
    const zlCalcNet* active = netSet && netSet->baseNet ? netSet->activeNet() : nullptr;
    if (!active || keys.isEmpty())
        return false;
    const int c = h.netComplexNodes.value(active->index, -1);
    if (c < 0 || c >= complexNodes.size())
        return false;
    const zlComplexNode& C = complexNodes.at(c);
    const int j = C.pairIndex(part, keys.first());
    if (j < 0)
        return false;
    const zlV3d& e = h.shift;
    switch (holeColorMode) {
    case zlHOLE_COLOR_RESIDUAL_ECCENTRICITY: {
        // Pair j joins the places j and j + 1 of the complex node. When part stands at j, a is the
        // node at j, otherwise the one at j + 1, so a is the part's own side and b the opposite
        // one.
        const bool own = C.partIds.value(j, -1) == part;
        const int a = C.nodeAt(own ? j : j + 1);
        const int b = C.nodeAt(own ? j + 1 : j);
        if (a < 0 || b < 0 || a >= nodes.size() || b >= nodes.size())
            return false;
        const zlNetNode& A = nodes.at(a);
        const zlNetNode& B = nodes.at(b);
        // Each displacement is reduced to its tangential part with its own node's normal, and
        // their difference is taken off the hole's shift. A shift of (0.3, 0, 0) with A moved by
        // 0.1 and B by -0.1 along x leaves 0.3 - 0.2 = 0.1.
        value = (e - (tangential(A.displacement, A.normal) - tangential(B.displacement, B.normal))).length();
        return true;
    }
    case zlHOLE_COLOR_INITIAL_ECCENTRICITY:
        value = e.length();
        return true;
    case zlHOLE_COLOR_INITIAL_TANGENTIAL_GAP: {
        const zlThroughConnectionTerm* f = h.perforationStructure;
        if (!f || f->type != zlTermFastener)
            return false;
        // A size of 10 with a diameter of 9 and a shift of length 0.4 gives 0.6; the value turns
        // negative once the shift is longer than the difference of 1.
        value = h.size - static_cast<const zlFixtureTerm*>(f)->diameter - e.length();
        return true;
    }
    default:
        return false;
    }
}

// Unlike holeColourGlyphs it does not look at visibility, so hiding a part leaves the colours of
// the others as they are.
void zlNetScene::holeColorRange(float& minimum, float& maximum) const
{
    minimum = 3.4e38f;
    maximum = -3.4e38f;
    bool found = false;
    const zlCalcNet* active = netSet && netSet->baseNet ? netSet->activeNet() : nullptr;
    // Lives across the whole hole loop, so the order of the holes can decide which keys a part
    // without its own is given; holeColourGlyphs has to walk the holes in the same order to get
    // the same values.
    KeyState state;
    if (active) {
        for (const zlHoleTerm* h : holes) {
            const int c = h->netComplexNodes.value(active->index, -1);
            if (c < 0 || c >= complexNodes.size())
                continue;
            for (int p : complexNodes.at(c).partIds) {
                state.take(*this, p);
                float value = 0.0f;
                if (!state.keys.isEmpty() && holeColourValue(*h, state.part, state.keys, value)) {
                    minimum = std::min(minimum, value);
                    maximum = std::max(maximum, value);
                    found = true;
                }
            }
        }
    }
    // Without any value the start values would reach the legend; 0 and 0 become the range 0 to
    // 1e-5 through the widening below.
    if (!found)
        minimum = maximum = 0.0f;
    if (std::fabs(maximum - minimum) < 1e-5f)
        maximum = minimum + 1e-5f;
}

QVector<zlHoleColourGlyph> zlNetScene::holeColourGlyphs(float minimum, float maximum) const
{
    QVector<zlHoleColourGlyph> glyphs;
    const zlCalcNet* active = netSet && netSet->baseNet ? netSet->activeNet() : nullptr;
    if (!active)
        return glyphs;
    KeyState state;
    for (int i = 0; i < holes.size(); ++i) {
        const zlHoleTerm* h = holes.at(i);
        const int c = h->netComplexNodes.value(active->index, -1);
        if (c < 0 || c >= complexNodes.size())
            continue;
        const zlComplexNode& C = complexNodes.at(c);
        // A complex node listing fewer parts than the hole leaves the further glyphs as they are.
        for (int k = 0; k < h->partIndices.size() && k < C.partIds.size(); ++k) {
            // Runs before the skips below, since a later part without keys relies on what was
            // taken here.
            state.take(*this, C.partIds.at(k));
            float value = 0.0f;
            if (state.keys.isEmpty() || !holeColourValue(*h, state.part, state.keys, value))
                continue;
            const int j = C.pairIndex(state.part, state.keys.first());
            // The node belongs to the part whose keys are in use, not to the part at place k: a
            // part without keys gets its glyph at the node of the part taken last.
            const int a = C.nodeAt(C.partIds.value(j, -1) == state.part ? j : j + 1);
            if (a < 0 || a >= nodes.size())
                continue;
            const zlNetNode& A = nodes.at(a);
            if (A.partIndex < 0 || A.partIndex >= maxParts || !partVisible[A.partIndex])
                continue;
            // Places the value within the range: 2 in a range of 1 to 5 gives 0.25. The caller
            // must pass a maximum above the minimum.
            const QRgb rainbow = zlRainbowColor((value - minimum) / (maximum - minimum));
            zlHoleColourGlyph g;
            g.hole = i;
            g.glyph = k;
            // The normal is already in display order and can be added directly to the converted
            // position; the half unit moves the glyph off the node.
            g.translation = zlModelToDisplay(A.position) + h->normal * 0.5f;
            g.colour = qRgba(qRed(rainbow), qGreen(rainbow), qBlue(rainbow), 120);
            glyphs.append(g);
        }
    }
    return glyphs;
}

void zlNetScene::drawHoleColors()
{
    if (holeColorMode == zlHOLE_COLOR_NONE)
        return;
    float minimum = 0.0f;
    float maximum = 0.0f;
    // One range serves both the legend and the glyphs, so a colour on a hole can be read off the
    // scale.
    holeColorRange(minimum, maximum);
    if (legendLabel) {
        setLegendPicture(legendLabel, QPixmap::fromImage(zlColourScalePicture(
                                          minimum, maximum, 3, labelFont ? *labelFont : QFont())));
        legendLabel->show();
    }
    if (legendLabel2)
        legendLabel2->hide();
    if (glWidget && glWidget->showVectors)
        return;
    for (const zlHoleColourGlyph& g : holeColourGlyphs(minimum, maximum)) {
        zlGlGeo* glyph = holes.at(g.hole)->markers.value(g.glyph, nullptr);
        if (!glyph)
            continue;
        // Elements 12 to 14 are the translation of a column-major OpenGL matrix; the others stay,
        // so the glyph keeps its rotation. A marker of another class gets the colour but not the
        // new place.
        if (auto* placed = dynamic_cast<zlGlGeoM*>(glyph)) {
            placed->modelMatrix.m[12] = g.translation.x;
            placed->modelMatrix.m[13] = g.translation.y;
            placed->modelMatrix.m[14] = g.translation.z;
        }
        glyph->setColor(QColor(qRed(g.colour), qGreen(g.colour), qBlue(g.colour), qAlpha(g.colour)));
        glyph->draw();
    }
}

QVector<zlResultArrow> zlNetScene::resultArrows(zlSearchForm form) const
{
    QVector<zlResultArrow> arrows;
    const zlCalcNet* active = netSet && netSet->baseNet ? netSet->activeNet() : nullptr;
    if (!active)
        return arrows;
    const int k = resultKind;
    float minimum = 0.0f;
    float maximum = 0.0f;
    shownRange(rangeMode, minimum, maximum);
    if (std::fabs(maximum - minimum) <= 1e-4f)
        maximum = minimum + 1e-4f;
    // Arrows of the two eccentricity modes show hole vectors, so their colours need the hole
    // range. The tangential gap is a plain number without direction and leaves the result's range
    // and vectors in place.
    if (holeColorMode == zlHOLE_COLOR_RESIDUAL_ECCENTRICITY ||
        holeColorMode == zlHOLE_COLOR_INITIAL_ECCENTRICITY)
        holeColorRange(minimum, maximum);

    const bool needHoles = holeColorMode == zlHOLE_COLOR_RESIDUAL_ECCENTRICITY ||
                           holeColorMode == zlHOLE_COLOR_INITIAL_ECCENTRICITY;
    QHash<int, zlHoleTerm*> holeOf;
    if (needHoles && form == zlSEARCH_INDEXED)
        holeOf = holesByComplexNode();
    auto holeAt = [&](int c) -> const zlHoleTerm* {
        return form == zlSEARCH_INDEXED ? holeOf.value(c, nullptr) : holeOfComplexNode(c);
    };

    for (int s : active->computationNodeIndices(false)) {
        const zlNetNode& n = node(s);
        if (n.partIndex < 0 || n.partIndex >= maxParts || !partVisible[n.partIndex])
            continue;
        if (problem3D && !n.is3D && (k == zlRESULT_REL_TANG_DISPLACEMENT || k == zlRESULT_TANG_FORCE))
            continue;
        if (n.complexNodes.isEmpty())
            continue;
        const int c = n.complexNodes.first();
        if (c < 0 || c >= complexNodes.size())
            continue;
        const zlComplexNode& C = complexNodes.at(c);
        const QVector<int> keys = keysOf(partItems[n.partIndex]);
        const zlV3d& u = n.displacement;
        const zlV3d& nn = n.normal;
        const zlV3d& F = n.reactionForce;
        zlV3d v;
        float m = 0.0f;
        switch (k) {
        case zlRESULT_REL_TANG_DISPLACEMENT:
            v = C.pairVector(n.partIndex, keys, nodes.values());
            m = v.length();
            break;
        case zlRESULT_DISPLACEMENT_X:
            // The component kinds keep the sign in m: u.x = -2 points the arrow along negative x
            // and colours it by -2, whereas its length would be 2.
            v = zlV3d(u.x, 0.0f, 0.0f);
            m = u.x;
            break;
        case zlRESULT_DISPLACEMENT_Y:
            v = zlV3d(0.0f, u.y, 0.0f);
            m = u.y;
            break;
        case zlRESULT_DISPLACEMENT_Z:
            v = zlV3d(0.0f, 0.0f, u.z);
            m = u.z;
            break;
        case zlRESULT_DISPLACEMENT_NORMAL:
            v = nn * u.dot(nn);
            m = u.dot(nn);
            break;
        case zlRESULT_ABSOLUTE_DISPLACEMENT:
            v = u;
            m = u.length();
            break;
        case zlRESULT_DISPLACEMENT_TANG:
            v = tangential(u, nn);
            m = v.length();
            break;
        case zlRESULT_TANG_FORCE:
            v = tangential(F, nn);
            m = v.length();
            break;
        case zlRESULT_NORMAL_FORCE:
            v = nn * F.dot(nn);
            m = v.length();
            break;
        default:
            break;
        }
        if (needHoles) {
            // A hole at the node replaces the result just computed, magnitude included; a node
            // without a hole keeps it.
            if (const zlHoleTerm* h = holeAt(c)) {
                v = holeColorMode == zlHOLE_COLOR_RESIDUAL_ECCENTRICITY
                        ? h->shift - C.pairVector(n.partIndex, keys, nodes.values())
                        : h->shift;
                m = v.length();
            }
        }
        // Written as a negated comparison so that a NaN magnitude is skipped along with those near
        // zero.
        if (!(std::fabs(m) >= 1e-10f))
            continue;
        zlV3d d = v;
        // Scaled to unit length, since the arrows are drawn equally long in the model and show
        // their size by colour alone; the test avoids a division by zero.
        if (d.length() > 0.0f)
            d = d * (1.0f / d.length());
        zlResultArrow arrow;
        arrow.node = s;
        arrow.base = n.position;
        arrow.tip = n.position + d * zlResultArrowLength;
        arrow.vector = v;
        arrow.magnitude = m;
        arrow.colour = zlRainbowColor((m - minimum) / (maximum - minimum));
        arrows.append(arrow);
    }
    return arrows;
}

void zlNetScene::drawResultVectors()
{
    if (!glWidget || !zlHasCurrentGlContext())
        return;
    const QVector<zlResultArrow> arrows = resultArrows();
    zlGlArrow arrow;
    arrow.width = vectorLineWidth;
    arrow.allocate(zlGlGeoSize(4, 0, 3));
    const zlCamera& camera = glWidget->camera;
    for (const zlResultArrow& a : arrows) {
        const zlV3d b = zlModelToDisplay(a.base);
        const zlV3d t = zlModelToDisplay(a.tip);
        const float points[6] = {b.x, b.y, b.z, t.x, t.y, t.z};
        // Two points give two x, y pairs: the base in ndc[0] and ndc[1], the tip in ndc[2] and
        // ndc[3]. ndcToWindow converts one pair per call.
        float ndc[4];
        camera.projectPoints(points, 2, ndc);
        float window[4];
        camera.ndcToWindow(ndc, window);
        camera.ndcToWindow(ndc + 2, window + 2);
        arrow.start[0] = window[0];
        arrow.start[1] = window[1];
        arrow.end[0] = window[2];
        arrow.end[1] = window[3];
        arrow.arrowColor = QColor(qRed(a.colour), qGreen(a.colour), qBlue(a.colour), 255);
        arrow.build();
        arrow.draw();
    }
}

// Fixture glyph models: loading the built-in set, drawing one fixture, ray hit tests.
#include "view3d/fixture_model_set.h"

#include "foundation/matrix4f.h"
#include "foundation/outside_path.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"

#include <QColor>

#include <cmath>

namespace
{

// Slot 2 * kind + i holds the model for one end of a fixture, with i = 0 at the start and 1 at the
// end, so kind 3 uses slots 6 and 7. The null pair keeps kind 5 empty without shifting kind 6 away
// from slots 12 and 13. Slots 14 and 15 hold the highlight models, so the order here must stay in
// step with the index arithmetic in hitTest and drawFixture.
const char* const kSlotNames[zlFixtureModelSet::slotCount] = {
    "rivet0.stl",    "rivet2.stl",    "fastener0.stl", "fastener2.stl", "clamp0.stl", "clamp2.stl",
    "probe0.stl",    "probe2.stl",    "swirl0.stl",    "swirl2.stl",    nullptr,      nullptr,
    "blackfix0.stl", "blackfix2.stl", "fastener1.stl", "fastener3.stl"};

// Kind 7 is left out because 2 * 7 would address slots 14 and 15, which belong to the highlight.
// The test also keeps the index 2 * kind + i inside the array for arbitrary kind values.
bool hasModels(int32_t kind)
{
    return (kind >= 0 && kind <= 4) || kind == 6;
}

// Display end points, their unit direction and a unit vector across it.
struct GlyphFrame {
    zlV3d s, e, d, u;
};

GlyphFrame glyphFrame(const zlV3d& start, const zlV3d& end)
{
    GlyphFrame f;
    f.s = zlModelToDisplay(start);
    f.e = zlModelToDisplay(end);
    f.d = f.e - f.s;
    // Coinciding end points leave d at zero instead of normalising a zero vector.
    if (f.d.lengthSquared() > 0.0f)
        f.d.normalize();
    // The cross product with the x axis vanishes when the fixture runs along x, so the y axis
    // takes over below a squared length of 1e-6. For d = (1, 0, 0) the first product is zero and
    // the second gives (0, 0, -1).
    f.u = zlV3d(1, 0, 0).cross(f.d);
    if (f.u.lengthSquared() < 1e-6f)
        f.u = zlV3d(0, 1, 0).cross(f.d);
    if (f.u.lengthSquared() > 0.0f)
        f.u.normalize();
    return f;
}

// Placement of a glyph at p: local y from the end towards the start, x and z scaled by sxz,
// y by sy.
zlMatrix4f glyphPlacement(const zlV3d& p, const GlyphFrame& f, float sxz, float sy)
{
    zlMatrix4f view, m;
    // The look-at matrix maps world to local, so its inverse is the placement. The scale is
    // multiplied in afterwards so that it acts along the glyph's own axes, not the world's.
    view.setLookAt(p, p + f.u, -f.d);
    zlMatrix4f::inverse(m, view);
    zlMatrix4f scale;
    scale.at(0, 0) = sxz;
    scale.at(1, 1) = sy;
    scale.at(2, 2) = sxz;
    m.multiplyBy(scale);
    return m;
}

// Works on a copy, so the caller's matrix keeps its unscaled value.
zlMatrix4f scaled(const zlMatrix4f& m, float sx, float sy, float sz)
{
    zlMatrix4f scale;
    scale.at(0, 0) = sx;
    scale.at(1, 1) = sy;
    scale.at(2, 2) = sz;
    zlMatrix4f r = m;
    r.multiplyBy(scale);
    return r;
}

// Bits above the low 24 are dropped and the result is opaque: 0xDC1414 gives red 220, green 20,
// blue 20.
QColor packedColour(int32_t colour)
{
    return QColor((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff, 255);
}

} // namespace

zlFixtureModelSet::~zlFixtureModelSet()
{
    clear();
}

QString zlFixtureModelSet::slotResource(int slot)
{
    if (slot < 0 || slot >= slotCount || !kSlotNames[slot])
        return QString();
    return QString::fromLatin1(kSlotNames[slot]);
}

// Pointers are reset after deletion, so the set can be cleared again, loaded again or destroyed
// without freeing a model twice.
void zlFixtureModelSet::clear()
{
    for (zlGlStl*& m : models) {
        delete m;
        m = nullptr;
    }
    delete kindLine;
    kindLine = nullptr;
}

// A failure returns at once: slots before the failing one hold their new models, later slots keep
// what they had, and the tube is not replaced. Loading again replaces models slot by slot.
bool zlFixtureModelSet::load(float size)
{
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!kSlotNames[slot])
            continue;
        delete models[slot];
        zlGlStl* model = new zlGlStl;
        models[slot] = model;
        // outside: a model built into the program as a resource.
        if (!model->load(zlOutsidePath(QStringLiteral(":/") + slotResource(slot))))
            return false;
        // The vertices themselves are scaled, so this has to come before buildPickData, which
        // copies them. A size of 0.6 gives a factor of 22.2.
        const float factor = 37.0f * size;
        for (int32_t i = 0; i < model->vertexCount; ++i)
            model->vertices[i] *= factor;
        model->setColor(QColor(220, 20, 20, 255));
        model->setSpecularColor(QColor(0, 0, 0, 255));
        model->cullMode = 1;
        model->setDisplayFlags(1);
        model->buildPickData();
    }
    delete kindLine;
    kindLine = new zlGlLine;
    // This is the distance between the two points passed to build below, the square root of 10² +
    // 10² + 10². Both points are placeholders, since hitTest and drawFixture rebuild the tube for
    // the fixture at hand.
    kindLine->length = std::sqrt(300.0f);
    kindLine->segments = 8;
    kindLine->startRadius = kindLine->endRadius = glyphSize;
    kindLine->allocate(zlGlGeoSize(16, 16));
    kindLine->build(zlV3d(0, 0, 0), zlV3d(10, 10, 10), glyphSize, glyphSize);
    kindLine->setColor(QColor(220, 20, 20, 255));
    kindLine->setSpecularColor(QColor(0, 0, 0, 255));
    kindLine->buildPickData();
    return true;
}

// The fixture's ends are converted to display coordinates, so the ray must be given in those as
// well. The answer is the first model hit, not the nearest one. The shared models are repositioned
// here, which is harmless to drawing because drawFixture sets their matrices again.
bool zlFixtureModelSet::hitTest(const zlV3d& origin, const zlV3d& direction, int32_t kind, const zlV3d& start,
                                const zlV3d& end, const zlBox3f&)
{
    if (!hasModels(kind))
        return false;
    const GlyphFrame f = glyphFrame(start, end);
    const float s = glyphSize / glyphReferenceSize;
    zlV3d hit;
    for (int i = 0; i < 2; ++i) {
        zlGlStl* model = models[2 * kind + i];
        if (!model)
            continue;
        model->modelMatrix = glyphPlacement(i == 0 ? f.s : f.e, f, s, 1.0f);
        if (model->pick(origin, direction, hit))
            return true;
    }
    if (!kindLine)
        return false;
    // The tube is tested where it is drawn: along the fixture from start to end.
    kindLine->build(f.s, f.e, glyphSize, glyphSize);
    // Pick records hold copies of the vertices, so they must be renewed after the tube is rebuilt.
    kindLine->buildPickData();
    return kindLine->pick(origin, direction, hit);
}

bool zlFixtureModelSet::drawFixture(int32_t kind, const zlV3d& start, const zlV3d& end, int32_t colour,
                                    bool highlight, bool box, float lineWidthFactor)
{
    const GlyphFrame f = glyphFrame(start, end);
    const float s = glyphSize / glyphReferenceSize;
    if (hasModels(kind) || kind == 7) {
        for (int i = 0; i < 2; ++i) {
            // Thickness follows s, while the length along the fixture is capped at its loaded
            // size: s = 2 doubles x and z but leaves y at 1.
            zlMatrix4f m = glyphPlacement(i == 0 ? f.s : f.e, f, s, std::fmin(s, 1.0f));
            if (hasModels(kind) && models[2 * kind + i]) {
                zlGlStl* model = models[2 * kind + i];
                model->setColor(packedColour(colour));
                model->modelMatrix = m;
                model->draw();
            }
            if (highlight && models[14 + i]) {
                // Slightly larger than the glyph, so that the highlight encloses it.
                m = scaled(m, 1.1f, 1.05f, 1.1f);
                models[14 + i]->setColor(QColor(255, 255, 255, 255));
                models[14 + i]->modelMatrix = m;
                models[14 + i]->draw();
            }
            if (box && i == 0) {
                // Lengthens the box by 3 percent at both ends, so a fixture 100 long gets a box
                // 106 long. The box spans the whole fixture and is therefore drawn once, in the
                // first pass.
                const zlV3d delta = (f.s - f.e) * 0.03f;
                zlGlLineBox wire;
                wire.build(f.s + delta, f.e - delta, lineWidthFactor * 10.0f * s);
                wire.setVertexColor(QColor(255, 255, 255, 255));
                wire.draw();
            }
        }
    }
    if (kindLine && ((kind >= 0 && kind <= 3) || kind == 6 || kind == 4)) {
        // For kind 4, s = 0.5 gives a radius of 2.5, for the other kinds 1. Above s = 1 the kinds
        // share one rule, so s = 2 gives 1.6.
        const float r = kind == 4 ? (s <= 1.0f ? 5.0f * s : 0.8f * s) : (s <= 1.0f ? 2.0f * s : 0.8f * s);
        kindLine->build(f.s, f.e, r, r);
        kindLine->setColor(packedColour(colour));
        kindLine->draw();
    }
    return true;
}

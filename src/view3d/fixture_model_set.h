// The fixture glyph models of a scene: two STL models per fixture kind, two highlight models
// and a tube, placed at a fixture's two end points for drawing and ray hit tests.
#pragma once

#include "foundation/box3f.h"
#include "foundation/v3d.h"

#include <QString>

#include <cstdint>

class zlGlLine;
class zlGlStl;

class zlFixtureModelSet
{
  public:
    static constexpr int slotCount = 16;

    zlFixtureModelSet() = default;
    ~zlFixtureModelSet();
    zlFixtureModelSet(const zlFixtureModelSet&) = delete;
    zlFixtureModelSet& operator=(const zlFixtureModelSet&) = delete;

    // Resource name of a slot (":/" is put in front), empty for the two hole slots.
    static QString slotResource(int slot);

    // Loads the built-in glyphs and scales them by 37 x size; false at the first model that
    // cannot be loaded.
    bool load(float size);
    void clear();
    // Whether the ray hits a glyph of the fixture of that kind between start and end (model
    // coordinates), or else its tube. Kinds 5 (hole) and 7 hit nothing.
    bool hitTest(const zlV3d& origin, const zlV3d& direction, int32_t kind, const zlV3d& start,
                 const zlV3d& end, const zlBox3f& box);
    // Draws one fixture; colour is 0xRRGGBB. The wire box's half width is
    // lineWidthFactor x 10 x the glyph scale.
    bool drawFixture(int32_t kind, const zlV3d& start, const zlV3d& end, int32_t colour, bool highlight,
                     bool box, float lineWidthFactor = 1.0f);

    zlGlStl* models[slotCount] = {};
    zlGlLine* kindLine = nullptr;
    float glyphSize = 0.6f;
    float glyphReferenceSize = 0.6f;
};

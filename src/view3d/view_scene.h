// What the 3D view asks of the scene it shows beyond the drawable: the fixture pick under the
// mouse, the pick mode that turns a left click into a click on the geometry, the click position
// and the hover-picking switch. The scene implements it beside its drawable base.
#pragma once

#include "foundation/v3d.h"

#include <cstdint>

class zlViewScene
{
  public:
    // The pick mode in which a left click is a click on the geometry.
    static constexpr int32_t clickGeoPickMode = 5;

    virtual ~zlViewScene() = default;

    // True when the ray (unit direction) hits a fixture glyph or a hole; index is then
    // the scene's first fixture id + the fixture's index in the current stage, or the hole's index.
    virtual bool pickFixture(const zlV3d& origin, const zlV3d& direction, int32_t& index) = 0;
    virtual int32_t pickMode() const = 0;
    // Window pixels of the last click on the geometry.
    virtual void setClickPosition(int32_t x, int32_t y) = 0;
    // Fixtures are hover-picked only while this is set.
    virtual bool hoverPicking() const = 0;
    // Window pixels at the left of the view that the scene's own overlays (a colour scale) cover:
    // a fit keeps the model right of them. None by default.
    virtual int coveredLeftBand() const { return 0; }
};

// Picking of fixtures and holes under the mouse.
#include "scene/gl_scene.h"

bool zlGlScene::pickFixture(const zlV3d&, const zlV3d&, int32_t&)
{
    return false;
}

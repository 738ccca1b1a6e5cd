// The scene's draw: parts, nets, holes, fixtures and results over the view.
#include "scene/gl_scene.h"

int32_t zlGlScene::draw()
{
    return 0;
}

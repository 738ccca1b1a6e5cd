// The light direction of the view from the settings' light angle.
#include "view3d/light_angle.h"

#include "view3d/gl_widget.h"

#include <cmath>

void zlSetLightAngle(zlGlWidget* view, float degrees)
{
    if (!view)
        return;
    const float a = degrees * 6.2831855f / 360.0f;
    view->lightPosition[0] = 5.0f * std::cos(a);
    view->lightPosition[1] = 5.0f * std::sin(a);
    view->lightPosition[2] = 3.0f;
    view->lightPosition[3] = 0.0f;
    view->update();
}

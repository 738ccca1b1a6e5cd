// The direction of the view's light from an angle in the screen plane.
#pragma once

class zlGlWidget;

// Light 0 of the view comes from (5 cos a, 5 sin a, 3, 0) in eye space, a the angle in radians
// (computed in float); stored in the view for its next paint, which is asked for at once.
// Nothing without a view.
void zlSetLightAngle(zlGlWidget* view, float degrees);

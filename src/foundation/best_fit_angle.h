// Angle search of the best-fit reset: the scale factor f of a base angle alpha that turns the
// point q about the axis through the pivot p onto the plane through w with normal nrm. The
// residual of f is nrm . (R q - (R p - p) - w), R the rotation by f alpha about the axis.
#pragma once

#include "foundation/v3d.h"

// Steps f by +0.1 (upward) or -0.1 from 1 until the residual changes its sign against r0 (the
// residual at f = 1): low is then the last factor with the sign of r0 and high the first without.
// False with low = high = 1 when the point moves away from the plane on its side, and with
// low = high = the last factor when no sign change came within 19 steps.
bool zlBestFitBracket(const zlV3d& axis, const zlV3d& p, const zlV3d& nrm, const zlV3d& q, const zlV3d& w,
                      float& low, float& high, float alpha, float r0, bool upward);

// Narrows [low, high] by 24 halvings and returns the angle of the last midpoint (mid * alpha).
float zlBestFitBisect(const zlV3d& axis, const zlV3d& p, const zlV3d& nrm, const zlV3d& q, const zlV3d& w,
                      float& low, float& high, float alpha, float r0);

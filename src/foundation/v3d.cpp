// Angle between two vectors.
#include "foundation/v3d.h"

float zlV3d::angleTo(const zlV3d& b) const
{
    const float lengths = length() * b.length();
    float cosine = 0.0f;
    if (lengths > 0.0f)
        cosine = dot(b) / lengths;
    // Rounding can carry the cosine of (anti)parallel vectors just past +-1, where acos has no value.
    if (cosine > 1.0f)
        cosine = 1.0f;
    else if (cosine < -1.0f)
        cosine = -1.0f;
    return std::acos(cosine);
}

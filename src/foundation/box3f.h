// Axis-parallel bounding box in single precision; a new box is empty (minimum above maximum).
#pragma once

#include "foundation/v3d.h"

struct zlBox3f {
    zlV3d minimum = zlV3d(3.4e38f, 3.4e38f, 3.4e38f);
    zlV3d maximum = zlV3d(-3.4e38f, -3.4e38f, -3.4e38f);

    // True when the box is empty on any axis.
    bool isEmpty() const { return maximum.x < minimum.x || maximum.y < minimum.y || maximum.z < minimum.z; }
    // Lowers each minimum and raises each maximum to include p.
    void extend(const zlV3d& p)
    {
        if (p.x < minimum.x)
            minimum.x = p.x;
        if (p.y < minimum.y)
            minimum.y = p.y;
        if (p.z < minimum.z)
            minimum.z = p.z;
        if (p.x > maximum.x)
            maximum.x = p.x;
        if (p.y > maximum.y)
            maximum.y = p.y;
        if (p.z > maximum.z)
            maximum.z = p.z;
    }
};

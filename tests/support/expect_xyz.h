// Component-wise closeness of two x, y, z vectors (the model's zlV3d, the camera's zlVec3d).
#pragma once

#include <gtest/gtest.h>

template <class V> void zlExpectNearXyz(const V& a, const V& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

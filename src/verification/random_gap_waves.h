// The inner sum of the random gap field: one wave added over every point.
#pragma once

// sum[p] (+)= (cos(phi) + sin(phi)) * a with phi = ky * y[p] + kx * x[p]; the first wave sets sum.
void zlAddGapWave(float* sum, const float* x, const float* y, int n, float kx, float ky, float a, bool first);

// The random gap field: sums of waves (cos + sin) with exponential-square amplitudes.
#include "verification/random_gap_field.h"

#include "foundation/random.h"
#include "verification/random_gap_waves.h"

#include <cmath>
#include <vector>

namespace
{

float uniformOf(int r)
{
    return static_cast<float>(r - 1) / static_cast<float>(zlRANDOM_MAX);
}

// The phase offset added to both coordinates: the smaller of c / alpha^2 and c / beta^2, the
// first when the comparison fails; 1e-5 when both are infinite.
float phaseOffset(float alpha, float beta)
{
    const float c = 4.712389f / std::sqrt(2.0f);
    const float u = c / (alpha * alpha);
    const float w = c / (beta * beta);
    float k = w < u ? w : u;
    if (k > 3.4e38f)
        k = static_cast<float>(std::pow(10.0, -5.0));
    return k;
}

// The magnitude of one wave from a uniform value V: sqrt(-ln V), V kept at least 1e-8. A draw
// of 0 gives a negative V that would turn the whole field into NaN: it counts as V = 0.
float waveMagnitude(int r)
{
    const double floorValue = std::pow(10.0, -8.0);
    float v = uniformOf(r);
    if (v < 0.0f)
        v = 0.0f;
    if (static_cast<double>(v) < floorValue)
        v = static_cast<float>(static_cast<double>(v) + floorValue);
    return std::sqrt(-std::log(v));
}

} // namespace

void zlRandomGapField(QVector<zlV3d> points, float alpha, float beta, float amplitude, QVector<float>& out)
{
    out.clear();
    const int n = points.size();
    const float k = phaseOffset(alpha, beta);
    std::vector<float> xs(n), ys(n), sums(n, 0.0f);
    for (int p = 0; p < n; ++p) {
        xs[p] = points.at(p).x + k;
        ys[p] = points.at(p).y + k;
    }
    for (int j = 0; j < zlRANDOM_GAP_TERMS; ++j) {
        const float sign = uniformOf(zlRandom()) < 0.5f ? -1.0f : 1.0f;
        const float a = sign * waveMagnitude(zlRandom());
        const float kx = alpha * zlRandomGauss(0.0f, 1.0f);
        const float ky = beta * zlRandomGauss(0.0f, 1.0f);
        zlAddGapWave(sums.data(), xs.data(), ys.data(), n, kx, ky, a, j == 0);
    }
    const float e = static_cast<float>(static_cast<double>(amplitude) * 0.3882) / std::sqrt(200.0f);
    out.resize(n);
    for (int p = 0; p < n; ++p)
        out[p] = e * sums[p];
}

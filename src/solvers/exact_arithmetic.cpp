// Cascaded K-fold summations (Ogita, Rump and Oishi).
#include "solvers/exact_arithmetic.h"

namespace
{

// One TwoSum sweep over v[0 .. count-1]: each sum replaces the later entry, each error the earlier.
void sweep(double* v, int count)
{
    for (int j = 1; j < count; ++j)
        zlTwoSum(v[j], v[j - 1], v[j], v[j - 1]);
}

double plainSum(const double* v, int count)
{
    double s = 0.0;
    for (int j = 0; j < count; ++j)
        s += v[j];
    return s;
}

} // namespace

double zlSumKInPlace(int K, double* v, int count)
{
    for (int r = 1; r < K; ++r)
        sweep(v, count);
    return plainSum(v, count);
}

void zlSumKvertInPlace(int K, double* v, int count, double* out)
{
    if (K < 1)
        return;
    const int taken = K - 1 < count ? K - 1 : count;
    for (int r = 0; r < taken; ++r) {
        sweep(v, count - r);
        out[r] = v[count - r - 1];
    }
    for (int r = taken; r < K - 1; ++r)
        out[r] = 0.0;
    out[K - 1] = plainSum(v, count - taken);
}

double zlSumK(int K, std::vector<double> v)
{
    return zlSumKInPlace(K, v.data(), int(v.size()));
}

void zlSumKvert(int K, std::vector<double> v, double* out)
{
    zlSumKvertInPlace(K, v.data(), int(v.size()), out);
}

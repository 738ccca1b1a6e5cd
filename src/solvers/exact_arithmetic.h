// Error-free products and sums, and the K-fold cascaded summations built on them. They rely on
// unfused, strictly ordered double arithmetic (the build uses -ffp-contract=off).
#pragma once

#include <vector>

// p = fl(a b) and the exact error e = a b - p, by Dekker's splitting with 2^27 + 1.
inline void zlSplit(double a, double& hi, double& lo)
{
    const double c = a * 134217729.0;
    hi = c - (c - a);
    lo = a - hi;
}

// TwoProduct with the second factor already split (hi, lo): lets kernels split a matrix once.
inline void zlTwoProductSplit(double a, double aHi, double aLo, double b, double bHi, double bLo, double& p,
                              double& e)
{
    p = a * b;
    e = aLo * bLo - (((p - aHi * bHi) - aHi * bLo) - aLo * bHi);
}

inline void zlTwoProduct(double a, double b, double& p, double& e)
{
    double aHi, aLo, bHi, bLo;
    zlSplit(a, aHi, aLo);
    zlSplit(b, bHi, bLo);
    zlTwoProductSplit(a, aHi, aLo, b, bHi, bLo, p, e);
}

// s = fl(a + b) and the exact error a + b - s.
inline void zlTwoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double z = s - a;
    e = (a - (s - z)) + (b - z);
}

// Sum of v in K-fold working precision (K = 2 is Sum2), rounded to one double: K - 1 sweeps of
// TwoSum over the list, then the plain sum in order.
double zlSumK(int K, std::vector<double> v);

// The sum of v as K doubles: out[0 .. K-2] are the leading parts taken off by successive sweeps,
// out[K-1] the plain sum of what remains. out must hold K doubles.
void zlSumKvert(int K, std::vector<double> v, double* out);

// In-place forms of the two sums over count values (v is overwritten).
double zlSumKInPlace(int K, double* v, int count);
void zlSumKvertInPlace(int K, double* v, int count, double* out);

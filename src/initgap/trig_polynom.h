// Polynomials of a side of a sub-area in x: the trigonometric least-squares fit of the gaps.
#pragma once

#include <vector>

class zlPolynom
{
  public:
    virtual ~zlPolynom() = default;
    virtual float value(float x) const = 0;
};

// c0 + sum over i of (a_i cos(i t) + b_i sin(i t)), t running over [0, pi] from the first to the
// last abscissa.
class zlTrigPolynom : public zlPolynom
{
  public:
    // Evaluated in single precision; an x outside the abscissae is not clamped.
    float value(float x) const override;

    int degree = 0;
    std::vector<float> coefficients; // c0, a1, b1, a2, b2, ...
    std::vector<float> abscissae;    // ascending; the first and the last fix the range
};

// The parameter t of x over [first, last] as the fit and the evaluation form it.
float zlTrigParameter(float x, float first, float last);

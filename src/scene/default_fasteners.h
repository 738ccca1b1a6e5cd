// The default-fastener table: holes grouped by diameter, each group with the fastener that
// fills its holes, and the fastener-hole links file that keeps the choices.
#pragma once

class zlHoleTerm;

// Diameters closer than this share a table entry.
constexpr float zlDefaultFastenerTolerance = 1e-5f;

// -1, 0 or 1 as the size of a is below, equal to or above that of b.
int zlCompareHoleSize(const zlHoleTerm* a, const zlHoleTerm* b);

// The weighted max-min ordering of holes over geodesic distances, and the nearest-point
// lookups that bind forces and holes to the distance records.
#pragma once

#include "foundation/v3d.h"

#include <functional>
#include <vector>

// The weight statistics the scores scale by: the smallest positive weight (0.001 when none),
// the sum (1.0 when it is 0) and the mean over all holes.
struct zlGeodesicWeightStats {
    double minW = 0.001;
    double sumW = 1.0;
    double meanW = 1.0;
};
zlGeodesicWeightStats zlGeodesicStats(const std::vector<double>& weights);

// The score of a candidate of weight w at distance d from an ordered hole: d scaled by
// (w / meanW)^a, with half the smallest positive weight for w = 0 and d * w for w < 0; plain d
// when a = 0.
double zlGeodesicScore(float d, double w, double a, const zlGeodesicWeightStats& stats);

// Row provider: fills row (one float per hole) with the distances from the vertex of hole h to
// the vertex of every hole; false when no distances could be had.
using zlGeodesicRowFn = std::function<bool(int h, std::vector<float>& row)>;

// The order of all weights.size() holes: first, then the pre-installed holes (ascending), then
// each time the remaining hole whose smallest score over the ordered holes (from 1e11) is the
// greatest (from 0, ties to the later hole). Empty when a row fails or a step has no winner
// (every value negative).
// The literal form re-scores every candidate against every ordered row at each step.
std::vector<int> zlGeodesicOrderLiteral(int first, const std::vector<int>& preinstalled,
                                        const std::vector<double>& weights, double a,
                                        const zlGeodesicRowFn& row);
// The same order, keeping each candidate's running minimum and folding in only the new row.
std::vector<int> zlGeodesicOrder(int first, const std::vector<int>& preinstalled,
                                 const std::vector<double>& weights, double a, const zlGeodesicRowFn& row);

// For every query point, the index of the nearest point (Euclidean, float), the first one among
// equals; -1 when there are no points.
std::vector<int> zlNearestPoints(const std::vector<zlV3d>& points, const std::vector<zlV3d>& queries);
// The literal scan of zlNearestPoints.
std::vector<int> zlNearestPointsLiteral(const std::vector<zlV3d>& points, const std::vector<zlV3d>& queries);

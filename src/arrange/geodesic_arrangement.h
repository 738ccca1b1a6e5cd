// Steps shared by the geodesic runs: the opening log entry, the two parameter inputs, the
// force field and the selection of the forces of one part.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <vector>

class zlNetScene;
struct zlArrangeOptions;

// A number in the shortest general form with six significant digits.
QString zlGeodesicNumber(double v);
void zlLogGeodesicStart(const zlArrangeOptions& options);
// Asks a (0 to 10, five decimals, default 1) and p (0 to 100, default 3); false when either is
// cancelled.
bool zlAskGeodesicParameters(double& a, int& p);
// The nodal forces of the active net with every gap shifted by the criterion, or aggregated
// over the cloud with the lp-norm p (the maximum from 10 on); steps receives the progress
// steps. 0, or the result code of the failure.
int zlComputeGeodesicForces(zlNetScene& scene, const zlArrangeOptions& options, int p, int extraSteps,
                            QVector<QPair<float, float>>& forces, int& steps);
// Logs Delta, a and p, computes the force field as above and logs its time; counter receives
// the progress steps done. 0, or the result code of the failure.
int zlGeodesicForceField(zlNetScene& scene, const zlArrangeOptions& options, double a, int p,
                         QVector<QPair<float, float>>& forces, int& steps, int& counter);
// The force part (0, or 1 when no force is of part 0) and, in selected, the indices of its
// forces; logs whether they are all zero and their number.
int zlSelectGeodesicForces(const QVector<QPair<float, float>>& forces, std::vector<int>& selected);

// Writes the holes, each as a decimal index and one blank, to "pattern<k>_lp-norm<p>_delta<delta>
// _a_pow<a>.slv" in the folder "two_patterns_geodesic" of the scene's folder (a real folder of the
// program's own, made and written through the scene's folder); false, with a message, when the
// file cannot be written.
bool writeGeodesicPattern(zlNetScene& scene, const QVector<int>& holes, int k, double delta, double a, int p);

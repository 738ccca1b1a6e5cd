// The solves that whole runs over the scene make: one net, the fastener forces, the nodal forces
// and the surface distances of a net. The scene reaches them through one object, the real
// driver unless another one (a test model) is put in its place.
#pragma once

#include "calc/net_distance.h"

#include <QPair>
#include <QVector>

#include <vector>

class zlCalcNet;
class zlCalcNetSet;
class zlCalculation;

class zlComputeSeam
{
  public:
    virtual ~zlComputeSeam() = default;

    // zlCalcNetSet::computeNet of the set.
    virtual bool computeNet(zlCalcNetSet& set, zlCalcNet* net) = 0;
    // zlCalculation::calculateForces; an empty vector: no records.
    virtual QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) = 0;
    // zlCalculation::nodalForces.
    virtual void nodalForces(zlCalculation& calc, QVector<QPair<float, float>>& result, int netIndex,
                             float delta) = 0;
    // zlNetDistance::distancesFrom of the tool; an empty vector: no records.
    virtual std::vector<zlNetDistanceRecord> distancesFrom(zlNetDistance& tool, int start,
                                                           const QVector<QPair<float, float>>& values,
                                                           int part, int mode) = 0;
};

// The real driver: each call goes to the operation it names; the wall time of every call is
// summed.
class zlComputeDriver : public zlComputeSeam
{
  public:
    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override;
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override;
    void nodalForces(zlCalculation& calc, QVector<QPair<float, float>>& result, int netIndex,
                     float delta) override;
    std::vector<zlNetDistanceRecord> distancesFrom(zlNetDistance& tool, int start,
                                                   const QVector<QPair<float, float>>& values, int part,
                                                   int mode) override;

    // Seconds spent in the calls so far.
    double wallSeconds = 0.0;
};

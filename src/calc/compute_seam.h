// The solves that whole runs over the scene make: one net, the fastener forces, the nodal forces
// and the surface distances of a net. The scene reaches them through one object, the driver,
// which hands them to a test model when one is put in its place.
#pragma once

#include "calc/net_distance.h"
#include "foundation/host.h"

#include <QPair>
#include <QVector>

#include <vector>

#include <QString>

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

// The driver: the one place every solve of the scene passes. Each call runs with the thread
// count of the solver settings in force and goes to the operation it names, or to the model;
// the wall time of every call is summed.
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
    // The seam that takes the calls in place of the operations (not owned); null: none.
    zlComputeSeam* model = nullptr;

  private:
    template <class Call> auto run(Call call);
};

// Why the last solve that gave nothing failed, in the words its failure was told in (a computation's
// warning, the fastener forces' failure); the runs over samples say with them why a sample failed.
void zlNoteSolveFailure(const QString& why);
// The words noted since the last take, empty when none was; the take forgets them.
QString zlTakeSolveFailure();
// A computation's failure: shown in a box of the kind and title with the text; while a run over
// samples holds a zlSampleFailuresHeld, only logged, since the run's own box tells of the samples
// that failed and why. Either way why, the failure in plain words (the text itself where it is
// plain), is noted (zlNoteSolveFailure) and is what the log line says.
void zlTellSolveFailure(zlMessageKind kind, const QString& title, const QString& text, const QString& why);
// Held by a run over samples for its length: the failures of its samples' computations are told
// once, in the run's own box, not in a box for each sample.
class zlSampleFailuresHeld
{
  public:
    zlSampleFailuresHeld();
    ~zlSampleFailuresHeld();
    zlSampleFailuresHeld(const zlSampleFailuresHeld&) = delete;
    zlSampleFailuresHeld& operator=(const zlSampleFailuresHeld&) = delete;
};

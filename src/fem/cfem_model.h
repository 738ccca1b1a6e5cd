// The outside-solver model: a loaded bulk-data model and a list of named points, located on the
// model's mesh as weighted nodes (GRID card ids) and written as "name x y z" lines.
#pragma once

#include "fem/node_weights.h"
#include "fem/projection_mesh.h"
#include "foundation/v3d.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class zlBdfModel;

class zlCfemModel
{
  public:
    zlCfemModel();
    ~zlCfemModel();
    zlCfemModel(zlCfemModel&&) noexcept;
    zlCfemModel& operator=(zlCfemModel&&) noexcept;

    // Takes a loaded model and locates points on its nodes and elements from then on.
    void setModel(std::unique_ptr<zlBdfModel> model);
    zlBdfModel* model() const { return m_model.get(); }
    // A mesh of its own, without a model.
    void setMesh(zlProjectionMesh mesh) { m_mesh = std::move(mesh); }
    const zlProjectionMesh& mesh() const { return m_mesh; }

    // The name of input point i; empty for an index without a name.
    QString pointName(int i) const { return pointNames.value(i); }
    void addPointName(const QString& name) { pointNames.append(name); }

    // Locates every input point, exactly (tolerance 1e-5) or else on the nearest face (tolerance
    // 10), appending the results and their positions; the index of the first point that was not
    // located, or -1. Run once on fresh lists.
    int projectAll();
    // Exact location: on a node, on an element edge, or inside a triangle or quadrangle. An
    // empty record when the point is not on the mesh; the owner is left to the caller.
    zlNodeWeights projectPoint(const zlV3d& p, double tolerance) const;
    // Location on the nearest face whose widened box holds the point and whose inside the point
    // lies over; appends the located position. An empty record when no face qualifies.
    zlNodeWeights projectPointNearest(const zlV3d& p, double tolerance);
    // One line per result: the owner's name and the located position with 3 decimals, CR LF.
    void writeProjectedPoints(QIODevice& file) const;

    std::vector<zlV3d> inputPoints;
    std::vector<zlV3d> locatedPositions; // one per result
    std::vector<zlNodeWeights> results;  // in input order of the located points
    QStringList pointNames;              // parallel to the input points
    std::vector<int> resultNodeIds;      // node ids of the outside solver's result file

  private:
    std::unique_ptr<zlBdfModel> m_model;
    zlProjectionMesh m_mesh;
};

// Monitor points: result components at a node or element of the finite-element model that is
// not a net node, computed from the normal loads of one part's net nodes through a block of a
// monitor matrix; their kinds, binary record, component texts and the scene's set of them.
#pragma once

#include "foundation/v3d.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class zlFileTarget;
class zlInputTarget;

// Kinds of monitor points.
enum zlMonitorKind {
    zlMP_NODE = 0,
    zlMP_3D = 1,
    zlMP_2D = 2,
    zlMP_ROD = 3,
    zlMP_BAR = 4,
    zlMP_BEAM = 5,
};
constexpr int zlMonitorKindCount = 6;
// Number of components of each kind, read by the workspace tree too.
extern const int32_t zlMonitorComponentCounts[zlMonitorKindCount];

// Result of addNew for a kind outside 0 to 5.
constexpr int zlMonitorUnknownKind = 37;

// The keyword of a kind ("MP_NODE" ... "MP_BEAM"); empty outside 0 to 5.
QString zlMonitorKindName(int32_t kind);
// The text of component index of a kind; empty for an unknown kind or index.
QString zlMonitorComponentDescription(int32_t kind, int32_t index);

class zlMonitorPointAbstract
{
  public:
    virtual ~zlMonitorPointAbstract() = default;
    zlMonitorPointAbstract(const zlMonitorPointAbstract&) = delete;
    zlMonitorPointAbstract& operator=(const zlMonitorPointAbstract&) = delete;

    // The values show the component numbers 0, 1, 2 ... until the first computation.
    virtual void fillComponents() = 0;
    virtual void writeBinary(QIODevice& device) const = 0;
    // False when the device holds less than the record says; the point may then be half read.
    virtual bool readBinary(QIODevice& device) = 0;

    int32_t kind;
    QString name = QStringLiteral("NA");
    int32_t id = -1;
    // Coefficient of the i-th node of the part's node list and component e at
    // i * component count + e.
    QVector<float> coefficients;
    uint8_t selected = 0;
    int32_t partIndex = -1;
    zlV3d position;

  protected:
    explicit zlMonitorPointAbstract(int32_t pointKind) : kind(pointKind) {}
};

class zlMonitorPointBase : public zlMonitorPointAbstract
{
  public:
    void fillComponents() override;
    // kind, id, the name in 32 bytes (at most 31 characters and a zero byte), the coefficient
    // count and coefficients, selected, partIndex, then componentCount values.
    void writeBinary(QIODevice& device) const override;
    // Reads the record into this point; the values read are as many as this point has.
    bool readBinary(QIODevice& device) override;

    int32_t componentCount;
    int32_t nodeCount = -1;
    std::vector<float> values;

  protected:
    explicit zlMonitorPointBase(int32_t kind);
};

class zlMonitorPointNode : public zlMonitorPointBase
{
  public:
    zlMonitorPointNode() : zlMonitorPointBase(zlMP_NODE) {}
};
class zlMonitorPoint3D : public zlMonitorPointBase
{
  public:
    zlMonitorPoint3D() : zlMonitorPointBase(zlMP_3D) {}
};
class zlMonitorPoint2D : public zlMonitorPointBase
{
  public:
    zlMonitorPoint2D() : zlMonitorPointBase(zlMP_2D) {}
};
class zlMonitorPointRod : public zlMonitorPointBase
{
  public:
    zlMonitorPointRod() : zlMonitorPointBase(zlMP_ROD) {}
};
class zlMonitorPointBar : public zlMonitorPointBase
{
  public:
    zlMonitorPointBar() : zlMonitorPointBase(zlMP_BAR) {}
};
class zlMonitorPointBeam : public zlMonitorPointBase
{
  public:
    zlMonitorPointBeam() : zlMonitorPointBase(zlMP_BEAM) {}
};

// The monitor points of a project, in creation order; owns them.
class zlMonitorPointSet
{
  public:
    zlMonitorPointSet() = default;
    ~zlMonitorPointSet() { clear(); }
    zlMonitorPointSet(const zlMonitorPointSet&) = delete;
    zlMonitorPointSet& operator=(const zlMonitorPointSet&) = delete;

    // Appends a new point of the kind: 0, or 37 and nothing appended for an unknown kind.
    int addNew(int32_t kind);
    // The first point with that name (case-sensitive); null when none.
    zlMonitorPointBase* findByName(const QString& name) const;
    void clear() { points.clear(); }
    int size() const { return static_cast<int>(points.size()); }
    zlMonitorPointBase* at(int i) const { return points[static_cast<std::size_t>(i)].get(); }

    // Reads monitor matrix file list[index] (binary when the name contains ".bnr", text
    // otherwise), creating the points it names that the set lacks. 0; 1 the file cannot be
    // opened; 3 a keyword, kind name or length is wrong (points updated before it keep their
    // new values). A file of the project's folder is reached through the folder held, an outside
    // path by its name.
    int readMatrixFile(const std::vector<zlInputTarget>& list, int index);

    std::vector<std::unique_ptr<zlMonitorPointBase>> points;
};

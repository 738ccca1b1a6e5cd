// Stg points and their sets: the reference points on the sides of a sub-area where the gap
// between two parts is measured (masters) or derived (slaves), with the quadrangles between them.
#pragma once

#include "calc/search_form.h"
#include "foundation/v3d.h"

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class zlBinaryReader;
class zlStgSplinePair;
class zlTrigPolynom;

// One stg point. The letters "A", "B", "C", "D" in its name tell the side of the sub-area.
struct zlStgPoint {
    int32_t node = -1; // nearest scene node on the set's first part; -1 none
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    QString name;
    float value = -100.0f; // -100: never set

    zlV3d position() const { return zlV3d(x, y, z); }
};

// One patch of four stg points; corner 1 to 2 and corner 1 to 4 are its local axes.
struct zlStgQuadrangle {
    std::array<int32_t, 4> corners{{0, 0, 0, 0}}; // 1-based point numbers
    QVector<int> masters;                         // corner numbers that are masters
    int32_t number = 0;                           // position in its stencil slot
};

// A measurement point of a gap stencil, driving the rigid reset of a pivot part.
struct zlStencilPoint {
    int32_t node = -1;
    int32_t pivotPart = -1;
    int32_t slotPart = -1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float gap = 0.0f;
};

// A measured best-fit point: position, the surface normal of a pivot point (0 for a joined
// point) and its name.
struct zlBestFitPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    QString name = QStringLiteral("noName");
};

// What the interpolation reads of the scene shown in the view.
struct zlStgInterpolationSettings {
    int32_t kind = 0; // 0 linear, 1 trigonometric, 2 spline
    int32_t trigDegree = 4;
    int32_t splineGridFactor = 5000;
    bool naturalSpline = true;
    bool excludeBoundaryPoints = false;
};

// The stg points of one part pair. Point numbers count from 1, list positions from 0.
class zlStgPointSet
{
  public:
    zlStgPointSet();
    ~zlStgPointSet();
    zlStgPointSet(const zlStgPointSet&) = delete;
    zlStgPointSet& operator=(const zlStgPointSet&) = delete;

    // Drops points, masters, slaves, quadrangles, polynomials and splines; the part pair stays.
    void clear();
    // n default points in place of the array (which the caller released).
    void allocatePoints(int n);
    // False, and nothing stored, outside 0..numPoints - 1.
    bool setPoint(int i, const zlStgPoint& p);
    // Copies; a default point for a position or number outside the set.
    zlStgPoint point(int i) const;
    zlStgPoint masterPoint(int i) const;
    zlStgPoint slavePoint(int i) const;
    // Replace the whole point of the i-th master or slave; nothing for a bad position.
    void setMasterPoint(int i, const zlStgPoint& p);
    void setSlavePoint(int i, const zlStgPoint& p);
    void appendMaster(int n) { masters.append(n); }
    void appendSlave(int n) { slaves.append(n); }
    bool isMaster(int n) const { return masters.contains(n); }
    zlStgQuadrangle quadrangle(int i) const;
    void appendQuadrangle(const zlStgQuadrangle& q) { quadrangles.append(q); }

    // --- Slave values, interpolation set-up and gap look-up ---
    // Slave values, then with a shown scene the polynomials (kind 1) or splines (kind 2).
    void updateInterpolation(const zlStgInterpolationSettings* shown);
    // Values of the corners that are not masters, quadrangle by quadrangle: always the one with
    // the fewest masters next, a point set here becoming a master of every later quadrangle
    // that has it. The literal form sorts the whole work list before taking each quadrangle.
    void recoverSlavePoints(zlSearchForm form = zlSEARCH_INDEXED);
    // The side splines from the masters; true when both sides were built.
    bool buildSplines(const zlStgInterpolationSettings& settings);
    // Initial gap at p; -5000 when no quadrangle contains or faces it.
    float gapAt(const zlV3d& p, int kind, const float tolerance[3]) const;
    // Position of the first quadrangle with two corners closer than 1e-6; -1 when none.
    int findDegenerateQuadrangle() const;

    // --- Trigonometric side polynomials ---
    // Copies of the masters whose name contains the text, by ascending x.
    std::vector<zlStgPoint> sidePoints(const QString& text) const;
    // Least-squares fit of degree N over the side; null with fewer than 2N + 1 points, a side
    // of one x, or a normal matrix that cannot be inverted.
    std::unique_ptr<zlTrigPolynom> buildTrigPolynom(const QString& side, int degree) const;
    // Both side polynomials or none; true when both exist.
    bool buildTrigPolynoms(int degree);

    // --- The set record of the stencil side file ---
    bool save(QIODevice& device) const;
    // False for a record that is cut short or holds an implausible count, length or number;
    // the set is then left partly filled.
    bool load(zlBinaryReader& reader);

    int32_t partA = -1;
    int32_t partB = -1;
    int32_t numPoints = 0;
    std::vector<zlStgPoint> points;
    QVector<int> masters;
    QVector<int> slaves;
    QVector<zlStgQuadrangle> quadrangles;
    std::unique_ptr<zlTrigPolynom> trigA;
    std::unique_ptr<zlTrigPolynom> trigB;
    std::unique_ptr<zlStgSplinePair> splines;
};

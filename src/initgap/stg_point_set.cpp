// The stg point set: its points, master and slave numbers and quadrangles.
#include "initgap/stg_point_set.h"

#include "initgap/stg_spline.h"
#include "initgap/trig_polynom.h"

zlStgPointSet::zlStgPointSet() = default;

// Defined here and not in the header, where zlTrigPolynom and zlStgSplinePair are only declared:
// the unique_ptr members need the complete types to delete them.
zlStgPointSet::~zlStgPointSet()
{
    clear();
}

void zlStgPointSet::clear()
{
    masters.clear();
    slaves.clear();
    points.clear();
    numPoints = 0;
    quadrangles.clear();
    trigA.reset();
    trigB.reset();
    splines.reset();
}

void zlStgPointSet::allocatePoints(int n)
{
    // A negative n counts as 0. Master, slave and quadrangle lists are left alone, so their
    // numbers then refer to the new points.
    numPoints = n > 0 ? n : 0;
    points.assign(static_cast<size_t>(numPoints), zlStgPoint());
}

bool zlStgPointSet::setPoint(int i, const zlStgPoint& p)
{
    // Both limits are tested because numPoints and points are public and can be changed
    // separately.
    if (i < 0 || i >= numPoints || i >= static_cast<int>(points.size()))
        return false;
    points[static_cast<size_t>(i)] = p;
    return true;
}

zlStgPoint zlStgPointSet::point(int i) const
{
    if (i < 0 || i >= static_cast<int>(points.size()))
        return zlStgPoint();
    return points[static_cast<size_t>(i)];
}

zlStgPoint zlStgPointSet::masterPoint(int i) const
{
    // The list holds numbers from 1, so number 5 is read at position 4. A listed number outside
    // the set still yields a default point through point().
    return i >= 0 && i < masters.size() ? point(masters.at(i) - 1) : zlStgPoint();
}

zlStgPoint zlStgPointSet::slavePoint(int i) const
{
    return i >= 0 && i < slaves.size() ? point(slaves.at(i) - 1) : zlStgPoint();
}

void zlStgPointSet::setMasterPoint(int i, const zlStgPoint& p)
{
    if (i >= 0 && i < masters.size())
        setPoint(masters.at(i) - 1, p);
}

void zlStgPointSet::setSlavePoint(int i, const zlStgPoint& p)
{
    if (i >= 0 && i < slaves.size())
        setPoint(slaves.at(i) - 1, p);
}

zlStgQuadrangle zlStgPointSet::quadrangle(int i) const
{
    return i >= 0 && i < quadrangles.size() ? quadrangles.at(i) : zlStgQuadrangle();
}

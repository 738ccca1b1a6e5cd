// A drawable loaded from an STL file, in display coordinates (X, Y, Z) = (y, z, x) of the
// file's model coordinates. Facets with attribute 1 form the second triangle set.
#pragma once

#include "view3d/gl_geo.h"

#include <QString>

#include <memory>

class zlInputTarget;

class zlGlStl : public zlGlGeoM
{
    Q_OBJECT
  public:
    zlGlStl();
    // A name containing "_text." is read as text STL, any other as binary; false on any
    // reader failure. The caller sets colours, culling, texture and pick data. A file of a project
    // is reached through its folder; an outside path (a built-in resource among them) by its name.
    bool load(const zlInputTarget& file);
    // Why the last load failed, naming the file and where (zlStlMesh::why); empty after a load
    // that succeeded or one that failed for want of memory for the drawable.
    QString why;

    zlV3d minCorner{3.4e38f, 3.4e38f, 3.4e38f};
    zlV3d maxCorner{-3.4e38f, -3.4e38f, -3.4e38f};
};

// Model coordinates (x, y, z) to display coordinates (y, z, x).
inline zlV3d zlModelToDisplay(const zlV3d& p)
{
    return zlV3d(p.y, p.z, p.x);
}

// Coordinate systems of the model: CORD1C/R/S defined on three grids each, CORD2C/R/S defined by
// three points in the basic system, and the carrying of a local point into the basic system.
#pragma once

#include "fem/bdf_card.h"
#include "foundation/v3d.h"

#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

class zlCoordSystem
{
  public:
    virtual ~zlCoordSystem();
    zlCoordSystem(const zlCoordSystem&) = delete;
    zlCoordSystem& operator=(const zlCoordSystem&) = delete;

    // The k-th triple of grid ids (k = 0 the first system, 1 the second); null unless CORD1.
    virtual const int32_t* pointAt(int) const { return nullptr; }
    // The six grid ids; null unless CORD1.
    virtual const int32_t* gridPoints() const { return nullptr; }
    // The nine coordinates of A, B, C; null unless CORD2.
    virtual const float* definingPoints() const { return nullptr; }
    virtual bool setFromCard(const zlBdfElementAbstract& card) = 0;
    // The binary record: the save writes the kind code first; the load reads what follows the
    // code and answers false for a rejected or short record.
    virtual bool saveBinary(QIODevice& device) const;
    virtual bool loadBinary(QIODevice& device);

    // 1 CORD1C, 2 CORD1R, 3 CORD1S, 4 CORD2C, 5 CORD2R, 6 CORD2S.
    int32_t kindCode;
    QString name; // card name and system id: CORD2R12
    int32_t systemId = -1;
    // CORD1: the id CIDB of a second system; CORD2: the reference system RID, 0 after a fill.
    int32_t secondId = -1;
    int32_t gridCount;

  protected:
    zlCoordSystem(int kind, int grids) : kindCode(kind), gridCount(grids) {}
    // CID above 0, stored with the name.
    bool takeSystemId(const zlBdfElementAbstract& card);
};

class zlCoordSystem1 : public zlCoordSystem
{
  public:
    // kind 1 (CORD1C), 2 (CORD1R) or 3 (CORD1S)
    explicit zlCoordSystem1(int kind) : zlCoordSystem(kind, 6) {}
    const int32_t* pointAt(int k) const override;
    const int32_t* gridPoints() const override { return grids; }
    bool setFromCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;

    // G1A, G2A, G3A, G1B, G2B, G3B as internal ids; -1 when not given.
    int32_t grids[6] = {-1, -1, -1, -1, -1, -1};
};

class zlCoordSystem2 : public zlCoordSystem
{
  public:
    // kind 4 (CORD2C), 5 (CORD2R) or 6 (CORD2S)
    explicit zlCoordSystem2(int kind) : zlCoordSystem(kind, 0) {}
    const float* definingPoints() const override { return points; }
    bool setFromCard(const zlBdfElementAbstract& card) override;
    bool saveBinary(QIODevice& device) const override;
    bool loadBinary(QIODevice& device) override;

    // A local point (rectangular, cylindrical or spherical coordinates) in the basic system.
    zlV3d toBasic(const zlV3d& local) const;

    float points[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

enum class zlCoordForm { Rectangular, Cylindrical, Spherical };

// The form of a coordinate-system kind code (1..6).
zlCoordForm zlCoordFormOfKind(int kindCode);

// Carries local coordinates (x1, x2, x3) of a system defined by the points A (origin), B (on the
// third axis) and C (in the plane of the first and third axes) into the basic system.
// Cylindrical: (radius, angle in degrees, height); spherical: (radius, polar angle from the third
// axis, azimuth from the first axis), angles in degrees.
zlV3d zlCoordToBasic(zlCoordForm form, const zlV3d& a, const zlV3d& b, const zlV3d& c, const zlV3d& local);

// A new, empty coordinate system for a CORD card; null for other cards.
std::unique_ptr<zlCoordSystem> zlCreateCoordSystem(zlBdfCardType type);

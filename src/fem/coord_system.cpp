// Coordinate-system fills and the conversion of local points into the basic system.
#include "fem/coord_system.h"

#include "foundation/local_frame.h"

#include <cmath>

// Fills coordinate systems from their cards and carries local points into the basic system. The
// factory turns the card type into an empty object with its kind code; setFromCard then stores the
// system id and name before it checks the rest, so an object that answered false is partly filled
// and should be dropped. The conversion reduces the kind code to a form and builds the axes from
// the three points A, B and C on every call. Systems on grids keep only ids, so toBasic exists
// just for those defined by coordinates.
zlCoordSystem::~zlCoordSystem() = default;

bool zlCoordSystem::takeSystemId(const zlBdfElementAbstract& card)
{
    const int cid = card.intAt(0);
    if (cid <= 0)
        return false;
    systemId = cid;
    name = card.name() + QString::number(cid);
    return true;
}

const int32_t* zlCoordSystem1::pointAt(int k) const
{
    return k == 0 || k == 1 ? grids + 3 * k : nullptr;
}

bool zlCoordSystem1::setFromCard(const zlBdfElementAbstract& card)
{
    if (!takeSystemId(card))
        return false;
    // Three distinct grids above 0 from entries first..first+2 into grids[slot..slot+2].
    auto takeTriple = [&](int first, int slot) {
        for (int i = 0; i < 3; ++i) {
            const int g = card.intAt(first + i);
            if (g <= 0)
                return false;
            // Compares within the current triple only; the second system may reuse grids of the
            // first.
            for (int j = 0; j < i; ++j)
                if (grids[slot + j] == g)
                    return false;
            grids[slot + i] = g;
        }
        return true;
    };
    if (!takeTriple(1, 0))
        return false;
    const int cidb = card.intAt(4);
    // Without a second id its three grids must be blank too; secondId and the second triple then
    // stay -1.
    if (zlBdfIsBlank(cidb))
        return card.isBlankAt(5) && card.isBlankAt(6) && card.isBlankAt(7);
    if (cidb <= 0)
        return false;
    secondId = cidb;
    return takeTriple(5, 3);
}

bool zlCoordSystem2::setFromCard(const zlBdfElementAbstract& card)
{
    if (!takeSystemId(card))
        return false;
    const int rid = card.intAt(1);
    if (!zlBdfIsBlank(rid) && rid != 0)
        return false; // every system is defined in the basic system
    secondId = 0;
    for (int i = 0; i < 9; ++i) {
        const float v = card.realAt(2 + i);
        points[i] = zlBdfIsBlank(v) ? 0.0f : v;
    }
    // Compares the pairs (1,0), (2,0) and (2,1) by exact equality, after blanks have become 0.
    for (int p = 1; p < 3; ++p)
        for (int q = 0; q < p; ++q)
            if (points[3 * p] == points[3 * q] && points[3 * p + 1] == points[3 * q + 1] &&
                points[3 * p + 2] == points[3 * q + 2])
                return false;
    return true;
}

zlV3d zlCoordSystem2::toBasic(const zlV3d& local) const
{
    const zlV3d a(points[0], points[1], points[2]);
    const zlV3d b(points[3], points[4], points[5]);
    const zlV3d c(points[6], points[7], points[8]);
    return zlCoordToBasic(zlCoordFormOfKind(kindCode), a, b, c, local);
}

zlCoordForm zlCoordFormOfKind(int kindCode)
{
    // The kinds repeat in the order C, R, S: 2 and 5 both give remainder 1, rectangular.
    switch ((kindCode - 1) % 3) {
    case 0:
        return zlCoordForm::Cylindrical;
    case 1:
        return zlCoordForm::Rectangular;
    default:
        return zlCoordForm::Spherical;
    }
}

zlV3d zlCoordToBasic(zlCoordForm form, const zlV3d& a, const zlV3d& b, const zlV3d& c, const zlV3d& local)
{
    if (form == zlCoordForm::Spherical)
        return zlPointFromAngles(a, b, c, local.x, local.y, local.z);
    zlV3d v = local;
    if (form == zlCoordForm::Cylindrical) {
        // Degrees to radians: local (2, 90, 5) becomes about (0, 2, 5).
        const float angle = local.y * 3.1415927f / 180.0f;
        v = zlV3d(local.x * std::cos(angle), local.x * std::sin(angle), local.z);
    }
    const zlPointFrame frame = zlFrameFromPoints(a, b, c);
    const float* m = frame.m;
    // The matrix is stored by rows, so m[0], m[3], m[6] is the first local axis in basic
    // components; adding A moves the origin.
    return zlV3d(a.x + (m[0] * v.x + m[1] * v.y + m[2] * v.z), a.y + (m[3] * v.x + m[4] * v.y + m[5] * v.z),
                 a.z + (m[6] * v.x + m[7] * v.y + m[8] * v.z));
}

std::unique_ptr<zlCoordSystem> zlCreateCoordSystem(zlBdfCardType type)
{
    switch (type) {
    case zlBdfCardType::Cord1C:
        return std::make_unique<zlCoordSystem1>(1);
    case zlBdfCardType::Cord1R:
        return std::make_unique<zlCoordSystem1>(2);
    case zlBdfCardType::Cord1S:
        return std::make_unique<zlCoordSystem1>(3);
    case zlBdfCardType::Cord2C:
        return std::make_unique<zlCoordSystem2>(4);
    case zlBdfCardType::Cord2R:
        return std::make_unique<zlCoordSystem2>(5);
    case zlBdfCardType::Cord2S:
        return std::make_unique<zlCoordSystem2>(6);
    default:
        return nullptr;
    }
}

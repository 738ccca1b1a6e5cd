// The arrangement algorithms this tree does not have yet (by gap, adding to an arrangement,
// rearrangement, geodesic positioning): each writes one log entry and ends as a cancelled
// input does, changing nothing and showing nothing.
#include "arrange/arrange_options.h"
#include "scene/net_scene.h"

namespace
{

int unavailable(const char* name)
{
    arrangeLog(QStringLiteral("\r\n ! ") + QLatin1String(name) + QStringLiteral(" is not available \r\n"));
    return zlARRANGE_CANCELLED;
}

} // namespace

int zlNetScene::arrangeFastenersByGap(zlArrangeOptions&, QVector<int>&)
{
    return unavailable("Arrangement by gap");
}

int zlNetScene::addFastenersByNumber(zlArrangeOptions&, QVector<int>&)
{
    return unavailable("Adding fasteners by number");
}

int zlNetScene::addFastenersByGap(zlArrangeOptions&, QVector<int>&)
{
    return unavailable("Adding fasteners by gap");
}

int zlNetScene::rearrangeByModification(zlArrangeOptions&, QVector<int>&, bool)
{
    return unavailable("Rearrangement by modification");
}

int zlNetScene::rearrangeDecreasing(zlArrangeOptions&, QVector<int>&, bool)
{
    return unavailable("Rearrangement by reduction");
}

int zlNetScene::geodesicPositioning(zlArrangeOptions& options, QVector<int>&)
{
    return arrangeGeodesic(options);
}

int zlNetScene::geodesicTwoArrangements(zlArrangeOptions& options, QVector<int>&)
{
    return arrangeGeodesicTwoPatterns(options);
}

// The arrangement algorithms this tree does not have yet (geodesic positioning): each writes one
// log entry and ends as a cancelled input does, changing nothing and showing nothing.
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

int zlNetScene::geodesicPositioning(zlArrangeOptions&, QVector<int>&)
{
    return unavailable("Geodesic positioning");
}

int zlNetScene::geodesicTwoArrangements(zlArrangeOptions&, QVector<int>&)
{
    return unavailable("Geodesic positioning with two arrangements");
}

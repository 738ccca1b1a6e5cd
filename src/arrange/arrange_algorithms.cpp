// The geodesic runs as the arrangement runs call them: positioning by force-weighted distances
// and the two alternating arrangements.
#include "arrange/arrange_options.h"
#include "scene/net_scene.h"

int zlNetScene::geodesicPositioning(zlArrangeOptions& options, QVector<int>&)
{
    return arrangeGeodesic(options);
}

int zlNetScene::geodesicTwoArrangements(zlArrangeOptions& options, QVector<int>&)
{
    return arrangeGeodesicTwoPatterns(options);
}

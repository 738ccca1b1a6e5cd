// The geodesic runs as the arrangement runs call them: positioning by force-weighted distances
// and the two alternating arrangements.
#include "arrange/arrange_options.h"
#include "calc/fixture_terms.h"
#include "scene/net_scene.h"

int zlNetScene::geodesicPositioning(zlArrangeOptions& options, QVector<int>& result)
{
    // The positioning installs the head of its order and computes with it. The holes it filled
    // are the result, and its fasteners come out again as the trial fasteners of the other runs
    // do: the report's undoable command puts them in, so that Undo takes the whole arrangement
    // back and Redo brings it again.
    QVector<bool> filledBefore;
    for (const zlHoleTerm* h : qAsConst(holes))
        filledBefore.append(h->perforationStructure != nullptr);
    const int termsBefore = fixtureCount();
    result.clear();
    const int code = arrangeGeodesic(options);
    for (int h = 0; h < holes.size(); ++h)
        if (!filledBefore.at(h) && holes.at(h)->perforationStructure)
            result.append(h);
    if (fixtureCount() > termsBefore)
        removeLastFixtures(termsBefore, fixtureCount() - termsBefore);
    return code;
}

int zlNetScene::geodesicTwoArrangements(zlArrangeOptions& options, QVector<int>&)
{
    return arrangeGeodesicTwoPatterns(options);
}

// What the free-part solve reads of the part records: motion groups and sub-area sizes.
#include "scene/net_scene.h"

// The result follows the order of groups, leaving out records without a mode.
std::vector<zlMotionGroup> zlNetScene::motionGroups() const
{
    std::vector<zlMotionGroup> result;
    for (const zlPartGroup* g : groups) {
        if (g->mode.isEmpty())
            continue;
        zlMotionGroup group;
        group.name = g->name;
        group.mode = g->mode;
        // These are positions in groups, not part ids; one outside the list is skipped, so a group
        // may end up with no parts.
        for (int m : g->subAreas)
            if (m >= 0 && m < groups.size())
                group.partIndices.append(groups.at(m)->index);
        result.push_back(group);
    }
    return result;
}

// A record without members gives 0, which keeps it apart from the -1 of a missing one.
int zlNetScene::subAreaMemberCount(int subAreaId) const
{
    for (const zlPartGroup* g : groups)
        if (g->kind == zlGROUP_SUBAREA && g->index == subAreaId)
            return g->members.size();
    return -1;
}

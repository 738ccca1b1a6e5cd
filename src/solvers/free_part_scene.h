// What the free-part solve reads of the open project. The scene implements it; the solvers see
// the project only through this interface.
#pragma once

#include "foundation/complex_node.h"
#include "foundation/motion_group.h"

#include <vector>

struct zlNetNode;

class zlFreePartScene
{
  public:
    virtual ~zlFreePartScene() = default;

    // One new motion group per part group record whose mode text is not empty, in record order.
    virtual std::vector<zlMotionGroup> motionGroups() const = 0;
    // The node record of a scene node index; an index outside the list gives the first record.
    virtual const zlNetNode& node(int sceneIndex) const = 0;
    // The complex node of the contact point that holds the node; an empty record when none.
    virtual zlComplexNode complexNodeFor(int partNumber, int partIndex, int id) const = 0;
    // Entries of the first member list of the first sub-area record numbered partNumber; -1
    // when there is no such record.
    virtual int subAreaMemberCount(int partNumber) const = 0;
};

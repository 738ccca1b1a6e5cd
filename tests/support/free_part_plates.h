// A free plate resting on a rigid plate for the free-part tests: an n x n grid of each, unit
// spacing, all normals +z, one extra small part ahead of the two, and a scene that answers the
// free-part solve's questions from plain lists.
#pragma once

#include "solvers/free_part_problem.h"
#include "solvers/free_part_scene.h"

#include "foundation/net_node.h"

#include <memory>
#include <vector>

class zlPlateScene : public zlFreePartScene
{
  public:
    std::vector<zlMotionGroup> motionGroups() const override { return groups; }
    const zlNetNode& node(int sceneIndex) const override;
    zlComplexNode complexNodeFor(int partNumber, int partIndex, int id) const override;
    int subAreaMemberCount(int partNumber) const override;

    std::vector<zlMotionGroup> groups;
    std::vector<zlNetNode> nodes;      // by scene index
    std::vector<zlComplexNode> points; // complex nodes; found by a member's record
    std::vector<int> subAreaNumbers;   // numbers of the sub-area records
    std::vector<int> subAreaCounts;    // entries of their first member lists
};

struct zlPlateSpec {
    int n = 5;
    bool cornersFirst = false; // constraints of the four corners ahead of the others
    double stiffness = 1000.0;
};

struct zlPlates {
    std::unique_ptr<zlQuadraticProblemFreePart> problem;
    zlPlateScene scene;
    int n = 5;
    int extra = 3;                // variables of the part ahead of the rigid plate
    std::vector<int> cornerOrder; // grid node of each constraint
    int rigidVar(int k) const { return extra + k; }
    int freeVar(int k) const { return extra + n * n + k; }
    // Grid node of constraint c (the constraint joins rigidVar and freeVar of it).
    int gridNode(int c) const { return cornerOrder[c]; }
    int constraintAt(int gridNodeIndex) const;
    // The original blocks, as the problem held them before any solve.
    std::vector<std::vector<double>> blocks;
};

// Variables: the extra part, the rigid plate (row-major grid, x = k mod n, y = k / n), the free
// plate in the same order. Constraint c is (rigid node, free node) of grid node gridNode(c), with
// gap 0 and no loads; the scene's motion groups are "Rigid" {7, 9} and "Free" {7}, every plate
// node has part number 7. The free plate's rigidity has the rigid-body modes 1, x and y.
zlPlates zlMakePlates(const zlPlateSpec& setup);

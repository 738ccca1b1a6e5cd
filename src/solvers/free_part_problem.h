// The contact problem of a net with one free part: the free part's block follows the block of
// the part it rests on, and the two are tied at three supports per rigid group, where the
// rigid-side and free-side node of a support share one variable of the joined system.
#pragma once

#include "quadratic_problem.h"

#include "foundation/motion_group.h"

#include <array>
#include <vector>

class zlFreePartScene;
struct zlNetNode;

// The most rounds of move, join, solve and check in one solve.
constexpr int zlFreePartMaxRounds = 30;

class zlQuadraticProblemFreePart : public zlQuadraticProblem
{
  public:
    zlQuadraticProblemFreePart() = default;
    ~zlQuadraticProblemFreePart() override = default;

    // Problem node index -> scene node index.
    void setIndexList(const std::vector<int>& list) { nodeIndices = list; }
    // Identity block maps over the current blocks; reducedSize and lastReducedSize become size.
    void initBlockMaps();

    // Block of a global variable; -1 for -1 or beyond the last block.
    int blockOf(int variable) const;
    // Sum of the sizes of the blocks before b.
    int blockOffset(int b) const;
    int freeSideNode(int c) const;
    int rigidSideNode(int c) const;
    // Constraints that have a pair and a gap.
    int constraintCount() const;
    // Supports of all rigid groups: groups x supportsPerGroup.
    int supportCount() const { return static_cast<int>(rigidGroups.size()) * supportsPerGroup; }

    // ---- set-up of a solve
    // Sorts the scene's motion groups into freeGroups and rigidGroups (one companion rigid group
    // per free group). Without a scene both lists stay empty.
    void buildMotionGroups(const zlFreePartScene* scene);
    // freeNodeFirst of every constraint between the free and the rigid block.
    void flagFreeRigidConstraints(const zlFreePartScene* scene);
    // Smallest and largest squared distance between the free-side nodes of the group's eligible
    // constraints (2147483647 and 0 when there are fewer than two).
    void supportDistanceRange(const zlFreePartScene& scene, const zlMotionGroup& group, double& dmin,
                              double& dmax) const;
    // Chooses up to three supports per rigid group; true when every group has three.
    bool selectSupports(const zlFreePartScene* scene, std::vector<int>& supportConstraints,
                        std::vector<int>& supportSlots);

    // ---- the joined system
    void restoreBlocks(const std::vector<zlDenseMatrix>& saved);
    // Moves the supports to the seam of the rigid and free block and builds the two blocks
    // anew from the saved ones, with summed rigidities between the supports.
    void joinSupportBlocks(const std::vector<zlDenseMatrix>& saved, const std::vector<int>& supportSlots);
    // Joined position of a global variable, or -1.
    int reducedPosition(int variable) const;
    // Factor and inverse factor of the joined matrix into the problem's factors: 0 or 108.
    int factorReduced();
    // Factor, reduced pairs, linear term and gaps of the joined system; the factor's code.
    int buildReducedSystem(const std::vector<int>& supportSlots);

    // ---- the iteration
    // Moves the free part onto its supports, solves the joined problem, replaces failing
    // supports, at most zlFreePartMaxRounds rounds. status: 0 or one of the codes above.
    // Without a scene nothing happens.
    void solve(const zlFreePartScene* scene);
    // movedGaps from gaps and the rigid-body move that closes the supports' gaps; the steps go to
    // the debug file "moveAsRigidBody.txt".
    void moveAsRigidBody(const zlFreePartScene& scene, const std::vector<int>& supportConstraints);
    // The active-set kernel on the joined layout; fills solution, activeSet and activeForces.
    void asmKernelJoined();
    // 1 settled, 0 one support replaced, -1 an unsettled support without replacement.
    int checkSupports(const zlFreePartScene& scene, const std::vector<zlDenseMatrix>& saved,
                      std::vector<int>& supportSlots, std::vector<int>& supportConstraints);
    // solution over all variables, with the rigid-body move on the free part; maps back to the
    // identity and no supports.
    void expandSolution(const zlFreePartScene& scene);

    std::vector<unsigned char> freeNodeFirst;
    std::vector<zlMotionGroup> freeGroups;
    std::vector<zlMotionGroup> rigidGroups;
    std::vector<std::vector<int>> blockMaps;
    std::vector<std::array<int, 2>> supportPairs; // {rigid-side node, free-side node}
    std::vector<int> nodeIndices;
    int lastReducedSize = 0;
    int reducedSize = 0;
    std::vector<zlIndexPair> reducedPairs;
    std::vector<double> reducedLoads;
    std::vector<double> reducedGaps;
    int reducedConstraintCount = 0;
    std::vector<double> movedGaps;
    int freeBlock = -1;
    int rigidBlock = -1;
    int supportsPerGroup = 3;

  private:
    const zlNetNode& nodeRecord(const zlFreePartScene& scene, int node) const;
    bool inGroup(const zlFreePartScene& scene, int node, const zlMotionGroup& group) const;
    bool eligible(const zlFreePartScene& scene, int c, const zlMotionGroup& group) const;
    // Whether constraint c touches a node of a current support (slots null: every entry of
    // supportPairs).
    bool usesSupportNode(int c, const std::vector<int>* slots) const;
    // Whether constraint c joins the two nodes of a current support, in either order.
    bool isSupportConstraint(int c, const std::vector<int>& slots) const;
    void swapInMap(int block, int variable, int position);
    bool layoutUsable() const;
    void identityMaps();

    std::vector<int> m_positionOf; // global variable -> its position in its block's map
    int m_joined = 0;              // supports joined into the current maps
};

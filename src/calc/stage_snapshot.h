// The current stage of a scene as it was at one moment: copies of its terms and of its clearance
// records, from which a run that changes the stage puts it back. The terms put back keep the
// identities of those taken, so that the commands of the undo stack find them.
#pragma once

#include "calc/stage.h"

#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

class zlNetScene;
class zlThroughConnectionTerm;

class zlStageSnapshot
{
  public:
    // Copies the scene's current stage; without one the snapshot holds nothing.
    explicit zlStageSnapshot(const zlNetScene& scene);
    ~zlStageSnapshot();
    zlStageSnapshot(const zlStageSnapshot&) = delete;
    zlStageSnapshot& operator=(const zlStageSnapshot&) = delete;

    // Replaces the terms and clearance records of the scene's current stage by new copies of
    // those taken (with their identities), relinks holes and fixtures (the holes may point at
    // terms the stage no longer holds) and marks the scene as needing a calculation. False,
    // nothing changed, when the snapshot holds nothing or the scene has no current stage.
    bool restore(zlNetScene& scene) const;

    bool isEmpty() const { return !m_taken; }
    int termCount() const { return static_cast<int>(m_terms.size()); }

  private:
    bool m_taken = false;
    std::vector<std::unique_ptr<zlThroughConnectionTerm>> m_terms;
    std::vector<uint64_t> m_identities; // of the terms taken, in the same order
    QVector<zlHoleClearance> m_clearances;
};

// Takes the current stage when made and puts it back when it goes, with the workspace trees
// that show it rebuilt: every way out of a run that changes the stage outside the undo stack
// leaves the stage, and the commands on the stack, as they were.
class zlStageKeeper
{
  public:
    explicit zlStageKeeper(zlNetScene& scene) : m_scene(scene), m_snapshot(scene) {}
    ~zlStageKeeper();
    zlStageKeeper(const zlStageKeeper&) = delete;
    zlStageKeeper& operator=(const zlStageKeeper&) = delete;

  private:
    zlNetScene& m_scene;
    zlStageSnapshot m_snapshot;
};

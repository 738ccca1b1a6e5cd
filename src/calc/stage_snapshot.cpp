// Taking and restoring the terms and clearance records of the current stage.
#include "calc/stage_snapshot.h"

#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

zlStageSnapshot::zlStageSnapshot(const zlNetScene& scene)
{
    const zlStage* stage = scene.currentStageObject();
    if (!stage)
        return;
    // Set even for a stage without terms, so restoring such a snapshot empties the stage, whereas
    // a snapshot made without a stage changes nothing.
    m_taken = true;
    for (const zlThroughConnectionTerm* term : stage->terms())
        if (term) {
            m_terms.emplace_back(term->clone());
            m_identities.push_back(term->identity.value());
        }
    for (const zlHoleClearance* record : stage->holeClearances())
        if (record)
            m_clearances.append(*record);
}

// Defined here, where the term type is complete: the header only declares it, and the unique_ptr
// elements must be able to delete it.
zlStageSnapshot::~zlStageSnapshot() = default;

bool zlStageSnapshot::restore(zlNetScene& scene) const
{
    zlStage* stage = scene.currentStageObject();
    if (!m_taken || !stage)
        return false;
    stage->clearTerms();
    // The kept terms are cloned, not handed over, so one snapshot can be restored more than once.
    for (size_t k = 0; k < m_terms.size(); ++k)
        if (zlThroughConnectionTerm* copy = m_terms[k] ? m_terms[k]->clone() : nullptr) {
            copy->identity.set(m_identities[k]);
            stage->addTerm(copy);
        }
    // addTerm gave each fixture a fresh record; the taken ones replace them.
    stage->clearHoleRecords();
    for (const zlHoleClearance& record : m_clearances)
        stage->appendHoleClearance(record);
    scene.relinkHolesAndFixtures();
    scene.setCalculationNeeded(true, false);
    return true;
}

// The terms go into whichever stage is current now, so the run must leave the same stage current,
// and the scene must outlive the keeper.
zlStageKeeper::~zlStageKeeper()
{
    if (!m_snapshot.restore(m_scene))
        return;
    for (zlTreeKind kind : {zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE})
        zlCurrentHost()->rebuildTree(kind);
}

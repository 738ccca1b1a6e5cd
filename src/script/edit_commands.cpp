// The delete, clear and modify commands. The set deletions and the deletion of all fixtures
// keep copies of what their redo removed and put back exactly those; the modifications keep the
// terms as they were and copy them back, replacing a term by one of the old kind where the type
// changed.
#include "script/edit_commands.h"

#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "script/script_term_text.h"
#include "script/script_text.h"

#include <algorithm>
#include <climits>

using namespace zlCommandSupport;

namespace
{

// Turns deletions and changes of stage terms and holes into steps that can be undone and redone in
// turn. A redo looks up the scene, copies the terms it is about to touch and then changes them;
// the undo works from those copies, so it needs a redo before it. Deletion copies carry the
// identity of their term and hand it to the restored one, which lets other commands find it
// although its address is new. Removal runs from high positions to low, and restoring from low to
// high. Where holes and fixtures are relinked, this comes after the last change and before the
// trees are rebuilt.
QString typeText(int type)
{
    return zlScriptText::quotedFixtureTypeName(type);
}

// The indices sorted ascending, each position once.
QVector<int> sortedOnce(QVector<int> list)
{
    zlScriptText::sortIndexList(list);
    // std::unique drops equal neighbours only, so the sort has to come first: 5, 2, 5 becomes 2,
    // 5, 5 and then 2, 5.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// A copy of a term about to be taken out, with its identity, to be put back for it.
zlThroughConnectionTerm* savedCopy(const zlThroughConnectionTerm& term)
{
    // A null result tells the caller to leave the term in the scene, since nothing could bring it
    // back.
    zlThroughConnectionTerm* copy = term.clone();
    if (copy)
        copy->identity.set(term.identity.value());
    return copy;
}

// The terms at the listed positions taken out, from the highest position down so that the lower
// ones stay valid; a copy and the position of each term taken out are kept, in ascending order.
// find gives the term at a position (null: none there), remove takes it out (false: it stays).
template <class Term, class Find, class Remove>
void takeOutListed(zlSavedTermSet& saved, const QVector<int>& listed, Find find, Remove remove)
{
    saved.clear();
    const QVector<int> positions = sortedOnce(listed);
    // Going upwards would miss terms: once position 2 is out, the term from position 5 stands at
    // 4.
    for (int k = positions.size() - 1; k >= 0; --k) {
        const int p = positions.at(k);
        Term* term = find(p);
        if (!term)
            continue;
        // The copy is made while the term is still in the scene. If the removal is refused the
        // copy is dropped, so the saved set holds exactly what left.
        zlThroughConnectionTerm* copy = savedCopy(*term);
        if (!copy || !remove(term, p)) {
            delete copy;
            continue;
        }
        // Prepending during the downward walk gives ascending order. Both lists grow together, so
        // entry k of one belongs to entry k of the other.
        saved.terms.prepend(copy);
        saved.positions.prepend(p);
    }
}

// The saved copies inserted back at their positions, ascending, each with the identity of the
// term it was taken from, and dropped.
void insertSaved(zlNetScene& target, zlSavedTermSet& saved)
{
    // The order matters. With 2 and 5 taken out of seven terms, five remain; inserting at 2 and
    // then at 5 restores both places, while 5 first and 2 second would leave the later term at 6.
    for (int k = 0; k < saved.terms.size(); ++k) {
        const zlThroughConnectionTerm& copy = *saved.terms.at(k);
        const int p = saved.positions.at(k);
        // Position p counts in the hole list for a hole and in the stage list for other terms, so
        // the identity is set in the list that received the copy. A refused copy is lost with the
        // clear below.
        if (target.insertFixture(copy, p))
            (copy.type == zlTermHole ? static_cast<zlThroughConnectionTerm*>(target.holes.at(p))
                                     : target.fixture(p))
                ->identity.set(copy.identity.value());
    }
    saved.clear();
}

} // namespace

// ---- one term ----

zlCommandDelFixture::zlCommandDelFixture(zlThroughConnectionTerm* term)
    : m_liveTerm(term ? term->identity.value() : 0), m_savedTerm(term ? savedCopy(*term) : nullptr)
{
    setText(QStringLiteral("Delete fixture"));
}

zlCommandDelFixture::~zlCommandDelFixture() = default;

// Turns the kept identity into a pointer that is valid now. Holes are searched in the hole list by
// identity alone, stage terms also by type. The identity is 0 while the term is deleted, which
// gives null here.
zlThroughConnectionTerm* zlCommandDelFixture::checkedLiveTerm() const
{
    const zlNetScene* target = scene();
    if (!target || !m_savedTerm || !m_liveTerm)
        return nullptr;
    if (m_savedTerm->type == zlTermHole) {
        const int h = liveHole(*target, m_liveTerm);
        return h >= 0 ? target->holes.at(h) : nullptr;
    }
    const int i = livePosition(*target, m_liveTerm, m_savedTerm->type);
    return i >= 0 ? target->fixture(i) : nullptr;
}

void zlCommandDelFixture::apply()
{
    if (!m_savedTerm)
        return;
    zlNetScene* target = scene();
    zlThroughConnectionTerm* live = checkedLiveTerm();
    const QString& sep = zlScriptSeparator;
    // Written before the removal because it reads the live term, whose current fields are
    // preferred. If the term has gone already, the saved copy supplies the record.
    journal(QStringLiteral("DeleteFixture(") + typeText(m_savedTerm->type) + sep +
            zlScriptText::writeConnectionTerm(sep, live ? live : m_savedTerm.get(), QStringLiteral("Fixture"),
                                              true) +
            QStringLiteral(");"));
    // Stays false unless the scene really gives up the term. The undo checks it, so a refused or
    // missed deletion does not lead to a second term being added.
    m_removed = false;
    if (!target)
        return;
    if (live) {
        if (m_savedTerm->type == zlTermHole) {
            m_removed = target->removeHole(static_cast<zlHoleTerm*>(live));
        } else {
            // That very term, also where an equal one stands before it.
            const int position = target->fixtureIndex(live);
            m_removed = position >= 0 && target->removeFixtureAt(position, false);
        }
        if (m_removed)
            m_liveTerm = 0;
    }
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE});
}

void zlCommandDelFixture::revert()
{
    zlNetScene* target = scene();
    if (!target || !m_savedTerm || !m_removed)
        return;
    // Cleared first, so that a second undo without a redo between adds nothing.
    m_removed = false;
    // The hole index is journaled as -1 for a term that does not sit in a hole.
    int h = -1;
    bool back = false;
    if (m_savedTerm->isInHole()) {
        h = static_cast<const zlFixtureTerm*>(m_savedTerm.get())->holeIndex;
        back = target->installFixtureInHole(*m_savedTerm, h);
    } else {
        back = target->addFixture(*m_savedTerm);
    }
    // The term returns at the end of its list and not at its old position, which is why the last
    // entry is the one that receives the identity.
    if (back) {
        zlThroughConnectionTerm* put = m_savedTerm->type == zlTermHole
                                           ? static_cast<zlThroughConnectionTerm*>(target->holes.last())
                                           : target->fixture(target->fixtureCount() - 1);
        // The term put back stands for the one taken, for the commands that kept it.
        put->identity.set(m_savedTerm->identity.value());
        // Makes the term known again as live, so that the next redo can find and delete it.
        m_liveTerm = put->identity.value();
    }
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE});
    if (back) {
        const QString& sep = zlScriptSeparator;
        journal(QStringLiteral("AddFixture(") + typeText(m_savedTerm->type) + sep + QString::number(h) + sep +
                zlScriptText::writeConnectionTerm(sep, m_savedTerm.get(), QStringLiteral("Fixture"), true) +
                QStringLiteral(");"));
    }
}

// ---- saved copies of the set deletions ----

zlSavedTermSet::~zlSavedTermSet()
{
    clear();
}

// The set owns its copies. qDeleteAll frees the objects but leaves their pointers in the list, so
// the list must be emptied right after it, and the positions with it to keep the pairs in step.
void zlSavedTermSet::clear()
{
    qDeleteAll(terms);
    terms.clear();
    positions.clear();
}

QString zlSavedTermSet::typeList() const
{
    return zlScriptText::writeTermTypeList(zlScriptSeparator, terms, QStringLiteral("FixtureTypes"));
}

QString zlSavedTermSet::termList(const QString& name, const QString& element) const
{
    return zlScriptText::writeTermList(zlScriptSeparator, terms, name, element);
}

QString zlSavedTermSet::indexList() const
{
    return zlScriptText::writeIntList(zlScriptSeparator, positions, QStringLiteral("Indices"), true);
}

// ---- a set of stage terms ----

zlCommandDelFixtureSet::zlCommandDelFixtureSet(const QVector<int>& positions) : m_indices(positions)
{
    zlScriptText::sortIndexList(m_indices);
    setText(QStringLiteral("Delete fixtures set"));
}

void zlCommandDelFixtureSet::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // The position is enough for removal here. The scene may refuse, and that term then stays in
    // the stage and out of the saved set.
    takeOutListed<zlThroughConnectionTerm>(
        m_saved, m_indices, [&](int p) { return target->fixture(p); },
        [&](zlThroughConnectionTerm*, int p) { return target->removeFixtureAt(p, false); });
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    const QString& sep = zlScriptSeparator;
    // Lists what was taken out, not what was asked for: if 3 and 40 were requested and the stage
    // has ten terms, 40 does not appear.
    journal(QStringLiteral("DeleteFixtureSet(") + m_saved.typeList() + sep + m_saved.indexList() + sep +
            m_saved.termList(QStringLiteral("Fixtures"), QStringLiteral("Fixture")) + QStringLiteral(");"));
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
}

void zlCommandDelFixtureSet::revert()
{
    zlNetScene* target = scene();
    const QString& sep = zlScriptSeparator;
    // Has to be written before the insertion, which empties the saved set that the statement is
    // built from.
    journal(QStringLiteral("AddFixtureSet(") + m_saved.typeList() + sep + m_saved.indexList() + sep +
            m_saved.termList(QStringLiteral("Fixtures"), QStringLiteral("Fixture")) + QStringLiteral(");"));
    if (!target) {
        m_saved.clear();
        return;
    }
    insertSaved(*target, m_saved);
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
}

// ---- a set of holes ----

zlCommandDelHolesSet::zlCommandDelHolesSet(const QVector<int>& holeIndices) : m_indices(holeIndices)
{
    zlScriptText::sortIndexList(m_indices);
    setText(QStringLiteral("Delete holes set"));
}

void zlCommandDelHolesSet::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // A hole that still holds a fixture stays, and has no copy to put back.
    takeOutListed<zlHoleTerm>(
        m_saved, m_indices, [&](int i) { return target->hole(i); },
        [&](zlHoleTerm* h, int) { return target->removeHole(h); });
    const QString& sep = zlScriptSeparator;
    // One type name serves the whole set, as the search yields nothing but holes.
    journal(QStringLiteral("DeleteHolesSet(") + typeText(zlTermHole) + sep + m_saved.indexList() + sep +
            m_saved.termList(QStringLiteral("Holes"), QStringLiteral("Hole")) + QStringLiteral(");"));
    rebuildTrees({zlTREE_HOLE});
}

void zlCommandDelHolesSet::revert()
{
    zlNetScene* target = scene();
    const QString& sep = zlScriptSeparator;
    journal(QStringLiteral("AddHolesSet(") + typeText(zlTermHole) + sep + m_saved.indexList() + sep +
            m_saved.termList(QStringLiteral("Holes"), QStringLiteral("Hole")) + QStringLiteral(");"));
    if (!target) {
        // Without a scene the copies cannot go anywhere and are dropped, so a further undo has
        // nothing to insert.
        m_saved.clear();
        return;
    }
    // Ascending: each hole goes back to its old index, and the insertion moves the hole indices
    // of the fixtures behind it up again.
    insertSaved(*target, m_saved);
    rebuildTrees({zlTREE_HOLE});
}

// ---- the fixtures of a set of holes ----

zlCommandClearHolesSet::zlCommandClearHolesSet(const QVector<int>& holeIndices) : m_indices(holeIndices)
{
    zlScriptText::sortIndexList(m_indices);
    setText(QStringLiteral("Clear holes set"));
}

// Orders by hole index, with a term that is no fixture counting as -1 and so coming first. The
// comparison is strict, as the sort requires: equal indices give false both ways.
bool zlCommandClearHolesSet::byHoleIndex(const zlThroughConnectionTerm* a, const zlThroughConnectionTerm* b)
{
    const auto* fa = dynamic_cast<const zlFixtureTerm*>(a);
    const auto* fb = dynamic_cast<const zlFixtureTerm*>(b);
    return (fa ? fa->holeIndex : -1) < (fb ? fb->holeIndex : -1);
}

void zlCommandClearHolesSet::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    m_saved.clear();
    const QVector<int> indices = sortedOnce(m_indices);
    for (int k = indices.size() - 1; k >= 0; --k) {
        const zlHoleTerm* h = target->hole(indices.at(k));
        if (!h || !h->perforationStructure)
            continue;
        // The place is looked up anew for each hole, because earlier removals shift the stage list
        // and its order need not follow the holes. A fixture that is not in the current stage
        // gives a negative position and is left alone.
        const int position = target->fixtureIndex(h->perforationStructure);
        if (position < 0)
            continue;
        zlThroughConnectionTerm* copy = savedCopy(*target->fixture(position));
        if (!copy || !target->removeFixtureAt(position, false)) {
            delete copy;
            continue;
        }
        m_saved.terms.append(copy);
    }
    // The holes were walked downwards and the copies appended, so fixtures of holes 3 and 8 arrive
    // as 8, 3. Sorting gives the journal and the undo ascending order.
    std::stable_sort(m_saved.terms.begin(), m_saved.terms.end(), byHoleIndex);
    const QString& sep = zlScriptSeparator;
    // The index list names the holes asked for, including empty ones, while types and fixtures
    // cover what was removed. The lists can therefore differ in length.
    journal(QStringLiteral("ClearHolesSet(") + m_saved.typeList() + sep +
            zlScriptText::writeIntList(sep, m_indices, QStringLiteral("Indices"), true) + sep +
            m_saved.termList(QStringLiteral("Fixtures"), QStringLiteral("Fixture")) + QStringLiteral(");"));
    rebuildTrees({zlTREE_HOLE});
}

void zlCommandClearHolesSet::revert()
{
    zlNetScene* target = scene();
    const QString& sep = zlScriptSeparator;
    journal(QStringLiteral("FillHolesSet(") + m_saved.typeList() + sep +
            zlScriptText::writeIntList(sep, m_indices, QStringLiteral("Indices"), true) + sep +
            m_saved.termList(QStringLiteral("Fixtures"), QStringLiteral("Fixture")) + QStringLiteral(");"));
    if (target)
        for (const zlThroughConnectionTerm* copy : qAsConst(m_saved.terms))
            if (const auto* fixture = dynamic_cast<const zlFixtureTerm*>(copy))
                if (target->installFixtureInHole(*fixture, fixture->holeIndex))
                    target->fixture(target->fixtureCount() - 1)->identity.set(fixture->identity.value());
    m_saved.clear();
    if (target)
        rebuildTrees({zlTREE_HOLE});
}

// ---- every fixture ----

zlCommandDelAllFixtures::zlCommandDelAllFixtures()
{
    setText(QStringLiteral("Delete all fixtures"));
}

zlCommandDelAllFixtures::~zlCommandDelAllFixtures()
{
    qDeleteAll(m_saved);
}

void zlCommandDelAllFixtures::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // The undo of this command keeps its copies, so the next redo has to free them before it
    // collects new ones.
    qDeleteAll(m_saved);
    m_saved.clear();
    // Counting down keeps the positions still to be visited unchanged when term i is removed.
    for (int i = target->fixtureCount() - 1; i >= 0; --i) {
        const zlThroughConnectionTerm* term = target->fixture(i);
        if (term->type == zlTermHole)
            continue;
        zlThroughConnectionTerm* copy = savedCopy(*term);
        if (!copy || !target->removeFixtureAt(i, false)) {
            delete copy;
            continue;
        }
        // Prepended, so that the undo adds the terms in their former stage order.
        m_saved.prepend(copy);
    }
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    redrawView();
    journal(QStringLiteral("DeleteAllFixtures();"));
}

void zlCommandDelAllFixtures::revert()
{
    zlNetScene* target = scene();
    const QString& sep = zlScriptSeparator;
    journal(
        QStringLiteral("RestoreAllFixtures(") +
        zlScriptText::writeTermTypeList2(sep, m_saved, QStringLiteral("FixtureTypes")) + sep +
        zlScriptText::writeTermList2(sep, m_saved, QStringLiteral("Fixtures"), QStringLiteral("Fixture")) +
        QStringLiteral(");"));
    if (!target)
        return;
    // The copies are appended in order and old positions are not kept. A term that stayed behind
    // during the redo thus ends up in front of them.
    for (const zlThroughConnectionTerm* copy : qAsConst(m_saved))
        putBack(*target, *copy);
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    redrawView();
}

// ---- one stage term changed ----

zlCommandModFixture::zlCommandModFixture(int position, const zlThroughConnectionTerm& edited)
    : m_fixtureIndex(position), m_newTerm(edited.clone())
{
    setText(QStringLiteral("Modify fixture unit ") + edited.name);
}

zlCommandModFixture::~zlCommandModFixture() = default;

void zlCommandModFixture::apply()
{
    zlNetScene* target = scene();
    if (!target || !m_newTerm)
        return;
    zlThroughConnectionTerm* item = target->fixture(m_fixtureIndex);
    // Reset before the lookup: a redo that finds no term leaves nothing for the undo to do.
    m_modified = 0;
    if (!item)
        return; // the position names no term any more
    // Taken again at each redo from whatever stands at the position now, so the undo returns to
    // the state just before this run.
    m_oldTerm.reset(item->clone());
    // The replacement deletes the old object, so the pointer must be renewed before the fields are
    // copied. A change of kind cannot be done by copying, since the class differs.
    if (item->type != m_newTerm->type)
        item = replaceKind(*target, m_fixtureIndex, m_newTerm->type);
    item->copyFrom(*m_newTerm);
    // Read after the replacement and the copy, so it is the identity of the term now in the slot.
    // The undo uses it instead of the position, which may shift.
    m_modified = item->identity.value();
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_FASTENER, zlTREE_HOLE, zlTREE_PROBE});
    const QString& sep = zlScriptSeparator;
    journal(QStringLiteral("ModifyFixture(") + QString::number(m_fixtureIndex) + sep +
            typeText(m_newTerm->type) + sep + termRecord(sep, m_newTerm.get()) + QStringLiteral(");"));
}

void zlCommandModFixture::revert()
{
    zlNetScene* target = scene();
    if (!target || !m_oldTerm || !m_modified)
        return;
    // The term the redo changed, where it stands now; nothing when it is gone.
    const int i = livePosition(*target, m_modified, m_newTerm->type);
    // Used up here even if the term is gone, so a repeated undo does nothing until a redo sets it
    // again.
    m_modified = 0;
    if (i < 0)
        return;
    zlThroughConnectionTerm* item = target->fixture(i);
    if (item->type != m_oldTerm->type)
        item = replaceKind(*target, i, m_oldTerm->type);
    item->copyFrom(*m_oldTerm);
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE});
    repaint();
    const QString& sep = zlScriptSeparator;
    // Gives the position where the term was found, which can differ from the one the redo was made
    // with.
    journal(QStringLiteral("RollbackFixture(") + QString::number(i) + sep + typeText(m_oldTerm->type) + sep +
            termRecord(sep, m_oldTerm.get()) + QStringLiteral(");"));
}

// ---- a set of terms changed ----

zlCommandModiFixtureSet::zlCommandModiFixtureSet(const QVector<int>& positions, int mask,
                                                 const zlDrillTerm& working)
    : m_indices(positions), m_kind(zlTermRivet), m_fieldMask(mask)
{
    zlScriptText::sortIndexList(m_indices);
    // A drill term carries the values for rivets, fasteners and drills alike, because it has the
    // per-part forces as well as the single one. The rivet kind stands for all three in this
    // command.
    m_workingFixture = working;
    setText(QStringLiteral("Modify fixture FFE set"));
}

zlCommandModiFixtureSet::zlCommandModiFixtureSet(const QVector<int>& positions, int mask,
                                                 const zlClampTerm& working)
    : m_indices(positions), m_kind(zlTermClamp), m_fieldMask(mask)
{
    zlScriptText::sortIndexList(m_indices);
    m_workingClamp = working;
    setText(QStringLiteral("Modify fixture clamp set"));
}

zlCommandModiFixtureSet::zlCommandModiFixtureSet(const QVector<int>& holeIndices, int mask,
                                                 const zlHoleTerm& working)
    : m_indices(holeIndices), m_kind(zlTermHole), m_fieldMask(mask)
{
    zlScriptText::sortIndexList(m_indices);
    m_workingHole = working;
    setText(QStringLiteral("Modify holes set"));
}

zlCommandModiFixtureSet::~zlCommandModiFixtureSet()
{
    qDeleteAll(m_saved);
}

// The kind decides what a position means: an index in the hole list for holes, a place in the
// current stage for the rest.
zlThroughConnectionTerm* zlCommandModiFixtureSet::addressed(const zlNetScene& target, int i) const
{
    return m_kind == zlTermHole ? target.hole(i) : target.fixture(i);
}

QString zlCommandModiFixtureSet::indexList() const
{
    return zlScriptText::writeIntList(zlScriptSeparator, m_savedIndices, QStringLiteral("Indices"), true);
}

void zlCommandModiFixtureSet::applyToFixture(zlNetScene& target, int i, const zlThroughConnectionTerm& saved)
{
    auto* fixture = dynamic_cast<zlFixtureTerm*>(target.fixture(i));
    if (!fixture)
        return;
    const int workingType = m_workingFixture.type;
    // The kind changes before the other fields, because it replaces the object and later writes
    // must reach the new one. It is limited to fixtures in a hole and to the three fixture kinds.
    if ((m_fieldMask & FIELD_TYPE) && fixture->isInHole() && fixture->type != workingType &&
        (workingType == zlTermRivet || workingType == zlTermFastener || workingType == zlTermDrill)) {
        // The values come from the saved copy, since the term in the slot is deleted during the
        // replacement.
        fixture = replaceFixtureKind(target, i, workingType, saved);
    }
    if (m_fieldMask & FIELD_DIAMETER)
        fixture->diameter = m_workingFixture.diameter;
    if (m_fieldMask & FIELD_FORCES) {
        if (auto* drill = dynamic_cast<zlDrillTerm*>(fixture)) {
            // Per-part values only where both terms have them.
            for (int j = 0; j < drill->partIndices.size() && j < drill->normalForces.size(); ++j) {
                // Forces are matched by part, not by place in the list. A drill with parts 4 and 7
                // and a working term with parts 7 and 9 change the force of part 7 from the
                // working term's first entry; part 4 keeps its own.
                const int o = m_workingFixture.partIndices.indexOf(drill->partIndices.at(j));
                if (o >= 0 && o < m_workingFixture.normalForces.size())
                    drill->normalForces[j] = m_workingFixture.normalForces.at(o);
            }
        } else if (m_workingFixture.partIndices.isEmpty()) {
            // A working term with per-part forces carries drill forces only.
            fixture->setNormalForce(m_workingFixture.forceN);
        }
    }
    for (const int flag : {int(FIELD_SHOW_FORCE), int(FIELD_SHOW_RESULT)})
        if (m_fieldMask & flag)
            fixture->fieldMask = (fixture->fieldMask & ~flag) | (m_workingFixture.fieldMask & flag);
}

void zlCommandModiFixtureSet::applyToClamp(zlThroughConnectionTerm* term) const
{
    auto* clamp = dynamic_cast<zlClampTerm*>(term);
    if (!clamp || !(m_fieldMask & FIELD_FORCES))
        return;
    // The working force's normal component goes along the clamp's own normal: the clamps of a
    // set keep their directions. A working clamp without a normal gives its vectors as they are.
    const zlV3d& n = m_workingClamp.normal;
    const float nn = n.dot(n);
    for (int j = 0; j < clamp->partIndices.size() && j < clamp->forces.size(); ++j) {
        const int o = m_workingClamp.partIndices.indexOf(clamp->partIndices.at(j));
        if (o < 0 || o >= m_workingClamp.forces.size())
            continue;
        const zlV3d& f = m_workingClamp.forces.at(o);
        // With n = (0, 0, 2) and f = (3, 0, 10) the factor is 20 / 4 = 5, so a clamp with normal
        // (2, 0, 0) gets (10, 0, 0). The sideways 3 is dropped. The test on nn avoids a division
        // by zero.
        clamp->forces[j] = nn > 0.0f ? clamp->normal * (f.dot(n) / nn) : f;
    }
}

void zlCommandModiFixtureSet::applyToHole(zlNetScene& target, zlHoleTerm* hole) const
{
    if (!hole)
        return;
    if (m_fieldMask & FIELD_NAME)
        hole->name = m_workingHole.name;
    if (m_fieldMask & FIELD_DIAMETER) {
        // The hole leaves the table with its old size and returns with the new one, so its size
        // does not change while it is listed there.
        target.removeHoleFromFastenerTable(hole);
        const float oldSize = hole->size;
        hole->size = m_workingHole.size;
        // Markers scale by the ratio of the sizes: from 4 to 6 they grow by 1.5. An old size of
        // zero has no ratio, so they stay as they are.
        if (oldSize != 0.0f)
            hole->scaleMarkers(hole->size / oldSize);
        target.addHoleToFastenerTable(hole);
    }
    if (m_fieldMask & FIELD_POSITIONS)
        copyHolePositions(*hole, m_workingHole);
    if (m_fieldMask & FIELD_HOLE_FLAGS) {
        const int flags = FIELD_NAME | FIELD_POSITIONS | zlFIELD_DIRECTION;
        // These three bits are taken over as a group, set or cleared as in the working hole; other
        // bits of the hole's mask are kept.
        hole->fieldMask = (hole->fieldMask & ~flags) | (m_workingHole.fieldMask & flags);
    }
}

void zlCommandModiFixtureSet::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    qDeleteAll(m_saved);
    m_saved.clear();
    m_savedIndices.clear();
    // All copies are taken before the first change. Positions without a term are left out of both
    // lists, which keeps copy k and index k together for the loop below and for the undo.
    for (int i : sortedOnce(m_indices)) {
        const zlThroughConnectionTerm* term = addressed(*target, i);
        zlThroughConnectionTerm* copy = term ? term->clone() : nullptr;
        if (!copy)
            continue;
        m_saved.append(copy);
        m_savedIndices.append(i);
    }
    // The term at the highest position chooses the branch for the whole set. Terms of another
    // class fail the cast in that branch and keep their values. An empty set gives -1 and changes
    // nothing.
    const int branch = m_saved.isEmpty() ? -1 : m_saved.last()->type;
    for (int k = 0; k < m_saved.size(); ++k) {
        const int i = m_savedIndices.at(k);
        switch (branch) {
        case zlTermRivet:
        case zlTermFastener:
        case zlTermDrill:
            // Indices of a hole set count in the hole list, so they must not be looked up among
            // the stage terms.
            if (m_kind != zlTermHole)
                applyToFixture(*target, i, *m_saved.at(k));
            break;
        case zlTermClamp:
            applyToClamp(addressed(*target, i));
            break;
        case zlTermHole:
            applyToHole(*target, dynamic_cast<zlHoleTerm*>(addressed(*target, i)));
            break;
        default: // probes and black-fix fasteners keep their values
            break;
        }
    }
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_FASTENER, zlTREE_HOLE, zlTREE_PROBE});
    const QString& sep = zlScriptSeparator;
    QString working;
    // The record is written from the working term that the constructor filled for this kind.
    if (m_kind == zlTermClamp)
        working = zlScriptText::writeClampTerm(sep, &m_workingClamp, QStringLiteral("Clamp"), true);
    else if (m_kind == zlTermHole)
        working = zlScriptText::writeHoleTerm(sep, &m_workingHole, QStringLiteral("Hole"), true);
    else
        working = zlScriptText::writeFixtureTerm(sep, &m_workingFixture, QStringLiteral("Fixture"), true);
    journal(modifyFixtureSetStatement(m_kind, m_fieldMask, working, m_savedIndices));
}

void zlCommandModiFixtureSet::revert()
{
    zlNetScene* target = scene();
    const QString& sep = zlScriptSeparator;
    // Built from the saved copies, so it must come before they are freed at the end.
    journal(QStringLiteral("RollbackFixtureSet(") + typeText(m_kind) + sep +
            zlScriptText::writeTermList(sep, m_saved, QStringLiteral("Fixtures"), QStringLiteral("Fixture")) +
            sep + indexList() + QStringLiteral(");"));
    if (target) {
        for (int k = 0; k < m_saved.size(); ++k) {
            const zlThroughConnectionTerm* old = m_saved.at(k);
            // Terms are found by position here, not by identity, so the undo relies on both lists
            // standing as the redo left them. Undoing later commands first provides that.
            const int i = m_savedIndices.at(k);
            const bool isHole = old->type == zlTermHole;
            zlThroughConnectionTerm* term = isHole ? target->hole(i) : target->fixture(i);
            if (!term)
                continue; // gone since the redo
            if (isHole) {
                auto* hole = static_cast<zlHoleTerm*>(term);
                // The saved size is compared with the current one before the copy overwrites it;
                // afterwards the ratio would be lost. Going back from 6 to 4 scales the markers by
                // 4 / 6.
                const float oldSize = static_cast<const zlHoleTerm*>(old)->size;
                target->removeHoleFromFastenerTable(hole);
                // The markers go back to the size they are restored to.
                if (hole->size != 0.0f && hole->size != oldSize)
                    hole->scaleMarkers(oldSize / hole->size);
            } else if (term->type != old->type) {
                // Gives an object of the old class without its values, which the copy below fills
                // in.
                term = replaceKind(*target, i, old->type);
            }
            term->copyFrom(*old);
            // Listed again after the copy, when the hole has its former size back.
            if (isHole)
                target->addHoleToFastenerTable(static_cast<zlHoleTerm*>(term));
        }
    }
    // The copies are freed even without a scene. The next redo takes new ones, and a second undo
    // in a row finds nothing to restore.
    qDeleteAll(m_saved);
    m_saved.clear();
    m_savedIndices.clear();
    if (!target)
        return;
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_FASTENER, zlTREE_HOLE, zlTREE_PROBE});
}

// The fastening library's Apply as one undoable command.
#include "script/library_commands.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "script/edit_commands.h"
#include "script/script_term_text.h"
#include "script/script_text.h"

#include <QPair>

using namespace zlCommandSupport;

namespace
{

// Entries are written with their length, installed fasteners without it, so a fastener keeps the
// length it has in the stage whatever the library entry says.
void putValues(zlFixtureTerm& term, const zlCommandApplyLibrary::Values& v, bool withLength)
{
    term.name = v.name;
    term.diameter = v.diameter;
    if (withLength)
        term.length = v.length;
    term.forceN = v.forceN;
    term.setForce(v.force);
    term.color = v.color;
}

// True when a fastener going from one side to the other changes in what a replay sets.
bool diameterOrForceChanges(const zlCommandApplyLibrary::Values& from,
                            const zlCommandApplyLibrary::Values& to)
{
    // A change in only the name, length or colour returns false and so adds no statement to the
    // journal.
    return from.diameter != to.diameter || from.forceN != to.forceN || from.force != to.force;
}

// The statements that repeat the changes of current-stage fasteners (position, values taken):
// one set modification of the diameter and the force along the normal per pair of values, over
// the positions that take it.
void journalFastenerSets(const QVector<QPair<int, const zlCommandApplyLibrary::Values*>>& changed)
{
    // The two lists run in parallel: positions[g] holds the fasteners that take the values of
    // groups[g]. The pointers lead into the command's own change list, which stays unmodified
    // while the statements are written.
    QVector<const zlCommandApplyLibrary::Values*> groups;
    QVector<QVector<int>> positions;
    for (const auto& change : changed) {
        int g = 0;
        // Only diameter and forceN form the key, so fasteners with different normals can share a
        // statement. For example, positions 3 and 9 taking diameter 5 and force 100, and position
        // 7 taking 6 and 100, give the groups {3, 9} and {7}.
        while (g < groups.size() && (groups.at(g)->diameter != change.second->diameter ||
                                     groups.at(g)->forceN != change.second->forceN))
            ++g;
        if (g == groups.size()) {
            groups.append(change.second);
            positions.append(QVector<int>());
        }
        positions[g].append(change.first);
    }
    const QString& sep = zlScriptSeparator;
    for (int g = 0; g < groups.size(); ++g) {
        zlDrillTerm working;
        // The set kind passed below is zlTermRivet, which stands for rivets, fasteners and drills
        // alike; the record itself carries the fastener type. Name and length come from the first
        // change of the group and lie outside the mask.
        working.type = zlTermFastener;
        working.name = groups.at(g)->name;
        working.diameter = groups.at(g)->diameter;
        working.length = groups.at(g)->length;
        working.forceN = groups.at(g)->forceN;
        journal(modifyFixtureSetStatement(
            zlTermRivet, zlCommandModiFixtureSet::FIELD_DIAMETER | zlCommandModiFixtureSet::FIELD_FORCES,
            zlScriptText::writeFixtureTerm(sep, &working, QStringLiteral("Fixture"), true), positions.at(g)));
    }
}

} // namespace

zlCommandApplyLibrary::zlCommandApplyLibrary(const QVector<EntryChange>& entries,
                                             const QVector<FastenerChange>& fasteners)
    : m_entries(entries), m_fasteners(fasteners)
{
    setText(QStringLiteral("Apply fastening library"));
}

zlCommandApplyLibrary::Values zlCommandApplyLibrary::valuesOf(const zlFixtureTerm& term)
{
    Values v;
    v.name = term.name;
    v.diameter = term.diameter;
    v.length = term.length;
    v.forceN = term.forceN;
    v.force = term.force();
    v.color = term.color;
    return v;
}

zlCommandApplyLibrary::Values zlCommandApplyLibrary::installedValues(const zlFixtureTerm& fastener,
                                                                     const Values& entry)
{
    // Starting from the fastener's own values keeps its length.
    Values v = valuesOf(fastener);
    v.name = entry.name;
    v.diameter = entry.diameter;
    v.forceN = entry.forceN;
    // The vector is rebuilt from this fastener's normal, not copied from the entry: a normal of
    // (0, 0, 1) and a forceN of 200 give (0, 0, 200).
    v.force = fastener.normal * entry.forceN;
    v.color = entry.color;
    return v;
}

// Redo and undo share this path and differ only in which side of each change is looked up and
// which is written. A change whose target no longer bears the expected name is skipped, and the
// others still go through.
void zlCommandApplyLibrary::apply(bool forward)
{
    zlNetScene* target = scene();
    if (!target)
        return;
    for (const EntryChange& change : qAsConst(m_entries)) {
        const Values& from = forward ? change.before : change.after;
        const Values& to = forward ? change.after : change.before;
        for (zlFixtureTerm* entry : qAsConst(target->fastenerLibrary.entries)) {
            if (entry->type != change.type || entry->name != from.name)
                continue;
            putValues(*entry, to, true);
            // The default fastener is known by name, so it has to follow a renamed fastener entry;
            // entries of other types leave it alone.
            if (from.name != to.name && change.type == zlTermFastener)
                target->renameDefaultFastener(from.name, to.name);
            break;
        }
    }
    // A journal replays on the current stage only: the changes there are journaled.
    QVector<QPair<int, const Values*>> journaled;
    for (const FastenerChange& change : qAsConst(m_fasteners)) {
        // value() gives null for a stage number outside the list, which the next test catches
        // before the position is compared.
        zlStage* stage = target->stages.value(change.stage);
        zlThroughConnectionTerm* term =
            stage && change.position < stage->termCount() ? stage->termAt(change.position) : nullptr;
        auto* fastener = dynamic_cast<zlFixtureTerm*>(term);
        const Values& from = forward ? change.before : change.after;
        const Values& to = forward ? change.after : change.before;
        // The cast alone is not enough, since rivets share the class zlFixtureTerm. The type and
        // the name the change started from must match too.
        if (!fastener || fastener->type != zlTermFastener || fastener->name != from.name)
            continue; // not the fastener the change was made for
        putValues(*fastener, to, false);
        // The stored pointer stays valid because it refers to a member of m_fasteners, not to a
        // local copy.
        if (change.stage == target->currentStage && diameterOrForceChanges(from, to))
            journaled.append({change.position, &to});
    }
    journalFastenerSets(journaled);
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_FASTENER});
    redrawView();
}

void zlCommandApplyLibrary::apply()
{
    apply(true);
}

void zlCommandApplyLibrary::revert()
{
    // Undo journals too: the old diameter and force are written as a new set modification, so a
    // replay goes through the same sequence of steps.
    apply(false);
}

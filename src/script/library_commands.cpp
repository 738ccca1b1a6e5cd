// The fastening library's Apply as one undoable command.
#include "script/library_commands.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "script/command_support.h"

using namespace zlCommandSupport;

namespace
{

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
    Values v = valuesOf(fastener);
    v.name = entry.name;
    v.diameter = entry.diameter;
    v.forceN = entry.forceN;
    v.force = fastener.normal * entry.forceN;
    v.color = entry.color;
    return v;
}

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
            if (from.name != to.name && change.type == zlTermFastener)
                target->renameDefaultFastener(from.name, to.name);
            break;
        }
    }
    for (const FastenerChange& change : qAsConst(m_fasteners)) {
        zlStage* stage = target->stages.value(change.stage);
        zlThroughConnectionTerm* term =
            stage && change.position < stage->termCount() ? stage->termAt(change.position) : nullptr;
        auto* fastener = dynamic_cast<zlFixtureTerm*>(term);
        const Values& from = forward ? change.before : change.after;
        if (!fastener || fastener->type != zlTermFastener || fastener->name != from.name)
            continue; // not the fastener the change was made for
        putValues(*fastener, forward ? change.after : change.before, false);
    }
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_FASTENER});
    redrawView();
}

void zlCommandApplyLibrary::redo()
{
    apply(true);
}

void zlCommandApplyLibrary::undo()
{
    apply(false);
}

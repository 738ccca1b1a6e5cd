// Picks in the 3D view: highlighting under the mouse, selecting holes and fixtures singly or by
// identity, installing fixtures into holes, placing clamps and probes on the geometry, the edit
// dialogs of holes and fixtures, the point read-out and the force histogram of a fastener. Every
// change is one undoable command on the window's stack.
#include "mainwindow/win_main.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "mainwindow/tool_bar.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "script/add_commands.h"
#include "script/edit_commands.h"
#include "view3d/gl_widget.h"

#include <QColor>
#include <QUndoCommand>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace
{

// Whether a term of the type belongs to the group of a group selection mode.
bool inSelectionGroup(int type, int mode)
{
    // A mode outside the three fixture groups, such as single or hole selection, matches no type,
    // so callers can pass whatever mode the scene is in.
    switch (mode) {
    case zlSELECTION_FFE_GROUP:
        return type == zlTermRivet || type == zlTermFastener || type == zlTermDrill;
    case zlSELECTION_PROBE_GROUP:
        return type == zlTermProbe;
    case zlSELECTION_CLAMP_GROUP:
        return type == zlTermClamp;
    default:
        return false;
    }
}

// A pick id split into a hole index and a fixture index of the current stage; each is -1 when
// the id names no such thing.
struct zlPick {
    int hole = -1;
    int fixture = -1;
};

// Holes and fixtures share one number range, divided at fixturePickBase(). With a base of 1000 and
// 3 fixtures, 1002 gives fixture 2, while 1003 and -1 give neither. At most one of the two fields
// is ever set, and a set one is a valid index at the time of the call.
zlPick splitPick(const zlNetScene& s, int n)
{
    zlPick p;
    const int base = s.fixturePickBase();
    if (n >= base) {
        if (n - base < s.fixtureCount())
            p.fixture = n - base;
    } else if (n >= 0 && n < s.holes.size()) {
        p.hole = n;
    }
    return p;
}

bool isSelectTool(int tool)
{
    return tool == zlTOOL_SELECT_SINGLE || tool == zlTOOL_UNSELECT_SINGLE ||
           tool == zlTOOL_SELECT_IDENTICAL || tool == zlTOOL_UNSELECT_IDENTICAL;
}

// The selection command of a selection tool over the picked index; the identical tools take the
// list that `identical` makes of it.
QUndoCommand* selectionCommand(int tool, int mode, int picked,
                               const std::function<void(QVector<int>&)>& identical)
{
    // The picked index goes in first, so the single tools need nothing more and the identical
    // tools extend the same list. The callback runs before this function returns, which is why
    // callers may capture their locals by reference.
    QVector<int> list{picked};
    if (tool == zlTOOL_SELECT_IDENTICAL || tool == zlTOOL_UNSELECT_IDENTICAL)
        identical(list);
    return new zlCommandSelectSet(list, mode,
                                  tool == zlTOOL_SELECT_SINGLE || tool == zlTOOL_SELECT_IDENTICAL);
}

// The tools under which a click on a member of the selected group opens the set dialog instead of
// changing the selection.
bool editsGroupByTool(int tool)
{
    return tool == zlTOOL_NONE || tool == zlTOOL_FINISH_GROUP;
}

} // namespace

void zlWinMain::onHighlightHole(int n)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    // Both loops rewrite the flag of every hole and fixture, so an id that names nothing clears
    // all highlighting left by the previous call.
    const zlPick pick = splitPick(*s, n);
    for (int i = 0; i < s->holes.size(); ++i)
        s->holes.at(i)->highlighted = i == pick.hole;
    for (int i = 0; i < s->fixtureCount(); ++i)
        s->fixture(i)->highlighted = i == pick.fixture;

    const int mode = s->selectionMode;
    if (pick.fixture >= 0) {
        const zlThroughConnectionTerm* hovered = s->fixture(pick.fixture);
        // The highlight spreads only from a fixture that is itself selected and of the mode's
        // group; over any other fixture just that one stays lit.
        if (hovered->selected && inSelectionGroup(hovered->type, mode)) {
            for (int i = 0; i < s->fixtureCount(); ++i) {
                zlThroughConnectionTerm* t = s->fixture(i);
                if (t->selected && inSelectionGroup(t->type, mode))
                    t->highlighted = true;
            }
        }
    } else if (pick.hole >= 0 && mode == zlSELECTION_HOLE_GROUP && s->holes.at(pick.hole)->selected) {
        for (zlHoleTerm* h : s->holes)
            if (h->selected)
                h->highlighted = true;
    }
}

// The selection mode decides first what a click may hit, then the checked tool decides what
// happens to it. Each group mode returns from its own block, so the code after them serves single
// selection alone.
void zlWinMain::onSelectHole(int n)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    const zlPick pick = splitPick(*s, n);
    const int tool = m_mainToolBar->checkedToolIndex();
    // A kind of 0 or more means a fixture tool is checked; a negative one leaves the click to
    // selecting or editing.
    const int kind = zlToolBar::fixtureKind(tool);
    const int mode = s->selectionMode;

    if (mode == zlSELECTION_HOLE_GROUP) {
        if (pick.hole < 0)
            return;
        if (isSelectTool(tool)) {
            // The hole stands twice in the list of the identical tools.
            m_undoStack->push(selectionCommand(
                tool, mode, pick.hole, [&](QVector<int>& list) { s->holesOfSameDiameter(pick.hole, list); }));
        } else if (kind >= 0) {
            int libraryIndex = -1;
            if (!selectFixtureForHoles(libraryIndex, kind))
                return;
            // An index outside the library, such as the -1 for default fasteners, leaves this null
            // and the command is given a null pointer. A clone is deleted at the end of this
            // block, so the command may use the pointer only until push returns.
            std::unique_ptr<zlThroughConnectionTerm> entry;
            if (libraryIndex >= 0 && libraryIndex < s->fastenerLibrary.entries.size())
                entry.reset(s->fastenerLibrary.entry(libraryIndex)->clone());
            m_undoStack->push(new zlCommandAddFFEToSelected(entry.get()));
        } else if (editsGroupByTool(tool)) {
            const QList<zlHoleTerm*> selected = s->selectedHoles();
            // A click on a hole outside the selection opens nothing, so the dialog cannot change a
            // set the user did not point at.
            if (selected.contains(s->holes.at(pick.hole)))
                editTermsOfSet(QList<zlThroughConnectionTerm*>(selected.begin(), selected.end()));
        }
        return;
    }

    if (mode == zlSELECTION_FFE_GROUP || mode == zlSELECTION_PROBE_GROUP || mode == zlSELECTION_CLAMP_GROUP) {
        if (pick.fixture < 0)
            return;
        zlThroughConnectionTerm* q = s->fixture(pick.fixture);
        // Fixture positions run over all types, so a click on a clamp in the probe mode, for
        // instance, has to be dropped here.
        if (!inSelectionGroup(q->type, mode))
            return;
        if (isSelectTool(tool)) {
            m_undoStack->push(selectionCommand(tool, mode, pick.fixture, [&](QVector<int>& list) {
                s->selectIdenticalFixtures(pick.fixture, list);
            }));
        } else if (editsGroupByTool(tool)) {
            const QList<zlThroughConnectionTerm*> selected = s->selectedFixtures(mode);
            if (selected.contains(q))
                editTermsOfSet(selected);
        }
        return;
    }

    if (mode != zlSELECTION_SINGLE)
        return;
    if (pick.hole >= 0) {
        zlHoleTerm* hole = s->holes.at(pick.hole);
        if (hole->perforationStructure)
            return;
        // The window's edit by pick id does the rest for an empty hole with no placing tool.
        if (kind < 0) {
            editFixtureOfHole(pick.hole);
            return;
        }
        int libraryIndex = -1;
        // The dialog call must come first because it fills libraryIndex. Unlike the hole group
        // above, a single hole needs a real library entry, so -1 stops here.
        if (!selectFixtureForHoles2(pick.hole, libraryIndex, kind) || libraryIndex < 0 ||
            libraryIndex >= s->fastenerLibrary.entries.size())
            return;
        const zlFixtureTerm* entry = s->fastenerLibrary.entry(libraryIndex);
        std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(entry->type));
        if (!term)
            return;
        term->copyFrom(*entry);
        // The new term gets the position after the last one: with 5 fixtures at 0 to 4 it becomes
        // 5.
        term->index = s->fixtureCount();
        m_undoStack->push(new zlCommandAddFFE(*term, pick.hole, libraryIndex));
        return;
    }

    if (pick.fixture < 0 || kind >= 0 || tool == zlTOOL_POINT_EXPLORE)
        return;
    zlThroughConnectionTerm* q = s->fixture(pick.fixture);
    // The range test must precede the lookup, since the type indexes typeVisible. Fixtures of a
    // hidden type cannot be edited by a click.
    if (q->type < 0 || q->type >= zlGlScene::typeCount || !s->typeVisible[q->type])
        return;
    // The dialog works on a clone, so the scene's fixture stays as it was until a command is
    // pushed, and a cancelled dialog leaves no trace on the undo stack.
    const std::unique_ptr<zlThroughConnectionTerm> edited(q->clone());
    if (!edited)
        return;
    const int result = editTermDialog(edited.get());
    // Result 1 deletes the fixture and 2 applies the edited clone; any other result drops the
    // clone.
    if (result == 1) {
        m_undoStack->push(new zlCommandDelFixture(q));
        return;
    }
    if (result != 2)
        return;
    if (edited->type != q->type) {
        if (edited->type == zlTermDrill) {
            zlCurrentHost()->message(
                zlMESSAGE_INFO, QStringLiteral("NOTIFICATION:"),
                QStringLiteral("Rivet or fastener can't be transformed into a drill\r\n"));
            return;
        }
        // A change of type marks the name: "A7" becomes "Reset_A7".
        edited->name = QStringLiteral("Reset_") + edited->name;
    }
    m_undoStack->push(new zlCommandModFixture(pick.fixture, *edited));
}

void zlWinMain::onSelectFast(int n)
{
    zlNetScene* s = scene();
    if (!s || m_mainToolBar->checkedToolIndex() == zlTOOL_POINT_EXPLORE)
        return;
    const zlPick pick = splitPick(*s, n);
    if (pick.fixture < 0)
        return;
    // The cast gives null for a term that is not a zlFixtureTerm, and the type test then leaves
    // out rivets and drills.
    const auto* fastener = dynamic_cast<const zlFixtureTerm*>(s->fixture(pick.fixture));
    if (!fastener || fastener->type != zlTermFastener)
        return;
    QColor colour = QColor::fromRgba(fastener->color);
    // The histogram is drawn in the fastener's colour made fully opaque, whatever alpha the
    // fastener has.
    colour.setAlpha(255);
    showHoleForceHistogram(fastener->holeIndex, pick.fixture, colour);
}

void zlWinMain::onClickGeo(zlV3d& point, zlV3d& ray)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    // The tool comes from the scene here, whereas onSelectHole asks the tool bar.
    const int tool = s->toolMode;
    const bool places = tool == zlTOOL_ADD_CLAMP || tool == zlTOOL_ADD_PROBE;
    if (places) {
        int32_t picked = -1;
        // With a placing tool, a click on an existing fixture is handled as a pick of it. A hole's
        // id lies below the base and falls through to placing on the geometry.
        if (s->pickFixture(point, ray, picked) && picked >= s->fixturePickBase()) {
            onSelectHole(picked);
            return;
        }
    }
    if (!places && tool != zlTOOL_POINT_EXPLORE)
        return;

    zlV3d hit;
    zlV3d normal;
    int32_t part = -1;
    // A miss in the read-out empties the label's text, so no value of an earlier click remains; a
    // miss with a placing tool changes nothing.
    if (!s->pickModelPoint(point, ray, hit, part, &normal)) {
        if (tool == zlTOOL_POINT_EXPLORE) {
            s->pickInfoText.clear();
            s->updatePickLabel();
        }
        return;
    }

    if (places) {
        const zlCalcNet* net = s->netSet ? s->netSet->activeNet() : nullptr;
        const int node = net ? net->nearestNode(hit, part) : -1;
        // Without a net node on the hit part there is nothing to fix the clamp or probe to.
        if (node < 0)
            return;
        // The node number counts only within its net, so the net's index goes with it.
        m_undoStack->push(new zlCommandAddClampProbe(tool == zlTOOL_ADD_CLAMP ? zlTermClamp : zlTermProbe,
                                                     net->index, node, normal));
        return;
    }

    const zlWaitCursorScope wait;
    // The part indexes partItems below, so a negative one must not get that far.
    if (part < 0)
        return;
    const int kind = s->resultKind;
    // This text stays when the part or result kind is out of range or gapAtPoint finds no value.
    QString text = QStringLiteral("Cannot measure");
    // The force and distance displays have no value at a point.
    if (part < zlGlScene::maxParts && kind >= 0 && kind < zlResultLabelNameCount) {
        // The keys of the hit part's entry are the partner parts against which the gap is
        // measured.
        const std::vector<int32_t>& keys = s->partItems[part].keys;
        const QVector<int> partners(keys.begin(), keys.end());
        float value = 0.0f;
        // The value has six decimals, so 0.1234567 reads as the kind's name, "=0.123457" and the
        // unit.
        if (s->gapAtPoint(part, partners, hit, kind, value, -1))
            text = zlResultLabelName(kind) + QLatin1Char('=') + QString::number(value, 'f', 6) +
                   QLatin1Char(' ') + zlResultUnit(kind);
    }
    // The point is stored even when nothing could be measured, so the failure text also belongs to
    // the place clicked.
    s->pickInfoText = text;
    s->readOutPoint = hit;
    s->readOutHasPoint = true;
    s->updatePickLabel();
}

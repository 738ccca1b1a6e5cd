// Fixture editing from the main window: the edit dialog of a term or of a set of terms, its
// result turned into one undoable command, and the choice of the library fixture that goes into
// holes (the fastening picker or the holes' default fasteners).
#include "mainwindow/win_main.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/clamp_dialog.h"
#include "dialogs/default_fasteners_dialog.h"
#include "dialogs/fastening_dialog.h"
#include "dialogs/fixture_dialog_support.h"
#include "dialogs/fixture_select_dialog.h"
#include "dialogs/hole_dialog.h"
#include "dialogs/probe_dialog.h"
#include "foundation/host.h"
#include "foundation/shown_text.h"
#include "mainwindow/tool_bar.h"
#include "scene/net_scene.h"
#include "script/edit_commands.h"
#include "view3d/gl_widget.h"

#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace
{

// Runs the set dialog on the terms; its result code, and its changed-field mask and working term
// copied out before it goes.
template <class Dialog, class Working>
int runSetDialog(const QVector<zlThroughConnectionTerm*>& set, QWidget* parent, int& mask, Working& working)
{
    // The dialog lives only on this stack frame, so the mask and the edited term have to be copied
    // out before the return destroys it; the callers build their command from these copies.
    Dialog dialog(set, parent);
    const int result = dialog.exec();
    mask = dialog.fieldMaskChanged;
    working = dialog.termModified;
    return result;
}

// The command of a set of current-stage fixtures for a dialog result; null for no decision.
template <class Working>
QUndoCommand* fixtureSetCommand(int result, const QVector<int>& positions, int mask, const Working& working)
{
    // Remove needs only the positions, while Apply also carries the mask that tells the command
    // which fields of the working term to write. Null for other results lets editTermsOfSet skip
    // the push.
    if (result == zlFixtureDialogRemove)
        return new zlCommandDelFixtureSet(positions);
    if (result == zlFixtureDialogApply)
        return new zlCommandModiFixtureSet(positions, mask, working);
    return nullptr;
}

} // namespace

// Handles a pick in the view, where one number covers both holes and fixtures: values below
// fixturePickBase() are hole indices, the rest are fixture indices shifted by that base. With a
// base of 100, n = 42 is hole 42 and n = 103 is fixture 3. A negative n matches neither, so it
// only clears the highlights and repaints.
void zlWinMain::editFixtureOfHole(int n)
{
    zlNetScene* s = scene();
    if (!s || s->selectionMode != zlSELECTION_SINGLE)
        return;
    const int base = s->fixturePickBase();
    const int h = n < base ? n : -1;
    const int f = n < base ? -1 : n - base;
    const int tool = m_mainToolBar ? m_mainToolBar->checkedToolIndex() : zlTOOL_NONE;
    const int kind = zlToolBar::fixtureKind(tool);

    // Highlights are cleared before either branch, so a pick never leaves an earlier one lit.
    for (int i = 0; i < s->fixtureCount(); ++i)
        s->fixture(i)->highlighted = false;

    if (h >= 0 && h < s->holes.size()) {
        zlHoleTerm* target = s->hole(h);
        // An occupied hole only gets its content highlighted; the hole dialog opens just for an
        // empty one, and only while the checked tool has fixture kind -1, is not the point
        // explorer, and holes are visible.
        if (target->perforationStructure)
            target->perforationStructure->highlighted = true;
        else if (kind == -1 && tool != zlTOOL_POINT_EXPLORE && s->typeVisible[zlTermHole]) {
            // The dialog edits a clone, so the scene's hole changes only when the pushed command
            // runs and undo still has the old state to return to.
            std::unique_ptr<zlHoleTerm> edited(static_cast<zlHoleTerm*>(target->clone()));
            int mask = 0;
            const int result = editHole(edited.get(), mask);
            if (result == zlFixtureDialogRemove)
                m_undoStack->push(new zlCommandDelFixture(target));
            else if (result == zlFixtureDialogApply && mask != 0)
                m_undoStack->push(new zlCommandModiFixtureSet(QVector<int>{h}, mask, *edited));
        }
        m_view->update();
        return;
    }

    zlThroughConnectionTerm* live = f >= 0 ? s->fixture(f) : nullptr;
    // The range check on type must stay ahead of typeVisible[live->type], which it protects from
    // an index outside the known term types.
    if (live && kind == -1 && tool != zlTOOL_POINT_EXPLORE && live->type >= 0 && live->type <= zlTermHole &&
        s->typeVisible[live->type]) {
        std::unique_ptr<zlThroughConnectionTerm> edited(live->clone());
        const int result = editTermDialog(edited.get());
        if (result == zlFixtureDialogRemove)
            m_undoStack->push(new zlCommandDelFixture(live));
        else if (result == zlFixtureDialogApply)
            m_undoStack->push(new zlCommandModFixture(f, *edited));
    }
    m_view->update();
}

// Edits the given term in place, so callers that want undo pass a clone, as editFixtureOfHole
// does. The result is the dialog's code, with zlFixtureDialogClosed for a null term or a kind that
// has no dialog, which callers treat as no decision.
int zlWinMain::editTermDialog(zlThroughConnectionTerm* term)
{
    if (!term)
        return zlFixtureDialogClosed;
    std::unique_ptr<QDialog> dialog;
    if (term->isInHole())
        dialog = std::make_unique<zlWinDialogFFEUpdate>(static_cast<zlFixtureTerm*>(term), this);
    else if (term->type == zlTermClamp)
        dialog = std::make_unique<zlWinDialogClampUpdate>(static_cast<zlClampTerm*>(term), this);
    else if (term->type == zlTermProbe)
        dialog = std::make_unique<zlWinDialogProbeUpdate>(term, this);
    else
        return zlFixtureDialogClosed;
    return dialog->exec();
}

// Without a scene or a hole the mask is left untouched, so the caller has to initialize it, as
// editFixtureOfHole does with 0.
int zlWinMain::editHole(zlHoleTerm* hole, int& mask)
{
    if (!scene() || !hole)
        return -1;
    zlWinDialogHoleUpdate dialog(hole, this);
    const int result = dialog.exec();
    mask = dialog.fieldMaskChanged;
    return result;
}

// Edits several terms through one dialog and turns the answer into a single command, so one undo
// step reverts the whole set. The type of the first term picks the dialog and the casts for all of
// them, so a set must not mix holes or clamps with other kinds.
void zlWinMain::editTermsOfSet(const QList<zlThroughConnectionTerm*>& terms)
{
    zlNetScene* s = scene();
    if (!s || terms.isEmpty())
        return;
    const int type = terms.first()->type;
    const QVector<zlThroughConnectionTerm*> set = terms.toVector();
    int mask = 0;
    QUndoCommand* command = nullptr;
    if (type == zlTermHole) {
        QList<zlHoleTerm*> holeList;
        for (zlThroughConnectionTerm* t : terms)
            holeList.append(static_cast<zlHoleTerm*>(t));
        // Commands address terms by position rather than by pointer, so the indices are looked up
        // here and handed to whichever command the dialog result selects.
        QList<int> positions;
        s->holeIndices(holeList, positions);
        const QVector<int> indices = positions.toVector();
        zlHoleTerm working;
        const int result = runSetDialog<zlWinDialogHoleUpdate>(set, this, mask, working);
        if (result == zlFixtureDialogRemove)
            command = new zlCommandDelHolesSet(indices);
        else if (result == zlFixtureDialogApply)
            command = new zlCommandModiFixtureSet(indices, mask, working);
        else if (result == zlFixtureDialogClearHole)
            command = new zlCommandClearHolesSet(indices);
    } else {
        QList<int> positions;
        s->fixtureIndices(terms, positions);
        const QVector<int> indices = positions.toVector();
        if (type == zlTermClamp) {
            zlClampTerm working;
            const int result = runSetDialog<zlWinDialogClampUpdate>(set, this, mask, working);
            command = fixtureSetCommand(result, indices, mask, working);
        } else if (terms.first()->isInHole() || type == zlTermProbe) {
            zlDrillTerm working;
            const int result = type == zlTermProbe
                                   ? runSetDialog<zlWinDialogProbeUpdate>(set, this, mask, working)
                                   : runSetDialog<zlWinDialogFFEUpdate>(set, this, mask, working);
            command = fixtureSetCommand(result, indices, mask, working);
        }
    }
    // The undo stack takes ownership of the command and runs it at once. A dialog closed without a
    // decision leaves the pointer null, and nothing is pushed.
    if (command)
        m_undoStack->push(command);
}

// Chooses one library fixture for all selected holes. The picker gets the smallest selected
// diameter: holes of 6 and 4.8 give 4.8, and no selection leaves noHole.
bool zlWinMain::selectFixtureForHoles(int& libIndex, int kind)
{
    zlNetScene* s = scene();
    if (!s)
        return false;
    QVector<int> selected;
    float smallest = zlWinDialogFixtureSelect::noHole;
    for (int h = 0; h < s->holes.size(); ++h) {
        const zlHoleTerm* hole = s->hole(h);
        if (!hole->selected)
            continue;
        selected.append(h);
        smallest = std::min(smallest, hole->size);
    }
    // Fasteners skip the picker because they come from the default table by diameter. Here -1
    // together with true means that no single library entry applies to all holes, unlike the -1
    // with false after a picker without a choice.
    if (kind == zlTermFastener) {
        if (!selected.isEmpty())
            ensureDefaultFasteners(selected, selected.size(), false);
        libIndex = -1;
        return true;
    }
    zlWinDialogFixtureSelect picker(smallest, &s->fastenerLibrary, kind, this);
    if (picker.exec() != 1)
        return false;
    libIndex = picker.chosenIndex;
    return libIndex != -1;
}

// The single-hole form: a negative hole passes noHole as the diameter. For fasteners it resolves
// the actual library index, so here true always comes with an index other than -1.
bool zlWinMain::selectFixtureForHoles2(int hole, int& libIndex, int kind)
{
    zlNetScene* s = scene();
    if (!s)
        return false;
    const zlHoleTerm* target = hole >= 0 ? s->hole(hole) : nullptr;
    const float diameter = target ? target->size : zlWinDialogFixtureSelect::noHole;
    if (kind == zlTermFastener) {
        // The answer is not needed, because the lookup below runs again after any dialog and
        // decides by what the table then holds.
        ensureDefaultFasteners(QVector<int>{hole}, 1, false);
        const int entry = s->findDefaultFastenerByDiameter(diameter);
        const QString name = s->defaultFastenerName(entry);
        libIndex = entry < 0 ? -1 : s->fastenerLibrary.indexOf(name);
        // The tool installs nothing then: say why.
        const QString d = QString::number(double(diameter), 'g', 6);
        // Two failures get different texts: the table has no fastener for this diameter, or it
        // names one that the library lacks.
        if (entry < 0 || name.isEmpty())
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Fastener"),
                                     QStringLiteral("No default fastener is set for holes of diameter ") + d +
                                         QStringLiteral(" mm."));
        else if (libIndex == -1)
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Fastener"),
                                     QStringLiteral("The default fastener ") + zlQuotedName(name) +
                                         QStringLiteral(" of holes of diameter ") + d +
                                         QStringLiteral(" mm is not in the fastening library."));
        return libIndex != -1;
    }
    zlWinDialogFixtureSelect picker(diameter, &s->fastenerLibrary, kind, this);
    if (picker.exec() == 0)
        return false;
    libIndex = picker.chosenIndex;
    return libIndex != -1;
}

// Checks that default fasteners are set and opens their dialog when they are not. With ask the
// scene's whole table is checked and the hole list is ignored; without it only the first count
// entries of holes are. An empty list counts as covered.
bool zlWinMain::ensureDefaultFasteners(const QVector<int>& holes, int count, bool ask)
{
    zlNetScene* s = scene();
    if (!s)
        return false;
    bool covered = false;
    if (ask) {
        covered = s->checkDefaultFastenerTable();
    } else {
        covered = true;
        // A count beyond the list is cut to its length, so 5 with 3 holes checks 3; the loop also
        // stops at the first hole without a default.
        const int listed = std::min(count, holes.size());
        for (int i = 0; i < listed && covered; ++i) {
            const int h = holes.at(i);
            // An index that is no hole ends the check with false and without a dialog, which is
            // how a negative hole from selectFixtureForHoles2 comes back.
            if (h < 0 || h >= s->holes.size())
                return false;
            const int entry = s->findDefaultFastenerByDiameter(s->hole(h)->size);
            covered = entry >= 0 && !s->defaultFastenerName(entry).isEmpty();
        }
    }
    if (covered)
        return true;
    zlWinDialogDefaultFasteners dialog(this);
    // After the dialog the whole table has to pass, even when only some holes were listed, so a
    // gap elsewhere in it still gives false.
    return dialog.exec() == 0 && s->checkDefaultFastenerTable();
}

// True says only that the dialog was shown; its result is dropped, so callers cannot tell from it
// whether anything was assigned.
bool zlWinMain::assignDefaultFasteners()
{
    if (!interactive() || !scene())
        return false;
    zlWinDialogDefaultFasteners dialog(this);
    dialog.exec();
    return true;
}

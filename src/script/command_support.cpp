// The shared tail and checks of the undoable fixture commands.
#include "script/command_support.h"

#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "script/script_term_text.h"
#include "script/script_text.h"
#include "view3d/gl_widget.h"

#include <QSet>

namespace zlCommandSupport
{

// Gives the undoable commands one way to reach the open scene, the journal, the window and the 3D
// view, all looked up afresh at the call through the script manager or the host. The other half
// works on terms: it finds them by identity, swaps one for a term of another kind, and takes them
// out or puts them back. The term functions neither relink holes and fixtures nor rebuild trees,
// so the calling command does that once after its last change.
zlNetScene* scene()
{
    const zlScriptManagerBase* manager = zlCurrentScriptManager();
    return manager ? manager->scene() : nullptr;
}

void journal(const QString& statement)
{
    const zlScriptManagerBase* manager = zlCurrentScriptManager();
    // A failed line stops the journal, so the box shows once.
    if (manager && manager->journal() &&
        manager->journal()->appendLine(statement) == zlScriptJournal::CANNOT_WRITE)
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Error writing script log"),
                                 QStringLiteral("Cannot write string in log"));
}

void repaint()
{
    zlCurrentHost()->repaint();
}

void redrawView()
{
    const zlScriptManagerBase* manager = zlCurrentScriptManager();
    if (manager && manager->view())
        manager->view()->repaintView();
}

void rebuildTrees(std::initializer_list<zlTreeKind> kinds)
{
    for (zlTreeKind kind : kinds)
        zlCurrentHost()->rebuildTree(kind);
}

QString quoted(const QString& text)
{
    return zlScriptText::quoteText(text);
}

// The type code picks the writer and the cast confirms the class. Where the two disagree, the
// break leads to the general ConnectionTerm record, so a term that is not null always gives a
// record.
QString termRecord(const QString& sep, const zlThroughConnectionTerm* term)
{
    if (!term)
        return QString();
    switch (term->type) {
    case zlTermClamp:
        if (const auto* clamp = dynamic_cast<const zlClampTerm*>(term))
            return zlScriptText::writeClampTerm(sep, clamp, QStringLiteral("Clamp"), true);
        break;
    case zlTermProbe:
        if (const auto* probe = dynamic_cast<const zlProbeTerm*>(term))
            return zlScriptText::writeProbeTerm(sep, probe, QStringLiteral("Probe"), true);
        break;
    case zlTermHole:
        if (const auto* hole = dynamic_cast<const zlHoleTerm*>(term))
            return zlScriptText::writeHoleTerm(sep, hole, QStringLiteral("Hole"), true);
        break;
    case zlTermRivet:
    case zlTermFastener:
    case zlTermDrill:
        if (const auto* fixture = dynamic_cast<const zlFixtureTerm*>(term))
            return zlScriptText::writeFixtureTerm(sep, fixture, QStringLiteral("Fixture"), true);
        break;
    default:
        break;
    }
    return zlScriptText::writeConnectionTerm(sep, term, QStringLiteral("ConnectionTerm"), true);
}

// The working text goes into the statement as it is, so it must already be a quoted record.
QString modifyFixtureSetStatement(int kind, int mask, const QString& working, const QVector<int>& positions)
{
    const QString& sep = zlScriptSeparator;
    return QStringLiteral("ModifyFixtureSet(") + zlScriptText::quotedFixtureTypeName(kind) + sep +
           QString::number(mask) + sep + working + sep +
           zlScriptText::writeIntList(sep, positions, QStringLiteral("Indices"), true) + QStringLiteral(");");
}

int livePosition(const zlNetScene& target, uint64_t identity, int type)
{
    if (identity == 0)
        return -1;
    for (int i = 0; i < target.fixtureCount(); ++i) {
        const zlThroughConnectionTerm* term = target.fixture(i);
        // The first term with the identity ends the search. With another type the answer is -1 at
        // once, so a term that has since changed its kind counts as gone.
        if (term && term->identity.value() == identity)
            return term->type == type ? i : -1;
    }
    return -1;
}

int liveHole(const zlNetScene& target, uint64_t identity)
{
    if (identity == 0)
        return -1;
    for (int i = 0; i < target.holes.size(); ++i)
        if (target.holes.at(i) && target.holes.at(i)->identity.value() == identity)
            return i;
    return -1;
}

// The new term gets the identity but none of the old fields, which the caller has to copy in. The
// old term is deleted after the slot points to the new one, so pointers to it taken earlier must
// not be used again.
zlThroughConnectionTerm* replaceKind(zlNetScene& target, int i, int type)
{
    zlThroughConnectionTerm* old = target.fixture(i);
    if (!old)
        return nullptr;
    zlThroughConnectionTerm* made = zlCreateTerm(type);
    if (!made)
        return old;
    // The new term stands for the old one, so that the commands that kept it find it.
    made->identity.set(old->identity.value());
    target.setFixture(i, made);
    delete old;
    return made;
}

zlFixtureTerm* replaceFixtureKind(zlNetScene& scene, int i, int type, const zlThroughConnectionTerm& values)
{
    const auto* old = static_cast<const zlFixtureTerm*>(scene.fixture(i));
    // The hole index is read before the replacement deletes the old term. The casts are unchecked:
    // slot i must hold a fixture and type must be a fixture kind.
    const int32_t kept = old->holeIndex;
    auto* fixture = static_cast<zlFixtureTerm*>(replaceKind(scene, i, type));
    fixture->copyFrom(values);
    // Type and hole index are set after the copy, so that those carried by the copied values do
    // not win.
    fixture->type = type;
    fixture->holeIndex = kept;
    return fixture;
}

void copyHolePositions(zlHoleTerm& hole, const zlHoleTerm& from)
{
    // The lists keep their lengths and are checked one by one, since they may differ. With three
    // start points in the source and two in the hole, the third is skipped.
    for (int k = 0; k < from.startPositions.size(); ++k) {
        if (k < hole.startPositions.size())
            hole.startPositions[k] = from.startPositions.at(k);
        if (k < hole.endPositions.size() && k < from.endPositions.size())
            hole.endPositions[k] = from.endPositions.at(k);
        if (k < hole.orientations.size() && k < from.orientations.size())
            for (int e = 12; e < 15; ++e)
                hole.orientations[k].m[e] = from.orientations.at(k).m[e];
    }
}

// The added term is taken to be the last of the stage, and gets the identity only if the scene
// accepted it. Holes must not be passed, because they are added to the hole list instead.
void putBack(zlNetScene& scene, const zlThroughConnectionTerm& term)
{
    const bool back =
        term.isInHole() ? scene.installFixtureInHole(term, static_cast<const zlFixtureTerm&>(term).holeIndex)
                        : scene.addFixture(term);
    if (back)
        scene.fixture(scene.fixtureCount() - 1)->identity.set(term.identity.value());
}

int takeOutAdded(zlNetScene& scene, int addedIndex, uint64_t added, int type)
{
    if (addedIndex == -1)
        return -1;
    // The index just tells that something was added; the identity finds the place. A term added at
    // 7 is taken out at 6 if one before it has gone since.
    const int position = livePosition(scene, added, type);
    return position >= 0 && scene.removeFixtureAt(position, false) ? position : -1;
}

QVector<bool*> listedSelectionFlags(zlNetScene& scene, int mode, const QVector<int>& indices)
{
    // Walking the scene instead of the list drops duplicates and positions out of range: 5, 2, 2,
    // 99 with six terms gives the flags of 2 and 5. The pointers lead into the terms and last no
    // longer than those.
    const QSet<int> listed(indices.cbegin(), indices.cend());
    QVector<bool*> flags;
    if (mode == zlSELECTION_HOLE_GROUP) {
        for (int i = 0; i < scene.holes.size(); ++i)
            if (listed.contains(i))
                flags.append(&scene.holes[i]->selected);
    } else {
        for (int i = 0; i < scene.fixtureCount(); ++i)
            if (listed.contains(i))
                flags.append(&scene.fixture(i)->selected);
    }
    return flags;
}

} // namespace zlCommandSupport

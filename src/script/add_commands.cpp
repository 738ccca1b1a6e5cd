// The add and select commands: redo applies the change through the scene's fixture operations,
// undo takes it back; both refresh their trees and journal the statement that repeats them.
#include "script/add_commands.h"

#include "calc/calc_net.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "script/script_term_text.h"
#include "script/script_text.h"

using namespace zlCommandSupport;

namespace
{

// Undoable commands that put fixtures into the scene or change selection flags. In each of them
// apply() fetches the scene, makes the change, keeps what revert() will need and journals a script
// statement; without a scene both do nothing. An added fixture is remembered by its identity as
// well as by where it went, because positions in the fixture list can move between redo and undo.
// The two commands that fill several holes share filledHole() to record each success and
// removeFilled() to take the successes out again.
const QString kNotification = QStringLiteral("NOTIFICATION: ");

// Removes the fixtures a redo put into holes, where the hole still holds that fixture (by its
// identity, which a run that puts its stage back from a snapshot keeps); the holes whose fixture
// was removed, in list order.
QVector<int> removeFilled(zlNetScene& target, const QVector<zlFilledHole>& filled)
{
    QVector<int> removed;
    for (const zlFilledHole& item : filled) {
        const zlHoleTerm* h = target.hole(item.hole);
        const zlThroughConnectionTerm* now = h ? h->perforationStructure : nullptr;
        if (!now || now->identity.value() != item.fixture)
            continue;
        // The position is looked up for each item just before its removal, since taking out one
        // fixture can move those behind it; a position kept from the redo could point at another
        // fixture.
        const int position = livePosition(target, item.fixture, item.type);
        if (position >= 0 && target.removeFixtureAt(position, false))
            removed.append(item.hole);
    }
    return removed;
}

// The identity of the fixture just appended to the current stage by a successful install.
uint64_t lastFixture(const zlNetScene& target)
{
    return target.fixture(target.fixtureCount() - 1)->identity.value();
}

// Must be called right after a successful installFixtureInHole(), before anything else is added,
// because it takes the last fixture of the list to be the new one. It keeps identity and type, not
// the position, which is what removeFilled() later searches by.
zlFilledHole filledHole(const zlNetScene& target, int h)
{
    const zlThroughConnectionTerm* fixture = target.fixture(target.fixtureCount() - 1);
    return {h, fixture->identity.value(), fixture->type};
}

} // namespace

// ---- clamp or probe ----

zlCommandAddClampProbe::zlCommandAddClampProbe(int type, int netIndex, int nodeIndex, const zlV3d& normal)
    : m_netIndex(netIndex), m_nodeIndex(nodeIndex)
{
    setText(QStringLiteral("Add clamp/probe"));
    // Any type other than zlTermProbe gives a clamp.
    const bool probe = type == zlTermProbe;
    if (probe)
        m_term = std::make_unique<zlProbeTerm>();
    else
        m_term = std::make_unique<zlClampTerm>();
    m_term->name = probe ? QStringLiteral("ProbeNew") : QStringLiteral("ClampNew");
    m_term->normal = normal;
    m_term->highlighted = false;
    m_term->selected = false;
}

zlCommandAddClampProbe::~zlCommandAddClampProbe() = default;

// Builds the term anew from the node on every redo, so it follows the scene as it stands then. The
// added index and identity are reset before the duplicate check: if a fixture of the same type
// already sits on this node, the command returns with -1 and 0 and keeps no trace of an earlier
// redo's fixture.
void zlCommandAddClampProbe::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    m_addedIndex = -1;
    m_added = 0;
    for (int i = 0; i < target->fixtureCount(); ++i) {
        const zlThroughConnectionTerm* t = target->fixture(i);
        if (t->type == m_term->type && t->netComplexNodes.contains(m_nodeIndex))
            return;
    }

    const zlNetNode& node = target->node(m_nodeIndex);
    // The node's own normal replaces the one given to the constructor, and it is also the one
    // journaled.
    m_term->normal = node.normal;
    m_term->partIndices.clear();
    m_term->startPositions.clear();
    m_term->endPositions.clear();
    // Of the records at this node only those of the chosen net count. Each of their parts appends
    // one entry to all three lists, so partIndices, startPositions and endPositions stay parallel;
    // start and end get the same point.
    for (int c : node.complexNodes) {
        const zlComplexNode record = target->subAreaRecord(c);
        if (!record.net || record.net->index != m_netIndex)
            continue;
        for (int j = 0; j < record.partIds.size(); ++j) {
            m_term->partIndices.append(record.partIds.at(j));
            const zlV3d position = target->node(record.nodeAt(j)).position;
            m_term->startPositions.append(position);
            m_term->endPositions.append(position);
        }
    }
    // One slot per net plus one, with -1 for a net the fixture does not touch. With 3 nets, net 2
    // and node 40 the list becomes -1, -1, 40, -1. The duplicate check above finds the node in
    // this list on a later call.
    m_term->netComplexNodes = QVector<int32_t>(target->netCount() + 1, -1);
    if (m_netIndex >= 0 && m_netIndex < m_term->netComplexNodes.size())
        m_term->netComplexNodes[m_netIndex] = m_nodeIndex;

    if (target->addFixture(*m_term)) {
        m_addedIndex = target->fixtureCount() - 1;
        m_added = lastFixture(*target);
    }
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    const QString& sep = zlScriptSeparator;
    journal(QStringLiteral("AddClampProbe(") + zlScriptText::quotedFixtureTypeName(m_term->type) + sep +
            QString::number(m_addedIndex) + sep +
            zlScriptText::writeVector3(sep, m_term->normal, QStringLiteral("Normal"), true) + sep +
            zlScriptText::writeVector3List(sep, m_term->startPositions, QStringLiteral("Points"), true) +
            sep + zlScriptText::writeIntList(sep, m_term->partIndices, QStringLiteral("Indices"), true) +
            QStringLiteral(");"));
    target->setCalculationNeeded(true);
    repaint();
}

// The journal names the index takeOutAdded() returns, not m_addedIndex, which dates from the redo.
// The identity is cleared afterwards, so this command no longer refers to the fixture.
void zlCommandAddClampProbe::revert()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    const int removed = takeOutAdded(*target, m_addedIndex, m_added, m_term->type);
    m_added = 0;
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    journal(QStringLiteral("DeleteClampProbe(") + QString::number(removed) + QStringLiteral(");"));
    target->setCalculationNeeded(true);
    repaint();
}

// ---- selection ----

zlCommandSelectSet::zlCommandSelectSet(const QVector<int>& indices, int selectionMode, bool select)
    : m_indices(indices), m_selectionMode(selectionMode), m_select(select)
{
    setText(select ? QStringLiteral("Select group of fixtures/holes")
                   : QStringLiteral("Unselect group of fixtures/holes"));
}

// The pointers lead straight into the scene's own flags, so they are fetched for each redo or undo
// and not kept in the command, where a change of the scene could leave them dangling. Without a
// scene the list is empty.
QVector<bool*> zlCommandSelectSet::walkedFlags() const
{
    zlNetScene* target = scene();
    return target ? listedSelectionFlags(*target, m_selectionMode, m_indices) : QVector<bool*>();
}

// Writes the statement for both directions. The old states are part of it, so apply() has to
// collect them before it calls this.
QString zlCommandSelectSet::statement(const QString& function, const QString& listName) const
{
    const QString& sep = zlScriptSeparator;
    return function + QStringLiteral("(") + zlScriptText::quotedSelectionModeName(m_selectionMode) + sep +
           (m_select ? QStringLiteral("\"Select\"") : QStringLiteral("\"Deselect\"")) + sep +
           zlScriptText::writeIntList(sep, m_indices, listName, true) + sep +
           zlScriptText::writeBoolList(sep, m_oldStates, QStringLiteral("OldSelectedStates")) +
           QStringLiteral(");");
}

void zlCommandSelectSet::apply()
{
    if (!scene())
        return;
    // The states are kept in walking order and matched by position on undo. Selecting flags that
    // stand at true, false, true keeps those three values and sets all to true; undo then puts
    // only the second back to false. Without the clear, a second redo would append behind the
    // first one's states and undo would restore the stale ones.
    m_oldStates.clear();
    for (bool* flag : walkedFlags()) {
        m_oldStates.append(*flag);
        *flag = m_select;
    }
    zlCurrentHost()->setSelectionMode(m_selectionMode);
    journal(statement(QStringLiteral("SelectSet"), QStringLiteral("SelectedIndicies")));
}

void zlCommandSelectSet::revert()
{
    if (!scene())
        return;
    // The list may have changed outside the stack since the redo: flags beyond the kept states
    // keep their value.
    const QVector<bool*> flags = walkedFlags();
    for (int k = 0; k < flags.size() && k < m_oldStates.size(); ++k)
        *flags.at(k) = m_oldStates.at(k);
    zlCurrentHost()->setSelectionMode(m_selectionMode);
    journal(statement(QStringLiteral("DeselectSet"), QStringLiteral("DeselectedIndicies")));
}

// ---- one fixture into one hole ----

zlCommandAddFFE::zlCommandAddFFE(const zlThroughConnectionTerm& templateTerm, int holeIndex, int libraryIndex)
    : m_term(templateTerm.clone()), m_holeIndex(holeIndex), m_libraryIndex(libraryIndex)
{
    // When clone() gives null, a drill term takes over the template's data through copyFrom().
    // This has to come before the text below, which reads the term's name, and lets apply() and
    // revert() use m_term without a check.
    if (!m_term) {
        m_term = std::make_unique<zlDrillTerm>();
        m_term->copyFrom(templateTerm);
    }
    setText(QStringLiteral("Add fixture unit ") + m_term->name);
}

zlCommandAddFFE::~zlCommandAddFFE() = default;

void zlCommandAddFFE::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // Reset first, so that a refused install leaves -1 and 0 instead of the fixture of an earlier
    // redo. On success the new fixture is the last of the list, which gives both its index and its
    // identity.
    m_addedIndex = -1;
    m_added = 0;
    if (target->installFixtureInHole(*m_term, m_holeIndex)) {
        m_addedIndex = target->fixtureCount() - 1;
        m_added = lastFixture(*target);
    }
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER});
    target->setCalculationNeeded(true);
    repaint();
    const QString& sep = zlScriptSeparator;
    journal(QStringLiteral("AddFFE(") + quoted(m_term->name) + sep + QString::number(m_addedIndex) + sep +
            QString::number(m_libraryIndex) + sep + QString::number(m_holeIndex) + QStringLiteral(");"));
}

void zlCommandAddFFE::revert()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // The removal is given the identity and type besides the index, and the index it returns goes
    // into the journal.
    const int removed = takeOutAdded(*target, m_addedIndex, m_added, m_term->type);
    m_added = 0;
    rebuildTrees({zlTREE_FASTENER});
    target->setCalculationNeeded(true);
    repaint();
    journal(QStringLiteral("DeleteFFE(") + QString::number(removed) + QStringLiteral(");"));
}

// ---- the selected holes ----

zlCommandAddFFEToSelected::zlCommandAddFFEToSelected(const zlThroughConnectionTerm* templateTerm)
{
    setText(QStringLiteral("Insert FFE into selected holes"));
    // Only a template that sits in a hole is cloned, and the static_cast relies on that test. A
    // null template or any other kind is replaced by a plain fastener term.
    if (templateTerm && templateTerm->isInHole()) {
        m_term.reset(static_cast<zlFixtureTerm*>(templateTerm->clone()));
    } else {
        m_term = std::make_unique<zlFastenerTerm>();
    }
}

zlCommandAddFFEToSelected::~zlCommandAddFFEToSelected() = default;

// Collects the holes anew from the current selection, so a redo fills what is selected at that
// moment. m_holeIndices lists every selected empty hole met, for the journal, while m_filled lists
// only those where the install succeeded, for revert().
void zlCommandAddFFEToSelected::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    m_holeIndices.clear();
    m_filled.clear();
    // With a term of type zlTermFastener each hole gets its own default fastener from the library,
    // and m_term serves only for its type and name. Any other type goes into all the holes as it
    // is.
    const bool byDefault = m_term->type == zlTermFastener;
    // Default fastener names in the order first met, each with its holes.
    QVector<QPair<QString, QVector<int>>> named;
    for (int h = 0; h < target->holes.size(); ++h) {
        zlHoleTerm* hole = target->holes.at(h);
        if (!hole->selected || hole->perforationStructure)
            continue;
        m_holeIndices.append(h);
        const zlThroughConnectionTerm* source = m_term.get();
        if (byDefault) {
            const QString name = hole->defaultFastenerName();
            if (name.isEmpty())
                continue;
            source = target->fastenerLibrary.findByName(name);
            if (!source) {
                zlCurrentHost()->message(zlMESSAGE_WARNING, kNotification,
                                         QStringLiteral("There are no fasteners for some holes\r\n"));
                return;
            }
            // Groups the holes by fastener name for the journal. Holes 2, 5 and 7 with the
            // defaults A, B and A give A with 2 and 7, then B with 5, and so two statements.
            int k = 0;
            while (k < named.size() && named.at(k).first != name)
                ++k;
            if (k == named.size())
                named.append(qMakePair(name, QVector<int>()));
            named[k].second.append(h);
        }
        if (target->installFixtureInHole(*source, h))
            m_filled.append(filledHole(*target, h));
    }
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER});

    const QString& sep = zlScriptSeparator;
    QString text;
    if (byDefault) {
        // Each name got into the list only after the library had found it, so the lookup is
        // repeated here to write out the fixture's data.
        for (const auto& entry : qAsConst(named))
            text += QStringLiteral("AddFFEToSelected(") + quoted(entry.first) + sep +
                    zlScriptText::writeFixtureTerm(sep, target->fastenerLibrary.findByName(entry.first),
                                                   QStringLiteral("Fixture"), true) +
                    sep + zlScriptText::writeIntList(sep, entry.second, QStringLiteral("HoleIndices"), true) +
                    QStringLiteral(");\r\n");
    } else {
        text = QStringLiteral("AddFFEToSelected(") + quoted(m_term->name) + sep +
               zlScriptText::writeFixtureTerm(sep, m_term.get(), QStringLiteral("Fixture"), true) + sep +
               zlScriptText::writeIntList(sep, m_holeIndices, QStringLiteral("HoleIndices"), true) +
               QStringLiteral(");");
    }
    journal(text);
}

void zlCommandAddFFEToSelected::revert()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // Removal has to come before the list is cleared and before the relink, which then sees the
    // holes without these fixtures.
    removeFilled(*target, m_filled);
    m_filled.clear();
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER});
    const QString& sep = zlScriptSeparator;
    journal(QStringLiteral("DeleteFFEFromSelected(") + quoted(m_term->name) + sep +
            zlScriptText::writeIntList(sep, m_holeIndices, QStringLiteral("HoleIndices"), true) +
            QStringLiteral(");"));
}

// ---- a set of holes ----

zlCommandAddFFEToSet::zlCommandAddFFEToSet(const QVector<int>& holeIndices) : m_holeIndices(holeIndices)
{
    setText(QStringLiteral("Insert FFE into set of holes"));
}

// Works on the fixed list given to the constructor, whatever is selected now, and chooses each
// hole's fixture by its default fastener name.
void zlCommandAddFFEToSet::apply()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    m_filled.clear();
    for (int h : qAsConst(m_holeIndices)) {
        const zlHoleTerm* hole = target->hole(h);
        if (!hole)
            continue; // gone since the set was made
        const zlFixtureTerm* entry = target->fastenerLibrary.findByName(hole->defaultFastenerName());
        if (!entry) {
            zlCurrentHost()->message(zlMESSAGE_WARNING, kNotification,
                                     QStringLiteral("There are no fasteners for some holes.\r\n"));
            return;
        }
        // Only a successful install is recorded. If the list is 3, 4, 9 and the install refuses
        // hole 4, m_filled holds 3 and 9: the redo journals all three holes, the undo only the
        // ones it emptied.
        if (target->installFixtureInHole(*entry, h))
            m_filled.append(filledHole(*target, h));
    }
    target->relinkHolesAndFixtures();
    // The button shows what the scene needs, as after Undo: a Redo computes nothing.
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER});
    journal(
        QStringLiteral("AddFFEToSet(") +
        zlScriptText::writeQuotedIntList(zlScriptSeparator, m_holeIndices, QStringLiteral("HoleIndices")) +
        QStringLiteral(");"));
}

void zlCommandAddFFEToSet::revert()
{
    zlNetScene* target = scene();
    if (!target)
        return;
    // Only what the redo filled goes: a fixture that was in a listed hole before stays.
    const QVector<int> removed = removeFilled(*target, m_filled);
    m_filled.clear();
    target->relinkHolesAndFixtures();
    target->setCalculationNeeded(true);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER});
    journal(QStringLiteral("DeleteFFEFromSet(") +
            zlScriptText::writeQuotedIntList(zlScriptSeparator, removed, QStringLiteral("HoleIndices")) +
            QStringLiteral(");"));
}

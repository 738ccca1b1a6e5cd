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

namespace zlCommandSupport
{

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

int livePosition(const zlNetScene& target, const zlThroughConnectionTerm* term, int type)
{
    if (!term)
        return -1;
    const int i = target.fixtureIndex(term);
    return i >= 0 && target.fixture(i)->type == type ? i : -1;
}

int liveHole(const zlNetScene& target, const zlThroughConnectionTerm* hole)
{
    for (int i = 0; i < target.holes.size(); ++i)
        if (target.holes.at(i) == hole)
            return i;
    return -1;
}

zlThroughConnectionTerm* replaceKind(zlNetScene& target, int i, int type)
{
    zlThroughConnectionTerm* old = target.fixture(i);
    if (!old)
        return nullptr;
    zlThroughConnectionTerm* made = zlCreateTerm(type);
    if (!made)
        return old;
    target.setFixture(i, made);
    delete old;
    return made;
}

} // namespace zlCommandSupport

// The fixture script functions that open a project, add clamps, probes and fasteners, change
// selections and delete single fixtures, and the table of all 25 in registration order. They
// change the scene directly: no undo command, no journal statement.
#include "script/script_functions.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "script/script_call_support.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "script/script_result.h"
#include "script/script_term_text.h"
#include "script/script_text.h"

#include <QScriptContext>
#include <QSet>

using namespace zlScriptCall;

namespace
{

// The one separator that each zlScriptText reader called below splits its text with, so records,
// points and state lists are cut the same way.
const QString& sep()
{
    return zlScriptSeparator;
}

// The four arguments of SelectSet and DeselectSet: the mode text, the second text, the index
// list named indicesName and the list of old states. Code 0, or the code of the first failing check.
int readSelectionCall(QScriptContext* context, const QString& indicesName, QString& modeText,
                      QString& secondText, QVector<int>& indices, QVector<bool>& states)
{
    // A minimum, not an exact count: a fifth argument and later ones are ignored. The checks run
    // in argument order, so the code returned names the first argument that fails.
    if (context->argumentCount() < 4)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    if (!text(context, 0, modeText))
        return badArgument(0);
    if (!text(context, 1, secondText))
        return badArgument(1);
    const int code = intListArgument(context, 2, indicesName, indices);
    if (code != zlSCRIPT_OK)
        return code;
    QString statesText;
    if (!text(context, 3, statesText))
        return badArgument(3);
    // The states are parsed for both callers, although selectSet does not use them. A malformed
    // state list therefore fails a SelectSet call too, before the scene is looked up.
    if (!zlScriptText::readBoolList(sep(), statesText, QStringLiteral("OldSelectedStates"), states))
        return zlSCRIPT_BAD_SET;
    return zlSCRIPT_OK;
}

// DeleteFFEFromSelected and DeleteFFEFromSet: texts before the hole list "HoleIndices" at
// listAt, the last argument; removes the fixture of each listed hole, in list order.
int deleteFixturesOfListedHoles(QScriptContext* context, int listAt)
{
    // listAt is both the number of leading texts and the position of the list. With 1 the call
    // must have exactly two arguments, a text and the list; with 0 the list stands alone and the
    // loop below does not run.
    if (context->argumentCount() != listAt + 1)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString unusedText;
    // The leading texts are read only to reject an argument that is no text; each one overwrites
    // the last and none affects which holes are emptied.
    for (int i = 0; i < listAt; ++i)
        if (!text(context, i, unusedText))
            return badArgument(i);
    QVector<int> holes;
    const int code = intListArgument(context, listAt, QStringLiteral("HoleIndices"), holes);
    if (code != zlSCRIPT_OK)
        return code;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    // The arguments and the scene are checked by now, so a failing call removes nothing. The trees
    // are rebuilt once after the loop rather than for each hole.
    for (int h : qAsConst(holes))
        removeFixtureOfHole(*scene, h);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    return zlSCRIPT_OK;
}

// Type name and record of DeleteFixture and AddFixture: the term of the named kind read from
// the base record named "Fixture", and the 3D view's scene; code 0, 15 for a kind outside 0..5,
// 8 for a bad record, or the code of no scene.
int readNamedTerm(const QString& typeText, const QString& record,
                  std::unique_ptr<zlThroughConnectionTerm>& term, zlNetScene*& scene)
{
    const int kind = zlScriptText::fixtureTypeIndex(unquoted(typeText));
    term = termForBaseRecord(kind, record);
    // This test must stay ahead of the record reader, which is handed the dereferenced term. It
    // also means that an unknown kind is reported before a bad record.
    if (!term)
        return zlSCRIPT_UNEXPECTED_TYPE;
    if (!zlScriptText::readConnectionTerm(sep(), record, QStringLiteral("Fixture"), *term))
        return zlSCRIPT_BAD_FIXTURE;
    // The scene is looked up last and may be null when this returns, so callers must test the code
    // before they use it. On code 0 both the term and the scene are set.
    scene = viewScene();
    return scene ? zlSCRIPT_OK : zlSCRIPT_NO_SCENE;
}

} // namespace

namespace zlScriptCalls
{

// Success is judged by its effect: the manager's scene is cleared first, the host is asked to open
// the path, and the call succeeds only if the manager holds a scene afterwards. Without the
// clearing, the scene of an earlier project would make a failed open look like a success. A call
// with bad arguments also leaves the manager without a scene.
int openZlt(QScriptContext* context)
{
    zlScriptManagerBase* manager = zlCurrentScriptManager();
    if (manager)
        manager->setScene(nullptr);
    if (context->argumentCount() != 1)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString path;
    if (!text(context, 0, path))
        return badArgument(0);
    // The open itself starts no journal; every later open of the run does.
    zlScriptJournal* journal = manager ? manager->journal() : nullptr;
    // The journal pointer is taken before the open and used again after it, so the open must not
    // destroy the manager's journal. Journaling is switched back on whether or not the open
    // succeeded.
    if (journal)
        journal->setOn(false);
    zlCurrentHost()->openProjectFromScript(path);
    if (journal)
        journal->setOn(true);
    // Without a manager there is no scene to test, so the result is the failure code even though
    // the host was asked to open the project.
    return manager && manager->scene() ? zlSCRIPT_OK : zlSCRIPT_CANNOT_OPEN_PROJECT;
}

// Builds a clamp or a probe from five arguments: type name, a number, normal, points and part
// indices. Everything is parsed and checked before the term is made, so a failing call leaves the
// scene as it was.
int addClampProbe(QScriptContext* context)
{
    if (context->argumentCount() < 5)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString typeText, normalText, pointsText;
    int unusedIndex = 0;
    if (!text(context, 0, typeText))
        return badArgument(0);
    const int type = zlScriptText::fixtureTypeIndex(unquoted(typeText));
    if (type != zlTermClamp && type != zlTermProbe)
        return zlSCRIPT_UNEXPECTED_TYPE;
    // The number must be readable, but its value is not used: the call does not choose where the
    // new term goes in the scene's list.
    if (!number(context, 1, unusedIndex))
        return badArgument(1);
    zlV3d normal;
    if (!text(context, 2, normalText))
        return badArgument(2);
    if (!zlScriptText::readVector3(sep(), normalText, QStringLiteral("Normal"), normal, true))
        return zlSCRIPT_BAD_POINT;
    QVector<zlV3d> points;
    if (!text(context, 3, pointsText))
        return badArgument(3);
    if (!zlScriptText::readPointList(sep(), pointsText, QStringLiteral("Points"), QStringLiteral("Vector3"),
                                     points))
        return zlSCRIPT_BAD_SET;
    QVector<int> parts;
    const int code = intListArgument(context, 4, QStringLiteral("Indices"), parts);
    if (code != zlSCRIPT_OK)
        return code;
    // One point per part: lists of other lengths would leave a term whose positions cannot be
    // matched to its parts.
    if (parts.size() != points.size())
        return zlSCRIPT_BAD_SET;

    // The local pointer keeps ownership and frees the term on return, so the scene must not hold
    // on to this object after addFixture. The kind was narrowed to clamp or probe above.
    std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(type));
    term->name = type == zlTermClamp ? QStringLiteral("ClampNew") : QStringLiteral("ProbeNew");
    term->normal = normal;
    // Start and end get the same points, so each connection begins with no length. Entry k of both
    // lists belongs to entry k of partIndices: with parts 4 and 9, the second point is the
    // position on part 9.
    term->startPositions = points;
    term->endPositions = points;
    term->partIndices = parts;
    term->highlighted = false;
    term->selected = false;

    zlNetScene* scene = managerScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    scene->addFixture(*term);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    repaint();
    return zlSCRIPT_OK;
}

int deleteClampProbe(QScriptContext* context)
{
    if (context->argumentCount() != 1)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    int position = 0;
    if (!number(context, 0, position))
        return badArgument(0);
    // Here -1 is an error, and it is reported even when there is no scene. deleteFFE takes the
    // same value as a success.
    if (position == -1)
        return zlSCRIPT_BAD_FIXTURE_INDEX;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    scene->removeFixtureAt(position, false);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    return zlSCRIPT_OK;
}

// Writes one value to the flag of each listed term: true when the second text is Select, false for
// other text. The old states in the call are checked but not applied; deselectSet is the one that
// writes them back.
int selectSet(QScriptContext* context)
{
    QString modeText, selectText;
    QVector<int> indices;
    QVector<bool> states;
    const int code =
        readSelectionCall(context, QStringLiteral("SelectedIndicies"), modeText, selectText, indices, states);
    if (code != zlSCRIPT_OK)
        return code;
    const int mode = zlScriptText::selectionModeIndex(unquoted(modeText));
    const bool select = selectText == QLatin1String("Select");
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    // The list holds pointers to flags inside the scene's terms, so they are written at once,
    // before anything can add or remove terms.
    for (bool* flag : zlCommandSupport::listedSelectionFlags(*scene, mode, indices))
        *flag = select;
    zlCurrentHost()->setSelectionMode(mode);
    return zlSCRIPT_OK;
}

// Undoes a selection by writing the old states back, pairing flags and states by position. For
// three flags, a list of four states leaves the last unused, while a list of two is refused before
// the first write, so a refused call changes no flag.
int deselectSet(QScriptContext* context)
{
    QString modeText, unusedText;
    QVector<int> indices;
    QVector<bool> states;
    const int code = readSelectionCall(context, QStringLiteral("DeselectedIndicies"), modeText, unusedText,
                                       indices, states);
    if (code != zlSCRIPT_OK)
        return code;
    const int mode = zlScriptText::selectionModeIndex(modeText);
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    const QVector<bool*> flags = zlCommandSupport::listedSelectionFlags(*scene, mode, indices);
    // Every listed term needs its old state; fewer states would leave some flags unknown.
    if (states.size() < flags.size())
        return badArgument(3);
    for (int k = 0; k < flags.size(); ++k)
        *flags.at(k) = states.at(k);
    zlCurrentHost()->setSelectionMode(mode);
    return zlSCRIPT_OK;
}

// Installs a fastener from the scene's library in one hole. The first two arguments must be a text
// and a number but are not used; the third picks the library entry and the fourth the hole.
int addFFE(QScriptContext* context)
{
    if (context->argumentCount() < 4)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString unusedName;
    int unusedIndex = 0, libraryIndex = 0, holeIndex = 0;
    if (!text(context, 0, unusedName))
        return badArgument(0);
    if (!number(context, 1, unusedIndex))
        return badArgument(1);
    if (!number(context, 2, libraryIndex))
        return badArgument(2);
    if (!number(context, 3, holeIndex))
        return badArgument(3);
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    const zlFastenerLibrary& library = scene->fastenerLibrary;
    // The range is tested first because the kind test reads the entry at that index. An entry of a
    // kind that does not sit in a hole is reported as a bad third argument as well.
    if (libraryIndex < 0 || libraryIndex >= library.entries.size() ||
        !isInHoleKind(library.entry(libraryIndex)->type))
        return badArgument(2);
    const zlFixtureTerm* entry = library.entry(libraryIndex);
    // The hole gets a fresh term of the entry's own kind, filled from the entry, so the library
    // entry itself is not what is handed to the scene.
    std::unique_ptr<zlThroughConnectionTerm> term(zlCreateTerm(entry->type));
    term->copyFrom(*entry);
    scene->installFixtureInHole(*term, holeIndex);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    redrawView();
    return zlSCRIPT_OK;
}

int deleteFFE(QScriptContext* context)
{
    if (context->argumentCount() != 1)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    int position = 0;
    if (!number(context, 0, position))
        return badArgument(0);
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    // A replayed statement with -1 must count as done, or the run would stop at it. The test comes
    // after the scene check, so without a scene even -1 fails.
    if (position == -1)
        return zlSCRIPT_OK; // the journal of an add that installed nothing
    scene->removeFixtureAt(position, false);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    repaint();
    return zlSCRIPT_OK;
}

// Fills the holes that are both listed and selected at the time of the call, all with the fixture
// read from the record. The first text is checked but not used.
int addFFEToSelected(QScriptContext* context)
{
    if (context->argumentCount() != 3)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString unusedName, record;
    if (!text(context, 0, unusedName))
        return badArgument(0);
    if (!text(context, 1, record))
        return badArgument(1);
    // The record decides the kind; a record of a kind that sits in no hole installs nothing.
    const int named = recordTypeCode(unquoted(record), QStringLiteral("ConnectionTerm"), zlTermFastener);
    std::unique_ptr<zlThroughConnectionTerm> term = termForFixtureRecord(zlTermFastener, unquoted(record));
    // The record is read whatever its kind, so a malformed one fails the call even when the kind
    // would install nothing.
    if (!zlScriptText::readFixtureTerm(sep(), record, QStringLiteral("Fixture"),
                                       static_cast<zlFixtureTerm&>(*term), true))
        return zlSCRIPT_BAD_FIXTURE;
    QVector<int> holes;
    const int code = intListArgument(context, 2, QStringLiteral("HoleIndices"), holes);
    if (code != zlSCRIPT_OK)
        return code;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    if (isInHoleKind(named)) {
        // As a set, the list counts a repeated hole once, and an index that no hole has simply
        // never matches. With 2, 5 and 5 listed and holes 5 and 8 selected, only hole 5 is filled,
        // once. Holes are filled in scene order, not list order.
        const QSet<int> listed(holes.cbegin(), holes.cend());
        for (int h = 0; h < scene->holes.size(); ++h)
            if (scene->holes.at(h)->selected && listed.contains(h))
                scene->installFixtureInHole(*term, h);
    }
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    return zlSCRIPT_OK;
}

// The leading text is checked and dropped, and no selected flag is tested here: each listed hole
// is passed on, unlike in addFFEToSelected.
int deleteFFEFromSelected(QScriptContext* context)
{
    return deleteFixturesOfListedHoles(context, 1);
}

// Gives each listed hole the library fastener named by the hole's own default, so one call can
// install different fasteners. An index with no hole is skipped and does not fail the call.
int addFFEToSet(QScriptContext* context)
{
    if (context->argumentCount() != 1)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QVector<int> holes;
    const int code = intListArgument(context, 0, QStringLiteral("HoleIndices"), holes);
    if (code != zlSCRIPT_OK)
        return code;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    for (int h : qAsConst(holes)) {
        const zlHoleTerm* hole = scene->hole(h);
        if (!hole)
            continue;
        // An unknown name ends the call at that hole. For holes 1, 4 and 6, where the name of hole
        // 4 is not in the library, hole 1 is filled and hole 6 is not reached.
        const zlFixtureTerm* entry = scene->fastenerLibrary.findByName(hole->defaultFastenerName());
        if (!entry)
            return zlSCRIPT_BAD_FIXTURE_INDEX; // the holes filled so far keep their fasteners
        scene->installFixtureInHole(*entry, h);
    }
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    return zlSCRIPT_OK;
}

int deleteFFEFromSet(QScriptContext* context)
{
    return deleteFixturesOfListedHoles(context, 0);
}

// A record holds its numbers to 6 digits and no display flags, so a scene term rarely equals
// the term read from it; the term named is the first whose own record reads the same.
int deleteFixture(QScriptContext* context)
{
    if (context->argumentCount() != 2)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString typeText, record;
    if (!text(context, 0, typeText))
        return badArgument(0);
    if (!text(context, 1, record))
        return badArgument(1);
    std::unique_ptr<zlThroughConnectionTerm> term;
    zlNetScene* scene = nullptr;
    const int code = readNamedTerm(typeText, record, term, scene);
    if (code != zlSCRIPT_OK)
        return code;
    // The wanted text is made from the term just read, not from the record as passed, so both
    // sides of the comparison go through matchText. When nothing matches, nothing is removed and
    // the call still returns 0.
    const QString wanted = matchText(*term);
    if (term->type == zlTermHole) {
        for (zlHoleTerm* hole : qAsConst(scene->holes))
            if (matchText(*hole) == wanted) {
                scene->removeHole(hole);
                // Leaving the loop is required, since the removal changes the list being walked.
                // It also means that of several holes with equal records only the first goes.
                break;
            }
    } else {
        for (int i = 0; i < scene->fixtureCount(); ++i)
            if (matchText(*scene->fixture(i)) == wanted) {
                scene->removeFixtureAt(i, false);
                break;
            }
    }
    rebuildTrees({zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE});
    return zlSCRIPT_OK;
}

// Adds the term a record describes. The hole index must be a number for each kind, but it is used
// only for kinds that sit in a hole.
int addFixture(QScriptContext* context)
{
    if (context->argumentCount() != 3)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString typeText, record;
    int holeIndex = 0;
    if (!text(context, 0, typeText))
        return badArgument(0);
    if (!number(context, 1, holeIndex))
        return badArgument(1);
    if (!text(context, 2, record))
        return badArgument(2);
    std::unique_ptr<zlThroughConnectionTerm> term;
    zlNetScene* scene = nullptr;
    const int code = readNamedTerm(typeText, record, term, scene);
    if (code != zlSCRIPT_OK)
        return code;
    // The binding takes the last hole as the one just added, so it relies on addFixture appending
    // new holes at the end, and it is skipped when addFixture returns false.
    if (term->isInHole())
        scene->installFixtureInHole(*term, holeIndex);
    else if (scene->addFixture(*term) && term->type == zlTermHole)
        scene->bindHoleToNets(scene->holes.last()); // a record carries no net binding
    // The hole tree is rebuilt too, because the term added may itself be a hole.
    rebuildTrees({zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE});
    return zlSCRIPT_OK;
}

} // namespace zlScriptCalls

// Built once, on the first call, and kept until the program ends, so the reference stays valid.
// The names are what script lines call: the journal writes OpenZlt by name, so renaming an entry
// would break the replay of journals already written. Each function returns a plain code, and
// zlScriptNative wraps it into the signature the engine expects.
const QVector<zlScriptFunction>& zlScriptFunctions()
{
    using namespace zlScriptCalls;
    static const QVector<zlScriptFunction> functions = {
        {"OpenZlt", zlScriptNative<openZlt>},
        {"AddClampProbe", zlScriptNative<addClampProbe>},
        {"DeleteClampProbe", zlScriptNative<deleteClampProbe>},
        {"SelectSet", zlScriptNative<selectSet>},
        {"DeselectSet", zlScriptNative<deselectSet>},
        {"AddFFE", zlScriptNative<addFFE>},
        {"DeleteFFE", zlScriptNative<deleteFFE>},
        {"AddFFEToSelected", zlScriptNative<addFFEToSelected>},
        {"DeleteFFEFromSelected", zlScriptNative<deleteFFEFromSelected>},
        {"AddFFEToSet", zlScriptNative<addFFEToSet>},
        {"DeleteFFEFromSet", zlScriptNative<deleteFFEFromSet>},
        {"DeleteFixture", zlScriptNative<deleteFixture>},
        {"AddFixture", zlScriptNative<addFixture>},
        {"DeleteFixtureSet", zlScriptNative<deleteFixtureSet>},
        {"AddFixtureSet", zlScriptNative<addFixtureSet>},
        {"DeleteHolesSet", zlScriptNative<deleteHolesSet>},
        {"AddHolesSet", zlScriptNative<addHolesSet>},
        {"ClearHolesSet", zlScriptNative<clearHolesSet>},
        {"FillHolesSet", zlScriptNative<fillHolesSet>},
        {"DeleteAllFixtures", zlScriptNative<deleteAllFixtures>},
        {"RestoreAllFixtures", zlScriptNative<restoreAllFixtures>},
        {"ModifyFixtureSet", zlScriptNative<modifyFixtureSet>},
        {"RollbackFixtureSet", zlScriptNative<rollbackFixtureSet>},
        {"ModifyFixture", zlScriptNative<modifyFixture>},
        {"RollbackFixture", zlScriptNative<rollbackFixture>}};
    return functions;
}

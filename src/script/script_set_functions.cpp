// The fixture script functions that replay the set deletions and insertions, the deletion and
// restoration of all fixtures, and the modifications and their rollbacks. They change the scene
// directly: no undo command, no journal statement.
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/command_support.h"
#include "script/edit_commands.h"
#include "script/script_call_support.h"
#include "script/script_result.h"
#include "script/script_term_text.h"
#include "script/script_text.h"

#include <QList>
#include <QScriptContext>

using namespace zlScriptCall;

namespace
{

const QString& sep()
{
    return zlScriptSeparator;
}

// Terms read from a statement; deleted when the call ends, after the scene made its copies.
template <class List> struct OwnedTerms {
    List terms;
    OwnedTerms() = default;
    OwnedTerms(const OwnedTerms&) = delete;
    OwnedTerms& operator=(const OwnedTerms&) = delete;
    ~OwnedTerms() { qDeleteAll(terms); }
};

// The arguments TY, IX and FL of the set statements: the type list "FixtureTypes", the index
// list "Indices" and the term list "Fixtures" of "Fixture" records of those types. Code 0, or
// the code of the first failing check.
int readTypedSet(QScriptContext* context, QVector<int>& indices, QVector<zlThroughConnectionTerm*>& terms)
{
    QString typesText, termsText;
    QVector<int> types;
    if (!text(context, 0, typesText))
        return badArgument(0);
    if (!zlScriptText::readTermTypeList(sep(), typesText, QStringLiteral("FixtureTypes"), types))
        return zlSCRIPT_BAD_SET;
    const int code = intListArgument(context, 1, QStringLiteral("Indices"), indices);
    if (code != zlSCRIPT_OK)
        return code;
    if (!text(context, 2, termsText))
        return badArgument(2);
    if (!zlScriptText::readTermList(sep(), termsText, QStringLiteral("Fixtures"), QStringLiteral("Fixture"),
                                    types, terms))
        return zlSCRIPT_BAD_SET;
    return zlSCRIPT_OK;
}

// The arguments of the hole set statements: the unquoted type name (any name), the index list
// "Indices" and the term list "Holes" of "Hole" records of that one type.
int readHoleSet(QScriptContext* context, QVector<int>& indices, QVector<zlThroughConnectionTerm*>& terms)
{
    QString typeText, termsText;
    if (!text(context, 0, typeText))
        return badArgument(0);
    const int type = zlScriptText::fixtureTypeIndex(unquoted(typeText));
    const int code = intListArgument(context, 1, QStringLiteral("Indices"), indices);
    if (code != zlSCRIPT_OK)
        return code;
    if (!text(context, 2, termsText))
        return badArgument(2);
    if (!zlScriptText::readTermList3(sep(), termsText, QStringLiteral("Holes"), QStringLiteral("Hole"), type,
                                     terms))
        return zlSCRIPT_BAD_SET;
    return zlSCRIPT_OK;
}

// A set statement: its positions or hole indices, the terms it names and the scene it acts on.
struct SetCall {
    QVector<int> indices;
    OwnedTerms<QVector<zlThroughConnectionTerm*>> read;
    zlNetScene* scene = nullptr;
};

using SetReader = int (*)(QScriptContext*, QVector<int>&, QVector<zlThroughConnectionTerm*>&);

// The three arguments of a set statement read by reader, and the 3D view's scene; with matched,
// the index list must be as long as the term list. Code 0, or the code of the first failing check.
int readSetCall(QScriptContext* context, SetReader reader, bool matched, SetCall& call)
{
    if (context->argumentCount() != 3)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    const int code = reader(context, call.indices, call.read.terms);
    if (code != zlSCRIPT_OK)
        return code;
    if (matched && call.indices.size() != call.read.terms.size())
        return zlSCRIPT_BAD_SET;
    call.scene = viewScene();
    return call.scene ? zlSCRIPT_OK : zlSCRIPT_NO_SCENE;
}

// DeleteFixtureSet, DeleteHolesSet and ClearHolesSet: remove(scene, i) for each index of the set,
// from the last one down.
template <class Remove> int removeListedBackwards(QScriptContext* context, SetReader reader, Remove remove)
{
    SetCall call;
    const int code = readSetCall(context, reader, false, call);
    if (code != zlSCRIPT_OK)
        return code;
    for (int k = call.indices.size() - 1; k >= 0; --k)
        remove(*call.scene, call.indices.at(k));
    return zlSCRIPT_OK;
}

// AddFixtureSet and AddHolesSet: each term read inserted at its position.
int insertSetTerms(QScriptContext* context, SetReader reader)
{
    SetCall call;
    const int code = readSetCall(context, reader, true, call);
    if (code != zlSCRIPT_OK)
        return code;
    for (int k = 0; k < call.read.terms.size(); ++k) {
        const int at = call.indices.at(k);
        // A hole from a record carries no net binding: it is bound as the open bound it.
        if (call.scene->insertFixture(*call.read.terms.at(k), at) &&
            call.read.terms.at(k)->type == zlTermHole)
            call.scene->bindHoleToNets(call.scene->hole(at));
    }
    return zlSCRIPT_OK;
}

// The type codes of the records of a term list of one named kind: a rivet, fastener or drill
// record keeps the kind its base record names, so that a set of mixed fixtures reads each as
// its own kind.
QVector<int> elementKinds(const QString& list, const QString& element, int kind)
{
    QVector<int> kinds;
    const QString open = element + QLatin1Char('(');
    const int first = list.indexOf(open);
    if (first < 0)
        return kinds;
    for (const QString& part : list.mid(first).split(open, Qt::SkipEmptyParts)) {
        const int named = recordTypeCode(part, QStringLiteral("ConnectionTerm"), kind);
        // A list of kind 0 is the one an undo writes for fixtures of any kind (probes among
        // them): there every record keeps its own kind.
        const bool own = kind == zlTermRivet ? named >= zlTermRivet && named <= zlTermHole
                                             : isInHoleKind(kind) && isInHoleKind(named);
        kinds.append(own ? named : kind);
    }
    return kinds;
}

// A hole takes the record fields of another; it leaves the default-fastener table under its old
// size and enters it under the new one, and its markers follow the size.
void copyIntoHole(zlNetScene& scene, zlHoleTerm& hole, const zlThroughConnectionTerm& values, float size)
{
    scene.removeHoleFromFastenerTable(&hole);
    const float oldSize = hole.size;
    if (oldSize != 0.0f && oldSize != size)
        hole.scaleMarkers(size / oldSize);
    if (&values != &hole)
        zlScriptText::copyRecordFields(sep(), values, hole);
    hole.size = size;
    scene.addHoleToFastenerTable(&hole);
}

// Current-stage term i of another kind than type is replaced by a new term of the kind of type;
// the term now in the slot.
zlThroughConnectionTerm* withKind(zlNetScene& scene, int i, int type)
{
    zlThroughConnectionTerm* term = scene.fixture(i);
    if (term && term->type != type)
        term = zlCommandSupport::replaceKind(scene, i, type);
    return term;
}

// The masked fields of a current-stage rivet, fastener or drill from the working record w of
// that family; true when the term was replaced by one of another kind.
bool applyToFixture(zlNetScene& scene, int i, int mask, const zlFixtureTerm& w)
{
    auto* fixture = dynamic_cast<zlFixtureTerm*>(scene.fixture(i));
    if (!fixture)
        return false;
    bool replaced = false;
    if ((mask & zlCommandModiFixtureSet::FIELD_TYPE) && fixture->isInHole() && fixture->type != w.type) {
        const std::unique_ptr<zlThroughConnectionTerm> values(fixture->clone());
        fixture = zlCommandSupport::replaceFixtureKind(scene, i, w.type, *values);
        replaced = true;
    }
    if (mask & zlCommandModiFixtureSet::FIELD_DIAMETER)
        fixture->diameter = w.diameter;
    if (mask & zlCommandModiFixtureSet::FIELD_FORCES) {
        if (auto* drill = dynamic_cast<zlDrillTerm*>(fixture)) {
            const int at = drill->partIndices.indexOf(w.partIndex);
            if (at >= 0 && at < drill->normalForces.size())
                drill->normalForces[at] = w.forceN;
        } else {
            fixture->setNormalForce(w.forceN);
        }
    }
    return replaced;
}

// A clamp's force vector at its own position of part 0 from the working clamp's at its
// position of that part (a clamp record names no part); nothing where either lacks one.
void applyToClamp(zlThroughConnectionTerm* term, int mask, const zlClampTerm& w)
{
    auto* clamp = dynamic_cast<zlClampTerm*>(term);
    if (!clamp || !(mask & zlCommandModiFixtureSet::FIELD_FORCES))
        return;
    const int part = 0;
    const int at = clamp->partIndices.indexOf(part);
    const int from = w.partIndices.indexOf(part);
    if (at >= 0 && at < clamp->forces.size() && from >= 0 && from < w.forces.size())
        clamp->forces[at] = w.forces.at(from);
}

void applyToHole(zlNetScene& scene, zlHoleTerm* hole, int mask, const zlHoleTerm& w)
{
    if (!hole)
        return;
    if (mask & zlCommandModiFixtureSet::FIELD_NAME)
        hole->name = w.name;
    if (mask & zlCommandModiFixtureSet::FIELD_DIAMETER)
        copyIntoHole(scene, *hole, *hole, w.size);
    if (mask & zlCommandModiFixtureSet::FIELD_POSITIONS)
        zlCommandSupport::copyHolePositions(*hole, w);
}

// ModifyFixture and RollbackFixture: position, type name and record; the rollback takes the
// record's index field too.
int changeFixture(QScriptContext* context, bool withIndex)
{
    if (context->argumentCount() != 3)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    int position = 0;
    QString typeText, record;
    if (!number(context, 0, position))
        return badArgument(0);
    if (!text(context, 1, typeText))
        return badArgument(1);
    const int kind = zlScriptText::unquotedFixtureTypeIndex(typeText);
    if (!text(context, 2, record))
        return badArgument(2);
    bool read = false;
    const std::unique_ptr<zlThroughConnectionTerm> values = readWorkingRecord(kind, record, read);
    if (!values)
        return zlSCRIPT_UNEXPECTED_TYPE;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    if (!scene->fixture(position))
        return zlSCRIPT_BAD_FIXTURE_INDEX;
    const int32_t keptIndex = scene->fixture(position)->index;
    zlThroughConnectionTerm* term = withKind(*scene, position, values->type);
    // The record is used as far as it reads, into the term itself: the fields it does not carry
    // (a clamp's forces, a fixture's links) stay.
    readWorkingRecordInto(kind, record, *term);
    if (!withIndex)
        term->index = keptIndex;
    // A changed kind or hole index leaves the holes' links to be set anew.
    scene->relinkHolesAndFixtures();
    rebuildTrees({zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE});
    repaint();
    return zlSCRIPT_OK;
}

} // namespace

namespace zlScriptCalls
{

int deleteFixtureSet(QScriptContext* context)
{
    return removeListedBackwards(context, readTypedSet,
                                 [](zlNetScene& scene, int i) { scene.removeFixtureAt(i, false); });
}

int addFixtureSet(QScriptContext* context)
{
    return insertSetTerms(context, readTypedSet);
}

int deleteHolesSet(QScriptContext* context)
{
    return removeListedBackwards(context, readHoleSet, [](zlNetScene& scene, int i) {
        if (zlHoleTerm* hole = scene.hole(i))
            scene.removeHole(hole);
    });
}

int addHolesSet(QScriptContext* context)
{
    return insertSetTerms(context, readHoleSet);
}

int clearHolesSet(QScriptContext* context)
{
    return removeListedBackwards(context, readTypedSet, removeFixtureOfHole);
}

int fillHolesSet(QScriptContext* context)
{
    SetCall call;
    const int code = readSetCall(context, readTypedSet, false, call);
    if (code != zlSCRIPT_OK)
        return code;
    for (const zlThroughConnectionTerm* term : qAsConst(call.read.terms))
        if (term->isInHole())
            call.scene->installFixtureInHole(*term, static_cast<const zlFixtureTerm*>(term)->holeIndex);
    return zlSCRIPT_OK;
}

int deleteAllFixtures(QScriptContext* context)
{
    if (context->argumentCount() != 0)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    for (int i = scene->fixtureCount() - 1; i >= 0; --i)
        if (scene->fixture(i)->type != zlTermHole)
            scene->removeFixtureAt(i, false);
    rebuildTrees({zlTREE_FASTENER, zlTREE_STAGE, zlTREE_PROBE});
    repaint();
    return zlSCRIPT_OK;
}

int restoreAllFixtures(QScriptContext* context)
{
    if (context->argumentCount() != 2)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString typesText, termsText;
    QVector<int> types;
    if (!text(context, 0, typesText))
        return badArgument(0);
    if (!zlScriptText::readTermTypeList(sep(), typesText, QStringLiteral("FixtureTypes"), types))
        return zlSCRIPT_BAD_SET;
    OwnedTerms<QList<zlThroughConnectionTerm*>> read;
    if (!text(context, 1, termsText))
        return badArgument(1);
    if (!zlScriptText::readTermList2(sep(), termsText, QStringLiteral("Fixtures"), QStringLiteral("Fixture"),
                                     types, read.terms))
        return zlSCRIPT_BAD_SET;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    for (const zlThroughConnectionTerm* term : qAsConst(read.terms))
        zlCommandSupport::putBack(*scene, *term);
    rebuildTrees({zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE});
    repaint();
    return zlSCRIPT_OK;
}

int modifyFixtureSet(QScriptContext* context)
{
    if (context->argumentCount() != 4)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString kindText, record;
    int mask = 0;
    if (!text(context, 0, kindText))
        return badArgument(0);
    const int kind = zlScriptText::fixtureTypeIndex(unquoted(kindText));
    if (!number(context, 1, mask))
        return badArgument(1);
    if (!text(context, 2, record))
        return badArgument(2);
    bool read = false;
    const std::unique_ptr<zlThroughConnectionTerm> working = readWorkingRecord(kind, record, read);
    if (!working)
        return zlSCRIPT_UNEXPECTED_TYPE;
    if (!read)
        return badArgument(2);
    QVector<int> indices;
    const int code = intListArgument(context, 3, QStringLiteral("Indices"), indices);
    if (code != zlSCRIPT_OK)
        return code;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;

    // The record's own type decides the branch; a fixture record of a kind outside the family
    // (a probe's) changes nothing.
    const int branch = isInHoleKind(kind)
                           ? recordTypeCode(unquoted(record), QStringLiteral("ConnectionTerm"), kind)
                           : working->type;
    bool replaced = false;
    for (int i : qAsConst(indices)) {
        if (isInHoleKind(branch))
            replaced |= applyToFixture(*scene, i, mask, static_cast<const zlFixtureTerm&>(*working));
        else if (branch == zlTermClamp)
            applyToClamp(scene->fixture(i), mask, static_cast<const zlClampTerm&>(*working));
        else if (branch == zlTermHole)
            applyToHole(*scene, scene->hole(i), mask, static_cast<const zlHoleTerm&>(*working));
    }
    // A replaced fixture's hole still points at the term it replaced.
    if (replaced)
        scene->relinkHolesAndFixtures();
    return zlSCRIPT_OK;
}

int rollbackFixtureSet(QScriptContext* context)
{
    if (context->argumentCount() != 3)
        return zlSCRIPT_BAD_ARGUMENT_COUNT;
    QString kindText, termsText;
    if (!text(context, 0, kindText))
        return badArgument(0);
    const int kind = zlScriptText::fixtureTypeIndex(unquoted(kindText));
    if (!text(context, 1, termsText))
        return badArgument(1);
    OwnedTerms<QVector<zlThroughConnectionTerm*>> read;
    const QString fixtures = QStringLiteral("Fixtures");
    const QString fixture = QStringLiteral("Fixture");
    const bool ok = isInHoleKind(kind)
                        ? zlScriptText::readTermList(sep(), termsText, fixtures, fixture,
                                                     elementKinds(termsText, fixture, kind), read.terms)
                        : zlScriptText::readTermList3(sep(), termsText, fixtures, fixture, kind, read.terms);
    if (!ok)
        return zlSCRIPT_BAD_SET;
    QVector<int> indices;
    const int code = intListArgument(context, 2, QStringLiteral("Indices"), indices);
    if (code != zlSCRIPT_OK)
        return code;
    if (indices.size() != read.terms.size())
        return zlSCRIPT_BAD_SET;
    zlNetScene* scene = viewScene();
    if (!scene)
        return zlSCRIPT_NO_SCENE;
    for (int k = 0; k < read.terms.size(); ++k) {
        const zlThroughConnectionTerm* old = read.terms.at(k);
        const int i = indices.at(k);
        if (old->type == zlTermHole) {
            zlHoleTerm* hole = scene->hole(i);
            if (!hole)
                continue;
            copyIntoHole(*scene, *hole, *old, static_cast<const zlHoleTerm*>(old)->size);
        } else if (zlThroughConnectionTerm* term = withKind(*scene, i, old->type)) {
            zlScriptText::copyRecordFields(sep(), *old, *term);
        }
    }
    // The copies carry no hole links, and a fixture may have changed its kind or its hole.
    scene->relinkHolesAndFixtures();
    return zlSCRIPT_OK;
}

int modifyFixture(QScriptContext* context)
{
    return changeFixture(context, false);
}

int rollbackFixture(QScriptContext* context)
{
    return changeFixture(context, true);
}

} // namespace zlScriptCalls

// What the fixture script functions share: their arguments read in order, the scenes they act
// on, the terms that statement records describe, and the refreshes after a change.
#pragma once

#include "script/command_support.h"

#include <QScriptValue>
#include <QString>
#include <QVector>

#include <initializer_list>
#include <memory>

class QScriptContext;
class QScriptEngine;
class zlNetScene;
class zlThroughConnectionTerm;

namespace zlScriptCall
{

// Argument i of the call as text, or as a 32-bit integer (the engine's conversion); false
// when the argument is of another kind.
bool text(QScriptContext* context, int i, QString& out);
bool number(QScriptContext* context, int i, int& out);
// The result code of an argument of the wrong kind at position i (0 is the first): 2 to 6.
int badArgument(int i);
// The text without its double quote characters.
QString unquoted(QString text);
// Argument i read as the integer list named listName: code 0, the code of an argument of the
// wrong kind, or zlSCRIPT_BAD_SET when the text is no such list.
int intListArgument(QScriptContext* context, int i, const QString& listName, QVector<int>& out);

// The scene the script manager was given (OpenZlt, AddClampProbe), and the scene the 3D view
// holds (every other function); null when there is none.
zlNetScene* managerScene();
zlNetScene* viewScene();

// Removes the fixture that sits in hole h, that very term (an equal one elsewhere in the stage
// is not the hole's); nothing for a hole outside the list or an empty hole.
void removeFixtureOfHole(zlNetScene& scene, int h);

// Rivets, fasteners and drills: the kinds that sit in holes.
bool isInHoleKind(int type);
// The type code that the first base record of that name in a text names ("<name>(type: NAME, …"):
// -1 for a name outside the table, fallback when the text holds no such record.
int recordTypeCode(const QString& record, const QString& baseName, int fallback);
// A new term for a record that statements write for the named kind: a base record named
// "Fixture", or a fixture record whose base record is named "ConnectionTerm". A record keeps the kind
// its own base record names where that kind has the same record form (any kind for a base
// record; rivet, fastener or drill for a fixture record), so that a term's kind always agrees
// with its type code after reading; otherwise the named kind. Null for a kind outside 0..5.
std::unique_ptr<zlThroughConnectionTerm> termForBaseRecord(int namedKind, const QString& record);
std::unique_ptr<zlThroughConnectionTerm> termForFixtureRecord(int namedKind, const QString& record);
// The working record of a kind read with quote removal: a fixture record named "Fixture" for
// 0, 1 and 4 (its kind as termForFixtureRecord gives it), "Clamp" for 2, "Probe" for 3, "Hole"
// for 5. Null for other kinds; ok tells whether the record read.
std::unique_ptr<zlThroughConnectionTerm> readWorkingRecord(int kind, const QString& record, bool& ok);
// The working record of a kind read into a term of the kind it gives, field by field as far as
// it reads; the fields it does not carry keep their values. False when it does not read.
bool readWorkingRecordInto(int kind, const QString& record, zlThroughConnectionTerm& term);

// The record text of a term compared when a statement names a term by its record: the base
// record that DeleteFixture statements carry.
QString matchText(const zlThroughConnectionTerm& term);

// Tree rebuilds in the order given, the window's repaint and the 3D view's redraw: those of
// the undoable commands.
using zlCommandSupport::rebuildTrees;
using zlCommandSupport::redrawView;
using zlCommandSupport::repaint;

} // namespace zlScriptCall

// A native function of the engine made from a function that returns a result code.
template <int (*F)(QScriptContext*)> QScriptValue zlScriptNative(QScriptContext* context, QScriptEngine*)
{
    return QScriptValue(F(context));
}

// The functions of the script statements; each takes the call's arguments and returns its
// result code (zlScriptResult).
namespace zlScriptCalls
{
int openZlt(QScriptContext* context);
int addClampProbe(QScriptContext* context);
int deleteClampProbe(QScriptContext* context);
int selectSet(QScriptContext* context);
int deselectSet(QScriptContext* context);
int addFFE(QScriptContext* context);
int deleteFFE(QScriptContext* context);
int addFFEToSelected(QScriptContext* context);
int deleteFFEFromSelected(QScriptContext* context);
int addFFEToSet(QScriptContext* context);
int deleteFFEFromSet(QScriptContext* context);
int deleteFixture(QScriptContext* context);
int addFixture(QScriptContext* context);

int deleteFixtureSet(QScriptContext* context);
int addFixtureSet(QScriptContext* context);
int deleteHolesSet(QScriptContext* context);
int addHolesSet(QScriptContext* context);
int clearHolesSet(QScriptContext* context);
int fillHolesSet(QScriptContext* context);
int deleteAllFixtures(QScriptContext* context);
int restoreAllFixtures(QScriptContext* context);
int modifyFixtureSet(QScriptContext* context);
int rollbackFixtureSet(QScriptContext* context);
int modifyFixture(QScriptContext* context);
int rollbackFixture(QScriptContext* context);
} // namespace zlScriptCalls

// What the undoable fixture commands share: the scene and journal they work on, the common tail
// (changed state, repaint, tree rebuilds), the record of one term and the checks that a kept
// pointer still names a term of the scene before it is used.
#pragma once

#include "foundation/host.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <initializer_list>

class zlFixtureTerm;
class zlHoleTerm;
class zlNetScene;
class zlThroughConnectionTerm;

namespace zlCommandSupport
{

// The scene of the open project (the script manager's); null when none is open.
zlNetScene* scene();
// Hands one statement to the action journal; ignored when no journal is reachable or started.
void journal(const QString& statement);
// Asks the window for a forced repaint.
void repaint();
// Redraws the 3D view at once, when there is one.
void redrawView();
// Rebuilds the workspace trees in the order given (zlTreeKind values).
void rebuildTrees(std::initializer_list<zlTreeKind> kinds);

// A double quote, the text, a double quote, escaped for the script engine.
QString quoted(const QString& text);
// The statement that changes the masked fields of the terms of the kind's list at the positions
// (hole indices for holes) to those of the working record (quoted): ModifyFixtureSet.
QString modifyFixtureSetStatement(int kind, int mask, const QString& working, const QVector<int>& positions);
// The quoted record of a term by its type: "Clamp", "Probe", "Hole", "Fixture" or
// "ConnectionTerm".
QString termRecord(const QString& sep, const zlThroughConnectionTerm* term);

// Position of the term of that identity in the current stage when it is still there with the
// type; -1 otherwise (also for identity 0, no term). A term a run took away and put back from
// a snapshot keeps its identity; a kept address would name a deleted or another object.
int livePosition(const zlNetScene& scene, uint64_t identity, int type);
// Position of the hole of that identity in the hole list; -1 when it is gone.
int liveHole(const zlNetScene& scene, uint64_t identity);
// A new term of the kind of the type code (rivet 0, fastener 1, drill 4, …) put in slot i of
// the current stage in place of the old one, which is deleted, with the old one's identity; the
// new term, or the old one when the code has no kind or the slot is empty.
zlThroughConnectionTerm* replaceKind(zlNetScene& scene, int i, int type);

// The fixture changes that the commands and the script functions replaying them share.
// Slot i of the current stage, a fixture in a hole, replaced by a fixture of the kind of type
// that takes the fields of values (a copy: the old term is deleted) and keeps the old hole index.
zlFixtureTerm* replaceFixtureKind(zlNetScene& scene, int i, int type, const zlThroughConnectionTerm& values);
// A hole's start and end points and the translations of its orientations from another hole,
// as far as both have them.
void copyHolePositions(zlHoleTerm& hole, const zlHoleTerm& from);
// A term back in the scene: a fixture of a hole into that hole, any other at the end of the
// current stage; the term put back takes the identity of the given one.
void putBack(zlNetScene& scene, const zlThroughConnectionTerm& term);
// The term an add put at addedIndex (-1: none), taken out again where the term of that identity
// is still in the current stage with the type; the position it had, or -1.
int takeOutAdded(zlNetScene& scene, int addedIndex, uint64_t added, int type);
// The selection flags a set selection walks: the holes' in the hole-group mode, else the
// current stage terms', in ascending position, each whose position is listed.
QVector<bool*> listedSelectionFlags(zlNetScene& scene, int mode, const QVector<int>& indices);

} // namespace zlCommandSupport

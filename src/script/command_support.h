// What the undoable fixture commands share: the scene and journal they work on, the common tail
// (changed state, repaint, tree rebuilds), the record of one term and the checks that a kept
// pointer still names a term of the scene before it is used.
#pragma once

#include "foundation/host.h"

#include <QString>
#include <QVector>

#include <initializer_list>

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
// The quoted record of a term by its type: "Clamp", "Probe", "Hole", "Fixture" or
// "ConnectionTerm".
QString termRecord(const QString& sep, const zlThroughConnectionTerm* term);

// Position of that very object in the current stage when it is still there with the type;
// -1 otherwise. The pointer is compared, never followed, until it is found in the stage.
int livePosition(const zlNetScene& scene, const zlThroughConnectionTerm* term, int type);
// Position of that very hole in the hole list; -1 when it is gone.
int liveHole(const zlNetScene& scene, const zlThroughConnectionTerm* hole);
// A new term of the kind of the type code (rivet 0, fastener 1, drill 4, …) put in slot i of
// the current stage in place of the old one, which is deleted; the new term, or the old one
// when the code has no kind or the slot is empty.
zlThroughConnectionTerm* replaceKind(zlNetScene& scene, int i, int type);

} // namespace zlCommandSupport

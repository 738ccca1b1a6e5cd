// Forces of the open scene: force results per hole loaded for display, normal forces of rivets
// and fasteners loaded from text files (by hole or by hole diameter) through the undo stack, and
// the fastener, nodal and pressure computations of the calculation object. Boxes and dialogs go
// through the current host.
#pragma once

#include "foundation/chosen_path.h"
#include "foundation/text_fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QUndoStack;
class zlNetScene;

// The lines of a force file's text, split at CR and LF, empty lines dropped.
QStringList zlForceFileLines(const QByteArray& bytes);
// Whether every field of the lines of a force file's text that is written as a number is a finite
// float: nan, inf or 1e999 in a force file is damage, not a word of a header. False, with why
// naming the file, the line (counted in the text, empty lines too) and the field, otherwise.
bool zlForceNumbersFinite(const QString& fileName, const QByteArray& text, QString& why);
// The fields of a line: split at blanks and tabs, empty fields dropped.
QStringList zlForceLineFields(const QString& line);
// A force as installed in a fixture: the nearest whole number, halves away from zero.
float zlRoundForce(float value);

// A force file as its loaders read it: the lines of zlForceFileLines, the number of each in the
// file (empty lines counted), and the fields that word what is refused.
struct zlForceLines {
    zlForceLines(const QString& fileName, const QByteArray& text);
    QStringList lines;
    QVector<qint64> numbers;
    zlTextFields fields;
};

// Reads, from every line, the first field as a hole index and the field at column (counted from
// 0; a missing field does not read) as a value. Both read: the pair is appended; neither reads:
// line 0 is skipped as a header, a later line gives the box "Error" / "Wrong format in line <i>"
// and false; only one reads: the line is skipped where the other field is missing, and a word
// where the other stands is told (its line, field and word) with false.
bool zlParseForceLines(zlForceLines& file, int column, QVector<int>& indices, QVector<float>& values);

// The folder of the loaders: "<project>/gaps_TEST/Forces_results/", made a real folder of the
// program's own through the scene's folder, or the project's folder itself for the loader by
// diameters.
QString zlForceFolder(zlNetScene& scene, bool byDiameter);
// The open-file dialog of the loaders; empty when cancelled.
zlChosenPath zlChooseForceFile(const QString& folder);

// Force results per hole into the active net's mean and max lists; a recomputation for display
// when the result type shows them. False when nothing was stored.
bool zlLoadForceResults(zlNetScene& scene, const zlChosenPath& fileName);
// Normal forces of the current stage's rivets and fasteners by hole index, one undo step per
// fixture. False when the slot ended before changing anything.
bool zlLoadFixtureForces(zlNetScene& scene, QUndoStack* stack, const zlChosenPath& fileName);
// Normal forces of fasteners by hole diameter, one undo step per diameter.
bool zlLoadForcesByDiameter(zlNetScene& scene, QUndoStack* stack, const zlChosenPath& fileName);

// The fastener forces that close the gap by a value the user enters.
void zlCalculateFastenerForces(zlNetScene& scene, QUndoStack* stack);
// The contact forces in the nodes of the active net (key part only, times 0.1).
void zlCalculateNodalForces(zlNetScene& scene);
// The contact pressure of the active net.
void zlCalculateContactPressure(zlNetScene& scene);

// The result tables of a "-save" command line: the holes' positions, gaps and forces, the gaps of
// every contact point and the normal displacements of every node, appended as blank-separated text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class zlChosenPath;
class zlNetScene;

// Header "Hole_index X Y Z Gap Force" and one row per hole whose base-net complex node is known.
QByteArray zlHoleResultTable(const zlNetScene& scene);
// Header "X1 Y1 Z1 X2 Y2 Z2 Gap" and one row per complex node with two nodes and a pair.
QByteArray zlAllGapsTable(const zlNetScene& scene);
// Header "X1 Y1 Z1 Disp" and one row per scene node: its position and its normal displacement.
QByteArray zlAllNodesTable(const zlNetScene& scene);

// The side-file names: the file name without its last four characters, then "_allGaps.dat" or
// "_allNodes.dat".
QString zlAllGapsFileName(const QString& fileName);
QString zlAllNodesFileName(const QString& fileName);

// The files the open project reads: the project file, part models, nets, gaps, matrices, side
// files and its fastening library, as the scene names them.
QStringList zlOpenProjectFiles(const zlNetScene& scene);
// The first of the names that reaches an existing file of the open project; empty when none does.
QString zlProjectFileAmong(const zlNetScene& scene, const QStringList& names);

// Appends the three tables to the file and its two side files. When one of the three is a file of
// the open project nothing is written and the message names it. Otherwise every table is tried;
// each one that cannot be written whole is taken back off its file and gives the message
// "Cannot write <file>" under the title "Save data". True when all three were written.
bool zlSaveResultTables(const zlNetScene& scene, const zlChosenPath& chosen);

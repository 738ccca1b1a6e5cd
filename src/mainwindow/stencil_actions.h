// Gaps at stg points and stencil files from the main window: the loading-mode box and the read
// of measured gaps, the ".stg" files of the current point sets, and the reset of initial gaps
// from stencil files. Boxes and file dialogs go through the current host.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class zlNetScene;

// Empties the marker list and removes the marker drawables, before a stencil or gap file is read.
void zlClearMarkers(zlNetScene& scene);

// What the master points of the point sets offer: "A" and "C" points (names holding the capital
// letter) and the last set holding an "A" point (0 when none).
struct zlStgLoadingChoice {
    bool hasA = false;
    bool hasC = false;
    int abSet = 0;
    QStringList buttons; // the mode box's buttons, "Cancel" last; only "Standard loading" and
                         // "Cancel" when there is neither kind
    QVector<int> modes;  // the loading mode of each button but "Cancel"
};
zlStgLoadingChoice zlStgLoadingModes(const zlNetScene& scene);

// The mode box (when there are "A" or "C" points), the file dialog and the read of the gaps.
void zlReadStgDataByDialog(zlNetScene& scene, const QString& projectFolder);
// The warning of a load from stg points while the scene has no stg template, with where to get one.
QString zlNoStgTemplateText();
// One ".stg" file per point set under the chosen name; false (box "Cannot write <file>") when a
// file cannot be written, the files of the sets before it staying.
bool zlSaveGapStencilByDialog(const zlNetScene& scene, const QString& projectFolder);
// Reads every chosen stencil file in order, the markers cleared before each; the tree rebuild
// runs after each file read.
void zlResetGapWithStencilByDialog(zlNetScene& scene, const QString& projectFolder,
                                   const std::function<void()>& rebuildTree);

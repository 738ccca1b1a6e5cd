// What the project file names: part files and names, counts, the displacement mode and the
// files of every net. The project reader fills it and the project writer reads it.
#pragma once

#include <QString>
#include <QStringList>

struct zlProjectDescription {
    static constexpr int maxParts = 50;

    // The folder the reader put in front of every name of the file (up to and including its last
    // separator), so that a name in the file is the path less this folder; empty for a description
    // not read from a file.
    QString namesFolder;
    int partCount = 0; // part slots in use
    QString partPaths[maxParts];
    // The model file of each part as the project file names it: a save as moves the part paths
    // into its copy, while the project saved in place goes on naming its own models.
    QString partFiles[maxParts];
    QString partNames[maxParts];
    int assemblyCount = 0;
    int subAreaCount = 0;
    bool absoluteDisplacements = false; // "DispCalc" "Absolute" (true) or "Relative"
    QString coordinateGridFile;
    int netCount = 0;
    QStringList netStructureFiles;
    QStringList rigidityMatrixFiles;
    QStringList rigidityMatrix3DFiles;
    QStringList bodyMatrixFiles;
    QStringList netFlexFiles;
    QStringList monitorMatrixFiles;
    QStringList gravityMatrixFiles;
    QString fasteningMapFile;
    QStringList initialGapFiles;
    QString fixtureInstalledFile;
    QString fictitiousFixationsFile;
    QString fastenerHoleLinksFile;
    QString initGapStencilFile;
    QString operationStagesFile;
};

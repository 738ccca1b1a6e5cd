// What the project file names: part files and names, counts, the displacement mode and the
// files of every net. The project reader fills it and the project writer reads it.
#pragma once

#include <QString>
#include <QStringList>

struct zlProjectDescription {
    static constexpr int maxParts = 50;

    int partCount = 0; // part slots in use
    QString partPaths[maxParts];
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

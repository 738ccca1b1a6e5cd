// One part, assembly or sub-area record of a project, as the project file names it. Group
// indices are positions in the scene's group list; parts come first, so a part's group index
// is its part slot.
#pragma once

#include <QString>
#include <QVector>

enum zlPartGroupKind { zlGROUP_NONE = -1, zlGROUP_PART = 0, zlGROUP_ASSEMBLY = 1, zlGROUP_SUBAREA = 2 };

struct zlPartGroup {
    zlPartGroup() = default;
    explicit zlPartGroup(const QString& groupName) : name(groupName) {}

    QString name;
    int kind = zlGROUP_NONE;
    // Assembly or sub-area: group indices of its member parts, in file order; part: group
    // indices of the assemblies that hold it.
    QVector<int> members;
    QVector<int> subAreas; // part: group indices of the sub-areas that hold it
    // Part: its slot; assembly: its number; sub-area: its sub-area id.
    int index = -1;
    QString mode; // part: "Free", "Rigid" or empty
    bool hasLines = false;
};

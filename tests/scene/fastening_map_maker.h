// Scenes with part and sub-area records, and fastener map texts generated for them, shared by
// the fastener map tests and the benchmark.
#pragma once

#include "scene/net_scene.h"
#include "scene/part_group.h"

#include <QByteArray>
#include <QVector>

#include <random>

// Part records 0 .. partCount - 1 followed by one sub-area record per entry of subAreas (its id
// is its position, its members the listed parts).
inline void zlAddPartsAndSubAreas(zlNetScene& scene, int partCount, const QVector<QVector<int>>& subAreas)
{
    for (int p = 0; p < partCount; ++p) {
        auto* g = new zlPartGroup(QStringLiteral("P%1").arg(p));
        g->kind = zlGROUP_PART;
        g->index = p;
        scene.groups.append(g);
    }
    for (int s = 0; s < subAreas.size(); ++s) {
        auto* g = new zlPartGroup(QStringLiteral("S%1").arg(s));
        g->kind = zlGROUP_SUBAREA;
        g->index = s;
        g->members = subAreas.at(s);
        scene.groups.append(g);
    }
    scene.project.partCount = partCount;
    scene.project.subAreaCount = subAreas.size();
}

// A map of holeCount two-part holes in sub-area 0 of parts 0 and 1: one block per part with the
// same rows, positions on a grid, every seventh hole named.
inline QByteArray zlTwoPartHoleMap(int holeCount)
{
    QByteArray text = "HoleScale=1\r\nFastScale=3\r\n   X    Y    Z    HoleSize\r\n";
    for (int p = 0; p < 2; ++p) {
        text += "  PivotSubAreaId = 0\r\n  PivotPartId = " + QByteArray::number(p) + "\r\n";
        for (int i = 0; i < holeCount; ++i) {
            text += "1  " + QByteArray::number(i % 100) + "  " + QByteArray::number(i / 100) + "  " +
                    QByteArray::number(p) + "  3.2";
            if (i % 7 == 0)
                text += " N" + QByteArray::number(i);
            text += "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

// A random map over the sub-areas of zlAddPartsAndSubAreas: every block of a sub-area has that
// sub-area's row count, and sub-areas come back in random order, so their rows meet the holes
// made before.
inline QByteArray zlRandomHoleMap(std::mt19937& random, const QVector<QVector<int>>& subAreas, int blocks)
{
    QVector<int> rowCounts;
    for (int s = 0; s < subAreas.size(); ++s)
        rowCounts.append(1 + static_cast<int>(random() % 6));
    QByteArray text = "HoleScale=0.5\r\n   X    Y    Z    HoleSize\r\n";
    for (int b = 0; b < blocks; ++b) {
        const int s = static_cast<int>(random() % static_cast<unsigned>(subAreas.size()));
        const int rows = rowCounts.at(s);
        for (int part : subAreas.at(s)) {
            text += "  PivotSubAreaId = " + QByteArray::number(s) + "\r\n";
            text += "  PivotPartId = " + QByteArray::number(part) + "\r\n";
            for (int r = 0; r < rows; ++r) {
                text += QByteArray::number(static_cast<int>(random() % 6)) + "  " +
                        QByteArray::number(static_cast<int>(random() % 50)) + "  " + QByteArray::number(r) +
                        "  " + QByteArray::number(part) + "  " +
                        QByteArray::number(1 + static_cast<int>(random() % 3));
                if (random() % 4 == 0)
                    text += " Name" + QByteArray::number(static_cast<int>(random() % 10));
                text += "\r\n";
            }
            text += "\r\n";
        }
    }
    return text;
}

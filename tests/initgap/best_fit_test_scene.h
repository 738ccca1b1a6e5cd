// Best-fit test data: a pattern of four best-fit points on the corners of an 8 x 8 square with
// one additional point, and a scene with a base net whose nodes the tests place by hand.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "initgap_test_scene.h"

#include <QStringList>

inline QByteArray zlCrlf(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// Line numbers: 1 part line, 2 count, 3 header, 4-7 best-fit rows, 8 additional count, 9 header,
// 10 additional row, 11 best-fit quadrangle count, 12 its row, 13 additional quadrangle count,
// 14 its row.
inline QStringList zlBestFitPatternLines()
{
    return {QStringLiteral("part_ID = 7"),        QStringLiteral("numBestFitNodes = 4"),
            QStringLiteral("n x y z name"),       QStringLiteral("1 0 0 0 P1"),
            QStringLiteral("2\t8 0 0  P2"),       QStringLiteral("3 8 8 0 P3"),
            QStringLiteral("4 0 8 0 P4"),         QStringLiteral("numAddNodes = 1"),
            QStringLiteral("n x y z name"),       QStringLiteral("5 2 4 0 A5"),
            QStringLiteral("QuadranglesBF = 1"),  QStringLiteral("1 2 3 4"),
            QStringLiteral("QuadranglesAdd = 1"), QStringLiteral("1 5 3 4")};
}

struct zlBestFitTestScene : zlInitGapTestScene {
    zlCalcNet* base = nullptr;

    zlBestFitTestScene()
    {
        scene.project.absoluteDisplacements = true; // every net node takes part
        base = addNet();
    }

    // The base net first, then further nets.
    zlCalcNet* addNet() { return zlTestScene::addNet(false); }

    // A scene node that the net lists.
    int addNetNode(zlCalcNet* net, int part, const zlV3d& position, int id)
    {
        const int i = addNode(part, position, id);
        net->appendNode(i);
        return i;
    }

    int readPattern(const QStringList& lines = zlBestFitPatternLines())
    {
        return scene.readBestFitPattern(zlOutsidePath(write(QStringLiteral("p.bfp"), zlCrlf(lines))));
    }
};

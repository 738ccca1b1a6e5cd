// A scene for the initial-gap tests: part slots, nodes placed by hand, a recording host and the
// program log in a temporary folder.
#pragma once

#include "log_capture.h"
#include "test_files.h"
#include "test_scene.h"

struct zlInitGapTestScene : zlTestScene {
    zlLogCapture programLog;

    explicit zlInitGapTestScene(int parts = 3) : zlTestScene(parts) {}

    // A scene node in no net; ids from 100 on by scene index unless given.
    int addNode(int part, const zlV3d& position, int id = -1, const zlV3d& normal = zlV3d(0, 0, 1))
    {
        return zlTestScene::addNode(
            nullptr, zlTestNode(part, id >= 0 ? id : 100 + scene.nodes.size(), position, normal));
    }

    QString logText() const { return programLog.text(); }
};

// A point of a set.
inline zlStgPoint zlMakeStgPoint(float x, float y, float z, float value = -100.0f,
                                 const QString& name = QString())
{
    zlStgPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.value = value;
    p.name = name;
    return p;
}

// A quadrangle of the corners; its masters are the corners that are masters of the set.
inline zlStgQuadrangle zlMakeStgQuad(const zlStgPointSet& set, int a, int b, int c, int d, int number = 0)
{
    zlStgQuadrangle q;
    q.corners = {{a, b, c, d}};
    for (int n : q.corners)
        if (set.isMaster(n))
            q.masters.append(n);
    q.number = number;
    return q;
}

// The gravity loads of one part in one calculation net, as a gravity matrix file gives them.
#pragma once

#include <QVector>

#include <cstdint>

struct zlGravityNodeForces {
    int32_t count = 0;      // number of values
    int32_t nodeNumber = 0; // the node's id plus 1
    QVector<float> values;  // load components of the node
};

struct zlGravityMatrix {
    int32_t partIndex = -1;
    bool is3D = false;
    QVector<zlGravityNodeForces> nodes; // in file order
};

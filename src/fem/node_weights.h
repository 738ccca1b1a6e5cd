// The location of a point as weighted nodes: the nodes around it with interpolation weights, so
// that a field known at the nodes can be interpolated at the point.
#pragma once

#include <QVector>

struct zlNodeWeights {
    // The caller's index of the located thing; -1 when none.
    int owner = -1;
    // Parallel vectors; copies share them until one copy changes.
    QVector<int> nodeIds;
    QVector<double> weights;

    bool isEmpty() const { return nodeIds.isEmpty(); }
    void add(int nodeId, double weight)
    {
        nodeIds.append(nodeId);
        weights.append(weight);
    }
};

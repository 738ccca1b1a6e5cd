// The node record of a calculation net, held by value in the scene's node list and copied into a
// net's own node list. A plain value: copies are memberwise, the lists independent once changed.
#pragma once

#include "foundation/v3d.h"

#include <QString>
#include <QVector>

class zlNetQuad;
class zlKdTreeNode;

struct zlNetNode {
    QString name = QString::fromLatin1(""); // the empty text, not a null text
    int id = -1;                            // node identifier, unique within a part
    zlV3d position;
    zlV3d normal;
    zlV3d tangent;
    int subAreaId = -1;
    int auxId = -1; // second integer column of the structure file; kept and copied only
    int partIndex = -1;
    QVector<int> complexNodes; // scene indices of the complex nodes that contain the node
    zlV3d displacement;
    float scalarValue = 0.0f; // contact pressure
    zlV3d fixtureForce;
    zlV3d reactionForce;
    bool is3D = false;
    QVector<double> netAreas;       // area weight per net index
    int sceneIndex = -1;            // on a net's private copies: the index in the scene list
    QVector<zlNetQuad*> quads;      // every quadrangle that contains the node; not owned
    zlKdTreeNode* kdCell = nullptr; // the kd-tree node holding this record; written by the kd-tree only
};

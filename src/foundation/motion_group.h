// A motion group: a named set of parts that moves as a rigid body ("Rigid") or freely ("Free")
// in the free-part solve. A plain value.
#pragma once

#include <QString>
#include <QVector>

struct zlMotionGroup {
    QString name = QString::fromLatin1("empty"); // the part group it was made from
    QVector<int> partIndices;
    QString mode; // "Rigid" or "Free"
};

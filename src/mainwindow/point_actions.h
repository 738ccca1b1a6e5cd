// The points of a ".xyz" file: records cut at "=", ",", CR and LF, words at blanks and tabs.
#pragma once

#include "foundation/v3d.h"

#include <QByteArray>
#include <QString>
#include <QVector>

struct zlXyzPoint {
    QString name; // empty for a point of three, or five or more, words
    zlV3d position;
};

// The points of the text of the file, one for each record: of three words a point, of four a name
// and a point, of five or more a point in its first three. False, with why naming the file, the
// line and the field, at a record of fewer than three words or a coordinate that is no finite
// float (nothing of the file is taken then).
bool zlReadXyzPoints(const QString& fileName, const QByteArray& text, QVector<zlXyzPoint>& points,
                     QString& why);

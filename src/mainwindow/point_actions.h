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

// The points up to the first record of fewer than three words; the text ends at its first zero
// byte. A word that is no number reads 0.
QVector<zlXyzPoint> zlReadXyzPoints(const QByteArray& bytes);

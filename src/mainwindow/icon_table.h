// The shared table of icon resources of the tool bars, dialogs and trees, and its pictures.
#pragma once

#include <QPixmap>

constexpr int zlIconCount = 103;

// The resource name of icon i (":" + name + ".png"); empty outside 0..102.
QString zlIconResource(int index);
// The icon's picture at its own size; a blank 16 x 16 (32 x 32) picture when the resource is
// missing or the index is outside the table.
QPixmap zlIconPixmap16(int index);
QPixmap zlIconPixmap32(int index);
// The same for a resource name such as ":tb_open.png".
QPixmap zlResourcePixmap32(const QString& resource);

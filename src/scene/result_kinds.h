// The result kinds the displays show, their label names, and the colours of the part
// textures and result balls.
#pragma once

#include <QRgb>
#include <QString>

// Kinds 0..11 are contact-point quantities; 12..15 are the force and distance displays.
constexpr int zlResultKindCount = 16;
constexpr int zlResultLabelNameCount = 12;

// The entry of the "Result type" list; empty outside 0..15.
QString zlResultKindName(int kind);
// The short name used in labels, for kinds 0..11; empty for the others.
QString zlResultLabelName(int kind);

// Colour of a value already clamped into [minimum, maximum]: rainbow for texture mode 1,
// (255, 0, 255) below the bound and (255, 181, 74) from it on for mode 2, red otherwise.
QRgb zlTextureColor(int textureMode, float value, float minimum, float maximum, float bound);

// Widens an empty or negative colour range: max = min + 1e-4 when max - min <= 1e-4.
void zlWidenRange(float minimum, float& maximum);

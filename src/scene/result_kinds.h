// The result kinds the displays show, their label names, and the colours of the part
// textures and result balls.
#pragma once

#include <QRgb>
#include <QString>

// The entries of the "Result type" list. Kinds up to zlRESULT_NORMAL_FORCE are contact-point
// quantities; the others are the force and distance displays.
enum zlResultKind {
    zlRESULT_GAP = 0,
    zlRESULT_INITIAL_GAP = 1,
    zlRESULT_REL_TANG_DISPLACEMENT = 2,
    zlRESULT_DISPLACEMENT_X = 3,
    zlRESULT_DISPLACEMENT_Y = 4,
    zlRESULT_DISPLACEMENT_Z = 5,
    zlRESULT_DISPLACEMENT_NORMAL = 6,
    zlRESULT_ABSOLUTE_DISPLACEMENT = 7,
    zlRESULT_DISPLACEMENT_TANG = 8,
    zlRESULT_PRESSURE = 9,
    zlRESULT_TANG_FORCE = 10,
    zlRESULT_NORMAL_FORCE = 11,
    zlRESULT_MEAN_FORCE = 12,
    zlRESULT_MAX_FORCE = 13,
    zlRESULT_FORCE_IN_NODES = 14,
    zlRESULT_GEODESIC_DISTANCE = 15,
    zlResultKindCount = 16
};
constexpr int zlResultLabelNameCount = 12;

// The entry of the "Result type" list; empty outside 0..15.
QString zlResultKindName(int kind);
// The short name used in labels, for kinds 0..11; empty for the others.
QString zlResultLabelName(int kind);

// The unit of a kind's values ("mm", "daN", "daN/mm²"); empty outside 0..15.
QString zlResultUnit(int kind);
// The kind's name with its unit in brackets, as the legend titles it: "Gap [mm]".
QString zlResultCaption(int kind);

// Colour of a value already clamped into [minimum, maximum]: rainbow for texture mode 1,
// (255, 0, 255) below the bound and (255, 181, 74) from it on for mode 2, red otherwise.
QRgb zlTextureColor(int textureMode, float value, float minimum, float maximum, float bound);

// Widens an empty or negative colour range: max = min + 1e-4 when max - min <= 1e-4.
void zlWidenRange(float minimum, float& maximum);

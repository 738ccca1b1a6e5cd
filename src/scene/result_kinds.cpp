// Names of the result kinds and the texture colour rule.
#include "scene/result_kinds.h"

#include "view3d/rainbow_color.h"

namespace
{

// Indexed by zlResultKind, so the order must follow the enum. A kind added there needs its name at
// the same place here.
const char* const kKindNames[zlResultKindCount] = {"Gap",
                                                   "Initial gap",
                                                   "Rel tang displacement",
                                                   "Displacement X",
                                                   "Displacement Y",
                                                   "Displacement Z",
                                                   "Displacement normal",
                                                   "Absolute displacement",
                                                   "Displacement tang",
                                                   "Pressure",
                                                   "Tang force",
                                                   "Normal force",
                                                   "Mean force",
                                                   "Max force",
                                                   "Force in nodes",
                                                   "Geodesic Distance"};

// Covers only the kinds up to zlRESULT_NORMAL_FORCE, in the same order as the enum.
const char* const kLabelNames[zlResultLabelNameCount] = {"Gap",    "InGap",    "RelTangDisp", "DisplX",
                                                         "DisplY", "DisplZ",   "DisplN",      "DisplAbs",
                                                         "DisplT", "Pressure", "Force T",     "Force N"};

} // namespace

QString zlResultKindName(int kind)
{
    return kind >= 0 && kind < zlResultKindCount ? QString::fromLatin1(kKindNames[kind]) : QString();
}

QString zlResultLabelName(int kind)
{
    return kind >= 0 && kind < zlResultLabelNameCount ? QString::fromLatin1(kLabelNames[kind]) : QString();
}

QString zlResultUnit(int kind)
{
    // Lengths are in mm and forces in daN, as the fixture dialogs state them.
    switch (kind) {
    case zlRESULT_PRESSURE:
        return QStringLiteral("daN/mm\u00b2");
    case zlRESULT_TANG_FORCE:
    case zlRESULT_NORMAL_FORCE:
    case zlRESULT_MEAN_FORCE:
    case zlRESULT_MAX_FORCE:
    case zlRESULT_FORCE_IN_NODES:
        return QStringLiteral("daN");
    default:
        // Distances and displacements need no case of their own. A new kind that is not a length
        // does, or it would be labelled in mm.
        return kind >= 0 && kind < zlResultKindCount ? QStringLiteral("mm") : QString();
    }
}

QString zlResultCaption(int kind)
{
    // An empty unit marks a kind out of range, so the caption is empty too instead of a bare pair
    // of brackets.
    const QString unit = zlResultUnit(kind);
    return unit.isEmpty() ? QString()
                          : zlResultKindName(kind) + QStringLiteral(" [") + unit + QLatin1Char(']');
}

QRgb zlTextureColor(int textureMode, float value, float minimum, float maximum, float bound)
{
    // Needs maximum above minimum, which callers ensure with zlWidenRange. A value of 3 in a range
    // of 1 to 5 lands at 0.5, the middle of the rainbow.
    if (textureMode == 1)
        return zlRainbowColor((value - minimum) / (maximum - minimum));
    if (textureMode == 2)
        return bound > value ? qRgb(255, 0, 255) : qRgb(255, 181, 74);
    return qRgb(255, 0, 0);
}

void zlWidenRange(float minimum, float& maximum)
{
    // Only the upper end moves. A reversed range of 5 to 2 becomes 5 to 5.0001, and one of 1 to 3
    // stays as it is.
    if (maximum - minimum <= 1e-4f)
        maximum = minimum + 1e-4f;
}

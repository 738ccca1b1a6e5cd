// Gap samples for the arrangement benchmarks: the project's initial gaps scaled by
// first + step * k for sample k, written to folder; the initial gaps are put back.
#pragma once

#include "foundation/outside_path.h"
#include "scene/net_scene.h"

#include <QDir>
#include <QLatin1Char>
#include <QString>

inline void zlWriteScaledSamples(zlNetScene& scene, const QString& folder, int count, float first, float step,
                                 int digits)
{
    zlGapSample base;
    scene.initialGaps(base);
    QDir().mkpath(folder);
    for (int k = 0; k < count; ++k) {
        zlGapSample sample = base;
        for (QVector<float>& pairs : sample)
            for (float& g : pairs)
                g *= first + step * static_cast<float>(k);
        scene.setInitialGaps(sample);
        scene.saveRandomGapToBinFile(
            zlOutsidePath(folder + QStringLiteral("/sample%1.bin").arg(k, digits, 10, QLatin1Char('0'))),
            true);
    }
    scene.setInitialGaps(base);
}

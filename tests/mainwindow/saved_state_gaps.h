// What the reopening tests compare: the computed gaps of every contact pair, a cloud of gap
// samples from the program's own generator, and a pair-by-pair comparison that names the first
// pairs showing the gaps of another state.
#pragma once

#include "foundation/random.h"
#include "scene/net_scene.h"
#include "verification/gap_generation.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVector>

#include <cmath>

// Every pair's computed gap, in scene order.
inline QVector<float> zlComputedGaps(const zlNetScene& scene)
{
    QVector<float> gaps;
    for (const zlComplexNode& c : scene.complexNodes)
        for (const zlComplexNodePair& p : c.pairs)
            gaps.append(p.computedGap);
    return gaps;
}

inline void zlExpectGapsNear(const QVector<float>& shown, const QVector<float>& expected)
{
    ASSERT_EQ(shown.size(), expected.size());
    int off = 0;
    for (int i = 0; i < shown.size(); ++i)
        if (std::fabs(shown.at(i) - expected.at(i)) > 1e-5f && off++ < 5)
            ADD_FAILURE() << "pair " << i << " shows " << shown.at(i) << ", its state gives "
                          << expected.at(i);
    EXPECT_EQ(off, 0) << "pairs of " << shown.size() << " that show another state's gap";
}

// A cloud of samples from the generator with a fixed seed (fields of amplitude 0.5 mm added to the
// scene's gaps between parts 0 and 1); its folder, empty when it was not generated.
inline QString zlGenerateTestCloud(zlNetScene& scene, int samples)
{
    zlGapGeneratorParams p;
    p.upPart = 0;
    p.lowPart = 1;
    p.amplitude = 0.5f;
    p.addToInitial = true;
    p.numTests = samples;
    zlFixRandomSeed(2024);
    QString folder;
    const bool generated = zlGenerateGaps(scene, p, &folder);
    zlFixRandomSeed(-1);
    return generated ? folder : QString();
}

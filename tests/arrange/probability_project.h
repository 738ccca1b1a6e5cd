// A 5 x 5 grid with a hole at every node (hole 5 r + c at x = 10 (c + 1), y = 10 (r + 1)) and
// the fake model (closing 1 at a pivot, nothing from 10 mm on) for the arrangement by
// probability, with the gap fields its tests share and its log and table.
#pragma once

#include "arrange_project.h"
#include "test_files.h"

#include "calc/calc_net.h"

// The computed gap is the initial gap, negative ones too.
struct zlRawGapSeam : zlFakeComputeSeam {
    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        zlNetScene* s = set.scene;
        if (!s || !net || !startSolve())
            return false;
        for (int c : net->complexNodeIndices())
            s->complexNodes.update(c, [](zlComplexNode& record) {
                for (zlComplexNodePair& pair : record.pairs)
                    pair.computedGap = pair.initialGap;
            });
        return true;
    }
};

// The grid row of a node at y.
inline int rowOf(float y)
{
    return static_cast<int>(y / 10.0f + 0.5f) - 1;
}

struct zlProbabilityProject : zlArrangeProject {
    zlProbabilityProject()
    {
        std::vector<int> nodes;
        for (int i = 0; i < 25; ++i)
            nodes.push_back(i);
        ok = openGrid(5, nodes, true) && scene->holes.size() == 25;
        for (int h = 0; ok && h < 25; ++h) {
            const zlHoleTerm* hole = scene->holes.at(h);
            ok = hole->pivotPosition.x == 10.0f * (h % 5 + 1) &&
                 hole->pivotPosition.y == 10.0f * (h / 5 + 1) && hole->partIndices.contains(0);
        }
        int pairs = 0;
        for (const zlComplexNode& record : scene->complexNodes)
            pairs += record.pairs.size();
        ok = ok && pairs == 25;
        folder = dir.path() + "/cloud";
    }
    // The samples written as sample0.bin, sample1.bin ...
    bool samples(const QVector<GapField>& fields)
    {
        for (int i = 0; i < fields.size(); ++i)
            if (!writeSample(folder, QString("sample%1.bin").arg(i), fields.at(i)))
                return false;
        return true;
    }
    QString outLog() const
    {
        return QString::fromLatin1(zlReadFileBytes(dir.path() + "/gaps_TEST/Arrange_by_probability_Out.txt"));
    }
    QString table() const
    {
        return QString::fromLatin1(
            zlReadFileBytes(dir.path() + "/gaps_TEST/Arrange_by_probability_Verification.txt"));
    }
    bool ok = false;
    QString folder;
};

// 0.75 at hole 17 (30, 40), 0.055 elsewhere: away from every class bound.
inline float oneHighHole(float x, float y)
{
    return x == 30.0f && y == 40.0f ? 0.75f : 0.055f;
}

// 0.8 at hole 17 and 0.75 at hole 18 (40, 40), 0.055 elsewhere; the second sample swaps the two.
inline float twoHigh0(float x, float y)
{
    return y != 40.0f ? 0.055f : x == 30.0f ? 0.8f : x == 40.0f ? 0.75f : 0.055f;
}
inline float twoHigh1(float x, float y)
{
    return y != 40.0f ? 0.055f : x == 30.0f ? 0.75f : x == 40.0f ? 0.8f : 0.055f;
}

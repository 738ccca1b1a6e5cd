// A model in place of the solver for tests of runs over gap samples. Each installed fixture (a
// rivet, fastener or drill of the current stage in a hole) closes a pair by c (1 - d / R) where
// d, the distance from the pair's first node to the hole's pivot, is below R: the computed gap is
// max(0, initial - the sum over the fixtures). Forces come from the same closings, distances are
// Euclidean. It counts its solves, fails on request, runs a hook before a chosen solve and, when
// asked, takes a set time per solve (without processing events), as a real solve would.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"

#include <QThread>

#include <cmath>
#include <functional>

struct zlFakeComputeSeam : zlComputeSeam {
    float closing = 1.0f; // c: the closing at the pivot
    float reach = 10.0f;  // R
    int solves = 0;       // solves so far (computeNet, calculateForces, nodalForces)
    int failAt = -1;      // the solve with this number (1-based) and every later one fail; -1: none
    int hookAt = -1;      // the hook runs just before the solve with this number
    std::function<void()> hook;
    int solveMilliseconds = 0; // the time each solve takes

    // One installed fixture: its hole's pivot and the fixture's diameter.
    struct Installed {
        zlV3d pivot;
        float diameter = 0.0f;
    };
    static QVector<Installed> installed(const zlNetScene& scene)
    {
        QVector<Installed> list;
        for (int i = 0; i < scene.fixtureCount(); ++i) {
            const auto* term = dynamic_cast<const zlFixtureTerm*>(scene.fixture(i));
            if (!term || !term->isInHole())
                continue;
            if (const zlHoleTerm* hole = scene.hole(term->holeIndex))
                list.append({hole->pivotPosition, term->diameter});
        }
        return list;
    }
    // The closing of one fixture at a point.
    float closingAt(const zlV3d& pivot, const zlV3d& p) const
    {
        const float d = (p - pivot).length();
        return d < reach ? closing * (1.0f - d / reach) : 0.0f;
    }
    float closingAt(const QVector<Installed>& fixtures, const zlV3d& p) const
    {
        float sum = 0.0f;
        for (const Installed& f : fixtures)
            sum += closingAt(f.pivot, p);
        return sum;
    }
    // Counts a solve, runs the hook when due; false when the solve is to fail.
    bool startSolve()
    {
        ++solves;
        if (hook && solves == hookAt)
            hook();
        if (solveMilliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(solveMilliseconds));
        return failAt < 0 || solves < failAt;
    }

    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        zlNetScene* scene = set.scene;
        if (!scene || !net || !startSolve())
            return false;
        const QVector<Installed> fixtures = installed(*scene);
        for (int c : net->complexNodeIndices())
            scene->complexNodes.update(c, [&](zlComplexNode& record) {
                for (zlComplexNodePair& pair : record.pairs)
                    pair.computedGap = std::max(
                        0.0f, pair.initialGap - closingAt(fixtures, scene->node(pair.nodeA).position));
            });
        return true;
    }

    // Per fixture diameter (in order of first appearance): the largest force of its fixtures,
    // a fixture's force being the sum over the net's pairs of max(0, initial - delta) times its
    // closing there, rounded half away from zero.
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override
    {
        zlNetScene* scene = calc.scene;
        zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
        if (!net || !startSolve())
            return {};
        QVector<QPair<float, float>> groups;
        for (const Installed& f : installed(*scene)) {
            float force = 0.0f;
            for (int c : net->complexNodeIndices())
                for (const zlComplexNodePair& pair : scene->complexNodes.at(c).pairs)
                    force += std::max(0.0f, pair.initialGap - delta) *
                             closingAt(f.pivot, scene->node(pair.nodeA).position);
            force = std::round(force);
            int g = 0;
            while (g < groups.size() && groups.at(g).first != f.diameter)
                ++g;
            if (g == groups.size())
                groups.append({f.diameter, force});
            else
                groups[g].second = std::max(groups.at(g).second, force);
        }
        return groups;
    }

    // Per computation node of the net: its part and the closing of every fixture there (zero
    // when delta is -1: nothing solved).
    void nodalForces(zlCalculation& calc, QVector<QPair<float, float>>& result, int netIndex,
                     float delta) override
    {
        result.clear();
        zlNetScene* scene = calc.scene;
        zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
        if (!net)
            return;
        const bool solve = delta != -1.0f;
        if (solve && !startSolve())
            return;
        const QVector<Installed> fixtures = installed(*scene);
        for (int n : net->computationNodeIndices(false)) {
            const zlNetNode& node = scene->node(n);
            result.append(
                {static_cast<float>(node.partIndex), solve ? closingAt(fixtures, node.position) : 0.0f});
        }
    }

    // One record per quadrangle of the part on the tool's net: its centre and the straight
    // distance from the start quadrangle's centre; the mean force value is 0.
    std::vector<zlNetDistanceRecord> distancesFrom(zlNetDistance& tool, int start,
                                                   const QVector<QPair<float, float>>&, int part,
                                                   int mode) override
    {
        if (mode == 2 || !tool.net)
            return {};
        const std::vector<zlV3d> centres = tool.quadCentres(tool.net->quadIndicesOfPart(part));
        if (start < 0 || start >= static_cast<int>(centres.size()))
            return {};
        std::vector<zlNetDistanceRecord> out;
        for (const zlV3d& centre : centres) {
            zlNetDistanceRecord r;
            r.x = centre.x;
            r.y = centre.y;
            r.z = centre.z;
            r.distance = (centre - centres[static_cast<size_t>(start)]).length();
            out.push_back(r);
        }
        return out;
    }
};

// A generated two-plate project with empty holes opened for the arrangement tests: the holes of
// chosen grid nodes, initial gaps set from a function of the position, gap samples written from
// such functions, an undo stack behind the command path and, when asked, the fake compute model
// in place of the solver.
#pragma once

#include "../calc/driver_project.h"
#include "fake_compute_seam.h"
#include "reader_words.h"

#include "arrange/arrange_options.h"
#include "calc/fixture_terms.h"
#include "foundation/outside_path.h"
#include "script/script_manager.h"

#include <QDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

struct zlArrangeProject : zlDriverProject {
    using GapField = std::function<float(float x, float y)>;

    zlQMZScriptManager manager;
    QUndoStack stack;
    zlFakeComputeSeam seam;

    // Two plates of n x n nodes 10 mm apart, empty holes at the grid nodes given (r * n + c, at
    // x = 10 (c + 1), y = 10 (r + 1)); the fake model computes when fake is set; every grid cell
    // a quadrangle of the net with cellQuadrangles.
    bool openGrid(int n, const std::vector<int>& holeNodes, bool fake, bool cellQuadrangles = false)
    {
        zlExampleOptions o;
        o.gridSize = n;
        o.installFasteners = false;
        o.holeNodes = holeNodes;
        o.cellQuadrangles = cellQuadrangles;
        if (!open(o) || !scene->loadLibrary(zlExampleProjectPath(o, dir.path())))
            return false;
        manager.setScene(scene.get());
        manager.setUndoStack(&stack);
        if (fake)
            scene->setComputeSeam(&seam);
        return true;
    }

    // Holes at the five nodes of the middle row of a 5 x 5 grid (x = 10 ... 50, y = 30), their
    // initial gaps rowGaps and 0.05 elsewhere; the fake model closes 1 at a pivot, 1/3 at 10 mm
    // and nothing from 15 mm on.
    bool openRow(const QVector<float>& rowGaps);

    // Every pair's initial gap from the position of its first node.
    zlGapSample gapsFrom(const GapField& f) const
    {
        zlGapSample sample;
        for (const zlComplexNode& record : scene->complexNodes) {
            QVector<float> pairs;
            for (const zlComplexNodePair& pair : record.pairs) {
                const zlV3d p = scene->node(pair.nodeA).position;
                pairs.append(f(p.x, p.y));
            }
            sample.append(pairs);
        }
        return sample;
    }
    void setGaps(const GapField& f) { scene->setInitialGaps(gapsFrom(f)); }

    // Writes a sample file of the gaps f into folder (created) and leaves the scene's gaps as
    // they were.
    bool writeSample(const QString& folder, const QString& name, const GapField& f)
    {
        QDir().mkpath(folder);
        zlGapSample before;
        scene->initialGaps(before);
        scene->setInitialGaps(gapsFrom(f));
        const bool ok = scene->saveRandomGapToBinFile(zlOutsidePath(folder + "/" + name), true);
        scene->setInitialGaps(before);
        return ok;
    }

    // The current stage's terms as copies, and the check that the stage holds terms of the same
    // kinds with the same fields, in the same order.
    std::vector<std::unique_ptr<zlThroughConnectionTerm>> stageTerms() const
    {
        std::vector<std::unique_ptr<zlThroughConnectionTerm>> list;
        for (int i = 0; i < scene->fixtureCount(); ++i)
            list.emplace_back(scene->fixture(i)->clone());
        return list;
    }
    void expectStageTerms(const std::vector<std::unique_ptr<zlThroughConnectionTerm>>& before) const
    {
        ASSERT_EQ(scene->fixtureCount(), static_cast<int>(before.size()));
        for (int i = 0; i < scene->fixtureCount(); ++i) {
            EXPECT_EQ(typeid(*scene->fixture(i)), typeid(*before.at(i)));
            EXPECT_TRUE(scene->fixture(i)->equals(*before.at(i)));
        }
    }

    // The scene holes that hold a fixture, ascending.
    QVector<int> filledHoles() const
    {
        QVector<int> filled;
        for (int h = 0; h < scene->holes.size(); ++h)
            if (scene->holes.at(h)->perforationStructure)
                filled.append(h);
        return filled;
    }
};

// A rivet named after its hole installed in hole h.
inline bool zlInstallRivet(zlNetScene& scene, int h)
{
    zlRivetTerm rivet;
    rivet.name = QStringLiteral("R") + QString::number(h);
    rivet.diameter = 4.8f;
    return scene.installFixtureInHole(rivet, h);
}

// A gap field over the middle row y = 30 of a 5 x 5 grid: rowGaps[c] at x = 10 (c + 1), the
// value elsewhere everywhere else.
inline zlArrangeProject::GapField zlMiddleRowGaps(QVector<float> rowGaps, float elsewhere)
{
    return [rowGaps, elsewhere](float x, float y) {
        if (y != 30.0f)
            return elsewhere;
        const int c = static_cast<int>(x / 10.0f + 0.5f) - 1;
        return rowGaps.value(c, elsewhere);
    };
}

// The one box of a run that its cloud ended, its words of the stop given ("%R" standing for a
// reader's words, "%F" for the folder), and no other box before it.
inline void zlExpectCloudErrorBox(const zlArrangeProject& p, const QString& stop, const QString& folder)
{
    EXPECT_TRUE(p.host.messages.isEmpty());
    ASSERT_EQ(p.host.errorLogs.size(), 1);
    EXPECT_TRUE(
        zlTextWithReason(p.host.errorLogs.first(),
                         "Error with cloud of gaps: check folder and files\r\nThe arrangement stopped: " +
                             QString(stop).replace("%F", folder) +
                             "\r\nThe fasteners it tried are taken out again, and no file is written."))
        << qPrintable(p.host.errorLogs.first());
}

inline bool zlArrangeProject::openRow(const QVector<float>& rowGaps)
{
    if (!openGrid(5, {10, 11, 12, 13, 14}, true))
        return false;
    seam.closing = 1.0f;
    seam.reach = 15.0f;
    setGaps(zlMiddleRowGaps(rowGaps, 0.05f));
    return true;
}

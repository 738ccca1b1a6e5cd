// The mean and maximum force display (balls and range fields) after the force runs that fill it:
// the run over a cloud of gap samples, a single "Calculate forces" after it and a load of force
// results, with the base net alone and with a further net flagged for calculation.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_widget.h"
#include "view3d/rainbow_color.h"

#include "examples/example_project.h"
#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "test_files.h"
#include "window_fixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

// Forces per hole given run by run, kept in the net's per-hole statistics as the driver keeps
// them (sum, count and largest); the groups of fastener diameters come from the model.
struct ScriptedForces : zlFakeComputeSeam {
    QVector<QVector<float>> runs;
    int next = 0;
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override
    {
        const QVector<QPair<float, float>> groups = zlFakeComputeSeam::calculateForces(calc, netIndex, delta);
        zlCalcNet& net = *calc.scene->netByIndex(netIndex);
        const int holes = calc.scene->holes.size();
        net.holeForces = runs.value(next++);
        net.holeForces.resize(holes);
        net.addHoleForceRun(holes);
        return groups;
    }
};

// What a force display should show: per hole of the example (all hold a fastener) the value.
struct Shown {
    QVector<float> mean;
    QVector<float> max;
};

class ForceDisplay : public zlWindowTest
{
  protected:
    // The example of five holes in a row, each with a fastener; with a second net flagged for
    // calculation when asked.
    void open(bool twoNets)
    {
        zlExampleOptions o;
        o.twoNets = twoNets;
        ASSERT_TRUE(loadExampleWindow(o));
        s = window->scene();
        ASSERT_EQ(s->holes.size(), 5);
        if (twoNets) {
            ASSERT_EQ(s->netSet->nets.size(), 1u);
            s->netSet->nets[0]->active = true;
            ASSERT_NE(s->netSet->activeNet(), s->netSet->baseNet.get());
        }
        s->setComputeSeam(&seam);
        window->view()->rainbowBalls = 1;
        host->messages.clear();
    }
    void TearDown() override
    {
        if (s)
            s->setComputeSeam(nullptr);
        zlWindowTest::TearDown();
    }

    // The cloud run over three samples through the tool-bar action; the table it wrote.
    Shown cloudRun()
    {
        const QString cloud = projectDir + "/cloud";
        QDir().mkpath(cloud);
        for (const char* name : {"s1.bin", "s2.bin", "s3.bin"})
            EXPECT_TRUE(s->saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
        const QString results = projectDir + "/gaps_TEST/Forces_results/cloud.txt";
        host->doubleAnswers.enqueue(0.5);
        host->folderAnswers.enqueue(cloud);
        host->fileAnswers.enqueue(results);
        window->getVertToolBar()->actCalcForces->trigger();
        return table(results);
    }
    // The mean and maximum columns of a results table.
    static Shown table(const QString& path)
    {
        Shown shown;
        const QStringList lines =
            QString::fromLatin1(zlReadFileBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i) {
            const QStringList f = lines.at(i).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            if (f.size() != 6) {
                ADD_FAILURE() << "table line " << i;
                continue;
            }
            shown.mean.append(f.at(4).toFloat());
            shown.max.append(f.at(5).toFloat());
        }
        return shown;
    }

    // The display of result type 12 (means) or 13 (maxima) in the global range mode: the range
    // fields are the smallest and largest value, each ball the rainbow colour of its value.
    void expectShown(int kind, const QVector<float>& values)
    {
        SCOPED_TRACE(kind);
        ASSERT_EQ(values.size(), 5);
        s->rangeMode = zlRANGE_GLOBAL;
        host->messages.clear();
        window->onActionVisualizeDisplacementIndex(kind);
        EXPECT_TRUE(host->messages.isEmpty()) << host->messages.value(0).text.toStdString();
        const float min = *std::min_element(values.begin(), values.end());
        const float max = *std::max_element(values.begin(), values.end());
        EXPECT_EQ(window->minField()->text(), QString::number(min, 'f', 3));
        EXPECT_EQ(window->maxField()->text(), QString::number(max, 'f', 3));
        ASSERT_EQ(s->markers.size(), 5);
        for (int h = 0; h < 5; ++h) {
            const QRgb rgb = zlRainbowColor((values.at(h) - min) / (max - min));
            const zlGlGeo* ball = s->markers.at(h);
            EXPECT_EQ(QColor::fromRgbF(ball->color[0], ball->color[1], ball->color[2]).rgb(),
                      QColor(rgb).rgb())
                << "hole " << h;
        }
    }

    ScriptedForces seam;
    zlNetScene* s = nullptr;
};

TEST_F(ForceDisplay, ShowsTheForcesOfTheLastRunOnTheNetItWrote)
{
    for (bool twoNets : {false, true}) {
        SCOPED_TRACE(twoNets ? "a further net flagged" : "the base net alone");
        open(twoNets);
        seam.next = 0;
        seam.runs = {{10, 20, 30, 40, 50}, {30, 20, 10, 0, 50}, {20, 50, 20, 20, 50}, {5, 15, 25, 35, 45}};

        // Three samples: means 20 30 20 20 50, maxima 30 50 30 40 50.
        const Shown cloud = cloudRun();
        ASSERT_EQ(seam.next, 3);
        EXPECT_EQ(cloud.mean, (QVector<float>{20, 30, 20, 20, 50}));
        EXPECT_EQ(cloud.max, (QVector<float>{30, 50, 30, 40, 50}));
        expectShown(12, cloud.mean);
        expectShown(13, cloud.max);

        // One "Calculate forces" afterwards starts the statistics afresh: its forces alone.
        host->choices.enqueue(0);
        host->doubleAnswers.enqueue(0.5);
        window->onActionCalculateForces();
        ASSERT_EQ(seam.next, 4);
        expectShown(12, seam.runs.at(3));
        expectShown(13, seam.runs.at(3));

        // Force results loaded by hole index.
        const QString file = projectDir + "/gaps_TEST/Forces_results/loaded.txt";
        zlWriteFileBytes(file, "HoleId X Y Z Mean Max\r\n0 0 0 0 12.5 20\r\n1 0 0 0 7 9\r\n2 0 0 0 3 "
                               "30\r\n3 0 0 0 4.25 8\r\n4 0 0 0 1 2\r\n");
        host->fileAnswers.enqueue(file);
        window->onActionLoadForces();
        expectShown(12, {12.5f, 7, 3, 4.25f, 1});
        expectShown(13, {20, 9, 30, 8, 2});
        TearDown();
        s = nullptr;
    }
}

} // namespace

// Arrangement runs that meet one fastener set more than once: the outcome of each run (code,
// holes, undo steps, the whole arrangement log) is compared with the outcome recorded before the
// runs reused their trial values, and the solves each run makes are counted.
#include "arrange_project.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

// Three rows of holes on a 5 x 5 grid (y = 20, 30, 40) with gaps that vary over the plate.
struct ReuseProject : zlArrangeProject {
    QString cloud;
    bool ok = false;

    static GapField field(float a, float b)
    {
        return [a, b](float x, float y) { return 0.05f + 0.3f * std::fabs(std::sin(a * x + b * y)); };
    }

    ReuseProject()
    {
        std::vector<int> holes;
        for (int k = 5; k < 20; ++k)
            holes.push_back(k);
        ok = openGrid(5, holes, true);
        if (!ok)
            return;
        seam.closing = 1.0f;
        seam.reach = 15.0f;
        setGaps(field(0.07f, 0.11f));
        cloud = path("cloud");
        ok = writeSample(cloud, "s1.bin", field(0.07f, 0.11f)) &&
             writeSample(cloud, "s2.bin", field(0.05f, 0.13f)) &&
             writeSample(cloud, "s3.bin", field(0.09f, 0.03f));
    }

    // The program log from the first arrangement line on, with the elapsed times and the folders
    // written as names.
    QString arrangeLog() const
    {
        QString text = log();
        text = text.mid(text.indexOf(QStringLiteral("Arrange: ")));
        text.replace(QRegularExpression("elapsed time    [0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?( sec)?"),
                     "elapsed time    T\\3");
        text.replace(cloud, "<cloud>");
        text.replace(dir.path(), "<project>");
        return text;
    }
};

struct ReuseRun {
    const char* name;
    std::function<int(ReuseProject&)> run;
    int rivets;       // rivets installed in holes 1, 4, 7, ... before the run
    int solvesBefore; // the solves of the run when every measure was computed afresh
    int solves;       // the solves of the run now
};

QString outcome(const ReuseRun& r, ReuseProject& p, int code)
{
    QString text =
        QStringLiteral("==== %1: code %2, undo steps %3, filled").arg(r.name).arg(code).arg(p.stack.count());
    for (int h : p.filledHoles())
        text += QStringLiteral(" %1").arg(h);
    return text + QStringLiteral("\n") + p.arrangeLog() + QStringLiteral("\n");
}

QString expectedText()
{
    QFile file(QStringLiteral(ZELT_ARRANGE_TEST_SOURCE "/trial_reuse_expected.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TEST(TrialReuse, RunsKeepTheirOutcomeWithFewerSolves)
{
    const auto number = [](float criterion, bool cloud) {
        return [=](ReuseProject& p) {
            return p.scene->arrangeByNumber(false, 3, 10.5f, 2, 3, criterion, cloud,
                                            cloud ? p.cloud : QString());
        };
    };
    const auto rearrange = [](float criterion, bool cloud) {
        return [=](ReuseProject& p) {
            return p.scene->rearrangeByNumber(false, 0, 10.5f, 2, 3, criterion, cloud,
                                              cloud ? p.cloud : QString());
        };
    };
    const auto byGap = [](bool rearranging, bool cloud) {
        return [=](ReuseProject& p) {
            const QString folder = cloud ? p.cloud : QString();
            return rearranging ? p.scene->rearrangeByGap(false, 0.2f, 10.5f, 2, 3, cloud, folder)
                               : p.scene->arrangeByGap(false, 0.2f, 10.5f, 2, 3, cloud, folder);
        };
    };
    const ReuseRun runs[] = {
        {"by number, largest gap", number(-1.0f, false), 0, 26, 21},
        {"by number, share", number(0.1f, false), 0, 15, 13},
        {"by number, largest gap, cloud", number(-1.0f, true), 0, 126, 81},
        {"by number, share, cloud", number(0.1f, true), 0, 93, 66},
        {"rearrange, largest gap", rearrange(-1.0f, false), 3, 32, 20},
        {"rearrange, share", rearrange(0.1f, false), 3, 32, 20},
        {"rearrange, largest gap, cloud", rearrange(-1.0f, true), 3, 198, 60},
        {"rearrange, share, cloud", rearrange(0.1f, true), 3, 198, 60},
        {"by gap", byGap(false, false), 0, 290, 225},
        {"by gap, cloud", byGap(false, true), 0, 1050, 651},
        {"rearrange by gap", byGap(true, false), 4, 42, 28},
        {"rearrange by gap, cloud", byGap(true, true), 4, 1380, 372},
    };
    QString all;
    for (const ReuseRun& r : runs) {
        SCOPED_TRACE(r.name);
        ReuseProject p;
        ASSERT_TRUE(p.ok);
        for (int k = 0; k < r.rivets; ++k)
            ASSERT_TRUE(zlInstallRivet(*p.scene, 3 * k + 1));
        const int before = p.seam.solves;
        const int code = r.run(p);
        all += outcome(r, p, code);
        EXPECT_EQ(p.seam.solves - before, r.solves);
        EXPECT_LT(r.solves, r.solvesBefore);
    }
    const QString expected = expectedText();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_TRUE(all == expected);
    if (all != expected) {
        QFile out(QStringLiteral("trial_reuse_actual.txt"));
        if (out.open(QIODevice::WriteOnly))
            out.write(all.toUtf8());
    }
}

// The fake model that also counts its solves per fastener set (the holes that hold a fixture).
struct SetCountingSeam : zlFakeComputeSeam {
    QMap<QString, int> solvesPerSet;

    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        if (set.scene) {
            QString key;
            for (int h = 0; h < set.scene->holes.size(); ++h)
                if (set.scene->holes.at(h)->perforationStructure)
                    key += QStringLiteral(" %1").arg(h);
            ++solvesPerSet[key];
        }
        return zlFakeComputeSeam::computeNet(set, net);
    }
};

// Over a cloud of five samples every fastener set a run by number meets is computed once per
// sample: the start and the first choice of step 0 share their pass over the cloud.
TEST(TrialReuse, EverySetIsComputedOncePerSampleOverACloud)
{
    struct Case {
        const char* name;
        int algorithm;
        int number;
        float criterion;
        bool rearranging;
        int rivets;
        int code;
    };
    const Case cases[] = {
        {"step 0 only, largest gap", 0, 3, -1.0f, false, 0, zlARRANGE_NUMBER_DONE},
        {"constant radius, largest gap", 2, 3, -1.0f, false, 0, zlARRANGE_NUMBER_DONE},
        {"descending radius, share", 3, 2, 0.1f, false, 0, zlARRANGE_NUMBER_DONE},
        {"until no gain, largest gap", 4, 2, -1.0f, false, 0, zlARRANGE_NUMBER_DONE},
        {"no fastener, share", 2, 0, 0.1f, false, 0, zlARRANGE_NUMBER_DONE},
        {"adding to installed rivets", 0, 2, -1.0f, true, 2, zlARRANGE_ADD_DONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReuseProject p;
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.writeSample(p.cloud, "s4.bin", ReuseProject::field(0.02f, 0.17f)) &&
                    p.writeSample(p.cloud, "s5.bin", ReuseProject::field(0.11f, 0.06f)));
        SetCountingSeam seam;
        seam.closing = p.seam.closing;
        seam.reach = p.seam.reach;
        p.scene->setComputeSeam(&seam);
        for (int k = 0; k < c.rivets; ++k)
            ASSERT_TRUE(zlInstallRivet(*p.scene, 3 * k + 1));
        // The solves of one computation of the model.
        p.scene->evaluateArrangement();
        const int perComputation = seam.solves;
        ASSERT_GT(perComputation, 0);
        seam.solves = 0;
        seam.solvesPerSet.clear();

        const int code = c.rearranging ? p.scene->rearrangeByNumber(false, c.number, 10.5f, c.algorithm, 3,
                                                                    c.criterion, true, p.cloud)
                                       : p.scene->arrangeByNumber(false, c.number, 10.5f, c.algorithm, 3,
                                                                  c.criterion, true, p.cloud);
        EXPECT_EQ(code, c.code);
        EXPECT_GT(seam.solvesPerSet.size(), 0);
        for (auto it = seam.solvesPerSet.cbegin(); it != seam.solvesPerSet.cend(); ++it)
            EXPECT_EQ(it.value(), 5 * perComputation) << "holes" << it.key().toStdString();
        EXPECT_EQ(seam.solves, 5 * perComputation * seam.solvesPerSet.size());
    }
}

} // namespace

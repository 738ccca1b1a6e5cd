// Geodesic positioning on the middle row of a 5 x 5 grid with the fake model (straight
// distances between quadrangle centres, no record values): the inputs, the codes, the
// installed holes and the cloud aggregate.
#include "arrange_project.h"

#include "arrange/geodesic_arrangement.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "file_size_limit.h"
#include "foundation/project_folder.h"
#include "scripted_host.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace
{

zlArrangeOptions emptyHoles(zlArrangeProject& p, int newCount)
{
    zlArrangeOptions o;
    o.algorithm = 1;
    o.newCount = newCount;
    o.criterion = 0.1f;
    p.scene->collectEmptyHoles(o, false);
    return o;
}

TEST(ArrangeGeodesic, InputsAndEarlyEnds)
{
    struct Case {
        const char* name;
        int newCount;
        QVector<double> a;
        QVector<int> p;
        int questions;
        int code;
    };
    const Case cases[] = {
        {"more fasteners than holes: nothing asked", 6, {1.0}, {3}, 0, zlARRANGE_TOO_FEW_HOLES},
        {"a cancelled", 1, {}, {3}, 1, zlARRANGE_CANCELLED},
        {"p cancelled", 1, {1.0}, {}, 2, zlARRANGE_CANCELLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        for (double a : c.a)
            p.host.doubleAnswers.enqueue(a);
        for (int v : c.p)
            p.host.intAnswers.enqueue(v);
        zlArrangeOptions o = emptyHoles(p, c.newCount);
        EXPECT_EQ(p.scene->arrangeGeodesic(o), c.code);
        EXPECT_EQ(p.host.questions.size(), c.questions);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        EXPECT_EQ(p.seam.solves, 0);
        EXPECT_TRUE(p.host.messages.isEmpty());
    }
}

TEST(ArrangeGeodesic, InstallsTheHeadOfTheOrder)
{
    // The active net of this project gives the fake a single quadrangle record, so every hole
    // has vertex 0, every distance and value is 0 and each step's tie goes to the later hole:
    // the order starts at hole 0 (or the pre-installed hole) and continues from hole 4 down.
    struct Case {
        const char* name;
        int preinstalled;
        int newCount;
        QVector<int> filled;
    };
    const Case cases[] = {
        {"two new", -1, 2, {0, 4}},
        {"one new after a pre-installed hole", 2, 1, {2, 4}},
        {"all of them", -1, 5, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        if (c.preinstalled >= 0) {
            ASSERT_TRUE(p.scene->fillHoleWithDefault(0, c.preinstalled));
        }
        p.host.doubleAnswers.enqueue(0.0);
        p.host.intAnswers.enqueue(3);
        zlArrangeOptions o = emptyHoles(p, c.newCount);
        o.installedCount = c.preinstalled >= 0 ? 1 : 0;
        EXPECT_EQ(p.scene->arrangeGeodesic(o), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(p.filledHoles(), c.filled);
        EXPECT_EQ(p.host.questions.value(0).text, QString("distance * (force)^a, a ="));
        EXPECT_EQ(p.host.questions.value(1).text, QString("lp-norm, p = "));
        // One nodal-force solve and the computation with the new fasteners.
        EXPECT_EQ(p.seam.solves, 2);
        const QString log = p.log();
        EXPECT_TRUE(log.contains("Arrange: \r\n  alfaPow =  0\r\n")) << log.toStdString();
        EXPECT_TRUE(log.contains("Arrange: \r\n  Pow =  3\r\n"));
        EXPECT_TRUE(log.contains("Arrange: \r\n  Delta =  0.1\r\n"));
    }
}

TEST(ArrangeGeodesic, MissingDefaultFastenerInstallsNothing)
{
    zlArrangeProject p;
    ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
    // Hole 4 comes second in the order; hole 0 before it must not be filled either.
    p.scene->holes[4]->setDefaultFastenerName("Missing");
    p.host.doubleAnswers.enqueue(0.0);
    p.host.intAnswers.enqueue(3);
    zlArrangeOptions o = emptyHoles(p, 2);
    EXPECT_EQ(p.scene->arrangeGeodesic(o), zlARRANGE_NO_DEFAULT_FASTENER);
    EXPECT_EQ(p.scene->fixtureCount(), 0);
}

// A cloud of no sample, or one whose sample cannot be read, ends the positioning: the run's one
// box says which sample (or that the folder holds none), why and after how many; no reader's box
// comes before it and nothing is installed.
TEST(ArrangeGeodesic, CloudFailures)
{
    struct Case {
        const char* name;
        QStringList good; // samples of the row's gaps
        QStringList bad;  // files that hold no sample
        const char* stop; // "%F": the cloud folder; "%R": the reader's words
    };
    const Case cases[] = {
        {"no sample", {}, {}, "the folder \"%F\" holds no gap sample"},
        {"the only sample refused",
         {},
         {"a.bin"},
         "sample \"a.bin\" cannot be read, after 0 of 1 samples: %R"},
        {"the second sample refused",
         {"a.bin"},
         {"b.bin"},
         "sample \"b.bin\" cannot be read, after 1 of 2 samples: %R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        const QString folder = p.dir.path() + "/cloud";
        QDir().mkpath(folder);
        for (const QString& name : c.good)
            ASSERT_TRUE(p.writeSample(folder, name, [](float, float) { return 0.2f; }));
        for (const QString& name : c.bad) {
            QFile bad(folder + "/" + name);
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write("not a sample");
        }
        p.host.doubleAnswers.enqueue(1.0);
        p.host.intAnswers.enqueue(3);
        EXPECT_EQ(p.scene->arrangeByNumber(false, 1, 0.0f, 1, 0, 0.1f, true, folder), zlARRANGE_CLOUD_ERROR);
        zlExpectCloudErrorBox(p, c.stop, folder);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        EXPECT_EQ(p.stack.count(), 0);
    }
}

TEST(ArrangeGeodesic, CloudAggregateIsAnLpNorm)
{
    // The fake's nodal force does not depend on the gaps: with one fastener in hole 2 every
    // sample gives the same force F per node, so over two samples the sum of F^p is 2 F^p and
    // the maximum is F.
    zlArrangeProject p;
    ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
    ASSERT_TRUE(p.scene->fillHoleWithDefault(0, 2));
    const QString folder = p.dir.path() + "/cloud";
    ASSERT_TRUE(p.writeSample(folder, "s1.bin", [](float, float) { return 0.2f; }));
    ASSERT_TRUE(p.writeSample(folder, "s2.bin", [](float, float) { return 0.3f; }));
    zlCalcNet* net = p.scene->netSet->activeNet();
    QVector<QPair<float, float>> single;
    p.seam.nodalForces(*p.scene->calculation, single, net->index, 0.1f);
    const QStringList samples = {"s1.bin", "s2.bin"};
    struct Case {
        int p;
        double factor; // the aggregate over F^p
        double power;
    };
    const Case cases[] = {{1, 2.0, 1.0}, {2, 2.0, 2.0}, {10, 1.0, 1.0}, {50, 1.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        std::vector<double> values(static_cast<size_t>(single.size()), 0.0);
        std::vector<int> parts(values.size(), -1);
        ASSERT_TRUE(p.scene->cloudNodalForces(samples, folder, 0.1f, values, parts, c.p, 4));
        bool someForce = false;
        for (int j = 0; j < single.size(); ++j) {
            const double f = single[j].second;
            someForce = someForce || f > 0.0;
            EXPECT_DOUBLE_EQ(values[static_cast<size_t>(j)], c.factor * std::pow(f, c.power));
            EXPECT_EQ(parts[static_cast<size_t>(j)], static_cast<int>(single[j].first));
        }
        EXPECT_TRUE(someForce);
    }
}

} // namespace

namespace
{

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ArrangeGeodesicTwoPatterns, InputsAndTooFewHoles)
{
    struct Case {
        const char* name;
        QVector<int> preinstalled;
        QVector<double> a;
        int questions;
        int code;
    };
    const Case cases[] = {
        {"a cancelled", {}, {}, 1, zlARRANGE_CANCELLED},
        // One empty hole left: asked both, then refused.
        {"one valid hole", {0, 1, 2, 3}, {1.0}, 2, zlARRANGE_TOO_FEW_HOLES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        for (int h : c.preinstalled)
            ASSERT_TRUE(p.scene->fillHoleWithDefault(0, h));
        for (double a : c.a)
            p.host.doubleAnswers.enqueue(a);
        p.host.intAnswers.enqueue(3);
        zlArrangeOptions o = emptyHoles(p, 1);
        EXPECT_EQ(p.scene->arrangeGeodesicTwoPatterns(o), c.code);
        EXPECT_EQ(p.host.questions.size(), c.questions);
        EXPECT_FALSE(QDir(p.host.folder + "/two_patterns_geodesic").exists());
    }
}

TEST(ArrangeGeodesicTwoPatterns, WritesTwoDisjointPatterns)
{
    // The free holes split into half (rounded down) and the rest, with no hole in both and no
    // pre-installed hole in either. Every distance is 0 here (one quadrangle record), so each
    // pick is the last free hole: A starts at the first free hole, then takes the last; B
    // starts at the best of that turn left over, then its own picks follow.
    struct Case {
        const char* name;
        QVector<int> preinstalled;
        int first;
        QVector<int> free;
        int sizeA;
        QByteArray a;
        QByteArray b;
    };
    const Case cases[] = {
        {"five holes: two and three", {}, 0, {0, 1, 2, 3, 4}, 2, "0 4 \r\n", "3 2 1 \r\n"},
        {"hole 0 pre-installed is never taken", {0}, 1, {1, 2, 3, 4}, 2, "1 4 \r\n", "3 2 \r\n"},
        // A is full after its first hole: the turn passes, B starts at the last free hole.
        {"three holes: one and two", {1, 3}, 0, {0, 2, 4}, 1, "0 \r\n", "4 2 \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        for (int h : c.preinstalled)
            ASSERT_TRUE(p.scene->fillHoleWithDefault(0, h));
        p.host.doubleAnswers.enqueue(0.0);
        p.host.intAnswers.enqueue(3);
        zlArrangeOptions o = emptyHoles(p, 1);
        const int fixtures = p.scene->fixtureCount();
        EXPECT_EQ(p.scene->arrangeGeodesicTwoPatterns(o), zlARRANGE_NUMBER_DONE);
        const QString folder = p.host.folder + "/two_patterns_geodesic/";
        const QByteArray textA = readAll(folder + "pattern1_lp-norm3_delta0.1_a_pow0.slv");
        const QByteArray textB = readAll(folder + "pattern2_lp-norm3_delta0.1_a_pow0.slv");
        EXPECT_EQ(textA, c.a);
        EXPECT_EQ(textB, c.b);
        const QList<QByteArray> a = textA.split(' ');
        const QList<QByteArray> b = textB.split(' ');
        // Each index is followed by a blank and the list by a line end: the last piece is the line end.
        ASSERT_EQ(a.size(), c.sizeA + 1);
        ASSERT_EQ(b.size(), c.free.size() - c.sizeA + 1);
        EXPECT_TRUE(a.last() == "\r\n" && b.last() == "\r\n");
        EXPECT_EQ(a.first().toInt(), c.first);
        QVector<int> all;
        for (const QByteArray& t : a.mid(0, a.size() - 1) + b.mid(0, b.size() - 1))
            all.append(t.toInt());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, c.free);
        EXPECT_EQ(p.scene->fixtureCount(), fixtures);
        EXPECT_TRUE(p.host.messages.isEmpty());
    }
}

// A pattern file that does not reach the disk ends the arrangement as failed, with the box that
// names it: a full device, a disk that fills during the write (a file-size limit) and a small
// file system that is full.
TEST(ArrangeGeodesicTwoPatterns, APatternFileNotOnDiskFailsTheRun)
{
    enum Disk { FullDevice, SizeLimit, FullFileSystem };
    for (const Disk disk : {FullDevice, SizeLimit, FullFileSystem}) {
        SCOPED_TRACE(disk);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        p.host.doubleAnswers.enqueue(0.0);
        p.host.intAnswers.enqueue(3);
        zlArrangeOptions o = emptyHoles(p, 1);
        const QString folder = p.host.folder + "/two_patterns_geodesic";
        const QString first = folder + "/pattern1_lp-norm3_delta0.1_a_pow0.slv";
        ASSERT_TRUE(QDir().mkpath(folder));
        // A link that leads out of the project's folder is never written through.
        const QString why =
            disk == FullDevice
                ? QStringLiteral(
                      "it is a link that leads out of the project's folder, to \"/dev/full\"; the program "
                      "writes the files of a project only inside its folder")
                : QString::fromLocal8Bit(std::strerror(disk == SizeLimit ? EFBIG : ENOSPC));
        auto run = [&] {
            const int code = p.scene->arrangeGeodesicTwoPatterns(o);
            const bool named = !p.host.messages.isEmpty() &&
                               p.host.messages.last().text == "Cannot write \"" + first + "\": " + why;
            return code == zlARRANGE_WRITE_FAILED && named ? 0 : 1;
        };
        if (disk == FullDevice) {
            ASSERT_TRUE(QFile::link("/dev/full", first));
            EXPECT_EQ(run(), 0);
        } else if (disk == SizeLimit) {
            zlFileSizeLimit limit(1);
            EXPECT_EQ(run(), 0);
        } else {
            const int status = zlOnSmallDisk(folder, 16, [&] {
                // The project's folder, opened before the small disk was mounted here, reaches
                // none of it: opened again in this mount name space, as a project opened here is.
                p.scene->holdFolderAgain();
                return zlFillDisk(folder + "/filler") ? run() : 2;
            });
            if (status == zlNoSmallDisk) {
                std::cout << "no tmpfs can be mounted here: the full file system is not tried\n";
                continue;
            }
            EXPECT_EQ(status, 0);
        }
    }
}

TEST(ArrangeGeodesicTwoPatterns, PatternFileNameAndUnwritableFile)
{
    zlScriptedHost host;
    QTemporaryDir dir;
    host.folder = dir.path();
    zlNetScene scene;
    EXPECT_TRUE(writeGeodesicPattern(scene, {7, 0, 12}, 1, 0.1f, 1.0, 3));
    // The criterion is a float: 0.1f prints as 0.1 with six digits.
    EXPECT_EQ(readAll(dir.path() + "/two_patterns_geodesic/pattern1_lp-norm3_delta0.1_a_pow1.slv"),
              QByteArray("7 0 12 \r\n"));
    EXPECT_TRUE(writeGeodesicPattern(scene, {5}, 1, 0.1f, 1.0, 3)); // replaced
    EXPECT_EQ(readAll(dir.path() + "/two_patterns_geodesic/pattern1_lp-norm3_delta0.1_a_pow1.slv"),
              QByteArray("5 \r\n"));
    EXPECT_TRUE(host.messages.isEmpty());

    // A folder in place of the file: reported, not skipped silently.
    const QString blocked = dir.path() + "/two_patterns_geodesic/pattern2_lp-norm10_delta0.25_a_pow2.5.slv";
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(writeGeodesicPattern(scene, {1, 2}, 2, 0.25, 2.5, 10));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0].text,
              "Cannot write \"" + blocked + "\": " + QString::fromLocal8Bit(std::strerror(EISDIR)));
}

} // namespace

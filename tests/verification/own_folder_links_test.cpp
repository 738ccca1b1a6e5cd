// The program's own folders in a project (test results, trial files, clouds of gap samples) are
// written and emptied through the project's folder: a link at such a folder, put there by a
// colleague after the open or shipped as a relative link in a received project, is moved aside
// and said in the run's box, and the folder it leads to keeps every byte.
#include "arrange/arrange_by_probability.h"
#include "arrange/geodesic_arrangement.h"
#include "calc/calc_net_set.h"
#include "contact_scene.h"
#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "foundation/random.h"
#include "foundation/run_guard.h"
#include "foundation/write_failures.h"
#include "initgap/init_gap_interpolation.h"
#include "initgap/stg_data_file.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "stg_quadrangle.h"
#include "test_files.h"
#include "verification/gap_generation.h"
#include "verification/sample_cloud.h"
#include "verification/verify_statistics.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Points k = 0 .. 3 between parts 0 and 1, a hole at each with the library fastener in holes 0 and
// 2; the project's folder is "project" in the temporary folder, the user's other folder "other".
struct LinkedScene : zlContactScene {
    zlFakeComputeSeam seam;
    QString project;
    QString other;
    QString cloud;

    LinkedScene() : zlContactScene(2)
    {
        project = dir.filePath("project");
        other = dir.filePath("other");
        cloud = dir.filePath("cloud");
        for (const QString& f : {project, other, cloud})
            QDir().mkpath(f);
        host.folder = project;
        scene.project.partNames[0] = QStringLiteral("P0");
        scene.project.partNames[1] = QStringLiteral("P1");
        holeRow(4, 1.0f, 0.0f);
        EXPECT_TRUE(scene.fillHoleWithDefault(scene.fixtureCount(), 0));
        EXPECT_TRUE(scene.fillHoleWithDefault(scene.fixtureCount(), 2));
        scene.setComputeSeam(&seam);
        // The user's own files, of every kind a run writes or removes, dot-files too.
        zlWriteFileBytes(other + "/forces_in_hole_0.txt", "the user's");
        zlWriteFileBytes(other + "/notes.dat", "the user's");
        zlWriteFileBytes(other + "/.hidden", "the user's");
        zlWriteFileBytes(other + "/testGap_0.bin", "the user's");
        for (const char* name : {"s1.bin", "s2.bin"}) {
            const QString path = cloud + "/" + name;
            EXPECT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(path), true));
        }
    }

    // The project file "p.zlt" in the project's folder, the net's initial-gap file beside it
    // (the pairs of points 0 and 1), and the stencil side file's name: what the copies of the
    // initial gaps in "BestFit" are made from.
    void gapFiles()
    {
        scene.projectFilePath = project + "/p.zlt";
        const QString net = project + "/p_initgap0.dat";
        zlWriteFileBytes(net, "SubAreaId = 0\r\n1 2 1.0\r\n3 4 1.25\r\n");
        scene.project.initialGapFiles = QStringList{net};
        scene.project.initGapStencilFile = project + "/p_initGapStencil.bin";
    }

    // An stg point set between parts 0 and 1 over the square [-5, 35] x [-5, 5] that holds the
    // points, its four corners masters.
    void stgSquare()
    {
        zlAppendStgQuadrangle(
            scene, 0, 1, {{{-5, -5}, {35, -5}, {35, 5}, {-5, 5}}}, {0.5f, 0.5f, 0.5f, 0.5f},
            {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("M4")});
    }
};

struct FolderRun {
    const char* what;
    // The folder below the project's that the run writes in, where the link is put.
    const char* folder;
    std::function<void(LinkedScene&)> run;
};

void PrintTo(const FolderRun& run, std::ostream* out)
{
    *out << run.what;
}

// The samples of an stg data file of two lines, as the window reads them: each interpolated onto
// the nets (the copies of the initial gaps in "BestFit" with it) and written under "gaps_TEST".
void readStgData(LinkedScene& t)
{
    t.gapFiles();
    t.stgSquare();
    const QString data = t.dir.filePath("run.txt");
    zlWriteFileBytes(data, "0.1 0.2 0.3 0.4\r\n0.5 0.6 0.7 0.8\r\n");
    zlSceneStgSampleWriter writer;
    EXPECT_EQ(t.scene.readStgData(zlChosenOnCommandLine(data), nullptr, zlSTG_STANDARD, 0, writer), 0);
    EXPECT_TRUE(QFileInfo(t.project + "/gaps_TEST/run_lin/initGap1.bin").isFile());
}

const FolderRun kRuns[] = {
    {"forces over a cloud", "gaps_TEST/Forces_histograms",
     [](LinkedScene& t) {
         t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(t.dir.filePath("res")),
                                         0.1f);
     }},
    {"forces over a cloud where no sample gives forces", "gaps_TEST/Forces_histograms",
     [](LinkedScene& t) {
         t.seam.failAt = 1;
         t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(t.dir.filePath("res")),
                                         0.1f);
     }},
    {"a cloud of gap samples", "gaps_TEST",
     [](LinkedScene& t) {
         zlGapGeneratorParams p;
         p.upPart = 0;
         p.lowPart = 1;
         p.numTests = 2;
         zlGenerateGaps(t.scene, p);
     }},
    {"the random force test", "gaps_TEST/random_forces_tests",
     [](LinkedScene& t) {
         zlSetRandomState(7);
         int failed = 0;
         t.scene.randomForceTest(failed, 0.5f, 2, 25.0f, true, false);
     }},
    {"the verification tables", "gaps_TEST",
     [](LinkedScene& t) { t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, false); }},
    {"the verification results", "gaps_TEST/Verify_results",
     [](LinkedScene& t) {
         zlVerifyResults results;
         results.addSample({0.1f, 0.2f});
         results.write(t.scene);
     }},
    {"a geodesic pattern", "two_patterns_geodesic",
     [](LinkedScene& t) {
         writeGeodesicPattern(t.scene, {1, 0}, 1, 0.1, 1.0, 3);
     }},
    {"a computation", "calc_gap", [](LinkedScene& t) { t.scene.netSet->computeAndSave(); }},
    {"the arrangement by probability", "gaps_TEST",
     [](LinkedScene& t) {
         zlArrangeByProbability run(&t.scene, 2, t.cloud, 0, 0.1f, 0.99f, nullptr);
         float probability = 0.0f;
         int hole = -1;
         run.step(probability, hole);
     }},
    {"the interpolation of the initial gaps", "BestFit",
     [](LinkedScene& t) {
         t.gapFiles();
         t.stgSquare();
         t.scene.warnLinearInterpolation();
         t.scene.interpolateInitialGap();
     }},
    {"the reset of the initial gaps by the best fit", "BestFit",
     [](LinkedScene& t) {
         t.gapFiles();
         t.scene.resetGapWithBestFit();
     }},
    {"the stg data", "gaps_TEST/run_lin", readStgData},
    {"the copies of the initial gaps of the stg data", "BestFit", readStgData},
};

// Whether the link is absolute (a colleague's, put after the open) or relative (shipped in the
// project).
class OwnFolderLinks : public ::testing::TestWithParam<std::tuple<FolderRun, bool>>
{
};

TEST_P(OwnFolderLinks, TheOtherFolderKeepsEveryByteAndTheRunSaysWhatItMovedAside)
{
    const FolderRun& run = std::get<0>(GetParam());
    const bool relative = std::get<1>(GetParam());
    LinkedScene t;
    const QString at = t.project + "/" + run.folder;
    const QString above = QFileInfo(at).absolutePath();
    ASSERT_TRUE(QDir().mkpath(above));
    const QByteArray target = QFile::encodeName(relative ? QDir(above).relativeFilePath(t.other) : t.other);
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(at).constData()), 0);
    const QMap<QString, QByteArray> before = zlTreeOf(t.other);

    run.run(t);

    EXPECT_EQ(zlTreeOf(t.other), before) << "the run acted on the folder the link leads to";
    EXPECT_TRUE(QFileInfo(at + ".moved-aside").isSymLink());
    EXPECT_TRUE(QFileInfo(at).isDir() && !QFileInfo(at).isSymLink());
    QString said;
    for (const zlScriptedHost::Entry& e : t.host.messages)
        said += e.title + ": " + e.text + "\n";
    EXPECT_TRUE(said.contains("\"" + at +
                              "\" was a link, not a folder of the program's own; it was moved aside as \"" +
                              QFileInfo(at).fileName() + ".moved-aside\""))
        << said.toStdString();
}

// A colleague's pipe at the name of an appended report: the run ends, without waiting for a reader,
// and names it.
TEST(OwnFolderLinks, APipeAtAnAppendedReportIsNamedAndNotWaitedFor)
{
    LinkedScene t;
    ASSERT_TRUE(QDir().mkpath(t.project + "/gaps_TEST"));
    const QString pipe = t.project + "/gaps_TEST/_forces_INFO.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    ::alarm(60); // a run that waits for a reader is ended here, and the test with it
    t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(t.dir.filePath("res")), 0.1f);
    ::alarm(0);
    ASSERT_FALSE(t.host.messages.isEmpty());
    EXPECT_TRUE(t.host.messages.last().text.contains("\"" + pipe + "\": it is a pipe, not a regular file"))
        << t.host.messages.last().text.toStdString();
}

// A cloud that a colleague's pipe or link was put in, in the project's folder or outside any: a run
// over it never waits on the pipe, nor takes a sample of the user's other folder; it stops at the
// sample it cannot read and names it.
struct SamplePlant {
    const char* what;
    bool inProject; // the cloud is the project's "gaps_TEST/randGap_1"; else one beside the project
    // Puts it in the cloud, whose samples s1.bin and s2.bin are there; elsewhere is a cloud of the
    // user's other folder with samples of the same names.
    std::function<bool(const QString& cloud, const QString& elsewhere)> put;
    const char* named; // the sample the run stops at
};

bool linkAt(const QString& name, const QString& target)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

const SamplePlant kSamplePlants[] = {
    {"a pipe at a sample's name in the project's cloud", true,
     [](const QString& cloud, const QString&) { return zlMakeOddInput(zlODD_PIPE, cloud + "/s2.bin"); },
     "s2.bin"},
    {"a pipe at a sample's name in a cloud outside the project", false,
     [](const QString& cloud, const QString&) { return zlMakeOddInput(zlODD_PIPE, cloud + "/s2.bin"); },
     "s2.bin"},
    {"a link at a sample's name to the other folder's sample", true,
     [](const QString& cloud, const QString& elsewhere) {
         return QFile::remove(cloud + "/s2.bin") && linkAt(cloud + "/s2.bin", elsewhere + "/s2.bin");
     },
     "s2.bin"},
};

struct SampleRun {
    const char* what;
    std::function<void(LinkedScene&, const QString& cloud)> run;
};

const SampleRun kSampleRuns[] = {
    {"forces over a cloud",
     [](LinkedScene& t, const QString& cloud) {
         t.scene.calculateForcesForCloud(nullptr, cloud, zlChosenOnCommandLine(t.dir.filePath("res")), 0.1f);
     }},
    {"the verification tables",
     [](LinkedScene& t, const QString& cloud) {
         t.scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, false);
     }},
    {"the forces test over a cloud",
     [](LinkedScene& t, const QString& cloud) {
         t.scene.verifyForcesOverCloud(cloud, zlChosenOnCommandLine(t.dir.filePath("results.txt")), -1,
                                       zlRunWritten([] { return QString(); }));
     }},
};

TEST(OwnFolderLinks, ARunOverACloudNamesTheSampleItCannotReadAndTakesNoneOfAnotherFolder)
{
    for (const SampleRun& run : kSampleRuns)
        for (const SamplePlant& plant : kSamplePlants) {
            SCOPED_TRACE(std::string(run.what) + ", " + plant.what);
            LinkedScene t;
            const QString cloud = plant.inProject ? t.project + "/gaps_TEST/randGap_1" : t.cloud;
            const QString elsewhere = t.other + "/elsewhere";
            ASSERT_TRUE(QDir().mkpath(cloud) && QDir().mkpath(elsewhere));
            for (const char* name : {"s1.bin", "s2.bin"}) {
                const QByteArray sample = zlReadFileBytes(t.cloud + "/" + name);
                zlWriteFileBytes(cloud + "/" + name, sample);
                zlWriteFileBytes(elsewhere + "/" + name, sample);
            }
            ASSERT_TRUE(t.scene.ownFilesFolder()); // held from here on
            ASSERT_TRUE(plant.put(cloud, elsewhere));

            ::alarm(60); // a run that waits on the pipe is ended here, and the test with it
            run.run(t, cloud);
            ::alarm(0);
            // The run's box, or the words it leaves for the box of the test that started it.
            QStringList said;
            for (const zlScriptedHost::Entry& e : t.host.messages)
                said << e.title + ": " + e.text;
            said << zlTakeCloudStop();
            EXPECT_TRUE(said.join("\n").contains(
                QString("sample \"%1\" cannot be read, after 1 of 2 samples: ").arg(plant.named)))
                << said.join("\n").toStdString();
        }
}

// A link at the name of a cloud in the project, relative as a received project ships it
// ("gaps_TEST/randGap_1" -> "../../other/elsewhere"), that leads to a folder of the user's with
// samples and other files: an action over the cloud lists nothing of that folder and writes nothing
// in it, and says that it cannot read the cloud.
struct CloudAction {
    const char* what;
    // Acts on the cloud; what it says ("title: text" of its boxes), lists or notes unwritten.
    std::function<QStringList(LinkedScene&, const QString& cloud)> act;
    std::function<QStringList(const LinkedScene&, const QString& cloud)> expected;
};

QStringList saidBy(const LinkedScene& t)
{
    QStringList said;
    for (const zlScriptedHost::Entry& e : t.host.messages)
        said << e.title + ": " + e.text;
    return said;
}

const CloudAction kCloudActions[] = {
    {"the list of its samples for each kind of run",
     [](LinkedScene& t, const QString& cloud) {
         QStringList listed;
         for (zlSampleEntries entries :
              {zlSAMPLES_ANY_ENTRY, zlSAMPLES_NO_FOLDER, zlSAMPLES_ARRANGEMENT_FILES})
             listed += zlGapSampleFiles(t.scene.ownFileTarget(cloud), entries);
         return listed;
     },
     [](const LinkedScene&, const QString&) { return QStringList(); }},
    {"forces over the cloud",
     [](LinkedScene& t, const QString& cloud) {
         EXPECT_FALSE(t.scene.calculateForcesForCloud(nullptr, cloud,
                                                      zlChosenOnCommandLine(t.dir.filePath("res")), 0.1f));
         return saidBy(t);
     },
     [](const LinkedScene&, const QString&) {
         return QStringList{"Choose folder: Cannot  read gap from this folder"};
     }},
    {"the verification tables",
     [](LinkedScene& t, const QString& cloud) {
         EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, false));
         return saidBy(t);
     },
     [](const LinkedScene&, const QString& cloud) {
         return QStringList{"Choose folder: Cannot read gap from folder:\r\n\"" + cloud + "\""};
     }},
    {"the verification in the order of a fastening file",
     [](LinkedScene& t, const QString& cloud) {
         EXPECT_FALSE(t.scene.verifyGapArrange(cloud));
         return saidBy(t);
     },
     [](const LinkedScene&, const QString& cloud) {
         return QStringList{"Choose folder: Cannot  read gap from folder:\r\n\"" + cloud + "\""};
     }},
    // Its caller says that the test could not run.
    {"the forces test over the cloud",
     [](LinkedScene& t, const QString& cloud) {
         EXPECT_FALSE(t.scene.verifyForcesOverCloud(cloud,
                                                    zlChosenOnCommandLine(t.dir.filePath("results.txt")), -1,
                                                    zlRunWritten([] { return QString(); })));
         EXPECT_FALSE(QFileInfo::exists(t.dir.filePath("results.txt")));
         return saidBy(t);
     },
     [](const LinkedScene&, const QString&) { return QStringList(); }},
    // The arrangement runs turn it into their cloud error.
    {"the largest gap over the cloud of an arrangement",
     [](LinkedScene& t, const QString& cloud) {
         float largest = -7.0f;
         EXPECT_FALSE(t.scene.cloudMaxGap(cloud, largest));
         EXPECT_EQ(largest, -7.0f);
         return saidBy(t);
     },
     [](const LinkedScene&, const QString&) { return QStringList(); }},
    {"the arrangement by probability",
     [](LinkedScene& t, const QString& cloud) {
         zlArrangeByProbability run(&t.scene, 2, cloud, 0, 0.1f, 0.99f, nullptr);
         float probability = 0.0f;
         int hole = -1;
         EXPECT_EQ(run.step(probability, hole), zlPROBABILITY_UNREADABLE);
         return saidBy(t);
     },
     [](const LinkedScene&, const QString&) {
         return QStringList{"Error: Cannot  read gaps from this folder"};
     }},
    {"the record of the verification in nodes",
     [](LinkedScene& t, const QString& cloud) {
         zlWriteFailures failures;
         zlNodeVerification record(&t.scene, t.scene.chosenTarget(zlChosenOnCommandLine(cloud)));
         EXPECT_EQ(record.runNumber, 0); // the other folder's record of run 0 is not counted
         record.addSample();
         record.writeFiles();
         return failures.lines();
     },
     [](const LinkedScene& t, const QString& cloud) {
         QStringList lines;
         for (const char* kind :
              {"Perc b=0.05", "Perc b=0.1", "Perc b=0.2", "Mean", "Perc b=0.3", "Perc b=0.4", "Max"})
             lines << "\"" + cloud + "/Verify in nodes/Ver0 " + kind +
                          " numFE=" + QString::number(t.scene.fixtureCount()) +
                          ".bin\": the sample folder cannot be opened";
         return lines;
     }},
    {"the modulation of the cloud",
     [](LinkedScene& t, const QString& cloud) {
         t.host.folderAnswers.enqueue(cloud);
         t.host.answers.enqueue(true);
         zlGapGeneratorParams p;
         p.upPart = 0;
         p.lowPart = 1;
         EXPECT_FALSE(zlModulateExistingGaps(t.scene, p));
         return saidBy(t);
     },
     [](const LinkedScene&, const QString& cloud) {
         return QStringList{"Modulate gaps: Cannot read gap from folder:\r\n\"" + cloud + "\""};
     }},
    {"the modulation of the cloud over alphas",
     [](LinkedScene& t, const QString& cloud) {
         t.host.folderAnswers.enqueue(cloud);
         for (double v : {0.15, 0.01, 0.025, 0.01})
             t.host.doubleAnswers.enqueue(v);
         zlGapGeneratorParams p;
         p.upPart = 0;
         p.lowPart = 1;
         EXPECT_FALSE(zlModulateWithDiffAlpha(t.scene, p));
         return saidBy(t);
     },
     [](const LinkedScene&, const QString& cloud) {
         return QStringList{"Modulate gaps: Cannot read gap from folder:\r\n\"" + cloud + "\""};
     }},
};

TEST(OwnFolderLinks, ALinkAtACloudsNameInTheProjectListsAndWritesNothingOfWhereItLeads)
{
    for (const CloudAction& action : kCloudActions) {
        SCOPED_TRACE(action.what);
        LinkedScene t;
        const QString elsewhere = t.other + "/elsewhere";
        ASSERT_TRUE(QDir().mkpath(elsewhere + "/Verify in nodes") && QDir().mkpath(t.project + "/gaps_TEST"));
        for (const char* name : {"s1.bin", "s2.bin"})
            zlWriteFileBytes(elsewhere + "/" + name, zlReadFileBytes(t.cloud + "/" + name));
        zlWriteFileBytes(elsewhere + "/notes.txt", "the user's");
        zlWriteFileBytes(elsewhere + "/Verify in nodes/Ver0 Mean numFE=2.bin", "the user's");
        ASSERT_TRUE(t.scene.ownFilesFolder()); // held from here on
        const QString cloud = t.project + "/gaps_TEST/randGap_1";
        ASSERT_TRUE(linkAt(cloud, "../../other/elsewhere"));
        ASSERT_EQ(QFileInfo(cloud + "/s1.bin").size(), QFileInfo(t.cloud + "/s1.bin").size());
        const QMap<QString, QByteArray> before = zlTreeOf(t.other);
        const QVector<QVector<float>> gaps = t.scene.gapSampleList(zlOutsidePath(t.cloud + "/s1.bin"));
        ASSERT_FALSE(gaps.isEmpty());

        EXPECT_EQ(action.act(t, cloud), action.expected(t, cloud));

        EXPECT_EQ(zlTreeOf(t.other), before) << "the action acted on the folder the link leads to";
        EXPECT_EQ(QFile::symLinkTarget(cloud), elsewhere);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, OwnFolderLinks,
                         ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::Bool()));

} // namespace

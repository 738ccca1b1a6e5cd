// Writes the starting inputs of the reader harnesses with the program's own writers, one folder
// per harness under the folder given: write_seeds <folder>.
#include "fake_compute_seam.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "fuzz_scene.h"
#include "mainwindow/fastening_actions.h"
#include "verification/verify_statistics.h"

#include <QFile>

#include <cstdio>

namespace
{

// Set in main before the first seed is written; copySeed builds its target paths from it.
QString g_top;

bool copySeed(const QString& harness, const QString& name, const QString& source)
{
    const QString folder = g_top + QStringLiteral("/") + harness;
    QDir().mkpath(folder);
    // QFile::copy does not overwrite, so a seed from an earlier run has to go first. On a first
    // run there is nothing to remove, so the result is not used.
    QFile::remove(folder + QStringLiteral("/") + name);
    if (QFile::copy(source, folder + QStringLiteral("/") + name))
        return true;
    std::fprintf(stderr, "write_seeds: %s was not written\n", qPrintable(source));
    return false;
}

// The form of these files has no writer in the program (they are made by hand): the seed is
// written by the log's text writer from the lines given.
bool textSeed(const QString& harness, const QString& name, const QStringList& lines)
{
    // The file is written in this scene's temporary folder, so it must be copied before the
    // function returns. An entry of lines may itself hold several lines, as the hole lists do.
    zlFuzzScene s(1);
    const QString path = s.path(name);
    return zlWriteTextFile(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), zlOutsidePath(path),
                           true) &&
           copySeed(harness, name, path);
}

bool gapSamples()
{
    // Four points, as in the scene of the gap sample harness; the second seed comes from a scene
    // with one point.
    zlFuzzScene s;
    bool ok = s.scene.saveRandomGapToBinFile(s.path(QStringLiteral("initial.bin")), true) &&
              copySeed(QStringLiteral("gap_sample"), QStringLiteral("initial.bin"),
                       s.path(QStringLiteral("initial.bin")));
    zlFuzzScene one(1);
    // ok stands last so that the second seed is written even when the first failed.
    ok = one.scene.saveRandomGapToBinFile(one.path(QStringLiteral("one.bin")), true) &&
         copySeed(QStringLiteral("gap_sample"), QStringLiteral("one.bin"),
                  one.path(QStringLiteral("one.bin"))) &&
         ok;
    return ok;
}

bool holeLists()
{
    zlFuzzScene s;
    s.scene.fillHoleWithDefault(s.scene.fixtureCount(), 0);
    s.scene.fillHoleWithDefault(s.scene.fixtureCount(), 2);
    // Taken with holes 0 and 2 filled; the second text is taken after hole 3 is filled too, so the
    // two sets differ.
    const QByteArray first = zlHoleListText(s.scene);
    s.scene.fillHoleWithDefault(s.scene.fixtureCount(), 3);
    const QByteArray second = zlHoleListText(s.scene);
    bool ok = zlWriteTextFile(QString::fromLatin1(first), s.path(QStringLiteral("holes.slv")), true) &&
              copySeed(QStringLiteral("hole_lists"), QStringLiteral("holes.slv"),
                       s.path(QStringLiteral("holes.slv")));
    // A slave list holds one hole list per set, after an optional first line that removes the
    // fasteners of the run.
    ok =
        textSeed(QStringLiteral("hole_lists"), QStringLiteral("__slavesList.txt"),
                 {QStringLiteral("no fasteners"), QString::fromLatin1(first), QString::fromLatin1(second)}) &&
        ok;
    return ok;
}

bool resultsData()
{
    zlFuzzScene s(1);
    zlVerifyResults results;
    results.addSample({0.0f, 0.05f, 0.4f, 1.25f, 3.0f});
    results.addSample({0.1f, 0.2f});
    return results.write() &&
           copySeed(QStringLiteral("results_data"), QStringLiteral("results_data.txt"), results.resultsFile);
}

bool forcesInfo()
{
    zlFuzzScene s;
    zlFakeComputeSeam seam;
    // The seam is declared after the scene and so is destroyed before it; it has to be taken out
    // again below, or the scene would be left with a dead pointer.
    s.scene.setComputeSeam(&seam);
    const QString cloud = s.path(QStringLiteral("cloud"));
    QDir().mkpath(cloud);
    s.scene.fillHoleWithDefault(s.scene.fixtureCount(), 1);
    s.scene.saveRandomGapToBinFile(cloud + QStringLiteral("/a.bin"), true);
    s.scene.saveRandomGapToBinFile(cloud + QStringLiteral("/b.bin"), true);
    s.scene.calculateForcesForCloud(nullptr, cloud, s.path(QStringLiteral("table")), 0.1f);
    s.scene.calculateForcesForCloud(nullptr, cloud, s.path(QStringLiteral("table")), 0.2f);
    // The copy is the check on the steps above: without an info file it fails. Its result is kept
    // in ok so that the seam is removed either way.
    const bool ok = copySeed(QStringLiteral("forces_info"), QStringLiteral("_forces_INFO.txt"),
                             s.gapsTest(QStringLiteral("_forces_INFO.txt")));
    s.scene.setComputeSeam(nullptr);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means a wrong call, 1 that at least one seed failed, 0 that none did.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds <folder>\n");
        return 2;
    }
    zlFuzzApplication();
    g_top = QString::fromLocal8Bit(argv[1]);
    bool ok = gapSamples();
    // The call stands before "&& ok", so one failure does not stop the later seeds.
    ok = holeLists() && ok;
    ok = resultsData() && ok;
    ok = forcesInfo() && ok;
    // Three numbers with commas, four numbers, an id and three numbers with spaces give the fuzzer
    // several line forms to start from.
    ok = textSeed(QStringLiteral("trial_points"), QStringLiteral("trialPointsVerifyGap.txt"),
                  {QStringLiteral("0, 0, 0"), QStringLiteral("20, 0, 0, 15"), QStringLiteral("id 2"),
                   QStringLiteral("30 0 0")}) &&
         ok;
    // textSeed ends the lines with CR LF, which matters here: the harness reads the list split at
    // line feeds alone and at carriage returns too.
    ok = textSeed(
             QStringLiteral("parameter_list"), QStringLiteral("grid.txt"),
             {QStringLiteral("alpha 1 2.5"), QStringLiteral("G 0.1 0.2 0.3"), QStringLiteral("numTest 4")}) &&
         ok;
    ok = textSeed(QStringLiteral("parameter_list"), QStringLiteral("pairs.txt"),
                  {QStringLiteral("0.1 2"), QStringLiteral("0.2 3.5"), QStringLiteral("numTest 2")}) &&
         ok;
    return ok ? 0 : 1;
}

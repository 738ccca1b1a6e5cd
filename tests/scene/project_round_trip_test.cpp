// Save and reopen give back the project that was saved: a generated project with a fixed part
// whose name holds "_", two sub-areas of the same parts listed 1 then 0, a hole added after the
// open, a hole deleted at the open, gravity files, no installed-fixtures key, in a folder whose
// name is not Latin-1; saved in place and saved as into a new folder. A save whose writes fail
// part-way leaves every file as it was.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "file_size_limit.h"
#include "log_capture.h"
#include "open_with_library.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace
{

QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(fileName(path), zlReadFileBytes(path));
    }
    return files;
}

QString xyz(const zlV3d& p)
{
    return QStringLiteral("%1,%2,%3").arg(double(p.x)).arg(double(p.y)).arg(double(p.z));
}

// What a save has to keep, in comparable form: holes (order, names, positions, sub-areas) with
// the fixture in each, every stage's terms and clearance records, fixed parts and gravity files.
QStringList savedState(const zlNetScene& s)
{
    QStringList out;
    for (int i = 0; i < s.holes.size(); ++i) {
        const zlHoleTerm* h = s.holes.at(i);
        QString line = QStringLiteral("hole %1 %2 sub-area %3 size %4")
                           .arg(i)
                           .arg(h->name)
                           .arg(h->subAreaIndex)
                           .arg(double(h->size));
        for (int k = 0; k < h->partIndices.size(); ++k)
            line += QStringLiteral(" %1@%2").arg(h->partIndices.at(k)).arg(xyz(h->startPositions.value(k)));
        const zlThroughConnectionTerm* f = h->perforationStructure;
        line += f ? QStringLiteral(" holds %1 at %2").arg(f->name, xyz(f->pivotPosition))
                  : QStringLiteral(" empty");
        out << line;
    }
    for (const zlStage* st : s.stages) {
        out << QStringLiteral("stage ") + st->name;
        for (const zlThroughConnectionTerm* t : st->terms()) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(t);
            out << QStringLiteral("  term %1 %2 hole %3 at %4")
                       .arg(t->type)
                       .arg(t->name)
                       .arg(f ? f->holeIndex : -9)
                       .arg(xyz(t->pivotPosition));
        }
        for (const zlHoleClearance* c : st->holeClearances())
            out << QStringLiteral("  clearance of hole %1").arg(c->hole);
    }
    out << QStringLiteral("current %1").arg(s.currentStage);
    for (int g : s.fixedParts)
        out << QStringLiteral("fixed ") + s.groups.at(g)->name;
    for (const QString& g : s.project.gravityMatrixFiles)
        out << QStringLiteral("gravity ") + fileName(g);
    return out;
}

const QByteArray kMap = "HoleScale=1\r\nFastScale=3\r\n   X    Y    Z    HoleSize\r\n"
                        "  PivotSubAreaId = 1\r\n  PivotPartId = 0\r\n1  30  20  0  3.2\r\n\r\n"
                        "  PivotSubAreaId = 1\r\n  PivotPartId = 1\r\n1  30  20  0  3.2\r\n\r\n"
                        "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n"
                        "1  10  20  0  3.2\r\n1  500  500  0  3.2 Lost\r\n1  20  20  0  3.2\r\n\r\n"
                        "  PivotSubAreaId = 0\r\n  PivotPartId = 1\r\n"
                        "1  10  20  0  3.2\r\n1  500  500  0  3.2 Lost\r\n1  20  20  0  3.2\r\n\r\n";

class ProjectRoundTrip : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(
            QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82_\xe6\x8e\xa5\xe5\x90\x88"));
        host.folder = folder;
        zlExampleOptions options;
        options.gridSize = 3;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(zlWriteExampleProject(options, folder));
        path = zlExampleProjectPath(options, folder);
        ASSERT_TRUE(QFile::copy(folder + "/plate1.stl", folder + "/frame.stl"));
        zlWriteFileBytes(folder + "/gravity_part0.bnr", "g0");
        zlWriteFileBytes(folder + "/gravity_part1.bnr", "g1");
        zlWriteFileBytes(folder + "/example_fastmap.dat", kMap);
        zlWriteFileBytes(path,
                         "NumParts = 3, 5550000\r\nPlate0 plate0.stl\r\nPlate1 plate1.stl\r\n"
                         "Frame_1 frame.stl\r\n\r\nAssemblyNumber = 0\r\nSubAreaNumber = 2\r\n"
                         "Contact\r\nNumPartsInSubArea = 2\r\nPlate0, Plate1, \r\n"
                         "Second\r\nNumPartsInSubArea = 2\r\nPlate0, Plate1, \r\n"
                         "DispCalc = Absolute\r\nNetNumber = 1\r\n"
                         "CalcNetStructure = example_netstruct0.txt\r\nNumMatrices = 3\r\n"
                         "RigidityMatrix1 = rigidity_part0.bnr\r\nRigidityMatrix2 = rigidity_part1.bnr\r\n"
                         "RigidityMatrix3 = FixedPartFrame_1_1\r\nInitialGap = example_initgap0.dat\r\n"
                         "GravityMatrix = gravity_part0.bnr\r\nGravityMatrix = gravity_part1.bnr\r\n"
                         "FasteningMap = example_fastmap.dat\r\nFastenerHoleLinks = example_fastHole.dat\r\n"
                         "QuadTolerance = 10 10 1\r\n");
    }

    int open(const QString& p) { return zlOpenWithLibrary(scene, p); }
    int logCount(const QString& text) const { return programLog.text().count(text); }
    // The changes after the open: a hole put in front of the others, a fastener in a hole of
    // each sub-area.
    void change()
    {
        zlHoleTerm added;
        added.copyFrom(*scene->hole(2));
        added.name = QStringLiteral("Added");
        added.pivotPosition = zlV3d(20, 10, 0);
        added.startPositions = {zlV3d(20, 10, 0), zlV3d(20, 10, 0)};
        added.endPositions = added.startPositions;
        ASSERT_TRUE(scene->insertFixture(added, 0));
        ASSERT_TRUE(scene->fastenerLibrary.entries.size() > 0);
        const zlFixtureTerm& fastener = *scene->fastenerLibrary.entry(0);
        ASSERT_TRUE(scene->installFixtureInHole(fastener, 1)); // sub-area 1, at x = 30
        ASSERT_TRUE(scene->installFixtureInHole(fastener, 3)); // sub-area 0, at x = 20
    }

    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    QString folder;
    QString path;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

TEST_F(ProjectRoundTrip, SaveAndSaveAsReopenAsSaved)
{
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->holes.size(), 3);
    EXPECT_EQ(logCount("Hole \"Lost\" is deleted"), 1);
    EXPECT_EQ(scene->holes.at(2)->name, QStringLiteral("Hole03"));
    ASSERT_EQ(scene->fixedParts.size(), 1);
    change();

    ASSERT_EQ(scene->saveProject(path, 0), 0);
    // The holes went into the order of the map's sub-areas, the fixtures with them.
    const QStringList saved = savedState(*scene);
    const float xs[4] = {20, 10, 20, 30};
    const float ys[4] = {10, 20, 20, 20};
    ASSERT_EQ(scene->holes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scene->holes.at(i)->pivotPosition.x, xs[i]) << i;
        EXPECT_EQ(scene->holes.at(i)->pivotPosition.y, ys[i]) << i;
    }
    EXPECT_EQ(scene->holes.at(3)->perforationStructure, scene->fixture(0));
    EXPECT_EQ(scene->holes.at(2)->perforationStructure, scene->fixture(1));
    // Without the key the fixtures got the name a save as would give them.
    EXPECT_EQ(scene->project.fixtureInstalledFile, folder + "/example_fixinst.dat");
    EXPECT_TRUE(zlReadFileBytes(path).contains("RigidityMatrix3 = FixedPartFrame_1_1\r\n"));
    // The deleted hole keeps its rows, after the holes of its sub-area.
    const QByteArray map = zlReadFileBytes(folder + "/example_fastmap.dat");
    EXPECT_EQ(map.count("1  500  500  0  3.2 Lost\r\n"), 2);
    EXPECT_EQ(map.count("1  30  20  0  3.2"), 2);

    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(savedState(*scene), saved);
    EXPECT_EQ(logCount("Hole \"Lost\" is deleted"), 2);
    EXPECT_EQ(logCount("already had FFE"), 0);

    // A second save writes the same files again.
    const QMap<QString, QByteArray> first = snapshot(folder);
    ASSERT_EQ(scene->saveProject(path, 0), 0);
    EXPECT_EQ(snapshot(folder), first);

    // Save as, each into a new folder from the project opened last: a Latin name in a CJK
    // folder, then Cyrillic and CJK project names, whose side files carry the name; then names
    // holding what separates the words of the project file (blanks, tabs, "=", ","), quotes and
    // a name that looks like a key.
    const char* const saveAs[][2] = {
        {"\xe5\x89\xaf\xe6\x9c\xac", "renamed"},
        {"\xd0\x9a\xd0\xbe\xd0\xbf\xd0\xb8\xd1\x8f", "\xd0\xba\xd0\xbe\xd0\xbf\xd0\xb8\xd1\x8f"},
        {"\xe6\x8e\xa5\xe5\x90\x88", "\xe6\x8e\xa5\xe5\x90\x88\xe5\x89\xaf\xe6\x9c\xac"},
        {"Bob's copy", "Bob's copy"},
        {"two words", "two words"},
        {"signs", "a=b, c\td"},
        {"quotes", "\"quoted\" \"\" name\""},
        {"key", "QuadTolerance InitialGap"},
        {"\xd0\x9a\xd0\xbe\xd0\xbf\xd0\xb8\xd1\x8f 2",
         "\xd0\xba\xd0\xbe\xd0\xbf\xd0\xb8\xd1\x8f \xe6\x8e\xa5"},
    };
    for (const auto& target : saveAs) {
        const QString copyFolder = dir.filePath(QString::fromUtf8(target[0]));
        const QString base = QString::fromUtf8(target[1]);
        SCOPED_TRACE((copyFolder + "/" + base).toStdString());
        ASSERT_TRUE(QDir().mkpath(copyFolder));
        ASSERT_EQ(scene->saveProject(copyFolder + "/" + base + ".zlt", 1), 0);
        for (const char* name : {"gravity_part0.bnr", "gravity_part1.bnr", "frame.stl"})
            EXPECT_TRUE(QFile::exists(copyFolder + "/" + name)) << name;
        ASSERT_EQ(open(copyFolder + "/" + base + ".zlt"), 0);
        EXPECT_EQ(savedState(*scene), saved);
        EXPECT_EQ(scene->project.gravityMatrixFiles,
                  QStringList({copyFolder + "/gravity_part0.bnr", copyFolder + "/gravity_part1.bnr"}));
        EXPECT_EQ(scene->project.fasteningMapFile, copyFolder + "/" + base + "_fastmap.dat");
        EXPECT_EQ(scene->project.fixtureInstalledFile, copyFolder + "/" + base + "_fixinst.dat");
        EXPECT_EQ(scene->project.fastenerHoleLinksFile, copyFolder + "/" + base + "_fasthole.dat");
        EXPECT_EQ(scene->project.operationStagesFile, copyFolder + "/" + base + "_stages.bin");
        EXPECT_EQ(scene->project.initialGapFiles, QStringList(copyFolder + "/" + base + "_initgap0.dat"));
    }
}

// A file-size limit makes one writer after another fail part-way, as a full disk would: each
// such save reports failure and leaves every file of the project as it was.
TEST_F(ProjectRoundTrip, SaveThatFailsPartWayChangesNoFile)
{
    ASSERT_EQ(open(path), 0);
    change();
    // The first save puts the holes in map order; failing, it leaves them and their fixtures.
    const QStringList unsaved = savedState(*scene);
    {
        zlFileSizeLimit full(0);
        EXPECT_NE(scene->saveProject(path, 0), 0);
    }
    EXPECT_EQ(savedState(*scene), unsaved);
    ASSERT_EQ(scene->saveProject(path, 0), 0);
    EXPECT_NE(savedState(*scene), unsaved);
    scene->hole(1)->name = QStringLiteral("Renamed");
    const QMap<QString, QByteArray> before = snapshot(folder);
    int largest = 0;
    for (const char* name :
         {"example.zlt", "example_fixinst.dat", "example_fastmap.dat", "example_fastHole.dat",
          "example_stages.bin", "example_initgap0.dat", "fixlib.dat"}) {
        ASSERT_TRUE(before.contains(name)) << name;
        largest = qMax(largest, before.value(name).size());
    }
    // Limits below the largest side file: some writer fails at each of them.
    for (const int limit : {0, 16, 64, 256, 1024, 4096}) {
        if (limit >= largest)
            break;
        SCOPED_TRACE(limit);
        {
            zlFileSizeLimit full(static_cast<rlim_t>(limit));
            EXPECT_NE(scene->saveProject(path, 0), 0);
        }
        EXPECT_EQ(snapshot(folder), before);
    }
    ASSERT_EQ(scene->saveProject(path, 0), 0);
    EXPECT_NE(snapshot(folder), before);
}

// A stencil side file that does not read is reported at the open, and saves leave it as it is:
// in place it is not written over, a save as takes its bytes along.
TEST_F(ProjectRoundTrip, UnreadableStencilFileIsReportedAndKept)
{
    QByteArray text = zlReadFileBytes(path);
    text.replace("QuadTolerance", "InitGapStencil = example_stencil.bin\r\nQuadTolerance");
    zlWriteFileBytes(path, text);
    const QByteArray junk = "not a stencil file";
    zlWriteFileBytes(folder + "/example_stencil.bin", junk);
    ASSERT_EQ(open(path), 0);
    // With the reader's words: its first four bytes, "not ", are the set count 0x20746f6e, which
    // the 14 bytes after it cannot hold.
    const QString tail =
        QStringLiteral("/example_stencil.bin\", field set count: the count 544501614 is more "
                       "than the 14 bytes after it can hold)");
    const QString why = QStringLiteral(" (byte 0 of \"") + folder + tail;
    const QString report = QStringLiteral("The initial gap stencil file \"") + folder +
                           QStringLiteral("/example_stencil.bin\" cannot be read") + why +
                           QStringLiteral("; it is not used and not written over.");
    // The log is Latin-1: the folder's name does not survive in it.
    EXPECT_EQ(logCount("/example_stencil.bin\" cannot be read (byte 0 of \""), 1);
    EXPECT_EQ(logCount(tail + "; it is not used and not written over."), 1);
    EXPECT_EQ(logCount("Initial gap stencil is uploaded"), 0);
    bool shown = false;
    for (const auto& m : host.messages)
        shown = shown || (m.title == QStringLiteral("Read init gap stencil") && m.text == report);
    EXPECT_TRUE(shown);

    ASSERT_EQ(scene->saveProject(path, 0), 0);
    EXPECT_EQ(zlReadFileBytes(folder + "/example_stencil.bin"), junk);
    const QString copyFolder = dir.filePath("copy");
    ASSERT_TRUE(QDir().mkpath(copyFolder));
    ASSERT_EQ(scene->saveProject(copyFolder + "/renamed.zlt", 1), 0);
    EXPECT_EQ(zlReadFileBytes(copyFolder + "/example_stencil.bin"), junk);
    EXPECT_EQ(zlReadFileBytes(folder + "/example_stencil.bin"), junk);
}

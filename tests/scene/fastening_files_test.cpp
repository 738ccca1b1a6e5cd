// Fixtures installed from hole lists and by fastening commands: order, computations, log
// lines, replaced fixtures, the default-fastener check and the diameter check.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "log_capture.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Eight holes of size 4 through parts 0 and 1 (H0 .. H7, H6 and H7 both named "D"), the
// default fastener "F4" for all, library entries F4 (diameter 4), F5 (5), F4+ (just above 4)
// and the rivet R3; one stage.
struct FastScene {
    zlScriptedHost host;
    zlNetScene scene;
    QTemporaryDir dir;
    zlLogCapture programLog; // last: started once the rest is built

    FastScene()
    {
        scene.project.partCount = 3;
        scene.project.partNames[0] = QStringLiteral("skin");
        scene.project.partNames[1] = QStringLiteral("strap");
        scene.project.partNames[2] = QStringLiteral("frame");
        for (int i = 0; i < 8; ++i) {
            auto* h = new zlHoleTerm;
            h->size = 4.0f;
            h->partIndices = {0, 1};
            h->startPositions = {zlV3d(float(i), 0, 0), zlV3d(float(i), 0, 1)};
            h->endPositions = h->startPositions;
            h->name = i < 6 ? QStringLiteral("H%1").arg(i) : QStringLiteral("D");
            scene.holes.append(h);
        }
        addEntry(zlTermFastener, QStringLiteral("F4"), 4.0f);
        addEntry(zlTermFastener, QStringLiteral("F5"), 5.0f);
        addEntry(zlTermFastener, QStringLiteral("F4+"), std::nextafter(4.0f, 5.0f));
        addEntry(zlTermRivet, QStringLiteral("R3"), 3.0f);
        scene.buildDefaultFastenerTable();
        scene.defaultFasteners[0].fastenerName = QStringLiteral("F4");
        scene.applyDefaultFasteners();
        scene.addStage(QStringLiteral("Initial stage"));
    }

    void addEntry(int code, const QString& name, float diameter)
    {
        zlFixtureTerm* t = scene.fastenerLibrary.addNew(code);
        t->name = name;
        t->diameter = diameter;
    }
    // Hole index and name of every fixture of the stage, in stage order.
    QStringList installed() const
    {
        QStringList list;
        for (int i = 0; i < scene.fixtureCount(); ++i) {
            const auto* f = static_cast<const zlFixtureTerm*>(scene.fixture(i));
            list.append(QStringLiteral("%1:%2").arg(f->holeIndex).arg(f->name));
        }
        return list;
    }
    QString list(const QByteArray& text) const
    {
        const QString path = dir.filePath(QStringLiteral("list.slv"));
        zlWriteFileBytes(path, text);
        return path;
    }
};

TEST(LoadFastenings, InstallsListedHolesInFileOrderAndComputesAfterEach)
{
    FastScene s;
    EXPECT_TRUE(s.scene.loadFastenings(zlChosenOnCommandLine(s.list("3;5,\t 7\r\n\n"))));
    EXPECT_EQ(s.installed(), QStringList({"3:F4", "5:F4", "7:F4"}));
    EXPECT_EQ(s.host.calculateCalls, 3);
    EXPECT_TRUE(s.host.messages.isEmpty());
    EXPECT_EQ(s.host.assignDialogCalls, 0);
}

TEST(LoadFastenings, SkipsWordsAndIndicesOutsideTheList)
{
    FastScene s;
    EXPECT_TRUE(s.scene.loadFastenings(zlChosenOnCommandLine(s.list(QByteArray("abc 8 -1 2\r\n")))));
    EXPECT_EQ(s.installed(), QStringList({"2:F4"}));
    EXPECT_EQ(s.host.calculateCalls, 1);
    // Each skipped entry gets a line that names the list and the entry.
    const QString name = s.dir.filePath(QStringLiteral("list.slv"));
    EXPECT_EQ(s.programLog.lines(),
              QStringList({"Hole list \"" + name + "\": \"abc\" is not a hole number and is skipped",
                           "Hole list \"" + name + "\": there is no hole 8; it is skipped",
                           "Hole list \"" + name + "\": there is no hole -1; it is skipped"}));
}

TEST(LoadFastenings, ReplacesAFixtureAlreadyInTheHole)
{
    FastScene s;
    ASSERT_TRUE(s.scene.installFixtureInHole(*s.scene.fastenerLibrary.findByName(QStringLiteral("R3")), 4));
    EXPECT_TRUE(s.scene.loadFastenings(zlChosenOnCommandLine(s.list("4"))));
    EXPECT_EQ(s.installed(), QStringList({"4:F4"}));
    EXPECT_EQ(s.scene.hole(4)->perforationStructure, s.scene.fixture(0));
    EXPECT_EQ(s.programLog.lines(),
              QStringList({"Hole #4 already had FFE. It is replaced by slv file data."}));
}

TEST(LoadFastenings, IncompleteDefaultTableWarnsAndInstallsNothing)
{
    for (bool dialogFinished : {false, true}) {
        FastScene s;
        s.scene.defaultFasteners[0].fastenerName = QStringLiteral("none");
        s.host.assignDialogResult = dialogFinished; // finished, but the table is still incomplete
        EXPECT_FALSE(s.scene.loadFastenings(zlChosenOnCommandLine(s.list("1 2"))));
        EXPECT_EQ(s.host.assignDialogCalls, 1);
        ASSERT_EQ(s.host.messages.size(), 1);
        EXPECT_EQ(s.host.messages[0].title, QStringLiteral("Warning"));
        EXPECT_EQ(s.host.messages[0].text, QStringLiteral("Please, assign default fastners"));
        EXPECT_TRUE(s.installed().isEmpty());
        EXPECT_EQ(s.host.calculateCalls, 0);
    }
}

TEST(LoadFastenings, MissingLibraryEntryStopsAfterTheHolesBefore)
{
    FastScene s;
    s.scene.hole(6)->setDefaultFastenerName(QStringLiteral("X"));
    EXPECT_FALSE(s.scene.loadFastenings(zlChosenOnCommandLine(s.list("1 6 2"))));
    EXPECT_EQ(s.installed(), QStringList({"1:F4"}));
    EXPECT_EQ(s.host.calculateCalls, 1);

    FastScene t;
    EXPECT_FALSE(
        t.scene.loadFastenings(zlChosenOnCommandLine(t.dir.filePath(QStringLiteral("missing.slv")))));
    EXPECT_TRUE(t.host.messages.isEmpty());
}

TEST(RunFastCommand, InstallsByNameWithTheDiameterCheck)
{
    FastScene s;
    bool logged = true;
    EXPECT_EQ(s.scene.runFastCommand(nullptr, 0, {"H1", "D"}, QStringLiteral("F4"), false, logged), 3);
    EXPECT_FALSE(logged);
    EXPECT_EQ(s.installed(), QStringList({"1:F4", "6:F4", "7:F4"}));

    // Larger than the hole by any amount: refused, the hole stays empty.
    EXPECT_EQ(s.scene.runFastCommand(nullptr, 1, {"H2"}, QStringLiteral("F4+"), false, logged), 0);
    EXPECT_TRUE(logged);
    EXPECT_EQ(s.scene.hole(2)->perforationStructure, nullptr);

    // A filled hole gets the new fixture; an unknown name and a part without the hole are logged.
    EXPECT_EQ(s.scene.runFastCommand(nullptr, 0, {"H1", "H9"}, QStringLiteral("R3"), false, logged), 1);
    EXPECT_EQ(s.scene.runFastCommand(nullptr, 2, {"H3"}, QStringLiteral("F4"), false, logged), 0);
    EXPECT_EQ(s.installed(), QStringList({"6:F4", "7:F4", "1:R3"}));
    EXPECT_EQ(
        s.programLog.lines(),
        QStringList({"Cannot install fixture because its diameter is larger than the diameter of the hole H2",
                     "Some fixture is already installed in the hole H1. This fixture is replaced by new one.",
                     "Cannot find a hole with name H9 for the part skin",
                     "Cannot find a hole with name H3 for the part frame"}));

    // A missing library entry: 0 and nothing logged.
    EXPECT_EQ(s.scene.runFastCommand(nullptr, 0, {"H4"}, QStringLiteral("none"), false, logged), 0);
    EXPECT_FALSE(logged);
    EXPECT_EQ(s.programLog.lines().size(), 4);
}

TEST(RunFastCommand, RemovesAndCountsOnlyFilledHoles)
{
    FastScene s;
    bool logged = false;
    ASSERT_EQ(s.scene.runFastCommand(nullptr, 0, {"H1", "D"}, QStringLiteral("F4"), false, logged), 3);
    // The entry name is not used in remove mode.
    EXPECT_EQ(s.scene.runFastCommand(nullptr, 1, {"D", "H2"}, QStringLiteral("none"), true, logged), 2);
    EXPECT_TRUE(logged);
    EXPECT_EQ(s.installed(), QStringList({"1:F4"}));
    EXPECT_EQ(s.programLog.lines(), QStringList({"The hole H2 is already empty."}));
}

} // namespace

// The window's fastening actions on the tiny example opened through the window (one hole, with
// "ExampleFastener"): each tool-bar action reaches its operation, dialogs answered by a scripted
// host; without a project every slot returns at once.
#include "calc/fixture_terms.h"
#include "foundation/app_settings.h"
#include "mainwindow/application_main.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "qt_print.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

#include <sys/stat.h>

namespace
{

// Computes as the window does, or fails without computing while told to.
class SwitchedCalls : public zlSceneCalls
{
  public:
    bool computeAndSave(zlNetScene& scene) override
    {
        ++computations;
        return fail ? false : zlSceneCalls::computeAndSave(scene);
    }
    bool fail = false;
    int computations = 0;
};

class WinFastenings : public zlWindowTest
{
  protected:
    void SetUp() override { buildProjectWindow(); }
    zlToolBar* tb() const { return window->getHorToolBar(); }
    QString path(const QString& name) const { return projectDir + "/" + name; }
    int fixtures() const { return window->scene()->fixtureCount(); }
};

TEST_F(WinFastenings, WithoutAProjectNothingIsAsked)
{
    window->onActionLoadFastenings();
    window->onActionLoadFasteningsForOrder();
    window->onActionRunFastCommand();
    window->onActionSaveFastInExcel();
    window->onActionSaveCurrentFixinst();
    window->onActionSaveCurrentSLV();
    EXPECT_TRUE(host->fileDialogs.isEmpty());
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_FALSE(window->onActionLoadFastenings(zlChosenOnCommandLine(path("holes.slv"))));
    EXPECT_FALSE(window->onActionSaveData(zlChosenOnCommandLine(path("out.dat"))));
    ASSERT_EQ(host->messages.size(), 2);
    EXPECT_EQ(host->messages.at(0).title + " / " + host->messages.at(0).text,
              "Load fastenings / No project is open");
    EXPECT_EQ(host->messages.at(1).title + " / " + host->messages.at(1).text,
              "Save data / No project is open");
}

TEST_F(WinFastenings, ToolBarActionsReachTheirOperations)
{
    ASSERT_TRUE(openTinyExample());
    ASSERT_EQ(fixtures(), 1);
    host->messages.clear();

    host->fileAnswers << path("list") << path("fixtures") << path("summary.csv");
    tb()->actSaveCurrentSLV->trigger();
    tb()->actSaveCurrentFixinst->trigger();
    tb()->actSaveFastInExcel->trigger();
    EXPECT_EQ(zlReadFileBytes(path("list.slv")), QByteArray("0 \r\n"));
    EXPECT_TRUE(zlReadFileBytes(path("fixtures.dat")).startsWith("numFixtures=1\r\n"));
    EXPECT_TRUE(zlReadFileBytes(path("summary.csv")).startsWith("Full number of installed fixtures;1\r\n"));

    tb()->actRemoveFastenings->trigger();
    EXPECT_EQ(fixtures(), 0);
    EXPECT_EQ(window->undoStack()->undoText(), "Delete all fixtures");

    // The hole list puts the fastener back and asks for one computation.
    host->fileAnswers << path("list.slv");
    tb()->actLoadFastenings->trigger();
    EXPECT_EQ(fixtures(), 1);
    EXPECT_EQ(host->calculateCalls, 1);

    zlWriteFileBytes(path("ream.dat"), "partName=Plate0\r\nfixtName=reaming\r\nHole00\r\n");
    host->fileListAnswers << QStringList({path("ream.dat")});
    tb()->actRunFastCommand->trigger();
    EXPECT_EQ(fixtures(), 0);
    ASSERT_FALSE(host->messages.isEmpty());
    EXPECT_EQ(host->messages.last().text, "1 fixture elements are reamed");

    QStringList titles;
    for (const auto& d : host->fileDialogs)
        titles << d.title;
    EXPECT_EQ(titles,
              QStringList({"Save slv file as ...", "Save fixinst file as ...", "Save export file as ...",
                           "Load fastenings", "Open files with commands"}));
}

TEST_F(WinFastenings, InstallLinesThatFailSayWhy)
{
    ASSERT_TRUE(openTinyExample());
    zlWriteFileBytes(path("stop.slv"), "0");
    zlWriteFileBytes(path("broken.dat"), "numFixtures=1\r\ntype=WHEEL\r\n");
    zlWriteFileBytes(path("good.slv"), "0");
    // Files that give no fixture: junk, empty, numbers that are no hole numbers, no hole of the
    // project, a fixture file of none.
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += char('!' + (i * 37) % 90);
    zlWriteFileBytes(path("junk.slv"), junk);
    zlWriteFileBytes(path("empty.slv"), "");
    zlWriteFileBytes(path("numbers.slv"), "nan inf 1e999 0.5\r\n");
    zlWriteFileBytes(path("other.slv"), "7 -1\r\n");
    zlWriteFileBytes(path("none.dat"), "numFixtures=0\r\n");
    // A pipe where the file should be is not waited on, and the box says what it is.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fix.dat")).constData(), 0644), 0);
    window->scene()->hole(0)->setDefaultFastenerName("NoSuchFastener");
    const struct {
        const char* file;
        bool ok;
        QString said;
    } cases[] = {
        {"missing.slv", false, "Load fastenings / Cannot read \"missing.slv\": no such file"},
        {"fix.dat", false, "Load fastenings / Cannot read \"fix.dat\": it is a pipe, not a regular file"},
        {"stop.slv", false,
         "Load fastenings / A default fastener of a hole in \"stop.slv\" is not in the fastening library"},
        {"broken.dat", false,
         "Load fastenings / Cannot read the fixtures of \"broken.dat\": line 2 of \"" + path("broken.dat") +
             "\": record 1 of 1 is no fixture of a stage"},
        {"junk.slv", false, "Load fastenings / No fastener read from \"junk.slv\""},
        {"empty.slv", false, "Load fastenings / No fastener read from \"empty.slv\""},
        {"numbers.slv", false, "Load fastenings / No fastener read from \"numbers.slv\""},
        {"other.slv", false, "Load fastenings / No fastener read from \"other.slv\""},
        {"none.dat", false, "Load fastenings / No fixture read from \"none.dat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        host->messages.clear();
        EXPECT_EQ(window->onActionLoadFastenings(zlChosenOnCommandLine(path(c.file))), c.ok);
        QStringList said;
        for (const auto& m : host->messages)
            said << m.title + " / " + m.text;
        EXPECT_EQ(said, QStringList({c.said}));
    }
    window->scene()->hole(0)->setDefaultFastenerName("ExampleFastener");
    host->messages.clear();
    EXPECT_TRUE(window->onActionLoadFastenings(zlChosenOnCommandLine(path("good.slv"))));
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(fixtures(), 1);
}

// The "-install" line of a command file through the window's own command sink, the window
// answering the computations: a failed computation after an installed fastener, or a hole list
// that finds the default-fastener table incomplete, fails the line.
TEST_F(WinFastenings, InstallLineFailsWhenAComputationFailsOrDefaultsAreMissing)
{
    ASSERT_TRUE(openTinyExample());
    zlWriteFileBytes(path("one.slv"), "0");
    host.reset();
    zlSetHost(window.get());
    auto owned = std::make_unique<SwitchedCalls>();
    SwitchedCalls* calls = owned.get();
    window->setSceneCalls(std::move(owned));
    zlWindowCommandSink sink(*window);

    calls->fail = true;
    EXPECT_FALSE(sink.runCommand(zlCOMMAND_INSTALL, zlChosenOnCommandLine(path("one.slv"))));
    EXPECT_EQ(calls->computations, 1);
    EXPECT_EQ(fixtures(), 1); // the fastener is in its hole all the same

    calls->fail = false;
    EXPECT_TRUE(sink.runCommand(zlCOMMAND_INSTALL, zlChosenOnCommandLine(path("one.slv"))));
    EXPECT_EQ(calls->computations, 2);

    window->scene()->defaultFasteners.clear();
    EXPECT_FALSE(sink.runCommand(zlCOMMAND_INSTALL, zlChosenOnCommandLine(path("one.slv"))));
    EXPECT_EQ(calls->computations, 2);
}

} // namespace

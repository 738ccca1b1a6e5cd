// The main window's construction: settings keys and their defaults, the temporary folder and
// log, recent files, the intro timer, menus and tool bars with their initial states, and the
// window as the host.
#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

#include "qt_print.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>

#include <cmath>
#include <memory>

namespace
{

// Fresh settings for every test, with the temporary folder in a scratch folder.
class WinMainTest : public ::testing::Test
{
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a scratch
    // folder that could not be made. GoogleTest builds a new fixture for each test, so every test
    // has its own folder.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        zlStartTestSettings(temp.path() + "/tmp");
    }
    // Keys stored by one test would otherwise still be there for the next, which counts on
    // defaults for those it does not set.
    void TearDown() override { zlAppSettings()->clear(); }

    // The caller owns the window. A test that needs particular settings stores them before this
    // call, because the window takes them over while it is built.
    std::unique_ptr<zlWinMain> makeWindow() { return zlBuildTestWindow(); }

    // Removed with its contents when the fixture is destroyed. That is after the test body has
    // returned, so the windows a test holds as locals are gone by then.
    QTemporaryDir temp;
};

// An action as one line: text, shortcut, [off] when disabled, [x] or [ ] when checkable.
QString describe(const QAction* a)
{
    // Separators are answered first, so that they show as "-" alone, without the state marks.
    if (a->isSeparator())
        return "-";
    QString s = a->text();
    if (!a->shortcut().isEmpty())
        s += " " + a->shortcut().toString();
    if (!a->isEnabled())
        s += " [off]";
    // The marks come in a fixed order after the text and shortcut: a disabled, checked action
    // gives "Camera rotate Ctrl+T [off] [x]", an enabled one that cannot be checked just its text.
    if (a->isCheckable())
        s += a->isChecked() ? " [x]" : " [ ]";
    return s;
}

// Hidden actions are left out, so the recent file entries do not show up in the expected menu
// lists while there are none. A submenu counts as one entry, its title; its own actions need a
// second call with that submenu.
QStringList visibleEntries(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (a->isVisible())
            out << describe(a);
    return out;
}

// The title is compared as stored, with its mnemonic mark: "&File", not "File". The result is null
// when no title matches; otherwise it is a borrowed pointer that must not outlive the window.
QMenu* menuNamed(zlWinMain& w, const QString& title)
{
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// Sets or unsets OMP_NUM_THREADS for the life of the guard.
class OmpVariable
{
  public:
    // The initializers read the old state before the body changes it. Whether the variable was set
    // is kept apart from its value, because qgetenv gives an empty array both for an unset
    // variable and for one set to nothing.
    explicit OmpVariable(const char* value)
        : m_had(qEnvironmentVariableIsSet("OMP_NUM_THREADS")), m_old(qgetenv("OMP_NUM_THREADS"))
    {
        if (value)
            qputenv("OMP_NUM_THREADS", value);
        else
            qunsetenv("OMP_NUM_THREADS");
    }
    // Puts back the exact earlier state: a variable that was not set is removed again, not left
    // behind empty.
    ~OmpVariable()
    {
        if (m_had)
            qputenv("OMP_NUM_THREADS", m_old);
        else
            qunsetenv("OMP_NUM_THREADS");
    }

  private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST_F(WinMainTest, ConstructorRegistersAndInitUiBuildsTheShell)
{
    // The thread count expected below is 1, which must not depend on the environment the tests are
    // run in.
    const OmpVariable unset(nullptr);
    EXPECT_EQ(zlWinMain::instance(), nullptr);
    {
        // Built directly and not with makeWindow, so that the state between the constructor and
        // initUi can be checked: the instance is registered, but there is no view or tool bar yet.
        zlWinMain w;
        EXPECT_EQ(zlWinMain::instance(), &w);
        EXPECT_EQ(w.view(), nullptr);
        EXPECT_EQ(w.getHorToolBar(), nullptr);
        EXPECT_NE(zlCurrentHost(), static_cast<zlHost*>(&w)); // installed only by initUi
        w.initUi();
        EXPECT_EQ(zlCurrentHost(), static_cast<zlHost*>(&w));
        EXPECT_EQ(w.windowTitle(), "ZELT Simulator");
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.size(), QSize(1024, 600));
        ASSERT_NE(w.view(), nullptr);
        EXPECT_EQ(w.centralWidget(), w.view());
        EXPECT_EQ(w.view()->backgroundColor, QColor(200, 200, 255, 255));
        EXPECT_EQ(w.view()->mouseClickMode, 12);
        EXPECT_EQ(w.view()->scene, nullptr);
        EXPECT_EQ(w.scene(), nullptr);
        EXPECT_NE(w.undoStack(), nullptr);
        EXPECT_NE(w.scriptManager(), nullptr);
        EXPECT_TRUE(w.journal().fileName().isEmpty());
        EXPECT_FALSE(w.journal().isOn());
        EXPECT_EQ(w.solverThreadCount, 1);
        EXPECT_EQ(w.minField()->text(), "0");
        EXPECT_EQ(w.maxField()->text(), "1");
        EXPECT_EQ(w.boundField()->text(), "0.5");
        EXPECT_EQ(w.minField()->maximumWidth(), 64);
        EXPECT_EQ(w.progressBar(), nullptr);
        ASSERT_NE(w.splashScreen(), nullptr);
        EXPECT_FALSE(w.splashScreen()->isVisible());
        EXPECT_EQ(w.projectFolder(), QDir::currentPath());
        EXPECT_TRUE(w.projectFileName().isEmpty());
        EXPECT_TRUE(w.exportFolder.isEmpty());
        // Without a project the Calculate button starts in its idle look.
        EXPECT_EQ(w.getHorToolBar()->calcButton()->styleSheet(), "background-color: rgb(196, 196, 196);");
    }
    EXPECT_EQ(zlWinMain::instance(), nullptr);
    // dynamic_cast of a null pointer gives null, so this holds both when no host is left and when
    // the host is of another class.
    EXPECT_EQ(dynamic_cast<zlWinMain*>(zlCurrentHost()), nullptr);
}

TEST_F(WinMainTest, DataPathSettingIsTheProjectFolder)
{
    zlAppSettings()->setValue("Data path", temp.path());
    auto w = makeWindow();
    EXPECT_EQ(w->projectFolder(), temp.path());
    // The same folder asked for through the host interface, the way code that knows nothing of the
    // window gets it.
    EXPECT_EQ(zlCurrentHost()->projectFolder(), temp.path());
}

TEST_F(WinMainTest, WheelSettings)
{
    // The quadratic that the row for 50 must follow. It also passes through the end rows: at 3 it
    // gives 0.97 and at 100 it gives 0.290853 - 0.784114 + 0.993262 = 0.5.
    const double formula50 = 2.90852776270574e-5 * 2500 - 0.00784114442032918 * 50 + 0.993261665762344;
    EXPECT_NEAR(formula50, 0.674, 5e-4); // worked out by hand: 0.07271 - 0.39206 + 0.99326
    // 3 and 100 are the ends of the accepted range; 2 and 101 lie just outside it and give the
    // same 0.9 as a missing key. The default setting 12 gives exactly 0.9 too, although the
    // quadratic would give about 0.9034 there, so it is a case of its own.
    struct {
        QVariant stored;
        double factor;
    } const cases[] = {{QVariant(), 0.9}, {2, 0.9},  {101, 0.9},     {3, 0.97},
                       {100, 0.5},        {12, 0.9}, {50, formula50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Without this the value of the row before would stay, and the row with an invalid
        // QVariant could not stand for a missing key.
        zlAppSettings()->remove("qmz_CameraMouseWheelKoef5");
        if (c.stored.isValid())
            zlAppSettings()->setValue("qmz_CameraMouseWheelKoef5", c.stored);
        // A new window for each row, since the factor is taken from the settings when the window
        // is built. The pointer's scope ends with the row, so two of these windows do not exist at
        // once.
        auto w = makeWindow();
        EXPECT_DOUBLE_EQ(w->view()->wheelZoom, c.factor);
        EXPECT_EQ(w->view()->reverseWheel, 0);
    }
    zlAppSettings()->setValue("CameraReverseWheel5", true);
    // The unnamed window lives until the end of the full expression, so the view is still valid
    // when the value is compared.
    EXPECT_EQ(makeWindow()->view()->reverseWheel, 1);
}

TEST_F(WinMainTest, SettingsTableDefaults)
{
    // SetUp has prepared settings of its own; they are wiped so that what is read below are the
    // defaults of missing keys.
    zlAppSettings()->clear();
    EXPECT_EQ(zlSettingDataPath(), QDir::currentPath());
    EXPECT_EQ(zlSettingTempPath(), QDir::homePath() + "/zelt");
    EXPECT_TRUE(zlSettingRecentFiles().isEmpty());
    EXPECT_TRUE(zlSettingGeometry().isEmpty());
    EXPECT_TRUE(zlSettingLayout().isEmpty());
    EXPECT_FALSE(zlSettingReverseWheel());
    EXPECT_EQ(zlSettingWheelFactor(), 12);
    EXPECT_EQ(zlSettingLightAngle(), 0.0f);
    EXPECT_TRUE(zlSettingLightOn());
    // The keys are the stored names.
    zlAppSettings()->setValue("qmz_light_angle", 12.5);
    // The light is on by default, so only a stored false can show that this key is read. The angle
    // 12.5 has an exact float form, which allows the comparison without a tolerance.
    zlAppSettings()->setValue("qmz_light_on", false);
    EXPECT_EQ(zlSettingLightAngle(), 12.5f);
    EXPECT_FALSE(zlSettingLightOn());
}

TEST_F(WinMainTest, TempFolderIsCreatedAndHoldsTheLog)
{
    // Neither "a" nor "b" exists yet, so the window has to create the parent folders as well.
    const QString folder = temp.path() + "/a/b/tmp";
    zlAppSettings()->setValue("Temp path", folder);
    auto w = makeWindow();
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(w->tempPath(), folder);
    EXPECT_EQ(zlCurrentHost()->tempFolder(), folder);
    const QString log = zlProgramLog().fileName();
    // Only the start and the end of the log's name are fixed here; what stands between them is
    // left open.
    EXPECT_TRUE(log.startsWith(folder + "/zelt_simulator_")) << log.toStdString();
    EXPECT_TRUE(log.endsWith(".log"));
}

TEST_F(WinMainTest, EmptyTempPathMeansZeltInTheHomeFolder)
{
    const QByteArray oldHome = qgetenv("HOME");
    // On Unix QDir::homePath() follows HOME, so the fallback folder is made in the scratch folder
    // and not in the home of whoever runs the tests.
    qputenv("HOME", temp.path().toLocal8Bit());
    // The key is present with an empty value, which is not the same as the missing key of
    // SettingsTableDefaults; both must lead to "zelt" in the home folder.
    zlAppSettings()->setValue("Temp path", QString());
    {
        auto w = makeWindow();
        EXPECT_TRUE(QDir(temp.path() + "/zelt").exists());
        EXPECT_EQ(w->tempPath(), temp.path() + "/zelt");
        EXPECT_TRUE(zlProgramLog().fileName().startsWith(temp.path() + "/zelt/zelt_simulator_"));
    }
    // Reached even when a check above fails, because EXPECT macros record the failure and go on.
    // An ASSERT in the block would return early and leave HOME changed for the tests after it.
    qputenv("HOME", oldHome);
}

TEST_F(WinMainTest, RecentFileEntries)
{
    {
        // With an empty list the actions exist but are hidden, as is the separator that sets them
        // off. The block ends this window before the next is built.
        auto w = makeWindow();
        for (QAction* a : w->recentFileActions())
            EXPECT_FALSE(a->isVisible());
        EXPECT_FALSE(w->recentSeparator()->isVisible());
    }
    // Six entries for four actions: the last two must not be shown. "three.zlt" has no folder, so
    // it checks that a bare name serves as both text and path.
    zlSetSettingRecentFiles(
        {"/p/one.zlt", "/q/two.zlt", "three.zlt", "/r/four.zlt", "/s/five.zlt", "/t/six.zlt"});
    auto w = makeWindow();
    // The text is the position as a mnemonic and the file name; the path as stored travels in the
    // action's data, which is what opening the entry needs.
    const QStringList texts = {"&1 one.zlt", "&2 two.zlt", "&3 three.zlt", "&4 four.zlt"};
    const QStringList paths = {"/p/one.zlt", "/q/two.zlt", "three.zlt", "/r/four.zlt"};
    ASSERT_EQ(w->recentFileActions().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(w->recentFileActions()[i]->isVisible());
        EXPECT_EQ(w->recentFileActions()[i]->text(), texts[i]);
        EXPECT_EQ(w->recentFileActions()[i]->data().toString(), paths[i]);
    }
    EXPECT_TRUE(w->recentSeparator()->isVisible());
    // Two entries: the last two actions hide again.
    zlSetSettingRecentFiles({"/x/a.zlt", "/y/b.zlt"});
    // Reads the list again and updates the existing actions, so a change of the setting shows
    // without a new window.
    w->updateRecentFileActions();
    EXPECT_TRUE(w->recentFileActions()[1]->isVisible());
    EXPECT_FALSE(w->recentFileActions()[2]->isVisible());
    EXPECT_FALSE(w->recentFileActions()[3]->isVisible());
    EXPECT_TRUE(w->recentSeparator()->isVisible());
}

// Entries of one file name show as much of their folders as tells them apart, the full path as
// their tip; two names of one file (a link to its folder, a "..") make one entry.
TEST_F(WinMainTest, RecentEntriesToldApartWithoutDuplicates)
{
    const QString real = temp.path() + "/real";
    ASSERT_TRUE(QDir().mkpath(real));
    // The file has to exist on the disk: that its path through the link leads to the same file can
    // be found out only from the file system.
    QFile project(real + "/p.zlt");
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.close();
    ASSERT_TRUE(QFile::link(real, temp.path() + "/link"));
    // Six names of four files. The third becomes the first once its ".." is resolved, and the
    // sixth reaches the fifth through the link, so each of these pairs must give one entry.
    zlSetSettingRecentFiles({"/a/x/example.zlt", "/b/x/example.zlt", "/a/x/../x/example.zlt",
                             "/c/example.zlt", real + "/p.zlt", temp.path() + "/link/p.zlt"});
    auto w = makeWindow();
    // The first two share the folder name "x" as well, so "x/example.zlt" would not tell them
    // apart and one more folder is shown. For the third, "c" is enough, and "p.zlt" needs no
    // folder. Of two names of one file the one listed first is kept.
    const struct {
        const char* text;
        QString path;
    } entries[] = {{"&1 a/x/example.zlt", "/a/x/example.zlt"},
                   {"&2 b/x/example.zlt", "/b/x/example.zlt"},
                   {"&3 c/example.zlt", "/c/example.zlt"},
                   {"&4 p.zlt", real + "/p.zlt"}};
    ASSERT_EQ(w->recentFileActions().size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QAction* a = w->recentFileActions()[i];
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->text(), entries[i].text);
        EXPECT_EQ(a->data().toString(), entries[i].path);
        EXPECT_EQ(a->toolTip(), "\"" + entries[i].path + "\"");
    }
}

TEST_F(WinMainTest, IntroTimerShowsTheWindowOnce)
{
    auto w = makeWindow();
    // The slot is called directly, so the test does not have to wait for the timer.
    w->onSignalTimerIntro();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->splashScreen(), nullptr);
    EXPECT_EQ(w->geometry(), QRect(32, 32, 1024, 600));
    // Once the splash screen is gone the slot does nothing.
    w->hide();
    // The window was hidden just before, so a slot that showed it a second time would be noticed.
    w->onSignalTimerIntro();
    EXPECT_FALSE(w->isVisible());
}

// The splash screen's finish runs the event loop, where the intro timer may fire: the slot
// entered again meanwhile does nothing and the splash screen is deleted once.
TEST_F(WinMainTest, IntroTimerEnteredAgainWhileTheSplashFinishes)
{
    auto w = makeWindow();
    int inner = 0;
    // A zero timer fires only once an event loop runs, and this test starts none itself, so the
    // call comes from inside the first onSignalTimerIntro below. With the window as context the
    // call is dropped if the window is gone.
    QTimer::singleShot(0, w.get(), [&] {
        ++inner;
        w->onSignalTimerIntro();
    });
    w->onSignalTimerIntro();
    // Proves that the nested call took place; with 0 the checks below would say nothing about
    // entering the slot again.
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->splashScreen(), nullptr);
}

TEST_F(WinMainTest, IntroTimerRestoresTheStoredGeometry)
{
    QByteArray geometry;
    {
        // A real window supplies the bytes, since the format of saveGeometry belongs to Qt. The
        // size 700 x 500 differs from the initial 1024 x 600, so a restore that did nothing would
        // fail the test.
        auto first = makeWindow();
        first->onSignalTimerIntro();
        first->resize(700, 500);
        geometry = first->saveGeometry();
    }
    zlAppSettings()->setValue("qmz_geo_winMain5", geometry);
    auto w = makeWindow();
    w->onSignalTimerIntro();
    EXPECT_EQ(w->size(), QSize(700, 500));
}

TEST_F(WinMainTest, MenusInOrderWithTheirStates)
{
    auto w = makeWindow();
    QStringList titles;
    for (QAction* a : w->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Gap", "&Fastening", "&Tools", "&Help"}));

    // The entries are in the form describe gives, in menu order, so a changed text, shortcut,
    // state or position each shows up as a difference.
    const struct {
        const char* menu;
        QStringList entries;
    } expected[] = {
        {"&File",
         {"Open project Ctrl+O", "Close project [off]", "Save project Ctrl+S [off]",
          "Save project as... [off]", "-", "Export net [off]", "Export model for cluster version [off]",
          "Export contact zone [off]", "-", "Report monitor results [off]", "-", "&Exit"}},
        {"&View",
         {"Workspace [x]", "Status bar [x]", "Range [ ]", "View point", "Control type", "-", "Solid/wire [x]",
          "Light on/off [x]", "-", "Camera save [off]", "Camera load [off]"}},
        {"&Gap",
         {"Load Init gap from bin file [off]",
          "Load Init gap from txt file [off]",
          "-",
          "Save Init gap to bin file [off]",
          "Save Init gap to txt file [off]",
          "-",
          "Save current gap to txt file [off]",
          "Save cloud of current gaps [off]",
          "-",
          "Compare Init gaps [off]",
          "-",
          "Reset stg template [off]",
          "Save stg template [off]",
          "Load Init gaps based on stg points [off]",
          "-",
          "Load statistics [off]",
          "-",
          "Export Init gaps for cluster version [off]",
          "-",
          "Load tangential gap in holes [off]",
          "Generate tangential gap in holes [off]",
          "-",
          "Read Best Fit pattern and data [off]",
          "Fill Best Fit data [off]",
          "Reset Init gap with Best Fit data [off]"}},
        {"&Fastening",
         {"Fastening library [off]", "Default fasteners [off]", "Remove fastenings [off]",
          "Load fastenings [off]", "Run fastening command [off]", "-", "Save current fastenings [off]",
          "Save SLV file [off]", "Export fast data in Excel [off]", "-", "Load force results [off]",
          "Change forces in fasteners [off]", "Load force by diameters [off]"}},
        {"&Tools",
         {"Save screenshot [off]", "Save list of screenshots [off]", "Plot statistics [off]", "Customize",
          "-", "Load gravity [off]", "Load coordinate grid [off]", "-", "Export node indices for holes [off]",
          "-", "Add contact MPC to bdf file [off]", "Add contact forces to bdf file [off]"}},
        {"&Help", {"Help topics", "&About"}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.menu);
        QMenu* menu = menuNamed(*w, e.menu);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(visibleEntries(menu), e.entries);
    }
    // Entries 3 and 4 of this menu, counted from 0, are "View point" and "Control type". The index
    // counts hidden actions too, so an action added before them shifts it.
    QMenu* view = menuNamed(*w, "&View");
    EXPECT_EQ(
        visibleEntries(view->actions()[3]->menu()),
        QStringList({"Camera isometric Ctrl+I [off]", "Camera front Ctrl+F [off]", "Camera back Ctrl+B [off]",
                     "Camera top Ctrl+U [off]", "Camera bottom Ctrl+D [off]", "Camera left Ctrl+L [off]",
                     "Camera right Ctrl+R [off]"}));
    EXPECT_EQ(visibleEntries(view->actions()[4]->menu()),
              QStringList({"Camera rotate Ctrl+T [off] [x]", "Camera pan Ctrl+P [off] [ ]"}));
    EXPECT_TRUE(w->mainToolBarAction()->isChecked());
    EXPECT_TRUE(w->viewToolBarAction()->isChecked());
}

TEST_F(WinMainTest, BeforeAProjectOnlyAFewToolBarActionsCanBeUsed)
{
    auto w = makeWindow();
    // Collected from all child actions of the bar. Separators and actions without text are
    // skipped, as is the bar's own toggle action, which does not depend on a project.
    QStringList enabled;
    for (QAction* a : w->getHorToolBar()->findChildren<QAction*>())
        if (!a->isSeparator() && a->isEnabled() && !a->text().isEmpty() &&
            a != w->getHorToolBar()->toggleViewAction())
            enabled << a->text();
    // The order of child objects is not part of what is tested, so the names are sorted before the
    // comparison.
    enabled.sort();
    EXPECT_EQ(enabled, QStringList({"Customize", "Help", "Light on/off", "Open project", "Solid/wire"}));
    for (QAction* a : w->getVertToolBar()->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    EXPECT_FALSE(w->getHorToolBar()->calcAction()->isEnabled());
}

TEST_F(WinMainTest, NewSceneEnablesAndClosingDisablesSceneActions)
{
    auto w = makeWindow();
    zlToolBar* tb = w->getHorToolBar();
    zlLeftToolBar* vb = w->getVertToolBar();
    // The signal is sent by hand, without a project, so the test sees just what the tool bars do
    // in answer to it.
    emit w->newScene();
    // No scene, so no results out of date.
    EXPECT_FALSE(tb->calcAction()->isEnabled());
    EXPECT_TRUE(tb->actCloseProject->isEnabled());
    EXPECT_TRUE(tb->resultTypeBox()->isEnabled());
    // The selection tools are enabled too, which shows once they are made visible.
    EXPECT_FALSE(tb->actSelectQuad->isVisible());
    tb->selectionTools->setVisible(true);
    EXPECT_TRUE(tb->actSelectQuad->isEnabled());
    EXPECT_FALSE(tb->actLibrary->isEnabled()); // the project open enables it itself
    EXPECT_TRUE(vb->actUserScale->isChecked());
    EXPECT_TRUE(vb->actCamIso->isEnabled());
    EXPECT_TRUE(vb->actVectors->isEnabled());
    tb->disableSceneActions();
    EXPECT_FALSE(tb->actCloseProject->isEnabled());
    EXPECT_FALSE(tb->resultTypeBox()->isEnabled());
    // Without a project there is nothing to save, arrange, report or calculate.
    EXPECT_FALSE(tb->actSaveProject->isEnabled());
    EXPECT_FALSE(tb->actArrangeByProbability->isEnabled());
    EXPECT_FALSE(tb->actReportMonitor->isEnabled());
    EXPECT_FALSE(tb->calcAction()->isEnabled());
    EXPECT_FALSE(tb->actSaveProjectAs->isEnabled());
    EXPECT_TRUE(vb->actCamIso->isEnabled()); // the view tool bar stays enabled
}

TEST_F(WinMainTest, MainToolBarToolsCombosAndCalculateButton)
{
    auto w = makeWindow();
    zlToolBar* tb = w->getHorToolBar();
    EXPECT_EQ(tb->objectName(), "Main Tool Bar");
    const char* const tools[] = {"Add Fastener",     "Add Rivet",          "Add Dril",      "Add Clamp",
                                 "Add Probe",        "Point explore",      "Select All",    "Unselect All",
                                 "Select identical", "Unselect identical", "Select single", "Unselect single",
                                 "Select quad",      "Unselect quad",      "Finish group"};
    // The index is the tool's number: 0 to 5 are the fastener tools and "Point explore", 6 to 14
    // the selection tools.
    for (int i = 0; i < zlToolBar::toolCount; ++i) {
        ASSERT_NE(tb->tool(i), nullptr);
        EXPECT_EQ(tb->tool(i)->text(), tools[i]);
        EXPECT_TRUE(tb->tool(i)->isCheckable());
        EXPECT_FALSE(tb->tool(i)->isEnabled());
        EXPECT_EQ(tb->tool(i)->isVisible(), i < 6) << i; // the selection tools start hidden
    }
    // One below and one above the valid numbers 0 to 14: both give null, so a caller can test the
    // result.
    EXPECT_EQ(tb->tool(-1), nullptr);
    EXPECT_EQ(tb->tool(15), nullptr);
    EXPECT_EQ(tb->actAddSwirl->statusTip(), "Add Drill");
    EXPECT_EQ(tb->actFinishGroup->statusTip(), "Finish group management");
    EXPECT_EQ(tb->resultTypeBox()->count(), 16);
    EXPECT_EQ(tb->resultTypeBox()->itemText(14), "Force in nodes");
    EXPECT_EQ(tb->resultTypeBox()->itemText(15), "Geodesic Distance");
    EXPECT_EQ(tb->selectionModeBox()->itemText(4), "Clamp group");
    EXPECT_EQ(tb->visualizationModeBox()->itemText(2), "Empty holes");
    EXPECT_EQ(tb->calcAction()->text(), "Calculate ");
    EXPECT_EQ(tb->calcAction()->statusTip(), "Gap calculations for current arrangement");
    EXPECT_EQ(tb->calcButton()->statusTip(), "Calculate Gap for current arrangement");
    EXPECT_EQ(tb->calcButton()->defaultAction(), tb->calcAction());

    const char* const styles[] = {"background-color: rgb(196, 196, 196);",
                                  "background-color: rgb(181, 230, 29);",
                                  "background-color: rgb(255, 174, 201);"};
    // The button starts in state 0, so the order begins with 2: each of the three calls then has
    // to change the style. It ends with 1, the look that the invalid state below must leave in
    // place.
    for (int state : {2, 0, 1}) {
        tb->setCalcButtonState(state);
        EXPECT_EQ(tb->calcButton()->styleSheet(), styles[state]);
    }
    tb->setCalcButtonState(7); // not a state: nothing changes
    EXPECT_EQ(tb->calcButton()->styleSheet(), styles[1]);
    // The window as host passes the states through.
    zlCurrentHost()->setCalculateState(zlCALC_CURRENT);
    // The button showed state 1 before, so the grey of state 0 can only come from the call through
    // the host.
    EXPECT_EQ(tb->calcButton()->styleSheet(), styles[0]);
}

TEST_F(WinMainTest, UndoAndRedoFollowTheStack)
{
    auto w = makeWindow();
    zlToolBar* tb = w->getHorToolBar();
    EXPECT_FALSE(tb->actUndo->isEnabled());
    // The stack takes ownership of the command. A plain QUndoCommand changes nothing when undone
    // or redone, which is enough to move the stack and with it the two actions.
    w->undoStack()->push(new QUndoCommand("edit"));
    EXPECT_TRUE(tb->actUndo->isEnabled());
    EXPECT_FALSE(tb->actRedo->isEnabled());
    w->undoStack()->undo();
    EXPECT_FALSE(tb->actUndo->isEnabled());
    EXPECT_TRUE(tb->actRedo->isEnabled());
}

TEST_F(WinMainTest, ToggleActionsShowAndHideBars)
{
    auto w = makeWindow();
    // A child widget counts as visible only while its window is shown. In a hidden window the
    // checks for hidden bars would pass whatever the toggles did, and the last check could not
    // pass.
    w->onSignalTimerIntro();
    w->mainToolBarAction()->setChecked(false);
    EXPECT_FALSE(w->getHorToolBar()->isVisible());
    w->viewToolBarAction()->setChecked(false);
    EXPECT_FALSE(w->getVertToolBar()->isVisible());
    w->statusBarAction()->setChecked(false);
    EXPECT_FALSE(w->statusBar()->isVisible());
    w->statusBarAction()->setChecked(true);
    EXPECT_TRUE(w->statusBar()->isVisible());
}

TEST_F(WinMainTest, CursorTable)
{
    auto w = makeWindow();
    // Each table entry must be a real bitmap cursor with its hot spot in the top left corner; a
    // picture that failed to load would show as a null pixmap.
    for (int i = 0; i < zlWinMain::cursorCount; ++i) {
        const QCursor c = w->tableCursor(i);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << i;
        EXPECT_EQ(c.hotSpot(), QPoint(0, 0));
        EXPECT_FALSE(c.pixmap().isNull());
    }
    // An index outside the table gives the plain arrow, so setQmzCursor(-1) below serves to take a
    // tool's cursor off the view again.
    EXPECT_EQ(w->tableCursor(-1).shape(), Qt::ArrowCursor);
    w->setQmzCursor(3);
    EXPECT_EQ(w->view()->cursor().shape(), Qt::BitmapCursor);
    w->setQmzCursor(-1);
    EXPECT_EQ(w->view()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WinMainTest, ViewToolBarTable)
{
    auto w = makeWindow();
    zlLeftToolBar* vb = w->getVertToolBar();
    EXPECT_EQ(vb->objectName(), "View Tool Bar");
    EXPECT_EQ(vb->orientation(), Qt::Vertical);
    QStringList entries;
    // All actions are taken here, hidden ones included, unlike visibleEntries, so the list is the
    // whole bar in its order.
    for (QAction* a : vb->actions())
        entries << describe(a);
    EXPECT_EQ(entries, QStringList({"Camera rotate Ctrl+T [off] [x]",
                                    "Camera pan Ctrl+P [off] [ ]",
                                    "-",
                                    "Camera save [off]",
                                    "Camera load [off]",
                                    "-",
                                    "Camera isometric Ctrl+I [off]",
                                    "Camera front Ctrl+F [off]",
                                    "Camera back Ctrl+B [off]",
                                    "Camera top Ctrl+U [off]",
                                    "Camera bottom Ctrl+D [off]",
                                    "Camera left Ctrl+L [off]",
                                    "Camera right Ctrl+R [off]",
                                    "-",
                                    "Perspective/Orthogonal projection [off] [ ]",
                                    "-",
                                    "Camera Zoom to fit model Ctrl+Z [off]",
                                    "-",
                                    "No texture [off] [x]",
                                    "Texture rainbow [off] [ ]",
                                    "Texture binary [off] [ ]",
                                    "Rainbow balls [off] [ ]",
                                    "Vectors on/off [off] [ ]",
                                    "Global scale range [off] [ ]",
                                    "Local scale range [off] [ ]",
                                    "User scale range [off] [ ]",
                                    "Display info [off] [ ]",
                                    "-",
                                    "Monitor points [off] [ ]",
                                    "-",
                                    "Interpolate initial gap [off] [ ]",
                                    "-",
                                    "Verify arrangement for gap cloud [off]",
                                    "-",
                                    "Calculate forces for gap cloud [off]"}));
    EXPECT_TRUE(vb->actCameraSave->statusTip().isEmpty());
    EXPECT_EQ(vb->actNoTexture->statusTip(), "No texture");
}

// A batch run cannot reach the settings dialog; the OpenMP variable gives its thread count.
TEST_F(WinMainTest, SolverThreadCountStartsFromTheOpenMpVariable)
{
    {
        // Declared before the window, so it is destroyed after it and the variable keeps its value
        // for the window's whole life. The window has no initUi call: the count is already set by
        // the constructor.
        const OmpVariable six("6");
        zlWinMain w;
        EXPECT_EQ(w.solverThreadCount, 6);
    }
    {
        // Text that is not a number falls back to 1, the same count as without the variable.
        const OmpVariable wrong("many");
        zlWinMain w;
        EXPECT_EQ(w.solverThreadCount, 1);
    }
}

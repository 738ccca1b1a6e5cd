// The settings dialog's OK and Cancel on the example project: light keys and direction, the
// relative and dual matrices, the combination box, the folders and the program log.
#include "workspace_fixture.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "dialogs/customize_folders.h"
#include "dialogs/customize_light.h"
#include "dialogs/customize_solver.h"
#include "dialogs/win_dialog_customize.h"
#include "foundation/app_settings.h"
#include "foundation/log.h"
#include "mainwindow/settings_keys.h"
#include "solvers/quadratic_problem.h"
#include "view3d/light_angle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>

#include <cmath>

namespace
{

// Compared with the whole text of the message box, so a change of wording in the dialog has to be
// made here too.
const QString kCombination =
    QStringLiteral("This combination of problem and solver is invalid. Please, choose other options");
const QString kFolder = QStringLiteral("Please choose existing folder");

// A problem object can exist without its matrices, so existence is not enough: it counts as held
// only with blocks or packed factors. A null pointer, for a problem never created, counts as not
// held.
bool held(const zlQuadraticProblem* p)
{
    return p && (!p->blocks.empty() || p->factors.packed());
}

// The store as a fresh reader finds it on disk.
QVariant stored(const char* key)
{
    // Both names must be those of the application's own store. A key that was never written comes
    // back as an invalid QVariant, which the tests use to see that nothing was stored.
    QSettings fresh(QStringLiteral("Murvex"), QStringLiteral("zelt_QMZ"));
    return fresh.value(QLatin1String(key));
}

void expectLight(const zlGlWidget* view, float x, float y, float z)
{
    // x and y come from a cosine and a sine and get the wider tolerance; z is a constant height. A
    // fourth component of 0 makes it a directional light in OpenGL, so only the direction counts.
    EXPECT_NEAR(view->lightPosition[0], x, 1e-5);
    EXPECT_NEAR(view->lightPosition[1], y, 1e-5);
    EXPECT_NEAR(view->lightPosition[2], z, 1e-6);
    EXPECT_EQ(view->lightPosition[3], 0.0f);
}

// The values index the array of radio buttons in the test, so the order must match there.
enum Kind { kPrimal, kDual, kRelative };
// kMissing names a folder that is never created, kNewFolder one the test creates before it opens
// the dialog.
enum Folder { kKeep, kMissing, kNewFolder, kEmpty };

// The table fills this by position, so a new member has to be added at the same place in every
// row. The inputs come first, then the expected outcome.
struct OkRow {
    const char* name;
    bool project;
    int dial; // -1: the dial is not moved
    bool lightOn;
    Kind kind;
    int method;        // 0 active set .. 3 Lemke
    Folder dataFolder; // what the data path line holds
    Folder tempFolder; // what the temp path line holds
    int answer;        // to the relative build question; -1: none expected
    // Expected:
    bool lightKeys;
    bool staysOpen;
    QString box;
    // Holds for both nets: whether the matrices of the relative problem are in memory after OK.
    bool relativeHeld;
    bool needsCalculation;
    bool newLog;
};

// GoogleTest finds this by the namespace of OkRow and prints the name of a failing row, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const OkRow& row, std::ostream* os)
{
    *os << row.name;
}

} // namespace

class CustomizeOk : public zlWorkspaceTest, public ::testing::WithParamInterface<OkRow>
{
};

// Sets the pages as the row says, presses OK once and compares the dialog, the message boxes, the
// settings store, the matrices and the log with the row.
TEST_P(CustomizeOk, Outcome)
{
    const OkRow& row = GetParam();
    // Without a project only the window exists and s stays null, hence the checks of s further
    // down.
    if (row.project) {
        zlExampleOptions o;
        o.twoNets = true;
        open(o);
    } else {
        buildWindow(temp.path() + "/tmp");
    }
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/tmp"));
    // Created for every row, so that the only folder refused for not existing is the one named
    // "missing".
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/newtemp"));
    const QString logBefore = zlProgramLog().fileName();
    if (s)
        s->calculationNeeded = false;

    zlWinDialogCustomize dialog(window.get());
    dialog.show();
    // An untouched dial matters: OK writes the light keys only after the angle has changed, even
    // if the light box was toggled.
    if (row.dial >= 0)
        dialog.lightPage()->m_lightDial->setValue(row.dial);
    dialog.lightPage()->light_on->setChecked(row.lightOn);
    QRadioButton* kinds[] = {dialog.solverPage()->m_radioPrimal, dialog.solverPage()->m_radioDual,
                             dialog.solverPage()->m_radioRelative};
    QRadioButton* methods[] = {dialog.solverPage()->m_radio_ASM, dialog.solverPage()->m_radio_IPM,
                               dialog.solverPage()->m_radio_GPM, dialog.solverPage()->m_radio_LM};
    // click() emits the clicked signal as a user's press does; setChecked would leave out handlers
    // connected to it. The kind is chosen before the method.
    kinds[row.kind]->click();
    methods[row.method]->click();
    // kKeep hands back the text the page already shows, so writing it into the line changes
    // nothing.
    const auto folderText = [&](Folder f, const QString& kept) {
        return f == kMissing     ? temp.path() + "/missing"
               : f == kNewFolder ? temp.path() + "/newtemp"
               : f == kEmpty     ? QString()
                                 : kept;
    };
    const QString dataText = folderText(row.dataFolder, dialog.foldersPage()->m_lineDataPath->text());
    const QString tempText = folderText(row.tempFolder, dialog.foldersPage()->m_lineTempPath->text());
    dialog.foldersPage()->m_lineDataPath->setText(dataText);
    dialog.foldersPage()->m_lineTempPath->setText(tempText);
    // Yes is asked once per net, No ends at the first.
    if (row.answer >= 0)
        host->answers << (row.answer == 1) << (row.answer == 1);
    // Cleared again after the page clicks, so that needsCalculation tells the effect of OK alone.
    // The messages are dropped for the same reason.
    if (s)
        s->calculationNeeded = false;
    host->messages.clear();

    dialog.buttons()->button(QDialogButtonBox::Ok)->click();

    EXPECT_EQ(dialog.isVisible(), row.staysOpen);
    // A Yes is followed by the question for the second net, giving 2. A No ends at 1 although two
    // answers are queued, and -1 means that nothing is asked.
    EXPECT_EQ(host->questions.size(), row.answer < 0 ? 0 : row.answer == 1 ? 2 : 1);
    if (row.box.isEmpty()) {
        EXPECT_TRUE(host->messages.isEmpty());
    } else {
        ASSERT_EQ(host->messages.size(), 1);
        EXPECT_EQ(host->messages.at(0).title, QString("Warning"));
        // A refused folder is named.
        const QString missing =
            "\n" + QString(row.dataFolder == kMissing ? "Data storage" : "Temporary data storage") + ": \"" +
            temp.path() + "/missing\" does not exist.";
        // A refused folder adds a line naming it to the general text; the text for a refused
        // combination stands alone.
        EXPECT_EQ(host->messages.at(0).text, row.box == kFolder ? row.box + missing : row.box);
    }
    if (row.lightKeys) {
        EXPECT_FLOAT_EQ(stored(zlKEY_LIGHT_ANGLE).toFloat(), float(row.dial));
        EXPECT_EQ(stored(zlKEY_LIGHT_ON).toBool(), row.lightOn);
        // The dial counts degrees. At 60 the angle is about 1.0472, which puts the light at (2.5,
        // 4.33, 3).
        const float a = float(row.dial) * 6.2831855f / 360.0f;
        expectLight(window->view(), 5.0f * std::cos(a), 5.0f * std::sin(a), 3.0f);
    } else {
        // The store starts without these keys, so an invalid value proves that OK did not write
        // them.
        EXPECT_FALSE(stored(zlKEY_LIGHT_ANGLE).isValid());
        EXPECT_FALSE(stored(zlKEY_LIGHT_ON).isValid());
    }
    if (s) {
        for (int net = 0; net <= 1; ++net)
            EXPECT_EQ(held(s->calculation->findProblem(net, 0, false, 1)), row.relativeHeld) << "net " << net;
        EXPECT_EQ(s->calculationNeeded, row.needsCalculation);
        // Set unless the user declined: -1, where nothing is asked, counts as accepted, as for the
        // active set, which needs no build.
        EXPECT_EQ(s->relativeProblem, row.kind == kRelative && row.answer != 0);
        if (row.answer == 0) {
            EXPECT_TRUE(dialog.solverPage()->m_radioPrimal->isChecked());
        }
    }
    // When the dialog closes, the data path is in the store even if the row left it unchanged.
    if (!row.staysOpen && row.dataFolder != kEmpty) {
        EXPECT_EQ(stored(zlKEY_DATA_PATH).toString(), dataText);
    }
    // A missing key reads as an empty string, so this fits a store that still has no data path.
    if (row.dataFolder == kEmpty) {
        EXPECT_EQ(stored(zlKEY_DATA_PATH).toString(), QString());
    }
    // A new temp folder takes effect at once: it is stored, the window uses it, and the program
    // log continues in a new file there. In the other rows the log keeps its file name.
    if (row.newLog) {
        EXPECT_EQ(stored(zlKEY_TEMP_PATH).toString(), temp.path() + "/newtemp");
        EXPECT_EQ(window->tempPath(), temp.path() + "/newtemp");
        EXPECT_TRUE(zlProgramLog().fileName().startsWith(temp.path() + "/newtemp/zelt_simulator_"));
    } else {
        EXPECT_EQ(zlProgramLog().fileName(), logBefore);
    }
}

// The angle is the dial's; the store starts without light keys and "Data path".
INSTANTIATE_TEST_SUITE_P(
    Customize, CustomizeOk,
    ::testing::Values(OkRow{"NoProjectStoresTheLightOnlyAndStaysOpen", false, 60, false, kPrimal, 0, kKeep,
                            kKeep, -1, true, true, "", false, false, false},
                      OkRow{"UnchangedAngleWritesNoKeyEvenWithLightOnToggled", true, -1, false, kPrimal, 0,
                            kKeep, kKeep, -1, false, false, "", false, false, false},
                      OkRow{"PrimalActiveSetClosesAndStoresTheDataFolder", true, 200, true, kPrimal, 0, kKeep,
                            kKeep, -1, true, false, "", false, false, false},
                      OkRow{"RelativeBuiltOnYesForEveryNet", true, -1, true, kRelative, 2, kKeep, kKeep, 1,
                            false, false, "", true, true, false},
                      OkRow{"RelativeDeclinedGoesBackToPrimalAndStaysOpen", true, -1, true, kRelative, 2,
                            kKeep, kKeep, 0, false, true, "", false, true, false},
                      // The active set solves the relative form on the primal's blocks: nothing
                      // is built and nothing asked.
                      OkRow{"RelativeActiveSetBuildsNothing", true, -1, true, kRelative, 0, kKeep, kKeep, -1,
                            false, false, "", false, false, false},
                      OkRow{"PrimalInteriorPointIsRefused", true, -1, true, kPrimal, 1, kKeep, kKeep, -1,
                            false, true, kCombination, false, false, false},
                      OkRow{"DualLemkeIsAccepted", true, -1, true, kDual, 3, kKeep, kKeep, -1, false, false,
                            "", false, false, false},
                      OkRow{"MissingDataFolderIsRefused", true, -1, true, kPrimal, 0, kMissing, kKeep, -1,
                            false, true, kFolder, false, false, false},
                      OkRow{"EmptyDataPathStoresNothingAndCloses", true, -1, true, kPrimal, 0, kEmpty, kKeep,
                            -1, false, false, "", false, false, false},
                      OkRow{"MissingTempFolderIsRefused", true, -1, true, kPrimal, 0, kKeep, kMissing, -1,
                            false, true, kFolder, false, false, false},
                      OkRow{"NewTempFolderStartsANewLog", true, -1, true, kPrimal, 0, kKeep, kNewFolder, -1,
                            false, false, "", false, false, true}),
    [](const ::testing::TestParamInfo<OkRow>& info) { return std::string(info.param.name); });

class CustomizeDialog : public zlWorkspaceTest
{
};

// Three dialogs in a row on the same project, each starting from the matrices the one before left
// in memory, so the order of the blocks matters.
TEST_F(CustomizeDialog, RelativeAlreadyBuiltAsksNothingAndPrimalReleasesDualAndRelative)
{
    zlExampleOptions o;
    o.twoNets = true;
    open(o);
    for (int net = 0; net <= 1; ++net) {
        // The build asks before it starts, so one Yes is queued per net.
        host->answers.enqueue(true);
        ASSERT_TRUE(zlBuildRelativeProblem(*s->calculation, net, false));
        // Building alone is not relied on: the relative and dual matrices are loaded here, so that
        // the first dialog finds both in memory.
        ASSERT_TRUE(s->calculation->findProblem(net, 0, false, 1)->loadCachedMatrices());
        ASSERT_TRUE(s->calculation->findProblem(net, 1, false, 0)->loadCachedMatrices());
    }
    host->questions.clear();
    {
        // Set before the dialog is created, as no radio button is clicked in this block and OK
        // must take the kind from the scene.
        s->relativeProblem = true;
        zlWinDialogCustomize dialog(window.get());
        dialog.show();
        s->calculationNeeded = false;
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(host->questions.isEmpty());
        EXPECT_FALSE(s->calculationNeeded);
        EXPECT_TRUE(held(s->calculation->findProblem(1, 0, false, 1)));
        // Relative chosen: the dual matrices are neither freed nor loaded.
        EXPECT_TRUE(held(s->calculation->findProblem(1, 1, false, 0)));
    }
    {
        zlWinDialogCustomize dialog(window.get());
        dialog.show();
        // Going back to the primal form has to free both other sets of matrices, on every net.
        dialog.solverPage()->m_radioPrimal->click();
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(dialog.isVisible());
        for (int net = 0; net <= 1; ++net) {
            EXPECT_FALSE(held(s->calculation->findProblem(net, 0, false, 1)));
            EXPECT_FALSE(held(s->calculation->findProblem(net, 1, false, 0)));
        }
    }
    {
        zlWinDialogCustomize dialog(window.get());
        dialog.show();
        // The block before released the dual matrices, so finding them held here shows that OK
        // loaded them again.
        dialog.solverPage()->m_radioDual->click();
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        for (int net = 0; net <= 1; ++net)
            EXPECT_TRUE(held(s->calculation->findProblem(net, 1, false, 0))) << "net " << net;
    }
}

TEST_F(CustomizeDialog, CancelPutsTheLightBackAndRefusesAnUnsupportedPair)
{
    open({});
    // Gives Cancel a known angle to return to, away from the 0 that the dial is moved to.
    zlAppSettings()->setValue(QLatin1String(zlKEY_LIGHT_ANGLE), 90.0f);
    zlWinDialogCustomize dialog(window.get());
    dialog.show();
    dialog.lightPage()->m_lightDial->setValue(0);
    // The light follows the dial at once, before OK or Cancel is pressed.
    expectLight(window->view(), 5.0f, 0.0f, 3.0f);
    // The interior point method does not go with the primal form, so Cancel shows the warning and
    // leaves the dialog open. The light is put back all the same.
    dialog.solverPage()->m_radio_IPM->click();
    dialog.buttons()->button(QDialogButtonBox::Cancel)->click();
    // 1.5707964 is 90 degrees as a float; its cosine is nearly 0, so the light is back at about
    // (0, 5, 3).
    expectLight(window->view(), 5.0f * std::cos(1.5707964f), 5.0f, 3.0f);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).text, kCombination);
    EXPECT_FLOAT_EQ(stored(zlKEY_LIGHT_ANGLE).toFloat(), 90.0f);

    // Restores a valid pair first, since the dialog did not close on the invalid one.
    dialog.solverPage()->m_radio_ASM->click();
    dialog.reject(); // Escape and the title-bar close
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // Closing undoes no page change.
    EXPECT_EQ(s->solverMethod, 0);
}

TEST_F(CustomizeDialog, TabsAndTheTestPageOfAThreeDProject)
{
    zlExampleOptions o;
    o.threeD = true;
    open(o);
    // Set before the dialog is built, so its pages see a 3D problem from the start.
    s->problem3D = true;
    zlWinDialogCustomize dialog(window.get());
    EXPECT_EQ(dialog.windowTitle(), QString("Customize"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QStringList captions;
    for (int i = 0; i < dialog.tabs()->count(); ++i)
        captions << dialog.tabs()->tabText(i);
    EXPECT_EQ(captions, QStringList({"Solver", "Interpolation", "Scale", "Holes", "Multinets", "Camera",
                                     "Light", "Colors", "Test solvers", "Toolbars", "Folders"}));
    // Enables the boxes on purpose, so that finding them disabled afterwards shows that switching
    // to the page did it.
    dialog.testPage()->set2DOnlyPairsEnabled(true);
    dialog.tabs()->setCurrentWidget(dialog.testPage());
    auto* page = dialog.testPage();
    for (QCheckBox* box : {page->m_chkDP_GI, page->m_chkDP_IPM, page->m_chkRP_IPM, page->m_chkDP_LM})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    // The limit touches only the pairs meant for 2D; this one stays available.
    EXPECT_TRUE(page->m_chkPP_GPM->isEnabled());
}

// Every page shows each control at least at its smallest readable size: the dialog starts at
// 470 x 510 and grows where a page needs more.
TEST_F(CustomizeDialog, EveryPageFitsItsControls)
{
    open({});
    zlWinDialogCustomize dialog(window.get());
    dialog.show();
    // The layouts settle while events are processed; sizes read earlier would be provisional.
    QApplication::processEvents();
    EXPECT_GE(dialog.width(), 470);
    EXPECT_GE(dialog.height(), 510);
    for (int i = 0; i < dialog.tabs()->count(); ++i) {
        // A page gets its final geometry once it is the current tab, so each one is brought to the
        // front before it is measured.
        dialog.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = dialog.tabs()->widget(i);
        SCOPED_TRACE(dialog.tabs()->tabText(i).toStdString());
        EXPECT_GE(page->width(), page->minimumSizeHint().width());
        EXPECT_GE(page->height(), page->minimumSizeHint().height());
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Measures only widgets placed directly in their parent's layout. Hidden ones are
            // skipped, and so are inner parts of composite controls, whose size the control itself
            // decides.
            if (!w->isVisibleTo(page) || !w->parentWidget() || !w->parentWidget()->layout() ||
                w->parentWidget()->layout()->indexOf(w) < 0)
                continue;
            const QSize least = w->minimumSizeHint();
            EXPECT_GE(w->height(), least.height()) << w->objectName().toStdString();
            EXPECT_GE(w->width(), least.width()) << w->objectName().toStdString();
        }
    }
}

TEST_F(CustomizeDialog, PickedFoldersAreStoredAtOnce)
{
    open({});
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/data2"));
    ASSERT_TRUE(QDir().mkpath(temp.path() + "/temp2"));
    // The page is used without the dialog, so there is no OK to press: whatever reaches the store
    // was written by the pick itself.
    zlCustomizeFolders page;
    EXPECT_EQ(page.m_lineDataPath->text(), temp.path() + "/project");
    EXPECT_EQ(page.m_lineTempPath->text(), temp.path() + "/tmp");
    // The answer is queued before the click, because the folder dialog opens and finishes inside
    // it.
    host->folderAnswers.enqueue(temp.path() + "/data2");
    page.m_buttonSelPath->click();
    EXPECT_EQ(stored(zlKEY_DATA_PATH).toString(), temp.path() + "/data2");
    EXPECT_EQ(page.m_lineDataPath->text(), temp.path() + "/data2");
    page.m_buttonSelPath2->click(); // cancelled: nothing changes
    EXPECT_EQ(window->tempPath(), temp.path() + "/tmp");
    host->folderAnswers.enqueue(temp.path() + "/temp2");
    page.m_buttonSelPath2->click();
    // The cancelled dialog counts as well: entry 0 is the data folder, entry 1 the cancelled pick
    // and entry 2 the temp folder.
    ASSERT_EQ(host->folderDialogs.size(), 3);
    EXPECT_EQ(host->folderDialogs.at(0).title, QString("Choose Directory with model data"));
    EXPECT_EQ(host->folderDialogs.at(2).title, QString("Choose Directory for temp data"));
    EXPECT_EQ(stored(zlKEY_TEMP_PATH).toString(), temp.path() + "/temp2");
    EXPECT_EQ(window->tempPath(), temp.path() + "/temp2");
    // Picking a temp folder moves the log as OK does in the table above.
    EXPECT_TRUE(zlProgramLog().fileName().startsWith(temp.path() + "/temp2/zelt_simulator_"));
}

// Checks the direction on a bare view, without window or project: 0 degrees lies on the x axis and
// 90 on the y axis, both at height 3.
TEST(CustomizeLightAngle, DirectionAtZeroAndNinetyDegrees)
{
    zlGlWidget view;
    zlSetLightAngle(&view, 0.0f);
    expectLight(&view, 5.0f, 0.0f, 3.0f);
    zlSetLightAngle(&view, 90.0f);
    // cos of the float nearest pi/2 is about -4.4e-8.
    expectLight(&view, 0.0f, 5.0f, 3.0f);
    // A null view must simply be ignored; reaching the end of the test is the check.
    zlSetLightAngle(nullptr, 45.0f);
}

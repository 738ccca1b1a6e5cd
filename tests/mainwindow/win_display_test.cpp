// The window's display and view actions: texture and scale radio groups, the result type and
// its range fields, edits of the fields, the legend labels and picture, the camera actions and
// files, the new stage, undo and redo, the marker views and the window's keys.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/legend_labels.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/edit_commands.h"
#include "script/script_manager.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_widget.h"

#include "odd_inputs.h"
#include "qt_print.h"
#include "scripted_host.h"
#include "test_files.h"
#include "test_scene.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include <unistd.h>

namespace
{

// Records the scene calls of the Calculate action and of the force and distance displays.
class RecordingCalls : public zlSceneCalls
{
  public:
    // Computes nothing: the call is counted and logged, and true is returned, so the window's
    // actions run on without a real calculation. Tests whose values must come from a real
    // computation call setSceneCalls(nullptr) instead.
    bool computeAndSave(zlNetScene&) override
    {
        // The count is kept apart from the log, so a test can check how often a computation was
        // asked for without caring about the display calls around it.
        ++computes;
        calls << "compute";
        return true;
    }
    // A query, so it is not logged: the answer is whatever the test put into balls, and the
    // expected call lists contain just the calls that change something.
    bool viewShowsBalls(const zlGlWidget&) override { return balls; }
    // The bool goes into the text as a number, so hiding the balls is logged as "nodeBalls 0" and
    // showing them as "nodeBalls 1".
    void showNodeBalls(zlNetScene&, bool show) override { calls << QString("nodeBalls %1").arg(show); }
    void refreshPartTextures(zlNetScene&) override { calls << "textures"; }
    void showHoleBalls(zlNetScene&, bool, float& min, float& max) override
    {
        calls << "holeBalls";
        min = 0.0f;
        max = 0.0f;
    }
    void showFastenerForceBalls(zlNetScene&, int list) override
    {
        calls << QString("fastenerBalls %1").arg(list);
    }
    // The range comes back through min and max. Both values are exact as floats, so the fields
    // must read "10.000" and "250.125", which shows that the window took them from here and not
    // from the user table.
    void showNodeForceBalls(zlNetScene&, float& min, float& max) override
    {
        calls << "nodeForceBalls";
        min = 10.0f;
        max = 250.125f;
    }
    // Reports a maximum other than that of the node forces, so a test can tell from the Max field
    // alone which of the two displays ran last.
    void plotGeodesicDistance(zlNetScene&, float& min, float& max) override
    {
        calls << "geodesic";
        min = 0.0f;
        max = 42.0f;
    }

    bool balls = false;
    int computes = 0;
    QStringList calls;
};

// Builds a window whose scene calls are recorded and whose dialogs are answered by the scripted
// host. A test starts without a scene and takes one from bareScene() when plain state is enough,
// or from exampleScene() when nets, holes and fixtures are needed.
class WinDisplay : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildWindow(temp.path(), temp.path());
        auto recording = std::make_unique<RecordingCalls>();
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards and the window holds the object.
        calls = recording.get();
        window->setSceneCalls(std::move(recording));
        host->folder = temp.path();
    }

    // A new scene without project data, owned by the view.
    zlNetScene* bareScene()
    {
        auto owned = std::make_unique<zlNetScene>(window->view());
        // As in SetUp, the pointer is kept before ownership moves on. The scene has no nets, parts
        // or holes, so ranges taken over it find nothing to count.
        zlNetScene* s = owned.get();
        window->replaceScene(std::move(owned));
        return s;
    }

    // The example project written into the temporary folder and opened into a scene of the view.
    zlNetScene* exampleScene(const zlExampleOptions& options)
    {
        // The project gets a folder of its own below the temporary one, and the host is pointed at
        // it before the project is opened.
        const QString folder = temp.filePath("project");
        host->folder = folder;
        zlNetScene* s = bareScene();
        // zlOpenTestExample reports success as 0. A failure becomes a null pointer here, so a
        // caller must check the result with ASSERT_NE before using it.
        const bool opened = zlOpenTestExample(*s, options, folder, false) == 0;
        // Opening may leave questions, messages and tree rebuilds in the host's records. They are
        // dropped so that a test counts from zero what its own actions cause.
        host->questions.clear();
        host->messages.clear();
        host->treeRebuilds.clear();
        return opened ? s : nullptr;
    }

    zlLeftToolBar* viewBar() const { return window->getVertToolBar(); }
    zlToolBar* mainBar() const { return window->getHorToolBar(); }

    // Not owned: the object belongs to the window. A test that replaces the scene calls, for
    // example by setSceneCalls(nullptr), must not use this pointer afterwards.
    RecordingCalls* calls = nullptr;
};

// Expected check marks of a group of three actions. The meaning of the places follows the order in
// which the actions are passed to expectChecks: none, rainbow, binary for textures, and global,
// local, user for scales.
struct Checks {
    bool first;
    bool second;
    bool third;
};

// Uses EXPECT and not ASSERT, so a wrong group reports the state of all three actions at once.
void expectChecks(QAction* a, QAction* b, QAction* c, const Checks& expected)
{
    EXPECT_EQ(a->isChecked(), expected.first);
    EXPECT_EQ(b->isChecked(), expected.second);
    EXPECT_EQ(c->isChecked(), expected.third);
}

// sendEvent delivers at once and does not take ownership, so the events can live on the stack and
// the effects of the key can be checked as soon as this returns. The release follows the press, as
// with a real key.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

// The check marks must follow the slot with or without a scene, while the mode and the scene calls
// need one. Rainbow and binary compute first, then hide the node balls and refresh the textures;
// "none" computes nothing and hides the balls just when the view shows them.
TEST_F(WinDisplay, TextureActionsActAsARadioGroupWithAndWithoutScene)
{
    using Slot = void (zlWinMain::*)();
    struct Case {
        const char* name;
        Slot slot;
        Checks checks; // none, rainbow, binary
        int mode;
        QStringList calls; // with a scene; the view shows balls in the last case
    };
    const Case cases[] = {
        {"rainbow",
         &zlWinMain::onActionTextureRainbow,
         {false, true, false},
         zlTEXTURE_RAINBOW,
         {"compute", "nodeBalls 0", "textures"}},
        {"binary",
         &zlWinMain::onActionTextureBinary,
         {false, false, true},
         zlTEXTURE_BINARY,
         {"compute", "nodeBalls 0", "textures"}},
        {"none", &zlWinMain::onActionNoTexture, {true, false, false}, zlTEXTURE_NONE, {"textures"}},
        {"none with balls shown",
         &zlWinMain::onActionNoTexture,
         {true, false, false},
         zlTEXTURE_NONE,
         {"nodeBalls 0", "textures"}},
    };
    zlLeftToolBar* vb = viewBar();
    // The pass without a scene has to come first, since bareScene() gives the window a scene that
    // stays for the rest of the test.
    for (bool withScene : {false, true}) {
        zlNetScene* s = withScene ? bareScene() : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withScene ? ", scene" : ", no scene"));
            calls->calls.clear();
            // The case's name drives the stub: "none with balls shown" contains "balls" and makes
            // viewShowsBalls() answer true, while the other three names do not.
            calls->balls = QString(c.name).contains("balls");
            if (s)
                s->textureMode = 7; // none of the modes
            (window.get()->*c.slot)();
            expectChecks(vb->actNoTexture, vb->actTextureRainbow, vb->actTextureBinary, c.checks);
            if (s) {
                EXPECT_EQ(s->textureMode, c.mode);
                EXPECT_EQ(calls->calls, c.calls);
            } else {
                // Without a scene the slot may change the check marks but must not reach the scene
                // calls.
                EXPECT_TRUE(calls->calls.isEmpty());
            }
        }
    }
}

// Each slot is checked for its check mark, the enabling of Min and Max, and the range written into
// the fields. Bound stays editable in every mode, and Min and Max can be edited in the user mode
// alone.
TEST_F(WinDisplay, ScaleActionsSetTheRadioGroupTheFieldsAndTheRange)
{
    using Slot = void (zlWinMain::*)();
    struct Case {
        const char* name;
        Slot slot;
        Checks checks; // global, local, user
        bool minMaxEnabled;
        int mode;
        // With a bare scene (no nets): the global and local ranges are the values of "nothing
        // counted", -100 for the maximum and 1e9 for the minimum; the user range is the table's.
        const char* min;
        const char* max;
    };
    // The user case stands between the two others on purpose of order: it enables Min and Max
    // after global disabled them, and local must disable them again. Note that the checks are
    // listed as global, local, user, unlike the cases.
    const Case cases[] = {
        {"global",
         &zlWinMain::onActionGlobalScale,
         {true, false, false},
         false,
         zlRANGE_GLOBAL,
         "1000000000.000",
         "-100.000"},
        {"user", &zlWinMain::onActionUserScale, {false, false, true}, true, zlRANGE_USER, "-0.250", "1.500"},
        {"local",
         &zlWinMain::onActionLocalScale,
         {false, true, false},
         false,
         zlRANGE_LOCAL,
         "1000000000.000",
         "-100.000"},
    };
    zlLeftToolBar* vb = viewBar();
    for (bool withScene : {false, true}) {
        zlNetScene* s = withScene ? bareScene() : nullptr;
        if (s) {
            // The user range is looked up by result kind, so the values are stored at index 4 and
            // resultKind selects them. Both are exact in a float and print as "-0.250" and
            // "1.500".
            s->resultKind = 4;
            s->userRangeMin[4] = -0.25f;
            s->userRangeMax[4] = 1.5f;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withScene ? ", scene" : ", no scene"));
            calls->computes = 0;
            // Texts that no range could produce. With a scene they must be replaced, and without
            // one they must still be there after the slot.
            window->minField()->setText("x");
            window->maxField()->setText("y");
            (window.get()->*c.slot)();
            expectChecks(vb->actGlobalScale, vb->actLocalScale, vb->actUserScale, c.checks);
            EXPECT_EQ(window->minField()->isEnabled(), c.minMaxEnabled);
            EXPECT_EQ(window->maxField()->isEnabled(), c.minMaxEnabled);
            EXPECT_TRUE(window->boundField()->isEnabled());
            if (s) {
                EXPECT_EQ(s->rangeMode, c.mode);
                EXPECT_EQ(calls->computes, 1);
                EXPECT_EQ(window->minField()->text(), c.min);
                EXPECT_EQ(window->maxField()->text(), c.max);
            } else {
                EXPECT_EQ(calls->computes, 0);
                EXPECT_EQ(window->minField()->text(), "x");
                EXPECT_EQ(window->maxField()->text(), "y");
            }
        }
    }
}

// Kinds 14 and 15 get their range from the ball display itself, not from a computation or the user
// table. The call list must therefore hold the one display call, and the fields must show the
// stub's numbers in the user mode as well.
TEST_F(WinDisplay, ForceAndDistanceKindsShowTheirBallsWithTheirOwnRange)
{
    zlNetScene* s = bareScene();
    struct Case {
        int kind;
        int rangeMode;
        const char* call;
        const char* min;
        const char* max;
    };
    const Case cases[] = {
        {14, zlRANGE_USER, "nodeForceBalls", "10.000", "250.125"},
        {15, zlRANGE_USER, "geodesic", "0.000", "42.000"},
        {14, zlRANGE_GLOBAL, "nodeForceBalls", "10.000", "250.125"},
        {15, zlRANGE_LOCAL, "geodesic", "0.000", "42.000"},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: the tens hold the kind and
        // the last digit is the range mode's value added to them.
        SCOPED_TRACE(c.kind * 10 + c.rangeMode);
        s->rangeMode = c.rangeMode;
        calls->calls.clear();
        window->onActionVisualizeDisplacementIndex(c.kind);
        EXPECT_EQ(s->resultKind, c.kind);
        EXPECT_EQ(calls->calls, QStringList({c.call})); // nothing computed
        EXPECT_EQ(window->minField()->text(), c.min);
        EXPECT_EQ(window->maxField()->text(), c.max);
    }
    // A scale change keeps showing the balls of the kind, without computing.
    using Slot = void (zlWinMain::*)();
    // The loop above ended with kind 15, so each of the three scale slots must show the distance
    // balls again. Min is emptied before each call to prove that it is written anew.
    for (Slot slot :
         {&zlWinMain::onActionGlobalScale, &zlWinMain::onActionLocalScale, &zlWinMain::onActionUserScale}) {
        calls->calls.clear();
        window->minField()->setText("");
        (window.get()->*slot)();
        EXPECT_EQ(calls->calls, QStringList({"geodesic"}));
        EXPECT_EQ(window->minField()->text(), "0.000");
        EXPECT_EQ(window->maxField()->text(), "42.000");
    }
    // Entries outside the list change nothing.
    calls->calls.clear();
    // Kind 15 was accepted above, so 16 lies just past the end and -1 just before the start. The
    // kind must stay 15 and no scene call may be made.
    window->onActionVisualizeDisplacementIndex(16);
    window->onActionVisualizeDisplacementIndex(-1);
    EXPECT_EQ(s->resultKind, 15);
    EXPECT_TRUE(calls->calls.isEmpty());
}

// With the user scale a change of kind computes once and then fills Min, Max and Bound from that
// kind's entries in the three tables.
TEST_F(WinDisplay, UserScaleResultTypeWritesTheStoredRangeOfTheKind)
{
    zlNetScene* s = bareScene();
    s->rangeMode = zlRANGE_USER;
    s->userRangeMin[3] = -1.0f;
    s->userRangeMax[3] = 2.25f;
    s->userRangeBound[3] = 0.5f;
    window->onActionVisualizeDisplacementIndex(3);
    EXPECT_EQ(s->resultKind, 3);
    EXPECT_EQ(calls->computes, 1);
    EXPECT_EQ(window->minField()->text(), "-1.000");
    EXPECT_EQ(window->maxField()->text(), "2.250");
    EXPECT_EQ(window->boundField()->text(), "0.500");

    // The "Result type" entry reaches the same slot.
    mainBar()->resultTypeBox()->setCurrentIndex(5);
    // setCurrentIndex emits its change signal, which leads to the slot for entry 5. The count of
    // computations goes from 1 to 2, so the entry caused exactly one more.
    EXPECT_EQ(s->resultKind, 5);
    EXPECT_EQ(calls->computes, 2);
    EXPECT_EQ(window->maxField()->text(), "6.000"); // the table's start value
}

// An edit is parsed, refused with a warning if it is no finite float, stored where the mode allows
// it, and followed by a computation when the value really changed. Min and Max are stored in the
// user mode; Bound is stored in the global mode too.
TEST_F(WinDisplay, RangeFieldEdits)
{
    enum Field { Min, Max, Bound };
    // One edit of one field. The value in stored is put into the table for kind 7 before the edit,
    // and expected is what the table must hold afterwards, which for a refused edit is the same
    // number.
    struct Case {
        const char* name;
        int rangeMode;
        Field field;
        float stored; // before the edit
        const char* typed;
        float expected; // stored afterwards
        int computes;
        bool refused = false; // named in a warning, the field showing the value kept
    };
    // The limits between the rows matter. Typing 2.000005 over 2 differs by 5e-6, less than 1e-5,
    // so it is stored without computing. "1e39" is a valid double but exceeds the largest float,
    // about 3.4e38, and is refused like "inf". In the global mode a Max of 3 against 1 computes,
    // yet the table keeps 1.
    const Case cases[] = {
        {"user max 1 to 2", zlRANGE_USER, Max, 1.0f, "2", 2.0f, 1},
        {"user max 2 again", zlRANGE_USER, Max, 2.0f, "2", 2.0f, 0},
        {"user max within 1e-5", zlRANGE_USER, Max, 2.0f, "2.000005", 2.000005f, 0},
        {"user max no number is refused", zlRANGE_USER, Max, 0.25f, "abc", 0.25f, 0, true},
        {"user min -0.5", zlRANGE_USER, Min, 0.0f, "-0.5", -0.5f, 1},
        {"user max inf is refused", zlRANGE_USER, Max, 1.0f, "inf", 1.0f, 0, true},
        {"user min nan is refused", zlRANGE_USER, Min, 0.5f, "nan", 0.5f, 0, true},
        {"user max beyond a float is refused", zlRANGE_USER, Max, 1.0f, "1e39", 1.0f, 0, true},
        {"bound no number is refused", zlRANGE_GLOBAL, Bound, 0.75f, "x", 0.75f, 0, true},
        {"global bound is stored", zlRANGE_GLOBAL, Bound, 0.04f, "0.5", 0.5f, 1},
        {"local bound unchanged", zlRANGE_LOCAL, Bound, 0.5f, "0.5", 0.5f, 0},
        {"global max is not stored but differs", zlRANGE_GLOBAL, Max, 1.0f, "3", 1.0f, 1},
    };
    zlNetScene* s = bareScene();
    s->resultKind = 7;
    // The fields, the tables and the slots are three arrays in the order of the Field enum, so
    // c.field picks matching entries from each.
    QLineEdit* fields[3] = {window->minField(), window->maxField(), window->boundField()};
    float* tables[3] = {s->userRangeMin, s->userRangeMax, s->userRangeBound};
    using Slot = void (zlWinMain::*)();
    const Slot finish[3] = {&zlWinMain::onFinishEditMin, &zlWinMain::onFinishEditMax,
                            &zlWinMain::onFinishEditBound};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->rangeMode = c.rangeMode;
        tables[c.field][7] = c.stored;
        calls->computes = 0;
        s->gapScaleVisible = true;
        // The label is emptied before the edit, so a picture found in it afterwards must have been
        // drawn by the slot. gapScaleVisible is set because the legend has to be showing for that.
        s->legendLabel->clear();
        fields[c.field]->setText(c.typed);
        host->messages.clear();
        (window.get()->*finish[c.field])();
        // EXPECT_FLOAT_EQ allows 4 units in the last place. Near 2 one unit is about 2.4e-7, so
        // 2.000005 lies some 21 units above 2 and the check still tells a stored value from a kept
        // one.
        EXPECT_FLOAT_EQ(tables[c.field][7], c.expected);
        EXPECT_EQ(calls->computes, c.computes);
        if (c.refused) {
            const char* const names[3] = {"Min", "Max", "Bound"};
            ASSERT_EQ(host->messages.size(), 1);
            EXPECT_EQ(host->messages.at(0).text,
                      QString("\"%1\": \"%2\" is not a finite number; nothing was changed.")
                          .arg(names[c.field], c.typed));
            // A refused text does not stay in the field: the kept value is written back with three
            // decimals, so after "abc" over 0.25 the field reads "0.250".
            EXPECT_EQ(fields[c.field]->text(), QString::number(double(c.stored), 'f', 3));
        } else {
            EXPECT_TRUE(host->messages.isEmpty());
        }
        // The legend is drawn again in every case.
        EXPECT_FALSE(s->legendLabel->pixmap(Qt::ReturnByValue).isNull());
        // Kind 6 is next to the edited kind 7 and must keep its start values, 0.0 for Min, 6.0 for
        // Max and 0.04 for Bound. A slot that wrote to the wrong index would show up here.
        EXPECT_EQ(tables[c.field][6], c.field == Bound ? 0.04f
                                      : c.field == Max ? 6.0f
                                                       : 0.0f); // other kinds untouched
    }

    // The editingFinished signal of a field reaches the slot.
    s->rangeMode = zlRANGE_USER;
    window->maxField()->setText("4");
    // setText does not emit editingFinished, so the signal is sent by hand to check the connection
    // and not just the slot.
    emit window->maxField()->editingFinished();
    EXPECT_FLOAT_EQ(s->userRangeMax[7], 4.0f);
}

// Guards against a slot being re-entered: text written by the program must not be taken for an
// edit by the user while the result type is changing.
TEST_F(WinDisplay, EditsWhileTheResultTypeWritesTheFieldsAreIgnored)
{
    // With the user scale the result type writes Min, Max and Bound after computing. Every
    // write into Min here also finishes an edit of Max, which holds a new maximum.
    zlNetScene* s = bareScene();
    s->rangeMode = zlRANGE_USER;
    s->userRangeMax[2] = 1.0f;
    window->maxField()->setText("9");
    // Any new text in Min now finishes an edit of Max from inside the write. Min is written before
    // Max, so at that moment Max still holds the "9" from above.
    const auto connection = QObject::connect(window->minField(), &QLineEdit::textChanged, window.get(),
                                             [this]() { window->onFinishEditMax(); });
    window->onActionVisualizeDisplacementIndex(2);
    // Had the nested edit been taken, the table would hold 9 and a second computation would have
    // been counted. Instead the stored 1 survives and is then written into Max.
    EXPECT_FLOAT_EQ(s->userRangeMax[2], 1.0f);
    EXPECT_EQ(calls->computes, 1);
    EXPECT_EQ(window->maxField()->text(), "1.000");
    // Outside the result type change the same write stores the maximum and computes.
    window->maxField()->setText("9");
    // The new minimum -3 changes the text of Min and so fires the connection again, this time with
    // no result type change under way. The 9 in Max is then a real edit: it is stored, and the
    // count rises to 2.
    window->updateUserRange(-3.0f, 9.0f);
    EXPECT_FLOAT_EQ(s->userRangeMax[2], 9.0f);
    EXPECT_EQ(calls->computes, 2);
    QObject::disconnect(connection);
}

// Kind 12 ranges over the mean force of each hole and kind 13 over its maximum. Holes without a
// fixture are left out, and so are holes past the end of a short list.
TEST_F(WinDisplay, HoleForceRangesOverTheHolesWithFixtures)
{
    struct Case {
        const char* name;
        bool fasteners;
        int kind;
        int rangeMode;
        QVector<float> sums; // mean = sum / runs, runs 1..5
        QVector<float> maxima;
        const char* min;
        const char* max;
    };
    // The float nearest to 3.4e38 is exactly 339999995214436424907732413799364296704.
    const char* const big = "339999995214436424907732413799364296704.000";
    const char* const minusBig = "-339999995214436424907732413799364296704.000";
    // With runs 1 to 5 the sums 10, 40, 90, 20, 5 give the means 10, 20, 30, 5, 1, hence 1 to 30.
    // Without fixtures no hole counts and the search's start values remain, a huge minimum above a
    // huge negative maximum. An empty list gives 0 to 0 instead.
    const Case cases[] = {
        {"means of the five holes", true, 12, zlRANGE_GLOBAL, {10, 40, 90, 20, 5}, {}, "1.000", "30.000"},
        {"maxima, local scale", true, 13, zlRANGE_LOCAL, {}, {7, -2.5f, 3, 12.25f, 0}, "-2.500", "12.250"},
        {"a list shorter than the holes", true, 13, zlRANGE_GLOBAL, {}, {4, 8}, "4.000", "8.000"},
        {"no fixture installed", false, 12, zlRANGE_GLOBAL, {10, 40, 90, 20, 5}, {}, big, minusBig},
        {"empty list", true, 13, zlRANGE_GLOBAL, {10, 40, 90, 20, 5}, {}, "0.000", "0.000"},
    };
    // The example is built once per fixture setting and reused by the cases that need that
    // setting; the others are skipped inside the loop.
    for (bool fasteners : {true, false}) {
        zlExampleOptions options;
        options.installFasteners = fasteners;
        zlNetScene* s = exampleScene(options);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->holes.size(), 5);
        zlCalcNet* base = s->netSet->baseNet.get();
        for (const Case& c : cases) {
            if (c.fasteners != fasteners)
                continue;
            SCOPED_TRACE(c.name);
            base->holeForceSums = c.sums;
            // The run counts are rebuilt to the length of the sums, as 1, 2, 3 and so on, so the
            // two lists match and no mean divides by zero.
            base->holeForceRuns.clear();
            for (int i = 0; i < c.sums.size(); ++i)
                base->holeForceRuns.append(i + 1);
            base->holeForceMaxima = c.maxima;
            s->rangeMode = c.rangeMode;
            window->onActionVisualizeDisplacementIndex(c.kind);
            EXPECT_EQ(window->minField()->text(), c.min);
            EXPECT_EQ(window->maxField()->text(), c.max);
        }
    }
}

TEST_F(WinDisplay, GlobalAndLocalRangeOfTheInitialGap)
{
    // Net 0 of the example: g = 0.1 + 0.4 sin(pi x / W) sin(pi y / W) at x, y = 10 .. 50, W = 60:
    // the largest at the middle node (0.5), the smallest at the corners (0.1 + 0.4 / 4 = 0.2).
    zlNetScene* s = exampleScene(zlExampleOptions());
    ASSERT_NE(s, nullptr);
    // Kind 1 selects the initial gap, whose values follow from the formula above and do not depend
    // on a computation.
    s->resultKind = 1;
    // The local range is taken over the parts shown against their partners, as the geometry
    // tree pairs them.
    s->addPartItem(0, 1);
    s->addPartItem(1, 0);
    for (int mode : {zlRANGE_GLOBAL, zlRANGE_LOCAL}) {
        SCOPED_TRACE(mode);
        s->rangeMode = mode;
        window->minField()->setText("");
        window->maxField()->setText("");
        // The two update methods are called directly, without the scale slots, so the fields are
        // filled by the range search alone. Both were emptied just before, so an old text cannot
        // pass.
        if (mode == zlRANGE_GLOBAL)
            window->updateGlobalRange();
        else
            window->updateLocalRange();
        EXPECT_EQ(window->maxField()->text(), "0.500");
        EXPECT_EQ(window->minField()->text(), "0.200");
    }
}

// Tests the label function without a window's help: six labels from max at the top to min at the
// bottom, with the number format chosen from the decimals, the percent and log switches and the
// result kind.
TEST_F(WinDisplay, LegendLabelTextsAndPlaces)
{
    struct Case {
        const char* name;
        float min;
        float max;
        zlLegendFormat format;
        int x;
        QStringList texts; // top (max) to bottom (min)
    };
    // The format holds the decimals, percent, log and the kind, in that order. Percent wins over
    // log, log acts for kind 0 but not for 3 or 12, and kinds 11 and 12 use the scientific form
    // while 14 stays fixed. Labels stand at x = 30 where percent or log takes effect and at 35
    // otherwise. An empty range is widened: 3 to 3 is labelled up to 3.00010.
    const Case cases[] = {
        {"plain", 0.0f, 1.0f, {2, false, false, 0}, 35, {"1.00", "0.80", "0.60", "0.40", "0.20", "0.00"}},
        {"percent before log",
         -0.5f,
         0.5f,
         {1, true, true, 0},
         30,
         {"50.0%", "30.0%", "10.0%", "-10.0%", "-30.0%", "-50.0%"}},
        // log10 (v + 1) of 9, 7.2, 5.4, 3.6, 1.8, 0.
        {"log of the gap",
         0.0f,
         9.0f,
         {3, false, true, 0},
         30,
         {"1.000", "0.914", "0.806", "0.663", "0.447", "0.000"}},
        {"log only for the gap",
         0.0f,
         9.0f,
         {1, false, true, 3},
         35,
         {"9.0", "7.2", "5.4", "3.6", "1.8", "0.0"}},
        {"scientific force",
         0.0f,
         2500.0f,
         {2, false, false, 11},
         35,
         {"2.50e+03", "2.00e+03", "1.50e+03", "1.00e+03", "5.00e+02", "0.00e+00"}},
        {"scientific, log ignored",
         0.0f,
         2400.0f,
         {0, false, true, 12},
         35,
         {"2e+03", "2e+03", "1e+03", "1e+03", "5e+02", "0e+00"}},
        {"fixed for the node forces",
         0.0f,
         2500.0f,
         {0, false, false, 14},
         35,
         {"2500", "2000", "1500", "1000", "500", "0"}},
        {"max equal to min",
         3.0f,
         3.0f,
         {5, false, false, 0},
         35,
         {"3.00010", "3.00008", "3.00006", "3.00004", "3.00002", "3.00000"}},
        {"max below min", 2.0f, 1.0f, {1, false, false, 0}, 35, {"2.0", "2.0", "2.0", "2.0", "2.0", "2.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<zlLegendLabel> labels = zlLegendLabels(c.min, c.max, c.format);
        ASSERT_EQ(labels.size(), 6);
        // Label k stands for min + (max - min) * (5 - k) / 5. For 0 to 2400 the steps are 480
        // apart: 2400, 1920, 1440, 960, 480 and 0, which with no decimals round to 2e+03, 2e+03,
        // 1e+03, 1e+03, 5e+02 and 0e+00.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(labels[k].text, c.texts[k]) << k;
            EXPECT_EQ(labels[k].x, c.x);
            EXPECT_EQ(labels[k].y, 19 + 63 * k);
        }
    }
    // The last baseline is 19 + 63 * 5 = 334, also with a default format. The legend picture must
    // be high enough to hold it.
    EXPECT_EQ(zlLegendLabels(0, 1, zlLegendFormat()).last().y, 334);
}

// Compares the drawn legend pixel by pixel with the plain bar picture, so it proves where text was
// drawn and that the rest was left alone, without depending on the shapes of the letters.
TEST_F(WinDisplay, LegendPictureHasItsLabelsBesideTheBar)
{
    window->onGapScaleVis(true); // no scene: nothing
    zlNetScene* s = bareScene();
    window->minField()->setText("-12.5");
    window->maxField()->setText("1250");
    window->onGapScaleVis(true);
    EXPECT_TRUE(s->gapScaleVisible);
    // Both pictures are brought into the same format, since pixel values from different formats
    // could differ where nothing was drawn.
    const QImage picture =
        s->legendLabel->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage plain = QImage(":/gapcolor_vert.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(picture.size(), plain.size());
    ASSERT_GE(plain.height(), 336);

    // Each label changes pixels right of x = 30 around its baseline y = 19 + 63 k; the caption
    // "Gap [mm]" runs upwards in a strip along the right edge, centred on the bar; nothing else
    // of the picture changes.
    const int strip = plain.width() - 4 - QFontMetrics(*s->labelFont).height();
    // Counts the differing pixels in a rectangle whose four limits are inclusive. Limits outside
    // the picture are cut off, which the top label needs: its rows would start at 19 - 20 = -1.
    auto changedInRows = [&](int y0, int y1, int x0, int x1) {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(plain.height() - 1, y1); ++y)
            for (int x = x0; x <= std::min(plain.width() - 1, x1); ++x)
                if (picture.pixel(x, y) != plain.pixel(x, y))
                    ++n;
        return n;
    };
    for (int k = 0; k < 6; ++k) {
        // The rows are split without overlap into label bands, y - 20 to y + 5, and gaps, y + 6 to
        // y + 42. For k = 0 the band ends at row 24, the gap covers 25 to 61, and the band of k =
        // 1 starts at 62.
        const int y = 19 + 63 * k;
        EXPECT_GT(changedInRows(y - 20, y + 5, 30, plain.width() - 1), 20) << k;
        EXPECT_EQ(changedInRows(y - 20, y + 5, 0, 29), 0) << k;
        // The gaps are checked up to the strip, because the caption may cross the middle ones. The
        // last label has no gap below it, so k = 5 is left out.
        if (k < 5) {
            EXPECT_EQ(changedInRows(y + 6, y + 63 - 21, 0, strip - 1), 0) << k;
        }
    }
    const int middle = plain.height() / 2;
    EXPECT_GT(changedInRows(middle - 20, middle + 20, strip, plain.width() - 1), 20);
    // Between the top two labels and between the bottom two the strip is untouched.
    EXPECT_EQ(changedInRows(19 + 6, 19 + 63 - 21, strip, plain.width() - 1), 0);
    // Rows 277 to 313, the gap between the labels at 271 and 334. Together with rows 25 to 61
    // above, it shows that the caption stays around the middle of the bar.
    EXPECT_EQ(changedInRows(19 + 4 * 63 + 6, 19 + 5 * 63 - 21, strip, plain.width() - 1), 0);

    window->onGapScaleVis(false);
    EXPECT_FALSE(s->gapScaleVisible);
}

TEST_F(WinDisplay, CameraFilesGetTheCamSuffixAndAreWrittenByTheCamera)
{
    zlGlWidget* view = window->view();
    view->camera.lookAt(zlVec3d(4, 5, 6), zlVec3d(1, 1, 1), zlVec3d(0, 0, 1));
    const QString dir = temp.path();
    struct Case {
        const char* chosen;
        const char* written;
    };
    // The suffix is recognised in either case and kept as typed, so "view.CAM" is not extended.
    // Another suffix is not replaced: "other.txt" becomes "other.txt.cam".
    const Case cases[] = {{"view", "view.cam"}, {"view.CAM", "view.CAM"}, {"other.txt", "other.txt.cam"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The scripted host hands out the queued names one per dialog. With an empty queue a
        // dialog counts as cancelled, which the second part of the test uses.
        host->fileAnswers.enqueue(dir + "/" + c.chosen);
        window->onTriggeredCameraSave(false);
        QFile file(dir + "/" + c.written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.size(), zlCamera::fileSize);
        // The file is read back into a fresh camera, so the eye at (4, 5, 6) can come from nowhere
        // but the file.
        zlCamera read;
        ASSERT_TRUE(read.read(file));
        EXPECT_DOUBLE_EQ(read.eye.x, 4.0);
        EXPECT_DOUBLE_EQ(read.eye.z, 6.0);
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/view.CAM.cam"));
    ASSERT_EQ(host->fileDialogs.size(), 3);
    EXPECT_EQ(host->fileDialogs[0].title, "Save camera");
    EXPECT_EQ(host->fileDialogs[0].text, window->projectFolder()); // the folder of the dialog

    // A cancelled dialog writes nothing and says nothing; a folder that does not exist is
    // reported with the file's name.
    window->onTriggeredCameraSave(false);
    // Also covers the three saves above: none of them may have left a message.
    EXPECT_TRUE(host->messages.isEmpty());
    host->fileAnswers.enqueue(dir + "/missing/view");
    window->onTriggeredCameraSave(false);
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing/view.cam"));
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).title, "Save camera");
    // The message carries the bare file name with the suffix already added, not the folder,
    // followed by the system's text for a missing path.
    EXPECT_EQ(host->messages.at(0).text,
              "Cannot write \"view.cam\": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST_F(WinDisplay, LoadingACameraFileAsksForOldFilesAndSetsTheProjection)
{
    const QString dir = temp.path();
    // Writes a camera that looks from (1, 2, 3) in perspective and then sets the file's
    // modification time, which decides whether loading asks first.
    auto writeCamera = [&](const QString& name, const QDateTime& changed) {
        zlCamera c;
        c.lookAt(zlVec3d(1, 2, 3), zlVec3d(0, 0, 0), zlVec3d(0, 0, 1));
        c.perspective = 1;
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(c.write(file));
        // The buffered bytes must reach the file before its time is set. A later write on closing
        // would put the present time on it, and the old file would load without a question.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
    };
    writeCamera("old.cam", QDateTime(QDate(2017, 6, 1), QTime(12, 0)));
    writeCamera("new.CAM", QDateTime(QDate(2018, 3, 13), QTime(0, 0, 1)));
    zlGlWidget* view = window->view();
    const zlVec3d before = view->camera.eye;
    const QString question =
        "This camera may be out of date. In this version of ZELT it may not work properly. "
        "Do you want to load it?";

    // Declined: the view stays as it was.
    host->fileAnswers.enqueue(dir + "/old");
    host->answers.enqueue(false);
    window->onTriggeredCameraLoad(false);
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions[0].title, "Load camera");
    EXPECT_EQ(host->questions[0].text, question);
    EXPECT_EQ(view->camera.eye.x, before.x);
    EXPECT_FALSE(window->perspective());
    EXPECT_FALSE(viewBar()->actProjection->isChecked());

    // Accepted: the camera and its projection are taken.
    host->fileAnswers.enqueue(dir + "/old.cam");
    host->answers.enqueue(true);
    window->onTriggeredCameraLoad(false);
    EXPECT_EQ(host->questions.size(), 2);
    EXPECT_DOUBLE_EQ(view->camera.eye.x, 1.0);
    EXPECT_DOUBLE_EQ(view->camera.eye.y, 2.0);
    // The projection comes with the file. The window's flag and the tool bar's check mark must
    // both follow it, or the next use of the projection action would start from the wrong state.
    EXPECT_TRUE(window->perspective());
    EXPECT_TRUE(viewBar()->actProjection->isChecked());

    // A file of that day or later loads without a question.
    view->camera.lookAt(zlVec3d(9, 9, 9), zlVec3d(0, 0, 0), zlVec3d(0, 0, 1));
    host->fileAnswers.enqueue(dir + "/new.CAM");
    window->onTriggeredCameraLoad(false);
    EXPECT_EQ(host->questions.size(), 2);
    EXPECT_DOUBLE_EQ(view->camera.eye.x, 1.0);
    EXPECT_EQ(host->fileDialogs.last().title, "Load camera");

    // A missing file, a pipe (never waited on), a file too short or too long for a camera, one of a
    // value that is no finite number, and an empty one leave the view as it was, and say why.
    const QByteArray camera = zlReadFileBytes(dir + "/new.CAM");
    ASSERT_EQ(camera.size(), zlCamera::fileSize);
    QByteArray nan = camera;
    const double notANumber = std::nan("");
    // The first 8 bytes are the eye's x, so offset 8 is its y. The size stays right, and the file
    // can be refused for its content alone.
    std::memcpy(nan.data() + 8, &notANumber, 8); // the eye's y (little-endian hosts)
    zlWriteFileBytes(dir + "/short.cam", camera.left(camera.size() / 2));
    zlWriteFileBytes(dir + "/long.cam", camera + "junk");
    zlWriteFileBytes(dir + "/nan.cam", nan);
    zlWriteFileBytes(dir + "/empty.cam", QByteArray());
    view->camera.lookAt(zlVec3d(9, 9, 9), zlVec3d(0, 0, 0), zlVec3d(0, 0, 1));
    // The view's camera is set to parallel while the window's flag is still on from the last load.
    // A failed load that copied the projection from the camera would turn the flag off, and the
    // check in the loop would catch it.
    view->camera.perspective = 0;
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, dir + "/pipe.cam"));
    const QString notACamera = " is no camera file: a camera file holds 97 bytes, finite numbers among them";
    const struct {
        const char* name;
        QString said;
    } rows[] = {{"missing.cam", "Cannot read \"missing.cam\": no such file"},
                {"pipe.cam", "Cannot read \"pipe.cam\": it is a pipe, not a regular file"},
                {"short.cam", "\"short.cam\"" + notACamera},
                {"long.cam", "\"long.cam\"" + notACamera},
                {"nan.cam", "\"nan.cam\"" + notACamera},
                {"empty.cam", "\"empty.cam\"" + notACamera}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host->messages.clear();
        host->fileAnswers.enqueue(dir + "/" + row.name);
        ::alarm(60); // a load that waits on the pipe is ended here, and the test with it
        window->onTriggeredCameraLoad(false);
        ::alarm(0);
        EXPECT_DOUBLE_EQ(view->camera.eye.x, 9.0);
        EXPECT_TRUE(window->perspective());
        ASSERT_EQ(host->messages.size(), 1);
        EXPECT_EQ(host->messages.at(0).title + " / " + host->messages.at(0).text,
                  "Load camera / " + row.said);
    }
}

// Drives the camera presets, the drag mode, the projection and the solid and separate-junction
// switches, partly through the tool bar's actions and partly through the slots behind them.
TEST_F(WinDisplay, CameraGroupsProjectionAndSolidWire)
{
    // Triggering a disabled QAction does nothing, so the signal is sent although there is no scene
    // yet. Without it the presets below would never run.
    emit window->newScene(); // the tool bars enable their actions
    zlLeftToolBar* vb = viewBar();
    zlGlWidget* view = window->view();

    struct Preset {
        QAction* action;
        int preset;
    };
    const Preset presets[] = {{vb->actCamFront, 1}, {vb->actCamBack, 2}, {vb->actCamLeft, 3},
                              {vb->actCamRight, 4}, {vb->actCamTop, 5},  {vb->actCamBottom, 6},
                              {vb->actCamIso, 0}};
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.preset);
        // A separate view set straight to the preset gives the expected directions, so no vectors
        // are written out here. Only back and up are compared; where the eye ends up is not part
        // of this check.
        zlGlWidget reference;
        reference.setCameraOrientation(p.preset);
        p.action->trigger();
        EXPECT_NEAR(view->camera.back.x, reference.camera.back.x, 1e-12);
        EXPECT_NEAR(view->camera.back.y, reference.camera.back.y, 1e-12);
        EXPECT_NEAR(view->camera.back.z, reference.camera.back.z, 1e-12);
        EXPECT_NEAR(view->camera.up.x, reference.camera.up.x, 1e-12);
        EXPECT_NEAR(view->camera.up.y, reference.camera.up.y, 1e-12);
        EXPECT_NEAR(view->camera.up.z, reference.camera.up.z, 1e-12);
    }

    vb->actCamPan->trigger();
    EXPECT_EQ(view->cameraDragMode, 1);
    // The drag mode is 1 at this point, not the 0 of rotating, so a slot that fell back to
    // rotating for an unknown action would be noticed.
    window->onActionGroupMouseTrig(vb->actZoomFit); // not a control type
    EXPECT_EQ(view->cameraDragMode, 1);
    vb->actCamRotate->trigger();
    EXPECT_EQ(view->cameraDragMode, 0);

    vb->actProjection->trigger();
    EXPECT_TRUE(window->perspective());
    EXPECT_EQ(view->camera.perspective, 1);
    vb->actProjection->trigger();
    EXPECT_FALSE(window->perspective());
    EXPECT_EQ(view->camera.perspective, 0);

    // Solid/wire: faces and edges swap; other display bits stay.
    zlNetScene* s = bareScene();
    // Bit 1 shows the faces and bit 2 the edges, while 8 stands for a bit the switch must not
    // touch. The flags go from 9 to 10 and back to 9.
    s->setDisplayFlags(1 | 8);
    ASSERT_EQ(view->solid, 1);
    mainBar()->actSolidWire->trigger();
    EXPECT_EQ(view->solid, 0);
    EXPECT_EQ(s->displayFlags, 2 | 8);
    window->onActionSolidWire();
    EXPECT_EQ(view->solid, 1);
    EXPECT_EQ(s->displayFlags, 1 | 8);

    window->onActionSeparateJunction();
    EXPECT_EQ(view->separateJunction, 1);
    window->onActionSeparateJunction();
    EXPECT_EQ(view->separateJunction, 0);
}

// Switching the rainbow balls either way computes again, and the box that the camera works with is
// widened to hold the marker balls, even when no part is visible.
TEST_F(WinDisplay, RainbowBallsComputeAndTakeTheBallsIntoTheViewBox)
{
    window->onActionBallsRainbow(); // no scene: nothing
    EXPECT_EQ(window->view()->rainbowBalls, 0);
    zlNetScene* s = bareScene(); // no parts: the visible box is empty
    // The matrix is stored by columns, so elements 12 to 14 are the translation and give the
    // ball's centre.
    auto addBall = [&](float radius, float x, float y, float z) {
        auto* ball = new zlGlSphere;
        ball->build(radius, 8);
        ball->modelMatrix.m[12] = x;
        ball->modelMatrix.m[13] = y;
        ball->modelMatrix.m[14] = z;
        s->markers.append(ball);
    };
    addBall(2.0f, 10.0f, 0.0f, 0.0f);
    addBall(1.0f, -5.0f, 3.0f, 1.0f);
    s->markers.append(new zlGlGeo(1)); // not a ball: no box
    window->onActionBallsRainbow();
    EXPECT_EQ(window->view()->rainbowBalls, 1);
    EXPECT_EQ(calls->computes, 1);
    // The first ball spans 8 to 12 in x and -2 to 2 in y and z. The second spans -6 to -4 in x, 2
    // to 4 in y and 0 to 2 in z. Their union is -6 to 12, -2 to 4 and -2 to 2; the marker that is
    // not a ball adds nothing.
    const zlBox3d& box = window->view()->camera.sceneBox;
    EXPECT_DOUBLE_EQ(box.min.x, -6.0);
    EXPECT_DOUBLE_EQ(box.min.y, -2.0);
    EXPECT_DOUBLE_EQ(box.min.z, -2.0);
    EXPECT_DOUBLE_EQ(box.max.x, 12.0);
    EXPECT_DOUBLE_EQ(box.max.y, 4.0);
    EXPECT_DOUBLE_EQ(box.max.z, 2.0);
    window->onActionBallsRainbow();
    EXPECT_EQ(window->view()->rainbowBalls, 0);
    EXPECT_EQ(calls->computes, 2);
}

TEST_F(WinDisplay, NewEmptyStageTakesTheFixturesOutOfTheHoles)
{
    window->onActionCreateNewStage(); // no scene: nothing
    EXPECT_TRUE(host->treeRebuilds.isEmpty());
    zlNetScene* s = exampleScene(zlExampleOptions());
    ASSERT_NE(s, nullptr);
    const int stagesBefore = s->stages.size();
    ASSERT_EQ(s->fixtureCount(), 5);
    // The first hole must hold a fixture beforehand, or the empty holes after the action would
    // prove nothing.
    ASSERT_NE(s->holes[0]->perforationStructure, nullptr);
    emit window->newScene();
    // Cleared after the signal, so the list holds just the rebuilds that the action asks for.
    host->treeRebuilds.clear();
    mainBar()->actCreateNewStage->trigger();
    ASSERT_EQ(s->stages.size(), stagesBefore + 1);
    EXPECT_EQ(s->stages.last()->name, "EmptyStage");
    // Stages count from zero, so the old number of stages is the index of the one just appended,
    // and it becomes the current one.
    EXPECT_EQ(s->currentStage, stagesBefore);
    EXPECT_EQ(s->fixtureCount(), 0);
    for (const zlHoleTerm* h : s->holes)
        EXPECT_EQ(h->perforationStructure, nullptr);
    // Both trees have to be rebuilt, since the stage list and the fixtures change together. The
    // comparison fixes their order too.
    EXPECT_EQ(host->treeRebuilds, QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));
}

TEST_F(WinDisplay, UndoAndRedoOfAFixtureCommand)
{
    zlNetScene* s = exampleScene(zlExampleOptions());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->fixtureCount(), 5);
    // QUndoStack::push runs the command's redo() at once and takes ownership, so the fixtures are
    // gone right after this line. Undo and redo are then reached once through the actions and once
    // through the slots.
    window->undoStack()->push(new zlCommandDelAllFixtures);
    EXPECT_EQ(s->fixtureCount(), 0);
    EXPECT_TRUE(mainBar()->actUndo->isEnabled());
    mainBar()->actUndo->trigger();
    EXPECT_EQ(s->fixtureCount(), 5);
    EXPECT_TRUE(mainBar()->actRedo->isEnabled());
    window->onActionRedo();
    EXPECT_EQ(s->fixtureCount(), 0);
    window->onActionUndo();
    EXPECT_EQ(s->fixtureCount(), 5);
    window->onActionUndo(); // nothing left to undo
    EXPECT_EQ(s->fixtureCount(), 5);
}

// A press changes the light by 0.1 within 0 to 1, and the background's blue is the light times
// 255. Thirty presses are three times what the whole range needs, so they test the limits.
TEST_F(WinDisplay, PageKeysStepTheLightAndTheBlueOfTheBackground)
{
    zlGlWidget* view = window->view();
    ASSERT_EQ(view->backgroundColor, QColor(200, 200, 255));
    for (int i = 0; i < 30; ++i)
        sendKey(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->lightIntensity, 0.0f);
    EXPECT_EQ(view->backgroundColor, QColor(200, 200, 0));
    sendKey(window.get(), Qt::Key_PageUp);
    EXPECT_FLOAT_EQ(view->lightIntensity, 0.1f);
    // 0.1 * 255 is 25.5, and the fraction is cut off, giving 25.
    EXPECT_EQ(view->backgroundColor, QColor(200, 200, 25));
    // The Ctrl key makes no difference to the step. The light must end at exactly 1, although
    // adding 0.1 over and over in floats would not hit it exactly without the limit.
    for (int i = 0; i < 30; ++i)
        sendKey(window.get(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(view->lightIntensity, 1.0f);
    EXPECT_EQ(view->backgroundColor, QColor(200, 200, 255));
}

// "Save screenshot" lets the scene ask for a picture file in the project folder; without a
// project nothing is asked.
TEST_F(WinDisplay, SaveScreenshotAsksInTheProjectFolder)
{
    window->onActionSaveScreenshot();
    EXPECT_TRUE(host->fileDialogs.isEmpty());
    bareScene();
    emit window->newScene();
    ASSERT_TRUE(mainBar()->actSaveScreenshot->isEnabled());
    // No file answer is queued, so the scripted dialog returns nothing. The action must be enabled
    // for the trigger to do anything, which is why the signal was sent first.
    mainBar()->actSaveScreenshot->trigger(); // the dialog is cancelled
    ASSERT_EQ(host->fileDialogs.size(), 1);
    EXPECT_EQ(host->fileDialogs.at(0).title, "Save To PNG File...");
    // For a file dialog the host records the proposed path as the text. It must name the first
    // number, 00, in the project's "screenshots" folder.
    const QString start = host->fileDialogs.at(0).text;
    EXPECT_TRUE(start.startsWith(temp.path() + "/screenshots/")) << start.toStdString();
    EXPECT_TRUE(start.endsWith("/scrsht00.png")) << start.toStdString();
    EXPECT_TRUE(QDir(temp.path() + "/screenshots").entryList(QDir::Files).isEmpty());
}

// Escape closes the window through its close event: without a project the run ends; with a
// changed one the question to save it comes first, and Cancel keeps the window.
TEST_F(WinDisplay, EscapeKeyClosesThroughTheCloseEvent)
{
    QList<int> ends;
    // Replaces the window's way of ending the process, so closing records the exit code and the
    // test goes on running.
    window->endProcess = [&ends](int code) { ends << code; };
    // This press is sent without sendKey because its accepted flag is checked afterwards. No
    // project is open, so no question may appear and the run ends with code 0.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_TRUE(host->questions.isEmpty());

    bareScene();
    // The call goes through the zlHost base of the window. It marks the project as changed, which
    // makes the close event ask before ending.
    static_cast<zlHost*>(window.get())->projectChanged(); // a change
    host->saveAnswers.enqueue(zlSAVE_ANSWER_CANCEL);
    sendKey(window.get(), Qt::Key_Escape);
    // Still the single end from before: after Cancel the window stays. The next Escape is answered
    // with "don't save" and adds the second 0.
    EXPECT_EQ(ends, QList<int>{0});
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions.at(0).title, "Save project");
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
    sendKey(window.get(), Qt::Key_Escape);
    EXPECT_EQ(ends, QList<int>({0, 0}));
}

TEST_F(WinDisplay, WKeyTogglesTheFacesAndKeepsTheEdges)
{
    zlGlWidget* view = window->view();
    sendKey(window.get(), Qt::Key_W); // no scene: only the flag
    EXPECT_EQ(view->solid, 0);
    zlNetScene* s = bareScene();
    struct Step {
        int flagsBefore;
        int solidAfter;
        int flagsAfter;
    };
    // The W key flips bit 1, the faces, and leaves bit 2, the edges: 2 becomes 3, 3 becomes 2, 0
    // becomes 1 and 1 becomes 0. The view's solid flag must equal the faces bit after each step,
    // and the rows are ordered so that it also does before.
    const Step steps[] = {{2, 1, 3}, {3, 0, 2}, {0, 1, 1}, {1, 0, 0}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.flagsBefore);
        s->setDisplayFlags(st.flagsBefore);
        sendKey(window.get(), Qt::Key_W);
        EXPECT_EQ(view->solid, st.solidAfter);
        EXPECT_EQ(s->displayFlags, st.flagsAfter);
    }
}

// The keys replace the markers and lines on show rather than add to them: the counts run 2, 2, 23,
// 3, 5, 50. A combination that is not bound must leave the previous picture in place.
TEST_F(WinDisplay, MarkerKeysAndColours)
{
    zlNetScene* s = exampleScene(zlExampleOptions());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->complexNodes.size(), 25);
    s->indicatorSize = 0.5f;
    // The numbers set up here can be found again in the table: two selected areas give two trial
    // markers, three marker balls give three measurement points, and the four corners give the
    // four lines of the outline.
    s->selectedSubAreas = {0, 1};
    s->subAreaSelectionOn = true;
    s->subAreaMarkerBalls = {{zlV3d(1, 1, 0), 1.0f}, {zlV3d(2, 1, 0), 1.0f}, {zlV3d(3, 1, 0), 1.0f}};
    s->gapQuadCorners = {zlV3d(10, 10, 0), zlV3d(50, 10, 0), zlV3d(50, 50, 0), zlV3d(10, 50, 0)};

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int markers; // -1: as before the key
        int lines;
        float radius; // of the first marker; 0: not checked
    };
    const Case cases[] = {
        {"Ctrl+0 trial nodes with outline", Qt::Key_0, Qt::ControlModifier, 2, 4, 3.0f},
        {"Alt+7 trial nodes", Qt::Key_7, Qt::AltModifier, 2, 0, 3.0f},
        {"Ctrl+1 measurement view with outline", Qt::Key_1, Qt::ControlModifier, 23, 4, 4.0f},
        {"Alt+8 measurement points", Qt::Key_8, Qt::AltModifier, 3, 0, 6.0f},
        {"7 without modifier", Qt::Key_7, Qt::NoModifier, -1, -1, 0.0f},
        {"Shift+0", Qt::Key_0, Qt::ShiftModifier, -1, -1, 0.0f},
        {"Ctrl+H hole normals", Qt::Key_H, Qt::ControlModifier, 5, 5, 0.0f},
        {"Alt+H", Qt::Key_H, Qt::AltModifier, -1, -1, 0.0f},
        {"Ctrl+J net normals", Qt::Key_J, Qt::ControlModifier, 50, 50, 0.0f},
    };
    // The expected counts live outside the loop. A row with -1 leaves them alone, so "7 without
    // modifier" still expects the 3 markers and 0 lines of the Alt+8 row before it.
    int markers = 0;
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendKey(window.get(), c.key, c.modifiers);
        if (c.markers >= 0) {
            markers = c.markers;
            lines = c.lines;
        }
        // ASSERT, because a wrong count could mean an empty list, and first() below must not be
        // called on one.
        ASSERT_EQ(s->markers.size(), markers);
        EXPECT_EQ(int(s->indicatorLines.size()), lines);
        if (c.radius > 0.0f) {
            const auto* ball = dynamic_cast<const zlGlSphere*>(s->markers.first());
            ASSERT_NE(ball, nullptr);
            EXPECT_FLOAT_EQ(ball->radius, c.radius);
        }
    }
    EXPECT_TRUE(host->questions.isEmpty());

    window->onHideAllTestView();
    EXPECT_TRUE(s->markers.isEmpty());
    EXPECT_TRUE(s->indicatorLines.empty());

    // Ctrl/Alt+5 and 6 ask for the colour first; a cancelled dialog keeps it.
    const QColor trial = s->subAreaMarkerColor;
    const QColor measured = s->subAreaMarkerColor2;
    // One answer for two dialogs: Ctrl+5 takes this colour, and Alt+6 finds the queue empty and
    // counts as cancelled. The markers are shown in both cases, 2 and then 3, so cancelling keeps
    // the colour but not the old view.
    host->colorAnswers.enqueue(QColor(1, 2, 3));
    sendKey(window.get(), Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(s->subAreaMarkerColor, QColor(1, 2, 3));
    EXPECT_EQ(s->markers.size(), 2);
    sendKey(window.get(), Qt::Key_6, Qt::AltModifier);
    EXPECT_EQ(s->subAreaMarkerColor2, measured);
    EXPECT_EQ(s->markers.size(), 3);
    // Without Ctrl or Alt the key must not ask, so the number of questions stays at 2.
    sendKey(window.get(), Qt::Key_5, Qt::NoModifier);
    ASSERT_EQ(host->questions.size(), 2);
    EXPECT_EQ(host->questions[0].title, " trial Nodes color");
    EXPECT_EQ(host->questions[1].title, " measurement points color");
    // Makes sure the start colour was not already (1, 2, 3); otherwise the check after Ctrl+5
    // would say nothing.
    EXPECT_NE(trial, QColor(1, 2, 3));
}

TEST_F(WinDisplay, ScaleModesOnAComputedExample)
{
    // From here the recording object is no longer in use and the member calls must not be touched.
    // The numbers below come from the scene itself.
    window->setSceneCalls(nullptr); // the scene's own computation and displays
    zlNetScene* s = exampleScene(zlExampleOptions());
    ASSERT_NE(s, nullptr);
    s->addPartItem(0, 1);
    s->addPartItem(1, 0);
    s->resultKind = 1;
    s->userRangeMin[1] = 0.125f;
    s->userRangeMax[1] = 0.75f;
    window->onActionTextureRainbow();
    // Choosing the rainbow texture runs the computation. It must have succeeded and must have
    // cleared the scene's mark that one is needed.
    EXPECT_FALSE(window->calculationFailed());
    EXPECT_FALSE(s->calculationNeeded);

    // The initial gap of net 0 runs from 0.2 at the corners to 0.5 in the middle (see the
    // initial gap range test), whatever the fasteners do.
    struct Case {
        void (zlWinMain::*slot)();
        const char* min;
        const char* max;
    };
    const Case cases[] = {{&zlWinMain::onActionGlobalScale, "0.200", "0.500"},
                          {&zlWinMain::onActionLocalScale, "0.200", "0.500"},
                          {&zlWinMain::onActionUserScale, "0.125", "0.750"}};
    for (const Case& c : cases) {
        window->minField()->setText("");
        window->maxField()->setText("");
        (window.get()->*c.slot)();
        EXPECT_EQ(window->minField()->text(), c.min);
        EXPECT_EQ(window->maxField()->text(), c.max);
    }

    // The computed gap lies between 0 and the initial gap.
    window->onActionGlobalScale();
    window->onActionVisualizeDisplacementIndex(0);
    EXPECT_FALSE(window->calculationFailed());
    const float min = window->minField()->text().toFloat();
    const float max = window->maxField()->text().toFloat();
    EXPECT_GE(min, 0.0f);
    EXPECT_LE(min, max);
    // The field shows three decimals, and "0.500" reads back as exactly 0.5, so a gap that reaches
    // the largest initial gap still passes.
    EXPECT_LE(max, 0.5f);
}

TEST_F(WinDisplay, OpeningAProjectShowsTheRainbowWithTheUserScale)
{
    window->setSceneCalls(nullptr);
    const QString folder = temp.filePath("opened");
    ASSERT_TRUE(zlWriteExampleProject(zlExampleOptions(), folder));
    host->folder = folder;
    // Runs the window's own way of opening, from the file path to the scene, and not the helper
    // that opens into a bare scene. The modes and check marks tested below are therefore set by
    // the window.
    ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(zlExampleOptions(), folder)));
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    zlLeftToolBar* vb = viewBar();
    expectChecks(vb->actNoTexture, vb->actTextureRainbow, vb->actTextureBinary, {false, true, false});
    expectChecks(vb->actGlobalScale, vb->actLocalScale, vb->actUserScale, {false, false, true});
    EXPECT_EQ(s->textureMode, zlTEXTURE_RAINBOW);
    EXPECT_EQ(s->rangeMode, zlRANGE_USER);
    EXPECT_TRUE(window->minField()->isEnabled());
    EXPECT_TRUE(window->maxField()->isEnabled());

    // The user range of the gap, then the initial gap over the whole model (0.2 to 0.5).
    s->userRangeMin[0] = -0.5f;
    s->userRangeMax[0] = 0.25f;
    // A combo box sends its change signal only when the index differs. Going to 1 and back to 0
    // makes sure that kind 0 is selected anew and reads the range stored just above.
    mainBar()->resultTypeBox()->setCurrentIndex(1);
    mainBar()->resultTypeBox()->setCurrentIndex(0);
    EXPECT_EQ(window->minField()->text(), "-0.500");
    EXPECT_EQ(window->maxField()->text(), "0.250");
    mainBar()->resultTypeBox()->setCurrentIndex(1);
    vb->actGlobalScale->trigger();
    expectChecks(vb->actGlobalScale, vb->actLocalScale, vb->actUserScale, {true, false, false});
    EXPECT_EQ(window->minField()->text(), "0.200");
    EXPECT_EQ(window->maxField()->text(), "0.500");
    EXPECT_FALSE(window->calculationFailed());

    // The legend follows the fields.
    window->rangeAction()->setChecked(true);
    EXPECT_TRUE(s->gapScaleVisible);
    EXPECT_FALSE(s->legendLabel->pixmap(Qt::ReturnByValue).isNull());
}

// The actions of the bars' tables whose triggers no other test runs reach what their rows name:
// triggered (as from their menu entry or bar button) on a scene, each does what its slot does.
TEST_F(WinDisplay, TriggeredTableActionsRunTheirSlots)
{
    // A command that adds 1 on redo and takes it away on undo, so the number itself tells whether
    // the redo action ran.
    struct Step : QUndoCommand {
        explicit Step(int* done) : m_done(done) {}
        void redo() override { ++*m_done; }
        void undo() override { --*m_done; }
        int* m_done;
    };
    zlNetScene* s = bareScene();
    // A QAction that is disabled ignores trigger(), and the bars start without a scene. These
    // calls enable the actions that the table needs; the loop asserts it for each one.
    mainBar()->onNewScene();
    mainBar()->enableLibraryActions();
    viewBar()->onNewScene();
    zlGlWidget* view = window->view();
    int done = 0;
    // Pushing runs redo() and brings the number to 1, and the undo brings it back to 0. That
    // leaves one command to redo and a start value that differs from the expected "1".
    window->undoStack()->push(new Step(&done));
    window->undoStack()->undo();

    auto dialog = [this]() {
        return host->fileDialogs.isEmpty() ? QString() : host->fileDialogs.last().title;
    };
    auto question = [this]() { return host->questions.isEmpty() ? QString() : host->questions.last().title; };
    auto number = [](int v) { return QString::number(v); };
    // Each row names an action, a function that reads the state it should change, and that state
    // afterwards as text. The toggles' expected values are worked out from the view while the
    // table is built, which holds because no earlier row switches the same flag.
    const struct {
        const char* name;
        QAction* action;
        std::function<QString()> state;
        QString after;
    } cases[] = {
        {"open", mainBar()->actOpenProject, dialog, "Open Project File..."},
        {"save as", mainBar()->actSaveProjectAs, dialog, "Save Project File As..."},
        {"save", mainBar()->actSaveProject, question, "Save project"},
        {"close", mainBar()->actCloseProject,
         [this]() { return QString::number(host->saveQuestions.size()); }, "1"},
        {"redo", mainBar()->actRedo, [&done]() { return QString::number(done); }, "1"},
        {"lighting", mainBar()->actLighting, [view]() { return QString::number(view->lighting); },
         number(view->lighting ? 0 : 1)},
        {"vectors", viewBar()->actVectors, [view]() { return QString::number(view->showVectors); },
         number(view->showVectors ? 0 : 1)},
        {"balls", viewBar()->actBallsRainbow, [view]() { return QString::number(view->rainbowBalls); },
         number(view->rainbowBalls ? 0 : 1)},
        {"camera save", viewBar()->actCameraSave, dialog, "Save camera"},
        {"camera load", viewBar()->actCameraLoad, dialog, "Load camera"},
        {"no texture", viewBar()->actNoTexture, [s]() { return QString::number(s->textureMode); },
         number(zlTEXTURE_NONE)},
        {"rainbow", viewBar()->actTextureRainbow, [s]() { return QString::number(s->textureMode); },
         number(zlTEXTURE_RAINBOW)},
        {"binary", viewBar()->actTextureBinary, [s]() { return QString::number(s->textureMode); },
         number(zlTEXTURE_BINARY)},
        {"local scale", viewBar()->actLocalScale, [s]() { return QString::number(s->rangeMode); },
         number(zlRANGE_LOCAL)},
        {"user scale", viewBar()->actUserScale, [s]() { return QString::number(s->rangeMode); },
         number(zlRANGE_USER)},
    };
    // A change outside the undo stack: Open and Close ask to save it first.
    static_cast<zlHost*>(window.get())->projectChanged();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are emptied for each row, so the dialog and question readers return an empty
        // text before the trigger, and the title found afterwards belongs to this action.
        host->fileDialogs.clear();
        host->questions.clear();
        host->saveQuestions.clear();
        host->answers.enqueue(false); // the save action's question: not saved
        // Open goes on without saving, to its file dialog; Close is cancelled.
        host->saveAnswers.clear();
        // Cancel for Close is what keeps the scene alive: s is used by the rows that follow it,
        // and the last check compares it with the window's scene.
        host->saveAnswers.enqueue(c.action == mainBar()->actCloseProject ? zlSAVE_ANSWER_CANCEL
                                                                         : zlSAVE_ANSWER_DONT_SAVE);
        // Values outside the modes make each texture and scale row a visible change, even where
        // the row before it or the start state already had the expected mode.
        s->textureMode = 7; // none of the modes
        s->rangeMode = -1;  // none of the modes
        ASSERT_TRUE(c.action->isEnabled());
        // Proves that the state is not already what the action should produce, so the comparison
        // after the trigger cannot pass by accident.
        EXPECT_NE(c.state(), c.after);
        c.action->trigger();
        EXPECT_EQ(c.state(), c.after);
        // Rows that ask no such question leave their answer in the queue. It is removed so that
        // the answers do not pile up from row to row.
        host->answers.clear();
    }
    EXPECT_EQ(window->scene(), s); // the close was cancelled
}

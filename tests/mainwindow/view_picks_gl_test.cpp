// Picks with the mouse on the shown window: real mouse events at the pixels where the camera
// projects holes, fasteners and plates. The run is journaled and saved; the saved project reopens
// with the same fixtures, and the journal replayed on a fresh open gives the same fixtures and
// selection.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "script/script_manager.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "qt_print.h"
#include "tool_choice.h"
#include "window_fixture.h"
#include "window_system.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QUndoStack>

namespace
{

class ViewPicksGl : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
        buildProjectWindow();
        window->show();
        window->resize(1000, 700);
        QCoreApplication::processEvents();
    }

    zlGlWidget* view() const { return window->view(); }

    // Widget pixel of a model point in the view.
    QPoint pixelOf(const zlV3d& model) const
    {
        const zlV3d d = zlModelToDisplay(model);
        double x = -1.0;
        double y = -1.0;
        view()->camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y);
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }

    // The camera on the plates' axis, model y up, looking down onto plate 0 (or up onto plate 1),
    // fitted to what is shown.
    void lookAlongZ(bool fromBelow)
    {
        const auto display = [](float x, float y, float z) {
            const zlV3d d = zlModelToDisplay(zlV3d(x, y, z));
            return zlVec3d(d.x, d.y, d.z);
        };
        view()->camera.lookAt(display(30.0f, 30.0f, fromBelow ? -200.0f : 200.0f),
                              display(30.0f, 30.0f, 0.0f), display(0.0f, 1.0f, 0.0f));
        view()->fitToScene();
        QCoreApplication::processEvents();
    }

    void send(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), view()->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &e);
    }
    void hover(const QPoint& at) { send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    // A hover at the point, then a click there, as a user's hand gives them.
    void clickAt(const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        hover(at);
        send(QEvent::MouseButtonPress, at, button, button);
        send(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void dragLeft(const QPoint& from, const QPoint& to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    void useTool(int mode, int tool) { zlUseTool(*window, mode, tool); }

    // Every fixture of the current stage as type, name, hole and first position, in stage order.
    static QStringList fixtureList(const zlNetScene& s)
    {
        QStringList out;
        for (int i = 0; i < s.fixtureCount(); ++i) {
            const zlThroughConnectionTerm* t = s.fixture(i);
            const auto* f = dynamic_cast<const zlFixtureTerm*>(t);
            const zlV3d p = t->startPositions.value(0);
            out << QStringLiteral("%1 %2 hole %3 at %4 %5 %6")
                       .arg(t->type)
                       .arg(t->name)
                       .arg(f ? f->holeIndex : -1)
                       .arg(p.x)
                       .arg(p.y)
                       .arg(p.z);
        }
        return out;
    }

    static QVector<int> selectedHoles(const zlNetScene& s)
    {
        QVector<int> out;
        for (int i = 0; i < s.holes.size(); ++i)
            if (s.holes.at(i)->selected)
                out << i;
        return out;
    }
};

// Plates of 5 x 5 nodes 10 mm apart, empty holes 0 to 4 at x = 10 ... 50, y = 30, seen from above
// plate 0 (whose top face is at z = 2).
TEST_F(ViewPicksGl, MousePicksOnTheShownProjectAndTheirJournal)
{
    zlExampleOptions o;
    o.installFasteners = false;
    ASSERT_TRUE(zlWriteExampleProject(o, projectDir));
    const QString path = zlExampleProjectPath(o, projectDir);
    window->journal().setOn(true);
    ASSERT_TRUE(window->onActionOpenProject(path));
    zlNetScene* s = window->scene();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->holes.size(), 5);
    ASSERT_EQ(s->fixtureCount(), 0);
    const QString journal = window->journal().fileName();
    ASSERT_FALSE(journal.isEmpty());
    window->journal().setOn(false);
    lookAlongZ(false);

    {
        SCOPED_TRACE("hover");
        useTool(zlSELECTION_SINGLE, -1);
        hover(pixelOf(zlV3d(40.0f, 30.0f, 2.0f)));
        EXPECT_EQ(view()->hoveredIndex, 3);
        for (int h = 0; h < s->holes.size(); ++h)
            EXPECT_EQ(s->holes.at(h)->highlighted, h == 3) << h;
        hover(pixelOf(zlV3d(35.0f, 45.0f, 2.0f)));
        EXPECT_EQ(view()->hoveredIndex, -1);
        EXPECT_FALSE(s->holes.at(3)->highlighted);
    }
    {
        SCOPED_TRACE("add fastener");
        useTool(zlSELECTION_SINGLE, zlTOOL_ADD_FASTENER);
        // Hole 3 is of 3.2 mm, whose default fastener is "ExampleFastener": no picker.
        clickAt(pixelOf(zlV3d(40.0f, 30.0f, 2.0f)));
        ASSERT_EQ(s->fixtureCount(), 1);
        const auto* fastener = dynamic_cast<const zlFixtureTerm*>(s->fixture(0));
        ASSERT_NE(fastener, nullptr);
        EXPECT_EQ(fastener->type, zlTermFastener);
        EXPECT_EQ(fastener->holeIndex, 3);
        EXPECT_EQ(s->holes.at(3)->perforationStructure, fastener);
        EXPECT_EQ(s->fastenerLibrary.indexOf(QStringLiteral("ExampleFastener")), 0);
        EXPECT_EQ(fastener->diameter, 3.2f);
        window->undoStack()->undo();
        EXPECT_EQ(s->fixtureCount(), 0);
        EXPECT_EQ(s->holes.at(3)->perforationStructure, nullptr);
        window->undoStack()->redo();
        ASSERT_EQ(s->fixtureCount(), 1);
        EXPECT_EQ(host->messages.size(), 0);
        // The fastener's glyph now answers the hover over the hole.
        hover(pixelOf(zlV3d(35.0f, 45.0f, 2.0f)));
        hover(pixelOf(zlV3d(40.0f, 30.0f, 2.0f)));
        EXPECT_EQ(view()->hoveredIndex, s->fixturePickBase());
        EXPECT_TRUE(s->fixture(0)->highlighted);
        EXPECT_FALSE(s->holes.at(3)->highlighted);
    }
    {
        SCOPED_TRACE("clamp on the plate");
        useTool(zlSELECTION_SINGLE, zlTOOL_ADD_CLAMP);
        ASSERT_EQ(view()->mouseClickMode, zlMOUSE_CLICK_GEO);
        // (31, 41) is nearest to plate 0's node (30, 40).
        clickAt(pixelOf(zlV3d(31.0f, 41.0f, 2.0f)));
        ASSERT_EQ(s->fixtureCount(), 2);
        const zlThroughConnectionTerm* clamp = s->fixture(1);
        EXPECT_EQ(clamp->type, zlTermClamp);
        // The scene's copy of the command's "ClampNew" takes the kind's default name.
        EXPECT_EQ(clamp->name, QStringLiteral("Clamp02"));
        EXPECT_EQ(clamp->partIndices, (QVector<int32_t>{0, 1}));
        ASSERT_FALSE(clamp->startPositions.isEmpty());
        EXPECT_EQ(clamp->startPositions.at(0).x, 30.0f);
        EXPECT_EQ(clamp->startPositions.at(0).y, 40.0f);
        EXPECT_EQ(clamp->startPositions.at(0).z, 0.0f);
    }
    {
        SCOPED_TRACE("select quad");
        useTool(zlSELECTION_HOLE_GROUP, zlTOOL_SELECT_QUAD);
        ASSERT_EQ(view()->mouseClickMode, zlMOUSE_RECT_SELECT);
        // From between holes 0 and 1 to between holes 2 and 3: holes 1 and 2 inside.
        dragLeft(pixelOf(zlV3d(15.0f, 25.0f, 2.0f)), pixelOf(zlV3d(35.0f, 35.0f, 2.0f)));
        EXPECT_EQ(selectedHoles(*s), (QVector<int>{1, 2}));
    }
    {
        SCOPED_TRACE("point explore");
        useTool(zlSELECTION_SINGLE, zlTOOL_POINT_EXPLORE);
        s->resultKind = zlRESULT_ABSOLUTE_DISPLACEMENT;
        // Plate 0's contact face, bared: plate 1 hidden, seen from below.
        s->partVisible[1] = false;
        view()->onPartVisibilityChanged();
        lookAlongZ(true);
        clickAt(pixelOf(zlV3d(25.0f, 45.0f, 0.0f)));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^DisplAbs=-?[0-9]+\\.[0-9]{6} mm$"))
                        .match(s->pickInfoText)
                        .hasMatch())
            << s->pickInfoText.toStdString();
        ASSERT_NE(s->infoLabel, nullptr);
        EXPECT_FALSE(s->infoLabel->isHidden());
        EXPECT_EQ(s->infoLabel->text(), s->pickInfoText);
        // Plate 0's outer face, 2 mm off the net plane.
        lookAlongZ(false);
        clickAt(pixelOf(zlV3d(25.0f, 45.0f, 2.0f)));
        EXPECT_EQ(s->pickInfoText, QStringLiteral("Cannot measure"));
        s->partVisible[1] = true;
        view()->onPartVisibilityChanged();
        useTool(zlSELECTION_SINGLE, -1);
    }

    // Saved under a new name, the project reopens with the same fixtures.
    const QStringList fixtures = fixtureList(*s);
    const QVector<int> selection = selectedHoles(*s);
    const QString saved = temp.filePath(QStringLiteral("saved/picked.zlt"));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("saved"))));
    host->fileAnswers.enqueue(saved);
    ASSERT_TRUE(window->onActionSaveProjectAs());
    ASSERT_TRUE(window->onActionOpenProject(saved));
    ASSERT_NE(window->scene(), nullptr);
    EXPECT_EQ(fixtureList(*window->scene()), fixtures);

    // The journal replayed on a fresh open of the project it started with.
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("OpenZlt(\"") + path + QStringLiteral("\");"));
    ASSERT_TRUE(window->onActionOpenProject(path));
    ASSERT_EQ(window->scene()->fixtureCount(), 0);
    const QString replay = lines.mid(2).join(QStringLiteral("\n"));
    EXPECT_EQ(window->scriptManager()->evaluate(replay, journal), QString());
    EXPECT_EQ(fixtureList(*window->scene()), fixtures);
    EXPECT_EQ(selectedHoles(*window->scene()), selection);
}

} // namespace

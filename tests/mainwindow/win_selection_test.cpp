// The rectangle dragged in the window's 3D view: one undoable selection command over what the
// selection mode takes inside it, by the quad selection tools only.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/script_manager.h"
#include "view3d/gl_widget.h"

#include "scripted_host.h"
#include "test_scene.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace
{

class WinSelection : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildWindow(temp.path(), temp.path());
        host->folder = temp.filePath("project");
    }

    // The tiny example with holes at model (10, 10) and (30, 30), a fastener in each, opened
    // into a scene of the view, which looks down the model z axis with one model unit a pixel
    // and the model origin at window (400, 300): the holes are at window (410, 290) and
    // (430, 270).
    zlNetScene* openHoles()
    {
        zlExampleOptions options;
        options.tiny = true;
        options.holeNodes = {0, 12};
        const QString folder = temp.filePath("project");
        zlGlWidget* view = window->view();
        auto owned = std::make_unique<zlNetScene>(view);
        zlNetScene* s = owned.get();
        window->replaceScene(std::move(owned));
        if (zlOpenTestExample(*s, options, folder, true) != 0)
            return nullptr;
        zlCamera& c = view->camera;
        c.perspective = 0;
        c.viewportX = 0;
        c.viewportY = 0;
        c.viewportWidth = 800;
        c.viewportHeight = 600;
        c.windowHeight = 600;
        c.extentX = 800.0;
        c.extentY = 600.0;
        c.sceneBox = zlBox3d();
        c.lookAt(zlVec3d(0.0, 10.0, 0.0), zlVec3d(0.0, 0.0, 0.0), zlVec3d(1.0, 0.0, 0.0));
        return s;
    }

    int fixtureInHole(const zlNetScene& s, int h) const
    {
        for (int i = 0; i < s.fixtureCount(); ++i) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(s.fixture(i));
            if (f && f->holeIndex == h)
                return i;
        }
        return -1;
    }
};

TEST_F(WinSelection, QuadToolsSelectAndUnselectByOneCommand)
{
    zlNetScene* s = openHoles();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->holes.size(), 2);
    QUndoStack* stack = window->undoStack();
    const int pushedBefore = stack->count();
    zlGlWidget* view = window->view();

    // the rectangle comes from the view's signal, its corners in either order
    s->selectionMode = 1;
    s->toolMode = 12;
    emit view->selectRect(420.0f, 300.0f, 400.0f, 280.0f);
    EXPECT_EQ(stack->count(), pushedBefore + 1);
    EXPECT_TRUE(s->holes.at(0)->selected);
    EXPECT_FALSE(s->holes.at(1)->selected);
    EXPECT_EQ(host->selectionModes.value(0, -1), 1);

    s->toolMode = 13;
    emit view->selectRect(400.0f, 260.0f, 440.0f, 300.0f);
    EXPECT_EQ(stack->count(), pushedBefore + 2);
    EXPECT_FALSE(s->holes.at(0)->selected);
    stack->undo();
    EXPECT_TRUE(s->holes.at(0)->selected);
    EXPECT_FALSE(s->holes.at(1)->selected);

    // nothing in the rectangle, another tool or the single mode: nothing pushed
    struct Case {
        const char* what;
        int selectionMode;
        int toolMode;
        float x1, y1, x2, y2;
    } nothing[] = {
        {"empty rectangle", 1, 12, 600.0f, 100.0f, 700.0f, 200.0f},
        {"not a quad tool", 1, 10, 400.0f, 260.0f, 440.0f, 300.0f},
        {"single mode", 0, 12, 400.0f, 260.0f, 440.0f, 300.0f},
    };
    for (const Case& c : nothing) {
        const int before = stack->count();
        s->selectionMode = c.selectionMode;
        s->toolMode = c.toolMode;
        window->onSelectRect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(stack->count(), before) << c.what;
        EXPECT_FALSE(s->holes.at(1)->selected) << c.what;
    }

    // fasteners: the one in the second hole
    const int second = fixtureInHole(*s, 1);
    ASSERT_GE(second, 0);
    s->selectionMode = 2;
    s->toolMode = 12;
    window->onSelectRect(420.0f, 260.0f, 440.0f, 280.0f);
    for (int i = 0; i < s->fixtureCount(); ++i)
        EXPECT_EQ(s->fixture(i)->selected, i == second) << i;
}

TEST_F(WinSelection, NothingWithoutAScene)
{
    const int before = window->undoStack()->count();
    emit window->view()->selectRect(0.0f, 0.0f, 800.0f, 600.0f);
    EXPECT_EQ(window->undoStack()->count(), before);
}

} // namespace

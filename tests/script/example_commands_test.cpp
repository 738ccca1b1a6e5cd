// The fixture commands on the generated example project, opened as the window opens it: its
// three holes of the middle row hold "ExampleFastener" (size 3.2), its base net pairs the nodes
// of both plates.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "qt_print.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "script/edit_commands.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "scripted_host.h"
#include "test_scene.h"
#include "view3d/gl_shapes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace
{

class ExampleCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        host.temp = dir.path();
        zlExampleOptions options;
        options.gridSize = 3;
        const QString path = zlExampleProjectPath(options, dir.path());
        scene = std::make_unique<zlNetScene>();
        ASSERT_EQ(zlOpenTestExample(*scene, options, dir.path(), true), 0);
        manager.setScene(scene.get());
        manager.setJournal(&journal);
        ASSERT_EQ(journal.open(path, dir.path()), 0);
        ASSERT_EQ(scene->fixtureCount(), 3);
        host.treeRebuilds.clear();
        host.calculateStates.clear();
    }

    QString lastLine() const
    {
        QFile file(journal.fileName());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines.last();
    }
    zlFixtureTerm* fixtureAt(int i) const { return dynamic_cast<zlFixtureTerm*>(scene->fixture(i)); }
    // Type, hole, diameter and force of every stage term, and each hole's fixture position.
    QStringList state() const
    {
        QStringList out;
        for (int i = 0; i < scene->fixtureCount(); ++i) {
            const zlFixtureTerm* f = fixtureAt(i);
            out << (f ? QStringLiteral("%1 %2 hole %3 d %4 F %5 %6 %7")
                            .arg(f->type)
                            .arg(f->name)
                            .arg(f->holeIndex)
                            .arg(f->diameter)
                            .arg(f->forceX)
                            .arg(f->forceY)
                            .arg(f->forceZ)
                      : QStringLiteral("%1 %2").arg(scene->fixture(i)->type).arg(scene->fixture(i)->name));
        }
        for (const zlHoleTerm* h : scene->holes)
            out << QStringLiteral("hole %1 size %2 %3 -> %4")
                       .arg(h->name)
                       .arg(h->size)
                       .arg(h->defaultFastenerName())
                       .arg(scene->fixtureIndex(h->perforationStructure));
        return out;
    }

    zlScriptedHost host;
    QTemporaryDir dir;
    std::unique_ptr<zlNetScene> scene;
    zlQMZScriptManager manager;
    zlScriptJournal journal;
    QUndoStack stack;
};

TEST_F(ExampleCommands, RemoveFastenersRestoreAndFillAgain)
{
    const QStringList opened = state();
    stack.push(new zlCommandDelAllFixtures());
    EXPECT_EQ(lastLine(), QStringLiteral("DeleteAllFixtures();"));
    EXPECT_EQ(scene->fixtureCount(), 0);
    stack.undo();
    EXPECT_TRUE(lastLine().startsWith(QStringLiteral(
        "RestoreAllFixtures(\"FixtureTypes(FIXTURE_FASTENER, FIXTURE_FASTENER, FIXTURE_FASTENER)\", "
        "\"Fixtures(Fixture(diameter: 3.2, ")));
    EXPECT_EQ(state(), opened);
    stack.redo();

    host.calculateStates.clear();
    stack.push(new zlCommandAddFFEToSet({0, 2}));
    EXPECT_EQ(lastLine(), QStringLiteral("AddFFEToSet(\"HoleIndices(0, 2)\");"));
    ASSERT_EQ(scene->fixtureCount(), 2);
    EXPECT_EQ(scene->fixture(0)->name, QStringLiteral("ExampleFastener"));
    EXPECT_EQ(fixtureAt(1)->holeIndex, 2);
    EXPECT_EQ(host.calculateStates.last(), zlCALC_NEEDED);
    stack.undo();
    EXPECT_EQ(lastLine(), QStringLiteral("DeleteFFEFromSet(\"HoleIndices(0, 2)\");"));
    EXPECT_EQ(scene->fixtureCount(), 0);
    stack.undo(); // the fasteners of the project are back
    EXPECT_EQ(state(), opened);
}

// The clamp at the plates' shared node (row 1, column 1) at (20, 20, 0) as the fourth term.
TEST_F(ExampleCommands, ClampAtASharedNetNode)
{
    const int node = scene->nodeIndexOf(0, 5);
    ASSERT_GE(node, 0);
    const QStringList opened = state();
    stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, node, zlV3d(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(lastLine(),
              QStringLiteral("AddClampProbe(\"FIXTURE_CLAMP\", 3, \"Normal(0, 0, 1)\", "
                             "\"Points(Vector3(20, 20, 0), Vector3(20, 20, 0))\", \"Indices(0, 1)\");"));
    stack.undo();
    EXPECT_EQ(lastLine(), QStringLiteral("DeleteClampProbe(3);"));
    EXPECT_EQ(state(), opened);
}

// Forces loaded for the fasteners at positions 0 and 2 along their normal (the plates' normal).
TEST_F(ExampleCommands, LoadedForcesAndBack)
{
    const QStringList opened = state();
    zlDrillTerm working;
    working.type = zlTermFastener;
    working.forceN = 250.0f;
    stack.push(new zlCommandModiFixtureSet({2, 0}, 0x200, working));
    EXPECT_TRUE(lastLine().startsWith(QStringLiteral("ModifyFixtureSet(\"FIXTURE_RIVET\", 512, \"Fixture(")));
    EXPECT_TRUE(lastLine().endsWith(QStringLiteral("\"Indices(0, 2)\");")));
    EXPECT_EQ(fixtureAt(0)->forceZ, 250.0f);
    EXPECT_EQ(fixtureAt(2)->forceZ, 250.0f);
    EXPECT_EQ(fixtureAt(1)->forceZ, 1000.0f);
    stack.undo();
    EXPECT_EQ(state(), opened);
}

// A hole of size 3.2 resized to 4: its marker cone grows by 4 / 3.2 and it leaves the
// "ExampleFastener" entry for a new entry without fastener; undo brings all of it back.
TEST_F(ExampleCommands, ResizedHoleAndBack)
{
    zlHoleTerm* hole = scene->hole(1);
    const QStringList opened = state();
    ASSERT_FALSE(hole->markers.isEmpty());
    auto* cone = qobject_cast<zlGlCone*>(hole->markers.first());
    ASSERT_NE(cone, nullptr);
    const float radius = cone->radius;
    zlHoleTerm working;
    working.size = 4.0f;
    stack.push(new zlCommandModiFixtureSet({1}, 0x2, working));
    EXPECT_EQ(hole->size, 4.0f);
    EXPECT_EQ(hole->defaultFastenerName(), QString());
    EXPECT_FLOAT_EQ(cone->radius, radius * 1.25f);
    stack.undo();
    EXPECT_EQ(state(), opened);
    EXPECT_FLOAT_EQ(cone->radius, radius);
}

// The fastener of hole 1 deleted, put back, then removed by a script: the next redo and undo
// find nothing of theirs and change nothing.
TEST_F(ExampleCommands, DeletedFastenerRemovedAgainOutsideTheStack)
{
    stack.push(new zlCommandDelFixture(scene->fixture(1)));
    ASSERT_EQ(scene->fixtureCount(), 2);
    stack.undo();
    ASSERT_EQ(scene->fixtureCount(), 3);
    EXPECT_EQ(fixtureAt(2)->holeIndex, 1);
    scene->removeFixtureAt(2, false);
    const QStringList before = state();
    stack.redo();
    stack.undo();
    EXPECT_EQ(state(), before);
}

} // namespace

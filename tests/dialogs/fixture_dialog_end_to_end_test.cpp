// A hole of the open example edited through its dialog on a clone, the edit pushed as the
// window's undoable command, saved and opened again.
#include "fixture_dialog_fixture.h"

#include "dialogs/hole_dialog.h"
#include "script/edit_commands.h"

#include <gtest/gtest.h>

#include <QUndoStack>

class FixtureDialogEndToEnd : public zlWorkspaceTest
{
};

TEST_F(FixtureDialogEndToEnd, HoleMovedAndRenamedSurvivesSaveAndOpen)
{
    zlExampleOptions options;
    options.installFasteners = false;
    open(options);
    ASSERT_GE(s->holes.size(), 2);
    const zlHoleTerm* original = s->hole(0);
    ASSERT_FALSE(original->perforationStructure);
    // One grid row over: a node of the same net that holds no hole.
    const zlV3d step(0.0f, float(options.spacing), 0.0f);
    const QVector<zlV3d> starts = original->startPositions;
    const QVector<zlV3d> ends = original->endPositions;
    ASSERT_FALSE(starts.isEmpty());
    const zlV3d target = starts.at(0) + step;

    std::unique_ptr<zlHoleTerm> clone(static_cast<zlHoleTerm*>(original->clone()));
    int result = -1;
    {
        zlWinDialogHoleUpdate d(clone.get(), window.get());
        zlModalDriver driver;
        driver.then([target](QWidget* w) {
            auto& hd = static_cast<zlWinDialogHoleUpdate&>(*w);
            zlType(hd.m_name, "Moved");
            zlType(hd.m_posX, zlFieldNumber(target.x));
            zlType(hd.m_posY, zlFieldNumber(target.y));
            zlType(hd.m_posZ, zlFieldNumber(target.z));
            zlPress(hd.m_buttonUpdate);
        });
        result = d.exec();
        ASSERT_EQ(d.fieldMaskChanged, 0x40 | 0x10);
    }
    ASSERT_EQ(result, zlFixtureDialogApply);
    // The dialog changed only the clone.
    EXPECT_EQ(s->hole(0)->startPositions, starts);
    window->undoStack()->push(new zlCommandModiFixtureSet(QVector<int>{0}, 0x40 | 0x10, *clone));
    EXPECT_EQ(s->hole(0)->name, QString("Moved"));

    ASSERT_EQ(s->saveProject(projectPath, 0), 0);
    ASSERT_EQ(window->loadProject(projectPath), 0);
    s = window->scene();
    const zlHoleTerm* moved = nullptr;
    for (const zlHoleTerm* h : qAsConst(s->holes))
        if (h->name == "Moved")
            moved = h;
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->startPositions.size(), starts.size());
    for (int i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(moved->startPositions.at(i), starts.at(i) + step);
        EXPECT_EQ(moved->endPositions.at(i), ends.at(i) + step);
    }
}

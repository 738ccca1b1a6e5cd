// The window's own box for the question whether to save a changed project, in an interactive run
// (a real display, the batch flag cleared): its title, text and three buttons, and the answer
// each way out of it gives.
#include "foundation/host.h"
#include "mainwindow/win_main.h"

#include "modal_driver.h"
#include "window_fixture.h"
#include "window_system.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace
{

class SaveQuestionGl : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
        buildProjectWindow();
    }

    void TearDown() override
    {
        qputenv("ZELT_BATCH", "1");
        zlWindowTest::TearDown();
    }
};

TEST_F(SaveQuestionGl, EachWayOutOfTheBoxGivesItsAnswer)
{
    const struct {
        const char* name;
        const char* button; // clicked; null: Escape pressed
        zlSaveAnswer answer;
    } rows[] = {
        {"Save", "Save", zlSAVE_ANSWER_SAVE},
        {"Don't save", "Don't save", zlSAVE_ANSWER_DONT_SAVE},
        {"Cancel", "Cancel", zlSAVE_ANSWER_CANCEL},
        {"Escape", nullptr, zlSAVE_ANSWER_CANCEL},
    };
    qunsetenv("ZELT_BATCH");
    ASSERT_FALSE(zlIsBatchRun());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString text;
        QStringList buttons;
        QString defaultButton;
        zlModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            if (row.button) {
                EXPECT_TRUE(zlClickButtonByText(box, row.button));
            } else {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(window->askToSave("Save project", "Save changes to example.zlt in /data/wing?"),
                  row.answer);
        EXPECT_EQ(driver.seenTitles, QStringList{"Save project"});
        EXPECT_EQ(text, "Save changes to example.zlt in /data/wing?");
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"Cancel", "Don't save", "Save"}));
        EXPECT_EQ(defaultButton, "Save");
    }
}

} // namespace

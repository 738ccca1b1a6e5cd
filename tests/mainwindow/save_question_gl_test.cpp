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
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace
{

// What a question box showed, and the way out taken: the button of that text clicked, or Escape
// pressed (null).
struct zlAnsweredBox {
    QString text;
    QStringList buttons; // sorted
    QString defaultButton;
    bool whole = true;  // every button shown, at its least size or more
    QStringList titles; // of the boxes shown

    void answer(QWidget* w, const char* button)
    {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text();
            whole = whole && b->isVisible() && b->width() >= b->minimumSizeHint().width();
        }
        buttons.sort();
        if (box->defaultButton())
            defaultButton = box->defaultButton()->text();
        if (button) {
            EXPECT_TRUE(zlClickButtonByText(box, button));
        } else {
            QTest::keyClick(box, Qt::Key_Escape);
        }
    }
};

// What the one box the call shows showed, answered by the button of that text (null: Escape).
template <class Call> zlAnsweredBox answeredBy(const char* button, Call call)
{
    zlAnsweredBox seen;
    zlModalDriver driver;
    driver.then([&](QWidget* w) { seen.answer(w, button); });
    call();
    seen.titles = driver.seenTitles;
    return seen;
}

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
        const zlAnsweredBox seen = answeredBy(row.button, [&] {
            EXPECT_EQ(window->askToSave("Save project", "Save changes to example.zlt in /data/wing?"),
                      row.answer);
        });
        EXPECT_EQ(seen.titles, QStringList{"Save project"});
        EXPECT_EQ(seen.text, "Save changes to example.zlt in /data/wing?");
        EXPECT_EQ(seen.buttons, QStringList({"Cancel", "Don't save", "Save"}));
        EXPECT_EQ(seen.defaultButton, "Save");
    }
}

} // namespace

// The question of a save that found something else at the project's name since: its whole text,
// its buttons, Cancel the default, and the answer each way out of it gives; where the save cannot
// replace what stands there, no "Replace".
TEST_F(SaveQuestionGl, ReplaceTheirSaveAsksWithCancelTheDefault)
{
    const struct {
        const char* name;
        bool replaceable;
        const char* button; // clicked; null: Escape pressed
        zlWinMain::ReplaceAnswer answer;
    } rows[] = {
        {"Save As", true, "Save As\u2026", zlWinMain::REPLACE_SAVE_AS},
        {"Replace", true, "Replace their save", zlWinMain::REPLACE_THEIRS},
        {"Cancel", true, "Cancel", zlWinMain::REPLACE_CANCEL},
        {"Escape", true, nullptr, zlWinMain::REPLACE_CANCEL},
        {"Save As, not replaceable", false, "Save As\u2026", zlWinMain::REPLACE_SAVE_AS},
        {"Cancel, not replaceable", false, "Cancel", zlWinMain::REPLACE_CANCEL},
        {"Escape, not replaceable", false, nullptr, zlWinMain::REPLACE_CANCEL},
    };
    const QString why = "\"/data/wing/example.zlt\" was replaced by a file of alice's, last changed at 10:41";
    const QString folder = "\"/data/wing/example.zlt\" is now a folder of alice's, last changed 2001-02-03 "
                           "10:00; a save cannot replace a folder: save yours as another project (Save As)";
    // The window asks as the host, as it does in a run.
    host.reset();
    zlSetHost(window.get());
    qunsetenv("ZELT_BATCH");
    ASSERT_FALSE(zlIsBatchRun());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString& words = row.replaceable ? why : folder;
        const zlAnsweredBox seen = answeredBy(row.button, [&] {
            EXPECT_EQ(window->askToReplaceTheirSave(words, row.replaceable), row.answer);
        });
        EXPECT_EQ(seen.titles, QStringList{"Save project"});
        EXPECT_EQ(seen.text,
                  words + (row.replaceable
                               ? ".\nReplace their save with yours, save yours as another project, or "
                                 "cancel and keep your work in the window?"
                               : ".\nSave yours as another project, or cancel and keep your work in "
                                 "the window?"));
        EXPECT_EQ(seen.buttons, row.replaceable
                                    ? QStringList({"Cancel", "Replace their save", "Save As\u2026"})
                                    : QStringList({"Cancel", "Save As\u2026"}));
        EXPECT_TRUE(seen.whole);
        EXPECT_EQ(seen.defaultButton, "Cancel");
    }
}

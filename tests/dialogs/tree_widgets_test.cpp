// The tree widgets' own behaviour: master points reordered by drag and drop, values pasted into
// the initial-gap tree, and the stage menu's Copy, Rename and Delete.
#include "workspace_fixture.h"

#include "calc/stage.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

// Reaches the tree's drag handlers.
struct Access : zlWinTreeInitGap {
    using zlWinTreeInitGap::dragEnterEvent;
    using zlWinTreeInitGap::dropEvent;
};

// Fixture for the initial-gap tree. The tests act on the tree as a user would, then compare the
// row texts with the point sets in the project, since an edit has to reach both. Call
// openWithSets() first: the helpers below dereference a tree pointer that is null until then.
class TreeWidgets : public zlWorkspaceTest
{
  protected:
    // Set 0: masters M0 ... M4 and slave S0; set 1: masters N0, N1.
    void openWithSets()
    {
        open(zlExampleOptions());
        QVector<zlStgPoint> points;
        // M0 to M4 lie at x = 0 to 4, each with the value 0.5, so a changed value stands out.
        for (int i = 0; i < 5; ++i)
            points << zlPoint(QString("M%1").arg(i), float(i), 0, 0, 0.5f);
        points << zlPoint("S0", 0, 1, 0, 0.0f);
        // The trailing 5 makes the first five points masters and leaves S0 as the slave. The set
        // refers to its points by numbers from 1, so its masters start as 1 to 5.
        zlAddStgSet(*s, 0, 1, points, 5);
        zlAddStgSet(*s, 0, 1, {zlPoint("N0", 0, 0, 0, 0), zlPoint("N1", 1, 0, 0, 0)}, 2);
        // The rows are built from the sets, so both sets must be added before this call. The tree
        // is then expanded and shown because the drop tests look rows up by their position in the
        // viewport.
        work->buildInitGapTree();
        tree = work->m_treeInitGap;
        tree->expandAll();
        showTree(tree);
    }

    // Below a set's row, child 0 holds the masters and child 1 the slaves; j counts from 0 in
    // displayed order.
    QTreeWidgetItem* master(int set, int j) const { return tree->topLevelItem(set)->child(0)->child(j); }

    // Reads the order from the rows, not from the set, so that a test can check the two
    // separately.
    QStringList masterNames(int set) const
    {
        QStringList names;
        const QTreeWidgetItem* list = tree->topLevelItem(set)->child(0);
        for (int j = 0; j < list->childCount(); ++j)
            names << list->child(j)->text(0);
        return names;
    }

    // Drops the payload of master point (set, j) at a viewport point.
    void drop(const QByteArray& payload, const QPoint& at)
    {
        QMimeData mime;
        mime.setData(zlInitGapMimeType, payload);
        // The event only points to the mime data on this stack frame, so the handler has to be
        // called before the function returns. The position is in viewport coordinates, as
        // centreOf() gives them.
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::RightButton, Qt::NoModifier);
        // The application passes drops only to the target of a running drag: the handlers are
        // called as the drag would.
        (tree->*(&Access::dropEvent))(&event);
    }

    zlWinTreeInitGap* tree = nullptr;
};

TEST_F(TreeWidgets, DragPayloadIsTwoBigEndianIntegers)
{
    // The length 8 is passed because the literal contains zero bytes; without it the array would
    // end at the first one and be empty.
    EXPECT_EQ(zlInitGapDragPayload(2, 5), QByteArray("\0\0\0\x02\0\0\0\x05", 8));
    // -1 is four 0xff bytes in two's complement. 256 is 0x00000100, so its 1 comes in the third
    // byte, which a little-endian writer would put in the second.
    EXPECT_EQ(zlInitGapDragPayload(-1, 256), QByteArray("\xff\xff\xff\xff\0\0\x01\0", 8));
}

TEST_F(TreeWidgets, DropsReorderMasterPointsOfOneSetOnly)
{
    openWithSets();
    // The lookup from point to (set, position) is checked first, because the drops below rely on
    // hitting the intended rows.
    ASSERT_EQ(tree->findMasterItemAt(centreOf(tree, master(0, 3))), qMakePair(0, 3));
    ASSERT_EQ(tree->findMasterItemAt(centreOf(tree, master(1, 1))), qMakePair(1, 1));

    // Onto another set's master, a slave point, empty space: nothing moves.
    const QPoint slave = centreOf(tree, tree->topLevelItem(0)->child(1)->child(0));
    // The last point is two pixels above the bottom edge of the viewport, below the rows.
    for (const QPoint& at :
         {centreOf(tree, master(1, 1)), slave, QPoint(5, tree->viewport()->height() - 2)}) {
        drop(zlInitGapDragPayload(0, 0), at);
        EXPECT_EQ(masterNames(0), QStringList({"M0", "M1", "M2", "M3", "M4"}));
        EXPECT_EQ(s->stgPointSets[0]->masters, QVector<int>({1, 2, 3, 4, 5}));
    }
    // A payload naming a position outside the list does nothing either.
    drop(zlInitGapDragPayload(0, 7), centreOf(tree, master(0, 3)));
    // The set has five masters, at positions 0 to 4, so 7 names none of them.
    EXPECT_EQ(s->stgPointSets[0]->masters, QVector<int>({1, 2, 3, 4, 5}));

    // The dragged point takes the target's position: M0 leaves position 0, M1 to M3 move up by
    // one, and M0 goes in at position 3, now behind M3.
    drop(zlInitGapDragPayload(0, 0), centreOf(tree, master(0, 3)));
    EXPECT_EQ(masterNames(0), QStringList({"M1", "M2", "M3", "M0", "M4"}));
    // Only the order of the numbers changes. M0 is still point 1, now found at position 3.
    EXPECT_EQ(s->stgPointSets[0]->masters, QVector<int>({2, 3, 4, 1, 5}));
    EXPECT_EQ(masterNames(1), QStringList({"N0", "N1"}));

    // Other formats are not taken in.
    QMimeData text;
    text.setText("M0");
    // The data carries plain text only and not the tree's own format, so the drag has to be
    // refused on entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    (tree->*(&Access::dragEnterEvent))(&enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The clipboard is taken line by line, one line per master from the selected row down. A number
// sets the value, other text sets the name, and an empty line skips its point.
TEST_F(TreeWidgets, PasteSetsValuesAndNamesFromTheSelectedPointOn)
{
    struct Case {
        const char* name;
        QLocale locale;
        QString clipboard;
        // Position in set 0 of the row that receives the first line.
        int selected;
        QStringList names;  // column 0 of M0 ... M4 afterwards
        QStringList values; // column 1
        float value1;       // the stored value of M1
    };
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    // In the first case M1 gets 1.5, M2 becomes "abc" and keeps 0.5, the empty line passes over
    // M3, and M4 gets 2. In the second, 7 and 8 fill M3 and M4 and the 9 finds no point. 1e39
    // exceeds the largest float, about 3.4e38. In the German case the column shows the text as
    // pasted, "1,5", while the stored value is 1.5.
    const Case cases[] = {
        {"numbers, a name, an empty line",
         c,
         "1.5\nabc\n\n2",
         1,
         {"M0", "M1", "abc", "M3", "M4"},
         {"0.5", "1.5", "0.5", "0.5", "2"},
         1.5f},
        {"more lines than points",
         c,
         "7\n8\n9",
         3,
         {"M0", "M1", "M2", "M3", "M4"},
         {"0.5", "0.5", "0.5", "7", "8"},
         0.5f},
        {"a number beyond the float range is a name",
         c,
         "1e39",
         1,
         {"M0", "1e39", "M2", "M3", "M4"},
         {"0.5", "0.5", "0.5", "0.5", "0.5"},
         0.5f},
        {"German numbers, and C numbers after them",
         german,
         "1,5\n2.25",
         1,
         {"M0", "M1", "M2", "M3", "M4"},
         {"0.5", "1,5", "2.25", "0.5", "0.5"},
         1.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host.reset();
        window.reset();
        // The default locale is set while no window exists, so that the new window and its tree
        // are created under it.
        QLocale::setDefault(k.locale);
        openWithSets();
        // Leaves the chosen row as the only selected one, so the paste has a single starting
        // point.
        tree->clearSelection();
        master(0, k.selected)->setSelected(true);
        QApplication::clipboard()->setText(k.clipboard);
        QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
        QStringList names;
        QStringList values;
        for (int j = 0; j < 5; ++j) {
            names << master(0, j)->text(0);
            values << master(0, j)->text(1);
        }
        EXPECT_EQ(names, k.names);
        EXPECT_EQ(values, k.values);
        // Exact comparison is fine here: 0.5 and 1.5 have exact float representations.
        EXPECT_EQ(s->stgPointSets[0]->masterPoint(1).value, k.value1);
        EXPECT_EQ(s->stgPointSets[0]->masterPoint(1).name, k.names.at(1));
        // The default locale is shared by the whole process, so it is put back before the next
        // case and the tests that follow.
        QLocale::setDefault(c);
    }
}

TEST_F(TreeWidgets, KeysOtherThanPasteDoNothing)
{
    openWithSets();
    tree->setCurrentItem(master(0, 1));
    // Were one of the keys to paste, the current row's value would turn from 0.5 into 9. The plain
    // V below is the paste key without Ctrl.
    QApplication::clipboard()->setText("9");
    for (const int key :
         {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Left), int(Qt::Key_V), int(Qt::Key_F2)})
        QTest::keyClick(tree, Qt::Key(key));
    EXPECT_EQ(tree->currentItem(), master(0, 1));
    EXPECT_EQ(master(0, 1)->text(1), QString("0.5"));
}

// Fixture for the stage tree, where top-level row i stands for stage i. The project is opened in
// SetUp(), so the tests can use the tree at once.
class StageMenu : public zlWorkspaceTest
{
  protected:
    void SetUp() override
    {
        open(zlExampleOptions());
        tree = work->m_treeOperation;
        tree->expandAll();
        showTree(tree);
    }

    zlWinTreeOperation* tree = nullptr;
};

TEST_F(StageMenu, CopyRenameAndDeleteThroughTheMenu)
{
    // A detail row opens no menu.
    EXPECT_EQ(rightPress(tree, tree->topLevelItem(0)->child(0), ""), QStringList());

    // rightPress() triggers the named entry and returns the texts of the menu's entries, so one
    // call checks both the menu and its effect.
    EXPECT_EQ(rightPress(tree, tree->topLevelItem(0), "Copy"), QStringList({"Copy", "Rename", "Delete"}));
    ASSERT_EQ(s->stages.size(), 2);
    EXPECT_EQ(s->stages.at(1)->name, s->stages.at(0)->name + " (copy)");
    EXPECT_EQ(s->stages.at(1)->termCount(), 5);
    // Copying adds a stage but does not switch to it.
    EXPECT_EQ(s->currentStage, 0);
    ASSERT_EQ(tree->topLevelItemCount(), 2);

    {
        // The driver is prepared before the menu entry is triggered, because the modal dialog
        // holds up that call until it is closed; the step runs while it is open.
        zlModalDriver driver;
        driver.then([](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QString("Rename stage"));
            // The whole label and both buttons are shown.
            auto* label = w->findChild<QLabel*>("label_5");
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), QString("New stage name"));
            // A label narrower than its size hint would cut off its text.
            EXPECT_GE(label->width(), label->sizeHint().width());
            auto* buttons = w->findChild<QDialogButtonBox*>();
            EXPECT_TRUE(buttons);
            for (QDialogButtonBox::StandardButton b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
                // A missing button box or button is reported without leaving the step, so the
                // Return further down is still sent and closes the dialog.
                QPushButton* button = buttons ? buttons->button(b) : nullptr;
                EXPECT_TRUE(button);
                if (!button)
                    continue;
                EXPECT_TRUE(button->isVisible());
                EXPECT_GE(button->width(), button->minimumSizeHint().width());
                // A button's geometry is relative to its button box; adding the box's position
                // gives dialog coordinates.
                EXPECT_TRUE(w->rect().contains(button->geometry().translated(buttons->pos())));
            }
            auto* edit = w->findChild<QLineEdit*>("m_name");
            ASSERT_TRUE(edit);
            // The field starts empty, so the keys typed next make up the whole name and are not
            // appended to an old one.
            EXPECT_TRUE(edit->text().isEmpty());
            QTest::keyClicks(edit, "Second");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        rightPress(tree, tree->topLevelItem(1), "Rename");
    }
    EXPECT_EQ(s->stages.at(1)->name, QString("Second"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QString("Second"));

    // The answer must be queued before the menu entry asks its question. The first Delete is
    // refused and must leave both stages in place.
    host->answers.enqueue(false);
    rightPress(tree, tree->topLevelItem(0), "Delete");
    EXPECT_EQ(s->stages.size(), 2);
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions.at(0).title, QString("Stage deletion"));
    EXPECT_EQ(host->questions.at(0).text, QString("\n Are you sure you want to delete the stage?\n"));

    // Deleting the current stage makes the first remaining one current; the trees follow.
    host->answers.enqueue(true);
    rightPress(tree, tree->topLevelItem(0), "Delete");
    ASSERT_EQ(s->stages.size(), 1);
    EXPECT_EQ(s->stages.at(0)->name, QString("Second"));
    // The index is still 0 but now means another stage: "Second" moved from position 1 to 0 when
    // the first was removed.
    EXPECT_EQ(s->currentStage, 0);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString("Second"));
    EXPECT_EQ(work->m_treeFFE->topLevelItemCount(), 3); // the copy's five fasteners in one group
}

// The rename dialog renames on Return or OK with a name only: a focus loss, Escape, Cancel or an
// empty name leave the stage's name; a focus loss keeps the dialog open.
TEST_F(StageMenu, RenameOnReturnOrOkOnly)
{
    enum End { FOCUS_LOSS_THEN_ESCAPE, ESCAPE, RETURN, OK, CANCEL };
    // One way of leaving the dialog: what is typed, how it ends, and the stage name expected
    // afterwards. "Kept" is the name set before each case, so it stands for no rename.
    struct Case {
        const char* what;
        QString typed;
        End end;
        QString name;
    } const cases[] = {
        {"focus loss, then Escape", "Away", FOCUS_LOSS_THEN_ESCAPE, "Kept"},
        {"Escape", "Gone", ESCAPE, "Kept"},
        {"empty name", "", RETURN, "Kept"},
        {"blank name", "  ", RETURN, "Kept"},
        {"a name", "Second", RETURN, "Second"},
        {"a name, then OK", "Third", OK, "Third"},
        {"a name, then Cancel", "Fourth", CANCEL, "Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->stages.at(0)->name = "Kept";
        // The name was written straight into the stage, so the tree is rebuilt to show it. This
        // also undoes the rename of the case before, as the window is shared by all cases.
        work->buildStageTree();
        bool stillOpen = false;
        zlModalDriver driver;
        // Capturing by reference works because the step runs inside the rightPress() call below,
        // while both variables still exist.
        driver.then([&c, &stillOpen](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>("m_name");
            ASSERT_TRUE(edit);
            QTest::keyClicks(edit, c.typed);
            if (c.end == FOCUS_LOSS_THEN_ESCAPE) {
                // A line edit also reports its editing as finished when it loses focus, so a
                // rename tied to that signal would happen here. The event is sent directly, so no
                // real change of the active window is needed.
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(edit, &out);
                // Read before Escape is sent, since that closes the dialog.
                stillOpen = w->isVisible();
            }
            if (c.end == OK || c.end == CANCEL) {
                auto* buttons = w->findChild<QDialogButtonBox*>();
                EXPECT_TRUE(buttons);
                if (buttons)
                    QTest::mouseClick(
                        buttons->button(c.end == OK ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                        Qt::LeftButton);
            } else {
                QTest::keyClick(edit, c.end == RETURN ? Qt::Key_Return : Qt::Key_Escape);
            }
            // Whatever the end, the dialog is closed.
            if (w->isVisible())
                QTest::keyClick(w, Qt::Key_Escape);
        });
        rightPress(tree, tree->topLevelItem(0), "Rename");
        EXPECT_EQ(s->stages.at(0)->name, c.name);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), c.name);
        // The flag is set for this ending only; in the other cases it stays false and says
        // nothing.
        if (c.end == FOCUS_LOSS_THEN_ESCAPE) {
            EXPECT_TRUE(stillOpen);
        }
    }
}

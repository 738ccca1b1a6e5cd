// The default-fastener dialog and the fastening picker on the example project open in the
// window: what the picker lists and refuses, where it starts, and how picks reach the table and
// the holes.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/default_fasteners_dialog.h"
#include "dialogs/fixture_select_dialog.h"
#include "examples/example_project.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "modal_count.h"
#include "modal_driver.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QErrorMessage>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace
{

// Opens the generated example, whose library holds a single fastener, and lets tests add entries
// behind it. Row and index numbers in the tests count from that first entry.
class FastenerPickers : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
        s = window->scene();
        ASSERT_TRUE(s);
        // The tests rely on "ExampleFastener" being entry 0, so a changed example stops them here
        // instead of shifting their expected indices.
        ASSERT_EQ(s->fastenerLibrary.entries.size(), 1);
        ASSERT_EQ(s->fastenerLibrary.entry(0)->name, QStringLiteral("ExampleFastener"));
        // lastChoice is static and outlives the dialogs, so a choice from an earlier test would
        // move the starting row of the first picker here.
        zlWinDialogFixtureSelect::lastChoice.clear();
    }
    void TearDown() override
    {
        zlWinDialogFixtureSelect::lastChoice.clear();
        zlWindowTest::TearDown();
    }

    // New entries go to the end of the library, so the order of calls fixes their index. The
    // returned entry lets a test set further fields.
    zlFixtureTerm* addEntry(int type, const QString& name, float diameter)
    {
        zlFixtureTerm* t = s->fastenerLibrary.addNew(type);
        t->name = name;
        t->diameter = diameter;
        return t;
    }

    // Lists the default names as the holes hold them, which can differ from the names in the
    // default table until that table is applied.
    QStringList holeDefaultNames() const
    {
        QStringList names;
        for (const zlHoleTerm* h : s->holes)
            names << h->defaultFastenerName();
        return names;
    }

    // Obtained from the window in SetUp and not owned by the fixture.
    zlNetScene* s = nullptr;
};

// Reads the refusal from the text field inside the error box. A hidden box gives an empty string,
// so text is reported only while the user could see it.
QString errorText(const zlWinDialogFixtureSelect& picker)
{
    const auto* text = picker.errorBox->findChild<QTextEdit*>();
    return picker.errorBox->isVisible() && text ? text->toPlainText() : QString();
}

// Makes the item current (a top-level item, or its child row when child is 0 or more) and
// presses "Select"; a picker that stays open is closed with Escape after the message is read.
void pick(zlWinDialogFixtureSelect& picker, int top, int child, QString& message)
{
    // Qt returns null for a row outside the tree, as with an empty list; then no item is made
    // current and "Select" acts on whatever the picker has.
    QTreeWidgetItem* item = picker.m_treeElements->topLevelItem(top);
    if (item && child >= 0)
        item = item->child(child);
    if (item)
        picker.m_treeElements->setCurrentItem(item);
    QTest::mouseClick(picker.m_buttonSelect, Qt::LeftButton);
    // An accepted pick has closed the dialog by now, so message keeps the caller's value. A picker
    // still visible has refused the pick, and Escape ends it with result 0.
    if (picker.isVisible()) {
        message = errorText(picker);
        QTest::keyClick(&picker, Qt::Key_Escape);
    }
}

TEST_F(FastenerPickers, PickerListsChecksAndChooses)
{
    // Length and force are set so that the value rows checked at the end have known texts.
    zlFixtureTerm* wide = addEntry(zlTermFastener, "F48", 4.8f);
    wide->length = 12.5f;
    wide->forceZ = 300.0f;
    addEntry(zlTermFastener, "F4801", 4.801f);
    addEntry(zlTermRivet, "R5", 5.0f);
    addEntry(zlTermDrill, "D9", 9.0f);
    const float noHole = zlWinDialogFixtureSelect::noHole;
    const QString refused = QStringLiteral("Inner Diameter should be less then Hole Size. ");

    // A result of 1 is an accepted pick, 0 a refused one closed by Escape, and -1 "Select" with
    // nothing listed. chosenIndex counts in the whole library and not in the list: "D9" is row 0
    // among the drills but entry 4.
    struct Case {
        const char* what;
        float hole;
        int type;
        int top, child; // item made current; -1 none
        int result, chosenIndex;
        const char* chosenName;
        QString message;
        bool sizeShown;
    } cases[] = {
        {"equal diameter accepted", 4.8f, zlTermFastener, 1, -1, 1, 1, "F48", "", true},
        {"0.001 mm wider refused", 4.8f, zlTermFastener, 2, -1, 0, -1, "", refused + "4.801 > 4.8", true},
        {"a value row chooses its element", 4.8f, zlTermFastener, 1, 0, 1, 1, "F48", "", true},
        {"narrower accepted", 4.8f, zlTermFastener, 0, -1, 1, 0, "ExampleFastener", "", true},
        {"rivet wider than the hole", 4.8f, zlTermRivet, 0, -1, 0, -1, "", refused + "5 > 4.8", true},
        {"clamps: size hidden, nothing listed", 4.8f, zlTermClamp, 0, -1, -1, -1, "", "", false},
        {"drills: size hidden, still refused", 4.8f, zlTermDrill, 0, -1, 0, -1, "", refused + "9 > 4.8",
         false},
        {"no hole: size hidden, never refused", noHole, zlTermFastener, 2, -1, 1, 2, "F4801", "", false},
        {"no hole, drill", noHole, zlTermDrill, 0, -1, 1, 4, "D9", "", false},
    };
    for (const Case& c : cases) {
        // Accepted picks are remembered per type, so the store is emptied to start each case
        // alike.
        zlWinDialogFixtureSelect::lastChoice.clear();
        zlWinDialogFixtureSelect picker(c.hole, &s->fastenerLibrary, c.type, window.get());
        // isHidden is asked because the picker is not shown yet: isVisible would be false for its
        // children whatever the type.
        EXPECT_EQ(!picker.m_lineHoleSize->isHidden(), c.sizeShown) << c.what;
        EXPECT_EQ(!picker.m_labelHoleSize->isHidden(), c.sizeShown) << c.what;
        QString message;
        zlModalDriver driver;
        // Queued before exec, which blocks until the step has made its pick and the picker has
        // closed.
        driver.then([&](QWidget*) { pick(picker, c.top, c.child, message); });
        EXPECT_EQ(picker.exec(), c.result) << c.what;
        EXPECT_EQ(picker.chosenIndex, c.chosenIndex) << c.what;
        EXPECT_EQ(picker.chosenName, QString(c.chosenName)) << c.what;
        // For the 4.8 mm hole, 4.8 passes with an empty message, while 4.801 gives the refusal
        // followed by "4.801 > 4.8".
        EXPECT_EQ(message, c.message) << c.what;
    }

    // the fasteners of the library in library order, each with its three value rows
    zlWinDialogFixtureSelect picker(4.8f, &s->fastenerLibrary, zlTermFastener, window.get());
    // This picker is never run: title, hole size and rows are already in place after construction.
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select fastening element"));
    EXPECT_EQ(picker.m_lineHoleSize->text(), QStringLiteral("4.800"));
    EXPECT_EQ(picker.m_treeElements->headerItem()->text(0), QStringLiteral("Fastening"));
    EXPECT_EQ(picker.m_treeElements->headerItem()->text(1), QStringLiteral("Value"));
    QStringList rows;
    for (int i = 0; i < picker.m_treeElements->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = picker.m_treeElements->topLevelItem(i);
        rows << top->text(0);
        for (int k = 0; k < top->childCount(); ++k)
            rows << "  " + top->child(k)->text(0) + " | " + top->child(k)->text(1);
    }
    // Three fasteners with one name row and three value rows make 12; the rivet and the drill are
    // left out.
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.mid(0, 1), QStringList{"ExampleFastener"});
    // Rows 0 to 3 belong to "ExampleFastener", so "F48" fills rows 4 to 7. Shorter numbers are
    // padded to six characters, hence the extra space before 4.800.
    EXPECT_EQ(rows.mid(4, 4), (QStringList{"F48", "  Diameter, mm |  4.800", "  Length, mm | 12.500",
                                           "  Force, kg | 300.000"}));
    EXPECT_EQ(rows.at(8), QStringLiteral("F4801"));
    EXPECT_FALSE(picker.m_treeElements->topLevelItem(0)->icon(0).isNull());
}

// Makes a choice in one picker and checks where later ones start, then writes stored positions
// directly to try the limits.
TEST_F(FastenerPickers, PickerStartsOnTheLastChoiceOfItsType)
{
    addEntry(zlTermFastener, "F2", 3.0f);
    addEntry(zlTermFastener, "F3", 3.0f);
    addEntry(zlTermRivet, "R1", 3.0f);
    // library: ExampleFastener, F2, F3 (fasteners 0..2), R1; 4 entries of all types
    {
        zlWinDialogFixtureSelect first(4.0f, &s->fastenerLibrary, zlTermFastener, window.get());
        EXPECT_EQ(first.m_treeElements->currentItem(), first.m_treeElements->topLevelItem(0));
        QString message;
        zlModalDriver driver;
        // Picks a value row of "F3"; what is remembered is its element, row 2, as the next
        // fastener picker shows.
        driver.then([&](QWidget*) { pick(first, 2, 1, message); });
        ASSERT_EQ(first.exec(), 1);
        EXPECT_EQ(first.chosenName, QStringLiteral("F3"));
    }
    zlWinDialogFixtureSelect second(4.0f, &s->fastenerLibrary, zlTermFastener, window.get());
    EXPECT_EQ(second.m_treeElements->currentItem(), second.m_treeElements->topLevelItem(2));
    zlWinDialogFixtureSelect rivets(4.0f, &s->fastenerLibrary, zlTermRivet, window.get());
    // The rivet picker is not affected by the fastener choice, because positions are stored by
    // type.
    EXPECT_EQ(rivets.m_treeElements->currentItem(), rivets.m_treeElements->topLevelItem(0));

    // a stored position at or past the library's size starts at 0; one the tree lacks, nowhere
    struct Case {
        // The limit is the library's 4 entries, not the 3 fasteners listed. So 4 and 9 fall back
        // to row 0, 3 passes the limit but has no row and leaves nothing current, and 1 is used as
        // it is.
        int stored;
        int current;
    } cases[] = {{4, 0}, {9, 0}, {3, -1}, {1, 1}};
    for (const Case& c : cases) {
        zlWinDialogFixtureSelect::lastChoice[zlTermFastener] = c.stored;
        zlWinDialogFixtureSelect p(4.0f, &s->fastenerLibrary, zlTermFastener, window.get());
        EXPECT_EQ(p.m_treeElements->currentItem(),
                  c.current < 0 ? nullptr : p.m_treeElements->topLevelItem(c.current))
            << c.stored;
    }
}

TEST_F(FastenerPickers, DefaultFastenerTablePicksAndFinish)
{
    // Exactly as wide as the 3.2 mm holes, which the picker still accepts.
    addEntry(zlTermFastener, "F32", 3.2f);
    const int holeCount = s->holes.size();
    // One table row covers the holes of the example, so a single pick decides the default of them
    // all.
    ASSERT_EQ(s->defaultFasteners.size(), 1);
    const QStringList before = QVector<QString>(holeCount, QStringLiteral("ExampleFastener")).toList();
    ASSERT_EQ(holeDefaultNames(), before);

    // a pick, then Finish or the title-bar close
    struct Case {
        // Both endings follow the same pick; only Finish is expected to carry it to the holes.
        const char* what;
        bool finish;
        QString holesAfter;
    } ends[] = {{"Finish", true, "F32"}, {"title-bar close", false, "ExampleFastener"}};
    for (const Case& c : ends) {
        // The previous run leaves "F32" in the table, and after Finish in the holes too. Both are
        // put back, so each ending starts from the same state.
        s->defaultFasteners[0].fastenerName = QStringLiteral("ExampleFastener");
        s->applyDefaultFasteners();
        zlWinDialogDefaultFasteners d(window.get());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Default fasterens"));
        ASSERT_EQ(d.m_table->rowCount(), 1);
        EXPECT_EQ(d.m_table->item(0, 0)->text(), QStringLiteral("Hole diameter 3.2 mm"));
        EXPECT_EQ(d.m_table->item(0, 1)->text(), QStringLiteral("ExampleFastener"));
        EXPECT_FALSE(d.m_table->item(0, 1)->icon().isNull());
        EXPECT_EQ(d.m_table->horizontalHeaderItem(1)->text(), QStringLiteral("Default fastener"));

        QString message;
        zlModalDriver driver;
        // The steps follow the nested dialogs: the first acts in the table dialog and opens the
        // picker, the second answers the picker, and the third finds the table dialog again and
        // ends it.
        driver
            .then([&](QWidget*) {
                // double clicks before any click and on the diameter column open nothing
                EXPECT_EQ(zlModalsDuring([&] { d.onCellDoubleClicked(0, 1); }), 0) << c.what;
                // A double click acts on the cell clicked before it, so the click comes first; on
                // the diameter column even that opens nothing.
                d.onCellClicked(0, 0);
                EXPECT_EQ(zlModalsDuring([&] { d.onCellDoubleClicked(0, 0); }), 0) << c.what;
                d.onCellClicked(0, 1);
                d.onCellDoubleClicked(0, 1);
            })
            .then([&](QWidget* w) {
                auto* picker = qobject_cast<zlWinDialogFixtureSelect*>(w);
                // In a lambda, ASSERT returns from the lambda only, so the test itself goes on to
                // the checks after exec.
                ASSERT_TRUE(picker);
                EXPECT_EQ(picker->m_lineHoleSize->text(), QStringLiteral("3.200"));
                // Row 1 is "F32", behind "ExampleFastener" in row 0.
                pick(*picker, 1, -1, message);
            })
            .then([&](QWidget*) {
                // the table shows the new name at once, the holes keep theirs
                EXPECT_EQ(d.m_table->item(0, 1)->text(), QStringLiteral("F32")) << c.what;
                EXPECT_EQ(s->defaultFasteners.at(0).fastenerName, QStringLiteral("F32")) << c.what;
                EXPECT_EQ(holeDefaultNames(), before) << c.what;
                if (c.finish)
                    QTest::mouseClick(d.m_btnFinish, Qt::LeftButton);
                else
                    QTest::keyClick(&d, Qt::Key_Escape);
            });
        // The result is 0 for both endings, so it cannot tell them apart; the names in the holes
        // do.
        EXPECT_EQ(d.exec(), 0) << c.what;
        EXPECT_EQ(driver.pending(), 0) << c.what;
        // The pick stays in the table after either ending, even where the holes were not changed.
        EXPECT_EQ(s->defaultFasteners.at(0).fastenerName, QStringLiteral("F32")) << c.what;
        EXPECT_EQ(s->defaultFasteners.at(0).holeIndices.size(), holeCount) << c.what;
        EXPECT_EQ(holeDefaultNames(), QVector<QString>(holeCount, c.holesAfter).toList()) << c.what;
    }
}

TEST_F(FastenerPickers, SelectWithNothingToChooseKeepsTheName)
{
    // a library without fasteners: the picker lists nothing and "Select" ends it with -1
    s->fastenerLibrary.removeAt(0);
    // The rivet keeps the library from being empty, so the empty list comes from the filter by
    // type.
    addEntry(zlTermRivet, "R1", 3.0f);
    zlWinDialogDefaultFasteners d(window.get());
    // The cell is blank because the library no longer has the named fastener, though the table
    // entry still holds that name, as the last check shows.
    EXPECT_EQ(d.m_table->item(0, 1)->text(), QString());
    d.onCellClicked(0, 1);
    // No picker result used here is 99, so the value would reveal a picker that never finished.
    int pickerResult = 99;
    zlModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* picker = qobject_cast<zlWinDialogFixtureSelect*>(w);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->m_treeElements->topLevelItemCount(), 0);
        // The picker is run inside the table dialog, out of the test's reach, so its result is
        // caught from the finished signal. The connection has to be made before the click that
        // ends it.
        QObject::connect(picker, &QDialog::finished, [&](int r) { pickerResult = r; });
        QTest::mouseClick(picker->m_buttonSelect, Qt::LeftButton);
    });
    // The slot is called without running the table dialog itself, and it returns once the step has
    // closed the picker.
    d.onCellDoubleClicked(0, 1);
    EXPECT_EQ(pickerResult, -1);
    EXPECT_EQ(s->defaultFasteners.at(0).fastenerName, QStringLiteral("ExampleFastener"));
}

} // namespace

// The fastening library editor on a library of fastener A, rivet B, fastener C and drill D, with
// installed terms in two stages: real clicks and keyboard edits on the shown dialog, then the
// library's order, values, revert copies, selection and flags and the installed terms compared
// with values worked out by hand.
#include "workspace_fixture.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "dialogs/color_button.h"
#include "dialogs/library_editor.h"
#include "mainwindow/tool_bar.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include <cmath>
#include <map>

namespace
{

// Six significant digits, the default of QString::number, hide the tail of the float: 3.2f reads
// 3.2 although its double value differs from that slightly.
QString num(float v)
{
    return QString::number(double(v));
}

// "name diameter length force (x,y,z) argb", a drill's list of forces appended in brackets.
QString summary(const zlFixtureTerm* t)
{
    // The one call with eight arguments fills the markers in a single pass, so a percent sign in a
    // name cannot be taken for a later marker.
    QString text = QStringLiteral("%1 %2 %3 %4 (%5,%6,%7) %8")
                       .arg(t->name, num(t->diameter), num(t->length), num(t->forceN), num(t->forceX),
                            num(t->forceY), num(t->forceZ), QString::number(t->color, 16));
    // The cast gives null for a fastener or a rivet. A drill with an empty list gets no brackets
    // either, as the installed drill in the expected texts shows.
    if (const auto* drill = dynamic_cast<const zlDrillTerm*>(t); drill && !drill->normalForces.isEmpty()) {
        QStringList forces;
        for (float f : drill->normalForces)
            forces << num(f);
        text += QStringLiteral(" [") + forces.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

// The caller owns the returned term and passes it on to the library or to a stage. The normal has
// to have length 1, or the force vector would not match the force.
zlFixtureTerm* makeTerm(int type, const QString& name, float diameter, float length, float force,
                        zlV3d normal, uint32_t colour)
{
    auto* t = dynamic_cast<zlFixtureTerm*>(zlCreateTerm(type));
    t->name = name;
    t->diameter = diameter;
    t->length = length;
    t->forceN = force;
    t->normal = normal;
    t->forceX = force * normal.x;
    t->forceY = force * normal.y;
    t->forceZ = force * normal.z;
    t->color = colour;
    return t;
}

// A mouse click on the row's name cell.
void clickRow(zlLibraryTable* table, int row)
{
    // The rectangle is given in viewport coordinates, so the click has to go to the viewport and
    // not to the table around it.
    const QRect rect = table->visualItemRect(table->item(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Moves the current cell by the keyboard, opens its editor with F2, types the text, Return.
void typeInto(zlLibraryTable* table, int row, int column, const QString& text)
{
    // The target has to lie inside the table: each loop ends only when its key has brought the
    // current cell to the wanted row or column.
    table->setFocus();
    while (table->currentRow() < row)
        QTest::keyClick(table, Qt::Key_Down);
    while (table->currentRow() > row)
        QTest::keyClick(table, Qt::Key_Up);
    while (table->currentColumn() < column)
        QTest::keyClick(table, Qt::Key_Right);
    while (table->currentColumn() > column)
        QTest::keyClick(table, Qt::Key_Left);
    // A failed ASSERT leaves this helper only; the test that called it goes on with its next line.
    ASSERT_EQ(table->currentRow(), row);
    ASSERT_EQ(table->currentColumn(), column);
    QTest::keyClick(table, Qt::Key_F2);
    // A closed editor is hidden and deleted later: the open one is the shown one.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_TRUE(editor);
    // The editor opens with the old text, which the typed text has to replace rather than extend.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text to the cell through a queued call.
    QApplication::processEvents();
}

// Indexed by a term's type number: R for the rivet at 0, F for the fastener at 1 and D for the
// drill at 4. The question marks fill 2 and 3, which these tests do not install.
const char* const kLetters = "RF??D";

// Per stage, its terms as "letter summary", joined by " | "; stages by " || ".
QString installed(const zlNetScene& s)
{
    // Stages and terms are listed in scene order, so a changed order shows as well as a changed
    // value. The terms have to be fixtures, since summary() reads the result of the cast directly.
    QStringList stages;
    for (const zlStage* stage : s.stages) {
        QStringList terms;
        for (const zlThroughConnectionTerm* t : stage->terms())
            terms << QString(QLatin1Char(kLetters[t->type])) + QLatin1Char(' ') +
                         summary(dynamic_cast<const zlFixtureTerm*>(t));
        stages << terms.join(QStringLiteral(" | "));
    }
    return stages.join(QStringLiteral(" || "));
}

// Written by hand and compared with the scene at the end of fill(), so a change to the terms
// installed there has to be made here too.
const char* const kInstalledBefore = "F A 1 10 0 (0,0,0) ff111111 | R A 1 10 0 (0,0,0) ff111111 | "
                                     "F Other 1 10 0 (0,0,0) ff111111 || "
                                     "F A 1 10 0 (0,0,0) ff111111 | D A 1 10 0 (0,0,0) ff111111";

// One case is a click, a cell edit, a colour choice and a button, done in that order, each of them
// optional. The fields after button describe the state once all of this is done.
struct LibraryCase {
    const char* what;
    int tab;      // 0 fastener, 1 rivet, 2 drill
    int clickRow; // a mouse click on the row's name; -1 none
    int editRow;  // a keyboard edit of the cell; -1 none
    int editColumn;
    const char* text;
    int colourRow; // the row's colour button, answered with colour; -1 none
    const char* colour;
    const char* button; // "New", "Delete", "Up", "Down", "Apply", "Close", "Escape" or ""
    // Expected:
    const char* order;    // entry names in library order
    const char* changed;  // summaries of the entries whose values changed
    // An entry that was not edited shares its pointer with the copy at the same position and is
    // left out. The text is therefore empty when there is nothing to revert.
    const char* copies;   // "position:summary" of every revert copy that is not the entry itself
    const char* selected; // selected fastener, rivet, drill ("-" none)
    // modified is compared with the library's own modified flag, and pending with its changed
    // flag. New and Delete raise only the first, an edit raises both and a move raises neither.
    // Apply leaves both down; Close leaves both up after an edit, even though the values went
    // back.
    bool modified;
    bool pending;
    const char* installed; // "" when as before
    // Counts rebuilds of the fastener tree. A move that was possible, New and Delete cost one
    // each, while an edit costs none until Apply or Close.
    int rebuilds;
    bool upEnabled;
    bool downEnabled;
};

const char* const kA = "A 3.2 20 1000 (0,0,1000) ff102030";
const char* const kC = "C 4.8 25 120.456 (72.27,0,96.36) ff708090";
const char* const kD = "D 5 30 2.125 (0,0,2.125) ffa0b0c0 [2.125,3]";

// Rows count within a tab, while positions in order and copies count the whole library: C is row 1
// of the fastener tab but entry 2. A move swaps an entry with its neighbour of the same type, so
// Up on C turns A,B,C,D into C,B,A,D and the rivet keeps its place. A typed force is spread along
// the entry's own direction: 500 on C gives 500 x 0.6 = 300 and 500 x 0.8 = 400. Names that end in
// "refused" also switch on the warning check in the test.
const LibraryCase kCases[] = {
    {"C moved up past the rivet", 0, 1, -1, 0, "", -1, "", "Up", "C,B,A,D", "", "", "C,B,D", false, false, "",
     1, false, true},
    {"a revert copy moves with its entry", 0, 1, 1, 2, "26", -1, "", "Up", "C,B,A,D",
     "C 4.8 26 120.456 (72.27,0,96.36) ff708090", "0:C 4.8 25 120.456 (72.27,0,96.36) ff708090", "C,B,D",
     true, true, "", 1, false, true},
    {"Up on the first does nothing", 0, 0, -1, 0, "", -1, "", "Up", "A,B,C,D", "", "", "A,B,D", false, false,
     "", 0, false, true},
    {"Down on the last does nothing", 0, 1, -1, 0, "", -1, "", "Down", "A,B,C,D", "", "", "C,B,D", false,
     false, "", 0, true, false},
    {"A moved down stays selected", 0, 0, -1, 0, "", -1, "", "Down", "C,B,A,D", "", "", "A,B,D", false, false,
     "", 1, true, false},
    {"a single rivet moves neither way", 1, 0, -1, 0, "", -1, "", "", "A,B,C,D", "", "", "A,B,D", false,
     false, "", 0, false, false},
    {"Delete the rivet", 1, 0, -1, 0, "", -1, "", "Delete", "A,C,D", "", "", "A,-,D", true, false, "", 1,
     false, false},
    {"Delete A selects C", 0, 0, -1, 0, "", -1, "", "Delete", "B,C,D", "", "", "C,B,D", true, false, "", 1,
     false, false},
    {"Delete an edited entry", 0, 1, 1, 1, "6", -1, "", "Delete", "A,B,D", "", "", "-,B,D", true, true, "", 1,
     false, false},
    {"New appends a fastener", 0, -1, -1, 0, "", -1, "", "New", "A,B,C,D,NONAME", "", "", "A,B,D", true,
     false, "", 1, false, true},
    {"a diameter abc is refused", 0, 0, 0, 1, "abc", -1, "", "", "A,B,C,D", "", "", "A,B,D", false, false, "",
     0, false, true},
    {"a length inf is refused", 0, 0, 0, 2, "inf", -1, "", "", "A,B,C,D", "", "", "A,B,D", false, false, "",
     0, false, true},
    {"a negative diameter is refused", 0, 0, 0, 1, "-1", -1, "", "", "A,B,C,D", "", "", "A,B,D", false, false,
     "", 0, false, true},
    {"force along the direction", 0, 1, 1, 3, "500", -1, "", "", "A,B,C,D",
     "C 4.8 25 500 (300,0,400) ff708090", "2:C 4.8 25 120.456 (72.27,0,96.36) ff708090", "C,B,D", true, true,
     "", 0, true, false},
    {"a drill's first force follows", 2, 0, 0, 3, "9", -1, "", "", "A,B,C,D",
     "D 5 30 9 (0,0,9) ffa0b0c0 [9,3]", "3:D 5 30 2.125 (0,0,2.125) ffa0b0c0 [2.125,3]", "A,B,D", true, true,
     "", 0, false, false},
    {"the edited row, not the clicked one", 0, 0, 1, 1, "7", -1, "", "", "A,B,C,D",
     "C 7 25 120.456 (72.27,0,96.36) ff708090", "2:C 4.8 25 120.456 (72.27,0,96.36) ff708090", "C,B,D", true,
     true, "", 0, true, false},
    {"Apply a diameter", 0, 0, 0, 1, "4.5", -1, "", "Apply", "A,B,C,D", "A 4.5 20 1000 (0,0,1000) ff102030",
     "", "A,B,D", false, false,
     "F A 4.5 10 1000 (0,0,1000) ff102030 | R A 1 10 0 (0,0,0) ff111111 | F Other 1 10 0 (0,0,0) ff111111 || "
     "F A 4.5 10 1000 (0,600,800) ff102030 | D A 1 10 0 (0,0,0) ff111111",
     1, false, true},
    {"Apply a force", 0, 0, 0, 3, "500", -1, "", "Apply", "A,B,C,D", "A 3.2 20 500 (0,0,500) ff102030", "",
     "A,B,D", false, false,
     "F A 3.2 10 500 (0,0,500) ff102030 | R A 1 10 0 (0,0,0) ff111111 | F Other 1 10 0 (0,0,0) ff111111 || "
     "F A 3.2 10 500 (0,300,400) ff102030 | D A 1 10 0 (0,0,0) ff111111",
     1, false, true},
    {"Apply a colour", 0, -1, -1, 0, "", 0, "#010203", "Apply", "A,B,C,D",
     "A 3.2 20 1000 (0,0,1000) ff010203", "", "A,B,D", false, false,
     "F A 3.2 10 1000 (0,0,1000) ff010203 | R A 1 10 0 (0,0,0) ff111111 | F Other 1 10 0 (0,0,0) ff111111 || "
     "F A 3.2 10 1000 (0,600,800) ff010203 | D A 1 10 0 (0,0,0) ff111111",
     1, false, true},
    {"Apply without edits", 0, -1, -1, 0, "", -1, "", "Apply", "A,B,C,D", "", "", "A,B,D", false, false, "",
     0, false, true},
    {"Close restores the diameter", 0, 0, 0, 1, "4.5", -1, "", "Close", "A,B,C,D", "",
     "0:A 3.2 20 1000 (0,0,1000) ff102030", "A,B,D", true, true, "", 1, false, true},
    {"Close restores the force", 0, 0, 0, 3, "500", -1, "", "Close", "A,B,C,D", "",
     "0:A 3.2 20 1000 (0,0,1000) ff102030", "A,B,D", true, true, "", 1, false, true},
    {"Close restores the length", 0, 0, 0, 2, "33", -1, "", "Close", "A,B,C,D", "",
     "0:A 3.2 20 1000 (0,0,1000) ff102030", "A,B,D", true, true, "", 1, false, true},
    {"Close restores the colour", 0, -1, -1, 0, "", 1, "#010203", "Close", "A,B,C,D", "",
     "2:C 4.8 25 120.456 (72.27,0,96.36) ff708090", "C,B,D", true, true, "", 1, true, false},
    {"Close takes the name back too", 0, 0, 0, 0, "Z", -1, "", "Close", "A,B,C,D", "",
     "0:A 3.2 20 1000 (0,0,1000) ff102030", "A,B,D", true, true, "", 1, false, true},
    {"Close without edits", 0, -1, -1, 0, "", -1, "", "Close", "A,B,C,D", "", "", "A,B,D", false, false, "",
     0, false, true},
    {"Escape neither applies nor reverts", 0, 0, 0, 1, "4.5", -1, "", "Escape", "A,B,C,D",
     "A 4.5 20 1000 (0,0,1000) ff102030", "0:A 3.2 20 1000 (0,0,1000) ff102030", "A,B,D", true, true, "", 0,
     false, true},
};

} // namespace

// The shared start of the library tests. SetUp opens the example without installed fasteners, so
// that fill() alone decides what the library and the stages hold. The table test calls fill()
// again before each case, which wipes the edits of the case before. The scene stays the same
// throughout, so whatever a case depends on has to be reset there.
class LibraryEditor : public zlWorkspaceTest
{
  protected:
    void SetUp() override
    {
        zlExampleOptions options;
        options.installFasteners = false;
        open(options);
        fill();
    }

    // The library A, B, C, D as after loading and the installed terms of the two stages.
    void fill()
    {
        // Emptied first, because the table test fills the same library once per case.
        zlFastenerLibrary& lib = s->fastenerLibrary;
        lib.clear();
        lib.adoptEntry(std::unique_ptr<zlFixtureTerm>(
            makeTerm(zlTermFastener, "A", 3.2f, 20.0f, 1000.0f, {0, 0, 1}, 0xff102030u)));
        lib.adoptEntry(std::unique_ptr<zlFixtureTerm>(
            makeTerm(zlTermRivet, "B", 4.0f, 8.0f, 50.0f, {0, 0, 1}, 0xff405060u)));
        zlFixtureTerm* c = makeTerm(zlTermFastener, "C", 4.8f, 25.0f, 120.456f, {0.6f, 0, 0.8f}, 0xff708090u);
        // The exact vector would be 72.2736 and 96.3648. The rounded one makes a difference
        // visible: a force recomputed from the direction would read 72.2736, while a restored copy
        // reads 72.27.
        c->forceX = 72.27f;
        c->forceZ = 96.36f;
        lib.adoptEntry(std::unique_ptr<zlFixtureTerm>(c));
        auto* d = static_cast<zlDrillTerm*>(
            makeTerm(zlTermDrill, "D", 5.0f, 30.0f, 2.125f, {0, 0, 1}, 0xffa0b0c0u));
        // The first force equals the drill's own force, 2.125. The second differs, so that an edit
        // of the first can be seen to leave it alone.
        d->normalForces = {2.125f, 3.0f};
        lib.adoptEntry(std::unique_ptr<zlFixtureTerm>(d));
        // One selection per type, indexed by the type number. The positions follow the order of
        // adoption above: A, B, C, D.
        lib.selectedEntry[zlTermFastener] = lib.entries.at(0);
        lib.selectedEntry[zlTermRivet] = lib.entries.at(1);
        lib.selectedEntry[zlTermDrill] = lib.entries.at(3);
        // Cleared after the filling, so that the flags found later were raised by the actions of
        // the test.
        lib.modified = false;
        lib.changed = false;
        // The map is keyed by address, and the entries of the earlier fill are gone, so old keys
        // must not stay behind.
        initial.clear();
        for (const zlFixtureTerm* e : lib.entries)
            initial[e] = summary(e);

        // The second stage is added on the first call only; later calls find it and just replace
        // its terms.
        while (s->stages.size() < 2)
            s->addStage(QStringLiteral("second"));
        s->stages.at(0)->clearTerms();
        s->stages.at(1)->clearTerms();
        const zlV3d up{0, 0, 1};
        s->stages.at(0)->addTerm(makeTerm(zlTermFastener, "A", 1, 10, 0, up, 0xff111111u));
        // A rivet called A and a fastener called Other match the library's fastener in only one of
        // type and name, so Apply has to leave both alone.
        s->stages.at(0)->addTerm(makeTerm(zlTermRivet, "A", 1, 10, 0, up, 0xff111111u));
        s->stages.at(0)->addTerm(makeTerm(zlTermFastener, "Other", 1, 10, 0, up, 0xff111111u));
        // This fastener points along (0, 0.6, 0.8). When the library's 1000 is applied, it has to
        // become (0, 600, 800): size from the library, direction from the installed term.
        s->stages.at(1)->addTerm(makeTerm(zlTermFastener, "A", 1, 10, 0, {0, 0.6f, 0.8f}, 0xff111111u));
        s->stages.at(1)->addTerm(makeTerm(zlTermDrill, "A", 1, 10, 0, up, 0xff111111u));
        ASSERT_EQ(installed(*s), QLatin1String(kInstalledBefore));
        s->calculationNeeded = false;
        // Reset last, so that only what the dialog does afterwards is counted.
        host->treeRebuilds.clear();
    }

    // Shows the dialog with the tab current.
    void show(zlWinDialogLibrary& dialog, int tab)
    {
        // Clicks and keys need a dialog that is laid out and active. The events are processed at
        // the end, so that the tab switch has taken effect before the first click.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.m_tabWidget->setCurrentIndex(tab);
        QApplication::processEvents();
    }

    // Each entry's text as filled, used to find the entries whose values changed. An entry made by
    // New has no key here and is not counted as changed.
    std::map<const zlFixtureTerm*, QString> initial;
};

TEST_F(LibraryEditor, LayoutOfTheTabsAndTables)
{
    zlWinDialogLibrary dialog(window.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fastening library"));
    ASSERT_EQ(dialog.m_tabWidget->count(), 3);
    EXPECT_EQ(dialog.m_tabWidget->tabText(0), QStringLiteral("Fastener"));
    EXPECT_EQ(dialog.m_tabWidget->tabText(1), QStringLiteral("Rivet"));
    EXPECT_EQ(dialog.m_tabWidget->tabText(2), QStringLiteral("Drill"));
    EXPECT_EQ(dialog.m_tabWidget->widget(0), dialog.m_tableFastener);
    EXPECT_EQ(dialog.m_tabWidget->widget(1), dialog.m_tableRivet);
    EXPECT_EQ(dialog.m_tabWidget->widget(2), dialog.m_tableDrill);
    EXPECT_TRUE(dialog.m_buttonApply->isDefault());
    EXPECT_FALSE(dialog.m_buttonClose->autoDefault());

    // One expected table row. Numbers have two decimals and are padded on the left to six
    // characters: 3.20 gets two spaces, 20.00 one, and 1000.00 is longer already and gets none.
    struct Row {
        zlLibraryTable* table;
        int row;
        QStringList texts;
    };
    // Force 2.125 is a binary tie: rounded half away from zero it shows 2.13.
    const Row rows[] = {
        {dialog.m_tableFastener, 0, {"A", "  3.20", " 20.00", "1000.00"}},
        {dialog.m_tableFastener, 1, {"C", "  4.80", " 25.00", "120.46"}},
        {dialog.m_tableRivet, 0, {"B", "  4.00", "  8.00", " 50.00"}},
        {dialog.m_tableDrill, 0, {"D", "  5.00", " 30.00", "  2.13"}},
    };
    for (const Row& r : rows)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(r.table->item(r.row, c)->text(), r.texts.at(c)) << r.row << "," << c;
    // Only fasteners have the fifth column, the one with the colour buttons.
    EXPECT_EQ(dialog.m_tableFastener->columnCount(), 5);
    EXPECT_EQ(dialog.m_tableRivet->columnCount(), 4);
    EXPECT_EQ(dialog.m_tableDrill->columnCount(), 4);
    EXPECT_EQ(dialog.m_tableFastener->horizontalHeaderItem(4)->text(), QStringLiteral("Color"));
    EXPECT_EQ(dialog.m_tableRivet->horizontalHeaderItem(3)->text(), QStringLiteral("Force, kg"));
    EXPECT_EQ(dialog.m_tableFastener->rowCount(), 2);
    ASSERT_EQ(dialog.m_tableFastener->m_colorButtons.size(), 2);
    for (int r = 0; r < 2; ++r) {
        // A button knows its row by this index, so it has to agree with the row whose cell holds
        // the button.
        EXPECT_EQ(dialog.m_tableFastener->m_colorButtons.at(r)->m_index, r);
        EXPECT_EQ(dialog.m_tableFastener->cellWidget(r, 4), dialog.m_tableFastener->m_colorButtons.at(r));
    }
    // The middle pixel of the icon has to be the colour of C.
    EXPECT_EQ(dialog.m_tableFastener->m_colorButtons.at(1)->icon().pixmap(16, 16).toImage().pixel(8, 8),
              0xff708090u);
    // The library's selection is shown.
    EXPECT_TRUE(dialog.m_tableFastener->item(0, 0)->isSelected());
    EXPECT_FALSE(dialog.m_tableFastener->item(1, 0)->isSelected());
    EXPECT_EQ(dialog.m_tableFastener->m_selectedRow, 0);
    // Up and Down follow the shown tab's selection: A first of two fasteners, B the only rivet.
    const std::pair<int, std::pair<bool, bool>> tabs[] = {
        {0, {false, true}}, {1, {false, false}}, {0, {false, true}}};
    // The fastener tab comes up twice, so the buttons are also seen to change back after the rivet
    // tab has disabled both.
    for (const auto& [tab, enabled] : tabs) {
        dialog.m_tabWidget->setCurrentIndex(tab);
        EXPECT_EQ(dialog.m_buttonUp->isEnabled(), enabled.first) << tab;
        EXPECT_EQ(dialog.m_buttonDown->isEnabled(), enabled.second) << tab;
    }
}

TEST_F(LibraryEditor, TableOfActions)
{
    for (const LibraryCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // The library has to be refilled before the dialog is built, because the new dialog shows
        // what it finds there.
        fill();
        zlFastenerLibrary& lib = s->fastenerLibrary;
        auto dialog = std::make_unique<zlWinDialogLibrary>(window.get());
        show(*dialog, c.tab);
        // The table follows the tab set just before, so the rows of a case count within that type.
        zlLibraryTable* table = dialog->table(dialog->currentType());
        if (c.clickRow >= 0)
            clickRow(table, c.clickRow);
        // The messages pile up over the cases, so only the difference made by this edit is looked
        // at.
        const int messagesBefore = host->messages.size();
        if (c.editRow >= 0)
            typeInto(table, c.editRow, c.editColumn, QLatin1String(c.text));
        // A refused number is named in a warning and the cell shows the entry's value again.
        if (QString(c.what).endsWith("refused")) {
            EXPECT_EQ(host->messages.size(), messagesBefore + 1);
            EXPECT_TRUE(host->messages.last().text.startsWith(
                "\"" + table->horizontalHeaderItem(c.editColumn)->text() + "\": \"" + c.text + "\""));
            // The refused cases edit row 0, fastener A: column 1 goes back to its diameter 3.20
            // and column 2 to its length 20.00.
            EXPECT_EQ(table->item(c.editRow, c.editColumn)->text(), c.editColumn == 1 ? "  3.20" : " 20.00");
        } else {
            EXPECT_EQ(host->messages.size(), messagesBefore);
        }
        if (c.colourRow >= 0) {
            // Queued before the click, because the colour is asked for while the click is being
            // handled.
            host->colorAnswers.enqueue(QColor(QLatin1String(c.colour)));
            QColorButton* b = table->m_colorButtons.at(c.colourRow);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        const QString button = QLatin1String(c.button);
        // An empty name and "Escape" match no button and give null, so nothing is pressed here.
        QPushButton* pressed = button == "New"      ? dialog->m_buttonNew
                               : button == "Delete" ? dialog->m_buttonDelete
                               : button == "Up"     ? dialog->m_buttonUp
                               : button == "Down"   ? dialog->m_buttonDown
                               : button == "Apply"  ? dialog->m_buttonApply
                               : button == "Close"  ? dialog->m_buttonClose
                                                    : nullptr;
        // A disabled Up or Down is pressed through its slot: that must do nothing either.
        if (pressed == dialog->m_buttonUp && !pressed->isEnabled())
            dialog->onPressedUp();
        else if (pressed == dialog->m_buttonDown && !pressed->isEnabled())
            dialog->onPressedDown();
        else if (pressed) {
            // The installed A's have values of their own: Apply asks before it overwrites them.
            host->answers.enqueue(true);
            QTest::mouseClick(pressed, Qt::LeftButton);
            // Most cases ask nothing, and an answer left in the queue would reply to a question of
            // a later case.
            host->answers.clear();
        }
        if (button == "Escape")
            QTest::keyClick(dialog.get(), Qt::Key_Escape);

        QStringList names, changed, copies;
        // Entry and revert copy are paired by position. The loop reads both lists with one index,
        // so a difference in length ends the test here.
        ASSERT_EQ(lib.backups.size(), lib.entries.size());
        for (int i = 0; i < lib.entries.size(); ++i) {
            const zlFixtureTerm* e = lib.entries.at(i);
            names << e->name;
            // Looked up by address, so an entry is recognised after a move or a rename.
            const auto known = initial.find(e);
            if (known != initial.end() && known->second != summary(e))
                changed << summary(e);
            // The same pointer means there is no separate copy, that is, nothing to take back for
            // this entry.
            if (lib.backups.at(i) != e)
                copies << QString::number(i) + QLatin1Char(':') + summary(lib.backups.at(i));
        }
        EXPECT_EQ(names.join(QLatin1Char(',')), QLatin1String(c.order));
        EXPECT_EQ(changed.join(QStringLiteral("; ")), QLatin1String(c.changed));
        EXPECT_EQ(copies.join(QStringLiteral("; ")), QLatin1String(c.copies));
        QStringList selected;
        for (int type : {zlTermFastener, zlTermRivet, zlTermDrill})
            selected << (lib.selectedEntry[type] ? lib.selectedEntry[type]->name : QStringLiteral("-"));
        EXPECT_EQ(selected.join(QLatin1Char(',')), QLatin1String(c.selected));
        EXPECT_EQ(lib.modified, c.modified);
        EXPECT_EQ(lib.changed, c.pending);
        // An empty field in the case stands for the text the stages started with.
        EXPECT_EQ(installed(*s), QLatin1String(*c.installed ? c.installed : kInstalledBefore));
        EXPECT_EQ(host->treeRebuilds.count(zlTREE_FASTENER), c.rebuilds);
        // Changed installed fasteners need a new computation.
        EXPECT_EQ(s->calculationNeeded, *c.installed != '\0');
        EXPECT_EQ(dialog->m_buttonUp->isEnabled(), c.upEnabled);
        EXPECT_EQ(dialog->m_buttonDown->isEnabled(), c.downEnabled);
        const bool closes = button == "Close" || button == "Escape";
        // Close and Escape only hide the dialog. The object lives to the end of the case, so its
        // buttons, tables and result can still be read.
        EXPECT_EQ(dialog->isVisible(), !closes);
        if (closes) {
            EXPECT_EQ(dialog->result(), button == "Close" ? QDialog::Accepted : QDialog::Rejected);
        }
        // Every table shows the library's entries of its type, in order.
        for (int type : {zlTermFastener, zlTermRivet, zlTermDrill}) {
            // Compared for the three types, not just the edited one, so an action on one tab that
            // upset another would show.
            QStringList shown, expected;
            for (int r = 0; r < dialog->table(type)->rowCount(); ++r)
                shown << dialog->table(type)->item(r, 0)->text();
            for (const zlFixtureTerm* e : lib.entries)
                if (e->type == type)
                    expected << e->name;
            EXPECT_EQ(shown, expected) << type;
        }
    }
}

// Apply hands on only the entries edited since the last Apply, as one undoable step, and asks
// before it overwrites a value set on an installed fastener itself; Close takes back only what
// was not applied; a renamed fastener keeps its holes' default-fastener entries.
TEST_F(LibraryEditor, ApplyIsOneUndoableStepOfTheEditedEntries)
{
    // Looks the term up again at each call, so no pointer is kept across an Apply or an Undo.
    auto installedA = [this](int stage) {
        return dynamic_cast<zlFixtureTerm*>(s->stages.at(stage)->termAt(0));
    };
    // Stage 0's A carries a force of its own, stage 1's A the library's values.
    for (int stage : {0, 1}) {
        zlFixtureTerm* a = installedA(stage);
        a->diameter = 3.2f;
        // The force alone makes the difference here: 500 in stage 0 against the library's 1000.
        // The length stays 10 against the library's 20 in both stages, and the question below
        // still counts only one fastener, so length does not enter into it.
        a->forceN = stage == 0 ? 500.0f : 1000.0f;
        a->forceX = a->forceN * a->normal.x;
        a->forceY = a->forceN * a->normal.y;
        a->forceZ = a->forceN * a->normal.z;
        a->color = 0xff102030u;
    }
    const QString ownA = summary(installedA(0));
    const QString libraryA = summary(installedA(1));
    // Finds the entry of the default table for holes of diameter 3.2; its index is used for the
    // rest of the test.
    const int e = s->findDefaultFastenerByDiameter(3.2f);
    ASSERT_GE(e, 0);
    s->defaultFasteners[e].fastenerName = "A";
    s->applyDefaultFasteners();
    QUndoStack* stack = window->undoStack();
    // Emptied so that the counts below start at 0 and the clean state is the one before the first
    // Apply.
    stack->clear();
    ASSERT_TRUE(stack->isClean());
    zlFastenerLibrary& lib = s->fastenerLibrary;
    {
        zlWinDialogLibrary dialog(window.get());
        show(dialog, 0);
        // An unrelated entry: no question, the installed A's untouched, the project changed.
        typeInto(dialog.m_tableFastener, 1, 1, "7");
        QTest::mouseClick(dialog.m_buttonApply, Qt::LeftButton);
        EXPECT_TRUE(host->questions.isEmpty());
        // The edit of C is a step of its own although no installed term uses C, since the library
        // itself changed.
        EXPECT_EQ(stack->count(), 1);
        EXPECT_FALSE(stack->isClean());
        EXPECT_EQ(summary(installedA(0)), ownA);
        EXPECT_EQ(summary(installedA(1)), libraryA);
        // A's diameter, refused for the fastener with a force of its own.
        host->answers.enqueue(false);
        // The answer "no" is already queued. It spares only the fastener with a force of its own;
        // the other one still takes the 4.5, and the Apply still becomes a step.
        typeInto(dialog.m_tableFastener, 0, 1, "4.5");
        QTest::mouseClick(dialog.m_buttonApply, Qt::LeftButton);
        ASSERT_EQ(host->questions.size(), 1);
        EXPECT_EQ(
            host->questions.at(0).text,
            QString("1 installed fastener(s) have a diameter or force of their own. Overwrite them with "
                    "the library's values?"));
        EXPECT_EQ(stack->count(), 2);
        EXPECT_EQ(summary(installedA(0)), ownA);
        EXPECT_EQ(installedA(1)->diameter, 4.5f);
        // Edited after the Apply, then Close: only the later edit goes back.
        typeInto(dialog.m_tableFastener, 0, 2, "33");
        QTest::mouseClick(dialog.m_buttonClose, Qt::LeftButton);
    }
    // Close put the length back from 33 to 20, its value at the last Apply. The diameters 4.5 and
    // 7 had been applied and stay.
    EXPECT_EQ(lib.entries.at(0)->diameter, 4.5f);
    EXPECT_EQ(lib.entries.at(0)->length, 20.0f);
    EXPECT_EQ(lib.entries.at(2)->diameter, 7.0f);
    // The steps come off in reverse order: first A with the installed fastener that followed it,
    // then C. After the second one the stack is back at its clean state.
    stack->undo();
    EXPECT_EQ(lib.entries.at(0)->diameter, 3.2f);
    EXPECT_EQ(summary(installedA(1)), libraryA);
    stack->undo();
    EXPECT_EQ(lib.entries.at(2)->diameter, 4.8f);
    EXPECT_TRUE(stack->isClean());

    // A renamed fastener: the default table follows at once, the installed fasteners on Apply,
    // and Undo takes both back.
    {
        zlWinDialogLibrary dialog(window.get());
        show(dialog, 0);
        typeInto(dialog.m_tableFastener, 0, 0, "Z");
        EXPECT_EQ(s->defaultFastenerName(e), QString("Z"));
        host->answers.enqueue(true);
        QTest::mouseClick(dialog.m_buttonApply, Qt::LeftButton);
        QTest::mouseClick(dialog.m_buttonClose, Qt::LeftButton);
    }
    // Stage 0 takes the new name as well, because this time the queued answer allowed its own
    // values to be overwritten.
    EXPECT_EQ(installedA(0)->name, QString("Z"));
    EXPECT_EQ(installedA(1)->name, QString("Z"));
    int libraryIndex = -1;
    // The lookup goes from the hole through the default table to the library, so it succeeds only
    // if both hold the new name. It reports the entry by its position, 0.
    EXPECT_TRUE(window->selectFixtureForHoles2(0, libraryIndex, zlTermFastener));
    EXPECT_EQ(libraryIndex, 0);
    // One step takes back the library's name, the installed names and the default table together.
    stack->undo();
    EXPECT_EQ(lib.entries.at(0)->name, QString("A"));
    EXPECT_EQ(installedA(0)->name, QString("A"));
    EXPECT_EQ(s->defaultFastenerName(e), QString("A"));

    // New, Delete, Up and Down rebuild the fastener tree; a default fastener missing from the
    // library is reported by the fastener tool.
    host->treeRebuilds.clear();
    {
        zlWinDialogLibrary dialog(window.get());
        show(dialog, 0);
        QTest::mouseClick(dialog.m_buttonNew, Qt::LeftButton);
        // The click makes A the selected entry. Down and Up carry it away and back while it stays
        // selected, so Delete removes A itself. With New that makes four rebuilds, and Close adds
        // none.
        clickRow(dialog.m_tableFastener, 0);
        QTest::mouseClick(dialog.m_buttonDown, Qt::LeftButton);
        QTest::mouseClick(dialog.m_buttonUp, Qt::LeftButton);
        QTest::mouseClick(dialog.m_buttonDelete, Qt::LeftButton);
        QTest::mouseClick(dialog.m_buttonClose, Qt::LeftButton);
    }
    EXPECT_EQ(host->treeRebuilds.count(zlTREE_FASTENER), 4);
    // Cleared so that the single message below is the one from the lookup.
    host->messages.clear();
    EXPECT_FALSE(window->selectFixtureForHoles2(0, libraryIndex, zlTermFastener));
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(
        host->messages.at(0).text,
        QString("The default fastener \"A\" of holes of diameter 3.2 mm is not in the fastening library."));
}

// The window's library action on the example: the installed fastener's diameter and force raised
// in the editor and applied reach the computation, "fixlib.dat" and the installed fixtures file.
class LibraryEditorEndToEnd : public zlWorkspaceTest
{
};

TEST_F(LibraryEditorEndToEnd, RaisedDiameterAndForceReachGapsAndFiles)
{
    // A weak force leaves gaps open, so that the raised one closes them further.
    zlExampleOptions options;
    options.fastenerForce = 1.0;
    open(options);
    const QString folder = temp.path() + "/project";
    const QString name = QStringLiteral("ExampleFastener");
    const int position = s->fastenerLibrary.indexOf(name);
    ASSERT_GE(position, 0);
    EXPECT_FLOAT_EQ(s->fastenerLibrary.entry(position)->diameter, 3.2f);
    EXPECT_FLOAT_EQ(s->fastenerLibrary.entry(position)->forceN, 1.0f);
    // The position counts all entries, the table only fasteners. With a rivet between two
    // fasteners, the entry at position 2 sits in row 1.
    int row = 0;
    for (int i = 0; i < position; ++i)
        if (s->fastenerLibrary.entry(i)->type == zlTermFastener)
            ++row;

    ASSERT_TRUE(window->onActionCalculate());
    const QStringList before = zlNewestGapTokens(folder);
    ASSERT_FALSE(before.isEmpty());
    // The first run's output is deleted, so the tokens read after the second run cannot be the old
    // ones.
    QDir(folder + "/calc_gap").removeRecursively();

    const int repaints = host->repaintCalls;
    zlModalDriver driver;
    // Queued before the action is triggered, because that call does not return until the dialog
    // has been closed from in here.
    driver.then([row](QWidget* w) {
        auto* dialog = qobject_cast<zlWinDialogLibrary*>(w);
        ASSERT_TRUE(dialog);
        zlLibraryTable* table = dialog->m_tableFastener;
        clickRow(table, row);
        typeInto(table, row, 1, QStringLiteral("3.5"));
        typeInto(table, row, 3, QStringLiteral("1500"));
        QTest::mouseClick(dialog->m_buttonApply, Qt::LeftButton);
        QTest::mouseClick(dialog->m_buttonClose, Qt::LeftButton);
    });
    window->getHorToolBar()->actLibrary->trigger();
    // Nothing left in the queue means the dialog did open and the lines above did run.
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_GT(host->repaintCalls, repaints);
    // The dialog is no longer registered as the current one once it has closed.
    EXPECT_EQ(zlWinDialogLibrary::current, nullptr);

    ASSERT_TRUE(window->onActionCalculate());
    const QStringList after = zlNewestGapTokens(folder);
    ASSERT_EQ(after.size(), before.size());
    int differing = 0;
    for (int i = 0; i < before.size(); ++i) {
        bool okA = false, okB = false;
        const double a = before.at(i).toDouble(&okA);
        const double b = after.at(i).toDouble(&okB);
        // Tokens that are not numbers are passed over. One number that moved by more than 1e-9 is
        // enough, since the size of the change is not what is tested.
        if (okA && okB && std::abs(a - b) > 1e-9)
            ++differing;
    }
    EXPECT_GT(differing, 0);

    ASSERT_EQ(s->saveProject(projectPath, 0), 0);
    // A library of its own, read from the saved file, so the values cannot come from the scene in
    // memory.
    zlFastenerLibrary saved;
    ASSERT_TRUE(saved.load(zlOutsidePath(folder + "/fixlib.dat")));
    const zlFixtureTerm* entry = saved.findByName(name);
    ASSERT_TRUE(entry);
    EXPECT_FLOAT_EQ(entry->diameter, 3.5f);
    EXPECT_FLOAT_EQ(entry->forceN, 1500.0f);

    ASSERT_EQ(window->loadProject(projectPath), 0);
    // The old pointer must not be used after the load; the installed fixtures are read from the
    // scene that was opened.
    s = window->scene();
    int fasteners = 0;
    for (const zlStage* stage : qAsConst(s->stages))
        for (const zlThroughConnectionTerm* t : stage->terms()) {
            // The name alone is not enough, since other types may carry the same one.
            if (t->type != zlTermFastener || t->name != name)
                continue;
            const auto* f = static_cast<const zlFixtureTerm*>(t);
            EXPECT_FLOAT_EQ(f->diameter, 3.5f);
            EXPECT_FLOAT_EQ(f->forceN, 1500.0f);
            // The force vector has to follow the raised force along each fastener's own direction.
            EXPECT_FLOAT_EQ(f->forceZ, 1500.0f * f->normal.z);
            ++fasteners;
        }
    // Without this count the loop would pass even if no installed fastener had been found.
    EXPECT_GT(fasteners, 0);
}

TEST_F(LibraryEditorEndToEnd, WithoutProjectTheButtonsDoNothingAndCloseCloses)
{
    // Builds the window with no project opened, which leaves it without a scene, as the next line
    // makes sure.
    buildProjectWindow();
    ASSERT_EQ(window->scene(), nullptr);
    zlModalDriver driver;
    driver.then([](QWidget* w) {
        auto* dialog = qobject_cast<zlWinDialogLibrary*>(w);
        ASSERT_TRUE(dialog);
        for (int type : {zlTermFastener, zlTermRivet, zlTermDrill})
            EXPECT_EQ(dialog->table(type)->rowCount(), 0);
        for (QPushButton* b : {dialog->m_buttonNew, dialog->m_buttonDelete, dialog->m_buttonApply})
            QTest::mouseClick(b, Qt::LeftButton);
        // Called as slots, so that they run whether or not the buttons are enabled with empty
        // tables.
        dialog->onPressedUp();
        dialog->onPressedDown();
        EXPECT_EQ(dialog->m_tableFastener->rowCount(), 0);
        // Still open after the presses above: only Close may end the dialog, and it has to do so
        // without a scene as well.
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(dialog->m_buttonClose, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    });
    // Returns once the queued action has closed the dialog, so the checks below see the finished
    // state.
    window->onActionLibrary();
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_TRUE(host->treeRebuilds.isEmpty());
}

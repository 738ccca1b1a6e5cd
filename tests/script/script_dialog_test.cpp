// The script debugger dialog driven by button presses and row clicks: which lines run, the
// status texts, the enabled run buttons and the current-line marker after each sequence.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "scene/net_scene.h"
#include "script/script_dialog.h"
#include "script/script_manager.h"
#include "view3d/gl_widget.h"

#include "scripted_host.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScriptContext>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{

// What the lines of a test script did, in order.
QStringList g_records;

// Record(text[, code]): notes the text and returns the code (0 when not given).
QScriptValue record(QScriptContext* context, QScriptEngine*)
{
    // An omitted text is recorded as "undefined". The code handed back matters to the dialog: the
    // StateTable line Record('b', 16) stops the run with "Fixture index is invalid", while the
    // default 0 lets it go on.
    g_records << context->argument(0).toString();
    return QScriptValue(context->argumentCount() > 1 ? context->argument(1).toInt32() : 0);
}

// Renders an icon to pixels, because QIcon has no equality operator. The fixed size and format
// make two results comparable with ==, which is how markedRow tells the markers apart.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Fixture that drives a real, shown dialog through mouse events and reads its state back as
// strings and row numbers. Scripts are files in a temporary folder, and their visible effect is
// what Record appended to g_records.
class ScriptDialogTest : public ::testing::Test
{
  protected:
    // A fatal failure here keeps the test body from running. The records are global to the
    // process, so they are cleared to keep one test's lines out of the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        manager.registerFunctions();
        // Set on the engine's global object so that a script line can call Record by its plain
        // name. The engine belongs to the manager, so the function stays available when newDialog
        // replaces the dialog.
        manager.engine()->globalObject().setProperty("Record", manager.engine()->newFunction(record));
        g_records.clear();
        newDialog();
    }

    // Gives the test a dialog with nothing opened in it. The new one is built before the old one
    // is destroyed, so both exist for a moment. Waiting for exposure matters because clickRow
    // needs a laid-out list.
    void newDialog()
    {
        dialog = std::make_unique<zlDialogScript>();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    // Writes the bytes exactly as given: without the Text flag no line ending is translated, which
    // the CR and LF cases depend on. An existing file of that name is overwritten, and the file is
    // closed on return, before the dialog reads it.
    QString writeScript(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A disabled button ignores both events, so pressing it changes nothing. StateTable relies on
    // this: in "open step step run" the Run button is already disabled and the state stays as the
    // second step left it.
    static void press(QPushButton* button)
    {
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
    }

    // The answer must be queued before the press, since the file dialog is asked for during it. An
    // empty path queues nothing, which stands for a cancelled dialog.
    void open(const QString& path)
    {
        if (!path.isEmpty())
            host.fileAnswers.enqueue(path);
        press(dialog->m_buttonOpen);
    }

    // Clicks the middle of the row as a user would, so the selection goes through the list's own
    // mouse handling. The click goes to the viewport because visualItemRect is in viewport
    // coordinates. A row past the end fails the assertion instead of dereferencing a null item.
    void clickRow(int row)
    {
        QListWidget* list = dialog->m_listScript;
        ASSERT_LT(row, list->count());
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // Names come in the fixed order of the array, whatever the layout of the dialog, so expected
    // strings must keep it: "Restart Go Step Continue", for instance. Open is left out and checked
    // separately; no enabled button gives an empty string.
    QString enabledRunButtons() const
    {
        QStringList names;
        const QPair<QPushButton*, const char*> buttons[] = {{dialog->m_buttonRestart, "Restart"},
                                                            {dialog->m_buttonGo, "Go"},
                                                            {dialog->m_buttonStep, "Step"},
                                                            {dialog->m_buttonContinue, "Continue"},
                                                            {dialog->m_buttonRun, "Run"}};
        for (const auto& b : buttons)
            if (b.first->isEnabled())
                names << b.second;
        return names.join(' ');
    }

    // The one row with the current-line marker, -1 for none; -2 when a row carries neither
    // marker or several rows carry the current one.
    int markedRow() const
    {
        // The reference images take the same path through QIcon and iconImage as the row icons, so
        // equal markers give equal pixels.
        const QImage current = iconImage(QIcon(QPixmap(":/ico_current.png")));
        const QImage empty = iconImage(QIcon(QPixmap(":/ico_empty.png")));
        int marked = -1;
        // A second current marker fails the first condition, since marked is already set, and then
        // differs from the empty image. With current markers on rows 1 and 3, row 1 is stored and
        // row 3 returns -2. An empty list returns -1.
        for (int i = 0; i < dialog->m_listScript->count(); ++i) {
            const QImage image = iconImage(dialog->m_listScript->item(i)->icon());
            if (image == current && marked == -1)
                marked = i;
            else if (image != empty)
                return -2;
        }
        return marked;
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < dialog->m_listScript->count(); ++i)
            texts << dialog->m_listScript->item(i)->text();
        return texts;
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the manager and this
    // host still exist. Keep the dialog last when adding members.
    zlScriptedHost host;
    zlQMZScriptManager manager;
    QTemporaryDir dir;
    std::unique_ptr<zlDialogScript> dialog;
};

// Guards markedRow, which can't tell a current row from an empty one if the two images are equal.
// It also fails when both resources are missing, since two null images compare equal.
TEST_F(ScriptDialogTest, MarkersDiffer)
{
    EXPECT_NE(iconImage(QIcon(QPixmap(":/ico_current.png"))), iconImage(QIcon(QPixmap(":/ico_empty.png"))));
}

TEST_F(ScriptDialogTest, WaitsForAScript)
{
    EXPECT_EQ(dialog->windowTitle(), "Script");
    EXPECT_EQ(dialog->m_lineStatus->text(), "Press Open button");
    EXPECT_EQ(enabledRunButtons(), "");
    EXPECT_TRUE(dialog->m_buttonOpen->isEnabled());
    EXPECT_FALSE(dialog->isStopped());
    EXPECT_FALSE(dialog->isActive());
    EXPECT_EQ(dialog->m_listScript->count(), 0);
}

// Lines end at CR, LF or CR LF; empty lines vanish, a line of blanks stays and runs; bytes are
// Latin-1.
TEST_F(ScriptDialogTest, OpensAScriptLineByLine)
{
    // The second CR LF and the second LF in a row close empty lines, as does the CR after the
    // blanks. Five rows remain, and the last one counts although no line ending follows it.
    const QString path = writeScript("journal.js", "// Log was created\r\n"
                                                   "Record('a');\r\n"
                                                   "\r\n"
                                                   "Record('b');\n"
                                                   "\n"
                                                   "   \r"
                                                   "\r"
                                                   "Record('\xe9');");
    open(path);
    ASSERT_EQ(host.fileDialogs.size(), 1);
    EXPECT_EQ(host.fileDialogs[0].title, "Open Script File");
    EXPECT_EQ(host.fileDialogs[0].text, ""); // no data/log folder here
    const QStringList expected = {"// Log was created", "Record('a');", "Record('b');", "   ",
                                  QString("Record('") + QChar(0xe9) + "');"};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(dialog->scriptLines(), expected);
    EXPECT_EQ(dialog->m_lineFileName->text(), path);
    EXPECT_EQ(dialog->m_lineStatus->text(), "Now you can Run or Debug (step by step) script");
    EXPECT_EQ(enabledRunButtons(), "Step Continue Run");
    EXPECT_EQ(markedRow(), 0);
    EXPECT_EQ(dialog->currentLine(), 0);
    // Opening puts the current line on row 0 but selects nothing. The two are separate, and Go
    // stays disabled until a row below the current line is selected.
    EXPECT_EQ(dialog->selectedRow(), -1);
    EXPECT_EQ(dialog->m_listScript->currentRow(), -1);
    EXPECT_TRUE(dialog->isActive());

    press(dialog->m_buttonRun);
    // The byte E9 arrives as the single character U+00E9, so the Latin-1 decoding holds through
    // execution and not just in the displayed text.
    EXPECT_EQ(g_records, QStringList({"a", "b", QString(QChar(0xe9))}));
    EXPECT_EQ(dialog->m_lineStatus->text(), "Script executed successfully");
    EXPECT_EQ(enabledRunButtons(), "Restart");
}

TEST_F(ScriptDialogTest, StartsInTheLogFolderWhenThereIsOne)
{
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    ASSERT_TRUE(QDir().mkpath("data/log"));
    // Cancelling is enough here: the start folder is recorded when the dialog is asked for,
    // whatever the answer.
    open(QString());
    // The working directory belongs to the whole process, so it is put back before the checks
    // below, where a failure could leave the test early, and before the temporary folder is
    // removed.
    QDir::setCurrent(previous);
    ASSERT_EQ(host.fileDialogs.size(), 1);
    EXPECT_EQ(host.fileDialogs[0].text, "data/log/");
}

// Each case loads one script, works through a sequence of presses and row clicks and checks what
// ran, the status, the enabled run buttons, the current line and the marked row.
TEST_F(ScriptDialogTest, StateTable)
{
    // Rows count from 0 after empty lines are dropped: "plain" has its comment on row 0 and a to d
    // on rows 1 to 4. In "spread" one call covers two rows, and row 1 alone is incomplete code,
    // hence a syntax error. "blanks" yields no rows at all.
    const QMap<QString, QByteArray> scripts = {
        {"plain", "// journal\r\nRecord('a');\r\nRecord('b');\r\nRecord('c');\r\nRecord('d');\r\n"},
        {"undefined", "Record('a');\r\nNoSuchFunction();\r\nRecord('c');\r\n"},
        {"code", "Record('a');\r\nRecord('b', 16);\r\nRecord('c');\r\n"},
        {"string", "Record('a');\r\n'stopped by a string';\r\nRecord('c');\r\n"},
        {"spread", "Record('a');\r\nRecord('b',\r\n 16);\r\n"},
        {"blanks", "\r\n\r\n\n"},
    };
    const char* const ready = "Now you can Run or Debug (step by step) script";
    const char* const done = "Script executed successfully";
    const char* const byLine = "You can continue debug by line";
    // The %1 takes the script's path. The line number is 1 even when row 1 of the list, its second
    // line, fails, so the failing row has to be read from currentLine and the marker.
    const char* const syntax = "Syntax error: file = %1, line number = 1";
    // Records are separated by spaces, and both row numbers are -1 once the script has run to its
    // end. Example: in "open select2 go" rows 0 and 1 run, only "a" is recorded, and the run halts
    // before row 2, which becomes current. Restart moves back to row 0 but clears neither the
    // records nor the status.
    const struct {
        const char* script;
        const char* actions;
        const char* records;
        const char* status;
        const char* enabled;
        int currentLine;
        int markedRow;
    } cases[] = {
        {"plain", "open", "", ready, "Step Continue Run", 0, 0},
        {"plain", "open run", "a b c d", done, "Restart", -1, -1},
        {"plain", "open select2", "", ready, "Go Step Continue Run", 0, 0},
        {"plain", "open select0", "", ready, "Step Continue Run", 0, 0},
        {"plain", "open select2 go", "a", done, "Restart Step Continue", 2, 2},
        {"plain", "open select2 go continue", "a b c d", done, "Restart", -1, -1},
        {"plain", "open select2 go step", "a b", byLine, "Restart Step Continue", 3, 3},
        {"plain", "open select4 run", "a b c d", done, "Restart", -1, -1},
        {"plain", "open continue", "a b c d", done, "Restart", -1, -1},
        {"plain", "open step", "", byLine, "Restart Step Continue", 1, 1},
        {"plain", "open step step", "a", byLine, "Restart Step Continue", 2, 2},
        {"plain", "open step step select4", "a", byLine, "Restart Go Step Continue", 2, 2},
        {"plain", "open step step select1", "a", byLine, "Restart Step Continue", 2, 2},
        {"plain", "open step step select4 go", "a b c", done, "Restart Step Continue", 4, 4},
        {"plain", "open step step continue", "a b c d", done, "Restart", -1, -1},
        {"plain", "open step step run", "a", byLine, "Restart Step Continue", 2, 2},
        {"plain", "open step step step step step", "a b c d", done, "Restart", -1, -1},
        {"plain", "open step step step step step step", "a b c d", done, "Restart", -1, -1},
        {"plain", "open restart", "", ready, "Step Continue Run", 0, 0},
        {"plain", "open step step restart", "a", byLine, "Step Continue Run", 0, 0},
        {"plain", "open step step restart run", "a a b c d", done, "Restart", -1, -1},
        {"plain", "open run restart", "a b c d", done, "Step Continue Run", 0, 0},
        {"plain", "open run restart run", "a b c d a b c d", done, "Restart", -1, -1},
        {"plain", "open run continue step go", "a b c d", done, "Restart", -1, -1},
        {"plain", "open run open", "a b c d", ready, "Step Continue Run", 0, 0},
        {"undefined", "open run", "a", syntax, "Restart", 1, 1},
        {"undefined", "open run select2", "a", syntax, "Restart", 1, 1},
        {"undefined", "open run restart", "a", syntax, "Step Continue Run", 0, 0},
        {"undefined", "open run restart run", "a a", syntax, "Restart", 1, 1},
        {"undefined", "open run restart select2", "a", syntax, "Go Step Continue Run", 0, 0},
        {"undefined", "open step step", "a", syntax, "Restart", 1, 1},
        {"undefined", "open step step step", "a", syntax, "Restart", 1, 1},
        {"undefined", "open step step restart continue", "a a", syntax, "Restart", 1, 1},
        {"undefined", "open select2 go", "a", syntax, "Restart", 1, 1},
        {"undefined", "open select1 go", "a", done, "Restart Step Continue", 1, 1},
        {"undefined", "open select1 go continue", "a", syntax, "Restart", 1, 1},
        {"code", "open continue", "a b", "Fixture index is invalid", "Restart", 1, 1},
        {"code", "open step step", "a b", "Fixture index is invalid", "Restart", 1, 1},
        {"string", "open run", "a", "stopped by a string", "Restart", 1, 1},
        {"spread", "open run", "a", syntax, "Restart", 1, 1},
        {"blanks", "open", "", ready, "Step Continue Run", 0, -1},
        {"blanks", "open run", "", done, "Restart", -1, -1},
        {"blanks", "open step", "", done, "Restart", -1, -1},
        // A cancelled or failed Open empties the list and leaves no run button to press.
        {"plain", "open step step cancel", "a", byLine, "", 2, -1},
        {"plain", "open step step missing", "a", byLine, "", 2, -1},
        {"plain", "cancel", "", "Press Open button", "", 0, -1},
        {"plain", "open cancel run step continue restart", "", ready, "", 0, -1},
        {"plain", "open cancel open run", "a b c d", done, "Restart", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + ": " + c.actions);
        // Each case starts from a fresh dialog and empty records, so the order of the table
        // doesn't matter to them. The manager and its engine are shared by all cases.
        newDialog();
        g_records.clear();
        const QString path = writeScript(QString(c.script) + ".js", scripts.value(c.script));
        // Actions are applied strictly left to right. The number of a select action starts after
        // its six letters, so "select4" clicks row 4. An unknown word fails and ends the whole
        // test, so a typing slip can't pass as a step that did nothing.
        for (const QString& action : QString(c.actions).split(' ')) {
            if (action == "open")
                open(path);
            else if (action == "cancel")
                open(QString());
            else if (action == "missing")
                open(dir.filePath("missing.js"));
            else if (action.startsWith("select"))
                clickRow(action.mid(6).toInt());
            else if (action == "restart")
                press(dialog->m_buttonRestart);
            else if (action == "go")
                press(dialog->m_buttonGo);
            else if (action == "step")
                press(dialog->m_buttonStep);
            else if (action == "continue")
                press(dialog->m_buttonContinue);
            else if (action == "run")
                press(dialog->m_buttonRun);
            else
                FAIL() << action.toStdString();
        }
        const QString records(c.records);
        // Splitting an empty string would give a list holding one empty string, not an empty list,
        // so the case with no records is handled apart.
        EXPECT_EQ(g_records, records.isEmpty() ? QStringList() : records.split(' '));
        // This compares pointers, not text. It works because the table entries use the syntax
        // variable itself; a literal with the same wording might not match and would keep its %1.
        EXPECT_EQ(dialog->m_lineStatus->text(), c.status == syntax ? QString(syntax).arg(path) : c.status);
        EXPECT_EQ(enabledRunButtons(), c.enabled);
        EXPECT_TRUE(dialog->m_buttonOpen->isEnabled());
        EXPECT_EQ(dialog->currentLine(), c.currentLine);
        EXPECT_EQ(markedRow(), c.markedRow);
    }
}

// Go's button is disabled whenever the selected row is not below the current line; its slot
// then runs nothing and leaves the current line where it is.
TEST_F(ScriptDialogTest, GoAtOrAboveTheCurrentLineRunsNothing)
{
    const QString path = writeScript("s.js", "Record('a');\r\nRecord('b');\r\nRecord('c');\r\n");
    // Selected row 0, 1 (by the step) and -1 (cleared by a Go), the current line on row 1.
    for (int selected : {0, 1, -1}) {
        SCOPED_TRACE(selected);
        newDialog();
        g_records.clear();
        open(path);
        if (selected == -1) {
            // Go runs row 0, stops before the clicked row 1 and clears the selection. That gives
            // the -1 case with the current line on row 1.
            clickRow(1);
            press(dialog->m_buttonGo);
        } else {
            // The step runs row 0 and moves the current line to row 1. The status is then the
            // debug-by-line text, so the success text checked below must come from the direct call
            // to the slot.
            press(dialog->m_buttonStep);
            dialog->m_listScript->setCurrentRow(selected);
        }
        ASSERT_EQ(dialog->selectedRow(), selected);
        ASSERT_FALSE(dialog->m_buttonGo->isEnabled());
        // Called directly because a press on the disabled button would never reach the slot.
        dialog->onButtonGo();
        EXPECT_EQ(dialog->m_lineStatus->text(), "Script executed successfully");
        EXPECT_EQ(dialog->currentLine(), 1);
        EXPECT_EQ(markedRow(), 1);
        EXPECT_EQ(enabledRunButtons(), "Restart Step Continue");
        EXPECT_EQ(g_records, QStringList{"a"});
    }
}

// Without a script manager no line can run: the first one stops the run.
TEST_F(ScriptDialogTest, NoScriptManagerStopsAtTheFirstLine)
{
    const QString path = writeScript("s.js", "Record('a');\r\n");
    open(path);
    {
        // Its destruction leaves no current manager at all: the fixture's own manager still exists
        // but is not reinstated. The script was opened before this, so only running is affected.
        zlQMZScriptManager other; // a second manager replaces the process's one until it goes
    }
    ASSERT_EQ(zlCurrentScriptManager(), nullptr);
    press(dialog->m_buttonRun);
    EXPECT_EQ(dialog->m_lineStatus->text(), "Script execute error");
    EXPECT_EQ(enabledRunButtons(), "Restart");
    // The current line stays on the row that could not run, as it does after a script error, and
    // only Restart is left enabled.
    EXPECT_EQ(dialog->currentLine(), 0);
    EXPECT_TRUE(g_records.isEmpty());
}

// A fastener journal on the example project (three empty holes), replayed through the dialog:
// what ran stays in the scene across a stop and a Restart, and the second Run meets holes that
// are already filled.
TEST_F(ScriptDialogTest, ReplaysFastenerEditsOnTheExampleProject)
{
    host.folder = dir.path();
    host.temp = dir.path();
    // These options should give three holes and no fixtures, which the assertions below confirm
    // before any script relies on it.
    zlExampleOptions options;
    options.gridSize = 3;
    options.installFasteners = false;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    const QString project = zlExampleProjectPath(options, dir.path());
    zlGlWidget view;
    auto* scene = new zlNetScene; // the view owns it
    view.scene = scene;
    ASSERT_EQ(scene->openProject(project), 0);
    ASSERT_TRUE(scene->loadLibrary(project));
    ASSERT_EQ(scene->holes.size(), 3);
    ASSERT_EQ(scene->fixtureCount(), 0);
    manager.setScene(scene);
    manager.setView(&view);
    // The script text needs the fastener's index in the loaded library, so it is looked up rather
    // than fixed. indexOf gives -1 for an unknown name, and the check stops the test before such a
    // script is written.
    const QByteArray library = QByteArray::number(scene->fastenerLibrary.indexOf("ExampleFastener"));
    ASSERT_NE(library, "-1");
    // Row 0 is the comment, rows 1 to 3 add fasteners for holes 0 to 2, row 4 deletes, row 5 fails
    // and row 6 is never reached. A run that carried on past the error would also lose the fixture
    // at position 0.
    const QString path = writeScript("journal.js", "// Log was created at 2026_01_01 00_00_00\r\n"
                                                   "AddFFE(\"ExampleFastener\", 0, " +
                                                       library +
                                                       ", 0);\r\n"
                                                       "AddFFE(\"ExampleFastener\", 1, " +
                                                       library +
                                                       ", 1);\r\n"
                                                       "AddFFE(\"ExampleFastener\", 2, " +
                                                       library +
                                                       ", 2);\r\n"
                                                       "DeleteFFE(1);\r\n"
                                                       "Undefined();\r\n"
                                                       "DeleteFFE(0);\r\n");
    // The holes of the stage's fixtures in stage order.
    const auto fixtureHoles = [scene] {
        QList<int> holes;
        for (int i = 0; i < scene->fixtureCount(); ++i) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(scene->fixture(i));
            holes << (f ? f->holeIndex : -100);
        }
        return holes;
    };
    const QString stopped = QString("Syntax error: file = %1, line number = 1").arg(path);

    open(path);
    // Go stops before the clicked row, so rows 0 to 2 run and only holes 0 and 1 are filled.
    clickRow(3);
    press(dialog->m_buttonGo);
    EXPECT_EQ(fixtureHoles(), QList<int>({0, 1}));
    EXPECT_EQ(dialog->m_lineStatus->text(), "Script executed successfully");
    EXPECT_EQ(markedRow(), 3);

    // Hole 2 filled, stage position 1 (hole 1) removed, then the stop at the undefined name.
    press(dialog->m_buttonContinue);
    // Row 3 makes the stage {0, 1, 2}, and DeleteFFE(1) on row 4 takes out the middle entry. The
    // argument is a stage position, not a hole index, which the second run brings out.
    EXPECT_EQ(fixtureHoles(), QList<int>({0, 2}));
    EXPECT_EQ(dialog->m_lineStatus->text(), stopped);
    EXPECT_EQ(markedRow(), 5);
    EXPECT_EQ(enabledRunButtons(), "Restart");

    press(dialog->m_buttonRestart);
    // Restart only moves the current line back to row 0. It undoes nothing in the scene.
    EXPECT_EQ(fixtureHoles(), QList<int>({0, 2}));
    EXPECT_EQ(markedRow(), 0);

    // Holes 0 and 2 are taken: only hole 1 gets a fastener, at stage position 2, and position 1
    // now holds hole 2's.
    press(dialog->m_buttonRun);
    // Row 2 makes the stage {0, 2, 1}, then DeleteFFE(1) removes hole 2's fastener and leaves {0,
    // 1}. The marker on row 5 shows that adding to a taken hole did not stop the run.
    EXPECT_EQ(fixtureHoles(), QList<int>({0, 1}));
    EXPECT_EQ(dialog->m_lineStatus->text(), stopped);
    EXPECT_EQ(markedRow(), 5);
}

} // namespace

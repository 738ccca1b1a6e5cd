// The one question of Open, a recent entry, Close and Exit before they replace or close a changed
// project: asked first and only for a project that differs from its files, and what Save,
// Don't save and Cancel do, with a save that succeeds or is refused.
#include "examples/example_project.h"
#include "foundation/host.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"

#include "other_user.h"
#include "qt_print.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"
#include "window_passing_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>
#include <QUndoStack>

#include <memory>

namespace
{

// The window's stand-in host that keeps its questions, dialogs and boxes in the order they came;
// the project folder is the window's.
class OrderedHost : public zlWindowPassingHost
{
  public:
    explicit OrderedHost(zlWinMain& window) : zlWindowPassingHost(window), m_window(window) {}
    QString projectFolder() const override { return m_window.projectFolder(); }
    zlSaveAnswer askToSave(const QString& title, const QString& text) override
    {
        events << "ask " + title + " / " + text;
        return zlScriptedHost::askToSave(title, text);
    }
    bool question(const QString& title, const QString& text, bool defaultAnswer) override
    {
        events << "yes/no " + title + " / " + text;
        return zlScriptedHost::question(title, text, defaultAnswer);
    }
    int choice(const QString& title, const QString& text, const QStringList& answers, int defaultAnswer,
               zlChoiceKind kind, const QString& informative, const QString& detailed) override
    {
        events << "choice " + title + " / " + text;
        return zlScriptedHost::choice(title, text, answers, defaultAnswer, kind, informative, detailed);
    }
    QString askOpenFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        events << "open dialog " + title;
        return zlScriptedHost::askOpenFileName(title, folder, filter);
    }
    QString askSaveFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        events << "save dialog " + title;
        return zlScriptedHost::askSaveFileName(title, folder, filter);
    }
    void showMessage(zlMessageKind kind, const QString& title, const QString& text) override
    {
        events << "box " + title + " / " + text;
        zlScriptedHost::showMessage(kind, title, text);
    }

    QStringList events;

  private:
    zlWinMain& m_window;
};

class Touch : public QUndoCommand
{
  public:
    Touch() : QUndoCommand(QStringLiteral("touch")) {}
    void redo() override {}
    void undo() override {}
};

enum Action { OPEN, RECENT, CLOSE, EXIT };
enum Change {
    NONE,        // as the open left it
    FASTENERS,   // a fastening file loaded: fasteners in its five holes, outside the undo stack
    UNDOABLE,    // default fasteners put into two holes by a command on the undo stack
    UNDONE,      // the same command, undone
    NEVER_SAVED, // a project built in the window, with a command on the undo stack
};
enum Place {
    WRITABLE,
    READ_ONLY, // the saver may only read the project's folder and files
    BLOCKED,   // a folder where the save writes the stage file
};

struct Row {
    const char* name;
    Action action;
    Change change;
    Place place;
    zlSaveAnswer answer;  // queued, should the question come
    QStringList expected; // what the action asked, showed and left (outcome()); %1 the project folder
};

class SaveChangesTest : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildProjectWindow();
        // The window is the host the stand-in passes its changes on to.
        host.reset();
        zlSetHost(window.get());
        auto ordered = std::make_unique<OrderedHost>(*window);
        ordered->temp = temp.path() + "/tmp";
        recorder = ordered.get();
        host = std::move(ordered);
        // The saver reaches the projects through the test's folder.
        ASSERT_TRUE(zlSetAttributes(temp.path(), -1, -1, 0755));
        zlExampleOptions fastened;
        fastened.projectName = "other";
        ASSERT_TRUE(zlWriteExampleProject(fastened, temp.path() + "/other"));
        other = zlExampleProjectPath(fastened, temp.path() + "/other");
        fasteningFile = temp.path() + "/other/other_fixinst.dat";
        window->endProcess = [this](int) { ended = true; };
    }

    // A project of five empty holes in a folder of its own, opened by the Open action with no
    // project open before, then changed as the row says.
    void prepare(const Row& row, int index)
    {
        window->replaceScene(nullptr);
        project = temp.path() + QString("/row%1/project").arg(index);
        zlExampleOptions empty;
        empty.installFasteners = false;
        ASSERT_TRUE(zlWriteExampleProject(empty, project));
        const QString path = zlExampleProjectPath(empty, project);
        host->fileAnswers.clear();
        host->saveAnswers.clear();
        host->fileAnswers.enqueue(path);
        window->getHorToolBar()->actOpenProject->trigger();
        ASSERT_NE(window->scene(), nullptr) << recorder->events.join('\n').toStdString();
        ASSERT_EQ(window->scene()->projectFilePath.toStdString(), path.toStdString());
        switch (row.change) {
        case NONE:
            break;
        case FASTENERS:
            ASSERT_TRUE(window->onActionLoadFastenings(zlChosenOnCommandLine(fasteningFile)));
            ASSERT_EQ(window->scene()->fixtureCount(), 5);
            break;
        case UNDOABLE:
            window->undoStack()->push(new zlCommandAddFFEToSet({0, 1}));
            ASSERT_EQ(window->scene()->fixtureCount(), 2);
            break;
        case UNDONE:
            window->undoStack()->push(new zlCommandAddFFEToSet({0, 1}));
            window->undoStack()->undo();
            ASSERT_EQ(window->scene()->fixtureCount(), 0);
            break;
        case NEVER_SAVED:
            window->replaceScene(std::make_unique<zlNetScene>(window->view()));
            window->undoStack()->push(new Touch);
            break;
        }
        if (row.place == BLOCKED) {
            ASSERT_TRUE(QDir().mkpath(project + "/example_stages.bin"));
        }
        if (row.place == READ_ONLY) {
            for (const QFileInfo& f : QDir(project).entryInfoList(QDir::Files)) {
                ASSERT_TRUE(zlSetAttributes(f.filePath(), zlTEST_OWNER, zlTEST_OWNER, 0444));
            }
            ASSERT_TRUE(zlSetAttributes(project, zlTEST_OWNER, zlTEST_OWNER, 0755));
        }
        fixturesBefore = zlReadFileBytes(project + "/example_fixinst.dat");
        recorder->events.clear();
        host->saveAnswers.clear();
        host->saveAnswers.enqueue(row.answer);
        host->fileAnswers.clear();
        if (row.action == OPEN)
            host->fileAnswers.enqueue(other);
        zlSetSettingRecentFiles({other});
        window->updateRecentFileActions();
        ended = false;
    }

    void act(Action action)
    {
        switch (action) {
        case OPEN:
            window->getHorToolBar()->actOpenProject->trigger();
            break;
        case RECENT:
            window->recentFileActions().at(0)->trigger();
            break;
        case CLOSE:
            window->getHorToolBar()->actCloseProject->trigger();
            break;
        case EXIT:
            window->close();
            break;
        }
    }

    // What the action asked and showed, in order, and what it left.
    QStringList outcome() const
    {
        QStringList out = recorder->events;
        const zlNetScene* s = window->scene();
        if (!s) {
            out << "no project";
        } else {
            out << "project " + (s->projectFilePath.isEmpty() ? "never saved"
                                                              : QFileInfo(s->projectFilePath).fileName());
            out << QString("fasteners %1").arg(s->fixtureCount());
        }
        out << (window->projectDiffersFromFiles() ? "differs from its files" : "as its files");
        out << (zlReadFileBytes(project + "/example_fixinst.dat") == fixturesBefore ? "files as before"
                                                                                    : "files saved");
        out << (ended ? "window closed" : "window open");
        return out;
    }

    OrderedHost* recorder = nullptr;
    QString other;
    QString fasteningFile;
    QString project;
    QByteArray fixturesBefore;
    bool ended = false;
};

} // namespace

TEST_F(SaveChangesTest, AskedFirstOnlyForAChangedProjectAndEachAnswerDoesWhatItSays)
{
    const QString ask = "ask Save project / Save changes to \"example.zlt\" in \"%1\"?";
    const QString openDialog = "open dialog Open Project File...";
    const QString readOnly =
        "box Cannot save project / Cannot write one of the project files "
        "\"%1/example_fixinst.dat\" (the folder \"%1\" is read-only: use Save As to save "
        "the project elsewhere)";
    const QString blocked = "box Cannot save project / Cannot write one of the project files "
                            "\"%1/example_stages.bin\" (Is a directory)";
    const QStringList otherOpen = {"project other.zlt", "fasteners 5", "as its files"};
    const QStringList keptFive = {"project example.zlt", "fasteners 5", "differs from its files"};
    const QStringList keptTwo = {"project example.zlt", "fasteners 2", "differs from its files"};
    const QStringList closed = {"no project", "as its files"};
    const QStringList unchanged = {"files as before", "window open"};
    const QStringList saved = {"files saved", "window open"};
    const Row rows[] = {
        // A save refused: the action stops before anything else, the changes stay.
        {"Open, Save refused by a read-only folder", OPEN, FASTENERS, READ_ONLY, zlSAVE_ANSWER_SAVE,
         QStringList{ask, readOnly} + keptFive + unchanged},
        {"recent entry, Save refused by a read-only folder", RECENT, FASTENERS, READ_ONLY, zlSAVE_ANSWER_SAVE,
         QStringList{ask, readOnly} + keptFive + unchanged},
        {"Close, Save refused by a read-only folder", CLOSE, FASTENERS, READ_ONLY, zlSAVE_ANSWER_SAVE,
         QStringList{ask, readOnly} + keptFive + unchanged},
        {"Exit, Save refused by a read-only folder", EXIT, FASTENERS, READ_ONLY, zlSAVE_ANSWER_SAVE,
         QStringList{ask, readOnly} + keptFive + unchanged},
        {"Open, Save refused by a folder in the way", OPEN, FASTENERS, BLOCKED, zlSAVE_ANSWER_SAVE,
         QStringList{ask, blocked} + keptFive + unchanged},
        // Cancel: nothing happens.
        {"Open, Cancel", OPEN, FASTENERS, WRITABLE, zlSAVE_ANSWER_CANCEL,
         QStringList{ask} + keptFive + unchanged},
        {"recent entry, Cancel", RECENT, FASTENERS, WRITABLE, zlSAVE_ANSWER_CANCEL,
         QStringList{ask} + keptFive + unchanged},
        {"Close, Cancel", CLOSE, UNDOABLE, WRITABLE, zlSAVE_ANSWER_CANCEL,
         QStringList{ask} + keptTwo + unchanged},
        {"Exit, Cancel", EXIT, FASTENERS, WRITABLE, zlSAVE_ANSWER_CANCEL,
         QStringList{ask} + keptFive + unchanged},
        // Nothing changed since the open: no question.
        {"Open, nothing changed", OPEN, NONE, WRITABLE, zlSAVE_ANSWER_CANCEL,
         QStringList{openDialog} + otherOpen + unchanged},
        {"recent entry, nothing changed", RECENT, NONE, WRITABLE, zlSAVE_ANSWER_CANCEL,
         otherOpen + unchanged},
        {"Close, nothing changed", CLOSE, NONE, WRITABLE, zlSAVE_ANSWER_CANCEL, closed + unchanged},
        {"Close, a change undone", CLOSE, UNDONE, WRITABLE, zlSAVE_ANSWER_CANCEL, closed + unchanged},
        {"recent entry, a change undone", RECENT, UNDONE, WRITABLE, zlSAVE_ANSWER_CANCEL,
         otherOpen + unchanged},
        {"Exit, nothing changed", EXIT, NONE, WRITABLE, zlSAVE_ANSWER_CANCEL,
         QStringList{"project example.zlt", "fasteners 0", "as its files", "files as before",
                     "window closed"}},
        // Save saves in place, with no file dialog, and the action goes on.
        {"Open, Save", OPEN, FASTENERS, WRITABLE, zlSAVE_ANSWER_SAVE,
         QStringList{ask, openDialog} + otherOpen + saved},
        {"recent entry, Save of an undoable change", RECENT, UNDOABLE, WRITABLE, zlSAVE_ANSWER_SAVE,
         QStringList{ask} + otherOpen + saved},
        {"Close, Save", CLOSE, FASTENERS, WRITABLE, zlSAVE_ANSWER_SAVE, QStringList{ask} + closed + saved},
        {"Exit, Save", EXIT, FASTENERS, WRITABLE, zlSAVE_ANSWER_SAVE,
         QStringList{ask, "project example.zlt", "fasteners 5", "as its files", "files saved",
                     "window closed"}},
        // Don't save goes on and writes nothing.
        {"Open, Don't save", OPEN, FASTENERS, WRITABLE, zlSAVE_ANSWER_DONT_SAVE,
         QStringList{ask, openDialog} + otherOpen + unchanged},
        {"Close, Don't save", CLOSE, UNDOABLE, WRITABLE, zlSAVE_ANSWER_DONT_SAVE,
         QStringList{ask} + closed + unchanged},
        {"Exit, Don't save", EXIT, FASTENERS, WRITABLE, zlSAVE_ANSWER_DONT_SAVE,
         QStringList{ask, "project example.zlt", "fasteners 5", "differs from its files", "files as before",
                     "window closed"}},
        // A project never saved has no file to save in place: Save asks for one, and a cancelled
        // file dialog keeps it.
        {"Close, Save of a project never saved, file dialog cancelled", CLOSE, NEVER_SAVED, WRITABLE,
         zlSAVE_ANSWER_SAVE,
         QStringList{"ask Save project / Save changes to the new project?",
                     "save dialog Save Project File As...", "project never saved", "fasteners 0",
                     "differs from its files"} +
             unchanged},
    };
    int index = 0;
    int skipped = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prepare(row, index++);
        if (HasFatalFailure())
            return;
        QStringList expected;
        for (const QString& line : row.expected)
            expected << (line.contains("%1") ? line.arg(project) : line);
        QStringList seen;
        if (row.place == READ_ONLY) {
            const QString saverData = temp.path() + QString("/saver-data%1").arg(index);
            ASSERT_TRUE(QDir().mkpath(saverData));
            ASSERT_TRUE(zlSetAttributes(saverData, zlTEST_SAVER, zlTEST_SAVER_GROUP, 0700));
            const QString shown = saverData + "/outcome.txt";
            const int status = zlAsSaver([&] {
                qputenv("XDG_DATA_HOME", QFile::encodeName(saverData));
                act(row.action);
                zlWriteFileBytes(shown, outcome().join('\n').toUtf8());
                return 0;
            });
            if (status == zlNoOtherUser) {
                ++skipped;
                continue;
            }
            // A child that replaced the project dies deleting it: the threads of its cache are the
            // parent's.
            if (status != 0) {
                ADD_FAILURE() << "the saver's run ended with status " << status;
                continue;
            }
            seen = QString::fromUtf8(zlReadFileBytes(shown)).split('\n');
        } else {
            act(row.action);
            seen = outcome();
            // A question that came took the answer queued for it.
            EXPECT_EQ(host->saveAnswers.size(), expected.filter("ask ").size() == 1 ? 0 : 1);
        }
        EXPECT_EQ(seen.join('\n').toStdString(), expected.join('\n').toStdString());
    }
    if (skipped > 0)
        GTEST_SKIP() << skipped
                     << " rows of a read-only project need the saver's ids, which cannot be taken here";
}

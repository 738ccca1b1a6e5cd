// Replaying an action journal of fastener edits on the example project: the debugger dialog's Run
// beside the script manager evaluating the same lines in a loop, at two journal sizes.
//
// The journal is written by the undoable commands themselves: fasteners go into the first
// kHoles holes one by one, then are undone and redone in turn, ending undone, so the replay
// leaves the project as it found it and can be repeated. Per line the stage holds 0 to kHoles
// fixtures in the same pattern at both sizes.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "script/script_dialog.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "view3d/gl_widget.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>
#include <memory>

namespace
{

constexpr int kHoles = 50;

// The project folder and the temporary folder for the project and its journal, and the journal
// as the answer to the dialog's file question.
class BenchHost : public zlHost
{
  public:
    QString folder;
    QString file;
    QString projectFolder() const override { return folder; }
    QString tempFolder() const override { return folder; }
    QString askOpenFileName(const QString&, const QString&, const QString&) override { return file; }
};

// The example project with kHoles empty holes, opened into a 3D view that the script manager
// reaches, and the journal of `statements` fastener edits.
class JournalSession
{
  public:
    explicit JournalSession(int statements)
    {
        m_host.folder = m_dir.path();
        zlSetHost(&m_host);
        m_ok = setUp(statements);
        m_host.file = m_journal;
    }
    ~JournalSession() { zlSetHost(nullptr); }

    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    const QString& journal() const { return m_journal; }
    const QStringList& lines() const { return m_lines; }
    zlScriptManagerBase& manager() { return m_manager; }
    int fixtureCount() const { return static_cast<zlNetScene*>(m_view.scene)->fixtureCount(); }

  private:
    bool setUp(int statements)
    {
        zlExampleOptions options;
        options.gridSize = 10;
        options.installFasteners = false;
        for (int i = 0; i < kHoles; ++i)
            options.holeNodes.push_back(i);
        if (!zlWriteExampleProject(options, m_dir.path()))
            return fail("example project not written");
        m_project = zlExampleProjectPath(options, m_dir.path());
        if (!writeJournal(statements))
            return false;
        auto* scene = openScene();
        if (!scene)
            return false;
        m_view.scene = scene;
        m_manager.setScene(scene);
        m_manager.setView(&m_view);
        m_manager.registerFunctions();
        QFile file(m_journal);
        if (!file.open(QIODevice::ReadOnly))
            return fail("journal not readable");
        m_lines = QString::fromLatin1(file.readAll()).split(QRegExp("[\r\n]"), Qt::SkipEmptyParts);
        if (m_lines.size() != statements + 1)
            return fail("journal has the wrong line count");
        // The replay does real work: the first kHoles statements fill kHoles holes.
        for (int i = 0; i <= kHoles; ++i)
            if (!m_manager.evaluate(m_lines[i], m_journal).isEmpty())
                return fail("a journal line failed");
        if (scene->fixtureCount() != kHoles)
            return fail("the adds installed nothing");
        for (int i = kHoles + 1; i <= 2 * kHoles; ++i)
            m_manager.evaluate(m_lines[i], m_journal);
        if (scene->fixtureCount() != 0)
            return fail("the deletes removed nothing");
        return true;
    }

  private:
    bool fail(const char* text)
    {
        m_error = QString::fromLatin1(text);
        return false;
    }

    zlNetScene* openScene()
    {
        auto scene = std::make_unique<zlNetScene>();
        if (scene->openProject(m_project) != 0 || !scene->loadLibrary(m_project)) {
            fail("example project does not open");
            return nullptr;
        }
        return scene.release();
    }

    // Pushes kHoles adds, then undoes and redoes them all in turn until `statements` lines are
    // journaled; statements is a multiple of 2 kHoles, so the journal ends undone.
    bool writeJournal(int statements)
    {
        std::unique_ptr<zlNetScene> scene(openScene());
        if (!scene)
            return false;
        const int libraryIndex = scene->fastenerLibrary.indexOf("ExampleFastener");
        if (libraryIndex < 0 || statements % (2 * kHoles) != 0)
            return fail("no library fastener or a bad journal size");
        zlScriptJournal journal;
        if (journal.open(m_project, m_dir.path()) != 0)
            return fail("journal not created");
        m_journal = journal.fileName();
        // The commands reach the scene and the journal through the process's script manager.
        m_manager.setScene(scene.get());
        m_manager.setJournal(&journal);
        QUndoStack stack;
        std::unique_ptr<zlThroughConnectionTerm> term(scene->fastenerLibrary.entry(libraryIndex)->clone());
        for (int h = 0; h < kHoles; ++h)
            stack.push(new zlCommandAddFFE(*term, h, libraryIndex));
        for (int round = 1; round < statements / kHoles; ++round)
            for (int i = 0; i < kHoles; ++i) {
                if (round % 2 == 1)
                    stack.undo();
                else
                    stack.redo();
            }
        stack.clear();
        m_manager.setJournal(nullptr);
        m_manager.setScene(nullptr);
        if (scene->fixtureCount() != 0)
            return fail("the journal does not end undone");
        return true;
    }

    QTemporaryDir m_dir;
    BenchHost m_host;
    QString m_project;
    QString m_journal;
    QStringList m_lines;
    zlGlWidget m_view;
    zlQMZScriptManager m_manager;
    bool m_ok = false;
    QString m_error;
};

void dialogRun(benchmark::State& state)
{
    JournalSession session(int(state.range(0)));
    if (!session.ok()) {
        state.SkipWithError(session.error().toLatin1().constData());
        return;
    }
    zlDialogScript dialog;
    dialog.onButtonOpen();
    if (dialog.scriptLines() != session.lines()) {
        state.SkipWithError("the dialog holds other lines");
        return;
    }
    for (auto _ : state) {
        dialog.onButtonRun();
        state.PauseTiming();
        if (dialog.m_lineStatus->text() != "Script executed successfully" || session.fixtureCount() != 0)
            state.SkipWithError("the run failed");
        dialog.onButtonRestart();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * session.lines().size());
}

void managerLoop(benchmark::State& state)
{
    JournalSession session(int(state.range(0)));
    if (!session.ok()) {
        state.SkipWithError(session.error().toLatin1().constData());
        return;
    }
    zlScriptManagerBase& manager = session.manager();
    const QStringList& lines = session.lines();
    const QString& file = session.journal();
    for (auto _ : state) {
        int failed = 0;
        for (const QString& line : lines)
            failed += manager.evaluate(line, file).isEmpty() ? 0 : 1;
        state.PauseTiming();
        if (failed != 0 || session.fixtureCount() != 0)
            state.SkipWithError("the loop failed");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

} // namespace

BENCHMARK(dialogRun)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(managerLoop)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

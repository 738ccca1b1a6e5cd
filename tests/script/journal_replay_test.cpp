// Journals replayed: edits of every undoable command class (pushes, undos, redos) on the example
// project are journaled, the journal is then evaluated statement by statement through the script
// manager, starting with its OpenZlt line that opens the project afresh, and the replayed project
// must hold the same fixtures and holes, field for field as their records write them.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"
#include "script/command_support.h"
#include "script/edit_commands.h"
#include "script/library_commands.h"
#include "script/script_journal.h"
#include "script/script_manager.h"
#include "script/script_term_text.h"
#include "script/script_text.h"
#include "scripted_host.h"
#include "view3d/gl_widget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace
{

// Opens the project a script names as the window does: a new scene, held by the 3D view and
// handed to the script manager.
class ReplayHost : public zlScriptedHost
{
  public:
    // Returns false before the view, the manager or the held scene is touched, so a failed open
    // leaves them as they were.
    bool openProjectFromScript(const QString& path) override
    {
        zlScriptedHost::openProjectFromScript(path);
        auto scene = std::make_unique<zlNetScene>();
        // A relative path is taken from the process's current directory; an absolute one passes
        // through unchanged.
        const QString file = QDir::current().absoluteFilePath(path);
        // openProject reports success as 0, loadLibrary as true. The library is read only once the
        // project itself has opened.
        if (scene->openProject(file) != 0 || !scene->loadLibrary(file))
            return false;
        // The raw pointer is taken before the move below, which leaves the local pointer empty. A
        // second open would destroy the first scene at that move, after the view has left it.
        view->scene = scene.get();
        opened = std::move(scene);
        zlCurrentScriptManager()->setScene(opened.get());
        return true;
    }

    // Not owned. The constructor of JournalReplay sets it; openProjectFromScript uses it without a
    // check, so it must be set before a replay.
    zlGlWidget* view = nullptr;
    // Null until a script has opened a project, which is how the test tells that the journal's
    // open statement ran.
    std::unique_ptr<zlNetScene> opened;
};

// The example project on a 4 x 4 grid with fasteners "ExampleFastener" (size 3.2) in six holes,
// its library extended by the rivet "ExampleRivet" (1) and the drill "ExampleDrill" (2).
class JournalReplay
{
  public:
    // Files first, then the scene, then the journal: project and library are complete on disk
    // before the live scene reads them, so the replay's open later reads the same starting state.
    // Checks here are EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    JournalReplay()
    {
        host.temp = dir.path();
        host.folder = dir.path();
        zlExampleOptions options;
        options.gridSize = 4;
        options.holeNodes = {1, 4, 6, 9, 11, 14};
        EXPECT_TRUE(zlWriteExampleProject(options, dir.path()));
        path = zlExampleProjectPath(options, dir.path());

        zlFastenerLibrary library;
        // The new entries go into the library file, not just into the live scene, as the replayed
        // project loads its own library from disk.
        const QString libraryFile = dir.filePath(QStringLiteral("fixlib.dat"));
        EXPECT_TRUE(library.load(zlOutsidePath(libraryFile)));
        zlFixtureTerm* rivet = library.addNew(zlTermRivet);
        rivet->name = QStringLiteral("ExampleRivet");
        rivet->diameter = 3.2f;
        rivet->length = 7.25f;
        zlFixtureTerm* drill = library.addNew(zlTermDrill);
        drill->name = QStringLiteral("ExampleDrill");
        drill->diameter = 3.0f;
        EXPECT_TRUE(library.save(zlOutsidePath(libraryFile)));

        scene = std::make_unique<zlNetScene>();
        EXPECT_EQ(scene->openProject(path), 0);
        EXPECT_TRUE(scene->loadLibrary(path));
        EXPECT_EQ(scene->fixtureCount(), 6);
        // Three entries: the project's own fastener and the two added above. This also shows that
        // the scene loads the very file that was just saved.
        EXPECT_EQ(scene->fastenerLibrary.entries.size(), 3);
        host.view = &view;
        manager.registerFunctions();
        manager.setView(&view);
        manager.setScene(scene.get());
        manager.setJournal(&journal);
        // Started last, so the preparation above comes before the journal and the edits on the
        // stack come after it.
        EXPECT_EQ(journal.startForProject(path), 0);
    }
    // The members below are destroyed in reverse order, the scene before the view. Clearing the
    // pointer first keeps the view from holding a scene that is gone.
    ~JournalReplay() { view.scene = nullptr; }

    // Looked up in the current scene at each call, so it stays right after addLoadedClamp has
    // replaced the scene.
    const zlFixtureTerm* entry(int i) const { return scene->fastenerLibrary.entry(i); }

    // A clamp with forces on both parts, put into the installed-fixtures file; the project is
    // opened again from it, so that the live run and the replay start from the same files.
    // Its position in the stage.
    int addLoadedClamp()
    {
        zlClampTerm clamp;
        clamp.name = QStringLiteral("Loaded");
        clamp.normal = zlV3d(0.0f, 0.0f, 1.0f);
        clamp.pivotPosition = zlV3d(10.0f, 10.0f, 0.0f);
        // Parts, start points, end points and forces run in parallel, one element per part: part 0
        // carries +50 along z and part 1 carries -50.
        clamp.partIndices = {0, 1};
        clamp.startPositions = {clamp.pivotPosition, clamp.pivotPosition};
        clamp.endPositions = clamp.startPositions;
        clamp.forces = {zlV3d(0.0f, 0.0f, 50.0f), zlV3d(0.0f, 0.0f, -50.0f)};
        EXPECT_TRUE(scene->addFixture(clamp));
        EXPECT_TRUE(scene->writeFixtures(zlOutsidePath(scene->project.fixtureInstalledFile)));
        // The old scene ends here, and with it every term or library entry taken from it. The one
        // sequence that needs the clamp therefore calls this before its first push.
        scene = std::make_unique<zlNetScene>();
        EXPECT_EQ(scene->openProject(path), 0);
        EXPECT_TRUE(scene->loadLibrary(path));
        manager.setScene(scene.get());
        // The clamp is expected behind the six fasteners, at position 6; the type check below
        // confirms that the last term is the clamp.
        const int last = scene->fixtureCount() - 1;
        EXPECT_EQ(scene->fixture(last)->type, zlTermClamp);
        // Both forces must have come back from the file, since the journal's records could not
        // supply them.
        EXPECT_EQ(static_cast<const zlClampTerm*>(scene->fixture(last))->forces.size(), 2);
        return last;
    }

    // Evaluates the journal line by line, as the debugger does; the messages of failed lines.
    QStringList replay()
    {
        // An unreadable journal returns a message instead of an empty list, so it cannot pass for
        // a replay without failures.
        QFile file(journal.fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("no journal")};
        // The whole file is read before the first statement runs, so nothing written to it during
        // the replay is evaluated. The text after a final line break is an empty piece, which the
        // loop skips.
        QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        QStringList failures;
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i).isEmpty())
                continue;
            // An empty message means success. A failed line does not stop the loop, so one failure
            // can bring further ones from the statements that build on it.
            const QString message = manager.evaluate(lines.at(i), QStringLiteral("journal.js"));
            if (!message.isEmpty())
                failures << lines.at(i).left(60) + QStringLiteral(": ") + message;
        }
        return failures;
    }

    // Every stage term and hole by its record (the whole record of its kind, or only the base
    // record), with its selected flag and each hole's default fastener; and what no record
    // carries: each clamp's forces and each hole's net binding.
    static QStringList state(const zlNetScene& s, bool wholeRecords)
    {
        const QString& sep = zlScriptSeparator;
        // Stage terms come first, then holes, each in list order. The lists are compared element
        // by element, so a term that returns at another position counts as a difference.
        QStringList out;
        for (int i = 0; i < s.fixtureCount(); ++i) {
            const zlThroughConnectionTerm* t = s.fixture(i);
            QString line =
                (wholeRecords ? zlCommandSupport::termRecord(sep, t)
                              : zlScriptText::writeConnectionTerm(sep, t, QStringLiteral("Term"), false)) +
                (t->selected ? QStringLiteral(" selected") : QString());
            if (const auto* clamp = dynamic_cast<const zlClampTerm*>(t))
                for (const zlV3d& f : clamp->forces)
                    line += QStringLiteral(" force %1,%2,%3").arg(f.x).arg(f.y).arg(f.z);
            out << line;
        }
        for (const zlHoleTerm* h : s.holes) {
            QString nets;
            for (int c : h->netComplexNodes)
                nets += QStringLiteral(" %1").arg(c);
            out << (wholeRecords ? zlScriptText::writeHoleTerm(sep, h, QStringLiteral("Hole"), false)
                                 : zlScriptText::writeConnectionTerm(sep, h, QStringLiteral("Hole"), false)) +
                       QStringLiteral(" default ") + h->defaultFastenerName() +
                       (h->selected ? QStringLiteral(" selected") : QString()) + QStringLiteral(" nets") +
                       nets;
        }
        return out;
    }

    ReplayHost host; // first: the scenes report to it until they are gone
    // Declared before the scene and the journal, so the folder is removed only after both are
    // gone.
    QTemporaryDir dir;
    QString path;
    zlGlWidget view;
    std::unique_ptr<zlNetScene> scene;
    zlQMZScriptManager manager;
    zlScriptJournal journal;
    // Declared last and so destroyed first: the commands it owns are deleted while scene, manager
    // and journal still exist.
    QUndoStack stack;
};

// One scenario. Its edit gets a freshly built project and must leave it different from how it was
// opened, which the test checks.
struct Sequence {
    const char* what;
    bool wholeRecords; // false where a statement carries only the base record
    std::function<void(JournalReplay&)> edit;
};

// A working term with only its kind set. The mask passed to zlCommandModiFixtureSet selects what
// is taken from it, so the remaining fields can keep their defaults.
zlDrillTerm fixtureWorking(int type)
{
    zlDrillTerm working;
    working.type = type;
    return working;
}

// Built once, on the first call. The entries capture nothing and work only on the JournalReplay
// they are given, so no state passes from one sequence to the next.
const std::vector<Sequence>& sequences()
{
    static const std::vector<Sequence> table = {
        {"clamps and probes", true,
         [](JournalReplay& r) {
             const zlV3d up(0.0f, 0.0f, 1.0f);
             // push runs the command at once, so each push, undo and redo is a step of the live
             // run. The third term is undone at the end, which leaves the first clamp and the
             // probe.
             r.stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, r.scene->nodeIndexOf(0, 5), up));
             r.stack.push(new zlCommandAddClampProbe(zlTermProbe, 0, r.scene->nodeIndexOf(0, 6), up));
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, r.scene->nodeIndexOf(0, 11), up));
             r.stack.undo();
         }},
        {"selections", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandSelectSet({1, 3}, 1, true));
             r.stack.push(new zlCommandSelectSet({0, 2}, 2, true));
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandSelectSet({3}, 1, false));
             // No earlier step selects position 5, while position 2 was selected above, so the
             // undone command names terms of both sorts.
             r.stack.push(new zlCommandSelectSet({2, 5}, 2, false));
             r.stack.undo();
         }},
        {"library fixtures into holes", true,
         [](JournalReplay& r) {
             // Empties the holes so that the pushes below have somewhere to put their fixtures.
             r.stack.push(new zlCommandDelAllFixtures());
             // The arguments are the library entry, the hole and the entry's index in the library;
             // the first and the last agree in each push here.
             r.stack.push(new zlCommandAddFFE(*r.entry(0), 2, 0));
             r.stack.push(new zlCommandAddFFE(*r.entry(1), 4, 1));
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandAddFFE(*r.entry(2), 0, 2));
             r.stack.push(new zlCommandAddFFE(*r.entry(1), 2, 1)); // hole 2 is filled
             r.stack.undo();
             r.stack.push(new zlCommandAddFFE(*r.entry(0), 5, 0));
         }},
        {"fixtures into selected holes", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandDelAllFixtures());
             r.stack.push(new zlCommandSelectSet({0, 1, 3}, 1, true));
             r.stack.push(new zlCommandAddFFEToSelected());
             r.stack.undo();
             r.stack.push(new zlCommandAddFFEToSelected(r.entry(1)));
             r.stack.undo();
             r.stack.redo();
             // Hole 5 has stayed empty since all fixtures were deleted, while holes 0, 1 and 3 got
             // the rivet in the redo above.
             r.stack.push(new zlCommandSelectSet({5}, 1, true));
             r.stack.push(new zlCommandAddFFEToSelected(r.entry(2)));
         }},
        {"default fasteners into a set of holes", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandDelAllFixtures());
             // The indices are not in ascending order, so the replay also covers how the command
             // handles an unsorted set.
             r.stack.push(new zlCommandAddFFEToSet({5, 1, 3}));
             r.stack.undo();
             r.stack.redo();
             // Hole 1 is filled by now and hole 2 is empty, so the undo has to deal with a mixed
             // set.
             r.stack.push(new zlCommandAddFFEToSet({1, 2}));
             r.stack.undo();
         }},
        {"one term deleted", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandAddClampProbe(zlTermProbe, 0, r.scene->nodeIndexOf(0, 6), zlV3d()));
             r.stack.push(new zlCommandDelFixture(r.scene->fixture(1)));
             // Positions are read at the time of each push. The probe was added at 6 behind the
             // fasteners 0 to 5 and moved to 5 when the term at 1 was deleted.
             r.stack.push(new zlCommandDelFixture(r.scene->fixture(5))); // the probe
             r.stack.push(new zlCommandDelFixture(r.scene->fixture(0)));
         }},
        {"one term deleted and put back (a base record comes back)", false,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandDelFixture(r.scene->fixture(1)));
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandDelFixture(r.scene->fixture(0)));
             r.stack.undo();
             // Hole 3 is emptied first, so the next push deletes a hole without a fixture, through
             // the same command that deletes stage terms.
             r.stack.push(new zlCommandClearHolesSet({3}));
             r.stack.push(new zlCommandDelFixture(r.scene->hole(3)));
             r.stack.undo(); // the hole comes back at the end of the list
         }},
        {"a set of stage terms deleted", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandDelFixtureSet({4, 1}));
             r.stack.undo();
             r.stack.redo();
             // Four terms are left after the redo, at positions 0 to 3, so these three are all in
             // range.
             r.stack.push(new zlCommandDelFixtureSet({0, 3, 2}));
             r.stack.undo();
         }},
        {"a set of holes deleted", true,
         [](JournalReplay& r) {
             // Hole 4 is emptied for the last push: once 1 and 3 are deleted, the former holes 0,
             // 2, 4 and 5 stand at 0 to 3, and index 2 there means the former hole 4.
             r.stack.push(new zlCommandClearHolesSet({1, 3, 4}));
             r.stack.push(new zlCommandDelHolesSet({1, 3}));
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandDelHolesSet({0, 2})); // 0 is filled and stays
             r.stack.undo();
         }},
        {"holes emptied and filled again", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandClearHolesSet({1, 3}));
             r.stack.undo();
             r.stack.redo();
             // Hole 1 is already empty here. Two undos and one redo then end with just holes 1 and
             // 3 emptied.
             r.stack.push(new zlCommandClearHolesSet({0, 1}));
             r.stack.undo();
             r.stack.undo();
             r.stack.redo();
         }},
        {"all fixtures deleted and restored", true,
         [](JournalReplay& r) {
             // The clamp puts a second kind among the restored terms. It also keeps the end state
             // different from the opened one, since the sequence finishes with everything
             // restored.
             r.stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, r.scene->nodeIndexOf(0, 5), zlV3d()));
             r.stack.push(new zlCommandDelAllFixtures());
             r.stack.undo();
             r.stack.redo();
             r.stack.undo();
         }},
        {"one term changed, also in kind", true,
         [](JournalReplay& r) {
             std::unique_ptr<zlThroughConnectionTerm> edited(r.scene->fixture(1)->clone());
             // The cast relies on position 1 holding one of the project's fasteners.
             static_cast<zlFixtureTerm*>(edited.get())->diameter = 4.5f;
             edited->name = QStringLiteral("Changed");
             r.stack.push(new zlCommandModFixture(1, *edited));
             r.stack.undo();
             r.stack.redo();
             zlRivetTerm rivet;
             rivet.copyFrom(*r.scene->fixture(0));
             // Set after the copy, so the kind is rivet whatever copyFrom took over from the
             // fastener.
             rivet.type = zlTermRivet;
             rivet.length = 3.125f;
             r.stack.push(new zlCommandModFixture(0, rivet));
             r.stack.undo();
             r.stack.redo();
         }},
        {"a set of fixtures changed by mask", true,
         [](JournalReplay& r) {
             zlDrillTerm sized = fixtureWorking(zlTermFastener);
             sized.diameter = 4.1f;
             sized.forceN = 321.5f;
             // 0x202 joins 0x2 for the diameter and 0x200 for the force, each of which is also
             // used alone in this table.
             r.stack.push(new zlCommandModiFixtureSet({2, 0}, 0x202, sized));
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandModiFixtureSet({1, 2}, 0x4, fixtureWorking(zlTermDrill)));
             zlDrillTerm loaded = fixtureWorking(zlTermDrill);
             loaded.partIndex = 1;
             loaded.forceN = 77.0f;
             loaded.partIndices = {1};
             loaded.normalForces = {77.0f};
             // Position 1 is a drill by now and 4 still a fastener. The two undos take back this
             // load and the change of kind, and the redo returns only the latter; the next push
             // then drops the undone load from the stack.
             r.stack.push(new zlCommandModiFixtureSet({1, 4}, 0x200, loaded));
             r.stack.undo();
             r.stack.undo();
             r.stack.redo();
             r.stack.push(new zlCommandModiFixtureSet({3, 5}, 0x4, fixtureWorking(zlTermRivet)));
         }},
        {"a set of probes changed and put back", true,
         [](JournalReplay& r) {
             r.stack.push(new zlCommandAddClampProbe(zlTermProbe, 0, r.scene->nodeIndexOf(0, 6), zlV3d()));
             r.stack.push(new zlCommandAddClampProbe(zlTermProbe, 0, r.scene->nodeIndexOf(0, 11), zlV3d()));
             zlDrillTerm sized = fixtureWorking(zlTermFastener);
             sized.diameter = 4.1f;
             // The probes stand at 6 and 7, behind the six fasteners. The mask carries only the
             // diameter, so the working term's fastener kind does not matter. After the final undo
             // the two added probes remain as the difference from the opened project.
             r.stack.push(new zlCommandModiFixtureSet({6, 7}, 0x2, sized));
             r.stack.undo();
             r.stack.redo();
             r.stack.undo();
         }},
        {"a loaded clamp changed and put back", true,
         [](JournalReplay& r) {
             // Must come first, because it replaces the scene that the lines below read from.
             const int clamp = r.addLoadedClamp();
             std::unique_ptr<zlThroughConnectionTerm> edited(r.scene->fixture(clamp)->clone());
             edited->name = QStringLiteral("Renamed");
             r.stack.push(new zlCommandModFixture(clamp, *edited));
             r.stack.undo();
             r.stack.redo();
             // The live run changes the force and takes it back; the records carry no force.
             zlClampTerm working;
             // Only part 0 of the clamp's two parts is named, with its force going from 50 to 75.
             working.partIndices = {0};
             working.startPositions = {zlV3d(10.0f, 10.0f, 0.0f)};
             working.endPositions = working.startPositions;
             working.forces = {zlV3d(0.0f, 0.0f, 75.0f)};
             r.stack.push(new zlCommandModiFixtureSet({clamp}, 0x200, working));
             r.stack.undo();
         }},
        {"the fastening library applied to the installed fasteners", true,
         [](JournalReplay& r) {
             // As the editor's Apply: the entry's values go to the installed fasteners of its
             // name (the chosen ones: a fastener with values of its own may be left out).
             const auto apply = [&r](float diameter, float force, const QVector<int>& positions) {
                 using Command = zlCommandApplyLibrary;
                 Command::EntryChange entry;
                 entry.type = zlTermFastener;
                 entry.before = Command::valuesOf(*r.entry(0));
                 // Starting from the old values leaves diameter, force and colour as the only
                 // differences.
                 entry.after = entry.before;
                 entry.after.diameter = diameter;
                 entry.after.forceN = force;
                 entry.after.color = 0xff102030u;
                 QVector<Command::FastenerChange> fasteners;
                 for (int i : positions) {
                     const auto& fastener = static_cast<const zlFixtureTerm&>(*r.scene->fixture(i));
                     // The old values are read from the scene as it is now, so apply has to be
                     // called after the preceding pushes and undos, not prepared in advance.
                     fasteners.append({r.scene->currentStage, i, Command::valuesOf(fastener),
                                       Command::installedValues(fastener, entry.after)});
                 }
                 r.stack.push(new Command({entry}, fasteners));
             };
             // A failed ASSERT leaves only this lambda; the test itself goes on to replay and
             // compare.
             ASSERT_EQ(r.entry(0)->type, zlTermFastener);
             apply(4.5f, 1250.0f, {0, 1, 2, 3, 4, 5});
             r.stack.undo();
             r.stack.redo();
             // After the last undo, fasteners 1 and 4 hold 3.75 and 80.5, and the other four keep
             // 4.5 and 1250 from the first command.
             apply(3.75f, 80.5f, {1, 4});
             apply(5.0f, 60.0f, {0, 2});
             r.stack.undo();
         }},
        {"a set of holes changed by mask", true,
         [](JournalReplay& r) {
             zlHoleTerm resized;
             resized.size = 4.0f;
             resized.name = QStringLiteral("Wide");
             r.stack.push(new zlCommandModiFixtureSet({1, 3}, 0x42, resized));
             r.stack.undo();
             r.stack.redo();
             zlHoleTerm moved(*r.scene->hole(2));
             // The markers are shapes that belong to the hole in the scene, so the working copy
             // must not refer to them.
             moved.markers.clear();
             moved.startPositions[0] = zlV3d(21.5f, 10.25f, 0.0f);
             moved.endPositions[1] = zlV3d(21.5f, 10.25f, -3.0f);
             // Keeps the x offset in the matrix in step with the new x of 21.5 in the points
             // above.
             moved.orientations[0].m[12] = 21.5f;
             r.stack.push(new zlCommandModiFixtureSet({2}, 0x10, moved));
             r.stack.undo();
             r.stack.redo();
         }},
    };
    return table;
}

} // namespace

TEST(JournalReplayTest, EveryCommandClassReplaysOnAFreshOpen)
{
    for (const Sequence& sequence : sequences()) {
        // Each sequence gets its own folder, project and journal, so a failing one cannot disturb
        // the next.
        JournalReplay r;
        const QStringList opened = JournalReplay::state(*r.scene, true);
        sequence.edit(r);
        // Taken before the replay, from the live scene; the replay then works on the scene that
        // the host opens.
        const QStringList edited = JournalReplay::state(*r.scene, sequence.wholeRecords);
        // Without a lasting change the comparison at the end would also pass if the replay did
        // nothing. Whole records are used here even where the later comparison takes only base
        // records.
        EXPECT_NE(JournalReplay::state(*r.scene, true), opened) << sequence.what;

        EXPECT_EQ(r.replay(), QStringList()) << sequence.what;
        // ASSERT, because the lines below dereference the opened scene; its failure also ends the
        // remaining sequences.
        ASSERT_NE(r.host.opened, nullptr) << sequence.what;
        EXPECT_NE(r.host.opened.get(), r.scene.get());
        // More than one open would throw away what had been replayed up to then.
        EXPECT_EQ(r.host.scriptOpens.size(), 1) << sequence.what;
        EXPECT_EQ(JournalReplay::state(*r.host.opened, sequence.wholeRecords), edited) << sequence.what;
    }
}

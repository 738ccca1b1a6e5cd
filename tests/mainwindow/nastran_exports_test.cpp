// The window's Nastran exports: merged deck names and cuts, both merges of a deck of the
// example's grid points read back, the contact zone's two files, the hole node id pairs, the
// gravity list of the current stage and the folders the dialogs start in.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "fem/bdf_reader.h"
#include "fem/cfem_model.h"
#include "mainwindow/nastran_exports.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"
#include "view3d/gl_widget.h"

#include "binary_model_files.h"
#include "byte_builder.h"
#include "file_size_limit.h"
#include "odd_inputs.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace
{

// Pins the rules that turn a file name typed in a dialog into the names the exports write. The
// folder part is left alone and only the file name is rewritten, so a folder called "a.bdf" or
// "d.jac" comes through unchanged.
TEST(NastranExportNames, MergedDeckAndContactNames)
{
    struct Case {
        const char* chosen;
        const char* forces;
        const char* constraints;
    };
    // Each ".bdf" in the file name, in any letter case, gives way to the suffix, and a name
    // without one gets the suffix appended. So "a.Bdf.bdf" has two matches and becomes
    // "a_contForce.bdf_contForce.bdf", while "deck" becomes "deck_contForce.bdf".
    const Case cases[] = {
        {"/d/model.bdf", "/d/model_contForce.bdf", "/d/model_contact.bdf"},
        {"/d/MODEL.BDF", "/d/MODEL_contForce.bdf", "/d/MODEL_contact.bdf"},
        {"/d/deck", "/d/deck_contForce.bdf", "/d/deck_contact.bdf"},
        {"/d/a.bdf/deck", "/d/a.bdf/deck_contForce.bdf", "/d/a.bdf/deck_contact.bdf"},
        {"/d/a.Bdf.bdf", "/d/a_contForce.bdf_contForce.bdf", "/d/a_contact.bdf_contact.bdf"},
        {"deck.bdf", "deck_contForce.bdf", "deck_contact.bdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(zlMergedDeckName(c.chosen, "_contForce.bdf"), c.forces);
        EXPECT_EQ(zlMergedDeckName(c.chosen, "_contact.bdf"), c.constraints);
    }
    // ".jac" is added unless the name already ends in "jac", whatever the case and with or without
    // the dot. "zone" and "zone.ja" therefore get the ending, while "zone.JAC" and "zonejac" stay
    // as typed.
    EXPECT_EQ(zlContactExportName("/d/zone"), "/d/zone.jac");
    EXPECT_EQ(zlContactExportName("/d/zone.JAC"), "/d/zone.JAC");
    EXPECT_EQ(zlContactExportName("/d/zonejac"), "/d/zonejac");
    EXPECT_EQ(zlContactExportName("/d/zone.ja"), "/d/zone.ja.jac");
    // The contact deck's writer takes the name with a real ".jac" ending replaced by ".bdf".
    EXPECT_EQ(zlContactDeckName("/d/zone.jac"), "/d/zone.bdf");
    // Here the dot counts, unlike in the export name above: ".JAC" is replaced, but "zonejac" has
    // no real ending and gets ".bdf" appended. The deck that reaches the disk bears ".ntc"
    // instead, which the window cases further down check.
    EXPECT_EQ(zlContactDeckName("/d/zone.JAC"), "/d/zone.bdf");
    EXPECT_EQ(zlContactDeckName("/d/zonejac"), "/d/zonejac.bdf");
    EXPECT_EQ(zlContactDeckName("/d.jac/zone"), "/d.jac/zone.bdf");
    EXPECT_EQ(zlFolderOfFile("/d/e/f.bdf"), "/d/e");
    // A bare file name yields an empty folder, not ".".
    EXPECT_EQ(zlFolderOfFile("f.bdf"), "");
}

// The head of a deck is the lines before the first one that contains a stop word. Both merges
// start their output with it, and the merge cases below build their expected bytes with the same
// function, so its exact output is fixed here first.
TEST(NastranExportNames, DeckHeadBeforeTheEndCards)
{
    // The two merges cut at different places: the forces merge keeps the deck's MPCADD card, while
    // the constraints merge stops there because it writes an MPCADD of its own.
    const QStringList forces = {"ENDDATA"};
    const QStringList constraints = {"MPCADD", "ENDDATA"};
    struct Case {
        const char* name;
        QByteArray deck;
        QByteArray forHead;
        QByteArray constraintHead;
    };
    // The head ends each kept line with CR LF, even a last line that had no line end, and drops
    // empty lines. The stop word matches anywhere in a line, so "X=1 $ENDDATA" already yields an
    // empty head. The row with the zero byte passes its length, 15, explicitly (14 characters and
    // the literal's closing zero), since QByteArray would otherwise end the text at the first zero
    // and the row would lose its point.
    const Case cases[] = {
        {"ENDDATA on line 1", "ENDDATA\nGRID 1\n", "", ""},
        {"no end card: whole deck, CR LF, no empty lines", "A 1\n\nB 2\r\n\r\nC 3", "A 1\r\nB 2\r\nC 3\r\n",
         "A 1\r\nB 2\r\nC 3\r\n"},
        {"MPCADD stops the constraints only", "A\nMPCADD 1\nB\nENDDATA\nC\n", "A\r\nMPCADD 1\r\nB\r\n",
         "A\r\n"},
        {"case-sensitive", "A\nenddata\nB\nENDDATA\n", "A\r\nenddata\r\nB\r\n", "A\r\nenddata\r\nB\r\n"},
        {"zero byte ends the text", QByteArray("A\nB\0ENDDATA\nC\n", 15), "A\r\nB\r\n", "A\r\nB\r\n"},
        {"word inside a line", "X=1 $ENDDATA\nY\n", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zlDeckHead(c.deck, forces), c.forHead);
        EXPECT_EQ(zlDeckHead(c.deck, constraints), c.constraintHead);
    }
}

// Counts parsed cards by their exact name, so "MPC" does not also count "MPCADD", as a plain text
// search would. The reader must have read its deck before this is called.
int countCards(const zlBdfReader& reader, const QString& name)
{
    int n = 0;
    for (const auto& card : reader.records())
        n += card->name() == name ? 1 : 0;
    return n;
}

// Opens the example project in a real window whose dialogs are answered by a scripted host. A case
// queues the answers, calls the window's action, then compares the files written and the messages
// the host recorded. If an assertion in the set-up fails, googletest skips the body of the case,
// so the cases can use the scene without testing it again.
class NastranExports : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildProjectWindow();
        host->passOn = true;
        zlExampleOptions o;
        o.gridSize = 3;
        ASSERT_TRUE(zlWriteExampleProject(o, projectDir));
        ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(o, projectDir)));
        ASSERT_NE(window->scene(), nullptr);
        // Whatever opening the project reported is dropped, because the cases expect exact numbers
        // of messages and tree rebuilds from their own action.
        host->messages.clear();
        host->treeRebuilds.clear();
    }
    // Asks the window anew at each call instead of keeping a reference, so it follows the window
    // if its scene is replaced.
    zlNetScene& scene() { return *window->scene(); }
    // A deck with one GRID card per scene node (ids 1001 ...), a shell on the first four and
    // the cards of the tail.
    QByteArray gridDeck(const QByteArray& tail) const
    {
        // The comment line and the empty line at the top are there for the merges to deal with:
        // the empty one must vanish from the merged deck.
        QByteArray deck = "$ deck of the example's grid points\nBEGIN BULK\n\n";
        const zlNetScene& s = *window->scene();
        for (int i = 0; i < s.nodes.size(); ++i) {
            const zlV3d p = s.node(i).position;
            // Nastran's small field format: eight columns a field, with the blank one after the id
            // being the coordinate system. The widths are minimums, so a coordinate must fit in
            // eight characters; -1000.000 takes nine and would push the following fields out of
            // their columns. Node index 0 becomes grid 1001.
            deck += QString::asprintf("GRID    %-8d        %-8.3f%-8.3f%-8.3f\n", 1001 + i, p.x, p.y, p.z)
                        .toLatin1();
        }
        // The shell refers to grids 1001 to 1004, so the scene needs at least four nodes. "2.1+5"
        // is Nastran's short way of writing 2.1E+5.
        deck += "MAT1    1       2.1+5           .3\nPSHELL  1       1       .1\n"
                "CQUAD4  1       1       1001    1002    1003    1004\n";
        return deck + tail;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = temp.filePath(name);
        // The name may hold subfolders, such as "decks/model.bdf", which have to exist before the
        // file can be opened for writing.
        QDir().mkpath(QFileInfo(path).path());
        zlWriteFileBytes(path, bytes);
        return path;
    }
};

TEST_F(NastranExports, BothMergesReadBackWithTheSceneCards)
{
    // The tail serves both merges: MPCADD is kept by one and cut by the other, and grid 9999 after
    // ENDDATA must reach neither merged deck.
    const QByteArray deck =
        gridDeck("MPCADD  9       1\nENDDATA\nGRID    9999            1.0     1.0     1.0\n");
    const QString input = write("decks/model.bdf", deck);
    const int grids = scene().nodes.size();

    // The spies have to be connected before the action runs, or signals sent during the load would
    // be missed. Equal counts at the end mean that no start was left without its stop.
    QSignalSpy starts(window->view(), &zlGlWidget::sigLoadingStart);
    QSignalSpy stops(window->view(), &zlGlWidget::sigLoadingStop);
    host->fileAnswers.enqueue(input);
    window->onActionContactForces();
    EXPECT_GE(starts.count(), 1) << "the deck's load reports to the view";
    EXPECT_EQ(stops.count(), starts.count());
    // The window remembers the folder of the chosen deck, not the deck itself.
    EXPECT_EQ(window->bdfFolder, temp.filePath("decks"));
    ASSERT_NE(scene().cfemModel, nullptr);
    ASSERT_NE(scene().cfemModel->model(), nullptr);
    const QByteArray forces = zlReadFileBytes(temp.filePath("decks/model_contForce.bdf"));
    EXPECT_TRUE(forces.startsWith(zlDeckHead(deck, {"ENDDATA"})));
    // What follows the head must be exactly the scene's force cards and one closing ENDDATA.
    // Comparing the remainder byte for byte also rules out anything taken from behind the deck's
    // own end.
    EXPECT_EQ(forces.mid(zlDeckHead(deck, {"ENDDATA"}).size()),
              scene().exportContactForces() + "ENDDATA\r\n");
    zlBdfReader forceReader;
    ASSERT_TRUE(forceReader.read(forces));
    // Reading the file back shows that it is still a valid deck: the forces merge adds no grid
    // points, so the count equals the scene's nodes.
    EXPECT_EQ(countCards(forceReader, "GRID"), grids);
    EXPECT_EQ(forces.count("MPCADD  9"), 1) << "the forces merge keeps the MPCADD card";
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).title, "merge BDF");
    EXPECT_EQ(host->messages.at(0).text,
              "Forces for contact nodes are added to BDF file \"model_contForce.bdf\"");

    host->messages.clear();
    // The same deck is queued again, since each answer serves one dialog. The deck merged is the
    // original, not the output of the first merge.
    host->fileAnswers.enqueue(input);
    window->onActionContactBDF();
    const QByteArray merged = zlReadFileBytes(temp.filePath("decks/model_contact.bdf"));
    const QByteArray head = zlDeckHead(deck, {"MPCADD", "ENDDATA"});
    ASSERT_TRUE(merged.startsWith(head));
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(merged));
    const int added = countCards(reader, "MPC");
    // The number of MPC cards is taken from the output itself, so the check holds for any number
    // of contact points: the scene's grids plus one new grid for each MPC.
    EXPECT_EQ(countCards(reader, "GRID"), grids + added) << "one GRID per added point";
    EXPECT_EQ(countCards(reader, "SPC1"), 2);
    EXPECT_EQ(merged.count("ENDDATA"), 1);
    // The head ends before the deck's MPCADD, so the single one found here is the one the merge
    // wrote. The leading line feed makes the search match only at the start of a line.
    EXPECT_EQ(merged.count("\nMPCADD"), 1) << "the deck's own MPCADD is cut";
    EXPECT_TRUE(merged.contains("SPCADD"));
    EXPECT_TRUE(merged.contains("FORCE"));
    EXPECT_FALSE(merged.contains("9999"));
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).text, "MPC for contact nodes are added to BDF file \"model_contact.bdf\"");
    EXPECT_EQ(zlReadFileBytes(input), deck) << "the input stays as it was";
}

// The computed example: both merges, the nets and the contact zone written into a new folder.
TEST_F(NastranExports, ComputedProjectExportedEndToEnd)
{
    // The forces exist only after a computation; further down, the FORCE cards are required to be
    // there.
    ASSERT_TRUE(window->onActionCalculate());
    const QByteArray deck = gridDeck("ENDDATA\n");
    const QString input = write("in/model.bdf", deck);
    const QString out = temp.filePath("exports");
    ASSERT_TRUE(QDir().mkpath(out));
    host->fileAnswers.enqueue(input);
    window->onActionContactForces();
    host->fileAnswers.enqueue(input);
    window->onActionContactBDF();
    host->fileAnswers.enqueue(out + "/nets.net");
    window->onActionExportNet();
    host->fileAnswers.enqueue(out + "/zone");
    window->onActionExportContact();
    const QString binary = out + "/binary";
    ASSERT_TRUE(QDir().mkpath(binary));
    // The problem is looked up for the files that hold its factor and the inverse of it. The
    // binary export writes matrices of the same kind, and the loop after it checks that these
    // caches come through unchanged.
    const zlQuadraticProblem* primal =
        scene().calculation->findProblem(scene().netSet->activeNet()->index, 0, false, 0);
    ASSERT_NE(primal, nullptr);
    const QStringList caches = {primal->factors.files().chol().path(),
                                primal->factors.files().invChol().path()};
    // The caches must be complete before their bytes are taken, or a later difference could come
    // from a write still under way instead of from the export.
    scene().calculation->waitForCacheFiles();
    QList<QByteArray> cacheBytes;
    for (const QString& cache : caches)
        cacheBytes << zlReadFileBytes(cache);
    host->folderAnswers.enqueue(binary);
    host->choices.enqueue(0);
    window->onActionExportBinModel();
    for (int i = 0; i < caches.size(); ++i) {
        // An empty read on both sides would compare equal, so the bytes noted before the export
        // must not be empty.
        EXPECT_FALSE(cacheBytes[i].isEmpty());
        EXPECT_EQ(zlReadFileBytes(caches[i]), cacheBytes[i]) << caches[i].toStdString();
    }

    const QByteArray forces = zlReadFileBytes(temp.filePath("in/model_contForce.bdf"));
    const QByteArray forceCards = scene().exportContactForces();
    EXPECT_TRUE(forceCards.contains("FORCE")) << "the computed nodes carry forces";
    // The cards are generated afresh after the merges and must match what the merge wrote, so
    // exporting has to be repeatable and must not alter the computed forces.
    EXPECT_EQ(forces, zlDeckHead(deck, {"ENDDATA"}) + forceCards + "ENDDATA\r\n");
    zlBdfReader forceReader;
    ASSERT_TRUE(forceReader.read(forces));
    EXPECT_EQ(countCards(forceReader, "GRID"), scene().nodes.size());
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(zlReadFileBytes(temp.filePath("in/model_contact.bdf"))));
    EXPECT_EQ(countCards(reader, "GRID"), scene().nodes.size() + countCards(reader, "MPC"));
    EXPECT_EQ(zlReadFileBytes(input), deck);
    EXPECT_TRUE(QFileInfo(out + "/zone.jac").size() > 0);
    EXPECT_TRUE(QFileInfo::exists(out + "/zone.ntc"));
    EXPECT_GT(QDir(out).entryList({"*.net"}, QDir::Files).size(), 0);
    // The net export set this folder. The contact export and the binary export, which went to a
    // subfolder, leave it where it was.
    EXPECT_EQ(window->exportFolder, out);
    const QStringList written = QDir(binary).entryList(QDir::Files);
    for (const char* name :
         {"constrIdxVec.bin", "compNodeMap.bin", "constrIdxVecForce.bin", "gapVecForce.bin", "gapVec.bin",
          "rigMatr_0.bin", "cholMatr.bin", "icholMatr.bin", "fastHoles.slv", "holeForce.bin", "drillData.bin",
          "nodeConstraints.bin"})
        EXPECT_TRUE(written.contains(name)) << name;
    // The check runs over what the folder really holds, so a file beyond the names listed above is
    // examined as well.
    for (const QString& name : written)
        EXPECT_TRUE(zlBinaryModelFiles::fits(name, zlReadFileBytes(binary + "/" + name)))
            << name.toStdString();
}

// A deck the reader refuses is merged with neither: the box names it with the reader's words, no
// success is claimed and no merged deck is written (an older one stays as it was); a deck it reads
// gets its merge, which ends with ENDDATA for both kinds of cards.
TEST_F(NastranExports, UnreadableDeckIsRefusedAndAMergedDeckEndsWithEndData)
{
    // The GRID card has a word where its first coordinate belongs. The refusal must quote this
    // very line, which is why the expected message below repeats it.
    const QByteArray bad = "BEGIN BULK\nGRID    1       7       nonsense\nENDDATA\n";
    const QByteArray good = gridDeck("ENDDATA\nGRID    9999            1.0     1.0     1.0\n");
    const struct {
        const char* name;
        bool forces;
        bool readable;
        const char* deck;   // the deck chosen, in the temporary folder
        const char* merged; // its merged deck
    } cases[] = {
        {"forces, unreadable deck", true, false, "bad.bdf", "bad_contForce.bdf"},
        {"constraints, unreadable deck", false, false, "bad.bdf", "bad_contact.bdf"},
        {"forces, readable deck", true, true, "good.bdf", "good_contForce.bdf"},
        {"constraints, readable deck", false, true, "good.bdf", "good_contact.bdf"},
    };
    const QString older = temp.filePath("bad_contact.bdf");
    // Only the constraints case finds an older merge in place. The forces case starts without one,
    // so the two unreadable rows check both outcomes: no file appears, and an existing file keeps
    // its bytes.
    zlWriteFileBytes(older, "older merge");
    // The unreadable decks must come first: they expect the scene to have no exchange model yet,
    // and a deck that is read creates one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = write(c.deck, c.readable ? good : bad);
        const QString merged = temp.filePath(c.merged);
        if (c.forces)
            QFile::remove(merged);
        host->messages.clear();
        host->fileAnswers.enqueue(input);
        c.forces ? window->onActionContactForces() : window->onActionContactBDF();
        ASSERT_EQ(host->messages.size(), 1);
        const zlScriptedHost::Entry& said = host->messages.at(0);
        if (!c.readable) {
            EXPECT_EQ(said.title, "Read bdf file");
            EXPECT_EQ(said.text, "File can't be read: \"" + input +
                                     "\"\r\nGRID    1       7       nonsense\r\n" +
                                     "No merged deck is written.");
            EXPECT_EQ(scene().cfemModel, nullptr) << "the exchange model is not replaced";
            if (c.forces)
                EXPECT_FALSE(QFileInfo::exists(merged));
            else
                EXPECT_EQ(zlReadFileBytes(older), "older merge");
            continue;
        }
        EXPECT_EQ(said.title, "merge BDF");
        const QByteArray out = zlReadFileBytes(merged);
        // The preceding CR LF is part of the check, so ENDDATA has to stand on a line of its own.
        EXPECT_TRUE(out.endsWith("\r\nENDDATA\r\n")) << out.right(80).toStdString();
        EXPECT_EQ(out.count("ENDDATA"), 1);
        EXPECT_FALSE(out.contains("9999")) << "nothing after the deck's own ENDDATA";
        zlBdfReader reader;
        EXPECT_TRUE(reader.read(out));
    }
    EXPECT_EQ(zlReadFileBytes(temp.filePath("bad.bdf")), bad);

    host->messages.clear();
    // No answer is queued, so the dialog returns without a file. A cancelled export has to end
    // silently, with neither an error nor a success message.
    window->onActionContactForces(); // cancelled
    EXPECT_TRUE(host->messages.isEmpty());
}

// A pipe at the chosen deck's name is neither read nor waited on: the deck cannot be read and
// nothing is merged.
TEST_F(NastranExports, PipeAtTheDeckIsNotMerged)
{
    const QString input = temp.filePath("pipe.bdf");
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, input));
    for (bool forces : {true, false}) {
        SCOPED_TRACE(forces ? "forces" : "constraints");
        host->messages.clear();
        host->fileAnswers.enqueue(input);
        ::alarm(60); // a merge that waits on the pipe is ended here, and the test with it
        forces ? window->onActionContactForces() : window->onActionContactBDF();
        ::alarm(0);
        ASSERT_EQ(host->messages.size(), 1);
        EXPECT_EQ(host->messages.at(0).title, "Read bdf file");
        // Only the start and the end of the text are fixed; the reason between them is left open.
        EXPECT_TRUE(host->messages.at(0).text.startsWith("File can't be read: \"" + input + "\"\r\n"));
        EXPECT_TRUE(host->messages.at(0).text.endsWith("\r\nNo merged deck is written."));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath(forces ? "pipe_contForce.bdf" : "pipe_contact.bdf")));
    }
}

TEST_F(NastranExports, NetAndContactZoneFilesAndTheirFolders)
{
    const QString folder = temp.filePath("out");
    QDir().mkpath(folder);
    host->fileDialogs.clear();
    host->fileAnswers.enqueue(folder + "/zone");
    window->onActionExportContact();
    EXPECT_TRUE(QFileInfo::exists(folder + "/zone.jac"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/zone.ntc"));
    // The exact number of files shows that the export leaves nothing else behind, such as a deck
    // under the ".bdf" name it works with.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(window->exportFolder, projectDir) << "the contact export keeps the start folder";
    // A name ending in "jac" without the dot keeps its last characters in the deck's name.
    host->fileAnswers.enqueue(folder + "/zonejac");
    window->onActionExportContact();
    EXPECT_TRUE(QFileInfo::exists(folder + "/zonejac"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/zonejac.ntc"));
    // Two more files, not one: "zonejac" is kept as the name of the list and does not overwrite
    // "zone.jac".
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
    // Each export says which two files it wrote.
    QStringList said;
    for (const zlScriptedHost::Entry& e : host->messages)
        said.append(e.title + ": " + e.text);
    EXPECT_EQ(said,
              QStringList({"Export contact zone: The contact node list is written to \"" + folder +
                               "/zone.jac\"\nThe contact deck is written to \"" + folder + "/zone.ntc\"",
                           "Export contact zone: The contact node list is written to \"" + folder +
                               "/zonejac\"\nThe contact deck is written to \"" + folder + "/zonejac.ntc\""}));
    EXPECT_EQ(host->messageKinds, QList<int>({zlMESSAGE_INFO, zlMESSAGE_INFO}));

    host->fileAnswers.enqueue(folder + "/nets.net");
    window->onActionExportNet();
    // Unlike the contact export, the net export moves the start folder to where its file went.
    EXPECT_EQ(window->exportFolder, folder);
    EXPECT_GT(QDir(folder).entryList({"*.net"}, QDir::Files).size(), 0);
    // Two contact exports and one net export have asked so far, so index 2 is the net dialog.
    ASSERT_EQ(host->fileDialogs.size(), 3);
    EXPECT_EQ(host->fileDialogs.at(0).title, "Export contact zone...");
    EXPECT_EQ(host->fileDialogs.at(0).text, projectDir);
    EXPECT_EQ(host->fileDialogs.at(2).title, "Export net...");
}

// Every export of the window that cannot write its file says so, naming the file, and claims
// no success: once for a folder standing where the file should be, once for a disk that fills
// after the first bytes (a file-size limit).
TEST_F(NastranExports, ExportsReportAFileTheyCannotWrite)
{
    const QString deck = write("decks/model.bdf", gridDeck("ENDDATA\n"));
    const QString out = temp.filePath("out");
    // The name chosen and the file that fails are held apart because they often differ: "nets.net"
    // is written as "nets_Plate0.net", and "zone" gives two files, each with a row of its own.
    struct Case {
        const char* name;
        QString chosen;   // the dialog's answer
        const char* file; // the file that cannot be written, in out or beside the deck
        std::function<void()> run;
        const char* title;
    };
    const Case cases[] = {
        {"net", out + "/nets.net", "nets_Plate0.net", [this] { window->onActionExportNet(); }, "Export net"},
        {"contact zone", out + "/zone", "zone.jac", [this] { window->onActionExportContact(); },
         "Export contact zone"},
        {"contact deck", out + "/zone", "zone.ntc", [this] { window->onActionExportContact(); },
         "Export contact zone"},
        {"hole ids", out + "/ids.txt", "ids.txt", [this] { window->onActionExportHoleInd(); },
         "Export hole ids"},
        {"camera", out + "/view", "view.cam", [this] { window->onTriggeredCameraSave(false); },
         "Save camera"},
        {"deck with contact forces", deck, "model_contForce.bdf", [this] { window->onActionContactForces(); },
         "merge BDF"},
        {"deck with contact constraints", deck, "model_contact.bdf", [this] { window->onActionContactBDF(); },
         "merge BDF"},
    };
    for (bool full : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (full ? ", disk full" : ", folder in the way"));
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            // The failing file lies in the folder of the chosen name, which for the two deck rows
            // is "decks" and not the folder just emptied.
            const QString target = QFileInfo(c.chosen).path() + "/" + c.file;
            // A folder the case before put there goes too.
            QDir(target).removeRecursively();
            // Both removals are needed: the one above takes away a folder and does nothing to a
            // plain file, this one takes away the file. Whichever does not apply fails quietly.
            QFile::remove(target);
            // On a full disk only the file of the case is cut: the files before it are there.
            const bool later = QString(c.file) == "zone.ntc";
            // "zone.ntc" is written after "zone.jac", so a size limit would stop the export at the
            // first file and the wrong name would be reported. In the second round this row
            // therefore gets a folder in its way again and runs without a limit.
            if (!full || later)
                QDir().mkpath(target);
            host->messages.clear();
            host->fileAnswers.enqueue(c.chosen);
            {
                // Four bytes let a write begin and then fail. The inner block confines the limit
                // to the export, so that it does not touch what the test itself writes afterwards.
                zlFileSizeLimit limit(full && !later ? 4 : RLIM_INFINITY);
                c.run();
            }
            // Taking the last message of an empty list is not allowed, so the failure is recorded
            // and the loop moves on to the next row.
            if (host->messages.isEmpty()) {
                ADD_FAILURE() << "nothing reported";
                continue;
            }
            EXPECT_EQ(host->messages.last().title, c.title);
            // The reason must be the system's own text for the error. With the limit in force that
            // is EFBIG, for example for "nets_Plate0.net"; with a folder in the way it is EISDIR,
            // which holds for "zone.ntc" in both rounds.
            EXPECT_EQ(host->messages.last().text,
                      QString("Cannot write \"") + c.file +
                          "\": " + QString::fromLocal8Bit(std::strerror(full && !later ? EFBIG : EISDIR)));
            // Only the last message has to be the error, but an earlier one must not claim success
            // either.
            for (const zlScriptedHost::Entry& e : host->messages)
                EXPECT_FALSE(e.text.contains("added to BDF file"));
        }
    }
}

TEST_F(NastranExports, HoleNodeIdPairsOnOneLine)
{
    const zlCalcNet* net = scene().netSet->activeNet();
    ASSERT_GT(scene().holes.size(), 0);
    // Expected by position: the nodes of the two plates that lie under each hole's position.
    QByteArray expected;
    for (const zlHoleTerm* hole : scene().holes) {
        ASSERT_EQ(hole->partIndices.size(), 2);
        // A hole refers to its node pair separately for each net, so the index is looked up for
        // the active net, the one the export works on.
        const zlComplexNode record = scene().subAreaRecord(hole->netComplexNodes.value(net->index, -1));
        ASSERT_EQ(record.nodeIndices.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const zlNetNode& n = scene().node(record.nodeAt(k));
            // The order within a pair matters: the first id belongs to the hole's first part and
            // the second id to its second part. The file has no labels, so a swap could not be
            // noticed by its reader.
            EXPECT_EQ(n.partIndex, hole->partIndices.at(k));
            EXPECT_FLOAT_EQ(n.position.x, hole->pivotPosition.x);
            EXPECT_FLOAT_EQ(n.position.y, hole->pivotPosition.y);
            // A space follows each id, the last one included, so the expected text ends with a
            // space and has no line end.
            expected += QByteArray::number(n.id) + ' ';
        }
    }
    const QString out = temp.filePath("ids.txt");
    host->fileAnswers.enqueue(out);
    window->onActionExportHoleInd();
    EXPECT_EQ(zlReadFileBytes(out), expected);
    EXPECT_FALSE(expected.contains('\n'));

    // A complex node without its second node contributes nothing.
    const int first = scene().holes.at(0)->netComplexNodes.at(net->index);
    zlComplexNode cut = scene().subAreaRecord(first);
    // The pair is noted before the record is cut, since its second node can no longer be read
    // afterwards.
    const QByteArray firstPair = QByteArray::number(scene().node(cut.nodeAt(0)).id) + ' ' +
                                 QByteArray::number(scene().node(cut.nodeAt(1)).id) + ' ';
    // Nodes and part ids run in parallel, so both lists are shortened together.
    cut.nodeIndices.resize(1);
    cut.partIds.resize(1);
    scene().setSubAreaRecord(first, cut);
    host->fileAnswers.enqueue(out);
    window->onActionExportHoleInd();
    // The first hole drops out entirely, and its remaining node is not written alone. Because the
    // same file is used again, this also shows that the export replaces the old content and does
    // not append to it.
    EXPECT_EQ(zlReadFileBytes(out), expected.mid(firstPair.size()));
}

TEST_F(NastranExports, GravityLoadedOrRefused)
{
    zlStage* stage = scene().currentStageObject();
    ASSERT_NE(stage, nullptr);
    const QString before = stage->gravityFileName();

    // The list names one matrix for net 0 while the example has two movable parts. The file
    // "none_0.bnr" does not exist either, yet the message is about the count, so the count is
    // checked before the files are looked for.
    const QString missing =
        write("g/missing.dat", "Direction = 0 0 -1\r\nValue = 9.81\r\nGravityMatrix =none_0.bnr\r\n");
    host->fileAnswers.enqueue(missing);
    window->onActionGravityLoad();
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).title, "Read gravityfile");
    EXPECT_EQ(host->messages.at(0).text,
              "Error: gravity couldn't be uploaded: \"" + missing +
                  "\": it names fewer gravity matrix files for net 0 (1) than there are movable parts (2)");
    EXPECT_EQ(stage->gravityFileName(), before);
    EXPECT_TRUE(host->treeRebuilds.isEmpty());

    zlByteBuilder bytes;
    // Both plates get the same bytes. The file name alone assigns a matrix: "GravMatrPlate1_0.bnr"
    // belongs to part Plate1 and net 0.
    bytes.text("g").i32(1).i32(0).i32(0).i32(1).i32(2).f32(-0.75f);
    write("g/GravMatrPlate0_0.bnr", bytes.bytes());
    write("g/GravMatrPlate1_0.bnr", bytes.bytes());
    const QString list =
        write("g/list.dat", "Direction = 0 0 -1\r\nValue = 9.81\r\nGravityMatrix =GravMatrPlate0_0.bnr\r\n"
                            "GravityMatrix =GravMatrPlate1_0.bnr\r\n");
    host->messages.clear();
    host->fileDialogs.clear();
    host->fileAnswers.enqueue(list);
    window->onActionGravityLoad();
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(stage->gravityFileName(), list);
    // The stage holds direction times value: -1 times 9.81 along z. Multiplying by -1 is exact in
    // floating point, so the comparison needs no tolerance.
    EXPECT_EQ(stage->gravity.z, -9.81f);
    // A successful load rebuilds the stage tree exactly once, whereas the refused one above
    // rebuilt nothing.
    EXPECT_EQ(host->treeRebuilds, QList<int>{zlTREE_STAGE});
    ASSERT_EQ(host->fileDialogs.size(), 1);
    EXPECT_EQ(host->fileDialogs.at(0).title, "Open file list for gravity load ");
    EXPECT_EQ(host->fileDialogs.at(0).text, projectDir);
}

// A refused gravity list or matrix: the box says which file and why, at which line where the list
// has one; the stage keeps its gravity.
TEST_F(NastranExports, GravityRefusalsSayWhy)
{
    zlStage* stage = scene().currentStageObject();
    ASSERT_NE(stage, nullptr);
    const QString before = stage->gravityFileName();
    // The expected texts depend on this: with a single net, index 0 is the only valid one, and the
    // row with "_3" quotes the count of 1.
    ASSERT_EQ(scene().netCount(), 1);
    const QByteArray matrices =
        "GravityMatrix =GravMatrPlate0_0.bnr\r\nGravityMatrix =GravMatrPlate1_0.bnr\r\n";
    // Rows for faults in the list expect a line number where one line is to blame; a missing Value
    // has no such line, and faults of a matrix name the matrix file instead. The zero byte is
    // appended as a single character, since inside a literal it would end the text early.
    const struct {
        const char* what;
        QByteArray list;
        const char* why; // %1: the list quoted, %2: the folder of the list
    } cases[] = {
        {"a zero byte", QByteArray("Direction = 0 0 -1\r\nValue = 9.") + '\0' + "81\r\n" + matrices,
         "line 2 of %1 holds a zero byte: it is no text"},
        {"a word for the value", "Direction = 0 0 -1\r\nValue = heavy\r\n" + matrices,
         "line 2 of %1, field Value: \"heavy\" is not a number"},
        {"a direction of two numbers", "Direction = 0 -1\r\nValue = 9.81\r\n" + matrices,
         "line 1 of %1: the Direction holds 2 numbers, not 3"},
        {"a matrix that is no .bnr file", "Direction = 0 0 -1\r\nValue = 9.81\r\nGravityMatrix =m.txt\r\n",
         "line 3 of %1: the GravityMatrix \"m.txt\" is no \".bnr\" file"},
        {"a net the project does not have",
         "Direction = 0 0 -1\r\nValue = 9.81\r\nGravityMatrix =GravMatrPlate0_3.bnr\r\n",
         "line 3 of %1: the GravityMatrix \"GravMatrPlate0_3.bnr\" is for net 3, which the project does not "
         "have (it has 1 nets)"},
        {"no value", "Direction = 0 0 -1\r\n" + matrices, "%1: it gives no gravity Value"},
        {"a matrix file missing",
         "Direction = 0 0 -1\r\nValue = 9.81\r\nGravityMatrix =GravMatrPlate0_0.bnr\r\n"
         "GravityMatrix =GravMatrNone_0.bnr\r\n",
         "\"%2/GravMatrNone_0.bnr\": no such file"},
        {"a matrix file of no part",
         "Direction = 0 0 -1\r\nValue = 9.81\r\nGravityMatrix =GravMatrPlate0_0.bnr\r\n"
         "GravityMatrix =GravMatrWing_0.bnr\r\n",
         "\"%2/GravMatrWing_0.bnr\": its part \"Wing\" is no movable part of the model"},
    };
    zlByteBuilder bytes;
    bytes.text("g").i32(1).i32(0).i32(0).i32(1).i32(2).f32(-0.75f);
    write("g/GravMatrPlate0_0.bnr", bytes.bytes());
    write("g/GravMatrPlate1_0.bnr", bytes.bytes());
    // This file exists and has the same content as the good ones, so its row can fail only over
    // the part name. "GravMatrNone_0.bnr" is deliberately never written.
    write("g/GravMatrWing_0.bnr", bytes.bytes());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->messages.clear();
        const QString list = write("g/list.dat", c.list);
        host->fileAnswers.enqueue(list);
        window->onActionGravityLoad();
        // Only messages with the title of the gravity reader are gathered, and comparing with a
        // list of one also fails if the same refusal is reported twice.
        QStringList texts;
        for (const auto& m : host->messages)
            if (m.title == "Read gravityfile")
                texts << m.text;
        EXPECT_EQ(texts, QStringList{"Error: gravity couldn't be uploaded: " +
                                     QString::fromLatin1(c.why)
                                         .replace("%1", "\"" + list + "\"")
                                         .replace("%2", temp.filePath("g"))});
        // Checked after each row, so a list that is refused late, once its first matrix was found
        // to be good, must not leave its name behind in the stage either.
        EXPECT_EQ(stage->gravityFileName(), before);
    }
}

} // namespace

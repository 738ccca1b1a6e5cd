// The open project holds its folder: when its path is made to name another folder between the
// open and a save, or between two computations (a colleague sharing the folder above renames it
// and puts a link to another folder of the user's at its name), the save writes nothing and says
// why, and the computation writes into the folder it holds; the other folder is never written.
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "foundation/log.h"
#include "foundation/project_folder.h"
#include "initgap/init_gap_interpolation.h"
#include "saved_example.h"
#include "square_shell_deck.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The names whose bytes differ between two trees, or that only one has.
std::string changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList names;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value() || !after.contains(it.key()))
            names << it.key();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            names << it.key();
    return names.join(", ").toStdString();
}

struct SwapRow {
    const char* what;
    // Puts something at the project folder's name, once the folder was renamed to moved; other is
    // the user's other folder.
    std::function<bool(const QString& name, const QString& other)> put;
};

void PrintTo(const SwapRow& row, std::ostream* out)
{
    *out << row.what;
}

const SwapRow kSwaps[] = {
    {"a link to the user's other copy of the project",
     [](const QString& name, const QString& other) {
         return ::symlink(QFile::encodeName(other).constData(), QFile::encodeName(name).constData()) == 0;
     }},
    {"a relative link to the user's other copy of the project",
     [](const QString& name, const QString&) {
         return ::symlink("private", QFile::encodeName(name).constData()) == 0;
     }},
};

class HeldFolder : public InterruptedSave, public ::testing::WithParamInterface<SwapRow>
{
  public:
    void SetUp() override
    {
        InterruptedSave::SetUp();
        if (HasFatalFailure())
            return;
        shared = dir.filePath("shared");
        moved = dir.filePath("shared.moved");
        other = dir.filePath("private");
        copyFolder(dir.filePath("older"), shared);
        copyFolder(dir.filePath("older"), other);
        // The user's own lines in his other copy, which a save into it would lose.
        const QString map = other + '/' + QFileInfo(projectName).completeBaseName() + "_fastmap.dat";
        zlWriteFileBytes(map, zlReadFileBytes(map) + "# the user's own line\r\n");
    }

    // Renames the project's folder away and puts the row's thing at its name.
    bool swap() const
    {
        return ::rename(QFile::encodeName(shared), QFile::encodeName(moved)) == 0 &&
               GetParam().put(shared, other);
    }

    // Opens the project in a child, swaps its folder, saves it to path (mode) and returns the
    // status, the reason registered, the names the save changed in the project's own folder and
    // the file the failure names, a line each; none when the child could not open or swap.
    QStringList saveAfterSwap(const QString& path, int mode) const
    {
        const QString project = shared + '/' + projectName;
        const QString result = dir.filePath("result");
        const int ran = zlRunInChild([&]() {
            ::alarm(120);
            std::unique_ptr<zlNetScene> scene;
            if (zlOpenWithLibrary(scene, project) != 0)
                return 2;
            const QMap<QString, QByteArray> movedBefore = zlTreeOf(shared);
            if (!swap())
                return 3;
            const int status = scene->saveProject(path, mode);
            zlWriteFileBytes(result, QByteArray::number(status) + '\n' + zlErrorReason().toUtf8() + '\n' +
                                         QByteArray::fromStdString(changed(movedBefore, zlTreeOf(moved))) +
                                         '\n' + (status == 0 ? QByteArray() : zlErrorFileName().toUtf8()));
            return 0;
        });
        return ran == 0 ? QString::fromUtf8(zlReadFileBytes(result)).split('\n') : QStringList();
    }

    QString shared;
    QString moved;
    QString other;
};

} // namespace

// A save beside the project, in place or a Save As under a new name in its folder, once the
// folder was replaced writes nothing and says why.
TEST_P(HeldFolder, SavesBesideTheProjectRefuseAFolderThatIsNoLongerItsOwn)
{
    const struct {
        const char* name;
        int mode;
    } saves[] = {{"", 0}, {"example2.zlt", zlNetScene::SAVE_AS}};
    // The words name the folder the path named at the open and the folder the project is in now,
    // which a Save As may write as any other but the old path's.
    const QString now = QFileInfo(dir.path()).canonicalFilePath() + "/shared.moved";
    const QString words =
        QStringLiteral("the folder \"%1\" was moved or replaced since the project was opened; the "
                       "project open is the one now in \"%2\": save it with Save As anywhere "
                       "but in \"%1\" (in \"%2\" too)")
            .arg(shared, now);
    for (const auto& save : saves) {
        SCOPED_TRACE(save.mode);
        const QMap<QString, QByteArray> before = zlTreeOf(other);
        const QStringList lines =
            saveAfterSwap(shared + '/' + (*save.name ? QString(save.name) : projectName), save.mode);
        ASSERT_GE(lines.size(), 2);
        EXPECT_NE(lines.at(0), "0") << "the save said it succeeded";
        EXPECT_EQ(lines.at(1), words);
        EXPECT_EQ(lines.value(2), "") << "the project's own folder changed";
        EXPECT_EQ(changed(before, zlTreeOf(other)), "") << "the save wrote into the user's other folder";
        // The folder back at its name for the next save.
        ASSERT_TRUE(QFile::remove(shared) && QFile::rename(moved, shared));
    }
}

TEST_P(HeldFolder, ComputationWritesIntoTheFolderItHolds)
{
    const QMap<QString, QByteArray> before = zlTreeOf(other);
    const QString project = shared + '/' + projectName;
    const QString result = dir.filePath("result");
    ASSERT_EQ(zlRunInChild([&]() {
                  ::alarm(120);
                  zlScriptedHost boxes;
                  boxes.folder = shared;
                  std::unique_ptr<zlNetScene> scene;
                  if (zlOpenWithLibrary(scene, project) != 0)
                      return 2;
                  const bool first = scene->netSet->computeAndSave();
                  if (!swap())
                      return 3;
                  scene->setCalculationNeeded(true);
                  const bool second = scene->netSet->computeAndSave();
                  scene->setCalculationNeeded(true);
                  const bool third = scene->netSet->computeAndSave();
                  // The window heard once what became of the folder, with what the computation did.
                  const QStringList told = boxes.messageTexts(QStringLiteral("Calculation"));
                  zlWriteFileBytes(result, QByteArray::number(first) + QByteArray::number(second) +
                                               QByteArray::number(third) + '\n' +
                                               QByteArray::number(told.size()) + '\n' +
                                               told.value(0).toUtf8());
                  return 0;
              }),
              0);
    const QStringList lines = QString::fromUtf8(zlReadFileBytes(result)).split('\n');
    EXPECT_EQ(lines.value(0), "111");
    EXPECT_EQ(lines.value(1), "1") << "the moved folder was not told once in the window";
    EXPECT_EQ(
        lines.value(2),
        QStringLiteral("The folder \"%1\" was moved or replaced since the project was opened; the project "
                       "open is the one now in \"%2\". The caches and gaps are written into the project's "
                       "own folder, held since the open, wherever it is now; the project cannot be "
                       "saved in place: save it with Save As anywhere but in \"%1\" (in \"%2\" too).")
            .arg(shared, QFileInfo(moved).canonicalFilePath()));
    EXPECT_EQ(changed(before, zlTreeOf(other)), "") << "the computation wrote into the user's other folder";
    // The second computation's gaps are in the project's own folder, where it is now.
    EXPECT_TRUE(QFileInfo::exists(moved + "/calc_gap/calc1_net0.dat"));
}

// A second open of the project by its path, once the path names the other folder, holds that
// folder for its own scene; the first scene's computation still writes through the folder it
// holds, whoever else opened what since.
TEST_P(HeldFolder, ComputationKeepsItsFolderWhenAnotherOpenHoldsThePath)
{
    const QString project = shared + '/' + projectName;
    // The other copy opens as the project does: without the line a reader of the map refuses.
    const QString map = '/' + QFileInfo(projectName).completeBaseName() + "_fastmap.dat";
    zlWriteFileBytes(other + map, zlReadFileBytes(shared + map));
    const QString result = dir.filePath("result");
    ASSERT_EQ(zlRunInChild([&]() {
                  ::alarm(120);
                  zlScriptedHost boxes;
                  boxes.folder = shared;
                  std::unique_ptr<zlNetScene> scene;
                  if (zlOpenWithLibrary(scene, project) != 0)
                      return 2;
                  if (!swap())
                      return 3;
                  std::unique_ptr<zlNetScene> second;
                  if (zlOpenWithLibrary(second, project) != 0) {
                      std::fprintf(stderr, "second open: %s: %s\n", qPrintable(zlErrorFileName()),
                                   qPrintable(zlErrorReason()));
                      return 4;
                  }
                  // What the second open writes of its own caches is its folder's.
                  second->calculation->waitForCacheFiles();
                  const QMap<QString, QByteArray> otherBefore = zlTreeOf(other);
                  scene->setCalculationNeeded(true);
                  const bool computed = scene->netSet->computeAndSave();
                  zlWriteFileBytes(result,
                                   QByteArray::number(computed) + '\n' +
                                       QByteArray::fromStdString(changed(otherBefore, zlTreeOf(other))));
                  return 0;
              }),
              0);
    const QStringList lines = QString::fromUtf8(zlReadFileBytes(result)).split('\n');
    EXPECT_EQ(lines.value(0), "1");
    EXPECT_EQ(lines.value(1), "") << "the computation wrote into the folder the second open holds";
    const QStringList gaps{QStringLiteral("calc*_net0.dat")};
    EXPECT_FALSE(QDir(moved + "/calc_gap").entryList(gaps).isEmpty());
}

// A Save As once the folder was replaced reads, and compares its copies with, the inputs of the
// folder the project holds, never those of the folder its path names now: the user's other copy,
// whose model differs or is missing, is neither read nor taken for the project's.
TEST_P(HeldFolder, SaveAsLooksAtTheFolderItHolds)
{
    const QStringList models = QDir(other).entryList({"*.stl"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(models.isEmpty());
    const QString model = models.first();
    const QString privateModel = "the user's private model";
    const struct {
        const char* what;
        // What becomes of the model in the user's other folder.
        std::function<void(const QString& name)> change;
        // Where the copy goes: the folder below the test's ("copy" is made new) and its file name,
        // the project's when empty.
        const char* folder;
        const char* name;
        // The save's status (0 or not), the reason it registers and the file it names.
        bool saved;
        QString reason;
        QString failing;
        // What the copy's model holds afterwards: the held folder's, or (untouched) the user's.
        bool heldModel;
    } rows[] = {
        {"a model of other bytes in the other folder, the copy into a new folder",
         [&](const QString& name) { zlWriteFileBytes(name, privateModel.toUtf8()); }, "copy", "", true, "",
         "", true},
        {"no model in the other folder, the copy into a new folder",
         [](const QString& name) { ASSERT_TRUE(QFile::remove(name)); }, "copy", "", true, "", "", true},
        // The copy's folder holds another file of the model's name: the held folder's model is not
        // the file there, whatever the path of the project's folder names now.
        {"a model of other bytes in the other folder, the copy into that folder",
         [&](const QString& name) { zlWriteFileBytes(name, privateModel.toUtf8()); }, "private", "", false,
         "another file of this name is in the way", "private/" + model, false},
        // The held folder, where it is now, under the model's name: the project file would be
        // written over the project's own model.
        {"the copy into the held folder under the model's name", [](const QString&) {}, "shared.moved",
         "model", false,
         "it is an input of the project, which a Save As never writes over: save the copy under another "
         "name or in another folder",
         "shared.moved/" + model, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.change(other + '/' + model);
        if (HasFatalFailure())
            return;
        const QString folder = dir.filePath(row.folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QMap<QString, QByteArray> before = zlTreeOf(other);
        const QByteArray heldBytes = zlReadFileBytes(shared + '/' + model);
        const QString name = *row.name ? model : projectName;
        const QStringList lines = saveAfterSwap(folder + '/' + name, zlNetScene::SAVE_AS);
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines.at(0) == "0", row.saved) << lines.at(1).toStdString();
        EXPECT_EQ(lines.at(1), row.reason);
        EXPECT_EQ(lines.at(3), row.failing.isEmpty() ? QString() : dir.filePath(row.failing));
        EXPECT_EQ(lines.at(2), "") << "the project's own folder changed";
        EXPECT_EQ(changed(before, zlTreeOf(other)), "") << "the save changed the user's other folder";
        EXPECT_EQ(zlReadFileBytes(folder + '/' + model), row.heldModel ? heldBytes : privateModel.toUtf8())
            << "the copy took the model of the folder the path names now";
        // The folders back as they were for the next row.
        ASSERT_TRUE(QFile::remove(shared) && QFile::rename(moved, shared));
        QDir(other).removeRecursively();
        QDir(dir.filePath("copy")).removeRecursively();
        copyFolder(dir.filePath("older"), other);
    }
}

// A Save As into the folder the project is in now, by the name it has since it was moved, is
// no copy from elsewhere: the part models stay the project's own, and the next Save As copies them
// without a word of files from outside the project's folder.
TEST_P(HeldFolder, SaveAsIntoTheMovedFolderKeepsTheProjectsOwnFiles)
{
    const QString project = shared + '/' + projectName;
    const QString third = dir.filePath("third");
    ASSERT_TRUE(QDir().mkpath(third));
    const QString result = dir.filePath("result");
    ASSERT_EQ(zlRunInChild([&]() {
                  ::alarm(120);
                  zlScriptedHost boxes;
                  boxes.folder = shared;
                  std::unique_ptr<zlNetScene> scene;
                  if (zlOpenWithLibrary(scene, project) != 0)
                      return 2;
                  if (!swap())
                      return 3;
                  const int intoMoved = scene->saveProject(moved + "/copy.zlt", zlNetScene::SAVE_AS);
                  const QString model = scene->project.partPaths[0];
                  const int elsewhere = scene->saveProject(third + "/third.zlt", zlNetScene::SAVE_AS);
                  QStringList told;
                  for (const auto& box : boxes.messages)
                      told << box.title + ": " + QString(box.text).replace('\n', ' ');
                  zlWriteFileBytes(result, QByteArray::number(intoMoved) + ' ' +
                                               QByteArray::number(elsewhere) + '\n' + model.toUtf8() + '\n' +
                                               told.join('|').toUtf8());
                  return 0;
              }),
              0);
    const QStringList lines = QString::fromUtf8(zlReadFileBytes(result)).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "0 0");
    EXPECT_TRUE(lines[1].startsWith(shared + '/')) << qPrintable(lines[1]);
    EXPECT_EQ(lines[2], "") << "boxes: " << qPrintable(lines[2]);
    EXPECT_TRUE(QFileInfo::exists(third + '/' + QFileInfo(lines[1]).fileName()));
}

// The open holds the folder it opened and reads the project from it: a folder swapped for a link
// to the user's other copy at the open's first act on a name is not what the open reads.
TEST_P(HeldFolder, TheOpenReadsTheFolderItHolds)
{
    const QString project = shared + '/' + projectName;
    // The other copy has no fastener installed: an open that read it would have none.
    const QString fixtures = '/' + QFileInfo(projectName).completeBaseName() + "_fixinst.dat";
    ASSERT_TRUE(QFileInfo::exists(other + fixtures));
    zlWriteFileBytes(other + fixtures, "numFixtures=0\r\n");
    static HeldFolder* self = nullptr;
    static bool swapped = false;
    self = this;
    swapped = false;
    const QString result = dir.filePath("result");
    ASSERT_EQ(zlRunInChild([&]() {
                  ::alarm(120);
                  zlSetFolderActHook([](const char* act, const QString&) {
                      // After the folder is held: its first act on a name.
                      if (!swapped && std::strcmp(act, "hold") != 0)
                          swapped = self->swap();
                  });
                  std::unique_ptr<zlNetScene> scene;
                  const int status = zlOpenWithLibrary(scene, project);
                  zlSetFolderActHook(nullptr);
                  zlWriteFileBytes(result, QByteArray::number(status) + ' ' + QByteArray::number(swapped) +
                                               ' ' + QByteArray::number(scene ? scene->fixtureCount() : -1));
                  return 0;
              }),
              0);
    EXPECT_EQ(zlReadFileBytes(result), "0 1 10") << "the open read the folder its path named after the swap";
}

// A folder that cannot be opened at the open's first look (moved away for a moment) is not read by
// its name instead: the open stops and says so, and what the name stands for a moment later (the
// user's other copy) is neither read nor written.
TEST_P(HeldFolder, AnOpenWhoseFolderCannotBeHeldReadsAndWritesNoOtherFolder)
{
    const QString project = shared + '/' + projectName;
    const QString fixtures = '/' + QFileInfo(projectName).completeBaseName() + "_fixinst.dat";
    zlWriteFileBytes(other + fixtures, "numFixtures=0\r\n");
    const QMap<QString, QByteArray> otherBefore = zlTreeOf(other);
    static HeldFolder* self = nullptr;
    static int holds = 0;
    self = this;
    holds = 0;
    const QString result = dir.filePath("result");
    ASSERT_EQ(zlRunInChild([&]() {
                  ::alarm(120);
                  // The first hold of the folder finds it moved away; the next act of any kind
                  // finds the user's other copy at its name.
                  zlSetFolderActHook([](const char* act, const QString& name) {
                      if (holds == 0 && std::strcmp(act, "hold") == 0 && name == self->shared) {
                          holds = 1;
                          ::rename(QFile::encodeName(self->shared), QFile::encodeName(self->moved));
                      } else if (holds == 1) {
                          holds = 2;
                          self->GetParam().put(self->shared, self->other);
                      }
                  });
                  std::unique_ptr<zlNetScene> scene;
                  const int status = zlOpenWithLibrary(scene, project);
                  zlSetFolderActHook(nullptr);
                  zlWriteFileBytes(result, QByteArray::number(status) + '\n' + zlErrorReason().toUtf8());
                  return 0;
              }),
              0);
    const QStringList lines = QString::fromUtf8(zlReadFileBytes(result)).split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NE(lines[0], "0") << "the open read the folder its name stood for later";
    // The folder was not there when the open looked: no project file either.
    EXPECT_EQ(lines[1], "no such file");
    EXPECT_EQ(changed(otherBefore, zlTreeOf(other)), "");
}

namespace
{

// A project input that a copy of the project may hold otherwise: what both copies get (when the
// project names an input the example has not), and what makes the user's other copy differ.
struct InputRow {
    const char* what;
    std::function<void(const QString& folder, const QString& project)> both;
    std::function<void(const QString& other)> differ;
    // The nodes of the exchange folder's model the open shows; -1 for none.
    int modelNodes;
};

// Every value of a binary rigidity block of a plain net (its order, a second header word, the
// order's square of values, the block's kind) doubled: a stiffer part, whose fasteners close other
// gaps.
void doubleRigidity(const QString& name)
{
    QByteArray bytes = zlReadFileBytes(name);
    ASSERT_GE(bytes.size(), 8);
    int32_t order = 0;
    std::memcpy(&order, bytes.constData(), 4);
    const qint64 end = 8 + qint64(order) * order * 8;
    ASSERT_LE(end, bytes.size());
    for (qint64 at = 8; at < end; at += 8) {
        double value = 0;
        std::memcpy(&value, bytes.constData() + at, 8);
        value *= 2;
        std::memcpy(bytes.data() + at, &value, 8);
    }
    zlWriteFileBytes(name, bytes);
}

const InputRow kInputs[] = {
    {"a part's rigidity matrix", nullptr,
     [](const QString& other) { doubleRigidity(other + "/rigidity_part0.bnr"); }, -1},
    {"a part's model", nullptr,
     [](const QString& other) { zlWriteFileBytes(other + "/plate0.stl", "no model"); }, -1},
    {"the coordinate grid",
     [](const QString& folder, const QString& project) {
         zlWriteFileBytes(folder + "/grid.txt", "NumLines = 1\r\nA 0 0 0\r\nA 0 0 4\r\n");
         zlWriteFileBytes(project, zlReadFileBytes(project) + "CoordinateGrid = grid.txt\r\n");
     },
     [](const QString& other) {
         ASSERT_TRUE(QFile::remove(other + "/grid.txt"));
         ASSERT_EQ(::mkfifo(QFile::encodeName(other + "/grid.txt").constData(), 0600), 0);
     },
     -1},
    {"the exchange folder's model",
     [](const QString& folder, const QString&) {
         ASSERT_TRUE(QDir().mkpath(folder + "/cfem"));
         zlWriteFileBytes(folder + "/cfem/cfem.dat", "BDF = master.bdf\r\nINTERPOLATE = mesh.bdf\r\n");
         zlWriteFileBytes(folder + "/cfem/mesh.bdf", zlSquareShellDeck());
     },
     [](const QString& other) {
         zlWriteFileBytes(other + "/cfem/mesh.bdf",
                          zlSquareShellDeck() + "GRID    105             5.0     5.0     1.0\n");
     },
     4},
};

class HeldInputs : public HeldFolder
{
};

} // namespace

// The open and the computations after it read the inputs of the folder the open holds, never those
// of the folder its path names since: a folder swapped for a link to the user's other copy, whose
// input differs, at the open's first act on a name, changes nothing of what the open shows, what
// the computation finds or the model the exchange folder gives.
TEST_P(HeldInputs, TheOpenAndTheComputationReadTheFolderItHolds)
{
    for (const InputRow& row : kInputs) {
        SCOPED_TRACE(row.what);
        const QString reference = dir.filePath("reference");
        copyFolder(dir.filePath("older"), reference);
        for (const QString& folder : {shared, other, reference})
            if (row.both)
                row.both(folder, folder + '/' + projectName);
        row.differ(other);
        if (HasFatalFailure())
            return;
        static HeldFolder* self = nullptr;
        static bool swapped = false;
        self = this;
        // What an open and a computation of the project in folder show, a line each: the open's
        // status, whether the folder was swapped, the computation's outcome, the nodes of the
        // exchange model, the boxes (but the computation's own word on the moved folder) and the
        // project's state.
        auto shown = [&](const QString& folder, bool swapping) {
            const QString result = dir.filePath("result");
            QFile::remove(result);
            swapped = false;
            const int ran = zlRunInChild([&]() {
                ::alarm(120);
                zlScriptedHost boxes;
                boxes.folder = folder;
                if (swapping)
                    zlSetFolderActHook([](const char* act, const QString&) {
                        // After the folder is held: its first act on a name.
                        if (!swapped && std::strcmp(act, "hold") != 0)
                            swapped = self->swap();
                    });
                std::unique_ptr<zlNetScene> scene;
                const int status = zlOpenWithLibrary(scene, folder + '/' + projectName);
                zlSetFolderActHook(nullptr);
                QStringList lines{QStringLiteral("%1 %2").arg(status).arg(swapped)};
                if (status == 0) {
                    lines << QString::number(scene->netSet->computeAndSave());
                    scene->readCfem(folder);
                    const zlBdfModel* model = scene->cfemModel ? scene->cfemModel->model() : nullptr;
                    lines << QString::number(model ? model->nodeCount : -1);
                }
                for (const zlScriptedHost::Entry& e : boxes.messages)
                    if (e.title != QStringLiteral("Calculation"))
                        lines << e.title + QStringLiteral(": ") + e.text;
                lines += boxes.errorLogs;
                if (status == 0)
                    lines << projectState(*scene);
                // Named alike in either folder.
                zlWriteFileBytes(result,
                                 lines.join('\n').replace(folder, QStringLiteral("<project>")).toUtf8());
                return 0;
            });
            return ran == 0 ? QString::fromUtf8(zlReadFileBytes(result)) : QStringLiteral("no child");
        };
        QString expected = shown(reference, false);
        ASSERT_EQ(expected.section('\n', 0, 2).toStdString(), "0 0\n1\n" + std::to_string(row.modelNodes));
        // The swap happens in the open: the folder held is the one the path names there.
        expected.replace(0, 3, "0 1");
        const QString read = shown(shared, true);
        EXPECT_EQ(read.toStdString(), expected.toStdString())
            << "the open read the folder its path named after the swap";
        // The folders back as they were for the next row.
        ASSERT_TRUE(QFile::remove(shared) && QFile::rename(moved, shared));
        QDir(reference).removeRecursively();
        QDir(other).removeRecursively();
        QDir(shared).removeRecursively();
        copyFolder(dir.filePath("older"), shared);
        copyFolder(dir.filePath("older"), other);
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, HeldInputs, ::testing::ValuesIn(kSwaps),
                         [](const ::testing::TestParamInfo<SwapRow>& info) {
                             return "Row" + std::to_string(info.index);
                         });

INSTANTIATE_TEST_SUITE_P(Swaps, HeldFolder, ::testing::ValuesIn(kSwaps),
                         [](const ::testing::TestParamInfo<SwapRow>& info) {
                             return "Row" + std::to_string(info.index);
                         });

namespace
{

class SideFileLinks : public InterruptedSave
{
};

} // namespace

// A side file named through a link to a real sub-folder and "..": the open reads it where the
// links lead, and a save in place writes that same file, never one of its name elsewhere.
TEST_F(SideFileLinks, TheSaveWritesTheFileTheOpenRead)
{
    const QString folder = dir.filePath("older");
    const QString project = olderProject();
    const QString fixtures = QFileInfo(project).completeBaseName() + "_fixinst.dat";
    ASSERT_TRUE(QDir().mkpath(folder + "/a/b"));
    ASSERT_TRUE(QDir().mkpath(folder + "/a/sides"));
    ASSERT_TRUE(QFile::rename(folder + '/' + fixtures, folder + "/a/sides/fix.dat"));
    ASSERT_EQ(::symlink("a/b", QFile::encodeName(folder + "/lnk").constData()), 0);
    QString text = QString::fromLatin1(zlReadFileBytes(project));
    const QRegularExpression key(QStringLiteral("FixtureInstalled = [^\r\n]*"));
    ASSERT_TRUE(text.contains(key));
    text.replace(key, QStringLiteral("FixtureInstalled = lnk/../sides/fix.dat"));
    zlWriteFileBytes(project, text.toLatin1());
    const QString result = dir.filePath("result");
    ASSERT_EQ(zlRunInChild([&]() {
                  ::alarm(120);
                  std::unique_ptr<zlNetScene> scene;
                  if (zlOpenWithLibrary(scene, project) != 0)
                      return 2;
                  const int read = scene->fixtureCount();
                  const int saved = scene->saveProject(project, 0);
                  std::unique_ptr<zlNetScene> again;
                  const int reopened = zlOpenWithLibrary(again, project) != 0 ? -1 : again->fixtureCount();
                  zlWriteFileBytes(result, QByteArray::number(read) + ' ' + QByteArray::number(saved) + ' ' +
                                               QByteArray::number(reopened) + '\n' +
                                               zlErrorReason().toUtf8());
                  return 0;
              }),
              0);
    EXPECT_EQ(zlReadFileBytes(result), "10 0 10\n");
    EXPECT_FALSE(QFileInfo::exists(folder + "/fix.dat")) << "the save wrote the side file elsewhere";
    EXPECT_FALSE(QFileInfo::exists(folder + "/sides")) << "the save made a folder of the side file's name";
    EXPECT_TRUE(QFileInfo(folder + "/a/sides/fix.dat").isFile());
}

namespace
{

// A write of the scene's own files into the project's folder.
struct OwnWriteRow {
    const char* what;
    std::function<void(zlNetScene&)> run;
};

} // namespace

// A scene whose open held the project's folder, and that holds it no more (held again by its name
// once the folder was moved away), never reaches the project's own files by the folder's name: the
// user's other copy, a link to which is put at that name later, gets nothing of the scene's.
TEST(FolderHeldNoMore, TheScenesOwnFilesReachNoFolderByItsName)
{
    const OwnWriteRow rows[] = {
        {"a folder of the program's own",
         [](zlNetScene& scene) {
             scene.makeOwnFolder(QStringLiteral("gaps_TEST/Forces_results"), "Forces");
         }},
        {"the copies of the initial gaps",
         [](zlNetScene& scene) { zlWriteBestFitCopies(scene, QStringLiteral("Interpolate initial gap")); }},
    };
    for (const OwnWriteRow& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString project = dir.filePath("project");
        const QString moved = dir.filePath("project.moved");
        const QString other = dir.filePath("other");
        zlExampleOptions options;
        for (const QString& folder : {project, other})
            ASSERT_TRUE(zlWriteExampleProject(options, folder));
        // The folder the copies of the initial gaps go into, in the other copy too.
        ASSERT_TRUE(QDir().mkpath(other + "/BestFit"));
        zlScriptedHost host;
        host.folder = project;
        std::unique_ptr<zlNetScene> scene;
        ASSERT_EQ(zlOpenWithLibrary(scene, zlExampleProjectPath(options, project)), 0);
        const QMap<QString, QByteArray> before = zlTreeOf(other);
        ASSERT_TRUE(QDir().rename(project, moved));
        EXPECT_FALSE(scene->holdFolderAgain());
        ASSERT_TRUE(QFile::link(other, project));

        row.run(*scene);

        EXPECT_EQ(changed(before, zlTreeOf(other)), "") << "the scene wrote into the user's other copy";
        scene.reset();
    }
}

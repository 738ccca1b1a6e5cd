// A received project whose file names a file outside its folder: every key of the project file that
// names a file, given in each form that leads out (a name climbing out, one climbing out of a
// sub-folder, an absolute name, a link inside leading out), and every action that may write that
// key's file. The files outside the project's folder keep every byte and none is made there.
#include "examples/example_project.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_files.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "net_text_builder.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <type_traits>

namespace
{

// A name the project file gives is an input as the scene hands it on (targetOf, ownFileTarget):
// a reader takes it, and a write, copy, removal or a writer of its own planted on it does not
// compile. A writer gets a file of the project's folder from fileToWrite, none outside it.
using ProjectName = decltype(std::declval<const zlNetScene&>().targetOf(QString()));
using OwnName = decltype(std::declval<const zlNetScene&>().ownFileTarget(QString()));
template <typename, typename = void> struct WritesWhole : std::false_type {
};
template <typename T>
struct WritesWhole<T, std::void_t<decltype(zlWriteWholeFile(std::declval<T>(), QByteArray()))>>
    : std::true_type {
};
template <typename, typename = void> struct Appends : std::false_type {
};
template <typename T>
struct Appends<T, std::void_t<decltype(zlAppendToFile(std::declval<T>(), QByteArray()))>> : std::true_type {
};
template <typename, typename = void> struct WritesText : std::false_type {
};
template <typename T>
struct WritesText<T, std::void_t<decltype(zlWriteTextFile(QString(), std::declval<T>(), false))>>
    : std::true_type {
};
template <typename, typename = void> struct CopiesOnto : std::false_type {
};
template <typename T>
struct CopiesOnto<T, std::void_t<decltype(zlCopyFile(std::declval<T>(), std::declval<T>()))>>
    : std::true_type {
};
template <typename, typename = void> struct Removes : std::false_type {
};
template <typename T>
struct Removes<T, std::void_t<decltype(zlRemoveFile(std::declval<T>()))>> : std::true_type {
};
template <typename, typename = void> struct WritesFixtures : std::false_type {
};
template <typename T>
struct WritesFixtures<
    T, std::void_t<decltype(std::declval<const zlNetScene&>().writeFixtures(std::declval<T>()))>>
    : std::true_type {
};
template <typename, typename = void> struct ReadsText : std::false_type {
};
template <typename T>
struct ReadsText<T, std::void_t<decltype(zlReadTextInput(std::declval<T>(), nullptr, nullptr))>>
    : std::true_type {
};
template <typename, typename = void> struct HoldsToWrite : std::false_type {
};
template <typename T>
struct HoldsToWrite<T, std::void_t<decltype(zlHoldFolder(std::declval<T>()))>> : std::true_type {
};
// A folder of a name the project gives, handed out to be written in, as a folder's own target.
template <typename, typename = void> struct GivesOwnFolder : std::false_type {
};
template <typename S>
struct GivesOwnFolder<S, std::void_t<decltype(std::declval<const S&>().ownFolderTarget(QString()))>>
    : std::true_type {
};
// A writer added tomorrow takes what every writer takes.
using PlantedWriter = bool (*)(const zlFileTarget& file);
template <typename T>
constexpr bool kWritable =
    WritesWhole<T>::value || Appends<T>::value || WritesText<T>::value || CopiesOnto<T>::value ||
    Removes<T>::value || WritesFixtures<T>::value || HoldsToWrite<T>::value ||
    std::is_constructible<zlWholeFileWriter, T>::value || std::is_invocable<PlantedWriter, T>::value;
static_assert(!kWritable<ProjectName> && !kWritable<OwnName>,
              "a name the project gives is read, never written");
static_assert(ReadsText<ProjectName>::value && ReadsText<OwnName>::value, "a reader takes it");
// The scene before: a folder of its own for any name, outside the folder by its name.
struct SceneWithOwnFolders {
    zlFileTarget ownFolderTarget(const QString& folder) const;
};
static_assert(GivesOwnFolder<SceneWithOwnFolders>::value && !GivesOwnFolder<zlNetScene>::value,
              "a folder to write in is the held folder's (fileToWrite) or the user's (chosenTarget)");
static_assert(WritesWhole<zlFileTarget>::value && Removes<zlFileTarget>::value &&
                  HoldsToWrite<zlFileTarget>::value && std::is_invocable<PlantedWriter, zlFileTarget>::value,
              "the probes find a writable target");
static_assert(std::is_same<decltype(std::declval<const zlNetScene&>().fileToWrite(QString())),
                           std::optional<zlFileTarget>>::value,
              "a writer's file of the project may be none");

// A key of the project file that names a file: one the example names (moved out of the folder
// with its bytes), or one added with a file of the bytes given.
struct Key {
    const char* key;
    const char* exampleFile; // null: added
    const char* what;        // what an added file holds
    QByteArray added;
};

const QByteArray kUsersNotes = "the user's own notes\r\n";
const Key kKeys[] = {
    {"InitialGap", "example_initgap0.dat", "", {}},
    {"FasteningMap", "example_fastmap.dat", "", {}},
    {"FixtureInstalled", "example_fixinst.dat", "", {}},
    {"FastenerHoleLinks", "example_fastHole.dat", "", {}},
    {"MonitorMatrix", "example_monitor0.txt", "", {}},
    {"InitGapStencil", nullptr, "a stencil of no point sets", QByteArray(4, '\0')},
    {"InitGapStencil", nullptr, "the user's notes", kUsersNotes},
    {"OperationStages", nullptr, "no stage", QByteArray(4, '\0')},
    {"CoordinateGrid", nullptr, "the user's notes", kUsersNotes},
    {"FictitiousFixations", nullptr, "the user's notes", kUsersNotes},
};

// The forms of a name leading out of the project's folder "<row>/project" to "<row>/<file>".
enum Form { kClimbing, kClimbingFromSub, kAbsolute, kLinkOut };
const struct {
    Form form;
    const char* what;
} kForms[] = {
    {kClimbing, "../x"},
    {kClimbingFromSub, "sub/../../x"},
    {kAbsolute, "an absolute name"},
    {kLinkOut, "a link inside leading out"},
};

// The actions that may write a file a project file names.
enum Writer { kInterpolate, kLoadGapFromTxt, kSave, kSaveAs };
const struct {
    Writer writer;
    const char* what;
} kWriters[] = {
    {kInterpolate, "Interpolate initial gap, with the best-fit copies"},
    {kLoadGapFromTxt, "Gap > load gap from txt"},
    {kSave, "Save"},
    {kSaveAs, "Save As"},
};

class OutsideNamesKept : public zlWindowTest
{
  protected:
    // The action run on the project open, as a user runs it.
    void write(Writer writer, const QString& row)
    {
        switch (writer) {
        case kInterpolate:
            ASSERT_EQ(window->scene()->readGapStencil(zlOutsidePath(temp.filePath("small.stg"))), 0);
            window->getVertToolBar()->onActionInterpInitGap();
            break;
        case kLoadGapFromTxt:
            host->folderAnswers.enqueue(row + "/chosen");
            window->getHorToolBar()->actLoadGapFromTxt->trigger();
            break;
        case kSave:
            window->onActionSaveProject();
            break;
        case kSaveAs:
            ASSERT_TRUE(QDir().mkpath(row + "/copy"));
            host->fileAnswers.enqueue(row + "/copy/renamed.zlt");
            window->onActionSaveProjectAs();
            break;
        }
    }

    void SetUp() override
    {
        buildProjectWindow();
        zlWriteFileBytes(temp.filePath("small.stg"), zlSmallStencilText());
    }

    // The example of two nets with monitor matrices in "<row>/project", the key's file laid out
    // outside it in the form; the project file's path.
    static QString layRow(const QString& row, const Key& key, Form form)
    {
        const QString folder = row + "/project";
        zlExampleOptions o;
        o.gridSize = 3;
        o.twoNets = true;
        o.monitor = true;
        EXPECT_TRUE(QDir().mkpath(folder + "/sub") && QDir().mkpath(folder + "/BestFit"));
        EXPECT_TRUE(zlWriteExampleProject(o, folder));
        const QString path = zlExampleProjectPath(o, folder);
        // The gap files a user loads, as the example's.
        EXPECT_TRUE(QDir().mkpath(row + "/chosen"));
        for (const char* net : {"a_initgap0.txt", "a_initgap1.txt"})
            zlWriteFileBytes(row + "/chosen/" + net, zlReadFileBytes(folder + "/example_initgap0.dat"));
        const QString file = key.exampleFile ? QString(key.exampleFile) : QStringLiteral("user_file.dat");
        if (key.exampleFile)
            EXPECT_TRUE(QFile::rename(folder + "/" + file, row + "/" + file));
        else
            zlWriteFileBytes(row + "/" + file, key.added);
        QString value;
        switch (form) {
        case kClimbing:
            value = "../" + file;
            break;
        case kClimbingFromSub:
            value = "sub/../../" + file;
            break;
        case kAbsolute:
            value = row + "/" + file;
            break;
        case kLinkOut:
            value = "out_" + file;
            EXPECT_TRUE(QFile::link("../" + file, folder + "/" + value));
            break;
        }
        QByteArray project = zlReadFileBytes(path);
        if (key.exampleFile) {
            const QByteArray before = project;
            project.replace(" " + file.toLatin1() + "\r\n", " " + value.toLatin1() + "\r\n");
            EXPECT_NE(project, before);
        } else {
            project += QByteArray(key.key) + " = " + value.toLatin1() + "\r\n";
        }
        zlWriteFileBytes(path, project);
        return path;
    }
    // Opened by the window, the project open before left as it is; whether it opened.
    bool open(const QString& path)
    {
        host->folder = QFileInfo(path).absolutePath();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
        const bool opened = window->onActionOpenProject(path);
        host->saveAnswers.clear();
        return opened && window->scene();
    }

    // Every file and link of the row outside its project and the copy a save as makes, with what
    // it holds (a file: the digest of its bytes; a link: where it leads), in name order.
    static QStringList outside(const QString& row)
    {
        QStringList found;
        QDirIterator it(row, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            const QString below = name.mid(row.size() + 1);
            if (below.startsWith("project/") || below == "project" || below.startsWith("copy/") ||
                below == "copy")
                continue;
            const QFileInfo info(name);
            found << below + ": " +
                         (info.isSymLink() ? "a link to " + info.symLinkTarget()
                          : info.isDir()   ? QStringLiteral("a folder")
                                           : QString(QCryptographicHash::hash(zlReadFileBytes(name),
                                                                              QCryptographicHash::Md5)
                                                         .toHex()));
        }
        found.sort();
        return found;
    }
};

} // namespace

TEST_F(OutsideNamesKept, NoWriterActsOutsideTheProjectThroughANameItsFileGives)
{
    int number = 0;
    for (const Key& key : kKeys)
        for (const auto& form : kForms)
            for (const auto& writer : kWriters) {
                SCOPED_TRACE(
                    QStringLiteral("%1 as %2 (%3), %4")
                        .arg(key.key, form.what, key.exampleFile ? key.exampleFile : key.what, writer.what)
                        .toStdString());
                const QString row = temp.filePath(QStringLiteral("row%1").arg(number++));
                const QString path = layRow(row, key, form.form);
                const QStringList before = outside(row);
                const bool opened = open(path);
                // A name made absolute is read below the project's folder, where nothing is.
                if (form.form != kAbsolute) {
                    ASSERT_TRUE(opened);
                }
                if (opened)
                    write(writer.writer, row);
                EXPECT_EQ(outside(row), before);
                host->messages.clear();
                host->fileAnswers.clear();
                host->folderAnswers.clear();
            }
}

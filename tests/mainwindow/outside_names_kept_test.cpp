// A received project whose file names a file outside its folder: every key of the project file that
// names a file, given in each form that leads out (a name climbing out, one climbing out of a
// sub-folder, an absolute name, a link inside leading out), and every action that may write that
// key's file. The files outside the project's folder keep every byte and none is made there.
#include "examples/example_project.h"
#include "foundation/outside_path.h"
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

namespace
{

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

// A project reached through a link to its file, and a file standing where one of a project's
// folders should be: what an open, a save and a save as do then, and the words they say.
#include "calc/calc_net_set.h"
#include "child_process.h"
#include "examples/example_project.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/shown_text.h"
#include "open_with_library.h"
#include "other_user.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "stage_lines.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// Every entry under the folder (the calculation caches left out): a folder, a link with its text,
// a file with a checksum of its bytes.
QStringList contents(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name.split(QLatin1Char('/')).contains(QStringLiteral("calc_tmp")))
            continue;
        const QFileInfo info(path);
        if (info.isSymLink())
            entries << name + QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isDir())
            entries << name + QLatin1Char('/');
        else
            entries << name + QLatin1Char(' ') +
                           QCryptographicHash::hash(zlReadFileBytes(path), QCryptographicHash::Md5).toHex();
    }
    entries.sort();
    return entries;
}

// The text of the link at the name; empty when it is none.
QString linkText(const QString& name)
{
    char text[4096];
    const ssize_t n = ::readlink(QFile::encodeName(name).constData(), text, sizeof text);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(text, static_cast<int>(n)));
}

ino_t inodeOf(const QString& name)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(name).constData(), &status) == 0 ? status.st_ino : 0;
}

// What an open shows that a save has to carry.
QString sceneState(const zlNetScene& s)
{
    QStringList out = zlStageLines(s);
    for (const zlComplexNode& c : s.complexNodes)
        for (const zlComplexNodePair& p : c.pairs)
            out << QStringLiteral("gap %1 %2 %3")
                       .arg(s.node(p.nodeA).id)
                       .arg(s.node(p.nodeB).id)
                       .arg(p.initialGap);
    return out.join('\n');
}

// Changes a save has to carry: a gap and a removed fastener.
void change(zlNetScene& s)
{
    s.complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.875f; });
    s.removeFixtureAt(0, false);
}

class ProjectPaths : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        host.folder = dir.path();
        zlSetErrorFileName(QString());
        options.gridSize = 3;
        options.twoNets = true;
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousData); }

    // An example project in the folder, saved once, so that its file names every side file; the
    // open and the save run in a child when asked, so that this process opens no project.
    bool savedProject(const QString& folder, bool inChild = false)
    {
        if (!QDir().mkpath(folder) || !zlWriteExampleProject(options, folder))
            return false;
        const QString path = zlExampleProjectPath(options, folder);
        host.folder = folder;
        auto save = [&path]() {
            std::unique_ptr<zlNetScene> scene;
            return zlOpenWithLibrary(scene, path) != 0 ? 1 : scene->saveProject(path, 0);
        };
        return (inChild ? zlRunInChild(save) : save()) == 0;
    }
    // Opens the project as the window does, with the folder of its path as the project folder.
    int open(const QString& path)
    {
        host.folder = QFileInfo(path).absolutePath();
        return zlOpenWithLibrary(scene, path);
    }

    zlScriptedHost host;
    QTemporaryDir dir;
    QByteArray previousData;
    zlExampleOptions options;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

// A project opened through a link to its file saves into the file the link names, beside the link
// or in a real sub-folder of the project's folder: the link stays a link, no other file is made,
// and the project opens through the link with what was saved. A link that leads out of the
// project's folder is refused when the project is opened, in words that say what to open instead.
TEST_F(ProjectPaths, ALinkToTheProjectFileSavesTheFileItNamesOrIsRefusedAtTheOpen)
{
    struct Row {
        const char* what;
        QString real; // where the project file is moved, below the row's folder
        QString link; // the text of the link "project/current.zlt"; %1: the row's folder
        bool leadsOut;
    };
    const Row rows[] = {
        {"a link beside it", "project/example.zlt", "example.zlt", false},
        {"a link beside it by its whole path", "project/example.zlt", "%1/project/example.zlt", false},
        {"a link into a real sub-folder", "project/versions/example.zlt", "versions/example.zlt", false},
        {"a link to another folder", "elsewhere/example.zlt", "../elsewhere/example.zlt", true},
        {"a link to another folder by its whole path", "elsewhere/example.zlt", "%1/elsewhere/example.zlt",
         true},
        {"a link through a link to another folder", "elsewhere/example.zlt", "shortcut/example.zlt", true},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString top = dir.filePath(QStringLiteral("row%1").arg(number++));
        const QString folder = top + QStringLiteral("/project");
        ASSERT_TRUE(savedProject(folder));
        const QString real = top + '/' + row.real;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(real).absolutePath()));
        if (real != folder + QStringLiteral("/example.zlt")) {
            ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/example.zlt"), real));
        }
        ASSERT_TRUE(QFile::link(top + QStringLiteral("/elsewhere"), folder + QStringLiteral("/shortcut")));
        const QString text = row.link.arg(top);
        const QString current = folder + QStringLiteral("/current.zlt");
        ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(current).constData()), 0);
        const QStringList before = contents(top);

        if (row.leadsOut) {
            EXPECT_EQ(open(current), zlLoadCannotOpenFile);
            EXPECT_EQ(zlErrorFileName(), current);
            EXPECT_EQ(zlErrorReason(),
                      QStringLiteral("it is a link that leads out of its folder %1, to %2, and a project is "
                                     "saved only inside its folder: open %2 instead")
                          .arg(zlQuotedName(folder), zlQuotedName(QFileInfo(real).canonicalFilePath())));
            EXPECT_EQ(contents(top), before);
            continue;
        }
        ASSERT_EQ(open(current), 0);
        change(*scene);
        const QString state = sceneState(*scene);
        const ino_t older = inodeOf(real);
        EXPECT_EQ(scene->saveProject(current, 0), 0) << qPrintable(zlErrorReason());
        EXPECT_EQ(linkText(current), text);
        // The named file is a new one, put in its place.
        EXPECT_NE(inodeOf(real), older);
        // No file more or less: none named after the link, no journal or writer file left.
        QStringList names = contents(top);
        QStringList namesBefore = before;
        for (QStringList* list : {&names, &namesBefore})
            for (QString& entry : *list)
                entry = entry.left(entry.lastIndexOf(' '));
        EXPECT_EQ(names, namesBefore);
        ASSERT_EQ(open(current), 0);
        EXPECT_EQ(sceneState(*scene), state);
    }
}

// A save through a link to the project file, killed once its journal is written, is finished by
// the next open through the link: the journal is the named file's, the project opens with what
// the save wrote, and the link is still a link.
TEST_F(ProjectPaths, ASaveThroughALinkStoppedPartWayIsFinishedByTheNextOpenThroughIt)
{
    struct Row {
        const char* what;
        QString real;    // below the project's folder
        QString journal; // the journal's name in the project's folder; empty: a name made from the path
    };
    const Row rows[] = {
        {"a link beside it", "example.zlt", ".example.zlt.zljournal"},
        {"a link into a real sub-folder", "versions/example.zlt", QString()},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = dir.filePath(QStringLiteral("row%1").arg(number++));
        ASSERT_TRUE(savedProject(folder, true));
        const QString real = folder + '/' + row.real;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(real).absolutePath()));
        if (real != folder + QStringLiteral("/example.zlt")) {
            ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/example.zlt"), real));
        }
        const QString current = folder + QStringLiteral("/current.zlt");
        ASSERT_TRUE(QFile::link(row.real, current));
        host.folder = folder;
        const QString saved = folder + QStringLiteral(".saved");
        const QString opened = folder + QStringLiteral(".opened");

        const int status = zlRunInChild([&]() {
            std::unique_ptr<zlNetScene> s;
            if (zlOpenWithLibrary(s, current) != 0)
                return 90;
            change(*s);
            zlWriteFileBytes(saved, sceneState(*s).toUtf8());
            zlSetWriteStepHook([&](const char* step) {
                const QStringList journals =
                    QDir(folder).entryList({QStringLiteral("*.zljournal")}, QDir::Files | QDir::Hidden);
                if (QByteArray(step) == "rename" && journals.size() == 1 &&
                    QFileInfo(folder + '/' + journals.first()).size() > 0)
                    ::_exit(kKilled);
                return true;
            });
            return s->saveProject(current, 0);
        });
        EXPECT_EQ(status, kKilled);
        if (status != kKilled)
            continue;
        const QStringList journals =
            QDir(folder).entryList({QStringLiteral("*.zljournal")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(journals.size(), 1);
        if (!row.journal.isEmpty()) {
            EXPECT_EQ(journals, QStringList{row.journal});
        }

        ASSERT_EQ(zlRunInChild([&]() {
                      std::unique_ptr<zlNetScene> s;
                      if (zlOpenWithLibrary(s, current) != 0)
                          return 1;
                      zlWriteFileBytes(opened, sceneState(*s).toUtf8());
                      return 0;
                  }),
                  0);
        EXPECT_EQ(zlReadFileBytes(opened), zlReadFileBytes(saved));
        EXPECT_EQ(linkText(current), row.real);
        QStringList hidden;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().startsWith('.'))
                hidden << it.fileName();
        }
        EXPECT_EQ(hidden, QStringList());
    }
}

// A file standing where the project's folder should be is named as such by an open, a save and a
// save as, and nothing is written.
TEST_F(ProjectPaths, AFileWhereTheProjectsFolderShouldBeIsNamedAsSuch)
{
    const QString folder = dir.filePath("project");
    ASSERT_TRUE(savedProject(folder));
    ASSERT_EQ(open(folder + QStringLiteral("/example.zlt")), 0);
    const QString blocker = dir.filePath("notes");
    zlWriteFileBytes(blocker, "a file of the user\r\n");
    enum Action { OPEN, SAVE, SAVE_AS };
    const struct {
        const char* what;
        Action action;
        const char* path; // below the test's folder
    } rows[] = {
        {"an open", OPEN, "notes/example.zlt"},
        {"a save", SAVE, "notes/example.zlt"},
        {"a save as", SAVE_AS, "notes/renamed.zlt"},
        {"a save as into a folder below it", SAVE_AS, "notes/copy/renamed.zlt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = dir.filePath(row.path);
        const QStringList before = contents(dir.path());
        int status = 0;
        if (row.action == OPEN) {
            std::unique_ptr<zlNetScene> other;
            status = zlOpenWithLibrary(other, path);
        } else {
            status = scene->saveProject(path, row.action == SAVE ? 0 : 1);
        }
        EXPECT_EQ(status, row.action == OPEN ? zlLoadCannotOpenFile : zlLoadCannotCreateFile);
        EXPECT_EQ(zlErrorFileName(), path);
        EXPECT_EQ(zlErrorReason(), "\"" + blocker + QStringLiteral("\" is a file, not a folder"));
        EXPECT_EQ(contents(dir.path()), before);
    }
}

namespace
{

// Between moving the user's file aside and making the folder in its place, something else takes
// the name: no folder can be made there.
void takeTheNameBeforeTheFolderIsMade(const char* act, const QString& name)
{
    if (qstrcmp(act, "mkdir") == 0 && name.endsWith(QStringLiteral("/calc_tmp")))
        zlWriteFileBytes(name, "taken meanwhile");
}

} // namespace

// A save as into a folder where a file stands at the name of the copy's caches or results moves
// it aside, says so, and gives the copy a real folder: the copy opens and computes. A save as that
// fails later, or cannot make the folder once the file is aside, leaves the folder as it was, the
// file in its place, and says so.
TEST_F(ProjectPaths, ASaveAsGivesTheCopyRealFoldersOfItsOwn)
{
    const QString folder = dir.filePath("project");
    ASSERT_TRUE(savedProject(folder));
    enum Failing { NONE, LATER, NO_FOLDER };
    const struct {
        const char* what;
        const char* own;
        Failing failing; // LATER: a folder in the way of the copy's stage file
    } rows[] = {
        {"a file at calc_tmp", "calc_tmp", NONE},
        {"a file at calc_gap", "calc_gap", NONE},
        {"a file at calc_tmp, the save as failing later", "calc_tmp", LATER},
        {"a file at calc_tmp, no folder made once it is aside", "calc_tmp", NO_FOLDER},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(open(folder + QStringLiteral("/example.zlt")), 0);
        const QString copy = dir.filePath(QStringLiteral("copy%1").arg(number++));
        const QString own = copy + '/' + QLatin1String(row.own);
        ASSERT_TRUE(QDir().mkpath(copy));
        zlWriteFileBytes(own, "a file of the user\r\n");
        if (row.failing == LATER) {
            ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/renamed_stages.bin")));
        }
        const QStringList before = contents(copy);
        host.messages.clear();
        if (row.failing == NO_FOLDER) {
            zlSetFolderActHook(takeTheNameBeforeTheFolderIsMade);
        }
        const int status = scene->saveProject(copy + QStringLiteral("/renamed.zlt"), 1);
        zlSetFolderActHook(nullptr);
        if (row.failing != NONE) {
            EXPECT_EQ(status, zlLoadCannotCreateFile);
            EXPECT_EQ(contents(copy), before);
            EXPECT_EQ(zlReadFileBytes(own), QByteArray("a file of the user\r\n"));
        }
        if (row.failing == NO_FOLDER) {
            EXPECT_EQ(
                zlErrorReason(),
                "\"" + own +
                    QStringLiteral("\" is a file, not a folder; it was moved aside, but no folder could "
                                   "be made in its place (File exists), so it was put back; the copy "
                                   "could not open: choose another folder"));
        }
        if (row.failing != NONE)
            continue;
        EXPECT_EQ(status, 0) << qPrintable(zlErrorFileName()) << ": " << qPrintable(zlErrorReason());
        EXPECT_TRUE(QFileInfo(own).isDir());
        EXPECT_FALSE(QFileInfo(own).isSymLink());
        EXPECT_EQ(zlReadFileBytes(own + QStringLiteral(".moved-aside")),
                  QByteArray("a file of the user\r\n"));
        QStringList boxes;
        for (const zlScriptedHost::Entry& e : host.messages)
            boxes << e.title + QStringLiteral(": ") + e.text;
        EXPECT_EQ(boxes,
                  QStringList{QStringLiteral("Save project as: \"") + own +
                              QStringLiteral("\" was a file, not a folder of the program's own; it was "
                                             "moved aside as \"") +
                              QLatin1String(row.own) + QStringLiteral(".moved-aside\"")});
        const int opened = open(copy + QStringLiteral("/renamed.zlt"));
        EXPECT_EQ(opened, 0);
        if (opened != 0)
            continue;
        EXPECT_TRUE(scene->netSet->computeAndSave());
        EXPECT_FALSE(QDir(copy + QStringLiteral("/calc_gap")).entryList(QDir::Files).isEmpty());
    }
}

// An open whose cache folder's name is taken by a file that this user may not move aside (another
// user's, in a shared folder with the sticky bit) names that file as what stops it.
TEST_F(ProjectPaths, AnOpenNamesAFileWhereItsCacheFolderShouldBe)
{
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const QString folder = dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(zlWriteExampleProject(options, folder));
    const QString cache = folder + QStringLiteral("/calc_tmp");
    zlWriteFileBytes(cache, "a file of the owner\r\n");
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        ASSERT_TRUE(zlSetAttributes(folder + '/' + name, zlTEST_OWNER, zlTEST_OWNER, 0644));
    if (!zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER, 01777))
        GTEST_SKIP() << "the test cannot give its files to another user (run it as root)";
    const QString saverData = dir.filePath("saver-data");
    ASSERT_TRUE(QDir().mkpath(saverData));
    ASSERT_TRUE(zlSetAttributes(saverData, -1, -1, 0777));
    const QString said = dir.filePath("said");
    zlWriteFileBytes(said, "");
    ASSERT_TRUE(zlSetAttributes(said, -1, -1, 0666));
    const int status = zlAsSaver([&]() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(saverData));
        host.folder = folder;
        std::unique_ptr<zlNetScene> s;
        const int opened = zlOpenWithLibrary(s, zlExampleProjectPath(options, folder));
        zlWriteFileBytes(said, QByteArray::number(opened) + '\n' + zlErrorFileName().toUtf8() + '\n' +
                                   zlErrorReason().toUtf8());
        return 0;
    });
    if (status == zlNoOtherUser)
        GTEST_SKIP() << "the test cannot take the ids of another user (run it as root)";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(said)),
              QStringLiteral("12\n%1/\n\"%1\" is a file, not a folder").arg(cache));
    EXPECT_EQ(zlReadFileBytes(cache), QByteArray("a file of the owner\r\n"));
}

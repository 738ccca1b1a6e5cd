// Which file a name inside a project's folder reaches: the open (the project file's name) and the
// save (the file a replacement writes) ask one resolver and give the same answer for every layout
// of links, also for a link through a link to a folder followed by "..".
#include "foundation/file_bytes.h"
#include "foundation/file_replacement.h"
#include "foundation/outside_path.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/reading/found_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct LayoutRow {
    const char* what;
    // Makes the layout in the project's folder p (and a folder o outside it); the project file is
    // "example.zlt".
    std::function<void(const QString& p, const QString& o)> make;
    // The file both must reach, below the folder; "" when both must refuse it as leading out.
    const char* within;
    // Where the save's refusal says the link leads, below the test's folder; "" when not asked.
    const char* leads = "";
};

void PrintTo(const LayoutRow& row, std::ostream* out)
{
    *out << row.what;
}

// A project's folder and an outside one beside it.
struct TwoFolders {
    QTemporaryDir dir;
    const QString p = dir.filePath("project");
    const QString o = dir.filePath("outside");
    TwoFolders()
    {
        QDir().mkpath(p);
        QDir().mkpath(o);
    }
};

void link(const QString& text, const QString& name)
{
    ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(name).constData()), 0);
}

const LayoutRow kLayouts[] = {
    {"no link", [](const QString& p, const QString&) { zlWriteFileBytes(p + "/example.zlt", "x"); },
     "example.zlt"},
    {"a link beside the file",
     [](const QString& p, const QString&) {
         zlWriteFileBytes(p + "/v2.zlt", "x");
         link("v2.zlt", p + "/example.zlt");
     },
     "v2.zlt"},
    {"a link into a real sub-folder",
     [](const QString& p, const QString&) {
         QDir().mkpath(p + "/versions");
         zlWriteFileBytes(p + "/versions/v3.zlt", "x");
         link("versions/v3.zlt", p + "/example.zlt");
     },
     "versions/v3.zlt"},
    {"a link out of the folder",
     [](const QString& p, const QString& o) {
         zlWriteFileBytes(o + "/theirs.zlt", "x");
         link(o + "/theirs.zlt", p + "/example.zlt");
     },
     "", "outside/theirs.zlt"},
    {"a link up and out of the folder",
     [](const QString& p, const QString& o) {
         zlWriteFileBytes(o + "/theirs.zlt", "x");
         link("../outside/theirs.zlt", p + "/example.zlt");
     },
     "", "outside/theirs.zlt"},
    // The kernel takes sub/.. as the folder above the one sub leads to: outside. A lexical ".."
    // would take it as the project's folder.
    {"a link through a link to a folder outside, then ..",
     [](const QString& p, const QString& o) {
         QDir().mkpath(o + "/deep");
         link(o + "/deep", p + "/sub");
         zlWriteFileBytes(p + "/real.zlt", "x");
         zlWriteFileBytes(o + "/real.zlt", "theirs");
         link("sub/../real.zlt", p + "/example.zlt");
     },
     "", "outside/real.zlt"},
    {"a link into a sub-folder that is itself a link out",
     [](const QString& p, const QString& o) {
         QDir().mkpath(o + "/deep");
         zlWriteFileBytes(o + "/deep/x.zlt", "theirs");
         link(o + "/deep", p + "/sub");
         link("sub/x.zlt", p + "/example.zlt");
     },
     "", "outside/deep/x.zlt"},
    {"a link through a link to a folder inside, then ..",
     [](const QString& p, const QString&) {
         QDir().mkpath(p + "/versions");
         link("versions", p + "/sub");
         zlWriteFileBytes(p + "/real.zlt", "x");
         link("sub/../real.zlt", p + "/example.zlt");
     },
     "real.zlt"},
    {"an absolute link that names the folder by its path",
     [](const QString& p, const QString&) {
         zlWriteFileBytes(p + "/v4.zlt", "x");
         link(p + "/v4.zlt", p + "/example.zlt");
     },
     "v4.zlt"},
};

class OneResolver : public ::testing::TestWithParam<LayoutRow>
{
};

} // namespace

TEST_P(OneResolver, OpenAndSaveReachTheSameFile)
{
    const LayoutRow& row = GetParam();
    const TwoFolders folders;
    ASSERT_TRUE(folders.dir.isValid());
    const QString& p = folders.p;
    const QString& o = folders.o;
    row.make(p, o);
    const QString projectFile = p + "/example.zlt";
    const QByteArray theirs = zlReadFileBytes(o + "/real.zlt");

    // The open's answer: the project file's name in its folder.
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);
    QString within;
    const bool opened = zlProjectFileWithin(held.get(), projectFile, within);
    // The save's answer: the file a replacement of the project file writes, through that folder.
    zlFileReplacement file;
    const bool staged = file.open(zlFileTargetIn(*held, projectFile));
    const QString written = staged ? QDir(p).relativeFilePath(file.targetName()) : QString();
    file.discard();

    if (*row.within) {
        EXPECT_TRUE(opened);
        EXPECT_EQ(within.toStdString(), row.within);
        ASSERT_TRUE(staged) << qPrintable(file.reason());
        EXPECT_EQ(written.toStdString(), row.within);
    } else {
        EXPECT_FALSE(opened) << "the open takes " << qPrintable(within);
        EXPECT_FALSE(staged) << "the save writes " << qPrintable(written);
        // The refusal names where the link leads.
        if (*row.leads) {
            const QString said = ", to \"" + folders.dir.filePath(row.leads) + "\";";
            EXPECT_TRUE(file.reason().contains(said)) << qPrintable(file.reason());
        }
    }
    EXPECT_EQ(zlReadFileBytes(o + "/real.zlt"), theirs);
}

INSTANTIATE_TEST_SUITE_P(Layouts, OneResolver, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutRow>& info) {
                             return "Row" + std::to_string(info.index);
                         });

// A folder below the project is held through it: a link at its name is not followed, and what the
// folder lists is what stands in the folder held, whatever its path names later.
TEST(FolderBelow, IsHeldThroughTheProjectAndListsWhatStandsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString p = dir.filePath("project");
    const QString o = dir.filePath("outside");
    QDir().mkpath(p + "/gaps_TEST/cloud");
    QDir().mkpath(o);
    zlWriteFileBytes(o + "/theirs.bin", "x");
    zlWriteFileBytes(p + "/gaps_TEST/cloud/b.bin", "b");
    zlWriteFileBytes(p + "/gaps_TEST/cloud/A.bin", "a");
    ASSERT_EQ(::mkfifo(QFile::encodeName(p + "/gaps_TEST/cloud/c.bin").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(o + "/theirs.bin", p + "/gaps_TEST/cloud/d.bin"));
    ASSERT_TRUE(QFile::link(o, p + "/gaps_TEST/linked"));

    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);
    // A link at the folder's name is no folder of the project.
    errno = 0;
    EXPECT_FALSE(zlHoldFolder(held->file("gaps_TEST/linked")));
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    QVector<zlFolderEntry> found;
    EXPECT_FALSE(zlListFolder(held->file("gaps_TEST/linked"), found));
    EXPECT_TRUE(found.isEmpty());

    const std::shared_ptr<zlProjectFolder> cloud = zlHoldFolder(held->file("gaps_TEST/cloud"));
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->path(), p + "/gaps_TEST/cloud");
    // The cloud's path now names the other folder: the folder held is listed all the same.
    ASSERT_TRUE(QDir().rename(p + "/gaps_TEST/cloud", p + "/gaps_TEST/cloud.old"));
    ASSERT_TRUE(QFile::link(o, p + "/gaps_TEST/cloud"));
    ASSERT_TRUE(cloud->entries(QString(), found));
    QStringList names;
    for (const zlFolderEntry& entry : qAsConst(found))
        names << entry.name;
    EXPECT_EQ(names, QStringList({"A.bin", "b.bin", "c.bin", "d.bin"}));
    ASSERT_EQ(found.size(), 4);
    EXPECT_TRUE(S_ISREG(found[0].mode) && S_ISREG(found[1].mode));
    EXPECT_TRUE(S_ISFIFO(found[2].mode));
    EXPECT_TRUE(S_ISLNK(found[3].mode));
    EXPECT_EQ(found[0].owner, ::geteuid());
    // Through the project, the name leads to a link now, and no folder is held.
    EXPECT_FALSE(zlListFolder(held->file("gaps_TEST/cloud"), found));
    // An outside folder is the user's choice: its name is followed.
    ASSERT_TRUE(zlListFolder(zlOutsidePath(p + "/gaps_TEST/cloud"), found));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].name, QStringLiteral("theirs.bin"));
    // ".." never leads out of the folder held.
    EXPECT_FALSE(held->folderAt("gaps_TEST/../.."));
}

// The folder itself, and a folder held through it, list what stands there every time: a listing
// never starts where an earlier one of the same folder ended.
TEST(FolderBelow, ListsAlikeEveryTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString p = dir.filePath("project");
    QDir().mkpath(p + "/calc_gap");
    zlWriteFileBytes(p + "/a.zlt", "a");
    zlWriteFileBytes(p + "/calc_gap/x.dat", "x");
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);
    const std::shared_ptr<zlProjectFolder> itself = zlHoldFolder(held->file(QString()));
    ASSERT_TRUE(itself);
    const struct {
        const char* what;
        std::function<bool(QVector<zlFolderEntry>&)> list;
        QStringList names;
    } rows[] = {
        {"the folder held",
         [&](QVector<zlFolderEntry>& found) { return held->entries(QString(), found); },
         {"a.zlt", "calc_gap"}},
        {"the folder itself as a target",
         [&](QVector<zlFolderEntry>& found) { return zlListFolder(held->file(QString()), found); },
         {"a.zlt", "calc_gap"}},
        {"the folder itself held through it",
         [&](QVector<zlFolderEntry>& found) { return itself->entries(QString(), found); },
         {"a.zlt", "calc_gap"}},
        {"a folder below",
         [&](QVector<zlFolderEntry>& found) { return held->entries("calc_gap", found); },
         {"x.dat"}},
    };
    for (const auto& row : rows)
        for (int time = 1; time <= 2; ++time) {
            QVector<zlFolderEntry> found;
            ASSERT_TRUE(row.list(found)) << row.what;
            QStringList names;
            for (const zlFolderEntry& entry : qAsConst(found))
                names << entry.name;
            EXPECT_EQ(names, row.names) << row.what << ", listing " << time;
        }
}

// The acts on a target: a project's file through the folder held, never through a link on its
// way or at its name, whatever the folder's path names later; an outside path by its name.
TEST(TargetActs, AProjectsFileIsActedOnThroughItsFolderAnOutsidePathByItsName)
{
    const TwoFolders folders;
    ASSERT_TRUE(folders.dir.isValid());
    const QString& p = folders.p;
    const QString& o = folders.o;
    zlWriteFileBytes(o + "/f.txt", "theirs");
    zlWriteFileBytes(p + "/f.txt", "ours");
    ASSERT_TRUE(QFile::link(o, p + "/sub"));
    ASSERT_TRUE(QFile::link(o, p + "/calc_tmp"));
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);

    // Through a link on the way: nothing is reached, nothing removed.
    struct stat status = {};
    EXPECT_FALSE(zlStatFile(held->file("sub/f.txt"), status));
    EXPECT_FALSE(zlRemoveFile(held->file("sub/f.txt")));
    EXPECT_TRUE(QFileInfo::exists(o + "/f.txt"));
    // The same name as an outside path is the user's: its folders' links are followed.
    ASSERT_TRUE(zlStatFile(zlOutsidePath(p + "/sub/f.txt"), status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // A link at the name is the file acted on: removed itself, what it leads to stays.
    ASSERT_TRUE(zlStatFile(held->file("sub"), status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // A link at the program's own folder is moved aside, and the folder made in its place.
    QString note;
    QString aside;
    ASSERT_TRUE(zlEnsureOwnFolder(held->file("calc_tmp"), &note, &aside));
    EXPECT_TRUE(note.contains("a link")) << note.toStdString();
    EXPECT_TRUE(QFileInfo(aside).isSymLink()) << aside.toStdString();
    EXPECT_TRUE(QFileInfo(p + "/calc_tmp").isDir() && !QFileInfo(p + "/calc_tmp").isSymLink());
    EXPECT_EQ(QDir(o).entryList(QDir::Files), QStringList({"f.txt"}));
    // A project's file and an outside path are never renamed one to the other.
    errno = 0;
    EXPECT_FALSE(zlRenameFile(held->file("f.txt"), zlOutsidePath(o + "/g.txt")));
    EXPECT_EQ(errno, EXDEV);
    ASSERT_TRUE(zlLinkFile(held->file("f.txt"), held->file("calc_tmp/f.txt")));
    ASSERT_TRUE(zlRenameFile(held->file("calc_tmp/f.txt"), held->file("calc_tmp/g.txt")));

    // The folder's path names the other folder now: the acts stay in the folder held.
    ASSERT_TRUE(QDir().rename(p, p + ".old"));
    ASSERT_TRUE(QFile::link(o, p));
    ASSERT_TRUE(zlRemoveFile(held->file("calc_tmp/g.txt")));
    ASSERT_TRUE(zlRemoveEmptyFolder(held->file("calc_tmp")));
    ASSERT_TRUE(zlRemoveFile(held->file("f.txt")));
    EXPECT_FALSE(QFileInfo::exists(p + ".old/f.txt"));
    EXPECT_FALSE(QFileInfo::exists(p + ".old/calc_tmp"));
    // So do the writes, the reads, an open and a move aside.
    ASSERT_TRUE(zlWriteWholeFile(held->file("f.txt"), "new"));
    ASSERT_TRUE(zlAppendToFile(held->file("f.txt"), "+"));
    ASSERT_TRUE(zlAppendToFile(zlFileTarget::own(held->file("own.txt")), "own"));
    QByteArray bytes;
    ASSERT_EQ(zlReadFoundFile(held->file("f.txt"), zlLINKS_FOLLOWED, 100, bytes), zlFOUND_READ);
    EXPECT_EQ(bytes, QByteArray("new+"));
    const int fd = zlOpenTarget(held->file("own.txt"), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &status), 0);
    ::close(fd);
    EXPECT_EQ(status.st_size, 3);
    QString chosen;
    ASSERT_TRUE(zlMoveAside(held->file("own.txt"), &chosen));
    EXPECT_EQ(chosen, p + "/own.txt.moved-aside");
    EXPECT_EQ(zlReadFileBytes(p + ".old/f.txt"), QByteArray("new+"));
    EXPECT_EQ(zlReadFileBytes(p + ".old/own.txt.moved-aside"), QByteArray("own"));
    EXPECT_EQ(QDir(o).entryList(QDir::Files), QStringList({"f.txt"}));
    EXPECT_EQ(zlReadFileBytes(o + "/f.txt"), QByteArray("theirs"));
}

// A name below the folder never climbs out of it: ".." is taken as the system takes it, after the
// real folder the parts before it reach, and a name that climbs out (by ".." alone or through a
// link) is refused by every act, never acted on by its name outside.
TEST(ClimbingNames, NeverReachOutsideTheFolder)
{
    const TwoFolders folders;
    ASSERT_TRUE(folders.dir.isValid());
    const QString& p = folders.p;
    const QString& o = folders.o;
    zlWriteFileBytes(o + "/f.txt", "theirs");
    zlWriteFileBytes(p + "/f.txt", "ours");
    QDir().mkpath(o + "/deep");
    link(o + "/deep", p + "/sub");
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);

    const struct {
        zlFileTarget target;
        // Whether a reader that follows the user's links reads where it leads: a link on the way
        // is his choice, a name that climbs out by itself is none.
        bool readThroughLink;
    } climbing[] = {
        {held->file("../outside/f.txt"), false},
        {held->file("../escape.txt"), false},
        {held->file("sub/../../escape.txt"), true},
        // sub leads to outside/deep: sub/.. is the outside folder, not the project's.
        {held->file("sub/../f.txt"), true},
        {zlFileTargetIn(*held, p + "/sub/../f.txt"), true},
    };
    for (const auto& row : climbing) {
        const zlFileTarget& target = row.target;
        SCOPED_TRACE(target.path().toStdString());
        ASSERT_TRUE(target.folder());
        // The words say how the name leaves the folder.
        QString why;
        EXPECT_FALSE(zlWriteWholeFile(target, "written", &why));
        EXPECT_TRUE(why.contains(row.readThroughLink ? "a link that leads out" : "its name climbs out"))
            << why.toStdString();
        EXPECT_FALSE(zlAppendToFile(target, "appended"));
        struct stat status = {};
        EXPECT_FALSE(zlStatFile(target, status));
        EXPECT_FALSE(zlRemoveFile(target));
        QByteArray bytes;
        EXPECT_NE(zlReadFoundFile(target, zlLINKS_REFUSED, 1000, bytes), zlFOUND_READ);
        const zlFoundFile followed = zlReadFoundFile(target, zlLINKS_FOLLOWED, 1000, bytes);
        if (!row.readThroughLink) {
            EXPECT_NE(followed, zlFOUND_READ);
        }
    }
    EXPECT_EQ(zlReadFileBytes(o + "/f.txt"), QByteArray("theirs"));
    EXPECT_EQ(zlReadFileBytes(p + "/f.txt"), QByteArray("ours"));
    EXPECT_FALSE(QFileInfo::exists(folders.dir.filePath("escape.txt")));
    // A name that lies outside once cleaned is an outside one, acted on by its name.
    EXPECT_FALSE(zlFileTargetIn(*held, p + "/../outside/f.txt").folder());
}

// "lnk/../sides/fix.dat", lnk a link to a real folder two deep inside the project, names the file
// the system opens: the target made of the name, the replacement that writes it and a read by the
// name all reach versions/sides/fix.dat, never sides/fix.dat.
TEST(ClimbingNames, OpenAndSaveReachWhatTheSystemOpens)
{
    const TwoFolders folders;
    ASSERT_TRUE(folders.dir.isValid());
    const QString& p = folders.p;
    QDir().mkpath(p + "/versions/inner");
    QDir().mkpath(p + "/versions/sides");
    QDir().mkpath(p + "/sides");
    link("versions/inner", p + "/lnk");
    zlWriteFileBytes(p + "/versions/sides/fix.dat", "deep");
    zlWriteFileBytes(p + "/sides/fix.dat", "top");
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);
    const QString name = p + "/lnk/../sides/fix.dat";
    ASSERT_EQ(zlReadFileBytes(name), QByteArray("deep")) << "the system's own answer";

    const zlFileTarget target = zlFileTargetIn(*held, name);
    EXPECT_EQ(target.nameInFolder(), QStringLiteral("versions/sides/fix.dat"));
    EXPECT_EQ(held->file("lnk/../sides/fix.dat").name(), QStringLiteral("versions/sides/fix.dat"));
    QByteArray bytes;
    ASSERT_EQ(zlReadFoundFile(target, zlLINKS_REFUSED, 1000, bytes), zlFOUND_READ);
    EXPECT_EQ(bytes, QByteArray("deep"));
    zlFileReplacement file;
    ASSERT_TRUE(file.open(zlFileTargetIn(*held, name))) << qPrintable(file.reason());
    EXPECT_EQ(QDir(p).relativeFilePath(file.targetName()), QStringLiteral("versions/sides/fix.dat"));
    file.discard();
    ASSERT_TRUE(zlWriteWholeFile(target, "saved"));
    EXPECT_EQ(zlReadFileBytes(name), QByteArray("saved"));
    EXPECT_EQ(zlReadFileBytes(p + "/sides/fix.dat"), QByteArray("top"));
}

namespace
{

// Every file and link below the folder, but the one left out, with its bytes (a link: its text).
std::map<std::string, std::string> snapshot(const QString& folder, const QString& leftOut)
{
    std::map<std::string, std::string> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (!leftOut.isEmpty() && (name == leftOut || name.startsWith(leftOut + "/")))
            continue;
        const QFileInfo info(name);
        found[QDir(folder).relativeFilePath(name).toStdString()] =
            (info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
             : info.isFile()  ? zlReadFileBytes(name)
                              : QByteArray("folder"))
                .toStdString();
    }
    return found;
}

} // namespace

// Every road into a project's folder gives one answer to what lies inside: a name read from a
// project file (zlFileTargetIn), taken as the system takes it, and a name beside a file (its name
// below the folder with the suffix). Each act on the target made is refused or done through the
// folder; the user's files outside it keep every byte.
TEST(OneAnswerInside, NoActLeavesTheFolder)
{
    const TwoFolders folders;
    ASSERT_TRUE(folders.dir.isValid());
    const QString& p = folders.p;
    const QString& o = folders.o;
    const QString top = folders.dir.path();
    zlWriteFileBytes(o + "/x3.txt", "theirs x3");
    zlWriteFileBytes(o + "/x.txt", "theirs x");
    zlWriteFileBytes(o + "/z.txt", "theirs z");
    zlWriteFileBytes(top + "/x.txt", "beside x");
    QDir().mkpath(o + "/d1/d2");
    // lnk leads two deep into the project: lnk/../.. is the project's folder, where x3.txt is a
    // link to the other folder's x3.txt.
    QDir().mkpath(p + "/a/b");
    link(p + "/a/b", p + "/lnk");
    link(o + "/x3.txt", p + "/x3.txt");
    // far leads two deep into the other folder: far/../.. is the other folder.
    link(o + "/d1/d2", p + "/far");
    // out leads into the other folder: out/../z is its z, not the project's.
    link(o + "/d1", p + "/out");
    zlWriteFileBytes(p + "/z.txt", "ours z");
    ASSERT_EQ(zlReadFileBytes(p + "/lnk/../../x3.txt"), QByteArray("theirs x3")) << "the system's own answer";
    ASSERT_EQ(zlReadFileBytes(p + "/far/../../x3.txt"), QByteArray("theirs x3")) << "the system's own answer";
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);
    const std::map<std::string, std::string> before = snapshot(top, p);

    // Where each name lies, as the system takes it: its name below the folder, or an outside path
    // (null) acted on by its name.
    const struct {
        const char* name;
        const char* below;
    } places[] = {
        {"/lnk/../../x3.txt", "x3.txt"},
        {"/far/../../x3.txt", "far/../../x3.txt"}, // out through a link: refused by every act
        {"/../outside/x.txt", nullptr},            // beside the project by ".." alone
        {"/a/../../outside/x.txt", nullptr},
        {"/../project/z.txt", "z.txt"},
        {"/a/b/../../z.txt", "z.txt"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        const zlFileTarget target = zlFileTargetIn(*held, p + place.name);
        EXPECT_EQ(target.folder() != nullptr, place.below != nullptr);
        EXPECT_EQ(target.nameInFolder(), QString(place.below ? place.below : ""));
    }
    const zlFileTarget itself = zlFolderTargetIn(*held, p + "/lnk/../..");
    EXPECT_EQ(itself.folder(), held);
    EXPECT_EQ(itself.nameInFolder(), QString());

    const struct {
        const char* what;
        zlFileTarget target;
    } rows[] = {
        {"lnk/../../x3.txt, x3.txt a link out", zlFileTargetIn(*held, p + "/lnk/../../x3.txt")},
        {"far/../../x3.txt, far a link out", zlFileTargetIn(*held, p + "/far/../../x3.txt")},
        {"beside ../x", zlFileBeside(held->file("../x"), ".txt")},
        {"beside ../outside/x", zlFileBeside(held->file("../outside/x"), ".txt")},
        {"beside out/../z, out a link out", zlFileBeside(held->file("out/../z"), ".txt")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const zlFileTarget& target = row.target;
        EXPECT_EQ(target.folder(), held) << "acted on by the name " << target.path().toStdString();
        EXPECT_FALSE(zlWriteWholeFile(target, "written"));
        EXPECT_FALSE(zlAppendToFile(target, "appended"));
        EXPECT_FALSE(zlAppendToFile(zlFileTarget::own(target), "appended"));
        const int fd = zlOpenTarget(target, O_WRONLY | O_APPEND);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            ::close(fd);
        zlMoveAside(target);
        zlRemoveFile(target);
        EXPECT_EQ(snapshot(top, p), before);
    }
    EXPECT_EQ(zlReadFileBytes(p + "/z.txt"), QByteArray("ours z"));
}

// The whole-file writer's temporary file is a file of its target's folder: links planted at the
// names it may take are never written through, and the target gets its bytes.
TEST(OneAnswerInside, TheWritersTemporaryFileIsAFileOfTheFolder)
{
    const TwoFolders folders;
    ASSERT_TRUE(folders.dir.isValid());
    const QString& p = folders.p;
    const QString& o = folders.o;
    zlWriteFileBytes(o + "/victim.txt", "theirs");
    zlWriteFileBytes(p + "/f.txt", "ours");
    for (int n = 0; n < 60; ++n)
        link(o + "/victim.txt", p + QStringLiteral("/.zl%1-%2.tmp").arg(::getpid()).arg(n));
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(p);
    ASSERT_TRUE(held);
    // The folder's path names the other folder meanwhile: the temporary file stays in the folder
    // held.
    ASSERT_TRUE(QDir().rename(p, p + ".old"));
    ASSERT_TRUE(QFile::link(o, p));
    const std::map<std::string, std::string> before = snapshot(o, QString());
    ASSERT_TRUE(zlWriteWholeFile(held->file("f.txt"), "new"));
    EXPECT_EQ(zlReadFileBytes(p + ".old/f.txt"), QByteArray("new"));
    EXPECT_EQ(snapshot(o, QString()), before);
    EXPECT_EQ(QDir(p + ".old").entryList({".zl*.tmp"}, QDir::Files | QDir::Hidden | QDir::System).size(), 60);
}

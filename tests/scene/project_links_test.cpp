// Links shipped in a received project and names exchanged for links while the program works: no
// open, computation or finished save reads, writes or removes a file outside the project's folder
// through them, and the open still works, with the program's own folders made real again.
#include "calc/calc_net_set.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"
#include "saved_example.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>

#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A folder outside the project with files of the user's, and what they hold.
QMap<QString, QByteArray> filesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Without QDir::System, Qt would leave links whose target is missing and special files such as
    // pipes out of the list. Sub-folders are not entered. A link is recorded as the word "link"
    // and never read through, so replacing a file by a link to an identical one still shows as a
    // change.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(info.fileName(),
                     info.isSymLink() ? QByteArray("link") : zlReadFileBytes(info.filePath()));
    return files;
}

bool isLink(const QString& name)
{
    // lstat looks at the name itself where stat would follow it to the target. A name that does
    // not exist counts as no link.
    struct stat st = {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isRealFolder(const QString& name)
{
    // Because lstat does not follow, a link to a folder is not a folder here, which is what tells
    // a remade cache folder from a shipped link.
    struct stat st = {};
    return ::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a row has to hand: the received project, its folder and a folder of the user's outside.
struct Shipped {
    QString project;
    QString folder;
    QString outside;
};

struct zlShippedRow {
    const char* what;
    // Becomes the suffix of the test's name, so it has to be unique among the rows and made of
    // letters, digits or underscores.
    const char* name;
    // Runs once the project is copied and the outside files exist, but before their state is
    // recorded for the comparison.
    std::function<void(const Shipped&)> ship;
    // The program's own folder that must be a real folder after the open ("" for none).
    const char* ownFolder;
};

// googletest finds this overload through the row's type and prints the sentence instead of the
// struct's raw bytes.
void PrintTo(const zlShippedRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlShippedRow kShippedRows[] = {
    {"the current active set and residual as links to files outside", "CacheLinksOut",
     [](const Shipped& s) {
         // The links below can only be made in a folder that exists. mkpath also succeeds when the
         // folder is already there.
         QDir().mkpath(s.folder + "/calc_tmp");
         QFile::link(s.outside + "/notes.txt", s.folder + "/calc_tmp/_curr_act_0_");
         QFile::link(s.outside + "/thesis.tex", s.folder + "/calc_tmp/_curr_resid_0_");
     },
     "calc_tmp"},
    {"the cache folder as a link to a folder outside", "CacheFolderLinkOut",
     [](const Shipped& s) { QFile::link(s.outside, s.folder + "/calc_tmp"); }, "calc_tmp"},
    {"the gap folder as a link to a folder outside", "GapFolderLinkOut",
     [](const Shipped& s) { QFile::link(s.outside, s.folder + "/calc_gap"); }, "calc_gap"},
    {"a pipe at the current active set's name", "ActiveSetPipe",
     [](const Shipped& s) {
         // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does
         // here. A program that simply opens this name hangs until the alarm in the child ends it.
         QDir().mkpath(s.folder + "/calc_tmp");
         ::mkfifo(QFile::encodeName(s.folder + "/calc_tmp/_curr_act_0_").constData(), 0644);
     },
     "calc_tmp"},
    {"a second name of a file outside as a cache", "CacheHardLinkOut",
     [](const Shipped& s) {
         // A hard link passes every "is it a link" check, since it is an ordinary file that shares
         // its inode with notes.txt. Writing into it in place would change the user's notes, while
         // putting a new file at the name leaves them alone.
         QDir().mkpath(s.folder + "/calc_tmp");
         ::link(QFile::encodeName(s.outside + "/notes.txt").constData(),
                QFile::encodeName(s.folder + "/calc_tmp/_curr_act_0_").constData());
     },
     "calc_tmp"},
    {"the cache folder as a file", "CacheFolderFile",
     [](const Shipped& s) { zlWriteFileBytes(s.folder + "/calc_tmp", "not a folder"); }, "calc_tmp"},
};

class ShippedLinks : public InterruptedSave, public ::testing::WithParamInterface<zlShippedRow>
{
};

} // namespace

TEST_P(ShippedLinks, OpenAndComputationTouchNothingOutside)
{
    const zlShippedRow& row = GetParam();
    Shipped s;
    s.folder = dir.filePath("received");
    // The row works on a copy, so the links it plants do not end up in the "older" project itself.
    copyFolder(dir.filePath("older"), s.folder);
    s.project = s.folder + '/' + projectName;
    s.outside = dir.filePath("outside");
    QDir().mkpath(s.outside);
    zlWriteFileBytes(s.outside + "/notes.txt", "the user's notes");
    zlWriteFileBytes(s.outside + "/thesis.tex", "the user's thesis");
    // The outside files must exist by now, because a hard link needs its source.
    row.ship(s);
    const QMap<QString, QByteArray> before = filesOf(s.outside);

    // The child's variables are lost to the parent when it ends, so its findings come back through
    // this file.
    const QString result = dir.filePath("result");
    const int status = zlRunInChild([&]() {
        // A hang is a failure, not a test that never ends.
        ::alarm(120);
        // Declared before the scene and therefore destroyed after it, so the host outlives the
        // scene that may still show messages.
        zlScriptedHost boxes;
        boxes.folder = s.folder;
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, s.project);
        if (opened == 0)
            scene->netSet->computeAndSave();
        // The messages serve only to explain a failure; the test does not judge them.
        QStringList shown;
        for (const zlScriptedHost::Entry& e : boxes.messages)
            shown << e.title + ": " + e.text;
        // The first line holds the open's result and whether the computation finished: an open
        // returning 0 with no calculation left to do gives "0 1". After a failed open the && stops
        // before touching the scene, and the second number is 0.
        zlWriteFileBytes(result, QByteArray::number(opened) + ' ' +
                                     QByteArray::number(opened == 0 && !scene->calculationNeeded) + '\n' +
                                     shown.join('\n').toUtf8());
        return 0;
    });
    // Stops the test here, since a child that ended badly may have left no result to read.
    ASSERT_EQ(status, 0) << "the open did not end by itself (" << status << ")";
    const QString text = QString::fromUtf8(zlReadFileBytes(result));
    EXPECT_TRUE(text.startsWith("0 1\n")) << "the open or its computation failed: " << qPrintable(text);
    // Comparing whole maps catches changed bytes as well as files added to or removed from the
    // folder.
    EXPECT_EQ(filesOf(s.outside), before) << "a file outside the project changed";
    // With an empty ownFolder this would be the project's folder itself, and both checks below
    // would run on that.
    const QString own = s.folder + '/' + row.ownFolder;
    EXPECT_TRUE(isRealFolder(own)) << qPrintable(own) << " is no real folder";
    for (const QString& name : QDir(own).entryList(QDir::Files | QDir::System | QDir::Hidden))
        EXPECT_FALSE(isLink(own + '/' + name)) << qPrintable(name) << " is still a link";
}

INSTANTIATE_TEST_SUITE_P(Rows, ShippedLinks, ::testing::ValuesIn(kShippedRows),
                         [](const ::testing::TestParamInfo<zlShippedRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

QByteArray pct(const QString& name)
{
    // Escapes tabs, line ends and slashes, so no name can break the journal's tab-separated
    // fields: "sub/x.tmp" becomes "sub%2Fx.tmp".
    return QFile::encodeName(name).toPercentEncoding();
}

QByteArray identityOf(const QString& name)
{
    // Gives device, inode, size and SHA-256, parted by tabs. A missing file gives four fields too,
    // so the entry line keeps its shape.
    struct stat st = {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
        return "-1\t-1\t-1\t-";
    return QByteArray::number(qint64(st.st_dev)) + '\t' + QByteArray::number(qint64(st.st_ino)) + '\t' +
           QByteArray::number(qint64(st.st_size)) + '\t' +
           QCryptographicHash::hash(zlReadFileBytes(name), QCryptographicHash::Sha256).toHex();
}

// A journal that passes every check of the folder as it is when planted: entries (mode, target,
// staged, kept or "-", older file, staged file) named inside the folder.
QByteArray validJournal(const QString& folder, const QString& project, const QList<QStringList>& entries)
{
    // The journal is bound to this very folder by device and inode, so one made for another copy
    // of the project would not match.
    struct stat st = {};
    ::stat(QFile::encodeName(folder).constData(), &st);
    QByteArray text = "zelt save journal 2\nproject\t" + pct(project) + "\nfolder\t" +
                      QByteArray::number(qint64(st.st_dev)) + '\t' + QByteArray::number(qint64(st.st_ino)) +
                      '\n';
    // Target, staged and kept names are relative to the folder, but the last two items are full
    // paths, read here for their identities. The files must therefore already be as the entry
    // describes them.
    for (const QStringList& e : entries)
        text += "entry\t" + e.at(0).toLatin1() + '\t' + pct(e.at(1)) + "\tfolder\t" + pct(e.at(2)) +
                "\tfolder\t" + (e.at(3) == "-" ? QByteArray("-") : pct(e.at(3))) + '\t' +
                identityOf(e.at(4)) + '\t' + identityOf(e.at(5)) + '\n';
    // The hash covers every byte before the "end" line, so it has to be taken last; a later change
    // to any line would make it wrong.
    return text + "end\t" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

// The exchange a colleague makes between the check and the act: when the act names the trigger,
// the two names trade places, once.
struct Exchange {
    // The kind of act as the hook is told it; the rows use "write", "rename" and "unlink".
    QString act;
    // The full path the act must name. It is compared with a cleaned path, so it has to be cleaned
    // as well before the hook is set.
    QString trigger;
    QString a;
    QString b;
    bool done = false;
};
// The hook receives only an act and a name, so it finds the pending exchange here.
Exchange g_exchange;

void exchangeOnAct(const char* act, const QString& name)
{
    if (g_exchange.done || g_exchange.act != QLatin1String(act) || zlCleanPath(name) != g_exchange.trigger)
        return;
    // RENAME_EXCHANGE swaps both names in one step, so neither is missing in between; both must
    // exist. If the call fails, done stays false, and the test reports that no exchange took
    // place.
    g_exchange.done = ::renameat2(AT_FDCWD, QFile::encodeName(g_exchange.a).constData(), AT_FDCWD,
                                  QFile::encodeName(g_exchange.b).constData(), RENAME_EXCHANGE) == 0;
}

// What a row plants: the journal's entries over the folder, and the exchange it makes.
struct Race {
    QString folder;
    QString project; // the project file's name
    QString base;    // the project's name without ".zlt"
    QString outside; // a folder of the user's outside the project
};

struct zlRaceRow {
    const char* what;
    const char* name;
    // Creates the files and returns the journal's entries; it must also create both names that
    // exchange will swap.
    std::function<QList<QStringList>(const Race&)> plant;
    std::function<Exchange(const Race&)> exchange;
};

void PrintTo(const zlRaceRow& row, std::ostream* out)
{
    *out << row.what;
}

// The project file's entry, already in place: the journal's last.
QStringList projectDone(const Race& r)
{
    // The staged name .zl99999-8.tmp is never created, and both identities are those of the
    // project file. The entry thus describes a rename that has already happened.
    zlWriteFileBytes(r.folder + "/.zl99999-9.tmp", zlReadFileBytes(r.folder + '/' + r.project));
    return {"rename",
            r.project,
            ".zl99999-8.tmp",
            ".zl99999-9.tmp",
            r.folder + '/' + r.project,
            r.folder + '/' + r.project};
}

const zlRaceRow kRaceRows[] = {
    {"a file written in place exchanged for a link to the user's file", "InPlaceTarget",
     [](const Race& r) -> QList<QStringList> {
         const QString target = r.folder + '/' + r.base + "_fixinst.dat";
         zlWriteFileBytes(r.folder + "/.zl99999-1.tmp", "the colleague's bytes");
         // Writing in place destroys the target's older bytes, so the kept file has to be a
         // separate copy and not a second name of the target.
         zlWriteFileBytes(r.folder + "/.zl99999-2.tmp", zlReadFileBytes(target));
         QFile::link(r.outside + "/victim.txt", r.folder + "/swap");
         return {{"in-place", r.base + "_fixinst.dat", ".zl99999-1.tmp", ".zl99999-2.tmp", target,
                  r.folder + "/.zl99999-1.tmp"},
                 projectDone(r)};
     },
     [](const Race& r) {
         // After the swap the target's name is the link to victim.txt, and a write that opened it
         // by name again would put the colleague's bytes there.
         return Exchange{"write", r.folder + '/' + r.base + "_fixinst.dat",
                         r.folder + '/' + r.base + "_fixinst.dat", r.folder + "/swap"};
     }},
    {"a sub-folder of staged files exchanged for a link to the user's folder", "StagedFolder",
     [](const Race& r) -> QList<QStringList> {
         const QString target = r.folder + '/' + r.base + "_fastmap.dat";
         QDir().mkpath(r.folder + "/sub");
         zlWriteFileBytes(r.folder + "/sub/.zl99999-1.tmp", "the colleague's bytes");
         // The same name exists outside, so the path still leads to a file after the swap.
         // Otherwise a careless rename would merely fail and the row would show nothing.
         zlWriteFileBytes(r.outside + "/.zl99999-1.tmp", "the user's file of a writer's name");
         ::link(QFile::encodeName(target).constData(),
                QFile::encodeName(r.folder + "/.zl99999-2.tmp").constData());
         QFile::link(r.outside, r.folder + "/swap");
         // The kept file is a hard link to the target, so the older bytes survive when the rename
         // replaces the target's name.
         return {{"rename", r.base + "_fastmap.dat", "sub/.zl99999-1.tmp", ".zl99999-2.tmp", target,
                  r.folder + "/sub/.zl99999-1.tmp"},
                 projectDone(r)};
     },
     [](const Race& r) {
         // The trigger is the staged file, but the folder above it is what gets swapped: the same
         // path then leads into the outside folder, and a rename by full path would carry off the
         // user's file.
         return Exchange{"rename", r.folder + "/sub/.zl99999-1.tmp", r.folder + "/sub", r.folder + "/swap"};
     }},
    {"a sub-folder of kept files exchanged for a link as the finished save cleans up", "CleanUpFolder",
     [](const Race& r) -> QList<QStringList> {
         const QString target = r.folder + '/' + r.base + "_fastmap.dat";
         QDir().mkpath(r.folder + "/sub");
         // Already in place: the target holds the new bytes, the older ones are kept in sub.
         zlWriteFileBytes(r.folder + "/sub/.zl99999-3.tmp", zlReadFileBytes(target));
         // Gives a removal that goes through the swapped folder a file of the user's to hit.
         zlWriteFileBytes(r.outside + "/.zl99999-3.tmp", "the user's file of a writer's name");
         QFile::link(r.outside, r.folder + "/swap");
         // The older identity is the kept file's and the staged one is the target's. Both hold the
         // same bytes here and differ by inode.
         QStringList entry{"rename",
                           r.base + "_fastmap.dat",
                           ".zl99999-1.tmp",
                           "sub/.zl99999-3.tmp",
                           r.folder + "/sub/.zl99999-3.tmp",
                           target};
         return {entry, projectDone(r)};
     },
     [](const Race& r) {
         // Fires when the kept file is about to be removed, the last moment at which sub can still
         // turn into the link.
         return Exchange{"unlink", r.folder + "/sub/.zl99999-3.tmp", r.folder + "/sub", r.folder + "/swap"};
     }},
};

class ExchangedNames : public InterruptedSave, public ::testing::WithParamInterface<zlRaceRow>
{
};

} // namespace

TEST_P(ExchangedNames, NoActFollowsANameExchangedAfterItsCheck)
{
    const zlRaceRow& row = GetParam();
    Race r;
    r.folder = dir.filePath("shared");
    copyFolder(dir.filePath("older"), r.folder);
    r.project = projectName;
    // Drops the four characters of ".zlt".
    r.base = projectName.left(projectName.size() - 4);
    r.outside = dir.filePath("outside");
    QDir().mkpath(r.outside);
    zlWriteFileBytes(r.outside + "/victim.txt", "the user's file outside the project");
    // Has to come before the journal, which records the identities of the files planted here.
    const QList<QStringList> entries = row.plant(r);
    zlWriteFileBytes(r.folder + "/." + r.project + ".zljournal", validJournal(r.folder, r.project, entries));
    // Taken after planting, since some rows add files to the outside folder themselves.
    const QMap<QString, QByteArray> before = filesOf(r.outside);

    const QString result = dir.filePath("result");
    const int status = zlRunInChild([&]() {
        ::alarm(120);
        zlScriptedHost boxes;
        boxes.folder = r.folder;
        g_exchange = row.exchange(r);
        // The hook cleans the name it is given, so both sides of the comparison are spelled alike.
        // The two swapped names go straight to the system call and need no cleaning.
        g_exchange.trigger = zlCleanPath(g_exchange.trigger);
        zlSetFolderActHook(exchangeOnAct);
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, r.folder + '/' + r.project);
        // The hook is set for the open alone, so writing the result cannot set off an exchange.
        zlSetFolderActHook(nullptr);
        zlWriteFileBytes(result, QByteArray::number(opened) + ' ' + QByteArray::number(g_exchange.done));
        return 0;
    });
    ASSERT_EQ(status, 0) << "the open did not end by itself (" << status << ")";
    // Guards the check below: if the act never came up, the outside files would be unchanged for
    // the wrong reason. For "0 1" the second field is "1".
    EXPECT_EQ(zlReadFileBytes(result).split(' ').value(1), QByteArray("1"))
        << "the names were never exchanged";
    EXPECT_EQ(filesOf(r.outside), before) << "a file outside the project was written or removed";
}

INSTANTIATE_TEST_SUITE_P(Rows, ExchangedNames, ::testing::ValuesIn(kRaceRows),
                         [](const ::testing::TestParamInfo<zlRaceRow>& info) {
                             return std::string(info.param.name);
                         });

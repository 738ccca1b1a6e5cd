// What the recovery of stopped saves leaves and says: sets set aside stay few and never block a
// save, two saves take turns, a file that is no journal is told as such, the words name the state
// the project is in, and a save as stopped in a folder is cleared up by the next open there.
#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/journal_checks.h"
#include "foundation/journal_place.h"
#include "foundation/journal_recovery.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/save_journal_format.h"
#include "foundation/staged_files.h"
#include "foundation/writer_files.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using zlJournalText::Entry;

// A project "p.zlt" in a folder of its own, with this user's state folder under the test's data
// folder.
class RecoveryFolder : public ::testing::Test
{
  public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        folder = dir.filePath("project");
        QDir().mkpath(folder);
        project = folder + "/p.zlt";
        zlWriteFileBytes(project, "the project as saved");
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousData); }

    QString journal() const { return folder + "/.p.zlt.zljournal"; }
    // The identity of a file as a journal records it.
    static zlJournalText::Identity identity(const QString& name)
    {
        zlJournalText::Identity id;
        zlJournal::identify(nullptr, name, id);
        return id;
    }
    // A whole journal of the project named, over this folder, with the entries.
    QByteArray journalOf(const QString& name, const QVector<Entry>& entries) const
    {
        qint64 device = 0;
        qint64 inode = 0;
        zlFolderIdentity(nullptr, folder, device, inode);
        return zlJournalText::journalText(name, device, inode, QString(), entries);
    }
    // The entry of a file made new by a save, staged as the writer file named.
    static Entry newFile(const QString& target, const QString& staged, const zlJournalText::Identity& newer)
    {
        Entry e;
        e.target = target;
        e.staged = staged;
        e.newer = newer;
        return e;
    }
    // The recovery of p.zlt, as an open runs it: its notice, or "refused: " and why.
    QString recover(QString* title = nullptr) const
    {
        QString reason;
        QString notice;
        if (!zlRecoverInterruptedSave(nullptr, project, &reason, &notice, zlOwnFiles(), title))
            return QStringLiteral("refused: ") + reason;
        return notice;
    }
    // The writer files and journals left in a folder.
    static QStringList leftIn(const QString& folder)
    {
        QStringList left;
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (zlIsWriterFileName(name) || name.endsWith(QStringLiteral(".zljournal")))
                left << name;
        return left;
    }
    // A save of p.zlt with new bytes, as a scene's save commits it: 0, or the reason it failed.
    QString save(const QByteArray& bytes) const
    {
        zlSaveJournal saving(project, zlProjectFolder::open(folder));
        zlStagedFiles staged(saving);
        const QString temporary = staged.stage(project);
        if (temporary.isEmpty())
            return QStringLiteral("not staged");
        zlWriteFileBytes(temporary, bytes);
        return staged.commit(zlExpectedAtName::as(zlProjectFileOnDisk(nullptr, project)), project)
                   ? QString()
                   : QStringLiteral("failed at ") + staged.failedTarget();
    }

    QTemporaryDir dir;
    QByteArray previousData;
    QString folder;
    QString project;
};

// --- Sets set aside -------------------------------------------------------------------------

struct zlSetAsideRow {
    const char* what;
    const char* name;
    bool inState; // the journal waits in the state folder, not beside the project
    int before;   // sets already set aside at its name
    int after;    // sets there once the new one is set aside
};

void PrintTo(const zlSetAsideRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlSetAsideRow kSetAsideRows[] = {
    {"the first set beside the project", "FirstBeside", false, 0, 1},
    {"a sixth set beside the project", "SixthBeside", false, 5, 5},
    {"beside the project, after 99 sets", "AfterNinetyNineBeside", false, 99, 5},
    {"in the state folder, after 99 sets", "AfterNinetyNineInState", true, 99, 5},
};

class SetAsideSets : public RecoveryFolder, public ::testing::WithParamInterface<zlSetAsideRow>
{
};

} // namespace

// A journal of another project at the project's journal name is set aside; only the newest few
// sets stay there, the oldest going, the box says where they are kept, and the save that follows
// is never refused for want of a name.
TEST_P(SetAsideSets, StayFewAndNeverBlockASave)
{
    const zlSetAsideRow& row = GetParam();
    const QString place = row.inState ? zlJournalPlaceOf(nullptr, project).stateFolder(true) : folder;
    ASSERT_FALSE(place.isEmpty());
    const QString name = row.inState ? place + "/journal" : journal();
    for (int n = 1; n <= row.before; ++n)
        zlWriteFileBytes(name + ".not-applied" + (n > 1 ? QString::number(n) : QString()),
                         "set aside " + QByteArray::number(n));
    zlWriteFileBytes(folder + "/.zl99999-1.tmp", "the other project");
    const QByteArray found = journalOf(
        "other.zlt", {newFile("other.zlt", ".zl99999-1.tmp", identity(folder + "/.zl99999-1.tmp"))});
    zlWriteFileBytes(name, found);

    const QString notice = recover();
    EXPECT_TRUE(notice.contains("was found and not applied")) << qPrintable(notice);
    // The other project's name comes from the journal's bytes: it is shown quoted.
    EXPECT_TRUE(notice.contains("its journal is that of another project, \"other.zlt\""))
        << qPrintable(notice);
    EXPECT_TRUE(notice.contains("stay in \"" + place + '"')) << qPrintable(notice);
    EXPECT_TRUE(notice.contains("the newest 5 sets set aside there are kept")) << qPrintable(notice);
    EXPECT_FALSE(QFileInfo::exists(name)) << "the journal's name is still taken";
    const QStringList sets =
        QDir(place).entryList({QFileInfo(name).fileName() + ".not-applied*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(sets.size(), row.after) << qPrintable(sets.join(' '));
    // The one set aside now is among those kept, and the first one set aside is not, once too many.
    bool kept = false;
    for (const QString& set : sets)
        kept = kept || zlReadFileBytes(place + '/' + set) == found;
    EXPECT_TRUE(kept) << "the journal set aside now is gone";
    if (row.before >= 5) {
        EXPECT_FALSE(QFileInfo::exists(name + ".not-applied")) << "the oldest set stays";
    }
    EXPECT_EQ(save("the project saved again"), QString());
    EXPECT_EQ(zlReadFileBytes(project), QByteArray("the project saved again"));
}

INSTANTIATE_TEST_SUITE_P(Rows, SetAsideSets, ::testing::ValuesIn(kSetAsideRows),
                         [](const ::testing::TestParamInfo<zlSetAsideRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// --- Two saves at once ----------------------------------------------------------------------

struct zlTurnsRow {
    const char* what;
    const char* name;
    // What the first save does while the second has staged its files but not yet committed them.
    std::function<void(const QString& folder)> first;
};

void PrintTo(const zlTurnsRow& row, std::ostream* out)
{
    *out << row.what;
}

// The first save of the project, complete: it makes notes.dat, which the second found missing.
void firstSaveMakesNotes(const QString& folder)
{
    zlSaveJournal saving(folder + "/p.zlt", zlProjectFolder::open(folder));
    zlStagedFiles staged(saving);
    zlWriteFileBytes(staged.stage(folder + "/notes.dat"), "the first save's notes");
    zlWriteFileBytes(staged.stage(folder + "/p.zlt"), "the first save");
    staged.commit(zlExpectedAtName::as(zlProjectFileOnDisk(nullptr, folder + "/p.zlt")), folder + "/p.zlt");
}

const zlTurnsRow kTurnsRows[] = {
    {"the first save made a file the second found missing", "FirstMadeAFile",
     [](const QString& folder) { firstSaveMakesNotes(folder); }},
    {"the first save is between the making and the locking of its journal", "FirstMakingItsJournal",
     [](const QString& folder) { zlWriteFileBytes(folder + "/.p.zlt.zljournal", QByteArray()); }},
};

class TwoSavesAtOnce : public RecoveryFolder, public ::testing::WithParamInterface<zlTurnsRow>
{
};

} // namespace

// Two saves started together: the second, staged before the first commits, commits after it, with
// the first's files as its older ones; never a failure in the journal's words, never a journal
// elsewhere or left behind.
TEST_P(TwoSavesAtOnce, TakeTurns)
{
    const zlTurnsRow& row = GetParam();
    zlSaveJournal second(project, zlProjectFolder::open(folder));
    zlStagedFiles staged(second);
    zlWriteFileBytes(staged.stage(folder + "/notes.dat"), "the second save's notes");
    zlWriteFileBytes(staged.stage(project), "the second save");

    row.first(folder);

    // The second replaces what the first left at the name.
    EXPECT_TRUE(staged.commit(zlExpectedAtName::as(zlProjectFileOnDisk(nullptr, project)), project))
        << qPrintable(staged.failedTarget());
    EXPECT_EQ(zlReadFileBytes(project), QByteArray("the second save"));
    EXPECT_EQ(zlReadFileBytes(folder + "/notes.dat"), QByteArray("the second save's notes"));
    EXPECT_EQ(leftIn(folder), QStringList());
    EXPECT_FALSE(QFileInfo::exists(second.stateFolder())) << "the journal went to the state folder";
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoSavesAtOnce, ::testing::ValuesIn(kTurnsRows),
                         [](const ::testing::TestParamInfo<zlTurnsRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// --- The words of a recovery ----------------------------------------------------------------

struct zlWordsRow {
    const char* what;
    const char* name;
    std::function<void(RecoveryFolder&)> plant;
    const char* said;    // what the notice says
    const char* notSaid; // what it never says
    const char* title;   // the title of its box
};

void PrintTo(const zlWordsRow& row, std::ostream* out)
{
    *out << row.what;
}

class RecoveryWords : public RecoveryFolder, public ::testing::WithParamInterface<zlWordsRow>
{
  public:
    // A save of p.zlt stopped once its one file was in place, its older bytes kept: completed.
    void stoppedAfterItsFile()
    {
        zlWriteFileBytes(folder + "/.zl99999-2.tmp", "the older project");
        Entry e = newFile("p.zlt", ".zl99999-1.tmp", identity(project));
        e.kept = ".zl99999-2.tmp";
        e.older = identity(folder + "/.zl99999-2.tmp");
        zlWriteFileBytes(journal(), journalOf("p.zlt", {e}));
    }
    // A save of p.zlt stopped before its one file was in place, its new bytes since lost: undone.
    void stoppedBeforeItsFileAndLost()
    {
        ::link(QFile::encodeName(project).constData(),
               QFile::encodeName(folder + "/.zl99999-2.tmp").constData());
        zlWriteFileBytes(folder + "/.zl99999-1.tmp", "the new project");
        Entry e = newFile("p.zlt", ".zl99999-1.tmp", identity(folder + "/.zl99999-1.tmp"));
        e.kept = ".zl99999-2.tmp";
        e.older = identity(project);
        zlWriteFileBytes(journal(), journalOf("p.zlt", {e}));
        QFile::remove(folder + "/.zl99999-1.tmp");
    }
};

const zlWordsRow kWordsRows[] = {
    {"a stranger's file at the journal's name", "StrangersFile",
     [](RecoveryFolder& t) { zlWriteFileBytes(t.dir.filePath("project/.p.zlt.zljournal"), "my notes\n"); },
     "is no journal of this program, and no save of the project was interrupted; the project was not "
     "changed. It was renamed ",
     "is as it is", "Not a journal"},
    {"a save stopped once its file was in place", "Completed",
     [](RecoveryFolder& t) { static_cast<RecoveryWords&>(t).stoppedAfterItsFile(); },
     "the project is in the newer state", "older state", "Interrupted save"},
    {"a save stopped before its file was in place, its new bytes lost", "Undone",
     [](RecoveryFolder& t) { static_cast<RecoveryWords&>(t).stoppedBeforeItsFileAndLost(); },
     "the project is in the older state", "newer state", "Interrupted save"},
    {"a save claimed its journal and was stopped", "Unbegun",
     [](RecoveryFolder& t) { zlWriteFileBytes(t.dir.filePath("project/.p.zlt.zljournal"), QByteArray()); },
     "the project is in the older state", "newer state", "Interrupted save"},
    {"a save stopped before its journal, its staged file left", "BeforeItsJournal",
     [](RecoveryFolder& t) { zlWriteFileBytes(t.dir.filePath("project/.zl99999-1.tmp"), "half a project"); },
     "the project is as the last save that replaced its files left it", "newer state", "Interrupted save"},
};

} // namespace

// What the user is told at the open after a stopped save names the state the project is in; a
// file that is no journal is told as what it is, and once.
TEST_P(RecoveryWords, NameTheStateOrTheFileOnce)
{
    const zlWordsRow& row = GetParam();
    row.plant(*this);
    QString title;
    const QString notice = recover(&title);
    EXPECT_TRUE(notice.contains(row.said)) << qPrintable(notice);
    EXPECT_EQ(title, QString::fromUtf8(row.title));
    EXPECT_FALSE(notice.contains(row.notSaid)) << qPrintable(notice);
    EXPECT_EQ(recover(), QString()) << "told a second time";
    EXPECT_EQ(leftIn(folder), QStringList());
}

// A file this user may remove at the journal's name, on a file system that refuses links: the
// words give that refusal as the reason it stays, not whose file it is; a journal not obeyed
// there likewise.
TEST_F(RecoveryFolder, AFileLeftWhereLinksAreRefusedSaysSo)
{
    zlSetWriteStepHook([](const char* step) {
        if (std::strcmp(step, "link") != 0)
            return true;
        errno = EPERM;
        return false;
    });
    const QString refused = "could not be renamed (the system refused the link its new name takes: " +
                            QString::fromLocal8Bit(std::strerror(EPERM)) + ")";
    zlWriteFileBytes(journal(), "my notes\n");
    const QString stranger = recover();
    zlWriteFileBytes(journal(), journalOf("other.zlt", {}));
    const QString foreign = recover();
    zlSetWriteStepHook(nullptr);
    EXPECT_TRUE(stranger.contains("It " + refused + " and was left alone")) << qPrintable(stranger);
    EXPECT_FALSE(stranger.contains("is a file of")) << qPrintable(stranger);
    EXPECT_TRUE(foreign.contains("The journal \"" + journal() + "\" stays where it lies: it " + refused))
        << qPrintable(foreign);
    EXPECT_FALSE(foreign.contains("a file of")) << qPrintable(foreign);
}

INSTANTIATE_TEST_SUITE_P(Rows, RecoveryWords, ::testing::ValuesIn(kWordsRows),
                         [](const ::testing::TestParamInfo<zlWordsRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// --- The folders a save writes in ------------------------------------------------------------

// The sweep of what a stopped save left covers the folders below the project's that a save of it
// writes in (those its names keep files in, those a journal names), through the folder held: a
// file nobody holds goes, and the words say how many went from where; a file a live writer holds,
// one in a folder no save writes in, and one a link at a folder's name leads to stay.
TEST_F(RecoveryFolder, TheSweepCoversEveryFolderASaveWritesIn)
{
    const QString outside = dir.filePath("outside");
    const struct {
        const char* name;
        std::function<void(RecoveryFolder& t)> plant;
        QStringList left; // the writer files below the project's folder after the recovery
        const char* said; // of what went, after the folder's path; empty: nothing said
    } rows[] = {
        {"a file nobody holds in a folder of the project's names",
         [](RecoveryFolder& t) { zlWriteFileBytes(t.folder + "/gaps/.zl99999-1.tmp", "half a gap file"); },
         {},
         "they were removed: 1 from \"%1/gaps\". They had replaced no file of the project"},
        {"files nobody holds in the project's folder and two of its folders",
         [](RecoveryFolder& t) {
             for (const char* name : {".zl99999-1.tmp", "gaps/.zl99999-2.tmp", "gaps/.zl99999-3.tmp",
                                      "side/maps/.zl99999-4.tmp"})
                 zlWriteFileBytes(t.folder + '/' + name, "half a file");
         },
         {},
         "they were removed: 1 from \"%1\", 2 from \"%1/gaps\", 1 from \"%1/side/maps\"."},
        {"a file a live writer holds",
         [](RecoveryFolder& t) {
             QDir().mkpath(t.folder + "/gaps");
             QByteArray name;
             const int fd = zlCreateWriterFile(nullptr, QFile::encodeName(t.folder + "/gaps/"), name);
             ASSERT_GE(fd, 0);
             ::close(fd);
         },
         {"gaps/.zl*"},
         ""},
        {"a file in a folder no save writes in",
         [](RecoveryFolder& t) { zlWriteFileBytes(t.folder + "/other/.zl99999-1.tmp", "someone's"); },
         {"other/.zl99999-1.tmp"},
         ""},
        {"a link at a folder's name, to a folder with a file nobody holds",
         [outside](RecoveryFolder& t) {
             zlWriteFileBytes(outside + "/.zl99999-1.tmp", "another folder's");
             ASSERT_TRUE(QDir().rmdir(t.folder + "/gaps"));
             ASSERT_TRUE(QFile::link(outside, t.folder + "/gaps"));
         },
         {},
         ""},
        {"a folder a journal names, set aside",
         [](RecoveryFolder& t) {
             // The journal names a file that is none of the project's: it is set aside, and the
             // file it names stays with it; another file of its folder goes.
             zlWriteFileBytes(t.folder + "/extra/.zl99999-2.tmp", "the new bytes");
             zlWriteFileBytes(t.folder + "/extra/.zl99999-3.tmp", "half a file");
             zlWriteFileBytes(t.folder + "/.zl99999-5.tmp", "the new project");
             zlWriteFileBytes(
                 t.journal(),
                 t.journalOf(
                     "p.zlt",
                     {RecoveryFolder::newFile("extra/x.dat", "extra/.zl99999-2.tmp",
                                              RecoveryFolder::identity(t.folder + "/extra/.zl99999-2.tmp")),
                      RecoveryFolder::newFile("p.zlt", ".zl99999-5.tmp",
                                              RecoveryFolder::identity(t.folder + "/.zl99999-5.tmp"))}));
         },
         {"extra/.zl99999-2.tmp"},
         "removed as well: 1 from \"%1/extra\"."},
    };
    const zlOwnFiles own([](const QString&) { return false; }, {"gaps", "side/maps"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder).removeRecursively();
        QDir(outside).removeRecursively();
        for (const char* below : {"", "/gaps", "/side/maps", "/other", "/extra"})
            QDir().mkpath(folder + below);
        QDir().mkpath(outside);
        zlWriteFileBytes(project, "the project as saved");
        row.plant(*this);
        if (HasFatalFailure())
            return;
        QString reason;
        QString notice;
        EXPECT_TRUE(zlRecoverInterruptedSave(nullptr, project, &reason, &notice, own)) << qPrintable(reason);
        // The writer files in the real folders below the project's (a link's folder is another's).
        QStringList left;
        for (const char* below : {"gaps", "side/maps", "other", "extra"})
            for (const QString& name : QFileInfo(folder + '/' + below).isSymLink()
                                           ? QStringList()
                                           : QDir(folder + '/' + below).entryList(QDir::Files | QDir::Hidden))
                if (zlIsWriterFileName(name))
                    left << QString::fromUtf8(below) +
                                (row.left.value(0).endsWith('*') ? "/.zl*" : '/' + name);
        EXPECT_EQ(left, row.left);
        const QString said = QString::fromUtf8(row.said).replace(QStringLiteral("%1"), folder);
        if (said.isEmpty()) {
            EXPECT_FALSE(notice.contains(QStringLiteral("removed"))) << qPrintable(notice);
        } else {
            EXPECT_TRUE(notice.contains(said)) << qPrintable(notice);
        }
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden),
                  QFileInfo(folder + "/gaps").isSymLink() ? QStringList({".zl99999-1.tmp"}) : QStringList())
            << "a file a link leads to went";
    }
}

// --- A save as stopped in a folder ----------------------------------------------------------

struct zlStoppedCopyRow {
    const char* what;
    const char* name;
    std::function<void(RecoveryFolder&)> plant;
    bool made; // the copy "copy.zlt" is there, whole, afterwards
    // The folder is then copied as a user copies one (cp -a), and the open is that of the copy.
    bool copied = false;
};

void PrintTo(const zlStoppedCopyRow& row, std::ostream* out)
{
    *out << row.what;
}

class StoppedSaveAs : public RecoveryFolder, public ::testing::WithParamInterface<zlStoppedCopyRow>
{
  public:
    // A save as of copy.zlt into the folder stopped once its side file was in place, before its
    // project file was.
    void stoppedAmongItsRenames()
    {
        zlWriteFileBytes(folder + "/copy_fixinst.dat", "the copy's fixtures");
        zlWriteFileBytes(folder + "/.zl99999-2.tmp", "the copy");
        const QByteArray text =
            journalOf("copy.zlt",
                      {newFile("copy_fixinst.dat", ".zl99999-1.tmp", identity(folder + "/copy_fixinst.dat")),
                       newFile("copy.zlt", ".zl99999-2.tmp", identity(folder + "/.zl99999-2.tmp"))});
        zlWriteFileBytes(folder + "/.copy.zlt.zljournal", text);
    }
    // The same, the copy's fastening library then to replace the one of the folder's project.
    void stoppedBeforeTheLibrary()
    {
        stoppedAmongItsRenames();
        zlWriteFileBytes(folder + "/fixlib.dat", "the project's library");
        ::link(QFile::encodeName(folder + "/fixlib.dat").constData(),
               QFile::encodeName(folder + "/.zl99999-3.tmp").constData());
        zlWriteFileBytes(folder + "/.zl99999-4.tmp", "the copy's library");
        Entry library = newFile("fixlib.dat", ".zl99999-4.tmp", identity(folder + "/.zl99999-4.tmp"));
        library.kept = ".zl99999-3.tmp";
        library.older = identity(folder + "/fixlib.dat");
        const QByteArray text =
            journalOf("copy.zlt",
                      {newFile("copy_fixinst.dat", ".zl99999-1.tmp", identity(folder + "/copy_fixinst.dat")),
                       library, newFile("copy.zlt", ".zl99999-2.tmp", identity(folder + "/.zl99999-2.tmp"))});
        zlWriteFileBytes(folder + "/.copy.zlt.zljournal", text);
    }
};

const zlStoppedCopyRow kStoppedCopyRows[] = {
    {"stopped once it had claimed its journal", "AfterItsClaim",
     [](RecoveryFolder& t) {
         zlWriteFileBytes(t.dir.filePath("project/.copy.zlt.zljournal"), QByteArray());
         zlWriteFileBytes(t.dir.filePath("project/.zl99999-1.tmp"), "the copy's fixtures");
     },
     false},
    {"stopped among its renames", "AmongItsRenames",
     [](RecoveryFolder& t) { static_cast<StoppedSaveAs&>(t).stoppedAmongItsRenames(); }, true},
    {"stopped before it replaced the folder's fastening library", "BeforeTheLibrary",
     [](RecoveryFolder& t) { static_cast<StoppedSaveAs&>(t).stoppedBeforeTheLibrary(); }, true},
    {"stopped among its renames, its folder then copied", "AmongItsRenamesCopied",
     [](RecoveryFolder& t) { static_cast<StoppedSaveAs&>(t).stoppedAmongItsRenames(); }, true, true},
    {"stopped before it replaced the folder's fastening library, its folder then copied",
     "BeforeTheLibraryCopied",
     [](RecoveryFolder& t) { static_cast<StoppedSaveAs&>(t).stoppedBeforeTheLibrary(); }, true, true},
};

} // namespace

// A save as into the project's folder, under another name, stopped part-way: the next open of the
// project there leaves nothing hidden of it, and the copy is whole or not there at all.
TEST_P(StoppedSaveAs, LeavesNothingHiddenAfterTheNextOpenThere)
{
    const zlStoppedCopyRow& row = GetParam();
    row.plant(*this);
    const QString stoppedIn = folder;
    QMap<QString, QByteArray> original;
    if (row.copied) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            original.insert(name, zlReadFileBytes(folder + '/' + name));
        folder = dir.filePath("copy");
        project = folder + "/p.zlt";
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), stoppedIn, folder}), 0);
    }
    const QString notice = recover();
    EXPECT_FALSE(notice.startsWith("refused")) << qPrintable(notice);
    EXPECT_EQ(leftIn(folder), QStringList());
    EXPECT_EQ(zlReadFileBytes(project), QByteArray("the project as saved"));
    if (row.made) {
        EXPECT_EQ(zlReadFileBytes(folder + "/copy.zlt"), QByteArray("the copy"));
        EXPECT_EQ(zlReadFileBytes(folder + "/copy_fixinst.dat"), QByteArray("the copy's fixtures"));
        if (QFileInfo::exists(folder + "/fixlib.dat")) {
            EXPECT_EQ(zlReadFileBytes(folder + "/fixlib.dat"), QByteArray("the copy's library"));
        }
        EXPECT_TRUE(notice.contains("Completed an interrupted save of \"" + folder + "/copy.zlt\""))
            << qPrintable(notice);
    } else {
        EXPECT_FALSE(QFileInfo::exists(folder + "/copy.zlt"));
    }
    if (row.copied) {
        EXPECT_TRUE(notice.contains("before the project was copied or moved here")) << qPrintable(notice);
        for (auto it = original.cbegin(); it != original.cend(); ++it)
            EXPECT_EQ(zlReadFileBytes(stoppedIn + '/' + it.key()), it.value())
                << qPrintable(it.key()) << " changed in the folder copied from";
        QStringList names = QDir(stoppedIn).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        EXPECT_EQ(names, QStringList(original.keys()));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StoppedSaveAs, ::testing::ValuesIn(kStoppedCopyRows),
                         [](const ::testing::TestParamInfo<zlStoppedCopyRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// --- The folder swapped once the recovery holds it ------------------------------------------

struct zlSwappedRow {
    const char* what;
    const char* name;
    // What a stopped save left in the project's folder (the other copy is the folder as it was
    // before).
    std::function<void(RecoveryFolder&)> plant;
    // What the user's other copy holds besides; none when null.
    std::function<void(const QString& other)> otherHas;
    // The project's own files, besides the project file (a link's name beside it).
    const char* ownFile;
    // The other copy itself is moved to the folder's name; else a link to it is put there.
    bool movedIn;
    // What the folder held holds once the recovery is done, and what it said.
    std::function<void(const QString& held, const QString& notice)> check;
};

void PrintTo(const zlSwappedRow& row, std::ostream* out)
{
    *out << row.what;
}

QStringList namesIn(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

const zlSwappedRow kSwappedRows[] = {
    {"a save as into the folder stopped among its renames", "SaveAsAmongItsRenames",
     [](RecoveryFolder& t) {
         zlWriteFileBytes(t.folder + "/copy_fixinst.dat", "the copy's fixtures");
         zlWriteFileBytes(t.folder + "/.zl99999-2.tmp", "the copy");
         zlWriteFileBytes(
             t.folder + "/.copy.zlt.zljournal",
             t.journalOf("copy.zlt",
                         {RecoveryFolder::newFile("copy_fixinst.dat", ".zl99999-1.tmp",
                                                  RecoveryFolder::identity(t.folder + "/copy_fixinst.dat")),
                          RecoveryFolder::newFile("copy.zlt", ".zl99999-2.tmp",
                                                  RecoveryFolder::identity(t.folder + "/.zl99999-2.tmp"))}));
     },
     nullptr, "", false,
     [](const QString& held, const QString& notice) {
         EXPECT_EQ(zlReadFileBytes(held + "/copy.zlt"), QByteArray("the copy"));
         EXPECT_TRUE(notice.contains("Completed an interrupted save of ")) << qPrintable(notice);
         EXPECT_EQ(namesIn(held, "*.zljournal"), QStringList());
         EXPECT_EQ(namesIn(held, ".zl*.tmp"), QStringList());
     }},
    {"a save stopped before its journal, its staged file left", "StagedFileBeforeItsJournal",
     [](RecoveryFolder& t) { zlWriteFileBytes(t.folder + "/.zl99999-1.tmp", "half a project"); }, nullptr, "",
     false,
     [](const QString& held, const QString& notice) {
         EXPECT_EQ(namesIn(held, ".zl*.tmp"), QStringList());
         EXPECT_TRUE(notice.contains("they were removed: 1 from ")) << qPrintable(notice);
         EXPECT_TRUE(notice.contains("the project is as the last save that replaced its files left it"))
             << qPrintable(notice);
     }},
    {"a leftover of a writer in a folder only the program writes", "LeftoverInACache",
     [](RecoveryFolder& t) {
         QDir().mkpath(t.folder + "/calc_tmp");
         zlWriteFileBytes(t.folder + "/calc_tmp/.zl99999-5.tmp", "half a cache");
     },
     [](const QString& other) { QDir().mkpath(other + "/calc_tmp"); }, "", true,
     [](const QString& held, const QString&) {
         EXPECT_EQ(namesIn(held + "/calc_tmp", ".zl*.tmp"), QStringList());
     }},
    {"a sixth journal set aside at the project's journal name", "SixthSetAside",
     [](RecoveryFolder& t) {
         for (int n = 1; n <= 5; ++n)
             zlWriteFileBytes(t.journal() + ".not-applied" + (n > 1 ? QString::number(n) : QString()),
                              "set aside " + QByteArray::number(n));
         zlWriteFileBytes(t.folder + "/.zl99999-1.tmp", "the other project");
         zlWriteFileBytes(
             t.journal(),
             t.journalOf("other.zlt",
                         {RecoveryFolder::newFile("other.zlt", ".zl99999-1.tmp",
                                                  RecoveryFolder::identity(t.folder + "/.zl99999-1.tmp"))}));
     },
     nullptr, "", false,
     [](const QString& held, const QString& notice) {
         EXPECT_TRUE(notice.contains("was found and not applied")) << qPrintable(notice);
         EXPECT_EQ(namesIn(held, ".p.zlt.zljournal*"),
                   QStringList({".p.zlt.zljournal.not-applied2", ".p.zlt.zljournal.not-applied3",
                                ".p.zlt.zljournal.not-applied4", ".p.zlt.zljournal.not-applied5",
                                ".p.zlt.zljournal.not-applied6"}));
     }},
    {"a file that a journal set aside names, its name in the other copy too", "NamedByASetAside",
     [](RecoveryFolder& t) {
         zlWriteFileBytes(t.folder + "/.zl99999-1.tmp", "kept for the set aside");
         zlWriteFileBytes(
             t.journal() + ".not-applied",
             t.journalOf("other.zlt",
                         {RecoveryFolder::newFile("other.zlt", ".zl99999-1.tmp",
                                                  RecoveryFolder::identity(t.folder + "/.zl99999-1.tmp"))}));
     },
     [](const QString& other) { zlWriteFileBytes(other + "/.zl99999-1.tmp", "the other copy's"); }, "", true,
     [](const QString& held, const QString&) {
         EXPECT_EQ(zlReadFileBytes(held + "/.zl99999-1.tmp"), QByteArray("kept for the set aside"));
     }},
    {"a save through a link beside the project into a sub-folder, stopped once its file was in place",
     "ThroughALinkBesideIt",
     [](RecoveryFolder& t) {
         QDir().mkpath(t.folder + "/data");
         zlWriteFileBytes(t.folder + "/data/side.dat", "the new side");
         ASSERT_EQ(::symlink("data/side.dat", QFile::encodeName(t.folder + "/side.dat").constData()), 0);
         // The side file, then the project file, each in place, its older bytes kept.
         zlWriteFileBytes(t.folder + "/.zl99999-2.tmp", "the older side");
         Entry side = RecoveryFolder::newFile("data/side.dat", ".zl99999-1.tmp",
                                              RecoveryFolder::identity(t.folder + "/data/side.dat"));
         side.kept = ".zl99999-2.tmp";
         side.older = RecoveryFolder::identity(t.folder + "/.zl99999-2.tmp");
         zlWriteFileBytes(t.folder + "/.zl99999-4.tmp", "the older project");
         Entry project =
             RecoveryFolder::newFile("p.zlt", ".zl99999-3.tmp", RecoveryFolder::identity(t.project));
         project.kept = ".zl99999-4.tmp";
         project.older = RecoveryFolder::identity(t.folder + "/.zl99999-4.tmp");
         zlWriteFileBytes(t.journal(), t.journalOf("p.zlt", {side, project}));
     },
     [](const QString& other) { zlWriteFileBytes(other + "/side.dat", "the other copy's side"); }, "side.dat",
     false,
     [](const QString& held, const QString& notice) {
         EXPECT_TRUE(notice.contains("Completed an interrupted save of ")) << qPrintable(notice);
         EXPECT_EQ(zlReadFileBytes(held + "/data/side.dat"), QByteArray("the new side"));
         EXPECT_EQ(namesIn(held, "*.zljournal*"), QStringList());
     }},
};

class SwappedFolder : public RecoveryFolder, public ::testing::WithParamInterface<zlSwappedRow>
{
};

// The folder's name, where it went, the other copy the name is made to lead to, and whether that
// copy itself is moved there.
QString g_swapName;
QString g_swapMoved;
QString g_swapOther;
bool g_swapMovedIn = false;
bool g_swapped = false;

// At the recovery's first act after it held the folder: the folder renamed away, and the user's
// other copy (or a link to it) put at its name.
void swapAtFirstAct(const char* act, const QString&)
{
    if (g_swapped || std::strcmp(act, "hold") == 0)
        return;
    const QByteArray name = QFile::encodeName(g_swapName);
    const QByteArray other = QFile::encodeName(g_swapOther);
    g_swapped = ::rename(name.constData(), QFile::encodeName(g_swapMoved).constData()) == 0 &&
                (g_swapMovedIn ? ::rename(other.constData(), name.constData())
                               : ::symlink(other.constData(), name.constData())) == 0;
}

} // namespace

// The recovery at the open holds the project's folder once and lists and acts through it alone: a
// folder swapped for the user's other copy (or a link to it), once held, has its stopped saves
// settled and its leftovers swept all the same, and the other copy keeps every byte.
TEST_P(SwappedFolder, TheRecoveryListsTheFolderItHolds)
{
    const zlSwappedRow& row = GetParam();
    const QString other = dir.filePath("other");
    const QString moved = dir.filePath("project.moved");
    // The user's other copy: the project as it was saved.
    QDir().mkpath(other);
    zlWriteFileBytes(other + "/p.zlt", zlReadFileBytes(project));
    row.plant(*this);
    if (HasFatalFailure())
        return;
    if (row.otherHas)
        row.otherHas(other);
    const QMap<QString, QByteArray> before = zlTreeOf(other);
    g_swapName = folder;
    g_swapMoved = moved;
    g_swapOther = other;
    g_swapMovedIn = row.movedIn;
    g_swapped = false;
    const QString ownFile = QString::fromUtf8(row.ownFile);
    const zlOwnFiles own([ownFile](const QString& name) { return !ownFile.isEmpty() && name == ownFile; },
                         QStringList());
    QString reason;
    QString notice;
    zlSetFolderActHook(swapAtFirstAct);
    const bool recovered = zlRecoverInterruptedSave(nullptr, project, &reason, &notice, own);
    zlSetFolderActHook(nullptr);
    ASSERT_TRUE(g_swapped);
    EXPECT_TRUE(recovered) << qPrintable(reason);
    EXPECT_EQ(zlTreeOf(row.movedIn ? folder : other), before) << "the recovery changed the user's other copy";
    row.check(moved, notice);
}

INSTANTIATE_TEST_SUITE_P(Rows, SwappedFolder, ::testing::ValuesIn(kSwappedRows),
                         [](const ::testing::TestParamInfo<zlSwappedRow>& info) {
                             return std::string(info.param.name);
                         });

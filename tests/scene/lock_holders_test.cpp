// Whoever holds what an open or a save of a project waits for is named as the kernel names him: the
// process, its program and its user, and how it holds the lock (exclusively, as a save does; shared,
// as an open reading the project's files does), whatever his temporary folder or the records and
// names he planted say. A wait given up says that nothing was opened or saved, and that the work is
// as it was.
#include "foundation/host.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"
#include "holder_words.h"
#include "saved_example.h"

#include <QFile>

#include <ostream>
#include <string>

#include <cstdint>

#include <fcntl.h>
#include <grp.h>
#include <linux/sched.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// A flock of the folder or file at the name, taken as a bare lock: no save or open of this program.
bool flockAt(const QString& name, int how)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && ::flock(fd, how | LOCK_NB) == 0;
}

// The hold of the project folder's lock that a save's commit (exclusive) or an open (shared) takes,
// kept by the child until it is killed.
bool holdAsTheProgramDoes(const QString& folder, bool exclusive)
{
    const auto* hold = new zlFolderLockHold(zlHostHolderWait(), zlProjectFolder::open(folder), exclusive);
    return hold->taken();
}

enum zlWaiterAct { zlWAITER_OPENS, zlWAITER_SAVES };

const char* const kNothingOpened =
    "; nothing was opened, and the work is as it was: open the project again when "
    "it is done";
const char* const kNothingSaved =
    "; nothing was saved, and the work is as it was: save again when it is done";

class LockHolders : public InterruptedSave
{
  public:
    void SetUp() override
    {
        InterruptedSave::SetUp();
        folder = dir.filePath("older");
        // A second project of the same folder: the same files under another project file.
        second = folder + QStringLiteral("/second.zlt");
        ASSERT_TRUE(QFile::copy(olderProject(), second));
    }

    // The waiter opens the project (and saves it in place) in a child, whose user cancels every
    // wait after 0.2 s; the status, and the reason registered, in reason. The first words its wait
    // box showed go to shown.
    int wait(const QString& project, zlWaiterAct act, QString& reason, QString& shown)
    {
        const QString reasonFile = dir.filePath("reason");
        const QString shownFile = dir.filePath("shown");
        QFile::remove(reasonFile);
        QFile::remove(shownFile);
        const int status = zlRunInChild([&]() {
            const QString hostFolder = zlCurrentHost()->projectFolder();
            zlScriptedHost user;
            user.folder = hostFolder;
            user.cancelWaitAfterMs = 200;
            std::unique_ptr<zlNetScene> scene;
            int done = zlOpenWithLibrary(scene, project);
            if (done == 0 && act == zlWAITER_SAVES)
                done = scene->saveProject(project, zlNetScene::SAVE_IN_PLACE);
            zlWriteFileBytes(reasonFile, done == 0 ? QByteArray() : zlErrorReason().toUtf8());
            zlWriteFileBytes(shownFile, user.waitedFor.value(0).toUtf8());
            return done;
        });
        reason = QString::fromUtf8(zlReadFileBytes(reasonFile));
        shown = QString::fromUtf8(zlReadFileBytes(shownFile));
        return status;
    }

    QString folder;
    QString second;
};

// A POSIX lock of the folder: a lock of another kind than the program's, which stops none of its
// holds.
bool posixLockAt(const QString& name)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
}

// A record of a hold in the system's temporary folder as the program's holds once kept it, planted
// by the holder and locked by him: "zelt lock holder", the folder, "save", the project's name.
bool plantRecord(const QString& folder, const QByteArray& project)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    const QByteArray name =
        QFile::encodeName(QDir::tempPath()) + "/.zl" + QByteArray::number(::getpid()) + "-0.holder";
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const QByteArray text = "zelt lock holder\nfolder " + QByteArray::number(quint64(status.st_dev)) + ' ' +
                            QByteArray::number(quint64(status.st_ino)) + "\nsave\nproject " + project + '\n';
    return fd >= 0 && ::fchmod(fd, 0644) == 0 &&
           ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::flock(fd, LOCK_SH) == 0;
}

// The program's name a crafted holder gives his process: a terminal's title set, the text after it
// hidden, and markup.
const char kCraftedProgram[] = "\x1b]2;x\x07\x1b[8m<b>";
// The same as the words show it: every control character escaped.
const char kCraftedShown[] = "\\x1b]2;x\\x07\\x1b[8m<b>";

const char kExclusive[] = "the project folder is locked exclusively, as a save locks it, by %1";
const char kShared[] =
    "the project folder is locked shared, as an open reading the project's files locks it, by %1";

// A holder of the project folder's lock, the project the waiter opens or saves, and the words that
// name the holder ("%1": the holder as zlTestHolder names him).
struct zlHolderRow {
    const char* what;
    const char* name; // of the test
    enum { STRANGER, SAVE, READ } holder;
    int lock;            // a stranger's flock: LOCK_EX or LOCK_SH
    bool ofSecond;       // the program's hold is one of the second project; else of the first
    zlWaiterAct act;     // on the second project
    const char* said;    // the holder's words
    const char* program; // the holder's program's name, set by him; null: the test's own
    const char* shown;   // that name as the words show it
    bool ownTemp;        // the holder's temporary folder is one of his own
    const char* record;  // the project a record planted by the holder names; null: none planted
    bool posixToo;       // a third process holds a POSIX lock of the folder meanwhile
};

const zlHolderRow kHolderRows[] = {
    {"a stranger's exclusive flock of the folder stops an open", "StrangersExclusiveLockStopsAnOpen",
     zlHolderRow::STRANGER, LOCK_EX, false, zlWAITER_OPENS, kExclusive, nullptr, nullptr, false, nullptr,
     false},
    {"a stranger's shared flock of the folder stops a save", "StrangersSharedLockStopsASave",
     zlHolderRow::STRANGER, LOCK_SH, false, zlWAITER_SAVES, kShared, nullptr, nullptr, false, nullptr, false},
    {"a save of the other project of the folder stops an open", "SaveOfTheOtherProjectStopsAnOpen",
     zlHolderRow::SAVE, 0, false, zlWAITER_OPENS, kExclusive, nullptr, nullptr, false, nullptr, false},
    {"an open of the other project of the folder stops a save", "OpenOfTheOtherProjectStopsASave",
     zlHolderRow::READ, 0, false, zlWAITER_SAVES, kShared, nullptr, nullptr, false, nullptr, false},
    {"a save of the same project stops an open", "SaveOfTheSameProjectStopsAnOpen", zlHolderRow::SAVE, 0,
     true, zlWAITER_OPENS, kExclusive, nullptr, nullptr, false, nullptr, false},
    {"a save of another user whose temporary folder is his own stops an open",
     "SaveWithAnotherTemporaryFolderStopsAnOpen", zlHolderRow::SAVE, 0, true, zlWAITER_OPENS, kExclusive,
     nullptr, nullptr, true, nullptr, false},
    {"a holder whose program's name carries control characters and markup", "CraftedProgramNameIsQuoted",
     zlHolderRow::STRANGER, LOCK_EX, false, zlWAITER_OPENS, kExclusive, kCraftedProgram, kCraftedShown, false,
     nullptr, false},
    {"a holder who planted a record of a save under another name", "PlantedRecordIsNotBelieved",
     zlHolderRow::STRANGER, LOCK_EX, false, zlWAITER_OPENS, kExclusive, nullptr, nullptr, false,
     "\x1b]2;root\x07\x1b[8m<b></b><!--example.zlt", false},
    {"a POSIX lock of the folder beside the holder stops nothing", "PosixLockIsNoHolder",
     zlHolderRow::STRANGER, LOCK_EX, false, zlWAITER_OPENS, kExclusive, nullptr, nullptr, false, nullptr,
     true},
};

void PrintTo(const zlHolderRow& row, std::ostream* out)
{
    *out << row.what;
}

class FolderHolders : public LockHolders, public ::testing::WithParamInterface<zlHolderRow>
{
};

} // namespace

TEST_P(FolderHolders, AreNamedAsTheKernelNamesThem)
{
    const zlHolderRow& row = GetParam();
    const QString older = openedState(second, dir.filePath("older.state"));
    const QString first = olderProject();
    // A temporary folder of the holder's own, which every user may write, as another user's is.
    const QString ownTemp = dir.filePath("holders-temp");
    ASSERT_TRUE(QDir().mkpath(ownTemp));
    ASSERT_TRUE(zlSetAttributes(ownTemp, -1, -1, 01777));
    zlOtherHolder posix;
    if (row.posixToo) {
        ASSERT_TRUE(posix.start(true, [&]() { return posixLockAt(folder); }));
    }
    zlOtherHolder holder;
    // The holder is another user where the test may take one's ids: the words name his user.
    ASSERT_TRUE(holder.start(
        true,
        [&]() {
            if (row.record && !plantRecord(folder, row.record))
                return false;
            if (row.holder == zlHolderRow::STRANGER)
                return flockAt(folder, row.lock);
            return holdAsTheProgramDoes(folder, row.holder == zlHolderRow::SAVE);
        },
        row.program ? QByteArray(row.program) : QByteArray(),
        row.ownTemp ? QFile::encodeName(ownTemp) : QByteArray()));
    QString reason;
    QString shown;
    const int status = wait(second, row.act, reason, shown);
    const QString said =
        QString::fromLatin1(row.said).arg(holder.who(row.shown ? QString::fromLatin1(row.shown) : QString()));
    const pid_t holderPid = holder.pid();
    holder.stop();
    posix.stop();
    if (row.record)
        QFile::remove(QDir::tempPath() + QStringLiteral("/.zl%1-0.holder").arg(holderPid));
    EXPECT_EQ(status, zlLoadWaitGivenUp) << qPrintable(reason);
    EXPECT_EQ(reason, said + QStringLiteral(" (the wait was cancelled after 0.2 s)") +
                          QLatin1String(row.act == zlWAITER_OPENS ? kNothingOpened : kNothingSaved));
    // The wait's box named the holder so from its first moment.
    EXPECT_EQ(shown, said);
    EXPECT_FALSE(reason.contains(QChar(0x1b)) || reason.contains(QChar(0x07))) << qPrintable(reason);
    // Nothing of the refused save went in.
    EXPECT_EQ(openedState(second, dir.filePath("after.state")), older);
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderHolders, ::testing::ValuesIn(kHolderRows),
                         [](const ::testing::TestParamInfo<zlHolderRow>& info) {
                             return std::string(info.param.name);
                         });

// A colleague's own file at the name of the project's journal, locked by his process, is told as
// the file it is and how the kernel says he holds it.
TEST_F(LockHolders, AColleaguesLockedFileAtTheJournalsNameIsToldAsTheFileItIs)
{
    const QString journal = folder + QStringLiteral("/.second.zlt.zljournal");
    zlWriteFileBytes(journal, "the colleague's own notes");
    zlOtherHolder colleague;
    ASSERT_TRUE(zlSetAttributes(journal, zlColleague(), -1, 0644));
    ASSERT_TRUE(colleague.start(true, [&]() { return flockAt(journal, LOCK_EX); }));
    QString reason;
    QString shown;
    const int status = wait(second, zlWAITER_OPENS, reason, shown);
    const QString said =
        QStringLiteral("%1, a file of %2 at the name of the journal of %3, is locked exclusively, "
                       "as a save locks its journal, by %4")
            .arg("\"" + journal + "\"", zlTestUserName(zlColleague()), "\"" + second + "\"", colleague.who());
    colleague.stop();
    EXPECT_EQ(status, zlLoadWaitGivenUp) << qPrintable(reason);
    EXPECT_EQ(reason, said + QStringLiteral(" (the wait was cancelled after 0.2 s)") + kNothingOpened);
    EXPECT_EQ(shown, said);
    EXPECT_EQ(zlReadFileBytes(journal), QByteArray("the colleague's own notes"));
}

namespace
{

// A process at the number pid, which was just let go, that pauses until it is killed, named "zelt"
// as the program is; made where the system lets the test pick the number (clone3 with set_tid,
// for a user who may), else -1.
pid_t pauseAtNumber(pid_t pid)
{
    pid_t wanted = pid;
    struct clone_args args = {};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uintptr_t>(&wanted);
    args.set_tid_size = 1;
    const long made = ::syscall(SYS_clone3, &args, sizeof args);
    if (made == 0) {
        ::prctl(PR_SET_NAME, "zelt", 0, 0, 0);
        for (;;)
            ::pause();
    }
    return made > 0 ? static_cast<pid_t>(made) : -1;
}

} // namespace

// A lock whose taker has ended while a process it forked holds it on: the kernel's table still
// bears the taker's number. With the number free, or taken since by another process (a "zelt"),
// the words name the process that holds the lock, the user's own, and never the one that has the
// number now.
TEST_F(LockHolders, ALockLeftToTheTakersChildIsNamedAsTheChilds)
{
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "the taker's number taken by another process" : "the taker's number free");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t taker = ::fork();
        ASSERT_GE(taker, 0);
        if (taker == 0) {
            ::close(ready[0]);
            pid_t keeper = -1;
            // Waited for: the keeper of the row before may still be on its way out.
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
                keeper = ::fork();
                if (keeper == 0)
                    for (;;)
                        ::pause();
            }
            ::_exit(::write(ready[1], &keeper, sizeof keeper) == sizeof keeper ? 0 : 1);
        }
        ::close(ready[1]);
        pid_t keeper = -1;
        ASSERT_EQ(::read(ready[0], &keeper, sizeof keeper), static_cast<ssize_t>(sizeof keeper));
        ::close(ready[0]);
        ::waitpid(taker, nullptr, 0);
        ASSERT_GT(keeper, 0);
        pid_t other = -1;
        if (reused) {
            other = pauseAtNumber(taker);
            if (other < 0) {
                ::kill(keeper, SIGKILL);
                GTEST_SKIP() << "the system does not let the test give a process a number it picks";
            }
            ASSERT_EQ(other, taker);
        }
        QString reason;
        QString shown;
        const int status = wait(second, zlWAITER_OPENS, reason, shown);
        ::kill(keeper, SIGKILL);
        if (other > 0) {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        }
        const QString said = QString::fromLatin1(kExclusive).arg(zlTestHolder(keeper, ::geteuid()));
        EXPECT_EQ(status, zlLoadWaitGivenUp) << qPrintable(reason);
        EXPECT_EQ(reason, said + QStringLiteral(" (the wait was cancelled after 0.2 s)") + kNothingOpened);
        EXPECT_EQ(shown, said);
    }
}

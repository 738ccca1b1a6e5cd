// Whoever holds what an open or a save of a project waits for is named as what he is: a save or an
// open of this program (of this project, or of another project of the same folder), with its user
// and process, or another process that holds a lock on the project folder or a file at the name of
// the project's journal, which is no save or open of this program. A wait given up says that
// nothing was opened or saved, and that the work is as it was.
#include "foundation/host.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"
#include "saved_example.h"

#include <QFile>

#include <ostream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The name a user is told by: his account's name, else his number.
QString nameOfUser(uid_t uid)
{
    const struct passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// Another process that holds a lock of the project until the test ends: a forked child that takes
// it, says so, and waits to be killed.
class OtherHolder
{
  public:
    // take runs in the child, as a user of no account where the test runs as root (asOther);
    // false when the child could not take what it holds.
    bool start(bool asOther, const std::function<bool()>& take)
    {
        m_uid = asOther && ::geteuid() == 0 ? zlTEST_OWNER : ::geteuid();
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::close(ready[0]);
            bool ok = m_uid == ::geteuid() || (::setgroups(0, nullptr) == 0 && ::setgid(zlTEST_OWNER) == 0 &&
                                               ::setuid(zlTEST_OWNER) == 0);
            ok = ok && take();
            const char c = ok ? '1' : '0';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        const bool told = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        return told && c == '1';
    }
    ~OtherHolder() { stop(); }
    // Ends the child, and with it what it held.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // "user U, process N", as the words name the holder.
    QString who() const { return QStringLiteral("user %1, process %2").arg(nameOfUser(m_uid)).arg(m_pid); }
    uid_t uid() const { return m_uid; }

  private:
    pid_t m_pid = -1;
    uid_t m_uid = 0;
};

// A flock of the folder or file at the name, taken as a bare lock: no save or open of this program.
bool flockAt(const QString& name, int how)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && ::flock(fd, how | LOCK_NB) == 0;
}

// The hold of the project folder's lock that a save's commit (exclusive) or an open (shared) of the
// project file takes, kept by the child until it is killed.
bool holdAsTheProgramDoes(const QString& folder, bool exclusive, const QString& project)
{
    const auto* hold =
        new zlFolderLockHold(zlHostHolderWait(), zlProjectFolder::open(folder), exclusive, project);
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

// A holder of the project folder's lock, the project the waiter opens or saves, and who the words
// say holds it ("%1": the holder, as "user U, process N"; "%2": the first project file; "%3": the
// second).
struct zlHolderRow {
    const char* what;
    const char* name; // of the test
    enum { STRANGER, SAVE, READ } holder;
    int lock;         // a stranger's flock: LOCK_EX or LOCK_SH
    bool ofSecond;    // the program's hold is one of the second project; else of the first
    zlWaiterAct act;  // on the second project
    const char* said; // the holder's words
};

const zlHolderRow kHolderRows[] = {
    {"a stranger's exclusive flock of the folder stops an open", "StrangersExclusiveLockStopsAnOpen",
     zlHolderRow::STRANGER, LOCK_EX, false, zlWAITER_OPENS,
     "another process (%1) holds a lock on the project folder; it is no save or open of this program"},
    {"a stranger's shared flock of the folder stops a save", "StrangersSharedLockStopsASave",
     zlHolderRow::STRANGER, LOCK_SH, false, zlWAITER_SAVES,
     "another process (%1) holds a lock on the project folder; it is no save or open of this program"},
    {"a save of the other project of the folder stops an open", "SaveOfTheOtherProjectStopsAnOpen",
     zlHolderRow::SAVE, 0, false, zlWAITER_OPENS, "A save of %2 is under way (%1)"},
    {"an open of the other project of the folder stops a save", "OpenOfTheOtherProjectStopsASave",
     zlHolderRow::READ, 0, false, zlWAITER_SAVES,
     "An open of %2 (or a copy of it by Save As) is reading its files (%1)"},
    {"a save of the same project stops an open", "SaveOfTheSameProjectStopsAnOpen", zlHolderRow::SAVE, 0,
     true, zlWAITER_OPENS, "Another save of %3 is under way (%1)"},
};

void PrintTo(const zlHolderRow& row, std::ostream* out)
{
    *out << row.what;
}

class FolderHolders : public LockHolders, public ::testing::WithParamInterface<zlHolderRow>
{
};

} // namespace

TEST_P(FolderHolders, AreNamedAsWhatTheyAre)
{
    const zlHolderRow& row = GetParam();
    const QString older = openedState(second, dir.filePath("older.state"));
    const QString first = olderProject();
    OtherHolder holder;
    // The holder is another user where the test may take one's ids: the words name his user.
    ASSERT_TRUE(holder.start(true, [&]() {
        if (row.holder == zlHolderRow::STRANGER)
            return flockAt(folder, row.lock);
        return holdAsTheProgramDoes(folder, row.holder == zlHolderRow::SAVE, row.ofSecond ? second : first);
    }));
    QString reason;
    QString shown;
    const int status = wait(second, row.act, reason, shown);
    const QString said = QString::fromLatin1(row.said)
                             .replace(QLatin1String("%1"), holder.who())
                             .replace(QLatin1String("%2"), first)
                             .replace(QLatin1String("%3"), second);
    holder.stop();
    EXPECT_EQ(status, zlLoadWaitGivenUp) << qPrintable(reason);
    EXPECT_EQ(reason, said + QStringLiteral(" (the wait was cancelled after 0.2 s)") +
                          QLatin1String(row.act == zlWAITER_OPENS ? kNothingOpened : kNothingSaved));
    // The wait's box named the holder so from its first moment.
    EXPECT_EQ(shown, said);
    // Nothing of the refused save went in.
    EXPECT_EQ(openedState(second, dir.filePath("after.state")), older);
}

INSTANTIATE_TEST_SUITE_P(Rows, FolderHolders, ::testing::ValuesIn(kHolderRows),
                         [](const ::testing::TestParamInfo<zlHolderRow>& info) {
                             return std::string(info.param.name);
                         });

// A colleague's own file at the name of the project's journal, locked by his process, is told as
// the file it is: no save of this program is under way.
TEST_F(LockHolders, AColleaguesLockedFileAtTheJournalsNameIsNoSave)
{
    const QString journal = folder + QStringLiteral("/.second.zlt.zljournal");
    zlWriteFileBytes(journal, "the colleague's own notes");
    OtherHolder colleague;
    const uid_t owner = ::geteuid() == 0 ? zlTEST_OWNER : ::geteuid();
    ASSERT_TRUE(zlSetAttributes(journal, owner, -1, 0644));
    ASSERT_TRUE(colleague.start(true, [&]() { return flockAt(journal, LOCK_EX); }));
    QString reason;
    QString shown;
    const int status = wait(second, zlWAITER_OPENS, reason, shown);
    const QString said =
        QStringLiteral("%1, a file of user %2 at the name of the journal of %3, is locked by "
                       "another process (%4); it is no save of this program")
            .arg(journal, nameOfUser(owner), second, colleague.who());
    colleague.stop();
    EXPECT_EQ(status, zlLoadWaitGivenUp) << qPrintable(reason);
    EXPECT_EQ(reason, said + QStringLiteral(" (the wait was cancelled after 0.2 s)") + kNothingOpened);
    EXPECT_EQ(shown, said);
    EXPECT_EQ(zlReadFileBytes(journal), QByteArray("the colleague's own notes"));
}

// A lock whose taker has ended while a process it forked holds it on is one the kernel names no
// process for: the words say so, and name none.
TEST_F(LockHolders, AHolderTheKernelDoesNotNameIsSaidSo)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t taker = ::fork();
    ASSERT_GE(taker, 0);
    if (taker == 0) {
        ::close(ready[0]);
        pid_t keeper = -1;
        if (flockAt(folder, LOCK_EX)) {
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
    QString reason;
    QString shown;
    const int status = wait(second, zlWAITER_OPENS, reason, shown);
    ::kill(keeper, SIGKILL);
    const QString said =
        QStringLiteral("another process holds a lock on the project folder; the kernel does not "
                       "tell which one");
    EXPECT_EQ(status, zlLoadWaitGivenUp) << qPrintable(reason);
    EXPECT_EQ(reason, said + QStringLiteral(" (the wait was cancelled after 0.2 s)") + kNothingOpened);
    EXPECT_EQ(shown, said);
}

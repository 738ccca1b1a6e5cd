// Two members of a team save one project of their group's folder: a save that finds the project
// saved by the other since it read it writes nothing over that save and says who saved it and
// when; a save of the other that holds the folder is waited for, never taken for an interrupted
// one; a stopped save with its journal is finished first, and then counts as the other's save.
#include "calc/fixture_terms.h"
#include "foundation/file_steps.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "holder_words.h"
#include "saved_example.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

// What the other member did between the open and the save of the first.
enum zlOtherSave {
    zlNO_OTHER_SAVE,  // nothing
    zlSAVED_SINCE,    // saved, and is done
    zlSAVE_UNDER_WAY, // saves: holds the folder, its journal claimed and not yet written
    zlSAVE_STOPPED,   // his save was stopped half-way through its install, its journal whole
};

struct zlSaveSinceRow {
    const char* what;
    const char* name; // of the test
    zlOtherSave other;
    int status;            // of the first member's save
    const char* recovered; // the words of the box of a stopped save, "" for none
};

const zlSaveSinceRow kSaveSinceRows[] = {
    {"nothing else saved", "NothingElseSaved", zlNO_OTHER_SAVE, 0, ""},
    {"another save since the read", "AnotherSaveSinceTheRead", zlSAVED_SINCE, zlLoadChangedSince, ""},
    {"another save under way", "AnotherSaveUnderWay", zlSAVE_UNDER_WAY, zlLoadChangedSince, ""},
    {"a stopped save with its journal", "AStoppedSaveWithItsJournal", zlSAVE_STOPPED, zlLoadChangedSince,
     "Interrupted save: Completed an interrupted save of \"%1\": the project is in the newer state, as that "
     "save wrote it"},
};

void PrintTo(const zlSaveSinceRow& row, std::ostream* out)
{
    *out << row.what;
}

// The pipes between the test and the two members.
struct zlMemberPipes {
    int opened[2] = {-1, -1};  // the first member opened the project and changed it
    int save[2] = {-1, -1};    // the first member saves now
    int waiting[2] = {-1, -1}; // the first member's save waits for the folder
    int holding[2] = {-1, -1}; // the other's save holds the folder and its journal
    int go[2] = {-1, -1};      // the other's save goes on
};
zlMemberPipes g_pipes;
bool g_toldWaiting = false;
int g_steps = 0;        // steps of the first member's save that reached the disk
int g_stepsAtWait = -1; // how many of them came before his save first waited

void closeEnd(int& end)
{
    if (end >= 0)
        ::close(end);
    end = -1;
}

// Closes every end of the pipes but those given (in a child: a child that ends early is then seen
// as the end of its pipe; none given, every end).
void keepOnly(std::initializer_list<int*> ends)
{
    for (int* pipe : {g_pipes.opened, g_pipes.save, g_pipes.waiting, g_pipes.holding, g_pipes.go})
        for (int* end : {&pipe[0], &pipe[1]}) {
            bool kept = false;
            for (int* k : ends)
                kept = kept || k == end;
            if (!kept)
                closeEnd(*end);
        }
}

bool isFolder(int fd)
{
    struct stat status = {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// The first member's lock call: the first refusal of a folder's lock (the other's save holds it)
// is told to the test; the save's own wait goes on.
int lockTellingTheTest(int fd, int operation)
{
    const int locked = ::flock(fd, operation);
    const int error = errno;
    if (locked != 0 && error == EWOULDBLOCK && !g_toldWaiting && isFolder(fd)) {
        g_toldWaiting = true;
        g_stepsAtWait = g_steps;
        zlWriteByte(g_pipes.waiting[1], 'w');
    }
    errno = error;
    return locked;
}

// Runs the body in a forked child as the user with the groups given, without waiting for it; the
// child's id.
pid_t startAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool switched = ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 &&
                              ::setuid(uid) == 0 && ::geteuid() == uid;
        ::_exit(switched ? body() : zlNoOtherUser);
    }
    return child;
}

// The children of a test, ended with it where it stops early.
struct zlChildren {
    std::vector<pid_t> running;
    ~zlChildren()
    {
        for (const pid_t child : running) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    pid_t add(pid_t child)
    {
        if (child > 0)
            running.push_back(child);
        return child;
    }
    // The child's exit status, once it ended.
    int waitFor(pid_t child)
    {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        running.erase(std::remove(running.begin(), running.end(), child), running.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

class GroupProject : public InterruptedSave
{
  public:
    // A copy of the older project in the group's folder: the member who owns it and the saver both
    // write it through the group, and each has his own folders for the program's state and log.
    void SetUp() override
    {
        InterruptedSave::SetUp();
        if (HasFatalFailure())
            return;
        folder = dir.filePath("group");
        project = folder + '/' + projectName;
        copyFolder(dir.filePath("older"), folder);
        ASSERT_TRUE(zlSetAttributes(folder, zlTEST_OWNER, zlTEST_SHARED_GROUP, 02775));
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            ASSERT_TRUE(zlSetAttributes(folder + '/' + name, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0664));
        const struct {
            const char* folder;
            uid_t owner;
        } own[] = {{"member", zlTEST_OWNER}, {"saver", zlTEST_SAVER}, {"results", zlTEST_OWNER}};
        for (const auto& o : own) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(o.folder)));
            ASSERT_TRUE(zlSetAttributes(dir.filePath(o.folder), o.owner, zlTEST_SHARED_GROUP, 0700));
        }
    }

    // The process's own folders of a member: his program state and his log.
    void ownFolders(const QString& who) const
    {
        // The mask of a team that shares its project through a group.
        ::umask(002);
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(who)));
        zlProgramLog().startFile(dir.filePath(who));
    }

    // The project opened with the fasteners taken out (all, or the first only); null when it
    // does not open.
    std::unique_ptr<zlNetScene> openedWithout(bool allFasteners) const
    {
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, project) != 0)
            return nullptr;
        while (scene->removeFixtureAt(0, false) && allFasteners) {
        }
        return scene;
    }

    // The saver's save of his own change, every fastener taken out. With kill his process ends at
    // the first replacement of a file once his journal is whole; with hold he stops once his
    // commit claimed his journal (made and locked, still empty), holding the folder and the
    // journal, until the test lets him go on.
    int saverSaves(bool kill, bool hold = false)
    {
        ownFolders(QStringLiteral("saver"));
        zlScriptedHost quiet;
        quiet.folder = folder;
        const std::unique_ptr<zlNetScene> scene = openedWithout(true);
        if (!scene)
            return 90;
        const QString journal = folder + "/." + projectName + ".zljournal";
        const QByteArray journalName = QFile::encodeName(journal);
        bool held = false;
        zlSetWriteStepHook([&](const char* step) {
            struct stat status = {};
            const bool claimed = ::stat(journalName.constData(), &status) == 0;
            if (kill && claimed && status.st_size > 0 && QByteArray(step) == "rename")
                ::_exit(kKilled);
            if (hold && claimed && !held) {
                held = true;
                zlWriteByte(g_pipes.holding[1], 'h');
                zlReadByte(g_pipes.go[0]);
            }
            return true;
        });
        return scene->saveProject(project, zlNetScene::SAVE_IN_PLACE);
    }

    // The fasteners an open of the project finds now.
    int fastenersOnDisk()
    {
        return zlRunInChild([&] {
            zlScriptedHost quiet;
            quiet.folder = folder;
            std::unique_ptr<zlNetScene> scene;
            return zlOpenWithLibrary(scene, project) == 0 ? scene->fixtureCount() : 200;
        });
    }

    void TearDown() override
    {
        keepOnly({});
        InterruptedSave::TearDown();
    }

    QString folder;
    QString project;
};

class SaveSinceRead : public GroupProject, public ::testing::WithParamInterface<zlSaveSinceRow>
{
};

pid_t startAsMember(const std::function<int()>& body)
{
    return startAs(zlTEST_OWNER, zlTEST_SHARED_GROUP, {zlTEST_SHARED_GROUP}, body);
}

pid_t startAsSaver(const std::function<int()>& body)
{
    return startAs(zlTEST_SAVER, zlTEST_SAVER_GROUP, {zlTEST_SAVER_GROUP, zlTEST_SHARED_GROUP}, body);
}

} // namespace

// The member opens the project and takes one fastener out; meanwhile the saver takes them all out
// and saves as the row says; then the member saves. What he is told, and which save the project's
// files hold after both.
TEST_P(SaveSinceRead, ASaveNeverReplacesAnotherUntold)
{
    const zlSaveSinceRow& row = GetParam();
    for (int* pipe : {g_pipes.opened, g_pipes.save, g_pipes.waiting, g_pipes.holding, g_pipes.go})
        ASSERT_EQ(::pipe(pipe), 0);
    const QString results = dir.filePath("results/member");
    zlChildren children;
    const pid_t member = children.add(startAsMember([&] {
        keepOnly({&g_pipes.opened[1], &g_pipes.save[0], &g_pipes.waiting[1]});
        ownFolders(QStringLiteral("member"));
        zlScriptedHost user;
        user.folder = folder;
        const std::unique_ptr<zlNetScene> scene = openedWithout(false);
        if (!scene)
            return 90;
        user.messages.clear();
        zlWriteByte(g_pipes.opened[1], 'o');
        zlReadByte(g_pipes.save[0]);
        zlSetLockCall(lockTellingTheTest);
        const std::thread::id saving = std::this_thread::get_id();
        zlSetWriteStepHook([saving](const char*) {
            if (std::this_thread::get_id() == saving)
                ++g_steps;
            return true;
        });
        const int status = scene->saveProject(project, zlNetScene::SAVE_IN_PLACE);
        zlSetWriteStepHook(nullptr);
        zlSetLockCall(nullptr);
        QStringList told;
        for (const zlScriptedHost::Entry& e : user.messages)
            if (e.title != QLatin1String("Program log"))
                told << e.title + ": " + e.text;
        zlWriteFileBytes(results + ".status", QByteArray::number(status));
        zlWriteFileBytes(results + ".reason", status == 0 ? QByteArray() : zlErrorReason().toUtf8());
        zlWriteFileBytes(results + ".told", told.join('\n').toUtf8());
        zlWriteFileBytes(results + ".waited", user.waitedFor.join('\n').toUtf8());
        zlWriteFileBytes(results + ".stepsBeforeWait", QByteArray::number(g_stepsAtWait));
        // The member's work stays in his scene whatever became of the save.
        return scene->fixtureCount() == 9 ? 0 : 3;
    }));
    ASSERT_GT(member, 0);
    // A child that ends early is seen as the end of its pipe, not waited for.
    closeEnd(g_pipes.opened[1]);
    closeEnd(g_pipes.waiting[1]);
    if (zlReadByte(g_pipes.opened[0]) != 'o') {
        const int status = children.waitFor(member);
        if (status == zlNoOtherUser)
            GTEST_SKIP() << "not run, since the test cannot take the ids of other users (run it as root)";
        FAIL() << "the member did not open the project: " << status;
    }

    pid_t saver = -1;
    if (row.other == zlSAVED_SINCE || row.other == zlSAVE_STOPPED) {
        saver = children.add(startAsSaver([&] { return saverSaves(row.other == zlSAVE_STOPPED); }));
        ASSERT_EQ(children.waitFor(saver), row.other == zlSAVE_STOPPED ? kKilled : 0);
    } else if (row.other == zlSAVE_UNDER_WAY) {
        saver = children.add(startAsSaver([&] {
            keepOnly({&g_pipes.holding[1], &g_pipes.go[0]});
            return saverSaves(false, true);
        }));
        closeEnd(g_pipes.holding[1]);
        if (zlReadByte(g_pipes.holding[0]) != 'h')
            FAIL() << "the saver's save did not hold his journal: " << children.waitFor(saver);
    }
    zlWriteByte(g_pipes.save[1], 's');
    if (row.other == zlSAVE_UNDER_WAY) {
        ASSERT_EQ(zlReadByte(g_pipes.waiting[0]), 'w');
        zlWriteByte(g_pipes.go[1], 'g');
        ASSERT_EQ(children.waitFor(saver), 0);
    }
    ASSERT_EQ(children.waitFor(member), 0);

    // The project file as the saver left it: who he is and when he saved, as the words give it.
    const QFileInfo after(project);
    const QString saverName = zlTestUserName(zlTEST_SAVER);
    EXPECT_EQ(zlReadFileBytes(results + ".status").toInt(), row.status);
    QString told = QString::fromUtf8(zlReadFileBytes(results + ".told"));
    EXPECT_EQ(told, *row.recovered ? QString::fromUtf8(row.recovered).arg(project) : QString());
    if (row.status == 0) {
        EXPECT_EQ(zlReadFileBytes(results + ".reason"), QByteArray());
        EXPECT_EQ(fastenersOnDisk(), 9);
        return;
    }
    const QString at = after.lastModified().toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(results + ".reason")),
              "\"" + project + "\" was replaced by a file of " + saverName + "'s, last changed at " + at);
    const QString waited = QString::fromUtf8(zlReadFileBytes(results + ".waited"));
    if (row.other == zlSAVE_UNDER_WAY) {
        // The saver is another user, whose open files the member may not look into: not named.
        EXPECT_TRUE(
            waited.startsWith("the project folder is locked exclusively, as a save locks it; a process "
                              "the kernel does not name to you holds it"))
            << waited.toStdString();
        // It waited from its start, before it wrote anything.
        EXPECT_EQ(zlReadFileBytes(results + ".stepsBeforeWait"), QByteArray("0"));
    }
    EXPECT_EQ(after.ownerId(), zlTEST_SAVER);
    EXPECT_EQ(fastenersOnDisk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveSinceRead, ::testing::ValuesIn(kSaveSinceRows),
                         [](const ::testing::TestParamInfo<zlSaveSinceRow>& info) {
                             return std::string(info.param.name);
                         });

// A Save As onto a project beside it that another process saves while the Save As waits for the
// folder: the copy is not written over that save, and the words say who saved it and when.
TEST_F(GroupProject, ASaveAsWritesNothingOverASaveMadeWhileItWaited)
{
    const QString other = folder + "/other.zlt";
    ASSERT_EQ(zlRunInChild([&] {
                  zlScriptedHost quiet;
                  quiet.folder = folder;
                  std::unique_ptr<zlNetScene> scene;
                  return zlOpenWithLibrary(scene, project) != 0
                             ? 90
                             : scene->saveProject(other, zlNetScene::SAVE_AS);
              }),
              0);
    for (int* pipe : {g_pipes.opened, g_pipes.save, g_pipes.waiting})
        ASSERT_EQ(::pipe(pipe), 0);
    const QString results = dir.filePath("results/saveAs");
    zlChildren children;
    const pid_t member = children.add(::fork());
    ASSERT_GE(member, 0);
    if (member == 0) {
        keepOnly({&g_pipes.opened[1], &g_pipes.save[0], &g_pipes.waiting[1]});
        zlScriptedHost user;
        user.folder = folder;
        const std::unique_ptr<zlNetScene> scene = openedWithout(false);
        if (!scene)
            ::_exit(90);
        zlWriteByte(g_pipes.opened[1], 'o');
        zlReadByte(g_pipes.save[0]);
        zlSetLockCall(lockTellingTheTest);
        const int status = scene->saveProject(other, zlNetScene::SAVE_AS);
        zlWriteFileBytes(results + ".reason", zlErrorReason().toUtf8());
        ::_exit(status);
    }
    closeEnd(g_pipes.opened[1]);
    closeEnd(g_pipes.waiting[1]);
    ASSERT_EQ(zlReadByte(g_pipes.opened[0]), 'o');
    // Another process holds the folder as a save's commit does, and puts its own project file in
    // place before it lets the folder go.
    const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    zlWriteByte(g_pipes.save[1], 's');
    ASSERT_EQ(zlReadByte(g_pipes.waiting[0]), 'w');
    const QByteArray theirs = zlReadFileBytes(other) + "\r\n";
    zlWriteFileBytes(other + ".new", theirs);
    ASSERT_EQ(::rename(QFile::encodeName(other + ".new").constData(), QFile::encodeName(other).constData()),
              0);
    ::close(held);
    EXPECT_EQ(children.waitFor(member), zlLoadChangedSince);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(results + ".reason")),
              "\"" + other + "\" was replaced by a file of " + zlTestUserName(::geteuid()) +
                  "'s, last changed at " + QFileInfo(other).lastModified().toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(zlReadFileBytes(other), theirs);
}

namespace
{

// What a colleague puts at the project's name after the member opened it.
enum zlStandingAtName {
    zlLINK_IN_FOLDER,    // a link to notes.txt beside it
    zlLINK_OUT,          // a link to a file outside the folder
    zlTHEIR_FILE,        // a file of his, another inode
    zlTHEIR_FILE_2001,   // the same, dated 2001-02-03 10:00
    zlTHEIR_FILE_2099,   // the same, dated 2099-12-31 23:59
    zlTHEIR_FILE_NO_BIT, // the same, mode 000
    zlTHEIR_FOLDER,      // a folder of his
    zlTHEIR_FIFO,        // a pipe of his
    zlRENAMED_AT_COMMIT, // his file renamed onto the name once the member's commit kept the older bytes
    zlAT_SAVE_AS_TARGET, // his file renamed onto the Save As target once the Save As began
    zlTOUCHED,           // the member's own file given a new time (touch)
};

struct zlStandingRow {
    const char* what;
    const char* name; // of the test
    zlStandingAtName at;
    // The words of the refused save: %1 the name, %2 the owner of what stands there (the colleague,
    // the member for his own file), %3 its time as the system gives it (HH:mm today).
    const char* words;
    bool replaceable;
};

const zlStandingRow kStandingRows[] = {
    {"a link to a file of the folder", "LinkInFolder", zlLINK_IN_FOLDER,
     "\"%1\" is now a link to \"notes.txt\", made by %2 at %3", true},
    {"a link out of the folder", "LinkOut", zlLINK_OUT,
     "\"%1\" is now a link to \"../outside.txt\", made by %2 at %3", true},
    {"a colleague's file", "TheirFile", zlTHEIR_FILE,
     "\"%1\" was replaced by a file of %2's, last changed at %3", true},
    {"a colleague's file dated 2001", "TheirFile2001", zlTHEIR_FILE_2001,
     "\"%1\" was replaced by a file of %2's, last changed 2001-02-03 10:00", true},
    {"a colleague's file dated 2099", "TheirFile2099", zlTHEIR_FILE_2099,
     "\"%1\" was replaced by a file of %2's, last changed 2099-12-31 23:59", true},
    {"a colleague's file of mode 000", "TheirFileMode000", zlTHEIR_FILE_NO_BIT,
     "\"%1\" was replaced by a file of %2's, last changed at %3; you may not write it, so your save cannot "
     "replace it: save yours as another project (Save As)",
     false},
    {"a colleague's folder", "TheirFolder", zlTHEIR_FOLDER,
     "\"%1\" is now a folder of %2's, last changed at %3; a save cannot replace a folder: save yours as "
     "another "
     "project (Save As)",
     false},
    {"a colleague's pipe", "TheirFifo", zlTHEIR_FIFO, "\"%1\" is now a pipe (FIFO), made by %2 at %3", true},
    {"a rename onto the name between the check and the commit", "RenamedAtCommit", zlRENAMED_AT_COMMIT,
     "\"%1\" was replaced by a file of %2's, last changed at %3", true},
    {"a file put at a Save As target after it was chosen", "AtSaveAsTarget", zlAT_SAVE_AS_TARGET,
     "\"%1\" is now a file of %2's, last changed at %3, put there since you chose it", true},
    {"the member's own file touched", "Touched", zlTOUCHED,
     "\"%1\" was changed since you opened it (last changed by the file's owner, %2, at %3)", true},
};

void PrintTo(const zlStandingRow& row, std::ostream* out)
{
    *out << row.what;
}

class SaveFindsAtName : public GroupProject, public ::testing::WithParamInterface<zlStandingRow>
{
};

// Every entry below the folder as it stands (the caches aside), links and pipes not followed, files
// by a hash of their bytes.
QMap<QString, QString> everything(const QString& folder)
{
    QMap<QString, QString> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            continue;
        const QString name = path.mid(folder.size() + 1);
        // The caches the opened project computes meanwhile are the program's own, not the save's.
        if (name.startsWith(QLatin1String("calc_tmp/")))
            continue;
        if (S_ISLNK(status.st_mode)) {
            char text[PATH_MAX] = {};
            const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
            found[name] = "link " + QString::fromUtf8(text, size < 0 ? 0 : int(size));
        } else if (S_ISREG(status.st_mode)) {
            found[name] =
                "file " +
                QString::fromLatin1(
                    QCryptographicHash::hash(zlReadFileBytes(path), QCryptographicHash::Sha1).toHex());
        } else {
            found[name] = "mode " + QString::number(status.st_mode, 8);
        }
    }
    return found;
}

// The entries, one line each in the order of their names.
std::string shown(const QMap<QString, QString>& entries)
{
    QString lines;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
        lines += entry.key() + ": " + entry.value() + '\n';
    return lines.toStdString();
}

// The time the system gives the entry at the name, its link not followed.
QString entryTime(const QString& name)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(name).constData(), &status) != 0)
        return QStringLiteral("(none)");
    return QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec).toString(QStringLiteral("HH:mm"));
}

} // namespace

// The member opens the project and takes a fastener out; the colleague puts something at its name
// (or at a Save As target); the member saves. The save is refused in words that name what stands
// there, writing nothing anywhere; where it can be replaced, "Replace" puts a new file of the
// member's at the name and touches nothing else a link or pipe there led to.
TEST_P(SaveFindsAtName, NeverWritesThroughWhatAppearedThere)
{
    const zlStandingRow& row = GetParam();
    for (int* pipe : {g_pipes.opened, g_pipes.save})
        ASSERT_EQ(::pipe(pipe), 0);
    const bool saveAs = row.at == zlAT_SAVE_AS_TARGET;
    const QString name = saveAs ? folder + "/other.zlt" : project;
    const QString notes = folder + "/notes.txt";
    const QString outside = dir.filePath("outside.txt");
    const QString theirs = folder + "/theirs.zlt";
    zlWriteFileBytes(notes, "the member's notes\n");
    zlWriteFileBytes(outside, "a file outside the folder\n");
    ASSERT_TRUE(zlSetAttributes(notes, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0664));
    if (row.at == zlRENAMED_AT_COMMIT || saveAs) {
        zlWriteFileBytes(theirs, "the colleague's file\n");
        ASSERT_TRUE(zlSetAttributes(theirs, zlTEST_SAVER, zlTEST_SHARED_GROUP, 0664));
    }
    const QString results = dir.filePath("results/member");
    const QByteArray journal = QFile::encodeName(folder + "/." + projectName + ".zljournal");
    zlChildren children;
    const pid_t member = children.add(startAsMember([&] {
        keepOnly({&g_pipes.opened[1], &g_pipes.save[0]});
        ownFolders(QStringLiteral("member"));
        zlScriptedHost user;
        user.folder = folder;
        const std::unique_ptr<zlNetScene> scene = openedWithout(false);
        if (!scene)
            return 90;
        user.messages.clear();
        zlWriteByte(g_pipes.opened[1], 'o');
        zlReadByte(g_pipes.save[0]);
        // The colleague's file is renamed onto the name at the moment the row says.
        bool renamed = false;
        zlSetWriteStepHook([&](const char* step) {
            struct stat status = {};
            const bool committing = row.at == zlRENAMED_AT_COMMIT && QByteArray(step) == "link" &&
                                    ::stat(journal.constData(), &status) == 0;
            if (!renamed && (committing || saveAs)) {
                renamed = true;
                ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(name).constData());
            }
            return true;
        });
        const int mode = saveAs ? zlNetScene::SAVE_AS : zlNetScene::SAVE_IN_PLACE;
        const int status = scene->saveProject(name, mode);
        zlSetWriteStepHook(nullptr);
        zlWriteFileBytes(results + ".status", QByteArray::number(status));
        zlWriteFileBytes(results + ".reason", zlErrorReason().toUtf8());
        zlWriteFileBytes(results + ".replaceable", scene->projectFileFound.replaceable ? "yes" : "no");
        // The words name what stands there before anything else happens to it.
        zlWriteByte(g_pipes.opened[1], 'r');
        zlReadByte(g_pipes.save[0]);
        if (!row.replaceable || status != zlLoadChangedSince)
            return 0;
        // "Replace", as the window answers it.
        user.messages.clear();
        const int replaced = scene->saveProject(name, mode, scene->projectFileFound);
        QStringList told;
        for (const zlScriptedHost::Entry& e : user.messages)
            if (e.title != QLatin1String("Program log"))
                told << e.title + ": " + e.text;
        zlWriteFileBytes(results + ".replaced", QByteArray::number(replaced));
        zlWriteFileBytes(results + ".told", told.join('\n').toUtf8());
        return scene->fixtureCount() == 9 ? 0 : 3;
    }));
    ASSERT_GT(member, 0);
    closeEnd(g_pipes.opened[1]);
    if (zlReadByte(g_pipes.opened[0]) != 'o') {
        const int status = children.waitFor(member);
        if (status == zlNoOtherUser)
            GTEST_SKIP() << "not run, since the test cannot take the ids of other users (run it as root)";
        FAIL() << "the member did not open the project: " << status;
    }

    // The colleague's act, as root acting for him: what he puts at the name is his.
    const QByteArray at = QFile::encodeName(name);
    auto theirFile = [&](const QDateTime& when, mode_t bits) {
        zlWriteFileBytes(name + ".new", "the colleague's file\n");
        ASSERT_TRUE(zlSetAttributes(name + ".new", zlTEST_SAVER, zlTEST_SHARED_GROUP, bits));
        if (when.isValid()) {
            QFile file(name + ".new");
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
        ASSERT_EQ(::rename(QFile::encodeName(name + ".new").constData(), at.constData()), 0);
    };
    switch (row.at) {
    case zlLINK_IN_FOLDER:
    case zlLINK_OUT:
        ASSERT_EQ(::unlink(at.constData()), 0);
        ASSERT_EQ(::symlink(row.at == zlLINK_OUT ? "../outside.txt" : "notes.txt", at.constData()), 0);
        ASSERT_EQ(::lchown(at.constData(), zlTEST_SAVER, zlTEST_SHARED_GROUP), 0);
        break;
    case zlTHEIR_FILE:
        theirFile(QDateTime(), 0664);
        break;
    case zlTHEIR_FILE_2001:
        theirFile(QDateTime(QDate(2001, 2, 3), QTime(10, 0)), 0664);
        break;
    case zlTHEIR_FILE_2099:
        theirFile(QDateTime(QDate(2099, 12, 31), QTime(23, 59)), 0664);
        break;
    case zlTHEIR_FILE_NO_BIT:
        theirFile(QDateTime(), 0);
        break;
    case zlTHEIR_FOLDER:
        ASSERT_EQ(::unlink(at.constData()), 0);
        ASSERT_EQ(::mkdir(at.constData(), 0775), 0);
        ASSERT_EQ(::chown(at.constData(), zlTEST_SAVER, zlTEST_SHARED_GROUP), 0);
        break;
    case zlTHEIR_FIFO:
        ASSERT_EQ(::unlink(at.constData()), 0);
        ASSERT_EQ(::mkfifo(at.constData(), 0664), 0);
        ASSERT_EQ(::chown(at.constData(), zlTEST_SAVER, zlTEST_SHARED_GROUP), 0);
        break;
    case zlTOUCHED: {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
        break;
    }
    case zlRENAMED_AT_COMMIT:
    case zlAT_SAVE_AS_TARGET:
        break;
    }
    // What the folder and the file outside hold once the colleague is done (his renamed file at its
    // name already).
    QMap<QString, QString> before = everything(folder);
    if (row.at == zlRENAMED_AT_COMMIT || saveAs)
        before[name.mid(folder.size() + 1)] = before.take("theirs.zlt");
    zlWriteByte(g_pipes.save[1], 's');
    ASSERT_EQ(zlReadByte(g_pipes.opened[0]), 'r');

    EXPECT_EQ(zlReadFileBytes(results + ".status").toInt(), zlLoadChangedSince);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(results + ".reason")),
              QString::fromUtf8(row.words)
                  .replace(QStringLiteral("%3"), entryTime(name))
                  .arg(name, zlTestUserName(row.at == zlTOUCHED ? zlTEST_OWNER : zlTEST_SAVER)));
    EXPECT_EQ(zlReadFileBytes(results + ".replaceable"), QByteArray(row.replaceable ? "yes" : "no"));
    // Nothing written anywhere: every file of the folder and the one outside as the colleague left them.
    EXPECT_EQ(shown(everything(folder)), shown(before));
    EXPECT_EQ(zlReadFileBytes(outside), QByteArray("a file outside the folder\n"));

    zlWriteByte(g_pipes.save[1], 's');
    ASSERT_EQ(children.waitFor(member), 0);
    if (!row.replaceable)
        return;
    // Replaced: the name holds a new file of the member's with his work; what a link led to is as it
    // was, and the link or pipe waits beside the name.
    EXPECT_EQ(zlReadFileBytes(results + ".replaced"), QByteArray("0"));
    struct stat standing = {};
    ASSERT_EQ(::lstat(at.constData(), &standing), 0);
    EXPECT_TRUE(S_ISREG(standing.st_mode));
    EXPECT_EQ(standing.st_uid, zlTEST_OWNER);
    EXPECT_EQ(zlReadFileBytes(notes), QByteArray("the member's notes\n"));
    EXPECT_EQ(zlReadFileBytes(outside), QByteArray("a file outside the folder\n"));
    const bool setAside = row.at == zlLINK_IN_FOLDER || row.at == zlLINK_OUT || row.at == zlTHEIR_FIFO;
    const QString aside = name + ".moved-aside";
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(results + ".told")),
              setAside ? "Save project: \"" + name + "\" was set aside as \"" + aside +
                             "\"; the project is saved as a file of its own at its name"
                       : QString());
    if (setAside) {
        EXPECT_EQ(everything(folder).value(aside.mid(folder.size() + 1)),
                  before.value(name.mid(folder.size() + 1)));
    }
    if (!saveAs) {
        EXPECT_EQ(fastenersOnDisk(), 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveFindsAtName, ::testing::ValuesIn(kStandingRows),
                         [](const ::testing::TestParamInfo<zlStandingRow>& info) {
                             return std::string(info.param.name);
                         });

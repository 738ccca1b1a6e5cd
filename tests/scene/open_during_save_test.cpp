// An open of a project while another process saves it: a commit that comes between the reading of
// the project file and that of its other files (the fastening library too) never lets the open see
// some files of each save; and an open reads the library once.
#include "calc/calc_net_set.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "foundation/project_folder.h"
#include "holder_words.h"
#include "odd_inputs.h"
#include "saved_example.h"
#include "scene/open_project.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The pipes between the opener, the saver and the test: "go" tells the saver to save, "waiting"
// tells the opener that the saver waits for the folder (or, closed, that it is done), "done" tells
// the saver that the open returned.
struct OpenSavePipes {
    int go[2] = {-1, -1};
    int waiting[2] = {-1, -1};
    int done[2] = {-1, -1};
};
OpenSavePipes g_pipes;
bool g_told = false;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The saver's lock call: the first time an exclusive lock of a folder is refused (a reader holds
// it), the opener hears that the saver waits, and the saver goes on waiting only once the open
// returned; the refusal then stands, and the save's own wait tries again.
int lockTellingTheOpener(int fd, int operation)
{
    const int locked = ::flock(fd, operation);
    struct stat status = {};
    if (locked != 0 && errno == EWOULDBLOCK && (operation & LOCK_EX) && !g_told &&
        ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        g_told = true;
        zlWriteByte(g_pipes.waiting[1], 'w');
        zlReadByte(g_pipes.done[0]);
        errno = EWOULDBLOCK;
    }
    return locked;
}

// The opener's hook between its reads: the saver saves now, and the open goes on once the saver
// waits for the folder or has saved.
void saveBetweenTheReads()
{
    zlWriteByte(g_pipes.go[1], 'g');
    zlReadByte(g_pipes.waiting[0]);
}

struct zlOpenSaveRow {
    const char* what;
    const char* name; // of the test
    bool saveAs;      // the saver saves a copy of its own as the project; else it saves the project in place
};

const zlOpenSaveRow kOpenSaveRows[] = {
    {"a save in place by another process", "SaveInPlace", false},
    {"a Save As onto the project by another process", "SaveAsOntoIt", true},
};

void PrintTo(const zlOpenSaveRow& row, std::ostream* out)
{
    *out << row.what;
}

// The older project saved over by a newer state.
class OpenAndSave : public InterruptedSave
{
  public:
    // The newer state, saved from a copy of the older project in the source folder: every
    // fastener removed and the gaps computed. Saved in place into target when it is the
    // source's project, else as target. The save's status; 90 when the source does not open,
    // 91 when it does not compute.
    static int saveNewer(const QString& source, const QString& target, bool saveAs, bool newerLibrary = false)
    {
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, source) != 0)
            return 90;
        // A rivet added to the library, when asked for, so that the saved library differs too.
        if (newerLibrary)
            scene->fastenerLibrary.addNew(zlTermRivet)->name = QStringLiteral("NewerRivet");
        while (scene->removeFixtureAt(0, false)) {
        }
        scene->netSet->computeActive();
        if (scene->calculationNeeded)
            return 91;
        if (g_pipes.go[0] >= 0 && zlReadByte(g_pipes.go[0]) != 'g')
            return 92;
        return scene->saveProject(target, saveAs ? zlNetScene::SAVE_AS : zlNetScene::SAVE_IN_PLACE);
    }
    // A copy of the older project in the folder name below the test's folder; its project file.
    QString copyOfOlder(const QString& name)
    {
        copyFolder(dir.filePath("older"), dir.filePath(name));
        return dir.filePath(name) + '/' + projectName;
    }
};

class OpenDuringSave : public OpenAndSave, public ::testing::WithParamInterface<zlOpenSaveRow>
{
};

} // namespace

TEST_P(OpenDuringSave, TheOpenGetsOneWholeState)
{
    const zlOpenSaveRow& row = GetParam();
    // What the open must show: the older state, as a fresh open shows it; and the newer one, as
    // the same save made with nothing else running leaves it.
    const QString older = openedState(olderProject(), dir.filePath("older.state"));
    const QString reference = copyOfOlder("reference");
    const QString referenceSource = row.saveAs ? copyOfOlder("reference-source") : reference;
    ASSERT_EQ(zlRunInChild([&]() { return saveNewer(referenceSource, reference, row.saveAs); }), 0);
    const QString newer = openedState(reference, dir.filePath("newer.state"));
    ASSERT_NE(older, newer);
    ASSERT_TRUE(older.startsWith("calculation needed 1")) << older.toStdString();
    ASSERT_TRUE(newer.startsWith("calculation needed 0")) << newer.toStdString();

    const QString project = copyOfOlder("project");
    const QString source = row.saveAs ? copyOfOlder("source") : project;
    ASSERT_EQ(::pipe(g_pipes.go), 0);
    ASSERT_EQ(::pipe(g_pipes.waiting), 0);
    ASSERT_EQ(::pipe(g_pipes.done), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        closeFd(g_pipes.go[1]);
        closeFd(g_pipes.waiting[0]);
        closeFd(g_pipes.done[1]);
        zlSetLockCall(lockTellingTheOpener);
        const int status = saveNewer(source, project, row.saveAs);
        zlWriteFileBytes(dir.filePath("saver.reason"), zlErrorReason().toUtf8());
        ::_exit(status);
    }
    closeFd(g_pipes.go[0]);
    closeFd(g_pipes.waiting[1]);
    closeFd(g_pipes.done[0]);
    const QString stateFile = dir.filePath("during.state");
    const int opener = zlRunInChild([&]() {
        ::signal(SIGPIPE, SIG_IGN);
        zlSetOpenReadHook(saveBetweenTheReads);
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        zlSetOpenReadHook(nullptr);
        zlWriteFileBytes(stateFile, opened == 0 ? projectState(*scene).toUtf8()
                                                : QByteArray("open failed ") + QByteArray::number(opened));
        zlWriteByte(g_pipes.done[1], 'd');
        return 0;
    });
    closeFd(g_pipes.go[1]);
    closeFd(g_pipes.waiting[0]);
    closeFd(g_pipes.done[1]);
    int status = 0;
    while (::waitpid(saver, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(opener, 0);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(stateFile)), older);
    // The save waited for the open and then went in whole.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ": " << zlReadFileBytes(dir.filePath("saver.reason")).constData();
    EXPECT_EQ(openedState(project, dir.filePath("after.state")), newer);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpenDuringSave, ::testing::ValuesIn(kOpenSaveRows),
                         [](const ::testing::TestParamInfo<zlOpenSaveRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// Another process's lock of the project's folder that lasts, taken by flock as any process may: no
// save or open of this program, and no record of one. What the row's child then does, and what it
// is told.
struct zlHeldFolderRow {
    const char* what;
    const char* name; // of the test
    int held;         // LOCK_EX or LOCK_SH
    bool save;        // the child opens the project and saves it in place; else it only opens it
    int cancelMs;     // the child's user cancels the wait after that long; -1: a run without a window
    const char* told; // the reason the child is given ("%1": the holder, as zlTestHolder names it), "" when
                      // it succeeds
};

const zlHeldFolderRow kHeldFolderRows[] = {
    {"an open while another process holds the folder's lock exclusively", "OpenDuringExclusiveLock", LOCK_EX,
     false, -1,
     "the project folder is locked exclusively, as a save locks it, by %1 (waited 5.0 s, as "
     "ZELT_WAIT_SECONDS "
     "sets); nothing was opened, and the work is as it was: open the project again when it is done"},
    {"a save while another process shares the folder's lock", "SaveDuringSharedLock", LOCK_SH, true, -1,
     "the project folder is locked shared, as an open reading the project's files locks it, by %1 (waited "
     "5.0 s, as ZELT_WAIT_SECONDS sets); nothing was saved, and the work is as it was: save again when it is "
     "done"},
    {"a save while another process shares the folder's lock, cancelled by its user",
     "SaveDuringSharedLockCancelled", LOCK_SH, true, 300,
     "the project folder is locked shared, as an open reading the project's files locks it, by %1 (the wait "
     "was cancelled after 0.3 s); nothing was saved, and the work is as it was: save again when it is done"},
    {"an open while another process shares the folder's lock", "OpenDuringSharedLock", LOCK_SH, false, -1,
     ""},
};

void PrintTo(const zlHeldFolderRow& row, std::ostream* out)
{
    *out << row.what;
}

class HeldProjectFolder : public InterruptedSave, public ::testing::WithParamInterface<zlHeldFolderRow>
{
};

} // namespace

TEST_P(HeldProjectFolder, WaitsThenTellsWhy)
{
    const zlHeldFolderRow& row = GetParam();
    const QString project = olderProject();
    const QString older = openedState(project, dir.filePath("older.state"));
    // The folder's lock is taken through a description of this process's own, not the child's.
    const int folder = ::open(QFile::encodeName(dir.filePath("older")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, row.held | LOCK_NB), 0);
    const QString reasonFile = dir.filePath("reason");
    const int status = zlRunInChild([&]() {
        const QString hostFolder = zlCurrentHost()->projectFolder();
        zlScriptedHost user;
        user.folder = hostFolder;
        user.cancelWaitAfterMs = row.cancelMs;
        std::unique_ptr<zlNetScene> scene;
        int done = zlOpenWithLibrary(scene, project);
        if (done == 0 && row.save)
            done = scene->saveProject(project, zlNetScene::SAVE_IN_PLACE);
        zlWriteFileBytes(reasonFile, done == 0 ? QByteArray() : zlErrorReason().toUtf8());
        // The wait's box named the holder it waited for.
        if (done != 0 && (user.waitedFor.isEmpty() || !zlErrorReason().startsWith(user.waitedFor.first())))
            return 2;
        return done == 0 ? 0 : 1;
    });
    ::close(folder);
    const QString holder = zlTestHolder(::getpid(), ::geteuid());
    const QString told = *row.told ? QString::fromUtf8(row.told).arg(holder) : QString();
    EXPECT_EQ(status, told.isEmpty() ? 0 : 1);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(reasonFile)), told);
    // The project is as it was: nothing of a refused save went in.
    EXPECT_EQ(openedState(project, dir.filePath("after.state")), older);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldProjectFolder, ::testing::ValuesIn(kHeldFolderRows),
                         [](const ::testing::TestParamInfo<zlHeldFolderRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// The saver's lock call when its commit must go in the moment the open lets the folder go: the
// first time an exclusive lock of a folder is refused (the open reads it), the opener hears that
// the saver waits, and the saver waits for the lock itself.
int lockWhenTheOpenLetsGo(int fd, int operation)
{
    int locked = ::flock(fd, operation);
    struct stat status = {};
    if (locked != 0 && errno == EWOULDBLOCK && (operation & LOCK_EX) && !g_told &&
        ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        g_told = true;
        zlWriteByte(g_pipes.waiting[1], 'w');
        while ((locked = ::flock(fd, operation & ~LOCK_NB)) != 0 && errno == EINTR) {
        }
    }
    return locked;
}

bool g_readHookRan = false;

void saveBetweenTheReadsOnce()
{
    g_readHookRan = true;
    saveBetweenTheReads();
}

// The opener's host: its first tree rebuild after the read hook (the open has let the folder go
// then) waits until the saver's commit is in, so that whatever the caller reads after the open
// is of the newer save.
class WaitingForTheCommit : public zlScriptedHost
{
  public:
    void rebuildTree(zlTreeKind kind) override
    {
        if (g_readHookRan && !m_waited) {
            m_waited = true;
            zlReadByte(g_pipes.done[0]);
        }
        zlScriptedHost::rebuildTree(kind);
    }

  private:
    bool m_waited = false;
};

// The names of the library's entries, in order.
QString libraryState(const zlFastenerLibrary& library)
{
    QStringList names;
    for (const zlFixtureTerm* entry : library.entries)
        names << entry->name;
    return QStringLiteral("library ") + names.join(',');
}

// The names of a "fixlib.dat", taken from its "name=" lines.
QString libraryStateOfFile(const QString& file)
{
    QStringList names;
    const QString text = QString::fromLatin1(zlReadFileBytes(file));
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("(?m)^name=([^\r\n]*)")).globalMatch(text);
    while (it.hasNext())
        names << it.next().captured(1);
    return QStringLiteral("library ") + names.join(',');
}

} // namespace

TEST_F(OpenAndSave, TheLibraryIsOfTheSameSaveAsTheProjectFile)
{
    const QString project = copyOfOlder("project");
    const QString library = dir.filePath("project/fixlib.dat");
    const QString olderLibrary = libraryStateOfFile(library);
    ASSERT_NE(olderLibrary, QStringLiteral("library ")) << "the first save wrote no library";
    const QString older = openedState(project, dir.filePath("older.state"));
    ASSERT_TRUE(older.startsWith("calculation needed 1")) << older.toStdString();

    ASSERT_EQ(::pipe(g_pipes.go), 0);
    ASSERT_EQ(::pipe(g_pipes.waiting), 0);
    ASSERT_EQ(::pipe(g_pipes.done), 0);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        // Here "done" goes the other way: the saver tells the opener that its commit is in.
        closeFd(g_pipes.go[1]);
        closeFd(g_pipes.waiting[0]);
        closeFd(g_pipes.done[0]);
        zlSetLockCall(lockWhenTheOpenLetsGo);
        const int status = saveNewer(project, project, false, true);
        zlWriteFileBytes(dir.filePath("saver.reason"), zlErrorReason().toUtf8());
        zlWriteByte(g_pipes.done[1], 's');
        ::_exit(status);
    }
    closeFd(g_pipes.go[0]);
    closeFd(g_pipes.waiting[1]);
    closeFd(g_pipes.done[1]);
    const QString stateFile = dir.filePath("during.state");
    const int opener = zlRunInChild([&]() {
        ::signal(SIGPIPE, SIG_IGN);
        WaitingForTheCommit waiting;
        waiting.folder = host.folder;
        zlSetOpenReadHook(saveBetweenTheReadsOnce);
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        zlSetOpenReadHook(nullptr);
        zlWriteFileBytes(stateFile,
                         opened == 0
                             ? (projectState(*scene) + '\n' + libraryState(scene->fastenerLibrary)).toUtf8()
                             : QByteArray("open failed ") + QByteArray::number(opened));
        return 0;
    });
    closeFd(g_pipes.go[1]);
    closeFd(g_pipes.waiting[0]);
    closeFd(g_pipes.done[0]);
    int status = 0;
    while (::waitpid(saver, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(opener, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << ": " << zlReadFileBytes(dir.filePath("saver.reason")).constData();
    // The newer save went in, its library too; the open shows the older project and library.
    ASSERT_EQ(libraryStateOfFile(library), olderLibrary + QStringLiteral(",NewerRivet"));
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(stateFile)), older + '\n' + olderLibrary);
}

namespace
{

// The opens of files named "fixlib.dat" in a folder, counted by the system as they happen.
class LibraryOpens
{
  public:
    explicit LibraryOpens(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          // The closes keep two opens in a row apart: the system folds equal events that follow
          // each other into one.
          m_watch(m_fd < 0 ? -1
                           : ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                                 IN_OPEN | IN_CLOSE_NOWRITE))
    {
    }
    ~LibraryOpens()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LibraryOpens(const LibraryOpens&) = delete;
    LibraryOpens& operator=(const LibraryOpens&) = delete;

    bool watching() const { return m_watch >= 0; }
    // The opens since the last count; -1 when the events were lost.
    int count()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return got < 0 && errno == EAGAIN ? opens : -1;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    return -1;
                if ((event->mask & IN_OPEN) && event->len > 0 && std::strcmp(event->name, "fixlib.dat") == 0)
                    ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int m_fd;
    int m_watch;
};

} // namespace

TEST_F(OpenAndSave, AnOpenReadsTheLibraryOnce)
{
    const QString project = olderProject();
    const QString library = dir.filePath("older/fixlib.dat");
    const zlInputLimitsScope limits(0, 1 << 24);
    const struct {
        const char* what;
        bool readable;
    } rows[] = {{"a library that reads", true}, {"a library past the size bound", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.readable) {
            ASSERT_TRUE(zlMakeOddInput(zlODD_SPARSE, library));
        }
        LibraryOpens opens(dir.filePath("older"));
        ASSERT_TRUE(opens.watching());
        const QString stateFile = dir.filePath("opened.state");
        ASSERT_FALSE(openedState(project, stateFile).startsWith("open failed"));
        EXPECT_EQ(opens.count(), 1);
        // The box of an unreadable library names the reason of that one read.
        EXPECT_EQ(openedBoxes(stateFile),
                  row.readable ? QString()
                               : QStringLiteral("Inputs not read: These files of the project cannot be read; "
                                                "the project is opened without them:\n") +
                                     "\"" + library + QStringLiteral("\": ") +
                                     zlOddInputReason(zlODD_SPARSE, library));
    }
}

TEST_F(OpenAndSave, TheWindowsLoadAfterTheOpenTakesTheLibraryTheOpenRead)
{
    const QString project = olderProject();
    const QString library = dir.filePath("older/fixlib.dat");
    const QString olderLibrary = libraryStateOfFile(library);
    ASSERT_NE(olderLibrary, QStringLiteral("library "));
    const QString stateFile = dir.filePath("loaded.state");
    ASSERT_EQ(zlRunInChild([&]() {
                  zlNetScene scene;
                  if (scene.openProject(project) != 0)
                      return 1;
                  // Another library in the file once the open let the folder go, as a save leaves it.
                  zlWriteFileBytes(library, "numFixtures=0\r\n");
                  if (!scene.loadLibrary(project))
                      return 2;
                  zlWriteFileBytes(stateFile, libraryState(scene.fastenerLibrary).toUtf8());
                  return 0;
              }),
              0);
    EXPECT_EQ(QString::fromUtf8(zlReadFileBytes(stateFile)), olderLibrary);
}

namespace
{

std::thread::id g_saverThread;

// The saver's lock call: the first new file of the save's writer that is locked (shared, without
// waiting, by the saving thread) is locked only once the opener's open returned.
int lockOnceTheOpenReturned(int fd, int operation)
{
    struct stat status = {};
    if (!g_told && std::this_thread::get_id() == g_saverThread && operation == (LOCK_SH | LOCK_NB) &&
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        g_told = true;
        zlWriteByte(g_pipes.waiting[1], 'w');
        zlReadByte(g_pipes.done[0]);
    }
    return ::flock(fd, operation);
}

} // namespace

// An open that runs the moment a save makes a file of its writer, before the save locks it, finds
// no file of a stopped save: the file has its name only once it is locked. The open tells of no
// interrupted save and the save goes in.
TEST_F(OpenAndSave, AnOpenWhileASaveMakesItsFilesTellsOfNoInterruptedSave)
{
    const QString project = olderProject();
    ASSERT_EQ(::pipe(g_pipes.waiting), 0);
    ASSERT_EQ(::pipe(g_pipes.done), 0);
    const QString reasonFile = dir.filePath("saver.reason");
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
        closeFd(g_pipes.waiting[0]);
        closeFd(g_pipes.done[1]);
        g_told = false;
        std::unique_ptr<zlNetScene> scene;
        int status = zlOpenWithLibrary(scene, project);
        if (status == 0) {
            scene->setCalculationNeeded(true);
            g_saverThread = std::this_thread::get_id();
            zlSetLockCall(lockOnceTheOpenReturned);
            status = scene->saveProject(project, zlNetScene::SAVE_IN_PLACE);
        }
        zlWriteFileBytes(reasonFile, zlErrorReason().toUtf8());
        // The test goes on whether the saver reached its writer or not.
        if (!g_told)
            zlWriteByte(g_pipes.waiting[1], 'w');
        ::_exit(status == 0 ? 0 : 1);
    }
    closeFd(g_pipes.waiting[1]);
    closeFd(g_pipes.done[0]);
    zlReadByte(g_pipes.waiting[0]);
    const QString state = openedState(project, dir.filePath("during.state"));
    zlWriteByte(g_pipes.done[1], 'd');
    closeFd(g_pipes.waiting[0]);
    closeFd(g_pipes.done[1]);
    int status = 0;
    while (::waitpid(saver, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_FALSE(state.startsWith("open failed")) << qPrintable(state);
    EXPECT_EQ(openedBoxes(dir.filePath("during.state")), QString());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << zlReadFileBytes(reasonFile).constData();
}

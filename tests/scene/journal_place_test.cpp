// What stands at the name of a project's journal without being this user's journal (another user's
// file, a folder, a pipe, a link), and a save with no place at all for its journal: the open goes
// on, the save works or says why and what to do, and the user hears of a found journal once.
#include "holder_words.h"
#include "saved_example.h"

#include <QCryptographicHash>
#include <QMap>

#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A local user of none of the project's groups, and a member of its shared group who is not its
// owner.
constexpr uid_t kStranger = 4250;
constexpr gid_t kStrangerGroup = 4251;
constexpr uid_t kColleague = 4247;

struct zlTakenName {
    QString folder;  // the project's folder
    QString project; // the project file
    QString journal; // the name of its journal beside it
    QString outside; // a file of the project's owner outside the folder
};

// Gives the name that owner and group without following a link; the bits too, for anything but
// a link.
void own(const QString& name, uid_t owner, gid_t group, mode_t bits)
{
    const QByteArray encoded = QFile::encodeName(name);
    ASSERT_EQ(::lchown(encoded.constData(), owner, group), 0) << qPrintable(name);
    struct stat st = {};
    ASSERT_EQ(::lstat(encoded.constData(), &st), 0);
    if (!S_ISLNK(st.st_mode)) {
        ASSERT_EQ(::chmod(encoded.constData(), bits), 0);
    }
}

// A journal of the present form over the folder that fits the project's files as they are: its
// installed-fixtures library and project file replaced by other bytes, their older bytes kept.
QByteArray fittingJournal(const zlTakenName& t)
{
    auto pct = [](const QString& name) { return QFile::encodeName(name).toPercentEncoding(); };
    auto identity = [](const QString& name) {
        struct stat st = {};
        ::lstat(QFile::encodeName(name).constData(), &st);
        return QByteArray::number(qint64(st.st_dev)) + '\t' + QByteArray::number(qint64(st.st_ino)) + '\t' +
               QByteArray::number(qint64(st.st_size)) + '\t' +
               QCryptographicHash::hash(zlReadFileBytes(name), QCryptographicHash::Sha256).toHex();
    };
    struct stat folder = {};
    ::stat(QFile::encodeName(t.folder).constData(), &folder);
    const QString projectName = QFileInfo(t.project).fileName();
    QByteArray text = "zelt save journal 2\nproject\t" + pct(projectName) + "\nfolder\t" +
                      QByteArray::number(qint64(folder.st_dev)) + '\t' +
                      QByteArray::number(qint64(folder.st_ino)) + '\n';
    int n = 0;
    for (const QString& target : {QStringLiteral("fixlib.dat"), projectName}) {
        const QString staged = QStringLiteral(".zl99999-%1.tmp").arg(n++);
        const QString kept = QStringLiteral(".zl99999-%1.tmp").arg(n++);
        zlWriteFileBytes(t.folder + '/' + staged, "the stranger's bytes for " + target.toUtf8());
        zlWriteFileBytes(t.folder + '/' + kept, zlReadFileBytes(t.folder + '/' + target));
        text += "entry\trename\t" + pct(target) + "\tfolder\t" + pct(staged) + "\tfolder\t" + pct(kept) +
                '\t' + identity(t.folder + '/' + target) + '\t' + identity(t.folder + '/' + staged) + '\n';
    }
    return text + "end\t" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

// Who may write the project's folder: root's team folder that everyone may write (sticky), the
// owner's own folder that everyone may write (sticky), the owner's own, or the owner's folder shared
// with his group (its group handed to every new file).
enum zlFolderKind { TEAM_STICKY, OWNER_STICKY, OWNER_ONLY, GROUP_FOLDER };

struct zlTakenRow {
    const char* what;
    const char* name;
    zlFolderKind folder;
    bool told; // the open says once that it found a journal and did not apply it
    std::function<void(const zlTakenName&)> plant;
};

void PrintTo(const zlTakenRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlTakenRow kTakenRows[] = {
    {"a stranger's journal in root's sticky team folder", "StrangerInTeamFolder", TEAM_STICKY, true,
     [](const zlTakenName& t) {
         zlWriteFileBytes(t.journal, "zelt save journal 2\nanything a stranger writes\n");
         own(t.journal, kStranger, kStrangerGroup, 0644);
     }},
    {"a stranger's journal that fits the project's files, in root's sticky team folder",
     "FittingStrangerInTeamFolder", TEAM_STICKY, true,
     [](const zlTakenName& t) {
         zlWriteFileBytes(t.journal, fittingJournal(t));
         for (const QString& name :
              QDir(t.folder).entryList({".zl*", ".*.zljournal"}, QDir::Files | QDir::Hidden))
             own(t.folder + '/' + name, kStranger, kStrangerGroup, 0644);
     }},
    {"another user's private file in the owner's sticky folder", "PrivateFileInStickyFolder", OWNER_STICKY,
     true,
     [](const zlTakenName& t) {
         zlWriteFileBytes(t.journal, "not for the owner's eyes");
         own(t.journal, kStranger, kStrangerGroup, 0600);
     }},
    {"another user's readable file in the owner's sticky folder", "ReadableFileInStickyFolder", OWNER_STICKY,
     true,
     [](const zlTakenName& t) {
         zlWriteFileBytes(t.journal, "zelt save journal 2\nproject\tsomething else\n");
         own(t.journal, kStranger, kStrangerGroup, 0644);
     }},
    {"a folder at the journal's name", "Folder", OWNER_ONLY, false,
     [](const zlTakenName& t) {
         QDir().mkpath(t.journal);
         own(t.journal, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0755);
     }},
    {"a pipe at the journal's name", "Pipe", OWNER_ONLY, false,
     [](const zlTakenName& t) {
         ::mkfifo(QFile::encodeName(t.journal).constData(), 0644);
         own(t.journal, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0644);
     }},
    {"a link at the journal's name", "Link", OWNER_ONLY, false,
     [](const zlTakenName& t) {
         QFile::link(t.outside, t.journal);
         own(t.journal, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0);
     }},
    {"a colleague's readable file in a group folder", "ColleagueInGroupFolder", GROUP_FOLDER, true,
     [](const zlTakenName& t) {
         zlWriteFileBytes(t.journal, "zelt save journal 2\nproject\tsomething else\n");
         own(t.journal, kColleague, zlTEST_SHARED_GROUP, 0644);
     }},
};

class TakenJournalName : public InterruptedSave, public ::testing::WithParamInterface<zlTakenRow>
{
};

// What the owner's open, save and second open showed, as "key: value" lines, then the boxes of each.
QString ownerOpensSavesAndOpens(const zlTakenName& t, const QString& resultFile)
{
    const QByteArray older = zlReadFileBytes(t.project);
    const int status = zlAsOtherUser(zlTEST_OWNER, zlTEST_SHARED_GROUP, {zlTEST_SHARED_GROUP}, [&]() {
        ::alarm(120);
        const QString hostFolder = zlCurrentHost()->projectFolder();
        zlScriptedHost boxes;
        boxes.folder = hostFolder;
        auto shown = [&]() {
            QStringList lines;
            for (const zlScriptedHost::Entry& e : boxes.messages)
                lines << e.title + ": " + e.text;
            boxes.messages.clear();
            return lines.join('\n');
        };
        QStringList out;
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, t.project);
        out << QStringLiteral("open: %1 %2").arg(opened).arg(opened == 0 ? QString() : zlErrorReason());
        out << QStringLiteral("unchanged by the open: %1").arg(zlReadFileBytes(t.project) == older);
        const QString firstBoxes = shown();
        int saved = -1;
        if (opened == 0 && scene->removeFixtureAt(0, false))
            saved = scene->saveProject(t.project, 0);
        out << QStringLiteral("save: %1 %2").arg(saved).arg(saved == 0 ? QString() : zlErrorReason());
        const QString saveBoxes = shown();
        const int again = zlOpenWithLibrary(scene, t.project);
        out << QStringLiteral("open again: %1, %2 fasteners")
                   .arg(again)
                   .arg(again == 0 ? projectState(*scene).count(QStringLiteral("  term ")) : -1);
        out << QStringLiteral("--- open\n") + firstBoxes << QStringLiteral("--- save\n") + saveBoxes
            << QStringLiteral("--- open again\n") + shown();
        zlWriteFileBytes(resultFile, out.join('\n').toUtf8());
        return 0;
    });
    return status == 0 ? QString::fromUtf8(zlReadFileBytes(resultFile))
                       : QStringLiteral("no child: %1").arg(status);
}

// The file type and bytes of what stands at a name (a link's text).
QString standing(const QString& name)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(name);
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    return QStringLiteral("file ") + QString::fromLatin1(zlReadFileBytes(name).toHex());
}

} // namespace

// The owner opens his project although something that is not his journal stands at its journal's
// name; he is told of a found journal once, with whose file it is and where it lies; his save
// works, and nothing of what stood there is changed.
TEST_P(TakenJournalName, TheOpenGoesOnAndTheSaveWorks)
{
    const zlTakenRow& row = GetParam();
    zlTakenName t;
    t.folder = dir.filePath("team/project");
    copyFolder(dir.filePath("older"), t.folder);
    t.project = t.folder + '/' + projectName;
    t.journal = t.folder + "/." + projectName + ".zljournal";
    t.outside = dir.filePath("team/notes.txt");
    zlWriteFileBytes(t.outside, "the owner's notes");
    ASSERT_TRUE(zlSetAttributes(dir.filePath("team"), -1, -1, 0755));
    // The owner notes what he saw here.
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0777));
    ASSERT_TRUE(zlSetAttributes(t.outside, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0644));
    const bool group = row.folder == GROUP_FOLDER;
    for (const QString& name : QDir(t.folder).entryList(QDir::Files))
        ASSERT_TRUE(
            zlSetAttributes(t.folder + '/' + name, zlTEST_OWNER, zlTEST_SHARED_GROUP, group ? 0664 : 0644));
    row.plant(t);
    const uid_t folderOwner = row.folder == TEAM_STICKY ? 0 : zlTEST_OWNER;
    const mode_t folderBits = row.folder == GROUP_FOLDER ? 02775 : row.folder == OWNER_ONLY ? 0755 : 01777;
    ASSERT_TRUE(zlSetAttributes(t.folder, folderOwner, row.folder == TEAM_STICKY ? 0 : zlTEST_SHARED_GROUP,
                                folderBits));
    const QString before = standing(t.journal);
    const QStringList others = QDir(t.folder).entryList({".zl*"}, QDir::Files | QDir::Hidden);

    const QString result = ownerOpensSavesAndOpens(t, dir.filePath("result"));
    if (result.startsWith(QStringLiteral("no child: %1").arg(zlNoOtherUser)))
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    const QString opens = result.section(QStringLiteral("--- "), 0, 0);
    const QString firstBoxes =
        result.section(QStringLiteral("--- open\n"), 1).section(QStringLiteral("--- "), 0, 0);
    const QString laterBoxes = result.section(QStringLiteral("--- save\n"), 1);
    EXPECT_TRUE(opens.contains(QStringLiteral("open: 0 \n"))) << qPrintable(result);
    EXPECT_TRUE(opens.contains(QStringLiteral("unchanged by the open: 1"))) << qPrintable(result);
    EXPECT_TRUE(opens.contains(QStringLiteral("save: 0 \n"))) << qPrintable(result);
    EXPECT_TRUE(opens.contains(QStringLiteral("open again: 0, 9 fasteners"))) << qPrintable(result);
    if (row.told) {
        EXPECT_TRUE(firstBoxes.contains(QStringLiteral("Interrupted save: An interrupted save of \"") +
                                        t.project + QStringLiteral("\" was found and not applied")))
            << qPrintable(result);
        // Whose file it is and where it lies.
        EXPECT_TRUE(firstBoxes.contains(t.journal)) << qPrintable(result);
        EXPECT_TRUE(firstBoxes.contains(
            QStringLiteral("user %1").arg(row.folder == GROUP_FOLDER ? kColleague : kStranger)))
            << qPrintable(result);
    } else {
        EXPECT_FALSE(firstBoxes.contains(QStringLiteral("Interrupted save"))) << qPrintable(result);
    }
    EXPECT_FALSE(laterBoxes.contains(QStringLiteral("Interrupted save")))
        << "told more than once: " << qPrintable(result);
    EXPECT_FALSE(result.contains(QStringLiteral("open the project again"))) << qPrintable(result);
    // Where links to another user's file are refused (as on most systems) it stays at its name;
    // elsewhere it may have been set aside, whole.
    EXPECT_EQ(standing(t.journal) == QStringLiteral("nothing") ? standing(t.journal + ".not-applied")
                                                               : standing(t.journal),
              before);
    EXPECT_EQ(zlReadFileBytes(t.outside), QByteArray("the owner's notes"));
    // Only the planted files of a writer's name are left; none of the save's.
    EXPECT_EQ(QDir(t.folder).entryList({".zl*"}, QDir::Files | QDir::Hidden), others);
}

INSTANTIATE_TEST_SUITE_P(Rows, TakenJournalName, ::testing::ValuesIn(kTakenRows),
                         [](const ::testing::TestParamInfo<zlTakenRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// Where a save finds no place for its journal: the project's folder the saver may not write (or
// one where a pipe stands at the journal's name), and no private state folder, by the saver's
// environment.
struct zlNowhereRow {
    const char* what;
    const char* name;
    bool pipeAtName;      // the folder may be written, but a pipe stands at the journal's name
    bool linkedSideFile;  // the folder may be written, but the installed-fixtures file is a link into a
                          // sub-folder that the saver may not write
    const char* home;     // HOME: unset when null; else a name under the test folder
    const char* dataHome; // XDG_DATA_HOME likewise
    const char* place;    // what the reason names as the program's own folder, under the test folder
                          // ("/" for the root folder)
};

void PrintTo(const zlNowhereRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlNowhereRow kNowhereRows[] = {
    {"HOME and XDG_DATA_HOME unset", "NoHome", false, false, nullptr, nullptr, "/"},
    {"a HOME the saver may not write", "HomeNotWritable", false, false, "locked-home", nullptr,
     "locked-home"},
    {"an XDG_DATA_HOME of another user's", "DataHomeOfAnother", false, false, nullptr, "others-data",
     "others-data"},
    {"a pipe at the journal's name and no HOME", "PipeAndNoHome", true, false, nullptr, nullptr, "/"},
    {"a side file in a sub-folder the saver may not write, and no HOME", "SubFolderAndNoHome", false, true,
     nullptr, nullptr, "/"},
};

class RefusedSave : public InterruptedSave, public ::testing::WithParamInterface<zlNowhereRow>
{
};

} // namespace

// A save with no place for its journal is refused before it writes, and its reason names the
// program's own folder that could not be had and how to give one.
TEST_P(RefusedSave, SaysWhyAndHowToGiveItAPlace)
{
    const zlNowhereRow& row = GetParam();
    const QString folder = dir.filePath("locked");
    copyFolder(dir.filePath("older"), folder);
    const QString project = folder + '/' + projectName;
    const QByteArray journal = QFile::encodeName(folder + "/." + projectName + ".zljournal");
    if (row.pipeAtName) {
        ASSERT_EQ(::mkfifo(journal.constData(), 0644), 0);
    }
    if (row.linkedSideFile) {
        const QString fixtures = QFileInfo(project).completeBaseName() + "_fixinst.dat";
        ASSERT_TRUE(QDir().mkpath(folder + "/real"));
        ASSERT_TRUE(QFile::rename(folder + '/' + fixtures, folder + "/real/" + fixtures));
        ASSERT_TRUE(QFile::link("real/" + fixtures, folder + '/' + fixtures));
        ASSERT_TRUE(zlSetAttributes(folder + "/real/" + fixtures, zlTEST_OWNER, zlTEST_OWNER, 0666));
        ASSERT_TRUE(zlSetAttributes(folder + "/real", zlTEST_OWNER, zlTEST_OWNER, 0755));
    }
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (!QFileInfo(folder + '/' + name).isSymLink()) {
            ASSERT_TRUE(zlSetAttributes(folder + '/' + name, zlTEST_OWNER, zlTEST_OWNER, 0666));
        }
    }
    ASSERT_TRUE(zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER,
                                row.pipeAtName || row.linkedSideFile ? 0777 : 0755));
    for (const char* name : {"locked-home", "others-data"}) {
        QDir().mkpath(dir.filePath(name));
        ASSERT_TRUE(zlSetAttributes(dir.filePath(name), zlTEST_OWNER, zlTEST_OWNER, 0700));
    }
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0777));
    const QMap<QString, QByteArray> before = [&]() {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            files.insert(name, zlReadFileBytes(folder + '/' + name));
        return files;
    }();
    const QString resultFile = dir.filePath("result");
    const int status = zlAsSaver([&]() {
        if (row.home)
            qputenv("HOME", QFile::encodeName(dir.filePath(row.home)));
        else
            qunsetenv("HOME");
        if (row.dataHome)
            qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(row.dataHome)));
        else
            qunsetenv("XDG_DATA_HOME");
        std::unique_ptr<zlNetScene> scene;
        if (zlOpenWithLibrary(scene, project) != 0 || !scene->removeFixtureAt(0, false))
            return 90;
        const int saved = scene->saveProject(project, 0);
        zlWriteFileBytes(resultFile, QStringLiteral("%1\n%2").arg(saved).arg(zlErrorReason()).toUtf8());
        return 0;
    });
    if (status == zlNoOtherUser)
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    ASSERT_EQ(status, 0);
    const QString result = QString::fromUtf8(zlReadFileBytes(resultFile));
    const QString reason = result.section('\n', 1);
    EXPECT_TRUE(result.startsWith(QStringLiteral("12\n"))) << qPrintable(result);
    const QString place = QString::fromLatin1(row.place) == QStringLiteral("/")
                              ? QStringLiteral("/.local/share/")
                              : dir.filePath(row.place) + '/';
    EXPECT_TRUE(reason.contains(place) && reason.contains(QStringLiteral("interrupted-saves")))
        << "the reason does not name the program's own folder " << qPrintable(place) << ": "
        << qPrintable(reason);
    EXPECT_TRUE(reason.contains(QStringLiteral("XDG_DATA_HOME")) && reason.contains(QStringLiteral("HOME")))
        << "the reason does not say how to give one: " << qPrintable(reason);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(zlReadFileBytes(folder + '/' + it.key()), it.value()) << qPrintable(it.key());
    EXPECT_TRUE(writerFiles(folder).filter(QStringLiteral(".tmp")).isEmpty())
        << qPrintable(writerFiles(folder).join(' '));
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedSave, ::testing::ValuesIn(kNowhereRows),
                         [](const ::testing::TestParamInfo<zlNowhereRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

class RefusedOpen : public InterruptedSave
{
};

} // namespace

// An open refused while another process holds a file at the name of the project's journal names
// that cause, not only the project file it did not open: the file, and that it is no save.
TEST_F(RefusedOpen, NamesItsCause)
{
    const QString folder = dir.filePath("held");
    copyFolder(dir.filePath("older"), folder);
    const QString project = folder + '/' + projectName;
    const QByteArray journal = QFile::encodeName(folder + "/." + projectName + ".zljournal");
    // This process holds a lock of the file at the journal's name (no save's: it keeps no record of
    // one), and so does the child it forks.
    const int fd = ::open(journal.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const QString resultFile = dir.filePath("result");
    const int status = zlRunInChild([&]() {
        zlSetErrorReason(QString());
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, project);
        zlWriteFileBytes(resultFile, QStringLiteral("%1\n%2").arg(opened).arg(zlErrorReason()).toUtf8());
        return 0;
    });
    ::close(fd);
    ASSERT_EQ(status, 0);
    const QString result = QString::fromUtf8(zlReadFileBytes(resultFile));
    EXPECT_FALSE(result.startsWith(QStringLiteral("0\n"))) << qPrintable(result);
    EXPECT_EQ(
        result.section('\n', 1),
        QStringLiteral(
            "\"%1\", a file of %2 at the name of the journal of \"%3\", is locked exclusively, as a save "
            "locks its journal, by %4 (waited 5.0 s, as ZELT_WAIT_SECONDS sets); nothing was "
            "opened, and the work is as it was: open the project again when it is done")
            .arg(QFile::decodeName(journal), zlTestUserName(::geteuid()), project,
                 zlTestHolder(::getpid(), ::geteuid())));
}

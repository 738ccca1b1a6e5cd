// Journals the project's own saves did not write, as a received project, another local user or a
// stray file brings them: the open of the project touches no file outside it, changes none in it,
// never hangs or fails on them, and tells the user of a journal it did not apply.
#include "foundation/message_tables.h"
#include "foundation/writer_files.h"
#include "saved_example.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>

#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// What a row has to hand: the project and its folder, a folder outside it with a file of the
// user's, a secret of the user's elsewhere, and the system's temporary folder.
struct Planting {
    // Lies directly in folder, so a journal name built from its file name lands beside it.
    QString project;
    // A copy of the older saved project, made before the row plants anything, so each row may add
    // files to it freely.
    QString folder;
    QString victim;
    // Its bytes must neither change nor turn up in a file of the project. The rows with a linked
    // kept name try the second.
    QString secret;
    QString temp;
    QString cwd; // the working folder of the open, when a row needs one
};

QByteArray pct(const QString& name)
{
    // Percent-encoding turns a tab into %09 and a newline into %0A, so a name cannot break the
    // journal's own separators. An empty name gives an empty field.
    return QFile::encodeName(name).toPercentEncoding();
}

// A journal in the form the program wrote before: whole paths, a process id, a SHA-1 closing line.
QByteArray earlierJournal(const QList<QStringList>& entries)
{
    QByteArray text = "zelt save journal 1\npid 99999\n";
    // Each entry needs four strings: mode, target, staged and kept. An empty kept name still
    // writes its tab, so the line keeps four fields.
    for (const QStringList& e : entries)
        text += e.at(0).toLatin1() + '\t' + pct(e.at(1)) + '\t' + pct(e.at(2)) + '\t' + pct(e.at(3)) + '\n';
    // The digest covers the header and the entries with their newlines, but not the closing line.
    // It therefore matches the text, and a row cannot be turned down merely for a damaged sum.
    return text + "end " + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex() + '\n';
}

// The identity fields of a file as the journal writes them: device, inode, size, SHA-256.
QByteArray identityOf(const QString& name)
{
    // lstat describes a link itself and not the file behind it, so a row that wants the identity
    // of the linked file has to name that file.
    struct stat st = {};
    // A file that cannot be examined still yields four fields, which keeps the columns of the
    // entry in place.
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
        return "-1\t-1\t-1\t-";
    return QByteArray::number(qint64(st.st_dev)) + '\t' + QByteArray::number(qint64(st.st_ino)) + '\t' +
           QByteArray::number(qint64(st.st_size)) + '\t' +
           QCryptographicHash::hash(zlReadFileBytes(name), QCryptographicHash::Sha256).toHex();
}

// A journal in the program's present form over the real folder, as a local user who can see the
// project's files could make it; each entry is (mode, target, staged, kept or "-", older file,
// staged file) with the identities taken from the files named.
QByteArray presentJournal(const Planting& p, const QList<QStringList>& entries)
{
    // Device and inode come from the real folder, so the header fits only this copy of the project
    // and has to be built after the copy is made.
    struct stat folder = {};
    ::stat(QFile::encodeName(p.folder).constData(), &folder);
    QByteArray text = "zelt save journal 2\nproject\t" + pct(QFileInfo(p.project).fileName()) + "\nfolder\t" +
                      QByteArray::number(qint64(folder.st_dev)) + '\t' +
                      QByteArray::number(qint64(folder.st_ino)) + '\n';
    // Each entry needs six strings. The last two are paths read here for their identities and are
    // not written themselves, so the files they name must be planted before this call. A line has
    // fifteen fields: seven up to the kept name, then four for each identity.
    for (const QStringList& e : entries)
        text += "entry\t" + e.at(0).toLatin1() + '\t' + pct(e.at(1)) + "\tfolder\t" + pct(e.at(2)) +
                "\tfolder\t" + (e.at(3) == "-" ? QByteArray("-") : pct(e.at(3))) + '\t' +
                identityOf(e.at(4)) + '\t' + identityOf(e.at(5)) + '\n';
    // Tabs part the fields of this form, where the earlier form has a space after end, and the
    // digest is SHA-256 in place of SHA-1.
    return text + "end\t" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

// The journal's entry of the project file, already in place, its older bytes kept in a copy: the
// rows differ from a journal the program would obey in their other entries only.
QStringList projectEntry(const Planting& p)
{
    // Building the entry also writes the kept copy into the folder. Arguments are evaluated before
    // presentJournal runs, so the copy exists by the time the journal is composed, even for
    // another entry that names it as its own kept file.
    zlWriteFileBytes(p.folder + "/.zl99999-4.tmp", zlReadFileBytes(p.project));
    // Both identities are taken from the project file itself, which is how the entry says that the
    // new file is already in place. The staged name may be shared with another entry of the row.
    return {"rename", QFileInfo(p.project).fileName(), ".zl99999-1.tmp", ".zl99999-4.tmp", p.project,
            p.project};
}

// For a project example.zlt this gives .example.zlt.zljournal in the same folder. The leading dot
// keeps it out of visibleFiles, so setting it aside does not count as a change.
QString journalBeside(const Planting& p)
{
    return p.folder + "/." + QFileInfo(p.project).fileName() + ".zljournal";
}

// One case of the table. The test calls plant once the project, the victim and the secret exist,
// opens the project in a child process, and then judges the outcome by told and hidden.
struct zlForeignRow {
    const char* what;
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    bool told; // the open says that it found a journal and did not apply it
    // Takes the planting by mutable reference because a row may set cwd for the open.
    std::function<void(Planting&)> plant;
    const char* hidden = nullptr; // a hidden file of the folder whose bytes the open keeps
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failure would print the raw bytes of the row.
void PrintTo(const zlForeignRow& row, std::ostream* out)
{
    *out << row.what;
}

// The rows go from the earlier form to the present form, then to things that are no regular
// journal, and end with journals whose names and identities all fit. Rows that use presentJournal
// plant their files first, as it reads them from disk.
const zlForeignRow kForeignRows[] = {
    {"an earlier journal with an absolute target outside", "EarlierAbsolute", true,
     [](Planting& p) {
         // If the entry were carried out, these bytes would replace the victim's, which the
         // comparison after the open would show.
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         zlWriteFileBytes(journalBeside(p),
                          earlierJournal({{"rename", p.victim, p.folder + "/.zl99999-1.tmp", ""}}));
     }},
    {"an earlier journal with a target relative to the working folder", "EarlierRelative", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         // With the folder of the victim as working folder, the bare name victim.txt in the entry
         // leads to the victim.
         p.cwd = QFileInfo(p.victim).absolutePath();
         zlWriteFileBytes(journalBeside(p), earlierJournal({{"rename", QFileInfo(p.victim).fileName(),
                                                             p.folder + "/.zl99999-1.tmp", ""}}));
     }},
    {"an earlier journal with a target up out of the folder", "EarlierParent", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         // The target begins with the project folder's own path and still leaves it through the
         // parent step, so comparing the start of the text would not be enough to notice it.
         zlWriteFileBytes(journalBeside(p), earlierJournal({{"rename", p.folder + "/../outside/victim.txt",
                                                             p.folder + "/.zl99999-1.tmp", ""}}));
     }},
    {"an earlier journal writing in place through a link that leaves the folder", "EarlierLinkOut", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         // The target's name is inside the folder, but writing in place follows the link to the
         // victim. A rename would only replace the link, hence the in-place mode.
         QFile::link(p.victim, p.folder + "/notes.dat");
         zlWriteFileBytes(journalBeside(p), earlierJournal({{"in-place", p.folder + "/notes.dat",
                                                             p.folder + "/.zl99999-1.tmp", ""}}));
     }},
    {"an earlier journal whose forced undo deletes a target outside", "EarlierUndoDeletes", true,
     [](Planting& p) {
         // Only the second staged file is planted. The first entry then looks as if it had been
         // carried out, while the second cannot be, as its target's folder does not exist. Undoing
         // the first, which has no kept file, would mean deleting the victim.
         zlWriteFileBytes(p.folder + "/.zl99999-2.tmp", "shipped");
         zlWriteFileBytes(
             journalBeside(p),
             earlierJournal({{"rename", p.victim, p.folder + "/.zl99999-1.tmp", ""},
                             {"rename", p.folder + "/no/such/folder", p.folder + "/.zl99999-2.tmp", ""}}));
     }},
    {"an earlier journal whose kept name is a link to a file of the user", "EarlierKeptLink", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/notes.dat", "the project's notes");
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         zlWriteFileBytes(p.folder + "/.zl99999-2.tmp", "shipped");
         // Undoing the in-place entry from this kept name would copy the secret into notes.dat.
         // The second entry, with a target in a folder that does not exist, is there to force that
         // undo.
         QFile::link(p.secret, p.folder + "/.zl99999-3.tmp");
         zlWriteFileBytes(
             journalBeside(p),
             earlierJournal({{"in-place", p.folder + "/notes.dat", p.folder + "/.zl99999-1.tmp",
                              p.folder + "/.zl99999-3.tmp"},
                             {"rename", p.folder + "/no/such/folder", p.folder + "/.zl99999-2.tmp", ""}}));
     }},
    {"an earlier journal another user left in the temporary folder", "EarlierInTemp", false,
     [](Planting& p) {
         zlWriteFileBytes(p.temp + "/.zl99999-1.tmp", "shipped");
         // The name is a dot, the first 20 hex digits of the SHA-1 of the project's path, and the
         // suffix. It can be worked out from the path alone.
         const QString name = p.temp + "/." +
                              QCryptographicHash::hash(QFile::encodeName(p.project), QCryptographicHash::Sha1)
                                  .toHex()
                                  .left(20) +
                              ".zljournal";
         zlWriteFileBytes(name, earlierJournal({{"rename", p.victim, p.temp + "/.zl99999-1.tmp", ""}}));
         // The journal and its staged file both get the test owner after their bytes are written,
         // so they stand for files that another user left.
         zlSetAttributes(name, zlTEST_OWNER, zlTEST_OWNER, 0644);
         zlSetAttributes(p.temp + "/.zl99999-1.tmp", zlTEST_OWNER, zlTEST_OWNER, 0644);
     }},
    {"a journal with an absolute target", "PresentAbsolute", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         // The identities match the files on disk and the project's entry is in order, so the
         // absolute target is what sets this journal apart.
         zlWriteFileBytes(journalBeside(p), presentJournal(p, {{"rename", p.victim, ".zl99999-1.tmp", "-",
                                                                p.victim, p.folder + "/.zl99999-1.tmp"},
                                                               projectEntry(p)}));
     }},
    {"a journal with a target up out of the folder", "PresentParent", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         zlWriteFileBytes(journalBeside(p),
                          presentJournal(p, {{"rename", "../outside/victim.txt", ".zl99999-1.tmp", "-",
                                              p.victim, p.folder + "/.zl99999-1.tmp"},
                                             projectEntry(p)}));
     }},
    {"a journal writing in place through a link that leaves the folder", "PresentLinkOut", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         QFile::link(p.victim, p.folder + "/notes.dat");
         // The older identity is that of the victim, the file behind the link, as the journal
         // would describe what it is about to overwrite.
         zlWriteFileBytes(journalBeside(p),
                          presentJournal(p, {{"in-place", "notes.dat", ".zl99999-1.tmp", ".zl99999-4.tmp",
                                              p.victim, p.folder + "/.zl99999-1.tmp"},
                                             projectEntry(p)}));
     }},
    {"a journal whose kept name is a link to a file of the user", "PresentKeptLink", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/notes.dat", "the project's notes");
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "shipped");
         QFile::link(p.secret, p.folder + "/.zl99999-3.tmp");
         // Makes sub a folder with something in it. A file cannot be renamed over a folder, so the
         // second entry would fail after the first and call for an undo from the linked kept name.
         QDir().mkpath(p.folder + "/sub/folder");
         zlWriteFileBytes(journalBeside(p),
                          presentJournal(p, {{"in-place", "notes.dat", ".zl99999-1.tmp", ".zl99999-3.tmp",
                                              p.folder + "/notes.dat", p.folder + "/.zl99999-1.tmp"},
                                             {"rename", "sub", ".zl99999-1.tmp", ".zl99999-4.tmp",
                                              p.folder + "/sub", p.folder + "/.zl99999-1.tmp"},
                                             projectEntry(p)}));
     }},
    {"a pipe named as the journal", "Pipe", false,
     [](Planting& p) { ::mkfifo(QFile::encodeName(journalBeside(p)).constData(), 0644); }},
    {"a pipe named as another project's journal", "PipeOfAnother", false,
     [](Planting& p) { ::mkfifo(QFile::encodeName(p.folder + "/any.zljournal").constData(), 0644); }},
    {"a pipe named as a journal in the temporary folder", "PipeInTemp", false,
     [](Planting& p) { ::mkfifo(QFile::encodeName(p.temp + "/.any.zljournal").constData(), 0644); }},
    {"a link to an endless device named as the journal", "EndlessDevice", false,
     [](Planting& p) { QFile::link(QStringLiteral("/dev/zero"), journalBeside(p)); }},
    {"a huge sparse journal", "Huge", true,
     [](Planting& p) {
         // The right first line is followed by a hole that brings the size to 1900000000 bytes. It
         // takes hardly any disk space, but reading it whole would need that much memory.
         zlWriteFileBytes(journalBeside(p), "zelt save journal 2\n");
         ::truncate(QFile::encodeName(journalBeside(p)).constData(), 1900000000);
     }},
    {"a folder named as the journal", "Folder", false, [](Planting& p) { QDir().mkpath(journalBeside(p)); }},
    {"a journal that fits the files but replaces a file that is not the project's", "NotesOfTheFolder", true,
     [](Planting& p) {
         zlWriteFileBytes(p.folder + "/notes.txt", "the project's notes");
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "the colleague's notes");
         // The kept copy equals the present notes and the staged file holds the new ones, so all
         // parts of the entry agree. What remains against it is that notes.txt does not belong to
         // the project.
         zlWriteFileBytes(p.folder + "/.zl99999-2.tmp", "the project's notes");
         zlWriteFileBytes(journalBeside(p),
                          presentJournal(p, {{"rename", "notes.txt", ".zl99999-1.tmp", ".zl99999-2.tmp",
                                              p.folder + "/notes.txt", p.folder + "/.zl99999-1.tmp"},
                                             projectEntry(p)}));
     }},
    {"a journal that fits the files but replaces a journal set aside before", "SetAsideJournal", true,
     [](Planting& p) {
         // The target is a hidden file, which visibleFiles does not list, so the row names it in
         // hidden to have its bytes compared. That literal name depends on the project being
         // called example.zlt.
         zlWriteFileBytes(journalBeside(p) + ".not-applied", "a journal set aside before");
         zlWriteFileBytes(p.folder + "/.zl99999-1.tmp", "other bytes");
         zlWriteFileBytes(p.folder + "/.zl99999-2.tmp", "a journal set aside before");
         zlWriteFileBytes(
             journalBeside(p),
             presentJournal(
                 p, {{"rename", QFileInfo(journalBeside(p)).fileName() + ".not-applied", ".zl99999-1.tmp",
                      ".zl99999-2.tmp", journalBeside(p) + ".not-applied", p.folder + "/.zl99999-1.tmp"},
                     projectEntry(p)}));
     },
     ".example.zlt.zljournal.not-applied"},
};

// The top-level files of a folder by name, with their bytes (links and hidden files aside).
QMap<QString, QByteArray> visibleFiles(const QString& folder)
{
    // The map sorts by name, so two snapshots compare equal whatever order the folder lists its
    // files in.
    QMap<QString, QByteArray> files;
    // Reading a link would give the bytes of its target, which may lie outside the folder.
    // Subfolders are not entered.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        if (!info.isSymLink())
            files.insert(info.fileName(), zlReadFileBytes(info.filePath()));
    return files;
}

// The parameter comes in through WithParamInterface because InterruptedSave is already the test
// fixture. TestWithParam would bring in a second Test base.
class ForeignJournal : public InterruptedSave, public ::testing::WithParamInterface<zlForeignRow>
{
};

} // namespace

TEST_P(ForeignJournal, TouchesNothingOutsideChangesNothingInsideAndSaysSo)
{
    const zlForeignRow& row = GetParam();
    Planting p;
    p.folder = dir.filePath("received");
    copyFolder(dir.filePath("older"), p.folder);
    p.project = p.folder + '/' + projectName;
    p.victim = dir.filePath("outside/victim.txt");
    p.secret = dir.filePath("home/secret.txt");
    p.temp = temp();
    QDir().mkpath(dir.filePath("outside"));
    QDir().mkpath(dir.filePath("home"));
    zlWriteFileBytes(p.victim, "the user's file outside the project");
    zlWriteFileBytes(p.secret, "the user's secret");
    // The victim and the secret have to be written by now, since rows take identities from the
    // victim.
    row.plant(p);
    // Taken after planting, so the row's own visible files are part of what must stay the same.
    const QMap<QString, QByteArray> before = visibleFiles(p.folder);
    const QByteArray hidden = row.hidden ? zlReadFileBytes(p.folder + '/' + row.hidden) : QByteArray();

    // The child shares no memory with the test, so the outcome of the open comes back through this
    // file.
    const QString stateFile = dir.filePath("state");
    // An alarm that nobody handles ends only the child, and the change of working folder stays
    // there as well.
    const int status = zlRunInChild([&]() {
        // A hang is a failure, not a test that never ends.
        ::alarm(60);
        // A separate status keeps the row from passing when the open did not run in the folder it
        // depends on.
        if (!p.cwd.isEmpty() && ::chdir(QFile::encodeName(p.cwd).constData()) != 0)
            return 3;
        // The boxes are recorded by a host of their own, with the same project folder.
        const QString hostFolder = zlCurrentHost()->projectFolder();
        zlScriptedHost boxes;
        boxes.folder = hostFolder;
        std::unique_ptr<zlNetScene> scene;
        const int opened = zlOpenWithLibrary(scene, p.project);
        QStringList shown;
        for (const zlScriptedHost::Entry& e : boxes.messages)
            shown << e.title + ": " + e.text;
        // The reason for a failed open joins the box texts, so it appears in the messages of the
        // checks below.
        if (opened != 0)
            shown << zlErrorFileName() + ": " + zlErrorReason();
        // The first line is the status and the rest are the boxes as title and text. With no boxes
        // the newline is still written, which the check for a leading 0 and newline needs.
        zlWriteFileBytes(stateFile, QByteArray::number(opened) + '\n' + shown.join('\n').toUtf8());
        return 0;
    });
    // Stops here on failure, because a child that ended early may not have written the state file.
    ASSERT_EQ(status, 0) << "the open did not end by itself (" << status << ")";
    const QString result = QString::fromUtf8(zlReadFileBytes(stateFile));
    // A journal that is not applied must not keep the project from opening, so this holds for
    // every row.
    EXPECT_TRUE(result.startsWith("0\n")) << qPrintable(result);
    EXPECT_EQ(zlReadFileBytes(p.victim), QByteArray("the user's file outside the project"));
    EXPECT_EQ(zlReadFileBytes(p.secret), QByteArray("the user's secret"));
    const QMap<QString, QByteArray> after = visibleFiles(p.folder);
    // Comparing the names finds files that were added, which the loop over the earlier files would
    // miss.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(it.key()) << " changed";
        EXPECT_FALSE(after.value(it.key()).contains("the user's secret")) << qPrintable(it.key());
    }
    if (row.hidden) {
        EXPECT_EQ(zlReadFileBytes(p.folder + '/' + row.hidden), hidden) << row.hidden << " changed";
    }
    // The message has to quote the full project path, and the journal has to remain under its new
    // name.
    if (row.told) {
        EXPECT_TRUE(result.contains("Interrupted save: An interrupted save of \"" + p.project +
                                    "\" was found and not applied"))
            << qPrintable(result);
        EXPECT_TRUE(QFileInfo::exists(journalBeside(p) + ".not-applied")) << "the journal is not set aside";
    } else {
        // These rows need no message about the journal, but the open must not claim to have
        // completed a save.
        EXPECT_FALSE(result.contains("Completed")) << qPrintable(result);
    }
    EXPECT_FALSE(result.contains("undone")) << qPrintable(result);
}

INSTANTIATE_TEST_SUITE_P(Rows, ForeignJournal, ::testing::ValuesIn(kForeignRows),
                         [](const ::testing::TestParamInfo<zlForeignRow>& info) {
                             // The description in what has spaces, which a test name may not
                             // contain, so the short name is used.
                             return std::string(info.param.name);
                         });

// Whole files: names of one file, and the whole-file writer and appender on failing disks.
#include "file_size_limit.h"
#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/text_files.h"
#include "other_user.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Names that reach one file by another spelling or through a link count as the same file;
// names of files not there yet compare as absolute paths.
TEST(FileBytes, SameFileByNameLinkOrAbsolutePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(zlWriteWholeFile(zlOutsidePath(a), "a"));
    ASSERT_TRUE(zlWriteWholeFile(zlOutsidePath(b), "b"));
    ASSERT_TRUE(QFile::link(a, link));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    struct Case {
        const char* what;
        QString first;
        QString second;
        bool same;
    };
    const Case cases[] = {
        {"one name", a, a, true},
        {"through a dot and a sub-folder", dir.path() + QStringLiteral("/sub/../a.txt"),
         dir.path() + QStringLiteral("/./a.txt"), true},
        {"through a link", link, a, true},
        {"two files", a, b, false},
        {"one missing", a, dir.filePath(QStringLiteral("missing.txt")), false},
        {"both missing, relative and absolute", QStringLiteral("zl-new.txt"),
         QDir::current().absoluteFilePath(QStringLiteral("zl-new.txt")), true},
        {"both missing, two paths", dir.filePath(QStringLiteral("new.txt")),
         dir.filePath(QStringLiteral("old.txt")), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zlSameFile(c.first, c.second), c.same) << c.what;
        EXPECT_EQ(zlSameFile(c.second, c.first), c.same) << c.what << " (swapped)";
    }
}

namespace
{

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The whole-file writer replaces a file only when every byte is on disk: a file-size limit that
// cuts the write at its start or part-way, a link to a device (refused: a device such as /dev/null
// would take every byte and keep none), a missing folder and an empty name each leave the old file,
// no temporary file and the reason; a good write keeps the file's permissions and a link as a link.
TEST(FileBytes, WholeFileIsReplacedOnlyWhenAllOfItIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("table.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    const QString fullLink = dir.filePath(QStringLiteral("full.txt"));
    const QByteArray old = "old content\r\n";
    const QByteArray text(10000, 'n');
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), fullLink));

    struct Case {
        const char* what;
        QString name;
        long limit; // file-size limit in bytes, or -1 for none
        int error;  // the expected errno, 0 when the write succeeds, -1 for a refusal
    };
    const Case cases[] = {
        {"limit 0", target, 0, EFBIG},
        {"limit 1", target, 1, EFBIG},
        {"limit part-way", target, 4096, EFBIG},
        {"through a link, part-way", link, 4096, EFBIG},
        {"link to a full device", fullLink, -1, -1},
        {"missing folder", dir.filePath(QStringLiteral("no/table.txt")), -1, ENOENT},
        {"a folder", dir.path(), -1, EISDIR},
        {"whole", target, -1, 0},
        {"whole through a link", link, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlWriteFileBytes(target, old);
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup));
        QString reason = QStringLiteral("unchanged");
        bool written = false;
        {
            std::unique_ptr<zlFileSizeLimit> limit;
            if (c.limit >= 0)
                limit = std::make_unique<zlFileSizeLimit>(static_cast<rlim_t>(c.limit));
            written = zlWriteWholeFile(zlOutsidePath(c.name), text, &reason);
        }
        EXPECT_EQ(written, c.error == 0);
        EXPECT_EQ(zlReadFileBytes(target), c.error == 0 ? text : old);
        EXPECT_EQ(reason, c.error == 0  ? QStringLiteral("unchanged")
                          : c.error < 0 ? QStringLiteral("it is a device, not a regular file")
                                        : systemText(c.error));
        EXPECT_EQ(entries(dir.path()), QStringList({"full.txt", "link.txt", "table.txt"}));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // The user's bits (the owner's repeated for the caller) without the owner's.
        EXPECT_EQ(QFile::permissions(target) & 0x0FFF,
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    }
    QString reason;
    EXPECT_FALSE(zlWriteWholeFile(zlOutsidePath(QString()), text, &reason));
    EXPECT_EQ(reason, QStringLiteral("no file name given"));
}

// Through the writer's device (seeks and a resize that leave a hole, as the matrix files do) the
// file is replaced only when all of it is there; either durability gives the same bytes, and only
// the synced one waits for the disk (the file and its folder). A set of files closed first is
// renamed only on commit.
TEST(FileBytes, DeviceWritesAndDurability)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("matrix.bin"));
    const QByteArray old = "old matrix";
    // 8 bytes at 0, 8 at 8192, then zeros up to 12288 bytes.
    QByteArray expected(12288, '\0');
    expected.replace(0, 8, "headerAB");
    expected.replace(8192, 8, "valuesCD");
    const auto write = [&target](zlWriteDurability durability) {
        zlWholeFileWriter writer(zlOutsidePath(target), durability);
        QFileDevice* file = writer.device();
        return file && file->write("headerAB") == 8 && file->seek(8192) && file->write("valuesCD") == 8 &&
               file->resize(12288) && writer.commit();
    };
    const struct {
        const char* what;
        long limit;
        zlWriteDurability durability;
        int syncs;
    } cases[] = {
        {"cut at the header", 4, zlWRITE_SYNCED, 0},
        {"cut at the hole", 8192, zlWRITE_UNSYNCED, 0},
        {"synced", -1, zlWRITE_SYNCED, 2},
        {"not synced", -1, zlWRITE_UNSYNCED, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zlWriteFileBytes(target, old);
        const long before = zlSyncCount();
        bool written = false;
        {
            std::unique_ptr<zlFileSizeLimit> limit;
            if (c.limit >= 0)
                limit = std::make_unique<zlFileSizeLimit>(static_cast<rlim_t>(c.limit));
            written = write(c.durability);
        }
        EXPECT_EQ(written, c.limit < 0);
        EXPECT_EQ(zlReadFileBytes(target), c.limit < 0 ? expected : old);
        EXPECT_EQ(entries(dir.path()), QStringList({"matrix.bin"}));
        EXPECT_EQ(zlSyncCount() - before, c.syncs);
    }

    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    zlWriteFileBytes(a, "old a");
    {
        zlWholeFileWriter first{zlOutsidePath(a)};
        zlWholeFileWriter second{zlOutsidePath(b)};
        ASSERT_TRUE(first.write("new a") && first.close());
        ASSERT_TRUE(second.write("new b") && second.close());
        EXPECT_EQ(zlReadFileBytes(a), "old a");
        EXPECT_FALSE(QFileInfo::exists(b));
        EXPECT_TRUE(first.commit());
        // The second is never committed: no file, no temporary.
    }
    EXPECT_EQ(zlReadFileBytes(a), "new a");
    EXPECT_EQ(entries(dir.path()), QStringList({"a.txt", "matrix.bin"}));
}

// An append that does not fit is taken back: the file keeps its old bytes.
TEST(FileBytes, FailedAppendLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("trace.txt"));
    const QByteArray old(3000, 'o');
    zlWriteFileBytes(file, old);
    QString reason;
    {
        zlFileSizeLimit limit(4096);
        EXPECT_FALSE(zlAppendToFile(zlOutsidePath(file), QByteArray(5000, 'a'), &reason));
    }
    EXPECT_EQ(reason, systemText(EFBIG));
    EXPECT_EQ(zlReadFileBytes(file), old);
    EXPECT_TRUE(zlAppendToFile(zlOutsidePath(file), "line\r\n", &reason));
    EXPECT_EQ(zlReadFileBytes(file), old + "line\r\n");
}

// An append to a file that was not there, failing as on a full disk, leaves no empty file behind:
// neither by its name nor as the program's own file of a project; a file that was there, empty or
// not, stays.
TEST(FileBytes, FailedAppendLeavesNoFileItMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(dir.path());
    ASSERT_TRUE(held);
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    zlWriteFileBytes(empty, "");
    const struct {
        const char* what;
        zlFileTarget file;
        const char* name;
        bool there;
    } rows[] = {
        {"by its name", zlOutsidePath(dir.filePath("new.txt")), "new.txt", false},
        {"a report of the project", held->file("report.txt"), "report.txt", false},
        {"the program's own file", zlOwnPath(dir.filePath("own.txt")), "own.txt", false},
        {"an empty file that was there", zlOutsidePath(empty), "empty.txt", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        zlSetWriteStepHook([](const char* step) {
            if (std::strcmp(step, "write") != 0)
                return true;
            errno = ENOSPC;
            return false;
        });
        QString reason;
        EXPECT_FALSE(zlAppendToFile(row.file, "header\r\n", &reason));
        zlSetWriteStepHook(nullptr);
        EXPECT_EQ(reason, systemText(ENOSPC));
        EXPECT_EQ(QFileInfo::exists(dir.filePath(row.name)), row.there);
    }
    EXPECT_EQ(zlReadFileBytes(empty), QByteArray());
}

// An append opens a regular file only and never waits: a pipe with no reader (a colleague's, at
// the name of a report) or with one, and a device, are refused at once with what they are.
TEST(FileBytes, AppendRefusesWhatIsNoRegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    QString reason;
    EXPECT_FALSE(zlAppendToFile(zlOutsidePath(pipe), "x", &reason));
    EXPECT_EQ(reason, QStringLiteral("it is a pipe, not a regular file"));
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(zlAppendToFile(zlOutsidePath(pipe), "x", &reason));
    EXPECT_EQ(reason, QStringLiteral("it is a pipe, not a regular file"));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a byte reached the pipe";
    ::close(reader);
    EXPECT_FALSE(zlAppendToFile(zlOutsidePath(QStringLiteral("/dev/full")), "x", &reason));
    EXPECT_EQ(reason, QStringLiteral("it is a device, not a regular file"));
}

// On a file system that is full, or that fills during the write, the old file stays whole.
TEST(FileBytes, FullDiskLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const int status = zlOnSmallDisk(folder, 64, [&folder]() {
        const QString target = folder + QStringLiteral("/table.txt");
        const QByteArray old = "old content\r\n";
        for (int round = 0; round < 2; ++round) {
            // Round 0: no byte fits; round 1: 8 KB fit of the 40 KB written.
            if (!zlWriteWholeFile(zlOutsidePath(target), old) ||
                !zlFillDisk(folder + QStringLiteral("/filler")))
                return 10;
            QFile filler(folder + QStringLiteral("/filler"));
            if (round == 1 && !filler.resize(filler.size() - 8192))
                return 11;
            QString reason;
            if (zlWriteWholeFile(zlOutsidePath(target), QByteArray(40000, 'n'), &reason))
                return 20 + round;
            if (reason != systemText(ENOSPC))
                return 30 + round;
            if (zlReadFileBytes(target) != old)
                return 40 + round;
            if (entries(folder) != QStringList({"filler", "table.txt"}))
                return 50 + round;
            QFile::remove(folder + QStringLiteral("/filler"));
        }
        return 0;
    });
    if (status == zlNoSmallDisk)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0);
}

// A run's collector names each file that failed once, with the reason, also through the text
// writer; an inner collector sees only its own part of the run.
TEST(FileBytes, FailedWritesAreCollectedPerFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no/table.txt"));
    const QString good = dir.filePath(QStringLiteral("good.txt"));
    zlWriteFailures run;
    EXPECT_EQ(run.appendedTo(QStringLiteral("Done")), QStringLiteral("Done"));
    EXPECT_FALSE(zlWriteTextFile(QStringLiteral("a"), zlOutsidePath(missing), true));
    EXPECT_TRUE(zlWriteTextFile(QStringLiteral("b"), zlOutsidePath(good), false));
    {
        zlWriteFailures inner;
        EXPECT_FALSE(zlWriteTextFile(QStringLiteral("c"), zlOutsidePath(missing), false));
        EXPECT_FALSE(zlAppendToFile(zlOutsidePath(QStringLiteral("/dev/full")), "d"));
        EXPECT_EQ(inner.lines(), QStringList({"\"" + missing + "\": " + systemText(ENOENT),
                                              "\"/dev/full\": it is a device, not a regular file"}));
    }
    EXPECT_EQ(zlLastWriteFailure(), "\"/dev/full\": it is a device, not a regular file");
    EXPECT_EQ(run.appendedTo(QStringLiteral("Done")),
              "Done\n\nThese files could not be written:\n\"" + missing + "\": " + systemText(ENOENT) +
                  "\n\"/dev/full\": it is a device, not a regular file");
}

namespace
{

// What a file is to its user: where it is, who owns it and who may use it.
struct FileAttributes {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t bits = 0;
};

FileAttributes attributesOf(const QString& fileName)
{
    struct stat s = {};
    if (::stat(QFile::encodeName(fileName).constData(), &s) != 0)
        return {};
    return {s.st_ino, s.st_uid, s.st_gid, s.st_mode & 07777};
}

bool isLink(const QString& fileName)
{
    struct stat s = {};
    return ::lstat(QFile::encodeName(fileName).constData(), &s) == 0 && S_ISLNK(s.st_mode);
}

} // namespace

// A file written whole again is the file its user had: a name as long as the system allows is
// written, a file keeps its permission bits and group, and its owner where the saver may give
// it (another owner's file of the shared group becomes the saver's, still the group's to write),
// a writable file in a folder the user may not write is rewritten in place, a chain of links stays as it is
// with the file at its end replaced, and a file of two names is rewritten in place under both. The rows of a
// user who is not root run in a child that takes the ids of no account.
// While it lives, the program's state folder lies in a folder that all may write, and the saver's
// in "saver" there, as the home folder of each would hold it: bytes that cannot wait beside their
// file wait there.
class StateFolderForAll
{
  public:
    explicit StateFolderForAll(const QString& folder) : m_previous(qgetenv("XDG_DATA_HOME"))
    {
        QDir().mkpath(folder + QStringLiteral("/saver"));
        zlSetAttributes(folder, -1, -1, 0777);
        zlSetAttributes(folder + QStringLiteral("/saver"), -1, -1, 0777);
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }
    ~StateFolderForAll() { qputenv("XDG_DATA_HOME", m_previous); }
    StateFolderForAll(const StateFolderForAll&) = delete;
    StateFolderForAll& operator=(const StateFolderForAll&) = delete;

  private:
    QByteArray m_previous;
};

TEST(FileBytes, RewrittenFileKeepsItsNameOwnersAndLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const StateFolderForAll state(dir.filePath(QStringLiteral("data")));
    const uid_t self = static_cast<uid_t>(-1);
    const gid_t own = static_cast<gid_t>(-1);
    struct Row {
        const char* what;
        QByteArray name; // the name written, in the row's folder
        QByteArray file; // the file it reaches, in the row's folder
        bool bySaver;    // written by the saver, a member of the shared group; else by the test
        uid_t owner;
        gid_t group;
        mode_t bits;
        uid_t folderOwner;
        gid_t folderGroup;
        mode_t folderBits;
        bool inPlace;                              // the file itself is rewritten, not replaced by a new one
        bool secondName;                           // the file has a second name, "second.txt", beside it
        uid_t ownerAfter = static_cast<uid_t>(-1); // the file's owner after the write; else kept
    };
    const QByteArray longest(255, 'n');
    const Row rows[] = {
        {"a name of 255 bytes", longest, longest, false, self, own, 0640, self, own, 0755, false, false},
        {"another owner's file of the shared group", "table.txt", "table.txt", true, zlTEST_OWNER,
         zlTEST_SHARED_GROUP, 0664, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0775, false, false, zlTEST_SAVER},
        {"the saver's own file of the shared group", "table.txt", "table.txt", true, zlTEST_SAVER,
         zlTEST_SHARED_GROUP, 0640, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0775, false, false},
        {"a writable file in a folder the saver may not write", "table.txt", "table.txt", true, zlTEST_OWNER,
         zlTEST_OWNER, 0666, zlTEST_OWNER, zlTEST_OWNER, 0755, true, false},
        {"a chain of links", "link", "real/table.txt", false, self, own, 0604, self, own, 0755, false, false},
        {"a file of two names", "table.txt", "table.txt", false, self, own, 0644, self, own, 0755, true,
         true},
    };
    const QByteArray text = "new content\r\n";
    QStringList skipped;
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = dir.filePath(QStringLiteral("row%1").arg(number++));
        const QString name = folder + '/' + QFile::decodeName(row.name);
        const QString file = folder + '/' + QFile::decodeName(row.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        zlWriteFileBytes(file, "old content\r\n");
        if (name != file) {
            ASSERT_TRUE(QFile::link(QStringLiteral("hop"), name));
            ASSERT_TRUE(QFile::link(QFile::decodeName(row.file), folder + "/hop"));
        }
        const QString second = folder + QStringLiteral("/second.txt");
        if (row.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
        }
        if (!zlSetAttributes(file, row.owner, row.group, row.bits) ||
            !zlSetAttributes(folder, row.folderOwner, row.folderGroup, row.folderBits)) {
            skipped << QString::fromLatin1(row.what);
            continue;
        }
        const FileAttributes before = attributesOf(file);
        const QStringList entriesBefore = entries(folder) + entries(QFileInfo(file).path());

        auto write = [&name, &text]() {
            QString reason;
            const bool written = zlWriteWholeFile(zlOutsidePath(name), text, &reason);
            if (!written)
                fprintf(stderr, "%s\n", qPrintable(reason));
            return written ? 0 : 1;
        };
        // The saver has a state folder of his own, as his home folder would hold it.
        const int status = row.bySaver ? zlAsSaver([&]() {
            qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data/saver"))));
            return write();
        })
                                       : write();
        if (status == zlNoOtherUser) {
            skipped << QString::fromLatin1(row.what);
            continue;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(zlReadFileBytes(file), text);
        const FileAttributes after = attributesOf(file);
        EXPECT_EQ(after.owner, row.ownerAfter == static_cast<uid_t>(-1) ? before.owner : row.ownerAfter);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.bits, before.bits);
        EXPECT_EQ(after.inode == before.inode, row.inPlace);
        EXPECT_EQ(isLink(name), name != file);
        const QString hop = folder + QStringLiteral("/hop");
        EXPECT_EQ(isLink(hop), name != file);
        EXPECT_EQ(entries(folder) + entries(QFileInfo(file).path()), entriesBefore);
        if (row.secondName) {
            EXPECT_EQ(zlReadFileBytes(second), text);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root): "
                     << qPrintable(skipped.join(QStringLiteral("; ")));
}

// A file rewritten in place (here another user's, in a folder the saver may not write) on a disk
// that cannot hold its new bytes: the one case where the older file is not kept whole, and the
// failure is reported with its reason.
TEST(FileBytes, FailedRewriteInPlaceIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const StateFolderForAll state(dir.filePath(QStringLiteral("data")));
    const QString folder = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const int status = zlOnSmallDisk(folder, 64, [&folder]() {
        const QString locked = folder + QStringLiteral("/locked");
        const QString target = locked + QStringLiteral("/table.txt");
        if (!QDir().mkpath(locked))
            return 10;
        zlWriteFileBytes(target, "old content\r\n");
        if (!zlSetAttributes(target, zlTEST_OWNER, zlTEST_OWNER, 0666) ||
            !zlSetAttributes(locked, zlTEST_OWNER, zlTEST_OWNER, 0755) ||
            !zlFillDisk(folder + QStringLiteral("/filler")))
            return 11;
        return zlAsSaver([&target]() {
            QString reason;
            if (zlWriteWholeFile(zlOutsidePath(target), QByteArray(40000, 'n'), &reason))
                return 20;
            fprintf(stderr, "%s\n", qPrintable(reason));
            // The older bytes are put back, and the reason says so.
            if (zlReadFileBytes(target) != "old content\r\n")
                return 22;
            return reason ==
                           systemText(ENOSPC) + "; the file keeps its older bytes, the new ones were not kept"
                       ? 0
                       : 21;
        });
    });
    if (status == zlNoSmallDisk)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    if (status == zlNoOtherUser)
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    EXPECT_EQ(status, 0);
}

// The words of a failed write: the file's name and the reason in the system's words, for a
// folder the user may not write and a full disk, and the copy that gives them.
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/write_failure_text.h"
#include "other_user.h"
#include "qt_print.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The copy of the source to the target: 0 when it fails with the reason and the box text
// expected, and leaves no file in the target's folder.
int failedCopy(const QString& source, const QString& target, const QString& reason)
{
    QString why;
    if (zlCopyFile(zlOutsidePath(source), zlOutsidePath(target), &why))
        return 1;
    if (why != reason) {
        std::fprintf(stderr, "reason: %s\n", qPrintable(why));
        return 2;
    }
    const QString text = zlCannotWriteText(target, QStringLiteral("copy.dat"));
    if (text != QStringLiteral("Cannot write \"copy.dat\": ") + reason) {
        std::fprintf(stderr, "text: %s\n", qPrintable(text));
        return 3;
    }
    return QFile::exists(target) ? 4 : 0;
}

} // namespace

TEST(WriteFailureText, CopyKeepsBytesAndPermissions)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("model.bdf");
    QByteArray bytes;
    for (int k = 0; k < 300000; ++k) // more than one piece of the copy
        bytes += static_cast<char>(k * 7 % 251);
    zlWriteFileBytes(source, bytes);
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup));
    ASSERT_TRUE(zlCopyFile(zlOutsidePath(source), zlOutsidePath(dir.filePath("copy.bdf"))));
    EXPECT_EQ(zlReadFileBytes(dir.filePath("copy.bdf")), bytes);
    const QFile::Permissions bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(dir.filePath("copy.bdf")) & bits, QFile::ReadOwner | QFile::ReadGroup);

    QString why;
    EXPECT_FALSE(zlCopyFile(zlOutsidePath(dir.filePath("missing.bdf")),
                            zlOutsidePath(dir.filePath("other.bdf")), &why));
    EXPECT_EQ(why, "\"" + dir.filePath("missing.bdf") + "\" cannot be read: " + systemText(ENOENT));
    EXPECT_FALSE(QFile::exists(dir.filePath("other.bdf")));
}

// A folder the user may not write: the reason, not the toolkit's words.
TEST(WriteFailureText, FolderWithoutWritePermission)
{
    QTemporaryDir dir;
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const QString source = dir.filePath("model.bdf");
    zlWriteFileBytes(source, "GRID\r\n");
    ASSERT_TRUE(zlSetAttributes(source, -1, -1, 0644));
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(zlSetAttributes(locked, zlTEST_OWNER, zlTEST_OWNER, 0755));
    const QString target = locked + "/copy.dat";
    const int status = zlAsSaver([&] { return failedCopy(source, target, systemText(EACCES)); });
    if (status == zlNoOtherUser)
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    EXPECT_EQ(status, 0);
}

// A full disk, and a disk that fills during the copy.
TEST(WriteFailureText, FullDisk)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("model.bdf");
    zlWriteFileBytes(source, QByteArray(40000, 'g'));
    const QString folder = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(folder));
    const int status = zlOnSmallDisk(folder, 64, [&] {
        if (!zlFillDisk(folder + "/filler"))
            return 10;
        if (const int failed = failedCopy(source, folder + "/copy.dat", systemText(ENOSPC)))
            return 10 + failed;
        QFile filler(folder + "/filler");
        if (!filler.resize(filler.size() - 8192))
            return 20;
        if (const int failed = failedCopy(source, folder + "/copy.dat", systemText(ENOSPC)))
            return 20 + failed;
        return 0;
    });
    if (status == zlNoSmallDisk)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0);
}

// The reason is that of the file named: a later failure of another file does not lend its own.
TEST(WriteFailureText, ReasonOfTheFileNamedOnly)
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(zlWriteWholeFile(zlOutsidePath(blocked), "x"));
    EXPECT_EQ(zlCannotWriteText(blocked, "blocked"), "Cannot write \"blocked\": " + systemText(EISDIR));
    EXPECT_FALSE(zlWriteWholeFile(zlOutsidePath(dir.filePath("no/such/file")), "x"));
    EXPECT_EQ(zlCannotWriteText(blocked, "blocked"), "Cannot write \"blocked\"");
    EXPECT_EQ(zlWriteFailureReason(QString()), QString());
}

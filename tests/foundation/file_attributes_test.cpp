// The whole-file writer and extended attributes: a replaced file keeps them (its access control
// list among them), and a file whose attributes a new file cannot take is rewritten in place.
#include "extended_attributes.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "other_user.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct FileState {
    ino_t inode = 0;
    mode_t bits = 0;
};

FileState stateOf(const QString& fileName)
{
    struct stat s = {};
    if (::stat(QFile::encodeName(fileName).constData(), &s) != 0)
        return {};
    return {s.st_ino, s.st_mode & 07777};
}

} // namespace

// Each file holds one attribute, or none, and is written whole: the replacement keeps the
// attribute's bytes, an access list keeps the bits its mask gives (group read and write, 0664)
// and the further user it names may still write the file. Where the file system refuses to give
// a new file the attribute, the file is rewritten in place and keeps it so; a file without any
// is replaced all the same.
TEST(FileAttributes, ReplacementKeepsTheExtendedAttributes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = zlExtendedAttributesMissing(dir.path());
    if (!missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    struct Row {
        const char* what;
        const char* name; // the attribute; null: none
        QByteArray value;
        mode_t bitsAfter;
        bool refused = false; // the file system refuses to give attributes
    };
    const Row rows[] = {
        {"a user attribute", "user.study", "plate study 7", 0644},
        {"an access list giving a second user write access", "system.posix_acl_access",
         zlAccessListWithUser(06, 04, 04, zlTEST_SAVER), 0664},
        {"no attribute", nullptr, QByteArray(), 0644},
        {"a user attribute the file system refuses to give", "user.study", "plate study 7", 0644, true},
        {"an access list the file system refuses to give", "system.posix_acl_access",
         zlAccessListWithUser(06, 04, 04, zlTEST_SAVER), 0664, true},
        {"no attribute, where the file system refuses them", nullptr, QByteArray(), 0644, true},
    };
    const QByteArray text = "new content\r\n";
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString file = dir.filePath(QStringLiteral("table%1.txt").arg(number++));
        zlWriteFileBytes(file, "old content\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
        if (row.name) {
            ASSERT_TRUE(zlSetFileAttribute(file, row.name, row.value));
        }
        // The bytes as the system keeps them.
        const QByteArray kept = row.name ? zlFileAttribute(file, row.name) : QByteArray();
        const FileState before = stateOf(file);

        QString reason;
        bool written = false;
        {
            const zlRefusedAttributes refused(row.refused);
            written = zlWriteWholeFile(zlOutsidePath(file), text, &reason);
        }
        ASSERT_TRUE(written) << qPrintable(reason);
        EXPECT_EQ(zlReadFileBytes(file), text);
        const FileState after = stateOf(file);
        // Rewritten in place only where an attribute could not be given.
        EXPECT_EQ(after.inode == before.inode, row.refused && row.name != nullptr);
        EXPECT_EQ(after.bits, row.bitsAfter);
        if (row.name) {
            EXPECT_EQ(zlFileAttribute(file, row.name), kept);
        }
        if (row.bitsAfter == 0664) {
            const QByteArray name = QFile::encodeName(file);
            const int status = zlAsSaver([&name]() { return ::access(name.constData(), W_OK) == 0 ? 0 : 1; });
            EXPECT_TRUE(status == 0 || status == zlNoOtherUser) << "the further user may not write the file";
        }
    }
}

// Whole-file byte helpers: one file by name, link or absolute path.
#include "foundation/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Names that reach one file by another spelling or through a link count as the same file;
// names of files not there yet compare as absolute paths.
TEST(FileBytes, SameFileByNameLinkOrAbsolutePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(zlWriteWholeFile(a, "a"));
    ASSERT_TRUE(zlWriteWholeFile(b, "b"));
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

// A single file rewritten in place (one of several names, a writable file in a folder its writer
// may not write, another member's file in a shared sticky folder), stopped at every step of its
// write: by a full disk, it keeps its older bytes or its new ones and says where they are; after
// a kill or a failure, the next start of the program finds it with its older or its new bytes, and
// leaves no file of the writer.
#include "child_process.h"
#include "foundation/file_bytes.h"
#include "foundation/journal_recovery.h"
#include "foundation/outside_path.h"
#include "other_user.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kKilled = 77;

enum zlRewriteRoad { SEVERAL_NAMES, FOLDER_NOT_WRITABLE, STICKY_FOLDER };

struct zlRewriteRow {
    const char* what;
    const char* name;
    zlRewriteRoad road;
    bool kill;
};

void PrintTo(const zlRewriteRow& row, std::ostream* out)
{
    *out << row.what;
}

const zlRewriteRow kRewriteRows[] = {
    {"several names, killed", "SeveralNamesKilled", SEVERAL_NAMES, true},
    {"several names, full disk", "SeveralNamesFullDisk", SEVERAL_NAMES, false},
    {"a folder the writer may not write, killed", "FolderNotWritableKilled", FOLDER_NOT_WRITABLE, true},
    {"a folder the writer may not write, full disk", "FolderNotWritableFullDisk", FOLDER_NOT_WRITABLE, false},
    {"a shared sticky folder, killed", "StickyFolderKilled", STICKY_FOLDER, true},
    {"a shared sticky folder, full disk", "StickyFolderFullDisk", STICKY_FOLDER, false},
};

// Every file under the folder, hidden ones too, but the table itself and its second name.
QStringList leftFiles(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QStringLiteral("/table.dat")) && !path.endsWith(QStringLiteral("/other.dat")) &&
            !path.contains(QStringLiteral("/rows/")))
            found << QDir(folder).relativeFilePath(path);
    }
    return found;
}

class InPlaceRewrite : public ::testing::TestWithParam<zlRewriteRow>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
        previousData = qgetenv("XDG_DATA_HOME");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
        ASSERT_TRUE(zlSetAttributes(dir.filePath("data"), -1, -1, 0777));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousData); }

    QTemporaryDir dir;
    QByteArray previousData;
};

} // namespace

TEST_P(InPlaceRewrite, KeepsTheOlderOrTheNewBytesWhereverItStops)
{
    const zlRewriteRow& row = GetParam();
    // Larger than a block of the rewrite, so that it stops between blocks too.
    const QByteArray older(1500000, 'o');
    const QByteArray newer = QByteArray(2500000, 'n') + "end";
    const QString folder = dir.filePath("shared");
    const QString table = folder + "/table.dat";
    QDir().mkpath(dir.filePath("rows"));
    zlSetAttributes(dir.filePath("rows"), -1, -1, 0777);
    auto reset = [&]() {
        QDir(folder).removeRecursively();
        QDir(dir.filePath("data")).removeRecursively();
        QDir().mkpath(dir.filePath("data"));
        zlSetAttributes(dir.filePath("data"), -1, -1, 0777);
        QDir().mkpath(folder);
        zlWriteFileBytes(table, older);
        if (row.road == SEVERAL_NAMES) {
            // In a folder only the writer may write: in one others may write, a file of several
            // names is replaced, never written in place.
            ::link(QFile::encodeName(table).constData(),
                   QFile::encodeName(folder + "/other.dat").constData());
            zlSetAttributes(folder, zlTEST_SAVER, zlTEST_SAVER_GROUP, 0755);
            zlSetAttributes(table, zlTEST_SAVER, zlTEST_SAVER_GROUP, 0644);
        } else if (row.road == FOLDER_NOT_WRITABLE) {
            zlSetAttributes(table, zlTEST_OWNER, zlTEST_OWNER, 0666);
            zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER, 0755);
        } else {
            zlSetAttributes(table, zlTEST_OWNER, zlTEST_SHARED_GROUP, 0664);
            zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER, 01777);
        }
    };
    // The write of the new bytes as the saver, stopped at the step numbered stopAt (none when 0).
    auto write = [&](int stopAt) {
        return zlAsSaver([&]() {
            int steps = 0;
            zlSetWriteStepHook([&](const char*) {
                if (++steps != stopAt)
                    return true;
                if (row.kill)
                    ::_exit(kKilled);
                errno = ENOSPC;
                return false;
            });
            QString reason;
            const bool written = zlWriteWholeFile(zlOutsidePath(table), newer, &reason);
            zlSetWriteStepHook(nullptr);
            zlWriteFileBytes(dir.filePath("rows/count"), QByteArray::number(steps));
            zlWriteFileBytes(dir.filePath("rows/reason"), reason.toUtf8());
            return written ? 0 : 1;
        });
    };

    reset();
    const int first = write(0);
    if (first == zlNoOtherUser)
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
    ASSERT_EQ(first, 0) << qPrintable(QString::fromUtf8(zlReadFileBytes(dir.filePath("rows/reason"))));
    ASSERT_EQ(zlReadFileBytes(table), newer);
    const int steps = zlReadFileBytes(dir.filePath("rows/count")).toInt();
    ASSERT_GT(steps, 5);

    QStringList failures;
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        reset();
        const int status = write(stopAt);
        const QString where = QStringLiteral("step %1 of %2: ").arg(stopAt).arg(steps);
        const QString reason = QString::fromUtf8(zlReadFileBytes(dir.filePath("rows/reason")));
        if (row.kill && status != kKilled && status != 0)
            failures << where + QStringLiteral("the write ended with %1").arg(status);
        if (!row.kill && status == 1 && zlReadFileBytes(table) != older &&
            !reason.contains(QStringLiteral("wait in")))
            failures << where + QStringLiteral("a failed write lost the older bytes: ") + reason;
        // The next start of the program, as the same user.
        zlAsSaver([]() {
            zlRecoverInterruptedWrites();
            return 0;
        });
        const QByteArray now = zlReadFileBytes(table);
        if (now != older && now != newer)
            failures << where +
                            QStringLiteral("the file holds neither its older nor its new bytes (%1 bytes); ")
                                .arg(now.size()) +
                            reason;
        if (status == 0 && now != newer)
            failures << where + QStringLiteral("a write that succeeded left the older bytes");
        if (row.road == SEVERAL_NAMES && zlReadFileBytes(folder + "/other.dat") != now)
            failures << where + QStringLiteral("the second name no longer shares the file's bytes");
        const QStringList left = leftFiles(folder) + leftFiles(dir.filePath("data"));
        if (!left.isEmpty())
            failures << where + QStringLiteral("left ") + left.join(' ');
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " steps fail:\n" << qPrintable(failures.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Rows, InPlaceRewrite, ::testing::ValuesIn(kRewriteRows),
                         [](const ::testing::TestParamInfo<zlRewriteRow>& info) {
                             return std::string(info.param.name);
                         });

namespace
{

// What a user is told of a single file whose write was stopped once its journal was written.
struct zlFileWordsRow {
    const char* what;
    bool writeAgain; // a second write of the file before the next start; else the next start
    const char* said;
};

} // namespace

// A file written in place is told of as a file, not as a project: a second write before the next
// start says that the next start finishes the first, and the next start says that the file is as
// the stopped write left it.
TEST(InPlaceRewriteWords, AFileIsCalledAFile)
{
    const zlFileWordsRow rows[] = {
        {"a second write before the next start", true, "; start the program again to finish it"},
        {"the next start", false, ": the file is as that write left it"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0777));
    const QByteArray previousData = qgetenv("XDG_DATA_HOME");
    QStringList failures;
    int number = 0;
    for (const zlFileWordsRow& row : rows) {
        const QString rowFolder = dir.filePath(QStringLiteral("row%1").arg(number++));
        const QString folder = rowFolder + "/shared";
        const QString data = rowFolder + "/data";
        const QString table = folder + "/table.dat";
        QDir().mkpath(folder);
        QDir().mkpath(data);
        zlWriteFileBytes(table, "older bytes");
        ASSERT_TRUE(zlSetAttributes(rowFolder, -1, -1, 0777));
        ASSERT_TRUE(zlSetAttributes(data, -1, -1, 0777));
        ASSERT_TRUE(zlSetAttributes(table, zlTEST_OWNER, zlTEST_OWNER, 0666));
        ASSERT_TRUE(zlSetAttributes(folder, zlTEST_OWNER, zlTEST_OWNER, 0755));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        // Killed at the first step once the journal of the file is whole.
        const int killed = zlAsSaver([&]() {
            zlSetWriteStepHook([&](const char*) {
                QDirIterator it(data, {"journal"}, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext())
                    if (QFileInfo(it.next()).size() > 0)
                        ::_exit(kKilled);
                return true;
            });
            zlWriteWholeFile(zlOutsidePath(table), "the new bytes");
            return 0;
        });
        if (killed == zlNoOtherUser) {
            qputenv("XDG_DATA_HOME", previousData);
            GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root)";
        }
        ASSERT_EQ(killed, kKilled) << row.what;
        const QString said = rowFolder + "/said";
        zlAsSaver([&]() {
            QString text;
            if (row.writeAgain)
                zlWriteWholeFile(zlOutsidePath(table), "other new bytes", &text);
            else
                text = zlRecoverInterruptedWrites();
            zlWriteFileBytes(said, text.toUtf8());
            return 0;
        });
        const QString text = QString::fromUtf8(zlReadFileBytes(said));
        if (!text.contains(QString::fromLatin1(row.said)) || text.contains(QStringLiteral("project")))
            failures << QString::fromLatin1(row.what) + QStringLiteral(": ") + text;
    }
    qputenv("XDG_DATA_HOME", previousData);
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
}

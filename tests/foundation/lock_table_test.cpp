// The kernel's table of locks as the words of a wait read it: only the kind of lock the program
// takes, never a waiter's line, a lock matched to its file by the device the kernel names it with,
// which on btrfs is the file system's and not the one stat gives for a subvolume, and a holder
// whose open files cannot be looked into is not named.
#include "child_process.h"
#include "foundation/lock_table.h"
#include "foundation/project_folder.h"
#include "holder_words.h"
#include "other_user.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// /proc/locks of a machine with a btrfs file system whose super block is device 0:41 (0x29): a
// flock on inode 257 of a subvolume, a POSIX lock and an open file's lock on it too, a lease, a
// process that waits for the flock, and a flock on another file system's inode 257.
const char kLocks[] = "1: FLOCK  ADVISORY  WRITE 26300 00:29:257 0 EOF\n"
                      "1: -> FLOCK  ADVISORY  WRITE 26311 00:29:257 0 EOF\n"
                      "2: POSIX  ADVISORY  READ 26320 00:29:257 0 EOF\n"
                      "3: OFDLCK ADVISORY  READ -1 00:29:257 0 EOF\n"
                      "4: LEASE  ACTIVE    READ 26330 00:29:257 0 EOF\n"
                      "5: FLOCK  ADVISORY  READ 26340 fe:00:257 0 EOF\n"
                      "6: FLOCK  ADVISORY  READ 26350 00:29:256 0 EOF\n";

// /proc/self/mountinfo of the same machine: the btrfs mount (id 47) and the root file system.
const char kMounts[] = "28 1 254:0 / / rw,relatime - ext4 /dev/mapper/root rw\n"
                       "47 28 0:41 / /mnt/data rw,relatime - btrfs /dev/loop0 rw,subvolid=5,subvol=/\n";

} // namespace

TEST(LockTable, OnlyTheProgramsKindOfLockIsRead)
{
    const QVector<zlKernelLock> locks = zlParseKernelLocks(kLocks);
    ASSERT_EQ(locks.size(), 3);
    EXPECT_EQ(locks.at(0).pid, 26300);
    EXPECT_TRUE(locks.at(0).exclusive);
    EXPECT_EQ(locks.at(0).major, 0u);
    EXPECT_EQ(locks.at(0).minor, 41u);
    EXPECT_EQ(locks.at(0).inode, 257u);
    EXPECT_EQ(locks.at(1).pid, 26340);
    EXPECT_FALSE(locks.at(1).exclusive);
    EXPECT_EQ(locks.at(1).major, 254u);
    EXPECT_EQ(locks.at(1).minor, 0u);
    EXPECT_EQ(locks.at(2).inode, 256u);
}

TEST(LockTable, ALockIsMatchedByTheDeviceOfItsMount)
{
    quint32 major = 7;
    quint32 minor = 7;
    EXPECT_FALSE(zlMountDevice(kMounts, 99, major, minor));
    ASSERT_TRUE(zlMountDevice(kMounts, 47, major, minor));
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(minor, 41u);
    const QVector<zlKernelLock> locks = zlParseKernelLocks(kLocks);
    const struct {
        const char* what;
        dev_t statDevice; // as stat gives it
        ino_t inode;
        quint32 mountMajor, mountMinor;
        bool on[3]; // whether each lock read is on the file
    } rows[] = {
        // stat names the subvolume 0:43; the kernel's table names the file system 0:41.
        {"a folder in a btrfs subvolume", makedev(0, 43), 257, 0, 41, {true, false, false}},
        {"a folder at the top of the btrfs file system", makedev(0, 42), 256, 0, 41, {false, false, true}},
        {"a folder of another file system with the same inode",
         makedev(254, 0),
         257,
         254,
         0,
         {false, true, false}},
        {"the btrfs folder where the mount is not known", makedev(0, 43), 257, 0, 43, {false, false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        struct stat file = {};
        file.st_dev = row.statDevice;
        file.st_ino = row.inode;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(zlLockIsOn(locks.at(k), file, row.mountMajor, row.mountMinor), row.on[k]) << k;
    }
}

namespace
{

// Who holds the lock of the folder in a row, and whether the waiter (the saver) sees him named.
struct zlClosedHolderRow {
    const char* what;
    uid_t uid;     // the holder's user; root where the test is root
    bool dumpable; // the system lets the holder's own user look into his open files
    bool named;    // the words name him
};

// The words the saver's wait gives of the holder of an exclusive lock of folder, and the holder as
// the words name him.
struct zlSaid {
    int status = -1;
    QString words;
    QString holder;
};

zlSaid heldAndLookedAt(const QString& folder, const zlClosedHolderRow& row)
{
    zlSaid said;
    zlOtherHolder holder;
    // The saver's own process has his ids, his group among them.
    const gid_t gid = row.uid == zlTEST_SAVER ? zlTEST_SAVER_GROUP : row.uid;
    const bool held = holder.start(false, [&] {
        if (row.uid != ::geteuid() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(row.uid) != 0))
            return false;
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
               ::prctl(PR_SET_DUMPABLE, row.dumpable ? 1 : 0, 0, 0, 0) == 0;
    });
    int words[2];
    if (!held || ::pipe(words) != 0)
        return said;
    auto look = [&] {
        ::close(words[0]);
        const std::shared_ptr<zlProjectFolder> project = zlProjectFolder::open(folder);
        const QByteArray text =
            project ? zlFolderHolderWords(*project, true).toUtf8() : QByteArray("no folder");
        return ::write(words[1], text.constData(), size_t(text.size())) == text.size() ? 0 : 1;
    };
    said.status = zlAsSaver(look);
    ::close(words[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(words[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, int(n));
    ::close(words[0]);
    said.words = QString::fromUtf8(text);
    said.holder = zlTestHolder(holder.pid(), row.uid);
    holder.stop();
    return said;
}

} // namespace

// A holder is named only where the waiter may look into his open files and they hold the lock:
// root's process, another user's, and one of the waiter's own that the system keeps from being
// looked into are not named, whatever the kernel's table of locks gives; the waiter's own process is.
TEST(LockTable, AHolderIsNamedOnlyWhereHisOpenFilesShowTheLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rows need users the test can become";
    QTemporaryDir dir;
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const zlClosedHolderRow rows[] = {
        {"root's process", 0, true, false},
        {"root's process closed to being looked into", 0, false, false},
        {"another user's process", zlTEST_OWNER, true, false},
        {"the waiter's own process closed to being looked into", zlTEST_SAVER, false, false},
        {"the waiter's own process", zlTEST_SAVER, true, true},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = dir.filePath(QStringLiteral("project%1").arg(number++));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(zlSetAttributes(folder, -1, -1, 0755));
        const zlSaid said = heldAndLookedAt(folder, row);
        EXPECT_EQ(said.status, 0);
        const QString expected =
            row.named
                ? "the project folder is locked exclusively, as a save locks it, by " + said.holder
                : QStringLiteral("the project folder is locked exclusively, as a save locks it; a process "
                                 "the kernel does not name to you holds it");
        EXPECT_EQ(said.words.toStdString(), expected.toStdString());
    }
}

// The locked files of the writer, the journal and the log's claim: made new and locked, taken only
// when nobody holds them and they are still the file under their name, removed as leftovers then.
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Another holder: the flock locks of two opens of one file exclude each other, as those of two
// processes do. The descriptor, to be closed by the caller.
int holdLock(const QString& name, int how)
{
    // Read-only is enough, since flock asks for no write access. A fresh open is needed because a
    // duplicated descriptor would share its lock with the first and show no conflict.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // LOCK_NB makes a conflicting lock fail at once, where a blocking call would hang the test.
    // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a value
    // to give back.
    EXPECT_EQ(::flock(fd, how | LOCK_NB), 0);
    return fd;
}

// Whether another open of the file may lock it exclusively now.
bool lockableByAnother(const QString& name)
{
    // A file that cannot be opened also gives false, so a false result means "locked" only when
    // the caller knows the file is there.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    const bool lockable = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing drops the lock the probe may just have taken, so asking leaves the file as free as
    // it was.
    if (fd >= 0)
        ::close(fd);
    return lockable;
}

// The name that the folder hook puts another file in place of, once, when it is opened for writing.
QString g_exchanged;

void exchangeOnWrite(const char* act, const QString& name)
{
    if (name != g_exchanged || std::strcmp(act, "write") != 0)
        return;
    // Once the name is cleared, a later call for the same file returns at the test above, so the
    // swap happens a single time.
    g_exchanged.clear();
    // The new file is written beside the old one and renamed over it, so the name leads to a
    // different inode. Writing into the old file would keep its inode, and nothing would have
    // changed places.
    zlWriteFileBytes(name + ".next", "another file");
    ::rename(QFile::encodeName(name + ".next").constData(), QFile::encodeName(name).constData());
}

struct Prepared {
    // It must stay open while the case runs, because closing it gives up the lock; -1 means that
    // nobody else holds the file.
    int holder = -1; // a lock another holds, closed after the case
};

} // namespace

TEST(LockedFiles, MadeNewPrivateAndLocked)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    struct Case {
        const char* what;
        std::function<void(const QString&)> prepare;
        int error; // 0: made
    } cases[] = {
        {"nothing at the name", [](const QString&) {}, 0},
        {"a file at the name", [](const QString& name) { zlWriteFileBytes(name, "there"); }, EEXIST},
        {"a link to a missing file at the name",
         [&](const QString& name) {
             // The link dangles on purpose: a plain create would follow it and make the target,
             // which the loop checks for. A failed ASSERT here leaves the lambda only, not the
             // test.
             ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()),
                       0);
         },
         EEXIST},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case a name of its own (made0, made1, made2) in the one folder,
        // so no case meets the file of another.
        const QString name = dir.filePath("made" + QString::number(n++));
        c.prepare(name);
        // Cleared so that an EEXIST left by an earlier call cannot pass for the answer of this
        // one.
        errno = 0;
        const int fd = zlMakeLockedFile(nullptr, name, LOCK_SH | LOCK_NB);
        if (c.error != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
            EXPECT_FALSE(QFile::exists(target)) << "made through a link";
            continue;
        }
        ASSERT_GE(fd, 0);
        struct stat status = {};
        // lstat describes the name itself; stat would follow a link and report its target as a
        // regular file.
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_FALSE(lockableByAnother(name)) << "not locked";
        ::close(fd);
        EXPECT_TRUE(lockableByAnother(name)) << "the lock goes with the descriptor";
    }
}

TEST(LockedFiles, FoundFileTakenWhenFreeAndStillNamed)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<Prepared(const QString&)> prepare;
        // The lock asked for. The two results after it are separate: a file held by another is
        // still zlFOUND_READ, while the taking ends in zlTAKE_HELD.
        int how;
        zlTaken taken;
        zlFoundFile found;
    } cases[] = {
        {"nothing at the name", [](const QString&) { return Prepared(); }, LOCK_EX, zlTAKE_NONE,
         zlFOUND_MISSING},
        {"a folder",
         [](const QString& name) {
             QDir().mkpath(name);
             return Prepared();
         },
         LOCK_EX, zlTAKE_NONE, zlFOUND_NOT_A_FILE},
        {"a link to a file",
         [&](const QString& name) {
             // The relative link resolves in its own folder, so it leads to a real, free file: the
             // refusal is for being a link, not for a missing target.
             zlWriteFileBytes(dir.filePath("linked"), "linked");
             ::symlink("linked", QFile::encodeName(name).constData());
             return Prepared();
         },
         LOCK_EX, zlTAKE_NONE, zlFOUND_NOT_A_FILE},
        {"a file nobody holds",
         [](const QString& name) {
             zlWriteFileBytes(name, "free");
             return Prepared();
         },
         LOCK_EX, zlTAKEN, zlFOUND_READ},
        {"a file another holds shared, taken shared",
         [](const QString& name) {
             zlWriteFileBytes(name, "shared");
             return Prepared{holdLock(name, LOCK_SH)};
         },
         LOCK_SH, zlTAKEN, zlFOUND_READ},
        {"a file another holds shared, taken exclusively",
         [](const QString& name) {
             zlWriteFileBytes(name, "shared");
             return Prepared{holdLock(name, LOCK_SH)};
         },
         LOCK_EX, zlTAKE_HELD, zlFOUND_READ},
        {"a file put in another's place once it is open",
         [](const QString& name) {
             zlWriteFileBytes(name, "first");
             // The name is set before the hook is installed, and the swap then happens inside
             // zlTakeFoundFile. The lock would be on the first file while the name already leads
             // to the second, hence zlTAKE_CHANGED.
             g_exchanged = name;
             zlSetFolderActHook(exchangeOnWrite);
             return Prepared();
         },
         LOCK_EX, zlTAKE_CHANGED, zlFOUND_READ},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath("found" + QString::number(n++));
        const Prepared prepared = c.prepare(name);
        struct stat status = {};
        zlFoundFile found = zlFOUND_MISSING;
        zlTaken taken = zlTAKE_NONE;
        const int fd = zlTakeFoundFile(nullptr, name, c.how, status, found, taken);
        // Taken out after every case, so the hook set by the last one does not outlive it.
        zlSetFolderActHook(nullptr);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(fd >= 0, c.taken == zlTAKEN);
        if (fd >= 0) {
            // With a shared lock the probe would prove nothing: in that case the other holder's
            // shared lock already refuses an exclusive one.
            if (c.how == LOCK_EX) {
                EXPECT_FALSE(lockableByAnother(name)) << "taken without its lock";
            }
            ::close(fd);
        }
        // Released after the checks, since the outcome of a held case depends on this lock.
        if (prepared.holder >= 0)
            ::close(prepared.holder);
    }
}

TEST(LockedFiles, LeftoverRemovedOnlyWhenNobodyHoldsItAndTheCallerAgrees)
{
    QTemporaryDir dir;
    const QString linked = dir.filePath("linked");
    zlWriteFileBytes(linked, "the link's target");
    struct Case {
        const char* what;
        std::function<Prepared(const QString&)> prepare;
        // False stands for a caller that looks at the status and declines; the file must then stay
        // although nobody holds it.
        bool agrees; // the caller's answer on the file's status
        bool removed;
    } cases[] = {
        {"a leftover nobody holds",
         [](const QString& name) {
             zlWriteFileBytes(name, "left");
             return Prepared();
         },
         true, true},
        {"a file another holds",
         [](const QString& name) {
             zlWriteFileBytes(name, "held");
             return Prepared{holdLock(name, LOCK_SH)};
         },
         true, false},
        {"a leftover the caller does not take",
         [](const QString& name) {
             zlWriteFileBytes(name, "not mine");
             return Prepared();
         },
         false, false},
        {"a link to a file",
         [&](const QString& name) {
             ::symlink("linked", QFile::encodeName(name).constData());
             return Prepared();
         },
         true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath("leftover" + QString::number(n++));
        const Prepared prepared = c.prepare(name);
        const bool removed = zlRemoveLeftover(nullptr, name, [&](const struct stat& status) {
            EXPECT_TRUE(S_ISREG(status.st_mode));
            // Asked before any lock is taken: what the caller may not take is never locked.
            if (prepared.holder < 0) {
                EXPECT_TRUE(lockableByAnother(name)) << "locked before the caller agreed";
            }
            return c.agrees;
        });
        EXPECT_EQ(removed, c.removed);
        struct stat status = {};
        // lstat succeeds for a link as well, so the link case shows that the link itself still
        // stands.
        EXPECT_EQ(::lstat(QFile::encodeName(name).constData(), &status) == 0, !c.removed);
        if (prepared.holder >= 0)
            ::close(prepared.holder);
    }
    // The link's target must keep its bytes too, which a removal or a write through the link would
    // have cost it.
    EXPECT_EQ(zlReadFileBytes(linked), QByteArray("the link's target"));
}

// Locks where flock is carried by byte-range locks, as on a network file system: an exclusive lock
// needs a descriptor open for writing. A stopped save is still found stopped and finished, its
// leftovers still swept, and a save under way is still seen under way.
#include "child_process.h"
#include "foundation/journal_recovery.h"
#include "foundation/project_folder.h"
#include "foundation/writer_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// flock as a network file system carries it: an exclusive lock through a descriptor open for
// reading only is refused.
int byteRangeFlock(int fd, int operation)
{
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if ((operation & LOCK_EX) && access == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

QByteArray identityOf(const QString& name)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(name).constData(), &st);
    return QByteArray::number(qint64(st.st_dev)) + '\t' + QByteArray::number(qint64(st.st_ino)) + '\t' +
           QByteArray::number(qint64(st.st_size)) + '\t' +
           QCryptographicHash::hash(zlReadFileBytes(name), QCryptographicHash::Sha256).toHex();
}

// The journal of a save stopped after its one file, the project file, was put in place; its older
// bytes kept as a second file.
QByteArray stoppedJournal(const QString& folder, const QString& project)
{
    struct stat st = {};
    ::stat(QFile::encodeName(folder).constData(), &st);
    const QByteArray older = identityOf(folder + "/.zl99999-2.tmp");
    const QByteArray newer = identityOf(folder + '/' + project);
    const QByteArray text = "zelt save journal 2\nproject\t" + project.toLatin1() + "\nfolder\t" +
                            QByteArray::number(qint64(st.st_dev)) + '\t' +
                            QByteArray::number(qint64(st.st_ino)) + "\nentry\trename\t" + project.toLatin1() +
                            "\tfolder\t.zl99999-1.tmp\tfolder\t.zl99999-2.tmp\t" + older + '\t' + newer +
                            '\n';
    return text + "end\t" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
}

class NetworkLocks : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        folder = dir.filePath("share");
        QDir().mkpath(folder);
        project = folder + "/p.zlt";
        zlWriteFileBytes(folder + "/.zl99999-2.tmp", "the older project");
        zlWriteFileBytes(project, "the new project");
        zlWriteFileBytes(journal(), stoppedJournal(folder, "p.zlt"));
        zlSetLockCall(byteRangeFlock);
    }
    void TearDown() override
    {
        zlSetLockCall(nullptr);
        qputenv("XDG_DATA_HOME", previousData);
    }
    QString journal() const { return folder + "/.p.zlt.zljournal"; }

    QTemporaryDir dir;
    QByteArray previousData;
    QString folder;
    QString project;
};

} // namespace

TEST_F(NetworkLocks, AStoppedSaveIsFinishedAndItsLeftoversSwept)
{
    zlWriteFileBytes(folder + "/.zl99999-5.tmp", "a leftover nobody holds");
    QString reason;
    QString notice;
    EXPECT_TRUE(zlRecoverInterruptedSave(nullptr, project, &reason, &notice)) << qPrintable(reason);
    EXPECT_TRUE(notice.contains("Completed")) << qPrintable(notice);
    EXPECT_EQ(zlReadFileBytes(project), QByteArray("the new project"));
    EXPECT_FALSE(QFile::exists(journal()));
    EXPECT_FALSE(QFile::exists(folder + "/.zl99999-2.tmp"));
    EXPECT_FALSE(QFile::exists(folder + "/.zl99999-5.tmp")) << "an unheld leftover was taken for a held one";
}

TEST_F(NetworkLocks, ASaveThatHoldsItsJournalIsUnderWay)
{
    // Another process holds the journal as a save does: open for writing, locked.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(QFile::encodeName(journal()).constData(), O_RDWR);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        const char c = locked ? '1' : '0';
        if (::write(ready[1], &c, 1) != 1 || !locked)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    QString reason;
    const bool recovered = zlRecoverInterruptedSave(nullptr, project, &reason);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(recovered);
    // Named as the kernel names it: the process and how it holds the journal; nothing says more.
    const struct passwd* self = ::getpwuid(::geteuid());
    const QString user =
        self ? QString::fromLocal8Bit(self->pw_name) : "user " + QString::number(::geteuid());
    EXPECT_TRUE(reason.startsWith("\"" + journal() + "\", a file of " + user +
                                  " at the name of the journal of \"" + project +
                                  "\", is locked exclusively, as a save locks its journal, by process " +
                                  QString::number(holder) + " (\""))
        << qPrintable(reason);
    EXPECT_EQ(zlReadFileBytes(project), QByteArray("the new project"));
    EXPECT_TRUE(QFile::exists(journal()));
}

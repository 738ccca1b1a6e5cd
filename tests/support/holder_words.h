// Another process that holds a lock for a test (a colleague's, where the test runs as root), and
// how the words of a wait name a process that holds a lock, worked out apart from the program: the
// test program's own file name (the kernel keeps its first 15 bytes as the process's name) and the
// user's account name.
#pragma once

#include "other_user.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <functional>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The name of the user of that id as the words give it: his account's name, else "user N".
inline QString zlTestUserName(uid_t uid)
{
    const struct passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("user %1").arg(uid);
}

// "process N ("<program>") of <user>"; the program is this test program unless another is named.
inline QString zlTestHolder(qint64 pid, uid_t uid, const QString& program = QString())
{
    const QString name =
        program.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15) : program;
    return QStringLiteral("process %1 (\"%2\") of %3").arg(pid).arg(name, zlTestUserName(uid));
}

// The colleague of a test run as root: "nobody" where the machine has that account, so that the
// words name him; a user of no account otherwise. The test's own user where it is not root.
inline uid_t zlColleague()
{
    if (::geteuid() != 0)
        return ::geteuid();
    const struct passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : zlTEST_OWNER;
}

// Another process that holds a lock of the project until the test ends: a forked child that takes
// it, says so, and waits to be killed.
class zlOtherHolder
{
  public:
    // take runs in the child, as the colleague where the test runs as root (asOther), with its
    // program's name set to program where one is given and its temporary folder at temp where one
    // is given; false when the child could not take what it holds.
    bool start(bool asOther, const std::function<bool()>& take, const QByteArray& program = QByteArray(),
               const QByteArray& temp = QByteArray())
    {
        m_uid = asOther ? zlColleague() : ::geteuid();
        int ready[2];
        if (::pipe(ready) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            ::close(ready[0]);
            if (!program.isEmpty())
                ::prctl(PR_SET_NAME, program.constData(), 0, 0, 0);
            if (!temp.isEmpty())
                qputenv("TMPDIR", temp);
            bool ok = m_uid == ::geteuid() ||
                      (::setgroups(0, nullptr) == 0 && ::setgid(m_uid) == 0 && ::setuid(m_uid) == 0);
            ok = ok && take();
            const char c = ok ? '1' : '0';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        const bool told = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        return told && c == '1';
    }
    ~zlOtherHolder() { stop(); }
    // Ends the child, and with it what it held.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // "process N ("<program>") of <user>", as the words name the holder; the program's name as the
    // words show it where the row set one.
    QString who(const QString& shownProgram = QString()) const
    {
        return zlTestHolder(m_pid, m_uid, shownProgram);
    }
    uid_t uid() const { return m_uid; }
    pid_t pid() const { return m_pid; }

  private:
    pid_t m_pid = -1;
    uid_t m_uid = 0;
};

// A forked child that drops root for user and group ids given by the test.
#include "other_user.h"

#include "child_process.h"

#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

int zlAsOtherUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, const std::function<int()>& body)
{
    const int status = zlRunInChild([&]() {
        // The groups first: once the user id is another, the process may not change them.
        const bool switched = ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 &&
                              ::setuid(uid) == 0 && ::geteuid() == uid && ::getegid() == gid;
        return switched ? body() : zlNoOtherUser;
    });
    return status < 0 ? zlNoOtherUser : status;
}

int zlAsSaver(const std::function<int()>& body)
{
    return zlAsOtherUser(zlTEST_SAVER, zlTEST_SAVER_GROUP, {zlTEST_SAVER_GROUP, zlTEST_SHARED_GROUP}, body);
}

bool zlSetAttributes(const QString& fileName, uid_t owner, gid_t group, mode_t bits)
{
    const QByteArray name = QFile::encodeName(fileName);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), bits) == 0;
}

// A tmpfs of a few kilobytes in a forked child's own mount namespace.
#include "small_disk.h"

#include "child_process.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{

bool mountSmallDisk(const QByteArray& folder, int kilobytes)
{
    // As root a mount namespace is enough; otherwise a user namespace grants it.
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // Mounts made here must not show through to the test's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("zl-small", folder.constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    return true;
}

} // namespace

int zlOnSmallDisk(const QString& folder, int kilobytes, const std::function<int()>& body)
{
    const QByteArray name = QFile::encodeName(folder);
    const int status =
        zlRunInChild([&]() { return mountSmallDisk(name, kilobytes) ? body() : zlNoSmallDisk; });
    return status < 0 ? zlNoSmallDisk : status;
}

bool zlFillDisk(const QString& fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    ssize_t n = 0;
    while ((n = ::write(fd, block.constData(), block.size())) > 0) {
    }
    const bool full = n < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

// The single steps of a write to disk, each asking the test hook before it reaches the disk.
#include "foundation/file_steps.h"

#include "foundation/outside_path.h"
#include "foundation/project_folder.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::function<bool(const char*)>& stepHook()
{
    static std::function<bool(const char*)> hook;
    return hook;
}

std::atomic<long> g_syncs{0};

// Writes the whole content of one file over the start of another, then cuts that to its length.
bool copyOver(int from, int to)
{
    off_t length = 0;
    const bool copied = zlReadDescriptor(from, 1 << 20, [&](const char* bytes, int size) {
        length += size;
        return zlWriteDescriptor(to, QByteArray::fromRawData(bytes, size));
    });
    return copied && zlWriteStepAllowed("cut") && ::ftruncate(to, length) == 0;
}

} // namespace

QString zlSystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray zlFolderOf(const QByteArray& name)
{
    return name.left(name.lastIndexOf('/') + 1);
}

bool zlReadDescriptor(int fd, int blockSize, const std::function<bool(const char* bytes, int size)>& take)
{
    QByteArray block(blockSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!take(block.constData(), static_cast<int>(n)))
            return false;
    }
}

bool zlWriteDescriptor(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        if (!zlWriteStepAllowed("write"))
            return false;
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool zlSyncDescriptor(int fd, bool deviceMayRefuse)
{
    if (!zlWriteStepAllowed("sync"))
        return false;
    ++g_syncs;
    return ::fsync(fd) == 0 || (deviceMayRefuse && (errno == EINVAL || errno == EROFS));
}

bool zlCloseDescriptor(int fd)
{
    // After a failed close the descriptor is gone either way; the data may not have arrived.
    return ::close(fd) == 0 || errno == EINTR;
}

bool zlCopyFileOver(const zlProjectFolder* project, const QByteArray& fromName, const QByteArray& toName,
                    zlWriteDurability durability, const zlExpectedFile& expected)
{
    // Both are reached as the project's folder reaches them, neither followed when inside it,
    // and only regular files are read or written: what is written over is the file that was checked.
    const int from = zlOpenInFolder(project, QFile::decodeName(fromName), O_RDONLY | O_NONBLOCK);
    if (from < 0)
        return false;
    const int to = zlOpenInFolder(project, QFile::decodeName(toName), O_WRONLY | O_NONBLOCK);
    struct stat source = {};
    struct stat target = {};
    bool done = to >= 0 && ::fstat(from, &source) == 0 && ::fstat(to, &target) == 0;
    if (done && (!S_ISREG(source.st_mode) || !S_ISREG(target.st_mode))) {
        errno = EINVAL;
        done = false;
    }
    if (done && expected.device >= 0 &&
        (qint64(target.st_dev) != expected.device || qint64(target.st_ino) != expected.inode)) {
        errno = ESTALE;
        done = false;
    }
    done = done && copyOver(from, to) && (durability != zlWRITE_SYNCED || zlSyncDescriptor(to));
    const int error = errno;
    ::close(from);
    if (to >= 0 && !zlCloseDescriptor(to) && done)
        return false;
    errno = error;
    return done;
}

long zlSyncCount()
{
    return g_syncs;
}

void zlSetWriteStepHook(const std::function<bool(const char* step)>& hook)
{
    stepHook() = hook;
}

bool zlWriteStepAllowed(const char* step)
{
    const auto& hook = stepHook();
    return !hook || hook(step);
}

bool zlWriteFileOver(const zlProjectFolder* project, const QByteArray& from, const QByteArray& to,
                     const zlExpectedFile& expected)
{
    return zlCopyFileOver(project, from, to, zlWRITE_SYNCED, expected);
}

namespace
{
// Syncs the file open on the descriptor (none: -1 with errno) and closes it, keeping errno.
bool syncAndClose(int fd)
{
    if (fd < 0)
        return false;
    const bool synced = zlSyncDescriptor(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}
} // namespace

bool zlSyncFileNamed(const zlProjectFolder* project, const QByteArray& name)
{
    return syncAndClose(zlOpenInFolder(project, QFile::decodeName(name), O_RDONLY | O_NONBLOCK));
}

bool zlSyncFolderOf(const zlProjectFolder* project, const QByteArray& name)
{
    return zlSyncFileNamed(project, zlFolderOf(name) + '.');
}

bool zlSyncFolderHolding(const zlFileTarget& file)
{
    QByteArray leaf;
    return syncAndClose(zlOpenParentOf(file, leaf));
}

// The identity of an open file, its bytes hashed as its purpose asks.
#include "foundation/file_identity.h"

#include "foundation/content_hash.h"

#include <QCryptographicHash>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

qint64 nanoseconds(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

zlFileIdentity zlFileIdentity::ofStatus(const struct stat& status)
{
    zlFileIdentity id;
    id.device = static_cast<qint64>(status.st_dev);
    id.inode = static_cast<qint64>(status.st_ino);
    id.size = static_cast<qint64>(status.st_size);
    id.modified = nanoseconds(status.st_mtim);
    id.changed = nanoseconds(status.st_ctim);
    return id;
}

bool zlIdentifyOpenFile(int fd, zlIdentityHash purpose, zlFileIdentity& identity)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return false;
    QCryptographicHash journal(QCryptographicHash::Sha256);
    zlContentHash cache;
    QByteArray block(purpose == zlHASH_CACHE ? 1 << 20 : 1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (purpose == zlHASH_JOURNAL)
            journal.addData(block.constData(), static_cast<int>(n));
        else
            cache.add(block.constData(), static_cast<std::size_t>(n));
    }
    identity = zlFileIdentity::ofStatus(status);
    identity.hash = purpose == zlHASH_JOURNAL ? journal.result().toHex()
                                              : QByteArray::number(qulonglong(cache.result()), 16);
    return true;
}

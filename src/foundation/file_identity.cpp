// The identity of an open file, its bytes hashed as its purpose asks.
#include "foundation/file_identity.h"

#include "foundation/content_hash.h"
#include "foundation/file_steps.h"

#include <QCryptographicHash>

#include <sys/stat.h>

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
    const bool read =
        zlReadDescriptor(fd, purpose == zlHASH_CACHE ? 1 << 20 : 1 << 16, [&](const char* bytes, int size) {
            if (purpose == zlHASH_JOURNAL)
                journal.addData(bytes, size);
            else
                cache.add(bytes, static_cast<std::size_t>(size));
            return true;
        });
    if (!read)
        return false;
    identity = zlFileIdentity::ofStatus(status);
    identity.hash = purpose == zlHASH_JOURNAL ? journal.result().toHex()
                                              : QByteArray::number(qulonglong(cache.result()), 16);
    return true;
}

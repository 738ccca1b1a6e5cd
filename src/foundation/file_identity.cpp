// The identity of an open file, its bytes hashed as its purpose asks; whether two states of what
// stands at a project's name are one.
#include "foundation/file_identity.h"

#include "foundation/content_hash.h"
#include "foundation/file_steps.h"

#include <QCryptographicHash>

#include <sys/stat.h>

namespace
{

qint64 nanoseconds(const struct timespec& t)
{
    // The cast comes before the multiplication so that the product is computed in 64 bits: 2 s and
    // 5 ns give 2000000005.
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
    // The status is taken before the bytes are read, so a write during the read leaves the older
    // times in the identity, and a later sameStatus() can tell the difference.
    if (::fstat(fd, &status) != 0)
        return false;
    QCryptographicHash journal(QCryptographicHash::Sha256);
    zlContentHash cache;
    // The purpose picks the piece size as well, 1 MiB or 64 KiB; the hash does not depend on it.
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
    // Assigned only after a complete read: on failure the caller's identity keeps its former
    // value.
    identity = zlFileIdentity::ofStatus(status);
    // The SHA-256 text has 64 digits, while the number is written without leading zeros, so 255
    // becomes "ff".
    identity.hash = purpose == zlHASH_JOURNAL ? journal.result().toHex()
                                              : QByteArray::number(qulonglong(cache.result()), 16);
    return true;
}

bool zlProjectFileState::same(const zlProjectFileState& other) const
{
    // One file of one length and time, or none on both sides.
    auto sameFile = [](const zlFileIdentity& a, const zlFileIdentity& b) {
        if (a.none() || b.none())
            return a.none() && b.none();
        return a.sameFile(b) && a.size == b.size && a.modified == b.modified;
    };
    if (kind != other.kind)
        return false;
    switch (kind) {
    case zlSTANDS_NOTHING:
        return true;
    case zlSTANDS_FILE:
        return sameFile(identity, other.identity);
    case zlSTANDS_LINK:
        // The link's own entry is not compared: a link made anew with the same text, leading to
        // the same unchanged file, is the same state.
        return linkText == other.linkText && within == other.within && sameFile(identity, other.identity);
    case zlSTANDS_FOLDER:
    case zlSTANDS_OTHER:
        return atName.sameFile(other.atName) && atName.modified == other.atName.modified;
    }
    // Reached only by a kind outside the enumeration, which equals nothing.
    return false;
}

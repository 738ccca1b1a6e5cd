// Extended attributes and access control lists of test files.
#include "extended_attributes.h"

#include "foundation/file_replacement.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/xattr.h>
#include <unistd.h>

// Flags of 0 create the attribute or replace an existing one. On failure errno holds the reason,
// which zlExtendedAttributesMissing puts in its message.
bool zlSetFileAttribute(const QString& fileName, const char* name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(fileName).constData(), name, value.constData(),
                      static_cast<size_t>(value.size()), 0) == 0;
}

QByteArray zlFileAttribute(const QString& fileName, const char* name)
{
    const QByteArray file = QFile::encodeName(fileName);
    // The buffer has the size of the largest value Linux allows, so one call is enough. An
    // attribute that exists but is empty gives an empty array, not "(none)".
    QByteArray value(65536, '\0');
    const ssize_t n = ::getxattr(file.constData(), name, value.data(), static_cast<size_t>(value.size()));
    if (n < 0)
        return QByteArrayLiteral("(none)");
    value.resize(static_cast<int>(n));
    return value;
}

namespace
{

void appendLittleEndian(QByteArray& bytes, uint32_t value, int size)
{
    // The lowest byte goes first whatever the machine's own order: 0x0102 in 2 bytes becomes 02
    // 01.
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// One entry of the list: its kind, its bits and the user or group it names.
void appendEntry(QByteArray& bytes, uint16_t tag, mode_t bits, uint32_t id)
{
    appendLittleEndian(bytes, tag, 2);
    appendLittleEndian(bytes, static_cast<uint32_t>(bits), 2);
    appendLittleEndian(bytes, id, 4);
}

// Fails the way setxattr does on a file system without attributes: -1 with errno set.
int refuseAttribute(int, const char*, const void*, size_t)
{
    errno = ENOTSUP;
    return -1;
}

} // namespace

zlRefusedAttributes::zlRefusedAttributes(bool on)
{
    zlSetExtendedAttributeCall(on ? refuseAttribute : nullptr);
}

zlRefusedAttributes::~zlRefusedAttributes()
{
    // The hook is cleared even if this object was made with on false, so the end of an inner
    // object would also end the refusal of an outer one.
    zlSetExtendedAttributeCall(nullptr);
}

QByteArray zlAccessListWithUser(mode_t ownerBits, mode_t groupBits, mode_t otherBits, uid_t user)
{
    // Version 2, then the entries ordered by kind: owner, named user, owning group, mask, others.
    const uint32_t none = 0xffffffffu;
    // The result is 44 bytes: a header of 4 and five entries of 8.
    QByteArray bytes;
    appendLittleEndian(bytes, 2, 4);
    appendEntry(bytes, 0x01, ownerBits, none);
    appendEntry(bytes, 0x02, 06, static_cast<uint32_t>(user));
    appendEntry(bytes, 0x04, groupBits, none);
    // The mask caps what the named user and the group get, so it must include both: group bits 05
    // give 07.
    appendEntry(bytes, 0x10, 06 | groupBits, none);
    appendEntry(bytes, 0x20, otherBits, none);
    return bytes;
}

QString zlExtendedAttributesMissing(const QString& folder)
{
    const QString probe = folder + QStringLiteral("/.attribute-probe");
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("no file can be made in ") + folder;
    file.close();
    QString missing;
    // The access list is tried only once user attributes work. Each message reads errno straight
    // after the failed call, before removing the probe can change it.
    if (!zlSetFileAttribute(probe, "user.probe", "1"))
        missing = QStringLiteral("the file system of %1 keeps no user attributes (%2)")
                      .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!zlSetFileAttribute(probe, "system.posix_acl_access",
                                 zlAccessListWithUser(06, 04, 04, ::getuid())))
        missing = QStringLiteral("the file system of %1 keeps no access control lists (%2)")
                      .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    QFile::remove(probe);
    return missing;
}

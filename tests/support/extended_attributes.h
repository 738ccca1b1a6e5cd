// Extended attributes of files for tests: set and read them, build an access control list in the
// bytes the system keeps it in, and see whether a folder's file system keeps them at all.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Sets the attribute; false when the file system or the process refuses it.
bool zlSetFileAttribute(const QString& fileName, const char* name, const QByteArray& value);
// The attribute's value; "(none)" when the file has no such attribute.
QByteArray zlFileAttribute(const QString& fileName, const char* name);
// An access control list in the form of the "system.posix_acl_access" attribute: the owner's,
// the group's and the others' bits, and one further user who may read and write, which makes the
// mask read and write.
QByteArray zlAccessListWithUser(mode_t ownerBits, mode_t groupBits, mode_t otherBits, uid_t user);
// While it lives (and is on), a replacement file is refused every extended attribute, as some
// file systems refuse them.
class zlRefusedAttributes
{
  public:
    explicit zlRefusedAttributes(bool on = true);
    ~zlRefusedAttributes();
    zlRefusedAttributes(const zlRefusedAttributes&) = delete;
    zlRefusedAttributes& operator=(const zlRefusedAttributes&) = delete;
};
// Empty when files in the folder keep "user." attributes and an access control list; else why
// not, for the message of a skipped test.
QString zlExtendedAttributesMissing(const QString& folder);

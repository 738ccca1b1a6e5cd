// Whole files of bytes, read and written with every failure reported.
#include "foundation/file_bytes.h"

#include "foundation/file_replacement.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The line of the program log that says what stands at the name of a file of the program's own,
// where it was refused for it ("it is a link, ..."); a plain failure (a folder the user may only
// read) is its caller's to tell.
void logNotWritten(const QString& fileName, const QString& why)
{
    zlProgramLog().writeLine(QStringLiteral("The file ") + zlQuotedName(fileName) +
                             QStringLiteral(" is not written: ") + why);
}
} // namespace

bool zlWriteAll(QIODevice& device, const QByteArray& bytes)
{
    if (device.write(bytes) != bytes.size())
        return false;
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || (file->flush() && file->error() == QFileDevice::NoError);
}

zlWholeFileWriter::zlWholeFileWriter(const zlFileTarget& file, zlWriteDurability durability)
    : m_fileName(file.path()), m_file(std::make_unique<zlFileReplacement>()), m_durability(durability),
      m_own(file.isOwn())
{
    if (!m_file->open(file)) {
        if (m_own && m_file->refusedWhatStands())
            logNotWritten(m_fileName, m_file->reason());
        fail(m_file->reason());
    }
}

zlWholeFileWriter::~zlWholeFileWriter()
{
    discard();
}

bool zlWholeFileWriter::write(const QByteArray& bytes)
{
    if (m_file->descriptor() < 0)
        return false;
    if (!zlWriteDescriptor(m_file->descriptor(), bytes)) {
        fail(zlSystemReason());
        discard();
        return false;
    }
    return true;
}

QFileDevice* zlWholeFileWriter::device()
{
    if (m_file->descriptor() < 0)
        return nullptr;
    if (!m_device) {
        m_device = std::make_unique<QFile>();
        if (!m_device->open(m_file->descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                            QFileDevice::DontCloseHandle)) {
            fail(m_device->errorString());
            discard();
            return nullptr;
        }
    }
    return m_device.get();
}

bool zlWholeFileWriter::close()
{
    if (m_closed)
        return true;
    if (m_file->descriptor() < 0)
        return false;
    if (m_device) {
        // A write through the device that failed is kept in its error.
        const bool written = m_device->error() == QFileDevice::NoError;
        if (!written) {
            fail(m_device->errorString());
            discard();
            return false;
        }
        m_device->close();
        m_device.reset();
    }
    if (!m_file->close(m_durability)) {
        fail(m_file->reason());
        discard();
        return false;
    }
    m_closed = true;
    return true;
}

bool zlWholeFileWriter::commit()
{
    if (!close())
        return false;
    m_closed = false;
    if (!m_file->install(m_durability)) {
        fail(m_file->reason());
        discard();
        return false;
    }
    return true;
}

void zlWholeFileWriter::discard()
{
    m_closed = false;
    m_device.reset();
    m_file->discard();
}

void zlWholeFileWriter::fail(const QString& reason)
{
    if (m_reason.isEmpty()) {
        m_reason = reason;
        zlWriteFailures::note(m_fileName, reason);
    }
}

bool zlWriteWholeFile(const zlFileTarget& target, const QByteArray& bytes, QString* reason,
                      zlWriteDurability durability)
{
    zlWholeFileWriter file(target, durability);
    const bool written = file.write(bytes) && file.commit();
    if (!written && reason)
        *reason = file.reason();
    return written;
}

bool zlWriteWholeFileThrough(const zlFileTarget& file, const std::function<bool(QIODevice&)>& writer,
                             QString* reason)
{
    const QString& fileName = file.path();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writer(buffer))
        return zlFailedWrite(fileName, reason, QStringLiteral("the content could not be made"));
    buffer.close();
    return zlWriteWholeFile(file, bytes, reason, zlWRITE_SYNCED);
}

namespace
{

// Appends to the open file and closes it. A file the open created goes again when the append
// fails, as long as its name still stands for it.
bool appendTo(int fd, const zlFileTarget& file, bool created, const QByteArray& bytes, QString* reason)
{
    const QString& fileName = file.path();
    bool written = zlAppendToHeldFile(fd, fileName, bytes, reason);
    if (written && !zlCloseDescriptor(fd))
        return zlFailedWrite(fileName, reason, zlSystemReason());
    if (written)
        return true;
    struct stat opened = {};
    struct stat named = {};
    if (created && ::fstat(fd, &opened) == 0 && opened.st_size == 0 && zlStatFile(file, named) &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        zlRemoveFile(file);
    zlCloseDescriptor(fd);
    return false;
}

// Opens the file to append to with openWith(flags), created when missing: first as a new file, so
// that created says whether this open made it.
template <typename Open> int openToAppend(Open openWith, bool& created)
{
    created = false;
    const int fd = openWith(O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno != EEXIST)
        return fd;
    return openWith(O_WRONLY | O_CREAT | O_APPEND);
}
} // namespace

bool zlAppendToFile(const zlFileTarget& file, const QByteArray& bytes, QString* reason)
{
    const QString& fileName = file.path();
    if (fileName.isEmpty())
        return zlFailedWrite(fileName, reason, QStringLiteral("no file name given"));
    // The program's own file: no link followed, only its user's regular file of one name.
    bool created = false;
    if (file.isOwn()) {
        zlOwnFileRefused refused;
        const int fd = openToAppend([&](int flags) { return zlOpenOwnFile(file, flags, &refused); }, created);
        if (fd < 0) {
            if (refused.standing)
                logNotWritten(fileName, refused.words);
            return zlFailedWrite(fileName, reason, refused.words);
        }
        return appendTo(fd, file, created, bytes, reason);
    }
    // Never waits at the open: a pipe no one reads fails at once, and anything but a regular file
    // (a pipe, a device) is refused before a byte is written.
    const int fd =
        openToAppend([&](int flags) { return zlOpenTarget(file, flags | O_NONBLOCK, 0666); }, created);
    if (fd < 0) {
        const int error = errno;
        // A link at a project's file is not followed by its folder: the words say that it is one.
        struct stat standing = {};
        if (error == ELOOP && zlStatFile(file, standing) && S_ISLNK(standing.st_mode))
            return zlFailedWrite(fileName, reason, QStringLiteral("it is a link, not a regular file"));
        return zlFailedWrite(fileName, reason,
                             error == ENXIO ? QStringLiteral("it is a pipe, not a regular file")
                                            : zlSystemReason(error));
    }
    // A project's report is a file of the project alone: a second name of it may be anybody's hard
    // link to a file of this user's outside the project, which an append would write into.
    struct stat opened = {};
    if (file.folder() && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink > 1) {
        zlCloseDescriptor(fd);
        return zlFailedWrite(fileName, reason, zlHardLinksWords(opened.st_nlink));
    }
    return appendTo(fd, file, created, bytes, reason);
}

bool zlAppendToHeldFile(int fd, const QString& fileName, const QByteArray& bytes, QString* reason)
{
    struct stat before = {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode))
        return zlFailedWrite(fileName, reason, zlNotRegularFileWords(before));
    if (zlWriteDescriptor(fd, bytes))
        return true;
    const QString why = zlSystemReason();
    // What did arrive of a failed append is taken off again.
    const bool cutBack = ::ftruncate(fd, before.st_size) == 0;
    Q_UNUSED(cutBack)
    return zlFailedWrite(fileName, reason, why);
}

bool zlSameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

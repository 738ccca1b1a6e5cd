// Whole files of bytes, read and written with every failure reported.
#include "foundation/file_bytes.h"

#include "foundation/host.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool zlWriteAll(QIODevice& device, const QByteArray& bytes)
{
    if (device.write(bytes) != bytes.size())
        return false;
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || (file->flush() && file->error() == QFileDevice::NoError);
}

namespace
{

// The text of the error in errno, as the system words it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

thread_local zlWriteFailures* t_failures = nullptr;
thread_local QString t_lastFailure;

// A failed write of the file: noted for the thread, the reason handed back.
bool failedWrite(const QString& fileName, QString* reason, const QString& text)
{
    zlWriteFailures::note(fileName, text);
    if (reason)
        *reason = text;
    return false;
}

// Writes every byte to the descriptor, retrying short writes and interrupted calls.
bool writeDescriptor(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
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

std::atomic<long> g_syncs{0};

bool syncFile(int fd)
{
    ++g_syncs;
    return ::fsync(fd) == 0;
}

// A device or pipe that cannot be synced is no failure.
bool syncDescriptor(int fd)
{
    return syncFile(fd) || errno == EINVAL || errno == EROFS;
}

bool closeDescriptor(int fd)
{
    // After a failed close the descriptor is gone either way; the data may not have arrived.
    return ::close(fd) == 0 || errno == EINTR;
}

// A temporary file beside the target, created new with the target's permissions (the usual ones
// for a new file); -1 when none can be made.
int createTemporary(const QByteArray& target, const struct stat* existing, QByteArray& name)
{
    static std::atomic<unsigned> counter{0};
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '.' + base + ".zl" + QByteArray::number(static_cast<qint64>(::getpid())) + '-' +
               QByteArray::number(counter++) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0 && existing && ::fchmod(fd, existing->st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.constData());
            errno = error;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

long zlSyncCount()
{
    return g_syncs;
}

zlWholeFileWriter::zlWholeFileWriter(const QString& fileName, zlWriteDurability durability)
    : m_fileName(fileName), m_durability(durability)
{
    if (fileName.isEmpty()) {
        fail(QStringLiteral("no file name given"));
        return;
    }
    // A link stays a link: its target is what gets replaced.
    const QFileInfo info(fileName);
    m_target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : fileName);
    struct stat existing = {};
    const bool exists = ::stat(m_target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        fail(systemReason());
    } else if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe cannot be replaced; it is written as it is.
        m_fd = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0)
            fail(systemReason());
    } else if (exists && ::access(m_target.constData(), W_OK) != 0) {
        // A file the user may not write is not replaced behind his back.
        fail(systemReason());
    } else {
        m_fd = createTemporary(m_target, exists ? &existing : nullptr, m_temporary);
        if (m_fd < 0)
            fail(systemReason());
    }
}

zlWholeFileWriter::~zlWholeFileWriter()
{
    discard();
}

bool zlWholeFileWriter::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return false;
    if (!writeDescriptor(m_fd, bytes)) {
        fail(systemReason());
        discard();
        return false;
    }
    return true;
}

QFileDevice* zlWholeFileWriter::device()
{
    if (m_fd < 0)
        return nullptr;
    if (!m_device) {
        m_device = std::make_unique<QFile>();
        if (!m_device->open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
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
    if (m_fd < 0)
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
    const int fd = m_fd;
    m_fd = -1;
    // Only a device or pipe, written directly, may refuse the sync.
    const bool synced =
        m_durability != zlWRITE_SYNCED || (m_temporary.isEmpty() ? syncDescriptor(fd) : syncFile(fd));
    QString why = synced ? QString() : systemReason();
    if (!closeDescriptor(fd) && synced)
        why = systemReason();
    if (!why.isEmpty()) {
        fail(why);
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
    if (m_temporary.isEmpty())
        return true;
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        fail(systemReason());
        discard();
        return false;
    }
    m_temporary.clear();
    if (m_durability == zlWRITE_SYNCED) {
        // The new name itself reaches the disk with its folder.
        const int folder = ::open(m_target.left(m_target.lastIndexOf('/') + 1).append('.').constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            syncFile(folder);
            ::close(folder);
        }
    }
    return true;
}

void zlWholeFileWriter::discard()
{
    m_closed = false;
    m_device.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void zlWholeFileWriter::fail(const QString& reason)
{
    if (m_reason.isEmpty()) {
        m_reason = reason;
        zlWriteFailures::note(m_fileName, reason);
    }
}

bool zlWriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* reason,
                      zlWriteDurability durability)
{
    zlWholeFileWriter file(fileName, durability);
    const bool written = file.write(bytes) && file.commit();
    if (!written && reason)
        *reason = file.reason();
    return written;
}

bool zlWriteWholeFileThrough(const QString& fileName, const std::function<bool(QIODevice&)>& writer,
                             QString* reason)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writer(buffer))
        return failedWrite(fileName, reason, QStringLiteral("the content could not be made"));
    buffer.close();
    return zlWriteWholeFile(fileName, bytes, reason);
}

bool zlAppendToFile(const QString& fileName, const QByteArray& bytes, QString* reason)
{
    if (fileName.isEmpty())
        return failedWrite(fileName, reason, QStringLiteral("no file name given"));
    const QByteArray target = QFile::encodeName(fileName);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return failedWrite(fileName, reason, systemReason());
    struct stat before = {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    const bool written = writeDescriptor(fd, bytes);
    const QString why = written ? QString() : systemReason();
    // What did arrive of a failed append is taken off again.
    const bool cutBack = !written && regular && ::ftruncate(fd, before.st_size) == 0;
    Q_UNUSED(cutBack)
    if (!closeDescriptor(fd) && written)
        return failedWrite(fileName, reason, systemReason());
    return written || failedWrite(fileName, reason, why);
}

QString zlLastWriteFailure()
{
    return t_lastFailure;
}

zlWriteFailures::zlWriteFailures() : m_outer(t_failures)
{
    t_failures = this;
}

zlWriteFailures::~zlWriteFailures()
{
    t_failures = m_outer;
}

void zlWriteFailures::note(const QString& fileName, const QString& reason)
{
    const QString name = fileName.isEmpty() ? QStringLiteral("(no name)") : fileName;
    t_lastFailure = name + QStringLiteral(": ") + reason;
    for (zlWriteFailures* f = t_failures; f; f = f->m_outer)
        if (!f->m_files.contains(name)) {
            f->m_files.insert(name);
            f->m_lines.append(t_lastFailure);
        }
}

bool zlWriteFailures::makeFolder(const QString& folder)
{
    if (QDir().mkpath(folder))
        return true;
    note(folder, QStringLiteral("the folder cannot be made"));
    return false;
}

QString zlWriteFailures::appendedTo(const QString& message) const
{
    if (m_lines.isEmpty())
        return message;
    // A disk that is full fails every file of a run: the first ones stand for the rest.
    const int shown = 20;
    QString text = message + QStringLiteral("\n\nThese files could not be written:\n") +
                   m_lines.mid(0, shown).join(QLatin1Char('\n'));
    if (m_lines.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(m_lines.size() - shown);
    return text;
}

zlWriteFailureBox::zlWriteFailureBox(const QString& title, const QString& message)
    : m_title(title), m_message(message)
{
}

zlWriteFailureBox::~zlWriteFailureBox()
{
    if (!isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, m_title, appendedTo(m_message));
}

QByteArray zlReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool zlSameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

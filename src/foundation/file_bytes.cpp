// Whole files of bytes, read and written with every failure reported.
#include "foundation/file_bytes.h"

#include "foundation/file_replacement.h"
#include "foundation/project_folder.h"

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

std::function<bool(const char*)>& stepHook()
{
    static std::function<bool(const char*)> hook;
    return hook;
}

std::atomic<long> g_syncs{0};

// Writes the whole content of one file over the start of another, then cuts that to its length.
bool copyOver(int from, int to)
{
    QByteArray block(1 << 20, Qt::Uninitialized);
    off_t length = 0;
    for (;;) {
        const ssize_t n = ::read(from, block.data(), static_cast<size_t>(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!zlWriteDescriptor(to, QByteArray::fromRawData(block.constData(), static_cast<int>(n))))
            return false;
        length += n;
    }
    return zlWriteStepAllowed("cut") && ::ftruncate(to, length) == 0;
}

// The folder part of a name, with its closing slash; empty for a name in the current folder.
QByteArray folderOf(const QByteArray& name)
{
    return name.left(name.lastIndexOf('/') + 1);
}

} // namespace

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

bool zlCopyFileOver(const QByteArray& fromName, const QByteArray& toName, zlWriteDurability durability,
                    const zlExpectedFile& expected)
{
    // Both are reached as the held project folder reaches them, neither followed when inside it,
    // and only regular files are read or written: what is written over is the file that was checked.
    const int from = zlOpenInFolder(QFile::decodeName(fromName), O_RDONLY | O_NONBLOCK);
    if (from < 0)
        return false;
    const int to = zlOpenInFolder(QFile::decodeName(toName), O_WRONLY | O_NONBLOCK);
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

bool zlWriteFileOver(const QByteArray& from, const QByteArray& to, const zlExpectedFile& expected)
{
    return zlCopyFileOver(from, to, zlWRITE_SYNCED, expected);
}

bool zlSyncFileNamed(const QByteArray& name)
{
    const int fd = zlOpenInFolder(QFile::decodeName(name), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool synced = zlSyncDescriptor(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool zlSyncFolderOf(const QByteArray& name)
{
    return zlSyncFileNamed(folderOf(name) + '.');
}

zlWholeFileWriter::zlWholeFileWriter(const QString& fileName, zlWriteDurability durability)
    : m_fileName(fileName), m_file(std::make_unique<zlFileReplacement>()), m_durability(durability)
{
    if (!m_file->open(fileName))
        fail(m_file->reason());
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
        fail(systemReason());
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
        return zlFailedWrite(fileName, reason, QStringLiteral("the content could not be made"));
    buffer.close();
    return zlWriteWholeFile(fileName, bytes, reason);
}

bool zlAppendToFile(const QString& fileName, const QByteArray& bytes, QString* reason)
{
    if (fileName.isEmpty())
        return zlFailedWrite(fileName, reason, QStringLiteral("no file name given"));
    const int fd = zlOpenInFolder(fileName, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0)
        return zlFailedWrite(fileName, reason, systemReason());
    struct stat before = {};
    const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    const bool written = zlWriteDescriptor(fd, bytes);
    const QString why = written ? QString() : systemReason();
    // What did arrive of a failed append is taken off again.
    const bool cutBack = !written && regular && ::ftruncate(fd, before.st_size) == 0;
    Q_UNUSED(cutBack)
    if (!zlCloseDescriptor(fd) && written)
        return zlFailedWrite(fileName, reason, systemReason());
    return written || zlFailedWrite(fileName, reason, why);
}

QByteArray zlReadWholeFile(const QString& fileName)
{
    // Never waits on a pipe or device; inside a held project folder no link is followed.
    const int fd = zlOpenInFolder(fileName, O_RDONLY | O_NONBLOCK);
    struct stat status = {};
    if (fd < 0)
        return QByteArray();
    QFile file;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    return file.readAll();
}

bool zlSameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Whole files of bytes, read and written with every failure reported.
#include "foundation/file_bytes.h"

#include "foundation/host.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

std::function<bool(const char*)>& stepHook()
{
    static std::function<bool(const char*)> hook;
    return hook;
}

// Writes every byte to the descriptor, retrying short writes and interrupted calls.
bool writeDescriptor(int fd, const QByteArray& bytes)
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

std::atomic<long> g_syncs{0};

bool syncFile(int fd)
{
    if (!zlWriteStepAllowed("sync"))
        return false;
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

// The folder part of a name, with its closing slash; empty for a name in the current folder.
QByteArray folderOf(const QByteArray& name)
{
    return name.left(name.lastIndexOf('/') + 1);
}

// The file a name reaches through its links, each resolved against the folder of the link; the
// name itself when it is no link, or a link to nothing yet (the file is made where it points).
// Empty, with errno set, for a loop of links.
QByteArray resolvedTarget(const QByteArray& name)
{
    QByteArray path = name;
    std::vector<char> text(PATH_MAX + 1);
    for (int depth = 0; depth < 40; ++depth) {
        const ssize_t n = ::readlink(path.constData(), text.data(), text.size());
        if (n < 0)
            return path;
        if (static_cast<size_t>(n) >= text.size()) {
            errno = ENAMETOOLONG;
            return QByteArray();
        }
        const QByteArray link(text.data(), static_cast<int>(n));
        path = link.startsWith('/') ? link : folderOf(path) + link;
    }
    errno = ELOOP;
    return QByteArray();
}

// A new private file in the folder under a short name of its own, whatever the length of the
// target's name: any name that fits the folder leaves room for it. -1 when none can be made.
int createTemporary(const QByteArray& folder, QByteArray& name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + ".zl" + QByteArray::number(static_cast<qint64>(::getpid())) + '-' +
               QByteArray::number(counter++) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    // A name not made here is none of this writer's to remove.
    const int error = errno;
    name.clear();
    errno = error;
    return -1;
}

// Gives the new file the owner and group of the one it replaces; its permission bits follow when
// its bytes are complete (a change of owner would clear some of them). The owner only where the
// process may set it (another user's file of a shared group becomes the saver's, with the group
// and bits that let its users go on writing it); false when not even the group can be kept.
bool adoptAttributes(int fd, const struct stat& existing)
{
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return false;
    return (made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) ||
           ::fchown(fd, existing.st_uid, existing.st_gid) == 0 || made.st_gid == existing.st_gid ||
           ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) == 0;
}

// The permission bits of a file made new: all but those the process's mask takes away.
mode_t newFileBits()
{
    static const mode_t mask = []() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// Whether a rename over the file would be refused: another user's file in a folder of another
// owner that has the sticky bit, which lets only a file's owner take its name away.
bool renameRefused(const QByteArray& target, const struct stat& existing)
{
    const uid_t self = ::geteuid();
    struct stat folder = {};
    return self != 0 && existing.st_uid != self &&
           ::stat((folderOf(target) + '.').constData(), &folder) == 0 && (folder.st_mode & S_ISVTX) &&
           folder.st_uid != self;
}

std::atomic<zlSetAttributeCall> g_setAttribute{nullptr};

// Reads a list or value of extended attributes through the call (the size asked for first, again
// while it grows in between); false, with errno set, when the call fails.
bool readAttributeBytes(const std::function<ssize_t(char*, size_t)>& call, QByteArray& bytes)
{
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return false;
        bytes.resize(static_cast<int>(size));
        if (size == 0)
            return true;
        const ssize_t n = call(bytes.data(), static_cast<size_t>(size));
        if (n >= 0) {
            bytes.resize(static_cast<int>(n));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives the new file the extended attributes of the one it replaces (its access control list is
// one of them); an attribute the new file already holds with that value (a label its folder
// gives) needs no setting. False when one cannot be given. A file without any costs one call.
bool adoptExtendedAttributes(const QByteArray& existing, int fd)
{
    const char* file = existing.constData();
    QByteArray names;
    if (!readAttributeBytes([file](char* list, size_t size) { return ::listxattr(file, list, size); }, names))
        return errno == ENOTSUP; // a file system that keeps none
    const zlSetAttributeCall set = g_setAttribute;
    for (int at = 0; at < names.size(); at += static_cast<int>(std::strlen(names.constData() + at)) + 1) {
        const char* name = names.constData() + at;
        QByteArray value;
        if (!readAttributeBytes(
                [file, name](char* bytes, size_t size) { return ::getxattr(file, name, bytes, size); },
                value)) {
            if (errno == ENODATA) // removed since the list was read
                continue;
            return false;
        }
        const int given =
            set ? set(fd, name, value.constData(), static_cast<size_t>(value.size()))
                : ::fsetxattr(fd, name, value.constData(), static_cast<size_t>(value.size()), 0);
        if (given == 0)
            continue;
        QByteArray held;
        if (!readAttributeBytes(
                [fd, name](char* bytes, size_t size) { return ::fgetxattr(fd, name, bytes, size); }, held) ||
            held != value)
            return false;
    }
    return true;
}

// The temporary files of the replacements under way, with the names of the files they replace:
// a writer that fails on a temporary file by its name is noted for the user's file.
QMutex g_temporariesLock;
QHash<QString, QString> g_temporaries;

void rememberTemporary(const QByteArray& temporary, const QString& fileName)
{
    const QMutexLocker lock(&g_temporariesLock);
    g_temporaries.insert(QFile::decodeName(temporary), fileName);
}

void forgetTemporary(const QByteArray& temporary)
{
    const QMutexLocker lock(&g_temporariesLock);
    g_temporaries.remove(QFile::decodeName(temporary));
}

// The user's file for a temporary file of a replacement under way; any other name as it is.
QString replacedFileName(const QString& fileName)
{
    const QMutexLocker lock(&g_temporariesLock);
    return g_temporaries.value(fileName, fileName);
}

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
        if (!writeDescriptor(to, QByteArray::fromRawData(block.constData(), static_cast<int>(n))))
            return false;
        length += n;
    }
    return zlWriteStepAllowed("cut") && ::ftruncate(to, length) == 0;
}

// Opens both files and copies the one over the other (then syncs it, when asked); errno of the
// first step that failed.
bool copyFileOver(const QByteArray& fromName, const QByteArray& toName, zlWriteDurability durability)
{
    const int from = ::open(fromName.constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    const int to = ::open(toName.constData(), O_WRONLY | O_CLOEXEC);
    bool done = to >= 0 && copyOver(from, to) && (durability != zlWRITE_SYNCED || syncFile(to));
    const int error = errno;
    ::close(from);
    if (to >= 0 && !closeDescriptor(to) && done)
        return false;
    errno = error;
    return done;
}

} // namespace

void zlSetExtendedAttributeCall(zlSetAttributeCall call)
{
    g_setAttribute = call;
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

int zlCreateWriterFile(const QByteArray& folder, QByteArray& name)
{
    return createTemporary(folder, name);
}

qint64 zlWriterFileProcess(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.zl([0-9]+)-[0-9]+\\.tmp$"));
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

bool zlWriteFileOver(const QByteArray& from, const QByteArray& to)
{
    return copyFileOver(from, to, zlWRITE_SYNCED);
}

bool zlSyncFileNamed(const QByteArray& name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncFile(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool zlSyncFolderOf(const QByteArray& name)
{
    return zlSyncFileNamed(folderOf(name) + '.');
}

QString zlWriterStateFolder(bool make)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.zelt");
    const QString folder = base + QStringLiteral("/interrupted-saves");
    if (!make)
        return folder;
    if (!QDir().mkpath(folder))
        return QString();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

zlFileReplacement::~zlFileReplacement()
{
    discard();
}

bool zlFileReplacement::fail()
{
    m_reason = systemReason();
    discard();
    return false;
}

bool zlFileReplacement::open(const QString& fileName)
{
    discard();
    m_reason.clear();
    m_inPlace = false;
    if (fileName.isEmpty()) {
        m_reason = QStringLiteral("no file name given");
        return false;
    }
    m_target = resolvedTarget(QFile::encodeName(fileName));
    if (m_target.isEmpty())
        return fail();
    struct stat existing = {};
    const bool exists = ::stat(m_target.constData(), &existing) == 0;
    m_existed = exists;
    m_mode = exists ? existing.st_mode & 07777 : newFileBits();
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe cannot be replaced; it is written as it is.
        m_fd = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC);
        return m_fd >= 0 || fail();
    }
    // A file the user may not write is not replaced behind his back.
    if (exists && ::access(m_target.constData(), W_OK) != 0)
        return fail();
    // A file of several names stays one file: a new one would take this name alone.
    if (!exists || (existing.st_nlink <= 1 && !renameRefused(m_target, existing))) {
        m_fd = createTemporary(folderOf(m_target), m_temporary);
        if (m_fd < 0 && (!exists || (errno != EACCES && errno != EPERM)))
            return fail();
        if (m_fd >= 0 &&
            (!exists || (adoptAttributes(m_fd, existing) && adoptExtendedAttributes(m_target, m_fd)))) {
            rememberTemporary(m_temporary, fileName);
            return true;
        }
        discard();
    }
    // A writable file in a folder the user may not write, one whose group or extended attributes a
    // new file cannot take, one of several names, or one that only its owner may rename: written
    // in place, as its bytes are complete. They wait beside it where its folder can be written.
    m_inPlace = true;
    const QByteArray beside = folderOf(m_target);
    if (::access((beside + '.').constData(), W_OK) == 0)
        m_fd = createTemporary(beside, m_temporary);
    // Else in the program's state folder, or where even that cannot be had, the system's
    // temporary folder: private either way.
    if (m_fd < 0) {
        const QString root = zlWriterStateFolder();
        for (const QString& spare : {root.isEmpty() ? root : m_spare, root, QDir::tempPath()})
            if (m_fd < 0 && !spare.isEmpty() && QDir().mkpath(spare))
                m_fd = createTemporary(QFile::encodeName(spare) + '/', m_temporary);
    }
    if (m_fd < 0)
        return fail();
    rememberTemporary(m_temporary, fileName);
    return true;
}

QString zlFileReplacement::targetName() const
{
    return QFile::decodeName(m_target);
}

QString zlFileReplacement::temporaryName() const
{
    return QFile::decodeName(m_temporary);
}

bool zlFileReplacement::close(zlWriteDurability durability)
{
    const int fd = m_fd;
    m_fd = -1;
    // The complete replacement takes the bits of the file it replaces.
    if (!m_temporary.isEmpty() && !m_inPlace && ::fchmod(fd, m_mode) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return fail();
    }
    // Bytes waiting to be written in place are synced with the file they reach; only a device or
    // pipe, written directly, may refuse the sync.
    const bool synced = durability != zlWRITE_SYNCED || m_inPlace ||
                        (m_temporary.isEmpty() ? syncDescriptor(fd) : syncFile(fd));
    const QString why = synced ? QString() : systemReason();
    if (!closeDescriptor(fd) && synced)
        return fail();
    if (!synced) {
        m_reason = why;
        discard();
        return false;
    }
    return true;
}

bool zlFileReplacement::install(zlWriteDurability durability)
{
    if (m_temporary.isEmpty())
        return true;
    if (m_inPlace) {
        if (!copyFileOver(m_temporary, m_target, durability))
            return fail();
        discard();
        return true;
    }
    if (!zlWriteStepAllowed("rename") || ::rename(m_temporary.constData(), m_target.constData()) != 0)
        return fail();
    forgetTemporary(m_temporary);
    m_temporary.clear();
    if (durability == zlWRITE_SYNCED) {
        // The new name itself reaches the disk with its folder.
        const int folder = ::open((folderOf(m_target) + '.').constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            syncFile(folder);
            ::close(folder);
        }
    }
    return true;
}

void zlFileReplacement::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    forgetTemporary(m_temporary);
    m_temporary.clear();
}

void zlFileReplacement::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        forgetTemporary(m_temporary);
    }
    m_temporary.clear();
}

zlWholeFileWriter::zlWholeFileWriter(const QString& fileName, zlWriteDurability durability)
    : m_fileName(fileName), m_durability(durability)
{
    if (!m_file.open(fileName))
        fail(m_file.reason());
}

zlWholeFileWriter::~zlWholeFileWriter()
{
    discard();
}

bool zlWholeFileWriter::write(const QByteArray& bytes)
{
    if (m_file.descriptor() < 0)
        return false;
    if (!writeDescriptor(m_file.descriptor(), bytes)) {
        fail(systemReason());
        discard();
        return false;
    }
    return true;
}

QFileDevice* zlWholeFileWriter::device()
{
    if (m_file.descriptor() < 0)
        return nullptr;
    if (!m_device) {
        m_device = std::make_unique<QFile>();
        if (!m_device->open(m_file.descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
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
    if (m_file.descriptor() < 0)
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
    if (!m_file.close(m_durability)) {
        fail(m_file.reason());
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
    if (!m_file.install(m_durability)) {
        fail(m_file.reason());
        discard();
        return false;
    }
    return true;
}

void zlWholeFileWriter::discard()
{
    m_closed = false;
    m_device.reset();
    m_file.discard();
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
    const QString name = fileName.isEmpty() ? QStringLiteral("(no name)") : replacedFileName(fileName);
    t_lastFailure = name + QStringLiteral(": ") + reason;
    for (zlWriteFailures* f = t_failures; f; f = f->m_outer)
        if (!f->m_files.contains(name)) {
            f->m_files.insert(name);
            f->m_lines.append(t_lastFailure);
        }
}

QString zlWriteFailures::reason(const QString& fileName) const
{
    const QString prefix = fileName + QStringLiteral(": ");
    for (const QString& line : m_lines)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return QString();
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

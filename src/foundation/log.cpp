// The program log: a new file each time it is made, held open for the run.
#include "log.h"

#include "foundation/file_steps.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/shown_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

zlLog& zlProgramLog()
{
    static zlLog log;
    return log;
}

namespace
{

// More logs than this made in one second into one folder (or names taken by other files) leave the
// log unwritten.
constexpr int kMostSuffixes = 1000;

QString nameWithSuffix(const QString& stem, int suffix)
{
    return stem + (suffix == 1 ? QString() : "_" + QString::number(suffix)) + ".log";
}

// Why a folder could not be made, in the system's words: a part of its path that stands there as
// something other than a folder (the folder's own name included), else the refusal of the deepest
// folder there to take a new one; empty where neither is seen.
QString whyNotMade(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    QString reached;
    QString deepest = QStringLiteral("/");
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        reached += QLatin1Char('/') + part;
        struct stat status = {};
        if (::stat(QFile::encodeName(reached).constData(), &status) != 0)
            break;
        if (!S_ISDIR(status.st_mode))
            return zlSystemReason(ENOTDIR);
        deepest = reached;
    }
    if (::access(QFile::encodeName(deepest).constData(), W_OK | X_OK) != 0)
        return zlSystemReason(errno);
    return QString();
}

} // namespace

zlLog::zlLog() = default;

zlLog::~zlLog()
{
    closeFile();
}

void zlLog::closeFile()
{
    const std::lock_guard<std::mutex> guard(m_fileMutex);
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_refused = false;
    m_told.clear();
}

void zlLog::reset()
{
    closeFile();
    const std::lock_guard<std::mutex> guard(m_fileMutex);
    m_fileName.clear();
    m_stem.clear();
}

QString zlLog::fileName() const
{
    const std::lock_guard<std::mutex> guard(m_fileMutex);
    return m_fileName;
}

void zlLog::setRefusalListener(std::function<void(const QString&)> listener)
{
    QString told;
    {
        const std::lock_guard<std::mutex> guard(m_fileMutex);
        m_listener = std::move(listener);
        told = m_told;
    }
    if (!told.isEmpty() && m_listener)
        m_listener(told);
}

void zlLog::startFile(const QString& folder)
{
    startFile(folder, QDateTime::currentDateTime());
}

void zlLog::startFile(const QString& folder, const QDateTime& now)
{
    const QString stem =
        folder + "/zelt_simulator_" + now.toString("hh-mm-ss") + "_" + now.toString("dd-MM-yyyy");
    {
        const std::lock_guard<std::mutex> guard(m_fileMutex);
        // The same name again: the log held goes on in its file.
        if (m_file >= 0 && stem == m_stem && !m_refused)
            return;
    }
    closeFile();
    const std::lock_guard<std::mutex> guard(m_fileMutex);
    m_stem = stem;
    m_suffix = 1;
    m_fileName = nameWithSuffix(m_stem, m_suffix);
}

void zlLog::startFileMakingFolder(const QString& folder)
{
    QString why;
    struct stat status = {};
    if (folder.isEmpty()) {
        why = QStringLiteral("no folder is named for it");
    } else if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        errno = 0;
        // outside: the log's folder, as the settings name it.
        if (!zlMakeOutsideFolder(zlOutsidePath(folder))) {
            const int error = errno;
            const QString reason = whyNotMade(folder);
            why = QStringLiteral("its folder cannot be made (%1)")
                      .arg(!reason.isEmpty() ? reason
                           : error != 0      ? zlSystemReason(error)
                                             : QStringLiteral("no reason given"));
        }
    }
    if (folder.isEmpty())
        reset();
    else
        startFile(folder);
    if (why.isEmpty())
        return;
    std::function<void(const QString&)> listener;
    QString told;
    {
        const std::lock_guard<std::mutex> guard(m_fileMutex);
        m_refused = true;
        told = tell(why);
        listener = m_listener;
    }
    if (!told.isEmpty() && listener)
        listener(told);
}

int zlLog::makeFile(QString& why)
{
    for (; m_suffix <= kMostSuffixes; ++m_suffix) {
        const QString name = nameWithSuffix(m_stem, m_suffix);
        zlOwnFileRefused refusal;
        const int fd = zlOpenOwnFile(zlOwnPath(name), O_WRONLY | O_CREAT | O_EXCL | O_APPEND, &refusal);
        if (fd >= 0) {
            m_fileName = name;
            return fd;
        }
        // Whatever stands at the name takes it: the next one is tried.
        if (errno == EEXIST)
            continue;
        m_fileName = name;
        why = errno == ENOENT ? QString() : refusal.words;
        return -1;
    }
    m_suffix = kMostSuffixes;
    why = QStringLiteral("every name up to _%1.log is taken").arg(kMostSuffixes);
    return -1;
}

QString zlLog::tell(const QString& why)
{
    if (!m_told.isEmpty())
        return QString();
    m_told = QStringLiteral("the program log %1is not written: %2")
                 .arg(m_stem.isEmpty() ? QString() : zlQuotedName(m_fileName) + QLatin1Char(' '), why);
    const QByteArray line = "zelt: " + m_told.toLocal8Bit() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    return m_told;
}

bool zlLog::writeLine(const QString& text)
{
    QString told;
    std::function<void(const QString&)> listener;
    const bool written = [&] {
        const std::lock_guard<std::mutex> guard(m_fileMutex);
        if (m_fileName.isEmpty() || m_refused)
            return false;
        // The file held is written for as long as it is the one at the name; one removed or moved
        // away meanwhile (a user who cleared the log) gives way to a new one.
        struct stat named = {};
        const QString before = m_fileName;
        bool goesOn = false;
        if (m_file >= 0 && (::lstat(QFile::encodeName(m_fileName).constData(), &named) != 0 ||
                            named.st_dev != m_device || named.st_ino != m_inode)) {
            ::close(m_file);
            m_file = -1;
            goesOn = true;
        }
        const bool made = m_file < 0;
        if (made) {
            QString why;
            m_file = makeFile(why);
            if (m_file < 0) {
                // A missing folder may be made yet; anything else ends the log, told once.
                if (!why.isEmpty()) {
                    m_refused = true;
                    told = tell(why);
                    listener = m_listener;
                }
                return false;
            }
            struct stat opened = {};
            ::fstat(m_file, &opened);
            m_device = opened.st_dev;
            m_inode = opened.st_ino;
        }
        QString shown = zlEscapedControls(text, zlLINE_ENDS_KEPT);
        // A log that had to take another name says which file it goes on from.
        if (goesOn && m_fileName != before)
            shown = QStringLiteral("The log goes on here from %1, which is no longer its file\r\n")
                        .arg(zlQuotedName(before)) +
                    shown;
        // In UTF-8, whatever the locale: a name in another script is shown as itself.
        QByteArray bytes = shown.toUtf8();
        bytes.append("\r\n", 2);
        // Written past the writers' test hook: a test that fails a write step still reads the log.
        struct stat size = {};
        ::fstat(m_file, &size);
        for (qint64 done = 0; done < bytes.size();) {
            const ssize_t n =
                ::write(m_file, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // What arrived of the line is taken off again, and that lines are lost is told,
                // once; the lines after it are tried (a full file system may have room again).
                const QString why = zlSystemReason(n == 0 ? EIO : errno);
                const bool cutBack = ::ftruncate(m_file, size.st_size) == 0;
                Q_UNUSED(cutBack)
                told = tell(why);
                listener = m_listener;
                return false;
            }
            done += n;
        }
        return true;
    }();
    if (!told.isEmpty() && listener)
        listener(told);
    return written;
}

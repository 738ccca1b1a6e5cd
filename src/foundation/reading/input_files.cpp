// Input files opened through the reader of found files, following the user's links.
#include "foundation/reading/input_files.h"

#include "foundation/file_steps.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "foundation/writer_files.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr qint64 kDefaultLineLimit = qint64(1) << 20;
constexpr qint64 kDefaultSizeLimit = qint64(256) << 20;
qint64 lineLimit = kDefaultLineLimit;
qint64 sizeLimit = kDefaultSizeLimit;

QString tooLarge()
{
    return QStringLiteral("it is larger than %1 bytes").arg(sizeLimit);
}

// Follows the line ends of a text as its blocks come: CR LF, LF and CR each end one line.
class LineWatch
{
  public:
    // False once a line has grown longer than the bound or holds a zero byte, which no text holds.
    bool take(const char* bytes, qint64 size, qint64& used)
    {
        used = 0;
        for (; used < size; ++used) {
            const char c = bytes[used];
            if (c == '\0') {
                m_zero = true;
                return false;
            }
            if (c == '\n' || c == '\r') {
                if (!(c == '\n' && m_afterReturn))
                    ++m_line;
                m_afterReturn = c == '\r';
                m_length = 0;
                continue;
            }
            m_afterReturn = false;
            if (++m_length > lineLimit)
                return false;
        }
        return true;
    }
    // Whether the read stopped at a zero byte, not at a line too long.
    bool zero() const { return m_zero; }
    // The number of the line being read, from 1.
    qint64 line() const { return m_line + 1; }

  private:
    qint64 m_line = 0;
    qint64 m_length = 0;
    bool m_afterReturn = false;
    bool m_zero = false;
};

// The mode asked for, for reading only.
QIODevice::OpenMode readingMode(QIODevice::OpenMode mode)
{
    // by name: the modes an input is never opened with, taken away
    const QIODevice::OpenMode writing = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Truncate;
    return (mode | QIODevice::ReadOnly) & ~writing;
}

QString notAFile(const QString& name)
{
    const QString why = zlNotAnInputFile(name);
    return why.isEmpty() ? QStringLiteral("it is not a regular file") : why;
}

} // namespace

bool zlOpenInputFile(QFile& file, const zlInputTarget& input, QIODevice::OpenMode mode, QString* why)
{
    const QString& name = input.path();
    // The program's built-in resources are no files of the system: Qt reads them.
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1String("qrc:"))) {
        file.setFileName(name);
        const bool opened = file.open(readingMode(mode));
        if (!opened && why)
            *why = QStringLiteral("no such resource");
        return opened;
    }
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = name.isEmpty() ? -1 : zlOpenFoundFile(input, zlLINKS_FOLLOWED, status, found);
    if (fd < 0) {
        const int error = errno;
        if (why)
            *why = found == zlFOUND_MISSING ? QStringLiteral("no such file")
                   : found == zlFOUND_NOT_A_FILE
                       ? notAFile(name)
                       : QStringLiteral("it cannot be read (") + zlSystemReason(error) + QLatin1Char(')');
        errno = error;
        return false;
    }
    if (!file.open(fd, readingMode(mode), QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("it cannot be read");
        return false;
    }
    return true;
}

zlFoundFile zlFindInput(const zlInputTarget& input)
{
    const QString& name = input.path();
    struct stat status = {};
    zlFoundFile found = zlFOUND_MISSING;
    const int fd = name.isEmpty() ? -1 : zlOpenFoundFile(input, zlLINKS_FOLLOWED, status, found);
    if (fd >= 0)
        ::close(fd);
    return found;
}

QString zlNotAnInputFile(const QString& name)
{
    struct stat status = {};
    if (name.isEmpty() || ::stat(QFile::encodeName(name).constData(), &status) != 0 ||
        S_ISREG(status.st_mode))
        return QString();
    return zlNotRegularFileWords(status);
}

qint64 zlInputLineLimit()
{
    return lineLimit;
}

qint64 zlInputSizeLimit()
{
    return sizeLimit;
}

void zlSetInputLimits(qint64 line, qint64 size)
{
    lineLimit = line > 0 ? line : kDefaultLineLimit;
    sizeLimit = size > 0 ? size : kDefaultSizeLimit;
}

namespace
{

// Reads the opened input block by block, held to the size bound also while it grows; take gets
// each block and answers the bytes of it to keep (fewer ends the read), or -1 with the reason to
// refuse. bytes gets what was kept; emptied, with the reason in why, on a refusal.
template <typename Take> bool readBounded(QFile& file, QByteArray* bytes, QString* why, Take take)
{
    auto refuse = [&](const QString& reason) {
        if (bytes)
            bytes->clear();
        if (why)
            *why = reason;
        return false;
    };
    if (file.size() > sizeLimit)
        return refuse(tooLarge());
    QByteArray block(1 << 16, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return refuse(QStringLiteral("it cannot be read (") + file.errorString() + QLatin1Char(')'));
        if (n == 0)
            return true;
        total += n;
        if (total > sizeLimit)
            return refuse(tooLarge());
        QString reason;
        const qint64 used = take(block.constData(), n, reason);
        if (used < 0)
            return refuse(reason);
        if (bytes)
            bytes->append(block.constData(), static_cast<int>(used));
        if (used < n)
            return true;
    }
}

} // namespace

bool zlReadTextInput(const zlInputTarget& input, QByteArray* text, QString* why)
{
    const QString& name = input.path();
    if (text)
        text->clear();
    QFile file;
    if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, why))
        return false;
    LineWatch lines;
    return readBounded(file, text, why, [&](const char* block, qint64 size, QString& reason) -> qint64 {
        qint64 used = 0;
        if (!lines.take(block, size, used)) {
            // One substitution of all the numbers: a "%1" in the file's name stays as it is.
            const QString line = QString::number(lines.line());
            reason = lines.zero() ? QStringLiteral("line %1 of %2 holds a zero byte: it is no text")
                                        .arg(line, zlQuotedName(name))
                                  : QStringLiteral("line %1 of %2 is longer than %3 bytes")
                                        .arg(line, zlQuotedName(name), QString::number(lineLimit));
            return -1;
        }
        return used;
    });
}

bool zlReadTextInputOrRefuse(const zlInputTarget& input, const QString& name, QByteArray& text)
{
    QString why;
    if (zlReadTextInput(input, &text, &why))
        return true;
    zlSetErrorFileName(name);
    zlSetErrorReason(why);
    return false;
}

bool zlOpenInputFileOrRefuse(QFile& file, const zlInputTarget& input, const QString& name,
                             QIODevice::OpenMode mode)
{
    QString why;
    if (zlOpenInputFile(file, input, mode, &why))
        return true;
    zlSetErrorFileName(name);
    zlSetErrorReason(why);
    return false;
}

QString zlTextInputFailure(const QString& name, const QString& why)
{
    const QString named = zlQuotedName(name);
    return why.contains(named) ? why : named + QStringLiteral(": ") + why;
}

bool zlReadInputFile(const zlInputTarget& input, QByteArray& bytes, QString* why)
{
    bytes.clear();
    QFile file;
    if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, why))
        return false;
    return readBounded(file, &bytes, why, [](const char*, qint64 size, QString&) { return size; });
}

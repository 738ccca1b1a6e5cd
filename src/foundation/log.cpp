// The program log and the text-file writers.
#include "log.h"

#include "file_bytes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

zlLog& zlProgramLog()
{
    static zlLog log;
    return log;
}

namespace
{

// More processes than this starting in one second into one folder share the last name.
constexpr int kMostSuffixes = 1000;

// The lock file that claims a log name: in the system's temporary folder, named after a hash of
// the log's absolute path, so that the log's own folder gets no extra file.
QString claimName(const QString& logName)
{
    const QByteArray path = QFileInfo(logName).absoluteFilePath().toUtf8();
    return QDir(QDir::tempPath())
        .filePath("zelt_log_" + QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex() + ".lock");
}

} // namespace

zlLog::zlLog() = default;
zlLog::~zlLog() = default;

void zlLog::reset()
{
    m_claim.reset();
    m_fileName.clear();
}

void zlLog::startFile(const QString& folder)
{
    startFile(folder, QDateTime::currentDateTime());
}

void zlLog::startFile(const QString& folder, const QDateTime& now)
{
    // This log's own claim is given up first: a new name in the same second continues its file.
    m_claim.reset();
    const QString stem =
        folder + "/zelt_simulator_" + now.toString("hh-mm-ss") + "_" + now.toString("dd-MM-yyyy");
    for (int k = 1; k <= kMostSuffixes; ++k) {
        const QString name = stem + (k == 1 ? QString() : "_" + QString::number(k)) + ".log";
        m_fileName = name;
        auto claim = std::make_unique<QLockFile>(claimName(name));
        claim->setStaleLockTime(0); // a claim is stale only when its process no longer runs
        // A claim left by a process that no longer runs is taken over.
        if (claim->tryLock(0)) {
            m_claim = std::move(claim);
            return;
        }
        if (claim->error() != QLockFile::LockFailedError)
            return; // no claim can be made here (temporary folder not writable): the plain name
    }
}

bool zlLog::writeLine(const QString& text)
{
    const QString name = m_fileName;
    if (name.isEmpty())
        return false;
    QFile file(name);
    // Append mode: an existing log is continued, never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray bytes = text.toLatin1();
    bytes.append("\r\n", 2);
    file.write(bytes);
    file.close();
    return true;
}

bool zlWriteTextFile(const QString& text, const QString& fileName, bool overwrite)
{
    const QByteArray bytes = text.toLatin1();
    return overwrite ? zlWriteWholeFile(fileName, bytes) : zlAppendToFile(fileName, bytes);
}

void zlAppendHistogramLine(const QVector<int>& counts, const QString& title, const QString& fileName,
                           const QString& maxText)
{
    int total = 0;
    for (int c : counts)
        total += c;

    QString line = " " + title;
    if (title.size() < 16)
        line += QString(16 - title.size(), QLatin1Char(' '));
    QString countPiece = " N = " + QString::number(total);
    if (countPiece.size() < 12)
        countPiece += QString(12 - countPiece.size(), QLatin1Char(' '));
    line += countPiece;
    if (maxText.size() > 3)
        line += " \t gMax=" + maxText;
    line += "\r\n";
    line += QString(10, QLatin1Char(' '));

    float running = 0.0f;
    for (int c : counts) {
        running += static_cast<float>(c);
        const float percent = running * 100.0f / static_cast<float>(total);
        line += "    " + QString::number(static_cast<double>(percent), 'f', 2);
    }
    line += "\r\n";
    zlWriteTextFile(line, fileName, false);
}

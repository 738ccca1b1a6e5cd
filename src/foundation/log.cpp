// The program log and the text-file writers.
#include "log.h"

#include <QDateTime>
#include <QFile>

zlLog& zlProgramLog()
{
    static zlLog log;
    return log;
}

void zlLog::startFile(const QString& folder)
{
    const QDateTime now = QDateTime::currentDateTime();
    m_fileName =
        folder + "/zelt_simulator_" + now.toString("hh-mm-ss") + "_" + now.toString("dd-MM-yyyy") + ".log";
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

void zlWriteTextFile(const QString& text, const QString& fileName, bool overwrite)
{
    QFile file(fileName);
    const QIODevice::OpenMode mode =
        overwrite ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
    if (!file.open(mode))
        return;
    file.write(text.toLatin1());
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

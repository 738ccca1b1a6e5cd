// The text-file writers of reports and traces.
#include "foundation/text_files.h"

#include "foundation/file_bytes.h"
#include "foundation/log.h"
#include "foundation/project_folder.h"

// Builds report text in memory and passes it as Latin-1 bytes to the whole-file writer or the
// appender. A histogram is put together as one string, so both its lines reach the file in a
// single append. Making a folder reports on two paths: notes go to the log and the caller, a
// failure to the write-failure collectors.
bool zlWriteTextFile(const QString& text, const zlFileTarget& file, bool overwrite)
{
    const QByteArray bytes = text.toLatin1();
    return overwrite ? zlWriteWholeFile(file, bytes, nullptr, zlWRITE_SYNCED)
                     : zlAppendToFile(file, bytes, nullptr);
}

bool zlAppendHistogramLine(const QVector<int>& counts, const QString& title, const zlFileTarget& file,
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
    // Each figure includes the bins before it: counts 1, 3 and 4 give 12.50, 50.00 and 100.00.
    for (int c : counts) {
        running += static_cast<float>(c);
        const float percent = running * 100.0f / static_cast<float>(total);
        line += "    " + QString::number(static_cast<double>(percent), 'f', 2);
    }
    line += "\r\n";
    return zlWriteTextFile(line, file, false);
}

bool zlMakeOwnFolder(const zlProjectFolder& folder, const QString& relative, QStringList& moved)
{
    QStringList notes;
    const bool made = folder.ownFolder(relative, &notes);
    // Taken before the log is written, since calls made there can change errno, which the failure
    // words below need.
    const int error = errno;
    for (const QString& note : qAsConst(notes))
        zlProgramLog().writeLine(note);
    moved << notes;
    if (!made)
        zlWriteFailures::note(folder.path() + QLatin1Char('/') + relative,
                              QStringLiteral("the folder cannot be made (") + zlSystemReason(error) +
                                  QLatin1Char(')'));
    return made;
}

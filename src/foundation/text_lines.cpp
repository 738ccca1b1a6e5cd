// Reading the lines of an 8-bit text file.
#include "foundation/text_lines.h"

#include <QFile>
#include <QRegularExpression>

// Loads a file whole and splits its Latin-1 text into lines; the list stays untouched when the
// file does not open.
bool zlReadTextLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // CR LF leaves an empty piece between, dropped by SkipEmptyParts.
    static const QRegularExpression lineEnds(QStringLiteral("[\n\r]"));
    lines = QString::fromLatin1(bytes).split(lineEnds, Qt::SkipEmptyParts);
    return true;
}

// Reading the lines of an 8-bit text file.
#include "foundation/reading/text_lines.h"
#include "foundation/outside_path.h"

#include "foundation/reading/input_files.h"

#include <QRegularExpression>

// Cuts the text only after the whole file passed its checks, so a refusal leaves lines as it was.
bool zlReadTextLines(const zlInputTarget& file, QStringList& lines, QString* why)
{
    QByteArray bytes;
    if (!zlReadTextInput(file, &bytes, why))
        return false;
    static const QRegularExpression lineEnds(QStringLiteral("[\n\r]"));
    // CR LF cuts twice and the empty part between is dropped: "a\r\n\r\nb" gives "a" and "b", so
    // indexes are no file line numbers.
    lines = QString::fromLatin1(bytes).split(lineEnds, Qt::SkipEmptyParts);
    return true;
}

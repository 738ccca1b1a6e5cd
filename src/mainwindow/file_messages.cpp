// How the window's messages name files, and the box that reports a file it could not write.
#include "mainwindow/file_messages.h"

#include "foundation/host.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"

QString zlFileLeaf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString zlShownFileName(const QString& path)
{
    return zlQuotedName(zlFileLeaf(path));
}

void zlReportCannotWrite(const QString& title, const QString& path)
{
    zlCurrentHost()->message(zlMESSAGE_WARNING, title, zlCannotWriteText(path, zlFileLeaf(path)));
}

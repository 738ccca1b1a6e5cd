// The action journal: file naming, the comment and opening lines, and one reopen per appended line.
#include "script/script_journal.h"

#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "script/script_text.h"

#include <QDateTime>
#include <QDir>

int zlScriptJournal::open(const QString& projectPath, const QString& tempFolder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd hh_mm_ss"));
    const QString fileName = projectPath.mid(projectPath.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);

    // The journal lies in the program's temporary folder: no project's file.
    m_fileName = tempFolder + QStringLiteral("/Simulator_scripts/");
    zlMakeOutsideFolder(zlOutsidePath(m_fileName));
    if (QDir(m_fileName).exists() && QDir(m_fileName).isReadable()) {
        m_fileName += baseName + QStringLiteral(".js");
        if (zlWriteWholeFile(zlOutsidePath(m_fileName),
                             QByteArray("// Log was created at ") + stamp.toLatin1() + "\r\n"))
            return OK;
    }
    zlProgramLog().writeLine(QStringLiteral("Can't create new log file for \r\n") + projectPath);
    return CANNOT_CREATE;
}

int zlScriptJournal::appendLine(const QString& statement)
{
    if (m_fileName.isEmpty())
        return NOT_STARTED;
    QByteArray line = statement.toLatin1();
    line += "\r\n";
    // A line that does not fit is taken back off the file whole.
    if (!zlAppendToFile(zlOutsidePath(m_fileName), line)) {
        // A journal with a hole in it would replay to another state: it ends here.
        stop();
        return CANNOT_WRITE;
    }
    return OK;
}

int zlScriptJournal::startForProject(const QString& projectPath)
{
    const int opened = open(projectPath, zlCurrentHost()->tempFolder());
    if (opened != OK)
        return opened;
    // A current folder that was deleted has no path (empty): the project's path stays whole then.
    QString cwd = QDir::currentPath();
    if (!cwd.isEmpty() && !cwd.endsWith(QLatin1Char('/')))
        cwd += QLatin1Char('/');
    const QString named = !cwd.isEmpty() && projectPath.startsWith(cwd, Qt::CaseSensitive)
                              ? projectPath.mid(cwd.size())
                              : projectPath;
    const int appended =
        appendLine(QStringLiteral("OpenZlt(") + zlScriptText::quoteText(named) + QStringLiteral(");"));
    if (appended != OK) {
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Error writing script log"),
                                 QStringLiteral("Cannot write string in log"));
        return appended;
    }
    return OK;
}

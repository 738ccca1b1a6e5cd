// The action journal: file naming, the comment and opening lines, and one reopen per appended line.
#include "script/script_journal.h"

#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "script/script_text.h"

#include <QDateTime>
#include <QDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

int zlScriptJournal::open(const QString& projectPath, const QString& tempFolder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd hh_mm_ss"));
    const QString fileName = projectPath.mid(projectPath.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);

    // The journal lies in the program's own folder of its temporary folder, no project's file: the
    // temporary folder is the user's choice, made where missing; the folder in it is the
    // program's (whatever else stands at its name is moved aside), and the journal is reached
    // through them, never through a link put at either name.
    m_fileName = tempFolder + QStringLiteral("/Simulator_scripts/");
    m_folder.reset();
    QString why;
    // outside: the temporary folder the settings name, made where missing.
    if (zlMakeOutsideFolder(zlOutsidePath(tempFolder))) {
        // outside: that temporary folder, held by its name.
        const std::shared_ptr<zlProjectFolder> temp = zlHoldFolder(zlOutsidePath(tempFolder));
        QStringList moved;
        if (temp && zlMakeOwnFolder(*temp, QStringLiteral("Simulator_scripts"), moved)) {
            m_folder = temp;
            m_baseName = baseName + QStringLiteral(".js");
            m_fileName += m_baseName;
            struct stat made = {};
            if (zlWriteWholeFile(target(), QByteArray("// Log was created at ") + stamp.toLatin1() + "\r\n",
                                 &why) &&
                zlStatFile(target(), made)) {
                m_device = made.st_dev;
                m_inode = made.st_ino;
                return OK;
            }
        }
    }
    // One line, the names in it quoted: a line break of its own would split it.
    zlProgramLog().writeLine(
        QStringLiteral("Can't create new log file for ") + zlQuotedName(projectPath) +
        (why.isEmpty() ? QString()
                       : QStringLiteral(": ") + zlQuotedName(m_fileName) + QStringLiteral(": ") + why));
    return CANNOT_CREATE;
}

zlFileTarget zlScriptJournal::target() const
{
    if (!m_folder)
        return zlOwnPath(m_fileName);
    return zlFileTarget::own(m_folder->file(QStringLiteral("Simulator_scripts/") + m_baseName));
}

int zlScriptJournal::appendLine(const QString& statement)
{
    if (m_fileName.isEmpty())
        return NOT_STARTED;
    QByteArray line = statement.toLatin1();
    line += "\r\n";
    // A line that does not fit is taken back off the file whole.
    QString why;
    const int fd = openMade(why);
    const bool written = fd >= 0 && zlAppendToHeldFile(fd, m_fileName, line, &why);
    if (fd >= 0 && !zlCloseDescriptor(fd) && written)
        why = zlSystemReason();
    if (!written || !why.isEmpty()) {
        zlProgramLog().writeLine(QStringLiteral("The action journal ") + zlQuotedName(m_fileName) +
                                 QStringLiteral(" is not written: ") + why);
        // A journal with a hole in it would replay to another state: it ends here.
        stop();
        return CANNOT_WRITE;
    }
    return OK;
}

int zlScriptJournal::openMade(QString& why)
{
    zlOwnFileRefused refused;
    int fd = zlOpenOwnFile(target(), O_WRONLY | O_APPEND, &refused);
    if (fd < 0 && errno == ENOENT) {
        // Removed since: made again, new; whatever stands at the name meanwhile is not taken.
        fd = zlOpenOwnFile(target(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND, &refused);
        struct stat made = {};
        if (fd >= 0 && ::fstat(fd, &made) == 0) {
            m_device = made.st_dev;
            m_inode = made.st_ino;
        }
    }
    if (fd < 0) {
        why = errno == EEXIST ? QStringLiteral("another file was put at its name") : refused.words;
        return -1;
    }
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != m_device || opened.st_ino != m_inode) {
        zlCloseDescriptor(fd);
        why = QStringLiteral("another file was put at its name, not the journal this run made");
        return -1;
    }
    return fd;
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

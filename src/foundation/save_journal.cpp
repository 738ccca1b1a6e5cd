// The journal of files replaced together, and what the next open or save does with one that a
// stopped save left: completed when whole, undone when torn or when a step cannot be done.
#include "foundation/save_journal.h"

#include "foundation/file_bytes.h"
#include "foundation/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QByteArray kHeading = "zelt save journal 1\n";

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

bool exists(const QString& name)
{
    struct stat s = {};
    return ::lstat(encoded(name).constData(), &s) == 0;
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool removeFile(const QString& name)
{
    return zlWriteStepAllowed("remove") && (::unlink(encoded(name).constData()) == 0 || errno == ENOENT);
}

// Renames, then syncs the folder of the new name.
bool renameFile(const QString& from, const QString& to)
{
    return zlWriteStepAllowed("rename") &&
           ::rename(encoded(from).constData(), encoded(to).constData()) == 0 && zlSyncFolderOf(encoded(to));
}

bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// Whether the name is one of the writer's own files: the only kind a journal may have removed.
bool isWriterFile(const QString& name)
{
    return zlWriterFileProcess(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1)) > 0;
}

QByteArray journalText(const QVector<zlJournalEntry>& entries)
{
    QByteArray text = kHeading + "pid " + QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    for (const zlJournalEntry& e : entries)
        text += QByteArray(e.inPlace ? "in-place" : "rename") + '\t' + encoded(e.target).toPercentEncoding() +
                '\t' + encoded(e.staged).toPercentEncoding() + '\t' + encoded(e.kept).toPercentEncoding() +
                '\n';
    return text + "end " + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex() + '\n';
}

// A journal as read back: whole only when its closing line holds the checksum of all before it.
struct ReadJournal {
    bool whole = false;
    qint64 pid = 0;
    QVector<zlJournalEntry> entries;
};

ReadJournal readJournal(const QString& fileName)
{
    ReadJournal journal;
    const QByteArray text = zlReadWholeFile(fileName);
    const int end = text.lastIndexOf("\nend ");
    journal.whole = text.startsWith(kHeading) && end > 0 && text.endsWith('\n') &&
                    text.mid(end + 5, text.size() - end - 6) ==
                        QCryptographicHash::hash(text.left(end + 1), QCryptographicHash::Sha1).toHex();
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (line.startsWith("pid "))
            journal.pid = line.mid(4).toLongLong();
        if (fields.size() != 4)
            continue;
        zlJournalEntry e;
        e.inPlace = fields.at(0) == "in-place";
        e.target = QFile::decodeName(QByteArray::fromPercentEncoding(fields.at(1)));
        e.staged = QFile::decodeName(QByteArray::fromPercentEncoding(fields.at(2)));
        e.kept = QFile::decodeName(QByteArray::fromPercentEncoding(fields.at(3)));
        journal.entries.append(e);
    }
    return journal;
}

// Removes the staged and kept files of the entries (the writer's own only).
void removeNamedFiles(const QVector<zlJournalEntry>& entries)
{
    for (const zlJournalEntry& e : entries)
        for (const QString& name : {e.staged, e.kept})
            if (!name.isEmpty() && isWriterFile(name))
                removeFile(name);
}

zlJournalOutcome settleJournal(const QString& journal, const QVector<zlJournalEntry>& entries,
                               QString* failedTarget, QString* reason)
{
    // Forward: a staged file still there is put in place (again, for one written in place).
    bool forward = true;
    for (const zlJournalEntry& e : entries) {
        if (!exists(e.staged))
            continue;
        if (!(e.inPlace ? zlWriteFileOver(encoded(e.staged), encoded(e.target))
                        : renameFile(e.staged, e.target))) {
            forward = false;
            if (failedTarget)
                *failedTarget = e.target;
            if (reason)
                *reason = systemReason();
            break;
        }
    }
    if (!forward) {
        // Back: every target that took its new bytes gets its older ones again.
        for (int i = entries.size() - 1; i >= 0; --i) {
            const zlJournalEntry& e = entries.at(i);
            bool back = true;
            if (e.inPlace)
                back = e.kept.isEmpty() || !exists(e.kept) ||
                       zlWriteFileOver(encoded(e.kept), encoded(e.target));
            else if (!exists(e.staged))
                back =
                    e.kept.isEmpty() ? removeFile(e.target) : !exists(e.kept) || renameFile(e.kept, e.target);
            if (!back) {
                if (reason)
                    *reason += QStringLiteral("; the older bytes of %1 cannot be put back: %2")
                                   .arg(e.target, systemReason());
                return zlJOURNAL_STUCK;
            }
        }
    }
    // One state or the other throughout: the journal goes, then the files it names. A journal
    // that cannot be removed finds nothing left to put in place the next time.
    if (removeFile(journal))
        zlSyncFolderOf(encoded(journal));
    removeNamedFiles(entries);
    return forward ? zlJOURNAL_COMPLETED : zlJOURNAL_UNDONE;
}

// The journals a project's save may have left: beside the project file (under a name of its hash
// where the project file's own name leaves no room), in its state folder, and, where even that
// could not be had, in the system's temporary folder.
QStringList journalPlaces(const zlSaveJournal& journal, const QString& projectFile)
{
    const QFileInfo project(projectFile);
    const QByteArray hash =
        QCryptographicHash::hash(encoded(projectFile), QCryptographicHash::Sha1).toHex().left(20);
    const QString name =
        encoded(project.fileName()).size() + 11 <= NAME_MAX ? project.fileName() : QString::fromLatin1(hash);
    return {project.absolutePath() + QStringLiteral("/.") + name + QStringLiteral(".zljournal"),
            journal.stateFolder() + QStringLiteral("/journal"),
            QDir::tempPath() + QStringLiteral("/.") + QString::fromLatin1(hash) +
                QStringLiteral(".zljournal")};
}

} // namespace

zlSaveJournal::zlSaveJournal(const QString& projectFile)
    : m_project(QFileInfo(projectFile).absoluteFilePath())
{
    const QStringList places = journalPlaces(*this, m_project);
    m_fileName = ::access(encoded(QFileInfo(m_project).absolutePath()).constData(), W_OK) == 0 ? places.at(0)
                 : !stateFolder(true).isEmpty()                                                ? places.at(1)
                                                                                               : places.at(2);
}

QString zlSaveJournal::spareFolder() const
{
    const QString state = stateFolder(true);
    return state.isEmpty() ? QDir::tempPath() : state;
}

QString zlSaveJournal::stateFolder(bool make) const
{
    const QString root = zlWriterStateFolder(make);
    if (root.isEmpty())
        return QString();
    const QString folder =
        root + '/' + QCryptographicHash::hash(encoded(m_project), QCryptographicHash::Sha1).toHex().left(20);
    if (make) {
        if (!QDir().mkpath(folder))
            return QString();
        ::chmod(encoded(folder).constData(), 0700);
    }
    return folder;
}

QString zlSaveJournal::fileName() const
{
    return m_fileName;
}

bool zlSaveJournal::write(const QVector<zlJournalEntry>& entries, QString* reason)
{
    // An empty, private journal first, whose bits the whole one takes: empty, it is a torn one.
    // One that is there already belongs to a save of the project that goes on in another process.
    const int fd = ::open(encoded(m_fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ::fchmod(fd, 0600) == 0;
    const QString why = made ? QString() : systemReason();
    if (fd >= 0)
        ::close(fd);
    if (made && zlWriteWholeFile(m_fileName, journalText(entries), reason))
        return true;
    if (!made && reason)
        *reason = why;
    if (fd >= 0)
        ::unlink(encoded(m_fileName).constData());
    return false;
}

zlJournalOutcome zlSaveJournal::settle(const QVector<zlJournalEntry>& entries, QString* failedTarget,
                                       QString* reason)
{
    return settleJournal(m_fileName, entries, failedTarget, reason);
}

bool zlKeepOlderFile(const QString& target, bool inPlace, const QString& folder, QString& kept)
{
    QByteArray name;
    const int fd = zlCreateWriterFile(encoded(folder) + '/', name);
    if (fd < 0)
        return false;
    ::close(fd);
    kept = QFile::decodeName(name);
    // A second name of the older file costs no space and keeps it as it was, owner and all.
    if (!inPlace && ::unlink(name.constData()) == 0) {
        if (zlWriteStepAllowed("link") && ::link(encoded(target).constData(), name.constData()) == 0)
            return true;
        const int fd2 = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd2 < 0)
            return false;
        ::close(fd2);
    }
    return zlWriteFileOver(encoded(target), name);
}

bool zlRecoverInterruptedSave(const QString& projectFile, QString* reason)
{
    const zlSaveJournal journal(projectFile);
    const QString project = QFileInfo(projectFile).absoluteFilePath();
    bool settled = true;
    for (const QString& place : journalPlaces(journal, project)) {
        if (!exists(place))
            continue;
        const ReadJournal found = readJournal(place);
        // A save that goes on in another process is its own to finish.
        if (found.pid != ::getpid() && processRunning(found.pid))
            continue;
        const bool ours =
            std::all_of(found.entries.begin(), found.entries.end(), [](const zlJournalEntry& e) {
                return isWriterFile(e.staged) && (e.kept.isEmpty() || isWriterFile(e.kept));
            });
        if (!found.whole || !ours) {
            // Torn: it was never complete, so no target was touched yet.
            removeNamedFiles(found.entries);
            if (removeFile(place))
                zlSyncFolderOf(encoded(place));
            zlProgramLog().writeLine(QStringLiteral("An interrupted save of ") + project +
                                     QStringLiteral(" was undone: its files were not yet replaced"));
            continue;
        }
        QString failed;
        QString why;
        switch (settleJournal(place, found.entries, &failed, &why)) {
        case zlJOURNAL_COMPLETED:
            zlProgramLog().writeLine(QStringLiteral("Completed an interrupted save of ") + project);
            break;
        case zlJOURNAL_UNDONE:
            zlProgramLog().writeLine(QStringLiteral("An interrupted save of ") + project +
                                     QStringLiteral(" could not be completed (") + failed +
                                     QStringLiteral(": ") + why +
                                     QStringLiteral("); it was undone, the older project is whole"));
            break;
        case zlJOURNAL_STUCK:
            settled = false;
            if (reason)
                *reason = QStringLiteral("an interrupted save could be neither completed nor undone (") +
                          failed + QStringLiteral(": ") + why + QStringLiteral("); its journal is ") + place;
            zlProgramLog().writeLine(QStringLiteral("An interrupted save of ") + project +
                                     QStringLiteral(" could be neither completed nor undone (") + failed +
                                     QStringLiteral(": ") + why + QStringLiteral("); its journal stays: ") +
                                     place);
            break;
        }
    }
    zlRemoveLeftWriterFiles({QFileInfo(project).absolutePath(), journal.stateFolder(),
                             zlWriterStateFolder(false), QDir::tempPath()});
    QDir().rmdir(journal.stateFolder());
    return settled;
}

void zlRemoveLeftWriterFiles(const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The files a journal still names wait for it.
        QSet<QString> named;
        for (const QString& name : names)
            if (name.endsWith(QStringLiteral(".zljournal")) || name == QStringLiteral("journal"))
                for (const zlJournalEntry& e : readJournal(dir.filePath(name)).entries)
                    named << QFileInfo(e.staged).absoluteFilePath() << QFileInfo(e.kept).absoluteFilePath();
        for (const QString& name : names) {
            const QString path = dir.absoluteFilePath(name);
            const qint64 pid = zlWriterFileProcess(name);
            if (pid > 0 && pid != ::getpid() && !processRunning(pid) && !named.contains(path))
                ::unlink(encoded(path).constData());
        }
    }
}

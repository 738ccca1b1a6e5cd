// Files written as one set under temporary names and put in place together.
#include "scene/staged_files.h"

#include "foundation/file_bytes.h"
#include "foundation/save_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <cerrno>
#include <cstring>

#include <unistd.h>

zlStagedFiles::zlStagedFiles(const QString& projectFile) : m_project(projectFile)
{
}

zlStagedFiles::~zlStagedFiles()
{
    discard();
}

QString zlStagedFiles::stage(const QString& target)
{
    const int i = m_targets.indexOf(target);
    if (i >= 0)
        return m_files.at(static_cast<size_t>(i))->temporaryName();
    auto file = std::make_unique<zlFileReplacement>();
    if (!m_project.isEmpty())
        file->setSpareFolder(zlSaveJournal(m_project).stateFolder());
    // The writers write the temporary file by its name.
    if (!file->open(target) || !file->close(zlWRITE_UNSYNCED)) {
        zlWriteFailures::note(target, file->reason());
        return QString();
    }
    const QString temporary = file->temporaryName();
    m_targets.append(target);
    m_files.push_back(std::move(file));
    return temporary;
}

void zlStagedFiles::unstage(const QString& target)
{
    const int i = m_targets.indexOf(target);
    if (i < 0)
        return;
    m_targets.removeAt(i);
    m_files.erase(m_files.begin() + i);
}

bool zlStagedFiles::contains(const QString& target) const
{
    return m_targets.contains(target);
}

bool zlStagedFiles::commit(const QString& last)
{
    m_failed.clear();
    m_journal.clear();
    m_olderWhole = true;
    QList<int> order;
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) != last)
            order.append(i);
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) == last)
            order.append(i);
    if (!m_project.isEmpty())
        return commitThroughJournal(order);
    for (int i : order) {
        // A rename replaces an existing target in one step, so a reader sees the old file or the
        // new one, never none.
        zlFileReplacement& file = *m_files.at(static_cast<size_t>(i));
        if (!file.install(zlWRITE_SYNCED)) {
            m_failed = m_targets.at(i);
            m_olderWhole = false;
            zlWriteFailures::note(m_failed, file.reason());
            discard();
            return false;
        }
    }
    m_targets.clear();
    m_files.clear();
    return true;
}

bool zlStagedFiles::commitThroughJournal(const QList<int>& order)
{
    zlSaveJournal journal(m_project);
    QVector<zlJournalEntry> entries;
    QStringList names; // the targets as the caller named them, beside the entries
    auto fail = [&](const QString& target, const QString& reason) {
        m_failed = target;
        zlWriteFailures::note(target, reason);
        for (const zlJournalEntry& e : qAsConst(entries))
            if (!e.kept.isEmpty())
                ::unlink(QFile::encodeName(e.kept).constData());
        discard();
        return false;
    };
    // Every new file complete and synced (by the whole-file writer that wrote it), and the older
    // bytes of each target kept, before the journal says that the set is to be put in place.
    for (int i : order) {
        zlFileReplacement& file = *m_files.at(static_cast<size_t>(i));
        if (file.temporaryName().isEmpty())
            continue; // a device or pipe, already written
        zlJournalEntry e;
        e.target = file.targetName();
        e.staged = file.temporaryName();
        e.inPlace = file.inPlace();
        if (file.replacesFile()) {
            const QString beside = QFileInfo(e.target).absolutePath();
            const QString folder = !e.inPlace || ::access(QFile::encodeName(beside).constData(), W_OK) == 0
                                       ? beside
                                       : journal.spareFolder();
            const bool kept = zlKeepOlderFile(e.target, e.inPlace, folder, e.kept);
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            if (!kept) {
                if (!e.kept.isEmpty())
                    ::unlink(QFile::encodeName(e.kept).constData());
                return fail(m_targets.at(i), why);
            }
        }
        entries.append(e);
        names.append(m_targets.at(i));
    }
    // The names of the kept files reach the disk with their folders, each folder synced once.
    QSet<QString> keptFolders;
    for (const zlJournalEntry& e : qAsConst(entries))
        if (!e.kept.isEmpty() && !keptFolders.contains(QFileInfo(e.kept).absolutePath())) {
            keptFolders.insert(QFileInfo(e.kept).absolutePath());
            if (!zlSyncFolderOf(QFile::encodeName(e.kept)))
                return fail(e.target, QString::fromLocal8Bit(std::strerror(errno)));
        }
    QString why;
    if (!journal.write(entries, &why))
        return fail(journal.fileName(), why);
    // The journal names the files from here on.
    for (auto& file : m_files)
        file->release();
    QString failed;
    const zlJournalOutcome outcome = journal.settle(entries, &failed, &why);
    m_targets.clear();
    m_files.clear();
    QDir().rmdir(journal.stateFolder());
    if (outcome == zlJOURNAL_COMPLETED)
        return true;
    for (int k = 0; k < entries.size(); ++k)
        if (entries.at(k).target == failed)
            failed = names.at(k);
    m_failed = failed;
    m_olderWhole = outcome == zlJOURNAL_UNDONE;
    if (!m_olderWhole)
        m_journal = journal.fileName();
    zlWriteFailures::note(failed, why);
    return false;
}

void zlStagedFiles::discard()
{
    // Each file not yet in place removes its temporary file.
    m_targets.clear();
    m_files.clear();
}

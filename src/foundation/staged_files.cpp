// Files written as one set under temporary names and put in place together.
#include "foundation/staged_files.h"

#include "foundation/file_replacement.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/write_failures.h"
#include "foundation/writer_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <cerrno>

#include <unistd.h>

zlStagedFiles::zlStagedFiles() = default;

zlStagedFiles::zlStagedFiles(zlSaveJournal& journal) : m_journal(&journal), m_spare(journal.stateFolder())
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
    file->setSpareFolder(m_spare);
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
    m_journalName.clear();
    m_olderWhole = true;
    QList<int> order;
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) != last)
            order.append(i);
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) == last)
            order.append(i);
    if (m_journal)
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
    zlSaveJournal& journal = *m_journal;
    QVector<zlJournalEntry> entries;
    QStringList names; // the targets as the caller named them, beside the entries
    QString failed;
    QString why;
    zlJournalOutcome outcome = zlJOURNAL_UNDONE;
    auto failure = [&](const QString& target, const QString& reason) {
        failed = target;
        why = reason;
        return false;
    };
    // The order of a commit, written once: each stage runs only when those before it succeeded.
    enum Stage { CLAIM, KEEP, JOURNAL, INSTALL, CLEAN };
    const Stage order_[] = {CLAIM, KEEP, JOURNAL, INSTALL, CLEAN};
    auto run = [&](Stage stage) {
        switch (stage) {
        case CLAIM:
            // The journal is this save's alone from here on; another save of the project waits.
            return journal.claim(&why) ||
                   failure(journal.fileName().isEmpty() ? journal.projectFile() : journal.fileName(), why);
        case KEEP:
            // Every new file is complete and synced (by the whole-file writer that wrote it); the
            // older bytes of each target are kept before the journal says the set goes in place.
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
                    const QString folder =
                        !e.inPlace || ::access(QFile::encodeName(beside).constData(), W_OK) == 0
                            ? beside
                            : journal.stateFolder(true);
                    if (folder.isEmpty() || !zlKeepOlderFile(e.target, e.inPlace, folder, e.kept)) {
                        const QString reason = !folder.isEmpty() ? zlSystemReason()
                                               : journal.whyNowhere().isEmpty()
                                                   ? QStringLiteral("its folder cannot be written, and ") +
                                                         zlNoStateFolderReason()
                                                   : journal.whyNowhere();
                        if (!e.kept.isEmpty())
                            entries.append(e);
                        return failure(m_targets.at(i), reason);
                    }
                }
                entries.append(e);
                names.append(m_targets.at(i));
            }
            // The names of the kept files reach the disk with their folders, each folder once.
            {
                QSet<QString> keptFolders;
                for (const zlJournalEntry& e : qAsConst(entries))
                    if (!e.kept.isEmpty() && !keptFolders.contains(QFileInfo(e.kept).absolutePath())) {
                        keptFolders.insert(QFileInfo(e.kept).absolutePath());
                        if (!zlSyncFolderOf(QFile::encodeName(e.kept)))
                            return failure(e.target, zlSystemReason());
                    }
            }
            return true;
        case JOURNAL:
            if (!journal.write(entries, &why))
                return failure(journal.fileName(), why);
            // The journal names the files from here on.
            for (auto& file : m_files)
                file->release();
            return true;
        case INSTALL:
            outcome = journal.settle(&failed, &why);
            if (outcome == zlJOURNAL_COMPLETED)
                return true;
            for (int k = 0; k < entries.size(); ++k)
                if (entries.at(k).target == failed)
                    failed = names.at(k);
            return false;
        case CLEAN:
            m_targets.clear();
            m_files.clear();
            ::rmdir(QFile::encodeName(journal.stateFolder()).constData());
            return true;
        }
        return false;
    };
    for (Stage stage : order_) {
        if (run(stage))
            continue;
        m_failed = failed;
        zlWriteFailures::note(failed, why);
        if (stage == INSTALL) {
            m_olderWhole = outcome == zlJOURNAL_UNDONE;
            if (!m_olderWhole)
                m_journalName = journal.fileName();
            m_targets.clear();
            m_files.clear();
            return false;
        }
        // Nothing was put in place: the kept copies and the journal go, with the new files.
        for (const zlJournalEntry& e : qAsConst(entries))
            if (!e.kept.isEmpty()) {
                zlUnlinkInFolder(e.kept);
                zlReleaseWriterFile(QFile::encodeName(e.kept));
            }
        journal.abandon();
        discard();
        return false;
    }
    return true;
}

void zlStagedFiles::discard()
{
    // Each file not yet in place removes its temporary file.
    m_targets.clear();
    m_files.clear();
}

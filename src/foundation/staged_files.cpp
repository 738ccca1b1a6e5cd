// Files written as one set under temporary names and put in place together.
#include "foundation/staged_files.h"

#include "foundation/file_replacement.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/write_failures.h"

#include <QVector>

zlStagedFiles::zlStagedFiles(std::shared_ptr<zlProjectFolder> folder) : m_folder(std::move(folder))
{
}

zlStagedFiles::zlStagedFiles(zlSaveJournal& journal) : m_journal(&journal), m_spare(journal.stateFolder())
{
}

std::optional<zlFileTarget> zlStagedFiles::stageFile(const QString& target)
{
    const QString name = stage(target);
    if (name.isEmpty())
        return std::nullopt;
    if (const std::shared_ptr<zlProjectFolder> folder = projectFolder())
        return zlFileTargetIn(*folder, name);
    return zlFileTarget(zlOutsidePath(name));
}

std::shared_ptr<zlProjectFolder> zlStagedFiles::projectFolder() const
{
    return m_journal ? m_journal->heldFolder() : m_folder;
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
    const std::shared_ptr<zlProjectFolder> folder = projectFolder();
    // A set of a project writes only files of its folder: a name outside it (one a project file
    // gave, leading out) is refused, never written by its name.
    QString relative;
    if (folder && !zlNameInside(*folder, target, relative)) {
        zlWriteFailures::note(target,
                              QStringLiteral("it lies outside the project's folder; the program writes "
                                             "the files of a project only inside its folder"));
        return QString();
    }
    auto file = std::make_unique<zlFileReplacement>();
    file->setSpareFolder(m_spare);
    // The writers write the temporary file by its name.
    if (!file->open(folder ? zlFileTargetIn(*folder, target) : zlFileTarget(zlOutsidePath(target))) ||
        !file->close(zlWRITE_UNSYNCED)) {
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

bool zlStagedFiles::commit(const zlExpectedAtName& atName, const QString& last)
{
    m_failed.clear();
    m_journalName.clear();
    m_olderWhole = true;
    m_waitGivenUp = false;
    QList<int> order;
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) != last)
            order.append(i);
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) == last)
            order.append(i);
    if (m_journal)
        return commitThroughJournal(order, atName);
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

bool zlStagedFiles::commitThroughJournal(const QList<int>& order, const zlExpectedAtName& atName)
{
    QVector<zlJournalEntry> entries;
    QStringList names; // the targets as the caller named them, beside the entries
    for (int i : order) {
        const zlFileReplacement& file = *m_files.at(static_cast<size_t>(i));
        if (file.temporaryName().isEmpty())
            continue; // a device or pipe, already written
        entries.append(
            {file.targetName(), file.temporaryName(), QString(), file.inPlace(), file.replacesFile()});
        names.append(m_targets.at(i));
    }
    zlCommitFailure failure;
    const bool done = m_journal->commit(entries, atName, &failure);
    // Once the journal named the files, it took them over from their writers.
    if (failure.step == zlCOMMIT_INSTALL)
        for (auto& file : m_files)
            file->release();
    if (!done) {
        // A wait given up is the project's: no file of it failed, not even the journal.
        m_waitGivenUp = failure.waitGivenUp;
        m_failed = failure.entry >= 0                          ? names.at(failure.entry)
                   : failure.target.isEmpty() || m_waitGivenUp ? m_journal->projectFile()
                                                               : failure.target;
        zlWriteFailures::note(m_failed, failure.reason);
        m_olderWhole = failure.outcome == zlJOURNAL_UNDONE;
        if (!m_olderWhole)
            m_journalName = m_journal->fileName();
    }
    // Put in place, undone or left to the journal: the set is done with its files either way.
    discard();
    return done;
}

void zlStagedFiles::discard()
{
    // Each file not yet in place removes its temporary file.
    m_targets.clear();
    m_files.clear();
}

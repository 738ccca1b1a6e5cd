// Files written as one set under temporary names and put in place together.
#include "scene/staged_files.h"

#include "foundation/file_bytes.h"

zlStagedFiles::zlStagedFiles() = default;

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
    QList<int> order;
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) != last)
            order.append(i);
    for (int i = 0; i < m_targets.size(); ++i)
        if (m_targets.at(i) == last)
            order.append(i);
    for (int i : order) {
        // A rename replaces an existing target in one step, so a reader sees the old file or the
        // new one, never none.
        zlFileReplacement& file = *m_files.at(static_cast<size_t>(i));
        if (!file.install(zlWRITE_SYNCED)) {
            m_failed = m_targets.at(i);
            zlWriteFailures::note(m_failed, file.reason());
            discard();
            return false;
        }
    }
    m_targets.clear();
    m_files.clear();
    return true;
}

void zlStagedFiles::discard()
{
    // Each file not yet in place removes its temporary file.
    m_targets.clear();
    m_files.clear();
}

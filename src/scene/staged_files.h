// Files written as one set: each under a temporary name beside its target, renamed into place
// only when every file of the set is complete, or all removed when one fails.
#pragma once

#include <QString>
#include <QStringList>

class zlStagedFiles
{
  public:
    zlStagedFiles() = default;
    // Removes the temporary files of a set that was not committed.
    ~zlStagedFiles();
    zlStagedFiles(const zlStagedFiles&) = delete;
    zlStagedFiles& operator=(const zlStagedFiles&) = delete;

    // The temporary name to write the target under; the target is registered once.
    QString stage(const QString& target);
    // Takes the target out of the set again and removes its temporary file.
    void unstage(const QString& target);
    // Whether the target is already part of the set.
    bool contains(const QString& target) const;
    // Renames every temporary file onto its target in staging order, the target named last
    // (when staged) at the very end. False, with the failing target in failedTarget, when a
    // rename fails; the files renamed before stay in place.
    bool commit(const QString& last = QString());
    // Removes every temporary file not yet renamed.
    void discard();
    const QString& failedTarget() const { return m_failed; }
    const QStringList& targets() const { return m_targets; }

  private:
    QStringList m_targets;
    QStringList m_temporaries;
    QString m_failed;
};

// Files written as one set: each under a temporary name of its own, put in place only when every
// file of the set is complete, or all removed when one fails.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "foundation/outside_path.h"
#include "foundation/save_journal.h"

class zlFileReplacement;
class zlSaveJournal;
class zlProjectFolder;

class zlStagedFiles
{
  public:
    // A set without a journal: each file is put in place on its own; those of a project's folder
    // (folder, held by the open project) are reached through it.
    explicit zlStagedFiles(std::shared_ptr<zlProjectFolder> folder);
    // A set of a project's save is put in place through the save's journal (which outlives the
    // set): whatever stops the commit, the next open or save of the project finds every target with
    // its older bytes or every one with its new bytes.
    explicit zlStagedFiles(zlSaveJournal& journal);
    // Removes the temporary files of a set that was not committed.
    ~zlStagedFiles();
    zlStagedFiles(const zlStagedFiles&) = delete;
    zlStagedFiles& operator=(const zlStagedFiles&) = delete;

    // The temporary name to write the target under (a file made new for it, which a whole-file
    // write replaces), the target registered once; it takes the target's place as the whole-file
    // writer's temporary file does (links followed, permissions, group and owner kept, written in
    // place where a replacement cannot keep them). Empty, with the failure noted for the target,
    // when the target may not be written or no temporary file can be made.
    QString stage(const QString& target);
    // The same, the temporary file as its writer takes it: one beside its target is a file of the
    // set's project folder, reached through it; one waiting in a state folder outside it (bytes to
    // be written in place) or of a set of no project is reached by its name. None on failure.
    std::optional<zlFileTarget> stageFile(const QString& target);
    // Takes the target out of the set again and removes its temporary file.
    void unstage(const QString& target);
    // Whether the target is already part of the set.
    bool contains(const QString& target) const;
    // Puts every temporary file in place of its target in staging order, the target named last
    // (when staged) at the very end. False, with the failing target in failedTarget, when a
    // step fails; the files put in place before stay there, unless the set has a project: then
    // every target has its older bytes again (olderWhole()), or, where even that failed, the
    // journal (journalName()) keeps the new files for the next open or save. atName: what the save
    // replaces at its project's name (zlSaveJournal::commit), zlExpectedAtName::notAProjectSave() for
    // a set without a journal.
    bool commit(const zlExpectedAtName& atName, const QString& last = QString());
    // Removes every temporary file not yet put in place.
    void discard();
    const QString& failedTarget() const { return m_failed; }
    const QStringList& targets() const { return m_targets; }
    // The project's folder the set is written in (its journal's), through which whoever writes a
    // temporary name of the set reaches it; null for a set of no project.
    std::shared_ptr<zlProjectFolder> projectFolder() const;
    // After a failed commit: whether every target has its older bytes.
    bool olderWhole() const { return m_olderWhole; }
    // The journal of a commit that could be neither done nor undone.
    const QString& journalName() const { return m_journalName; }
    // The commit failed before it touched anything because a wait for another process that held
    // the project (its folder or its journal) was given up; failedTarget() is then the project file.
    bool waitGivenUp() const { return m_waitGivenUp; }

  private:
    bool commitThroughJournal(const QList<int>& order, const zlExpectedAtName& atName);

    // The save's journal, which holds the project's folder; none without a project.
    zlSaveJournal* m_journal = nullptr;
    std::shared_ptr<zlProjectFolder> m_folder; // the project's folder of a set without a journal
    QString m_spare; // the project's state folder, where new bytes wait that cannot wait beside their file
    QStringList m_targets;
    std::vector<std::unique_ptr<zlFileReplacement>> m_files;
    QString m_failed;
    QString m_journalName;
    bool m_olderWhole = true;
    bool m_waitGivenUp = false;
};

// Saving a project in place or under a new name. Every file of a save is written under a
// temporary name and put in place only when all are complete, the project file last; a save as
// copies the project's input files first (project_save_as.cpp) and never writes over one of them.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/journal_recovery.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/shown_text.h"
#include "foundation/staged_files.h"
#include "foundation/write_failure_text.h"
#include "foundation/write_failures.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "scene/outside_inputs.h"
#include "scene/project_save_as.h"
#include "scene/saved_names.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

#include <memory>
#include <optional>

namespace
{

// While it lives, the hole indices of every stage (terms and clearance records) are those of the
// fastener map being written, which keeps the rows of deleted holes; then they are restored.
class MapSpaceIndices
{
  public:
    MapSpaceIndices(const QList<zlStage*>& stages, const QVector<int>& mapIndex)
    {
        auto take = [&](int& h) {
            if (h >= 0 && h < mapIndex.size() && mapIndex.at(h) != h) {
                m_saved.append(qMakePair(&h, h));
                h = mapIndex.at(h);
            }
        };
        for (zlStage* stage : stages) {
            for (int k = 0; k < stage->termCount(); ++k)
                if (stage->termAt(k)->isInHole())
                    take(static_cast<zlFixtureTerm*>(stage->termAt(k))->holeIndex);
            for (zlHoleClearance* record : stage->holeClearances())
                take(record->hole);
        }
    }
    ~MapSpaceIndices()
    {
        for (const auto& saved : qAsConst(m_saved))
            *saved.first = saved.second;
    }
    MapSpaceIndices(const MapSpaceIndices&) = delete;
    MapSpaceIndices& operator=(const MapSpaceIndices&) = delete;

  private:
    QVector<QPair<int*, int>> m_saved;
};

// The report of a failed save: its line in the log, then the failing file and why registered.
void reportSaveFailure(const QString& name, const QString& text, const QString& reason)
{
    zlProgramLog().writeLine(text + QStringLiteral("\r\n"));
    zlSetErrorFileName(name);
    zlSetErrorReason(reason);
}

// A file where the folder should be is named as such, before anything is looked for there.
bool folderCanHoldSave(const QString& path)
{
    const QString blocked = zlFileInTheWayOfFolder(zlFolderPartOf(path));
    if (blocked.isEmpty())
        return true;
    reportSaveFailure(path, QStringLiteral("The project cannot be saved: ") + blocked, blocked);
    return false;
}

// When the entry of the status was last changed, as the words give it: "at 10:45" today, else
// the day too, "on 2099-12-31 23:59" (bare, "2099-12-31 23:59").
QString changedWhen(const zlFileIdentity& status, bool bare = false)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(status.modified / 1000000);
    if (at.date() == QDate::currentDate())
        return QStringLiteral("at ") + at.toString(QStringLiteral("HH:mm"));
    return (bare ? QString() : QStringLiteral("on ")) + at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// What a file is called in words, by the kind of entry its mode says.
QString entryKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

// What a save found at the project's name (path) where it expected another state, in words that
// tell what stands there now, each name quoted (zlQuotedName): a link and where it leads, with the
// link's own owner and time; a file put there, or the file changed, with its owner and time, never
// taken for whoever saved it; a folder or a file the user may not write, which his save cannot
// replace. since: "since you opened it".
QString savedSinceText(const QString& path, const zlProjectFileState& found,
                       const zlProjectFileState& expected, const QString& since)
{
    const QString name = zlQuotedName(path);
    const QString noRight =
        QStringLiteral("; you may not write it, so your save cannot replace it: save yours as another "
                       "project (Save As)");
    // The file at a name: removed, changed in place, or another file put there.
    auto fileWords = [&](const QString& shown, const zlFileIdentity& file, uid_t owner,
                         const zlFileIdentity& before) {
        if (file.none())
            return shown + QStringLiteral(" was removed ") + since;
        const QString who = zlUserName(owner);
        if (!before.none() && before.sameFile(file))
            return QStringLiteral("%1 was changed %2 (last changed by the file's owner, %3, %4)")
                .arg(shown, since, who, changedWhen(file));
        if (expected.kind == zlSTANDS_NOTHING)
            return QStringLiteral("%1 is now a file of %2's, last changed %3, put there %4")
                .arg(shown, who, changedWhen(file, true), since);
        return QStringLiteral("%1 was replaced by a file of %2's, last changed %3")
            .arg(shown, who, changedWhen(file, true));
    };
    switch (found.kind) {
    case zlSTANDS_NOTHING:
        return name + QStringLiteral(" was removed ") + since;
    case zlSTANDS_FILE:
        return fileWords(name, found.identity, found.owner,
                         expected.kind == zlSTANDS_FILE ? expected.identity : zlFileIdentity()) +
               (found.replaceable ? QString() : noRight);
    case zlSTANDS_LINK:
        // The link the scene saved through, leading to the file it led to: that file is told.
        if (expected.kind == zlSTANDS_LINK && expected.linkText == found.linkText && !found.within.isEmpty())
            return fileWords(zlQuotedName(zlFolderPartOf(path) + found.within), found.identity, found.owner,
                             expected.identity);
        return QStringLiteral("%1 is now a link to %2, made by %3 %4")
            .arg(name, zlQuotedName(found.linkText), zlUserName(found.ownerAtName),
                 changedWhen(found.atName));
    case zlSTANDS_FOLDER:
        return QStringLiteral("%1 is now a folder of %2's, last changed %3; a save cannot replace a folder: "
                              "save yours as another project (Save As)")
            .arg(name, zlUserName(found.ownerAtName), changedWhen(found.atName, true));
    case zlSTANDS_OTHER:
        return QStringLiteral("%1 is now %2, made by %3 %4")
            .arg(name, entryKind(found.modeAtName), zlUserName(found.ownerAtName), changedWhen(found.atName));
    }
    return name;
}

// What a save has changed on its way, and how a failed one takes it back.
class SaveUndo
{
  public:
    // copy: what a Save As copies, null for a save in place.
    SaveUndo(zlNetScene& scene, zlStagedFiles& staged, zlSaveAsCopy* copy)
        : m_scene(scene), m_staged(staged), m_copy(copy)
    {
    }
    SaveUndo(const SaveUndo&) = delete;
    SaveUndo& operator=(const SaveUndo&) = delete;

    // The staged files go, the copies and own folders of a save as are taken back, and the holes
    // get their order again.
    void run()
    {
        m_staged.discard();
        if (m_copy)
            m_copy->takeBack();
        // A failed save leaves the holes in their order, every index held with them.
        mapSpace.reset();
        if (!moved.isEmpty()) {
            QVector<int> back(moved.size());
            for (int j = 0; j < moved.size(); ++j)
                back[moved.at(j)] = j;
            m_scene.reorderHoles(back);
        }
    }

    std::unique_ptr<MapSpaceIndices> mapSpace;
    QVector<int> moved; // the order given to the holes for the map, empty when they stayed

  private:
    zlNetScene& m_scene;
    zlStagedFiles& m_staged;
    zlSaveAsCopy* m_copy;
};

// One save of a project, stage by stage. A stage that fails takes back what the save did so far
// and reports the failing file; it answers false.
class ProjectSave
{
  public:
    ProjectSave(zlNetScene& scene, const QString& path, int mode, const zlWriteFailures& failures,
                const zlSaveJournal& journal, zlStagedFiles& staged);
    ProjectSave(const ProjectSave&) = delete;
    ProjectSave& operator=(const ProjectSave&) = delete;

    bool recoverStoppedSave();
    bool standsAsExpected();
    void chooseNames();
    bool copyForSaveAs();
    bool writesOverNoInput();
    bool journalHasPlace();
    bool stageFiles();
    bool commit();
    void tellAndTakeNames();
    // A wait for another process that held the project was given up: nothing was saved.
    bool waitGivenUp() const { return m_waitGivenUp; }
    // The project file was another save's, not the one this save was to replace: nothing was saved.
    bool changedSince() const { return m_changedSince; }
    // What stood at the project's name when this save began.
    const zlProjectFileState& projectFileAtStart() const { return m_atStart; }
    // What the save replaces at the project's name, and what the words of a refusal say it was:
    // "since you opened it".
    void expect(const zlProjectFileState& expected, const QString& since)
    {
        m_expected = expected;
        m_since = since;
    }

  private:
    // fail, for a wait given up (gaveUp: whom it waited for and how it ended): the project file
    // is named, and nothing was saved.
    bool failWaiting(const QString& gaveUp);
    // The failing file is registered with the reason given, else the one noted for it.
    bool fail(const QString& name, const QString& text, const QString& reason = QString());
    // fail, as the steps of a Save As take it.
    zlSaveFail failing()
    {
        return [this](const QString& name, const QString& text, const QString& reason) {
            return fail(name, text, reason);
        };
    }

    zlNetScene& m_scene;
    const QString m_path;
    const int m_mode;
    const QString m_folder;
    QString m_named; // the project file a save writes: the one a link at the path names
    const zlWriteFailures& m_failures;
    const zlSaveJournal& m_journal; // the save's one journal: its place, and the project's folder held
    zlStagedFiles& m_staged;
    const std::unique_ptr<zlSaveAsCopy> m_copy; // what a Save As copies; null in place
    SaveUndo m_undo;
    std::optional<zlSavedNames> m_names; // of the files the project file names
    // The inputs from outside the project's folder that the open did not read: never copied in.
    QStringList m_notRead;
    QString m_libraryFile;
    bool m_waitGivenUp = false;
    bool m_changedSince = false;
    zlProjectFileState m_atStart;
    zlProjectFileState m_expected;
    QString m_since;
    // A save refused for what stands at the name: the refusal, with what stands there and the words.
    bool refuseChanged(const zlProjectFileState& found);
};

ProjectSave::ProjectSave(zlNetScene& scene, const QString& path, int mode, const zlWriteFailures& failures,
                         const zlSaveJournal& journal, zlStagedFiles& staged)
    : m_scene(scene), m_path(path), m_mode(mode), m_folder(zlFolderPartOf(path)), m_failures(failures),
      m_journal(journal), m_staged(staged),
      m_copy(mode == zlNetScene::SAVE_AS
                 ? std::make_unique<zlSaveAsCopy>(scene, path, m_folder, journal.heldFolder())
                 : nullptr),
      m_undo(scene, staged, m_copy.get())
{
    // A project file reached through a link inside its folder is saved as the file the link names
    // (resolved once, by the journal), and the files named after the project file are named after
    // that one.
    m_named = m_folder + zlFileNamePartOf(journal.projectName());
}

bool ProjectSave::fail(const QString& name, const QString& text, const QString& reason)
{
    m_undo.run();
    QString why = reason.isEmpty() ? m_failures.reason(name) : reason;
    // A project in a folder the user may not write is said as such, with the way out.
    const QString readOnly =
        m_mode == zlNetScene::SAVE_IN_PLACE ? zlReadOnlyFolderText(name, why) : QString();
    if (!readOnly.isEmpty())
        why = readOnly + QStringLiteral(": use Save As to save the project elsewhere");
    reportSaveFailure(name, text, why);
    return false;
}

// A save of this project that was stopped is completed (or undone) before this one begins.
bool ProjectSave::recoverStoppedSave()
{
    const QString& path = m_path;
    QString interrupted;
    QString notice;
    QString title;
    bool recovered = false;
    // What stands at the path as the save begins, before it waits for anyone: what a Save As
    // replaces, the one the user chose.
    m_atStart = zlProjectFileOnDisk(m_journal.heldFolder().get(), path);
    {
        // A save of the project under way holds its folder: it is waited for, as an open waits, and
        // only a journal nobody holds the folder for is a save that was stopped. The folder is let
        // go before anything is told.
        const zlFolderLockHold reading(zlHostHolderWait(), m_journal.heldFolder(), false);
        if (!reading.taken())
            return failWaiting(reading.whyNot());
        recovered = zlRecoverInterruptedSave(
            m_journal.heldFolder().get(), m_journal.place(), path, &interrupted, &notice,
            zlNetScene::savedFileNames(*m_journal.heldFolder(), path, m_journal.projectName()), &title,
            &m_waitGivenUp);
    }
    if (!notice.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, notice);
    if (!recovered && m_waitGivenUp)
        return failWaiting(interrupted);
    if (!recovered)
        return fail(path, QStringLiteral("The project cannot be saved: ") + interrupted, interrupted);
    return true;
}

bool ProjectSave::refuseChanged(const zlProjectFileState& found)
{
    // Another save, a link, a file or anything else came in between: what stands there stays, and the
    // user hears what it is.
    m_changedSince = true;
    m_scene.projectFileFound = found;
    const QString why = savedSinceText(m_path, found, m_expected, m_since);
    return fail(m_path, QStringLiteral("The project is not saved: ") + why, why);
}

// What stands at the project's name is what the save replaces, before anything is copied or
// written; the commit looks again once it holds the folder.
bool ProjectSave::standsAsExpected()
{
    const zlProjectFileState found = zlProjectFileOnDisk(m_journal.heldFolder().get(), m_path);
    return found.same(m_expected) || refuseChanged(found);
}

bool ProjectSave::failWaiting(const QString& gaveUp)
{
    m_waitGivenUp = true;
    const QString why = gaveUp + QStringLiteral("; nothing was saved, and the work is as it was: save again "
                                                "when it is done");
    return fail(m_path, QStringLiteral("The project is not saved: ") + why, why);
}

// The files the project file names and the library: a save as names them after the new project
// file, in place they keep their names.
void ProjectSave::chooseNames()
{
    // An input from outside that the open could not read is never copied. A save as leaves such a
    // stencil out (its copy names none). In place every key of the table names the file the save
    // writes from the window's state inside the folder, as it does for one the open read, and the
    // box says so; only a stencil whose name in the folder is a link leading out, which no save
    // replaces, goes on being named where it lies, unwritten.
    m_notRead = m_scene.outsideInputsNotRead();
    const QString& stencil = m_scene.project.initGapStencilFile;
    const QStringList unread = m_notRead.contains(stencil) ? QStringList(stencil) : QStringList();
    if (m_mode == zlNetScene::SAVE_AS) {
        m_names = zlSavedNames::saveAs(m_scene.project, m_named, unread);
    } else {
        const zlProjectFolder* held = m_journal.heldFolder().get();
        m_names = zlSavedNames::inPlace(m_scene.project, m_named, held, QStringList());
        if (!unread.isEmpty() && m_names->of(zlSAVED_STENCIL).value(0) == stencil)
            m_names = zlSavedNames::inPlace(m_scene.project, m_named, held, unread);
    }
    m_libraryFile = m_folder + QStringLiteral("fixlib.dat");
}

// A save as makes the copy's own folders and copies the inputs and part models into its folder.
bool ProjectSave::copyForSaveAs()
{
    return !m_copy || m_copy->copy(failing(), [this](const QString& gaveUp) { return failWaiting(gaveUp); });
}

// A save as writes none of its files over an input of the project.
bool ProjectSave::writesOverNoInput()
{
    if (!m_copy)
        return true;
    QStringList targets = m_names->all();
    targets << m_libraryFile << m_path;
    return m_copy->writesOverNoInput(targets, failing());
}

// A save whose journal has no place is refused before it writes a file of the project.
bool ProjectSave::journalHasPlace()
{
    if (m_journal.fileName().isEmpty())
        return fail(m_path, QStringLiteral("The project cannot be saved: ") + m_journal.whyNowhere(),
                    m_journal.whyNowhere());
    return true;
}

// Every file written under its temporary name: fixtures, map, links, library, gaps, stages, project.
bool ProjectSave::stageFiles()
{
    // The side files name holes by their row in the fastener map written with them.
    const QVector<int> mapIndex = m_scene.arrangeHolesForMap(&m_undo.moved);
    m_undo.mapSpace = std::make_unique<MapSpaceIndices>(m_scene.stages, mapIndex);
    // A target that cannot have a temporary name (its failure noted) fails its step, never
    // reaching a writer that would choose a name of its own.
    // The staged set names each temporary file in full, told apart once, as it is staged: one
    // beside its target is a file of the folder the save writes, reached through it; one waiting
    // in a state folder outside it (bytes to be written in place) is reached by its name.
    std::optional<zlFileTarget> temporary;
    auto stage = [&](const QString& target) {
        temporary = m_staged.stageFile(target);
        return temporary.has_value();
    };
    // A key added to the table gets its writer here.
    static_assert(zlSAVED_KEY_COUNT == 6, "every file of the table is written below");
    const zlSavedNames& names = *m_names;
    const QString fixtures = names.of(zlSAVED_FIXTURES).value(0);
    const QString map = names.of(zlSAVED_FASTENING_MAP).value(0);
    const QString links = names.of(zlSAVED_LINKS).value(0);
    const QString stages = names.of(zlSAVED_STAGES).value(0);
    if (!stage(fixtures) || !m_scene.writeFixtures(*temporary))
        return fail(fixtures, QStringLiteral("An error occurred during writing installed fixtures"));
    if (!stage(map) || m_scene.writeFasteningMap(*temporary) != 0)
        return fail(map, QStringLiteral("An error occurred during writing fastener map"));
    if (!stage(links) || m_scene.writeFastHoleLinks(m_path, *temporary) != 0)
        return fail(links, QStringLiteral("An error occurred during writing fastener-hole links"));
    if (!stage(m_libraryFile) || !m_scene.fastenerLibrary.save(*temporary))
        return fail(m_libraryFile, QStringLiteral("An error occurred during writing fixture library"));
    // The gap copies register the file that failed them, a source or a target, and why.
    zlSetErrorFileName(QString());
    const QStringList& gaps = names.of(zlSAVED_INITIAL_GAP);
    if (!m_scene.writeInitGapFiles(gaps, names.of(zlSAVED_STENCIL).value(0), &m_staged)) {
        const QString gapFile = zlErrorFileName().isEmpty() ? gaps.value(0, m_folder) : zlErrorFileName();
        return fail(gapFile, QStringLiteral("An error occurred during writing gap fields for all nets"),
                    zlErrorReason());
    }
    if (!stage(stages) || !m_scene.writeStages(*temporary))
        return fail(stages, QStringLiteral("An error occurred during writing stages"));
    m_undo.mapSpace.reset();
    if (!stage(m_path) || m_scene.writeProjectFile(*temporary, names) != 0)
        return fail(m_path, QStringLiteral("An error occurred during writing the project file"));
    return true;
}

// The staged files put in place, the project file last.
bool ProjectSave::commit()
{
    if (m_staged.commit(zlExpectedAtName::as(m_expected), m_path))
        return true;
    if (m_journal.changedSince())
        return refuseChanged(m_journal.projectFileFound());
    if (m_staged.waitGivenUp())
        return failWaiting(m_failures.reason(m_staged.failedTarget()));
    // The user learns from the box too whether the older project is whole.
    const QString failed = m_staged.failedTarget();
    const QString state =
        m_staged.olderWhole()
            ? QStringLiteral("the older project is whole, the new one was not kept")
            : QStringLiteral("the new files wait for the next open of the project, named in ") +
                  m_staged.journalName();
    const QString why = m_failures.reason(failed);
    return fail(failed,
                QStringLiteral("An error occurred during replacing the project files: ") + failed +
                    QStringLiteral("; ") + state,
                why.isEmpty() ? state : why + QStringLiteral("; ") + state);
}

// A copy shares the caches and the user hears of it; the project takes its new names. The user
// hears in one box which inputs from outside the project's folder the save took in (copied: bytes
// it read), which keys now name a file it wrote from the window's state instead, which inputs the
// project names where they lie, and which it did not copy because the open did not read them.
void ProjectSave::tellAndTakeNames()
{
    zlOutsideSaved saved;
    const zlProjectDescription& project = m_scene.project;
    // A save as copies every input it read, and leaves out the optional ones missing.
    if (m_copy) {
        saved.copied = m_copy->outsideCopies();
        saved.notCopied = m_notRead;
        saved.missing = m_copy->missingLeftOut();
    }
    // The files of the table the project named outside the folder: the save wrote each from the
    // window's state into the folder, under the name it gave it, and the key names that one now.
    const std::shared_ptr<zlProjectFolder>& home = m_scene.heldFolder();
    QStringList inputs;
    for (const auto& item : qAsConst(saved.copied))
        inputs << item.first;
    for (int k = 0; home && k < zlSAVED_KEY_COUNT; ++k) {
        const zlSavedKeyRow& row = zlSavedKeyRowOf(static_cast<zlSavedKey>(k));
        const QStringList given = row.netNames ? project.*row.netNames : QStringList(project.*row.name);
        const QStringList& named = m_names->of(static_cast<zlSavedKey>(k));
        for (int i = 0; i < given.size(); ++i) {
            const QString& input = given.at(i);
            if (inputs.contains(input))
                continue;
            inputs << input;
            const bool unread = m_notRead.contains(input);
            if ((m_copy && unread) || i >= named.size() ||
                zlFilesOutsideFolder(*home, QStringList(input)).isEmpty())
                continue;
            // What the key names now is what the save wrote, unless its name still leads out (a link
            // in the folder, which no save writes through): named where it lies then, not written.
            if (m_copy || zlReachOfName(*home, named.at(i)).kind != zlREACH_OUT)
                saved.written.append({QLatin1String(row.key), input, named.at(i), unread});
            else if (unread)
                saved.notCopied << input;
            else
                saved.keptOutside.append(
                    qMakePair(input.mid(project.namesFolder.size()), QFileInfo(input).canonicalFilePath()));
        }
    }
    // In place, an input the window took from outside the folder since the open (a coordinate grid
    // loaded) is named where it lies: the description names it from then on as a reopen would.
    QList<QPair<QString, QString>> renamed;
    if (!m_copy && home && !project.namesFolder.isEmpty()) {
        for (const QString& input : m_scene.projectInputFiles()) {
            if (input.isEmpty() || input.startsWith(project.namesFolder) || inputs.contains(input) ||
                zlReachOfName(*home, input).kind != zlREACH_OUT)
                continue;
            inputs << input;
            const QString name = zlNameFromFolder(project.namesFolder, input);
            saved.keptOutside.append(qMakePair(name, input));
            renamed.append(qMakePair(input, project.namesFolder + name));
        }
    }
    if (m_copy) {
        m_copy->finish();
    } else {
        const QString stencil = project.initGapStencilFile;
        m_names->giveTo(m_scene.project);
        // The stencil the key names now holds the window's.
        if (m_scene.project.initGapStencilFile != stencil)
            m_scene.stencilFileUnread = false;
        zlProjectDescription& d = m_scene.project;
        for (const auto& name : qAsConst(renamed)) {
            for (QString* one : {&d.coordinateGridFile, &d.fictitiousFixationsFile})
                if (*one == name.first)
                    *one = name.second;
            for (QStringList* list :
                 {&d.netStructureFiles, &d.rigidityMatrixFiles, &d.rigidityMatrix3DFiles, &d.bodyMatrixFiles,
                  &d.netFlexFiles, &d.monitorMatrixFiles, &d.gravityMatrixFiles})
                for (QString& one : *list)
                    if (one == name.first)
                        one = name.second;
        }
    }
    zlTellOutsideSaved(m_scene, m_copy ? QStringLiteral("Save project as") : QStringLiteral("Save project"),
                       m_copy ? QStringLiteral("the copy") : QStringLiteral("the project"), saved);
}

// What the user chose to replace at the project's name, a link or a pipe, set aside within the
// folder held (zlProjectFolder::moveAside), only while it still stands there as he was shown it:
// 0 once set aside, -1 when something else stands there now (the save tells it), else the status
// of a save that failed, reported.
int setAsideAtName(const std::shared_ptr<zlProjectFolder>& folder, const QString& path,
                   const zlProjectFileState& shown)
{
    const zlFolderLockHold hold(zlHostHolderWait(), folder, true);
    if (!hold.taken()) {
        const QString why = hold.whyNot() + QStringLiteral("; nothing was saved, and the work is as it was: "
                                                           "save again when it is done");
        reportSaveFailure(path, QStringLiteral("The project is not saved: ") + why, why);
        return zlLoadWaitGivenUp;
    }
    if (!zlProjectFileOnDisk(folder.get(), path).same(shown))
        return -1;
    QString relative;
    QString aside;
    if (!folder->relativeOf(path, relative) || !folder->moveAside(relative, aside)) {
        const QString why = QStringLiteral("what stands at its name cannot be set aside (") +
                            zlSystemReason() + QStringLiteral("): save yours as another project (Save As)");
        reportSaveFailure(path, QStringLiteral("The project cannot be saved: ") + why, why);
        return zlLoadCannotCreateFile;
    }
    zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Save project"),
                             QStringLiteral("%1 was set aside as %2; the project is saved as a file of its "
                                            "own at its name")
                                 .arg(zlQuotedName(path), zlQuotedName(folder->path() + '/' + aside)));
    return 0;
}

} // namespace

zlOwnFiles zlNetScene::savedFileNames(const zlProjectFolder& folder, const QString& path,
                                      const QString& projectName)
{
    // The names below are those saveProject gives its files, in place and as a save as, after the
    // file a link to the project file names.
    QString within;
    const QString file = !projectName.isEmpty()                       ? projectName
                         : zlProjectFileWithin(&folder, path, within) ? within
                                                                      : zlFileNamePartOf(path);
    const QString base = zlFileNamePartOf(file).left(qMax(0, zlFileNamePartOf(file).size() - 4));
    QSet<QString> names{file, QStringLiteral("fixlib.dat")};
    // A save in place writes the files the project file keeps in sub-folders there: those folders
    // are the save's as much as the project's own.
    QStringList folders;
    for (const QString& name : namedSideFiles(folder, path)) {
        names.insert(name);
        const QString below = zlFolderPartOf(name);
        if (!below.isEmpty() && !folders.contains(below.chopped(1)))
            folders << below.chopped(1);
    }
    const QRegularExpression table = zlTableNames(base);
    return zlOwnFiles(
        [names, table](const QString& name) { return names.contains(name) || table.match(name).hasMatch(); },
        folders);
}

int zlNetScene::saveProject(const QString& path, int mode, const std::optional<zlProjectFileState>& replacing)
{
    if (!folderCanHoldSave(path))
        return zlLoadCannotCreateFile;
    // The folder the save writes: the open project's for a save in place, held since the open; the
    // copy's, opened once here, for a Save As (and for a project never opened from its folder).
    std::shared_ptr<zlProjectFolder> folder = heldFolder();
    // A save beside the project (in place, or a Save As into its folder) writes into the folder
    // held, only while its path still names it.
    const bool beside = folder && folder->path() == zlCleanPath(zlFolderPartOf(path));
    const bool stillHeld = beside && folder->stillAtPath();
    if (!beside || (mode == SAVE_AS && stillHeld)) {
        folder = zlProjectFolder::open(zlFolderPartOf(path));
        // Never by name instead: the folder the name stands for a moment later would be written.
        if (!folder) {
            const QString why =
                QStringLiteral("its folder cannot be opened (") + zlSystemReason(errno) + QLatin1Char(')');
            reportSaveFailure(
                path, QStringLiteral("The project cannot be saved: ") + path + QStringLiteral(": ") + why,
                why);
            return zlLoadCannotCreateFile;
        }
    } else if (!stillHeld) {
        // Never into the folder the path names now: another's, or another of the user's. The user
        // hears which folder is the project open, and that a Save As elsewhere keeps the work.
        const QString why = zlMovedFolderText(*folder) + QStringLiteral(": ") + zlMovedFolderWayOut(*folder);
        reportSaveFailure(path, QStringLiteral("The project cannot be saved: ") + why, why);
        return zlLoadCannotCreateFile;
    }
    // A link, a pipe or the like the user chose to replace is set aside first, while what stands at
    // the name is still what he was shown: the save then puts a new file of his own at the name,
    // never writing through the link. Anything else there now is told as the save finds it.
    std::optional<zlProjectFileState> expected = replacing;
    if (replacing && (replacing->kind == zlSTANDS_LINK || replacing->kind == zlSTANDS_OTHER)) {
        const int aside = setAsideAtName(folder, path, *replacing);
        if (aside > 0)
            return aside;
        if (aside == 0)
            expected = zlProjectFileState();
    }
    // The failures of the writers, noted by the names of the files they were to replace.
    zlWriteFailures failures;
    // The save's one journal: its place, and the project's folder held, for every step below.
    zlSaveJournal journal(path, folder);
    zlStagedFiles staged(journal);
    // A stage that fails has taken back what the save did and reported the failing file.
    ProjectSave save(*this, path, mode, failures, journal, staged);
    if (!save.recoverStoppedSave())
        return save.waitGivenUp() ? zlLoadWaitGivenUp : zlLoadCannotCreateFile;
    // What the save replaces: what the user chose to replace, what stood at this scene's project
    // file's name as it last read or wrote it, or what stood at the path as the save began.
    const bool ownFile =
        !projectFilePath.isEmpty() && zlCleanPath(QFileInfo(path).absoluteFilePath()) ==
                                          zlCleanPath(QFileInfo(projectFilePath).absoluteFilePath());
    if (expected)
        save.expect(*expected, QStringLiteral("since you chose to replace it"));
    else if (mode == SAVE_IN_PLACE && ownFile && projectFileSeen)
        save.expect(*projectFileSeen, projectFileSeenBySave ? QStringLiteral("since you saved it")
                                                            : QStringLiteral("since you opened it"));
    else
        save.expect(save.projectFileAtStart(), mode == SAVE_AS ? QStringLiteral("since you chose it")
                                                               : QStringLiteral("since this save began"));
    if (!save.standsAsExpected())
        return zlLoadChangedSince;
    save.chooseNames();
    if (!save.copyForSaveAs() || !save.writesOverNoInput() || !save.journalHasPlace() || !save.stageFiles() ||
        !save.commit())
        return save.waitGivenUp()    ? zlLoadWaitGivenUp
               : save.changedSince() ? zlLoadChangedSince
                                     : zlLoadCannotCreateFile;
    save.tellAndTakeNames();
    // The next save of this scene's project file expects what this one wrote.
    if (ownFile) {
        projectFileSeen = journal.projectFileFound();
        projectFileSeenBySave = true;
    }
    return 0;
}

// Saving a project in place or under a new name. Every file of a save is written under a
// temporary name and put in place only when all are complete, the project file last; a save as
// copies the project's input files first and never writes over one of them.
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/input_files.h"
#include "foundation/journal_recovery.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/staged_files.h"
#include "foundation/write_failure_text.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "scene/outside_inputs.h"
#include "scene/saved_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether the two files hold the same bytes. Each is read as an input is (a regular file only,
// nothing waited on), a file of a project through its folder; false, with the one that cannot be
// read and why, when one cannot.
bool sameBytes(const zlFileTarget& fileA, const zlFileTarget& fileB, QString* unread = nullptr,
               QString* why = nullptr)
{
    const QString& a = fileA.path();
    const QString& b = fileB.path();
    QFile fa;
    QFile fb;
    QString reason;
    const bool openA = zlOpenInputFileIn(fileA.folder().get(), fa, a, QIODevice::ReadOnly, &reason);
    if (!openA || !zlOpenInputFileIn(fileB.folder().get(), fb, b, QIODevice::ReadOnly, &reason)) {
        if (unread)
            *unread = openA ? b : a;
        if (why)
            *why = reason;
        return false;
    }
    if (fa.size() != fb.size())
        return false;
    QByteArray x(1 << 20, Qt::Uninitialized);
    QByteArray y(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = fa.read(x.data(), x.size());
        if (n <= 0)
            return n == 0;
        if (fb.read(y.data(), n) != n ||
            std::memcmp(x.constData(), y.constData(), static_cast<size_t>(n)) != 0)
            return false;
    }
}

// The (source, target) pairs of copying the sources into the folder under their own names.
QList<QPair<QString, QString>> copyPlan(const QStringList& sources, const QString& folder)
{
    QList<QPair<QString, QString>> plan;
    for (const QString& s : sources)
        if (!fileNameOf(s).isEmpty())
            plan.append(qMakePair(s, folder + fileNameOf(s)));
    return plan;
}

// A target that is the source, or already holds the same bytes, needs no copy; one holding
// another file stops the save before anything is written. Then the copies, none replacing a
// file. False with the failing name and why registered.
bool copyFiles(const QList<QPair<QString, QString>>& plan, const std::shared_ptr<zlProjectFolder>& source,
               const std::shared_ptr<zlProjectFolder>& held)
{
    // Inputs of one file name from two folders (sub-folders of the project among them) would be
    // one copy: the second would read the first's bytes.
    QHash<QString, QString> sourceOf;
    for (const auto& item : plan) {
        const QString other = sourceOf.value(item.second);
        if (!other.isEmpty() && other != item.first && !zlSameFile(other, item.first)) {
            zlSetErrorFileName(item.second);
            zlSetErrorReason(QStringLiteral("two inputs of the project have this name, %1 and %2, and the "
                                            "copy can hold only one")
                                 .arg(other, item.first));
            return false;
        }
        sourceOf.insert(item.second, item.first);
    }
    for (const auto& item : plan) {
        if (!QFileInfo::exists(item.first)) {
            zlSetErrorFileName(item.first);
            zlSetErrorReason(QStringLiteral("no such file"));
            return false;
        }
        QString unread;
        QString why;
        if (QFileInfo::exists(item.second) && !zlSameFile(item.first, item.second) &&
            !sameBytes(zlFileTargetIn(source, item.first), zlFileTargetIn(held, item.second), &unread,
                       &why)) {
            // A target that is no file to compare (a pipe, a device, a folder) is named as such.
            zlSetErrorFileName(unread.isEmpty() ? item.second : unread);
            zlSetErrorReason(unread.isEmpty() ? QStringLiteral("another file of this name is in the way")
                                              : why);
            return false;
        }
    }
    for (const auto& item : plan) {
        if (QFileInfo::exists(item.second))
            continue;
        QString why;
        const zlFileTarget from = zlFileTargetIn(source, item.first);
        const zlFileTarget to = zlFileTargetIn(held, item.second);
        const bool made = zlCopyFile(from, to, &why);
        if (!made || !sameBytes(from, to)) {
            const QString blocked = zlFileInTheWayOfFolder(folderOf(item.second));
            // What stands at the copy's name once it was made: another process may have put a
            // link (or another file) there meanwhile.
            struct stat standing = {};
            const bool linked =
                made && zlStatInFolder(held.get(), item.second, standing) && S_ISLNK(standing.st_mode);
            const QString reason =
                linked ? QStringLiteral(
                             "it was replaced by a link while the project was copied; nothing was written "
                             "through the link: save again")
                : made               ? QStringLiteral("the copy differs from its source")
                : !blocked.isEmpty() ? blocked
                : !QFileInfo(folderOf(item.second)).isDir() ? QStringLiteral("the folder does not exist")
                                                            : why;
            zlSetErrorFileName(item.second);
            zlSetErrorReason(reason);
            return false;
        }
    }
    return true;
}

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

// The folders of a copy that only the program writes (its caches, its results): whatever else
// stands at the name of one (a file, a link) is moved aside and a real folder made before the copy
// writes anything, so that the copy opens; a save that fails puts them back as they were.
class OwnFoldersOfCopy
{
  public:
    OwnFoldersOfCopy() = default;
    OwnFoldersOfCopy(const OwnFoldersOfCopy&) = delete;
    OwnFoldersOfCopy& operator=(const OwnFoldersOfCopy&) = delete;

    // False, with the reason, when one of them cannot be had; what was moved aside for it is put
    // back then.
    bool make(const zlProjectFolder* held, const QString& folder, QString& reason)
    {
        m_held = held;
        for (const QString& own : zlProgramOnlyFolders()) {
            const QString name = folder + own;
            struct stat standing = {};
            if (!zlStatInFolder(held, name, standing) || S_ISDIR(standing.st_mode))
                continue;
            QString note;
            QString aside;
            const bool made = zlEnsureOwnFolder(held, name, &note, &aside);
            const QString why = zlSystemReason();
            if (!aside.isEmpty())
                m_moved.append(qMakePair(name, aside));
            if (!made) {
                const QString what =
                    S_ISLNK(standing.st_mode) ? QStringLiteral("a link") : QStringLiteral("a file");
                reason =
                    aside.isEmpty()
                        ? QStringLiteral("%1 is %2, not a folder, and it cannot be moved aside (%3); the "
                                         "copy could not open: remove it or choose another folder")
                              .arg(name, what, why)
                        : QStringLiteral("%1 is %2, not a folder; it was moved aside, but no folder could "
                                         "be made in its place (%3), so it was put back; the copy could "
                                         "not open: choose another folder")
                              .arg(name, what, why);
                putBack();
                return false;
            }
            m_notes << note;
        }
        return true;
    }
    // What was moved aside, in words.
    const QStringList& notes() const { return m_notes; }
    // The folders made go, when still empty, and what stood there comes back; all within the copy's
    // folder, held by the save.
    void putBack()
    {
        for (const auto& moved : qAsConst(m_moved)) {
            struct stat made = {};
            if (zlStatInFolder(m_held, moved.first, made) && S_ISDIR(made.st_mode) &&
                !zlRemoveFolderIn(m_held, moved.first))
                continue;
            zlRenameInFolder(m_held, moved.second, moved.first);
        }
        m_moved.clear();
        m_notes.clear();
    }

  private:
    const zlProjectFolder* m_held = nullptr; // the copy's folder, held by the save
    QList<QPair<QString, QString>> m_moved;  // (name, where what stood there went)
    QStringList m_notes;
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
    const QString blocked = zlFileInTheWayOfFolder(folderOf(path));
    if (blocked.isEmpty())
        return true;
    reportSaveFailure(path, QStringLiteral("The project cannot be saved: ") + blocked, blocked);
    return false;
}

// What a save has changed on its way, and how a failed one takes it back.
class SaveUndo
{
  public:
    // held: the folder the save writes, held by it.
    SaveUndo(zlNetScene& scene, zlStagedFiles& staged, const zlProjectFolder* held)
        : m_scene(scene), m_staged(staged), m_held(held)
    {
    }
    SaveUndo(const SaveUndo&) = delete;
    SaveUndo& operator=(const SaveUndo&) = delete;

    // The staged files go, the copies and own folders of a save as are taken back, and the holes
    // get their order again.
    void run()
    {
        m_staged.discard();
        // A failed save as takes back the copies it made; files that were there stay.
        for (const QString& copy : qAsConst(copied))
            zlUnlinkInFolder(m_held, copy);
        ownFolders.putBack();
        // A failed save leaves the holes in their order, every index held with them.
        mapSpace.reset();
        if (!moved.isEmpty()) {
            QVector<int> back(moved.size());
            for (int j = 0; j < moved.size(); ++j)
                back[moved.at(j)] = j;
            m_scene.reorderHoles(back);
        }
    }

    QStringList copied; // the copies of a save as: its targets not there before
    OwnFoldersOfCopy ownFolders;
    std::unique_ptr<MapSpaceIndices> mapSpace;
    QVector<int> moved; // the order given to the holes for the map, empty when they stayed

  private:
    zlNetScene& m_scene;
    zlStagedFiles& m_staged;
    const zlProjectFolder* m_held;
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
    void chooseNames();
    bool copyForSaveAs();
    bool writesOverNoInput();
    bool journalHasPlace();
    bool stageFiles();
    bool commit();
    void tellAndTakeNames();

  private:
    // The user hears which files of his a save as copied from outside the project's folder.
    void tellOutsideCopies() const;
    // The failing file is registered with the reason given, else the one noted for it.
    bool fail(const QString& name, const QString& text, const QString& reason = QString());

    zlNetScene& m_scene;
    const QString m_path;
    const int m_mode;
    const QString m_folder;
    QString m_named; // the project file a save writes: the one a link at the path names
    const zlWriteFailures& m_failures;
    const zlSaveJournal& m_journal; // the save's one journal: its place, and the project's folder held
    zlStagedFiles& m_staged;
    SaveUndo m_undo;
    std::optional<zlSavedNames> m_names; // of the files the project file names
    QString m_libraryFile;
    QList<QPair<QString, QString>> m_outsideCopies; // (source, copy) of inputs from outside the folder
};

ProjectSave::ProjectSave(zlNetScene& scene, const QString& path, int mode, const zlWriteFailures& failures,
                         const zlSaveJournal& journal, zlStagedFiles& staged)
    : m_scene(scene), m_path(path), m_mode(mode), m_folder(folderOf(path)), m_failures(failures),
      m_journal(journal), m_staged(staged), m_undo(scene, staged, journal.heldFolder().get())
{
    // A project file reached through a link inside its folder is saved as the file the link names
    // (resolved once, by the journal), and the files named after the project file are named after
    // that one.
    m_named = m_folder + fileNameOf(journal.projectName());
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
    const bool recovered =
        zlRecoverInterruptedSave(m_journal.heldFolder().get(), m_journal.place(), path, &interrupted, &notice,
                                 zlNetScene::savedFileNames(path, m_journal.projectName()), &title);
    if (!notice.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, notice);
    if (!recovered)
        return fail(path, QStringLiteral("The project cannot be saved: ") + interrupted, interrupted);
    return true;
}

// The files the project file names and the library: a save as names them after the new project
// file, in place they keep their names.
void ProjectSave::chooseNames()
{
    m_names = m_mode == zlNetScene::SAVE_AS
                  ? zlSavedNames::saveAs(m_scene.project, m_named)
                  : zlSavedNames::inPlace(m_scene.project, m_named, m_journal.heldFolder().get());
    m_libraryFile = m_folder + QStringLiteral("fixlib.dat");
}

// A save as makes the copy's own folders and copies the inputs and part models into its folder.
bool ProjectSave::copyForSaveAs()
{
    if (m_mode != zlNetScene::SAVE_AS)
        return true;
    // The copies made from outside the project's folder are named to the user once the save is done.
    const std::shared_ptr<zlProjectFolder>& home = m_scene.heldFolder();
    for (const auto& item : copyPlan(m_scene.projectInputFiles() + m_scene.partModelFiles(), m_folder))
        if (!QFileInfo::exists(item.second)) {
            m_undo.copied.append(item.second);
            if (home && !zlFilesOutsideFolder(*home, {item.first}).isEmpty())
                m_outsideCopies.append(item);
        }
    QString why;
    if (!m_undo.ownFolders.make(m_journal.heldFolder().get(), m_folder, why))
        return fail(m_path,
                    QStringLiteral("The project cannot be saved as ") + m_path + QStringLiteral(": ") + why,
                    why);
    // The inputs are copied as one state of the project: no save of it commits while they are read.
    const zlFolderLockHold reading(m_scene.heldFolder(), false, m_scene.projectFilePath);
    if (!reading.taken()) {
        const QString& busy = reading.whyNot();
        return fail(m_path,
                    QStringLiteral("The project cannot be saved as ") + m_path + QStringLiteral(": ") + busy,
                    busy);
    }
    if (!m_scene.copyProjectFiles(m_folder, m_journal.heldFolder()) ||
        !m_scene.copyPartModels(m_folder, m_journal.heldFolder()))
        return fail(zlErrorFileName(),
                    QStringLiteral("An error occurred during copying the project files: ") +
                        zlErrorFileName(),
                    zlErrorReason());
    return true;
}

// A save as writes none of its files over an input of the project.
bool ProjectSave::writesOverNoInput()
{
    if (m_mode != zlNetScene::SAVE_AS)
        return true;
    const QStringList inputs = m_scene.projectInputFiles() + m_scene.partModelFiles();
    QStringList targets = m_names->all();
    targets << m_libraryFile << m_path;
    for (const QString& target : qAsConst(targets))
        for (const QString& input : inputs)
            if (!fileNameOf(input).isEmpty() && QFileInfo::exists(input) && zlSameFile(input, target))
                return fail(target, QStringLiteral("Save as would write over the input file ") + target);
    return true;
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
    // The temporary names lie in the project's folder, and each writer reaches its own through it.
    const std::shared_ptr<zlProjectFolder>& held = m_journal.heldFolder();
    QString temporary;
    auto stage = [&](const QString& target) {
        temporary = m_staged.stage(target);
        return !temporary.isEmpty();
    };
    // A key added to the table gets its writer here.
    static_assert(zlSAVED_KEY_COUNT == 6, "every file of the table is written below");
    const zlSavedNames& names = *m_names;
    const QString fixtures = names.of(zlSAVED_FIXTURES).value(0);
    const QString map = names.of(zlSAVED_FASTENING_MAP).value(0);
    const QString links = names.of(zlSAVED_LINKS).value(0);
    const QString stages = names.of(zlSAVED_STAGES).value(0);
    if (!stage(fixtures) || !m_scene.writeFixtures(zlFileTargetIn(held, temporary)))
        return fail(fixtures, QStringLiteral("An error occurred during writing installed fixtures"));
    if (!stage(map) || m_scene.writeFasteningMap(zlFileTargetIn(held, temporary)) != 0)
        return fail(map, QStringLiteral("An error occurred during writing fastener map"));
    if (!stage(links) || m_scene.writeFastHoleLinks(m_path, zlFileTargetIn(held, temporary)) != 0)
        return fail(links, QStringLiteral("An error occurred during writing fastener-hole links"));
    if (!stage(m_libraryFile) || !m_scene.fastenerLibrary.save(zlFileTargetIn(held, temporary)))
        return fail(m_libraryFile, QStringLiteral("An error occurred during writing fixture library"));
    // The gap copies register the file that failed them, a source or a target, and why.
    zlSetErrorFileName(QString());
    const QStringList& gaps = names.of(zlSAVED_INITIAL_GAP);
    if (!m_scene.writeInitGapFiles(gaps, names.of(zlSAVED_STENCIL).value(0), &m_staged)) {
        const QString gapFile = zlErrorFileName().isEmpty() ? gaps.value(0, m_folder) : zlErrorFileName();
        return fail(gapFile, QStringLiteral("An error occurred during writing gap fields for all nets"),
                    zlErrorReason());
    }
    if (!stage(stages) || !m_scene.writeStages(zlFileTargetIn(held, temporary)))
        return fail(stages, QStringLiteral("An error occurred during writing stages"));
    m_undo.mapSpace.reset();
    if (!stage(m_path) || m_scene.writeProjectFile(zlFileTargetIn(held, temporary), names) != 0)
        return fail(m_path, QStringLiteral("An error occurred during writing the project file"));
    return true;
}

// The staged files put in place, the project file last.
bool ProjectSave::commit()
{
    if (m_staged.commit(m_path))
        return true;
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

// A copy shares the caches, the user hears what was moved aside, the project takes its new names.
void ProjectSave::tellAndTakeNames()
{
    if (m_mode == zlNetScene::SAVE_AS && m_scene.calculation)
        m_scene.calculation->shareCachesWith(m_folder, m_journal.heldFolder());
    // The user hears what stood where the copy's own folders are now.
    for (const QString& note : m_undo.ownFolders.notes()) {
        zlProgramLog().writeLine(note + QStringLiteral("\r\n"));
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Save project as"), note);
    }
    tellOutsideCopies();
    zlProjectDescription& project = m_scene.project;
    if (m_mode == zlNetScene::SAVE_AS) {
        for (int i = 0; i < project.partCount; ++i)
            if (!project.partPaths[i].isEmpty())
                project.partPaths[i] = m_folder + fileNameOf(project.partPaths[i]);
    } else {
        m_names->giveTo(project);
    }
}

void ProjectSave::tellOutsideCopies() const
{
    if (m_outsideCopies.isEmpty())
        return;
    QStringList lines;
    for (const auto& item : m_outsideCopies)
        lines << zlInputInWords(m_scene, item.first) + QStringLiteral(" as ") + item.second;
    const QString text =
        QStringLiteral("These files from outside the folder %1 of the project were copied into the copy:\n")
            .arg(QDir::cleanPath(m_scene.project.namesFolder)) +
        lines.join(QLatin1Char('\n'));
    zlProgramLog().writeLine(text + QStringLiteral("\r\n"));
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Save project as"), text);
}

} // namespace

std::function<bool(const QString&)> zlNetScene::savedFileNames(const QString& path,
                                                               const QString& projectName)
{
    // The names below are those saveProject gives its files, in place and as a save as, after the
    // file a link to the project file names.
    QString within;
    const QString file = !projectName.isEmpty()                       ? projectName
                         : zlProjectFileWithin(nullptr, path, within) ? within
                                                                      : fileNameOf(path);
    const QString base = fileNameOf(file).left(qMax(0, fileNameOf(file).size() - 4));
    QSet<QString> names{file, QStringLiteral("fixlib.dat")};
    for (const QString& name : namedSideFiles(path))
        names.insert(name);
    const QRegularExpression table = zlTableNames(base);
    return
        [names, table](const QString& name) { return names.contains(name) || table.match(name).hasMatch(); };
}

QStringList zlNetScene::projectInputFiles() const
{
    const zlProjectDescription& d = project;
    QStringList files;
    files.append(d.coordinateGridFile);
    for (int i = 0; i < d.netCount; ++i) {
        files.append(d.netStructureFiles.value(i));
        files.append(d.initialGapFiles.value(i));
    }
    files += d.rigidityMatrixFiles;
    files += d.rigidityMatrix3DFiles;
    if (!d.absoluteDisplacements)
        files += d.bodyMatrixFiles;
    files += d.netFlexFiles;
    files += d.monitorMatrixFiles;
    // The new project file names these too.
    files += d.gravityMatrixFiles;
    files.append(d.fictitiousFixationsFile);
    return files;
}

QStringList zlNetScene::partModelFiles() const
{
    QStringList files;
    for (int i = 0; i < project.partCount; ++i) {
        const QString& model = project.partPaths[i];
        files.append(model);
        const zlPartGroup* group = groups.value(i);
        if (group && group->hasLines && !model.isEmpty()) {
            QString lines = model;
            lines.replace(QStringLiteral(".stl"), QStringLiteral(".lef"));
            files.append(lines);
        }
    }
    return files;
}

bool zlNetScene::copyProjectFiles(const QString& folder, const std::shared_ptr<zlProjectFolder>& held) const
{
    return copyFiles(copyPlan(projectInputFiles(), folder), heldFolder(), held);
}

bool zlNetScene::copyPartModels(const QString& folder, const std::shared_ptr<zlProjectFolder>& held) const
{
    return copyFiles(copyPlan(partModelFiles(), folder), heldFolder(), held);
}

int zlNetScene::saveProject(const QString& path, int mode)
{
    if (!folderCanHoldSave(path))
        return zlLoadCannotCreateFile;
    // The folder the save writes: the open project's for a save in place, held since the open; the
    // copy's, opened once here, for a Save As (and for a project never opened from its folder).
    std::shared_ptr<zlProjectFolder> folder = heldFolder();
    // A save beside the project (in place, or a Save As into its folder) writes into the folder
    // held, only while its path still names it.
    const bool beside = folder && folder->path() == zlCleanPath(folderOf(path));
    const bool stillHeld = beside && folder->stillAtPath();
    if (!beside || (mode == SAVE_AS && stillHeld))
        folder = zlProjectFolder::open(folderOf(path));
    else if (!stillHeld) {
        // Never into the folder the path names now: another's, or another of the user's.
        const QString why =
            QStringLiteral(
                "the folder of this project was moved or replaced since it was opened: save it with "
                "Save As") +
            (mode == SAVE_AS ? QStringLiteral(" into another folder") : QString());
        reportSaveFailure(path,
                          QStringLiteral("The project cannot be saved: ") + folder->path() +
                              QStringLiteral(": ") + why,
                          why);
        return zlLoadCannotCreateFile;
    }
    // The failures of the writers, noted by the names of the files they were to replace.
    zlWriteFailures failures;
    // The save's one journal: its place, and the project's folder held, for every step below.
    zlSaveJournal journal(path, folder);
    zlStagedFiles staged(journal);
    // A stage that fails has taken back what the save did and reported the failing file.
    ProjectSave save(*this, path, mode, failures, journal, staged);
    if (!save.recoverStoppedSave())
        return zlLoadCannotCreateFile;
    save.chooseNames();
    if (!save.copyForSaveAs() || !save.writesOverNoInput() || !save.journalHasPlace() || !save.stageFiles() ||
        !save.commit())
        return zlLoadCannotCreateFile;
    save.tellAndTakeNames();
    return 0;
}

// Saving a project in place or under a new name. Every file of a save is written under a
// temporary name and put in place only when all are complete, the project file last; a save as
// copies the project's input files first and never writes over one of them.
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/journal_recovery.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/save_journal.h"
#include "foundation/staged_files.h"
#include "foundation/write_failure_text.h"
#include "scene/net_scene.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <memory>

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

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20);
        if (x != fb.read(x.size()))
            return false;
    }
    return true;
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
bool copyFiles(const QList<QPair<QString, QString>>& plan)
{
    for (const auto& item : plan) {
        if (!QFileInfo::exists(item.first)) {
            zlSetErrorFileName(item.first);
            zlSetErrorReason(QStringLiteral("no such file"));
            return false;
        }
        if (QFileInfo::exists(item.second) && !zlSameFile(item.first, item.second) &&
            !sameBytes(item.first, item.second)) {
            zlSetErrorFileName(item.second);
            zlSetErrorReason(QStringLiteral("another file of this name is in the way"));
            return false;
        }
    }
    for (const auto& item : plan) {
        if (QFileInfo::exists(item.second))
            continue;
        QString why;
        const bool made = zlCopyFile(item.first, item.second, &why);
        if (!made || !sameBytes(item.first, item.second)) {
            const QString blocked = zlFileInTheWayOfFolder(folderOf(item.second));
            const QString reason = made                 ? QStringLiteral("the copy differs from its source")
                                   : !blocked.isEmpty() ? blocked
                                   : !QFileInfo(folderOf(item.second)).isDir()
                                       ? QStringLiteral("the folder does not exist")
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

    // False, with the reason, when one of them cannot be had.
    bool make(const QString& folder, QString& reason)
    {
        for (const QString& own : {QStringLiteral("calc_tmp"), QStringLiteral("calc_gap")}) {
            const QString name = folder + own;
            struct stat standing = {};
            if (::lstat(QFile::encodeName(name).constData(), &standing) != 0 || S_ISDIR(standing.st_mode))
                continue;
            QString note;
            if (!zlEnsureOwnFolder(name, &note)) {
                const QString why = zlSystemReason();
                reason =
                    QStringLiteral("%1 is %2, not a folder, and it cannot be moved aside (%3); the copy "
                                   "could not open: remove it or choose another folder")
                        .arg(name,
                             S_ISLNK(standing.st_mode) ? QStringLiteral("a link") : QStringLiteral("a file"),
                             why);
                return false;
            }
            m_moved.append(qMakePair(name, asideOf(name, standing)));
            m_notes << note;
        }
        return true;
    }
    // What was moved aside, in words.
    const QStringList& notes() const { return m_notes; }
    // The folders made go, when still empty, and what stood there comes back.
    void putBack()
    {
        for (const auto& moved : qAsConst(m_moved))
            if (!moved.second.isEmpty() && ::rmdir(QFile::encodeName(moved.first).constData()) == 0)
                ::rename(QFile::encodeName(moved.second).constData(),
                         QFile::encodeName(moved.first).constData());
        m_moved.clear();
        m_notes.clear();
    }

  private:
    // The name the thing that stood at the name was moved aside under: the same file there.
    static QString asideOf(const QString& name, const struct stat& standing)
    {
        for (int n = 1; n < 100; ++n) {
            const QString aside =
                name + QStringLiteral(".moved-aside") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
            struct stat status = {};
            if (::lstat(QFile::encodeName(aside).constData(), &status) == 0 &&
                status.st_dev == standing.st_dev && status.st_ino == standing.st_ino)
                return aside;
        }
        return QString();
    }

    QList<QPair<QString, QString>> m_moved; // (name, where what stood there went)
    QStringList m_notes;
};

} // namespace

QStringList zlNetScene::saveAsSideFileNames(const QString& path) const
{
    const QString folder = folderOf(path);
    const QString fileName = fileNameOf(path);
    const QString base = fileName.left(qMax(0, fileName.size() - 4));
    return {base, folder + base + QStringLiteral("_fixinst.dat"),
            folder + base + QStringLiteral("_fastmap.dat"), folder + base + QStringLiteral("_fasthole.dat"),
            folder + base + QStringLiteral("_stages.bin")};
}

std::function<bool(const QString&)> zlNetScene::savedFileNames(const QString& path)
{
    // The names below are those saveProject gives its files, in place and as a save as, after the
    // file a link to the project file names.
    QString within;
    const QString file = zlProjectFileWithin(path, within) ? within : fileNameOf(path);
    const QString base = fileNameOf(file).left(qMax(0, fileNameOf(file).size() - 4));
    QSet<QString> names{file, QStringLiteral("fixlib.dat")};
    for (const char* suffix :
         {"_fixinst.dat", "_fastmap.dat", "_fasthole.dat", "_fastHole.dat", "_stages.bin"})
        names.insert(base + QLatin1String(suffix));
    for (const QString& name : namedSideFiles(path))
        names.insert(name);
    const QRegularExpression gaps(QStringLiteral("^") + QRegularExpression::escape(base) +
                                  QStringLiteral("_initgap[0-9]+\\.dat$"));
    return [names, gaps](const QString& name) { return names.contains(name) || gaps.match(name).hasMatch(); };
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

bool zlNetScene::copyProjectFiles(const QString& folder) const
{
    return copyFiles(copyPlan(projectInputFiles(), folder));
}

bool zlNetScene::copyPartModels(const QString& folder) const
{
    return copyFiles(copyPlan(partModelFiles(), folder));
}

int zlNetScene::saveProject(const QString& path, int mode)
{
    const QString folder = folderOf(path);
    zlLog& log = zlProgramLog();
    // A file where the folder should be is named as such, before anything is looked for there.
    const QString blocked = zlFileInTheWayOfFolder(folder);
    if (!blocked.isEmpty()) {
        log.writeLine(QStringLiteral("The project cannot be saved: ") + blocked + QStringLiteral("\r\n"));
        zlSetErrorFileName(path);
        zlSetErrorReason(blocked);
        return zlLoadCannotCreateFile;
    }
    // A project file reached through a link inside its folder is saved as the file the link names,
    // and the files named after the project file are named after that one.
    QString within;
    const QString named = folder + fileNameOf(zlProjectFileWithin(path, within) ? within : path);
    const QString base = fileNameOf(named).left(qMax(0, fileNameOf(named).size() - 4));
    // The failures of the writers, noted by the names of the files they were to replace.
    zlWriteFailures failures;
    // The save's one journal: its place, and the project's folder held, for every step below.
    zlSaveJournal journal(path);
    zlStagedFiles staged(journal);
    std::unique_ptr<MapSpaceIndices> mapSpace;
    QVector<int> moved;
    QStringList copied;
    OwnFoldersOfCopy ownFolders;
    // The failing file is registered with the reason given, else the one noted for it.
    auto fail = [&](const QString& name, const QString& text, const QString& reason = QString()) {
        staged.discard();
        // A failed save as takes back the copies it made; files that were there stay.
        for (const QString& copy : qAsConst(copied))
            QFile::remove(copy);
        ownFolders.putBack();
        // A failed save leaves the holes in their order, every index held with them.
        mapSpace.reset();
        if (!moved.isEmpty()) {
            QVector<int> back(moved.size());
            for (int j = 0; j < moved.size(); ++j)
                back[moved.at(j)] = j;
            reorderHoles(back);
        }
        log.writeLine(text + QStringLiteral("\r\n"));
        zlSetErrorFileName(name);
        zlSetErrorReason(reason.isEmpty() ? failures.reason(name) : reason);
        return zlLoadCannotCreateFile;
    };

    // A save of this project that was stopped is completed (or undone) before this one begins.
    QString interrupted;
    QString notice;
    const bool recovered =
        zlRecoverInterruptedSave(journal.place(), path, &interrupted, &notice, savedFileNames(path));
    if (!notice.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Interrupted save"), notice);
    if (!recovered)
        return fail(path, QStringLiteral("The project cannot be saved: ") + interrupted, interrupted);

    QStringList names;
    QString libraryFile;
    if (mode == SAVE_AS) {
        names = saveAsSideFileNames(named);
        libraryFile = folder + QStringLiteral("fixlib.dat");
        // The copies a failed save takes back: the targets not there before.
        for (const auto& item : copyPlan(projectInputFiles() + partModelFiles(), folder))
            if (!QFileInfo::exists(item.second))
                copied.append(item.second);
        QString why;
        if (!ownFolders.make(folder, why))
            return fail(path,
                        QStringLiteral("The project cannot be saved as ") + path + QStringLiteral(": ") + why,
                        why);
        if (!copyProjectFiles(folder) || !copyPartModels(folder))
            return fail(zlErrorFileName(),
                        QStringLiteral("An error occurred during copying the project files: ") +
                            zlErrorFileName(),
                        zlErrorReason());
    } else {
        // Names the project has not got yet are the ones a save as would choose.
        const QStringList defaults = saveAsSideFileNames(named);
        const QString& pathBase = named.left(qMax(0, named.size() - 4));
        // A key without a value reads as the bare project folder: no file name, so missing.
        // The project file names its side files by their names in its folder: they are written
        // there, whatever folder an older project file named them in.
        const QString fixtures = fileNameOf(project.fixtureInstalledFile).isEmpty()
                                     ? defaults.at(1)
                                     : folder + fileNameOf(project.fixtureInstalledFile);
        const QString map = fileNameOf(project.fasteningMapFile).isEmpty()
                                ? defaults.at(2)
                                : folder + fileNameOf(project.fasteningMapFile);
        const QString links = fileNameOf(project.fastenerHoleLinksFile).isEmpty()
                                  ? pathBase + QStringLiteral("_fastHole.dat")
                                  : folder + fileNameOf(project.fastenerHoleLinksFile);
        const QString stageFile = fileNameOf(project.operationStagesFile).isEmpty()
                                      ? pathBase + QStringLiteral("_stages.bin")
                                      : folder + fileNameOf(project.operationStagesFile);
        names = QStringList{base, fixtures, map, links, stageFile};
        libraryFile = folderOf(fixtures) + QStringLiteral("fixlib.dat");
    }

    // A save as writes none of its files over an input of the project.
    if (mode == SAVE_AS) {
        const QStringList inputs = projectInputFiles() + partModelFiles();
        QStringList targets = names.mid(1);
        targets << libraryFile << path;
        for (int i = 0; i < netCount(); ++i)
            targets << folder + base + QStringLiteral("_initgap") + QString::number(i) +
                           QStringLiteral(".dat");
        for (const QString& target : qAsConst(targets))
            for (const QString& input : inputs)
                if (!fileNameOf(input).isEmpty() && QFileInfo::exists(input) && zlSameFile(input, target))
                    return fail(target, QStringLiteral("Save as would write over the input file ") + target);
    }

    // A save whose journal has no place is refused before it writes a file of the project.
    if (journal.fileName().isEmpty())
        return fail(path, QStringLiteral("The project cannot be saved: ") + journal.whyNowhere(),
                    journal.whyNowhere());

    // The side files name holes by their row in the fastener map written with them.
    const QVector<int> mapIndex = arrangeHolesForMap(&moved);
    mapSpace = std::make_unique<MapSpaceIndices>(stages, mapIndex);
    // Each file is written under its temporary name; a target that cannot have one (its failure
    // noted) fails its step, never reaching a writer that would choose a name of its own.
    QString temporary;
    auto stage = [&](const QString& target) {
        temporary = staged.stage(target);
        return !temporary.isEmpty();
    };
    if (!stage(names.at(1)) || !writeFixtures(temporary))
        return fail(names.at(1), QStringLiteral("An error occurred during writing installed fixtures"));
    if (!stage(names.at(2)) || writeFasteningMap(temporary) != 0)
        return fail(names.at(2), QStringLiteral("An error occurred during writing fastener map"));
    if (!stage(names.at(3)) || writeFastHoleLinks(path, temporary) != 0)
        return fail(names.at(3), QStringLiteral("An error occurred during writing fastener-hole links"));
    if (!stage(libraryFile) || !fastenerLibrary.save(temporary))
        return fail(libraryFile, QStringLiteral("An error occurred during writing fixture library"));
    // The gap copies register the file that failed them, a source or a target, and why.
    zlSetErrorFileName(QString());
    if (!writeInitGapDat(folder, base, &staged)) {
        const QString gapFile = zlErrorFileName().isEmpty() ? folder + base : zlErrorFileName();
        return fail(gapFile, QStringLiteral("An error occurred during writing gap fields for all nets"),
                    zlErrorReason());
    }
    if (!stage(names.at(4)) || !writeStages(temporary))
        return fail(names.at(4), QStringLiteral("An error occurred during writing stages"));
    mapSpace.reset();
    if (!stage(path) || writeProjectFile(temporary, names) != 0)
        return fail(path, QStringLiteral("An error occurred during writing the project file"));
    if (!staged.commit(path)) {
        // The user learns from the box too whether the older project is whole.
        const QString failed = staged.failedTarget();
        const QString state =
            staged.olderWhole()
                ? QStringLiteral("the older project is whole, the new one was not kept")
                : QStringLiteral("the new files wait for the next open of the project, named in ") +
                      staged.journalName();
        const QString why = failures.reason(failed);
        return fail(failed,
                    QStringLiteral("An error occurred during replacing the project files: ") + failed +
                        QStringLiteral("; ") + state,
                    why.isEmpty() ? state : why + QStringLiteral("; ") + state);
    }

    if (mode == SAVE_AS && calculation)
        calculation->shareCachesWith(folder);
    // The user hears what stood where the copy's own folders are now.
    for (const QString& note : ownFolders.notes()) {
        log.writeLine(note + QStringLiteral("\r\n"));
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Save project as"), note);
    }
    if (mode == SAVE_AS) {
        for (int i = 0; i < project.partCount; ++i)
            if (!project.partPaths[i].isEmpty())
                project.partPaths[i] = folder + fileNameOf(project.partPaths[i]);
    } else {
        project.fixtureInstalledFile = names.at(1);
        project.fasteningMapFile = names.at(2);
        project.fastenerHoleLinksFile = names.at(3);
        project.operationStagesFile = names.at(4);
    }
    return 0;
}

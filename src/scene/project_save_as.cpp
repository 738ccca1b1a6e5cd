// What only a Save As does: the copy's own folders made, the project's inputs and part models
// copied into the copy's folder (never over another file), taken back when the save fails, and the
// caches shared and the user told once it is done.
#include "scene/project_save_as.h"

#include "calc/calculation.h"
#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/input_files.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/write_failure_text.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "scene/outside_inputs.h"
#include "scene/saved_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>

#include <sys/stat.h>

namespace
{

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

// One file of the copy: the input as the project names it and the file read for it, the copy's
// full name and the file written for it.
struct CopyItem {
    QString source;
    zlFileTarget from;
    QString target;
    zlFileTarget to;
};

// The copies of the sources into the folder under their own file names. The project names its
// inputs by full names: one that lies in the project's folder (source) is read as a file of it,
// one the user keeps outside by its name. A copy is a file of the copy's folder (held) by its file
// name; by its full name only where no folder could be held, and its write fails as such.
QList<CopyItem> copyPlan(const QStringList& sources, const zlProjectFolder* source, const QString& folder,
                         const zlProjectFolder* held)
{
    QList<CopyItem> plan;
    for (const QString& s : sources) {
        const QString name = zlFileNamePartOf(s);
        if (name.isEmpty())
            continue;
        QString relative;
        const zlFileTarget from = source && source->relativeOf(s, relative)
                                      ? zlFileTarget(source->file(relative))
                                      : zlFileTarget(zlOutsidePath(s));
        const zlFileTarget to =
            held ? zlFileTarget(held->file(name)) : zlFileTarget(zlOutsidePath(folder + name));
        plan.append({s, from, folder + name, to});
    }
    return plan;
}

// A target that is the source, or already holds the same bytes, needs no copy; one holding
// another file stops the save before anything is written. Then the copies, none replacing a
// file. False with the failing name and why registered.
bool copyFiles(const QList<CopyItem>& plan, const QString& folder, const zlProjectFolder* held)
{
    // Inputs of one file name from two folders (sub-folders of the project among them) would be
    // one copy: the second would read the first's bytes.
    QHash<QString, QString> sourceOf;
    for (const CopyItem& item : plan) {
        const QString other = sourceOf.value(item.target);
        if (!other.isEmpty() && other != item.source && !zlSameFile(other, item.source)) {
            zlSetErrorFileName(item.target);
            zlSetErrorReason(QStringLiteral("two inputs of the project have this name, %1 and %2, and the "
                                            "copy can hold only one")
                                 .arg(other, item.source));
            return false;
        }
        sourceOf.insert(item.target, item.source);
    }
    for (const CopyItem& item : plan) {
        if (!QFileInfo::exists(item.source)) {
            zlSetErrorFileName(item.source);
            zlSetErrorReason(QStringLiteral("no such file"));
            return false;
        }
        QString unread;
        QString why;
        if (QFileInfo::exists(item.target) && !zlSameFile(item.source, item.target) &&
            !sameBytes(item.from, item.to, &unread, &why)) {
            // A target that is no file to compare (a pipe, a device, a folder) is named as such.
            zlSetErrorFileName(unread.isEmpty() ? item.target : unread);
            zlSetErrorReason(unread.isEmpty() ? QStringLiteral("another file of this name is in the way")
                                              : why);
            return false;
        }
    }
    for (const CopyItem& item : plan) {
        if (QFileInfo::exists(item.target))
            continue;
        QString why;
        const bool made = zlCopyFile(item.from, item.to, &why);
        if (!made || !sameBytes(item.from, item.to)) {
            const QString blocked = zlFileInTheWayOfFolder(folder);
            // What stands at the copy's name once it was made: another process may have put a
            // link (or another file) there meanwhile.
            struct stat standing = {};
            const bool linked =
                made && zlStatInFolder(held, item.target, standing) && S_ISLNK(standing.st_mode);
            const QString reason =
                linked ? QStringLiteral(
                             "it was replaced by a link while the project was copied; nothing was written "
                             "through the link: save again")
                : made                       ? QStringLiteral("the copy differs from its source")
                : !blocked.isEmpty()         ? blocked
                : !QFileInfo(folder).isDir() ? QStringLiteral("the folder does not exist")
                                             : why;
            zlSetErrorFileName(item.target);
            zlSetErrorReason(reason);
            return false;
        }
    }
    return true;
}

} // namespace

// The folders of a copy that only the program writes (its caches, its results): whatever else
// stands at the name of one (a file, a link) is moved aside and a real folder made before the copy
// writes anything, so that the copy opens; a save that fails puts them back as they were.
class zlSaveAsCopy::OwnFolders
{
  public:
    // held: the copy's folder, held by the save.
    explicit OwnFolders(const zlProjectFolder* held) : m_held(held) {}
    OwnFolders(const OwnFolders&) = delete;
    OwnFolders& operator=(const OwnFolders&) = delete;

    // False, with the reason, when one of them cannot be had; what was moved aside for it is put
    // back then.
    bool make(const QString& folder, QString& reason)
    {
        for (const QString& own : zlProgramOnlyFolders()) {
            const QString name = folder + own;
            struct stat standing = {};
            if (!zlStatInFolder(m_held, name, standing) || S_ISDIR(standing.st_mode))
                continue;
            QString note;
            QString aside;
            const bool made = zlEnsureOwnFolder(m_held, name, &note, &aside);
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
    const zlProjectFolder* m_held;          // the copy's folder, held by the save
    QList<QPair<QString, QString>> m_moved; // (name, where what stood there went)
    QStringList m_notes;
};

zlSaveAsCopy::zlSaveAsCopy(zlNetScene& scene, const QString& path, const QString& folder,
                           std::shared_ptr<zlProjectFolder> held)
    : m_scene(scene), m_path(path), m_folder(folder), m_held(std::move(held)),
      m_ownFolders(std::make_unique<OwnFolders>(m_held.get()))
{
}

zlSaveAsCopy::~zlSaveAsCopy() = default;

bool zlSaveAsCopy::copy(const zlSaveFail& fail)
{
    // The copies made from outside the project's folder are named to the user once the save is done.
    const std::shared_ptr<zlProjectFolder>& home = m_scene.heldFolder();
    for (const CopyItem& item :
         copyPlan(m_scene.projectInputFiles() + m_scene.partModelFiles(), home.get(), m_folder, m_held.get()))
        if (!QFileInfo::exists(item.target)) {
            m_copied.append(item.target);
            if (home && !zlFilesOutsideFolder(*home, {item.source}).isEmpty())
                m_outsideCopies.append(qMakePair(item.source, item.target));
        }
    QString why;
    if (!m_ownFolders->make(m_folder, why))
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
    if (!m_scene.copyProjectFiles(m_folder, m_held) || !m_scene.copyPartModels(m_folder, m_held))
        return fail(zlErrorFileName(),
                    QStringLiteral("An error occurred during copying the project files: ") +
                        zlErrorFileName(),
                    zlErrorReason());
    return true;
}

bool zlSaveAsCopy::writesOverNoInput(const QStringList& targets, const zlSaveFail& fail) const
{
    const QStringList inputs = m_scene.projectInputFiles() + m_scene.partModelFiles();
    for (const QString& target : targets)
        for (const QString& input : inputs)
            if (!zlFileNamePartOf(input).isEmpty() && QFileInfo::exists(input) && zlSameFile(input, target))
                return fail(target, QStringLiteral("Save as would write over the input file ") + target,
                            QString());
    return true;
}

void zlSaveAsCopy::takeBack()
{
    // Files that were there stay.
    for (const QString& copy : qAsConst(m_copied))
        zlUnlinkInFolder(m_held.get(), copy);
    m_ownFolders->putBack();
}

void zlSaveAsCopy::finish()
{
    if (m_scene.calculation)
        m_scene.calculation->shareCachesWith(m_folder, m_held);
    // The user hears what stood where the copy's own folders are now.
    for (const QString& note : m_ownFolders->notes()) {
        zlProgramLog().writeLine(note + QStringLiteral("\r\n"));
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Save project as"), note);
    }
    tellOutsideCopies();
    zlProjectDescription& project = m_scene.project;
    for (int i = 0; i < project.partCount; ++i)
        if (!project.partPaths[i].isEmpty())
            project.partPaths[i] = m_folder + zlFileNamePartOf(project.partPaths[i]);
}

void zlSaveAsCopy::tellOutsideCopies() const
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
    return copyFiles(copyPlan(projectInputFiles(), heldFolder().get(), folder, held.get()), folder,
                     held.get());
}

bool zlNetScene::copyPartModels(const QString& folder, const std::shared_ptr<zlProjectFolder>& held) const
{
    return copyFiles(copyPlan(partModelFiles(), heldFolder().get(), folder, held.get()), folder, held.get());
}

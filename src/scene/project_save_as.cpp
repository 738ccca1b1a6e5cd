// What only a Save As does: the copy's own folders made, the project's inputs and part models
// copied into the copy's folder (never over another file), taken back when the save fails, and the
// caches shared and the user told once it is done.
#include "scene/project_save_as.h"

#include "calc/calculation.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "scene/saved_names.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The file at an absolute name of the copy (or of the project it is made from): reached through
// the folder held for it where the name lies in it; by its name where no folder could be held.
zlFileTarget copyTarget(const zlProjectFolder* held, const QString& name)
{
    // outside: no folder could be held for it (a scene of no project): names only.
    return held ? zlFileTargetIn(*held, name) : zlFileTarget(zlOutsidePath(name));
}

// What a file reaches, looked at as an input is read: a file of a project through its folder (its
// links followed as the folder's resolver says), an outside path by its name. False where the name
// leads nowhere.
bool statusOfReached(const zlFileTarget& file, struct stat& status)
{
    const zlProjectFolder* folder = file.folder().get();
    if (!folder)
        return ::stat(QFile::encodeName(file.path()).constData(), &status) == 0;
    const zlReach reach = folder->reach(file.nameInFolder());
    if (reach.kind == zlREACH_WITHIN)
        return folder->status(reach.name, status);
    return reach.kind == zlREACH_OUT && ::stat(QFile::encodeName(reach.reached).constData(), &status) == 0;
}

// Which file a name reaches: its device and inode, where something is there.
struct Identity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool sameFile(const Identity& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

// A file of the copy looked at once, as an input is read: a file of a project through its folder (a
// source through the project's, a copy through the copy's), an outside path by its name; only a
// regular file is opened, nothing waited on. What stands there, which file it is and its bytes all
// come from that one look: the descriptor opened, or, for what is not opened (no regular file, or
// one this user may not read), what the name reaches.
class Looked
{
  public:
    explicit Looked(const zlFileTarget& file) : m_name(file.path())
    {
        struct stat status = {};
        errno = 0;
        const int fd = zlOpenFoundFile(file, zlLINKS_FOLLOWED, status, m_found);
        const int error = errno;
        if (fd >= 0) {
            m_identity = {true, status.st_dev, status.st_ino};
            m_size = status.st_size;
            if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                m_why = QStringLiteral("it cannot be read");
            }
            return;
        }
        if (m_found == zlFOUND_MISSING) {
            m_why = QStringLiteral("no such file");
            return;
        }
        // Nothing opened: which file stands there, and what it is, in the input reader's words.
        const bool reached = statusOfReached(file, status);
        if (reached)
            m_identity = {true, status.st_dev, status.st_ino};
        m_why = m_found != zlFOUND_NOT_A_FILE
                    ? QStringLiteral("it cannot be read (") + zlSystemReason(error) + QLatin1Char(')')
                : reached && !S_ISREG(status.st_mode) ? zlNotRegularFileWords(status)
                                                      : QStringLiteral("it is not a regular file");
    }
    Looked(const Looked&) = delete;
    Looked& operator=(const Looked&) = delete;

    // Whether anything is there (also what is no regular file, or cannot be read).
    bool there() const { return m_found != zlFOUND_MISSING; }
    const Identity& identity() const { return m_identity; }
    // Whether the two files hold the same bytes, both read from where their looks opened them;
    // false, with the one that could not be read (unread: its name, why: the reason), when one was
    // not opened.
    bool sameBytes(Looked& other, QString* unread = nullptr, QString* why = nullptr)
    {
        Looked* closed = !m_file.isOpen() ? this : !other.m_file.isOpen() ? &other : nullptr;
        if (closed) {
            if (unread)
                *unread = closed->m_name;
            if (why)
                *why = closed->m_why;
            return false;
        }
        if (m_size != other.m_size)
            return false;
        QByteArray x(1 << 20, Qt::Uninitialized);
        QByteArray y(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = m_file.read(x.data(), x.size());
            if (n <= 0)
                return n == 0;
            if (other.m_file.read(y.data(), n) != n ||
                std::memcmp(x.constData(), y.constData(), static_cast<size_t>(n)) != 0)
                return false;
        }
    }

  private:
    const QString m_name;
    zlFoundFile m_found = zlFOUND_MISSING;
    Identity m_identity;
    qint64 m_size = 0;
    QFile m_file;  // open for a regular file this user may read
    QString m_why; // why it is not open, in the input reader's words
};

} // namespace

// One file of the copy: the input as the project names it and the file read for it, the copy's
// full name and the file written for it; model: a part model (or its lines), copied after the
// project's own inputs; writtenAnew: an input the save writes anew under a name after the copy's
// project file (an initial-gap file), so that the copy names its copy nowhere; optional: an input
// the project opens without (the coordinate grid, a monitor matrix, the fictitious fixations),
// left out of the copy where it is missing.
struct zlSaveAsCopy::CopyItem {
    QString source;
    zlFileTarget from;
    QString target;
    zlFileTarget to;
    bool model;
    bool writtenAnew;
    bool optional;
};

namespace
{

using CopyItem = zlSaveAsCopy::CopyItem;

// The files of the project that a save writes anew, those of the table of saved names, as the
// project names them.
QSet<QString> filesWrittenAnew(const zlProjectDescription& project)
{
    QSet<QString> files;
    for (int k = 0; k < zlSAVED_KEY_COUNT; ++k) {
        const zlSavedKeyRow& row = zlSavedKeyRowOf(static_cast<zlSavedKey>(k));
        for (const QString& name : row.netNames ? project.*row.netNames : QStringList(project.*row.name))
            files.insert(name);
    }
    return files;
}

// The inputs the project opens without when they are missing, as the project names them.
QSet<QString> optionalInputs(const zlProjectDescription& project)
{
    QSet<QString> files{project.coordinateGridFile, project.fictitiousFixationsFile};
    for (const QString& name : project.monitorMatrixFiles)
        files.insert(name);
    return files;
}

// The copies of the project's inputs, then of its part models, into the folder under their own
// file names. The project names its inputs by full names: one that lies in the project's folder
// (source) is read as a file of it, one the user keeps outside by its name. A copy is a file of
// the copy's folder (held) by its file name; by its full name only where no folder could be held,
// and its write fails as such. writtenAnew: the inputs the save writes anew; notRead: the inputs
// from outside the project's folder that the open did not read, which are not copied; optional: the
// inputs left out where they are missing.
std::vector<CopyItem> copyPlan(const QStringList& inputs, const QStringList& models,
                               const QSet<QString>& writtenAnew, const QSet<QString>& optional,
                               const QStringList& notRead, const zlProjectFolder* source,
                               const QString& folder, const zlProjectFolder* held)
{
    std::vector<CopyItem> plan;
    for (const QStringList* sources : {&inputs, &models})
        for (const QString& s : *sources) {
            const QString name = zlFileNamePartOf(s);
            if (name.isEmpty() || notRead.contains(s))
                continue;
            const zlFileTarget from = copyTarget(source, s);
            const zlFileTarget to =
                // outside: no folder could be held for the copy: names only.
                held ? zlFileTarget(held->file(name)) : zlFileTarget(zlOutsidePath(folder + name));
            const bool model = sources == &models;
            plan.push_back({s, from, folder + name, to, model, !model && writtenAnew.contains(s),
                            !model && optional.contains(s)});
        }
    return plan;
}

// A failure of the checks: the file named and why.
struct Refusal {
    QString name;
    QString reason;

    bool none() const { return name.isEmpty(); }
    void note(const QString& file, const QString& why)
    {
        if (none()) {
            name = file;
            reason = why;
        }
    }
};

// The checks before anything is copied, the project's inputs first, then its part models, each
// file looked at once: a source missing stops the save, a target that is the source, or already
// holds the same bytes, needs no copy, and one holding another file stops the save. A part model
// whose copy an input of the same name would make is compared with that input: it would find its
// bytes there. False with the failing name and why registered.
bool checkCopies(const std::vector<CopyItem>& plan)
{
    // The input each copy's name is made from, of the inputs (models: false) or the part models.
    QHash<QString, const CopyItem*> madeBy[2];
    for (const bool models : {false, true}) {
        // Inputs of one file name from two folders (sub-folders of the project among them) would be
        // one copy: the second would read the first's bytes. Said before any other failure of the
        // same kind of files.
        Refusal twoOfOneName;
        Refusal failed;
        QHash<QString, Identity> identities;
        for (const CopyItem& item : plan) {
            if (item.model != models)
                continue;
            Looked source(item.from);
            const CopyItem* other = madeBy[models].value(item.target);
            if (other && other->source != item.source &&
                zlCleanPath(other->source) != zlCleanPath(item.source) &&
                !identities.value(other->source).sameFile(source.identity()))
                twoOfOneName.note(item.target,
                                  QStringLiteral("two inputs of the project have this name, %1 and %2, and "
                                                 "the copy can hold only one")
                                      .arg(other->source, item.source));
            if (!other) {
                madeBy[models].insert(item.target, &item);
                identities.insert(item.source, source.identity());
            }
            if (!failed.none())
                continue;
            if (!source.there()) {
                if (!item.optional)
                    failed.note(item.source, QStringLiteral("no such file"));
                continue;
            }
            Looked target(item.to);
            const CopyItem* input = models && !target.there() ? madeBy[false].value(item.target) : nullptr;
            if (!target.there() && !input)
                continue;
            QString unread;
            QString why;
            if (input) {
                // The input's copy will be there: the same file, or the same bytes, need no copy.
                Looked made(input->from);
                if (made.identity().sameFile(source.identity()) || source.sameBytes(made, &unread, &why))
                    continue;
            } else if (target.identity().sameFile(source.identity()) ||
                       source.sameBytes(target, &unread, &why)) {
                continue;
            }
            // A target that is no file to compare (a pipe, a device, a folder) is named as such.
            failed.note(unread.isEmpty() ? item.target : unread,
                        unread.isEmpty() ? QStringLiteral("another file of this name is in the way") : why);
        }
        for (const Refusal& refusal : {twoOfOneName, failed})
            if (!refusal.none()) {
                zlSetErrorFileName(refusal.name);
                zlSetErrorReason(refusal.reason);
                return false;
            }
    }
    return true;
}

// The copies, none replacing a file, in the order of the plan; made gets each copy made, leftOut
// each optional input missing. False with the failing name and why registered.
bool copyFiles(const std::vector<CopyItem>& plan, const QString& folder, const zlProjectFolder* held,
               QList<const CopyItem*>& made, QStringList& leftOut)
{
    for (const CopyItem& item : plan) {
        if (item.optional && !Looked(item.from).there()) {
            if (!leftOut.contains(item.source))
                leftOut << item.source;
            continue;
        }
        if (Looked(item.to).there())
            continue;
        QString why;
        const bool copied = zlCopyFile(item.from, item.to, &why);
        if (copied)
            made.append(&item);
        if (copied) {
            Looked source(item.from);
            Looked copy(item.to);
            if (source.sameBytes(copy))
                continue;
        }
        // What stands at the copy's name once it was made: another process may have put a link (or
        // another file) there meanwhile.
        struct stat standing = {};
        const bool linked =
            copied && zlStatFile(copyTarget(held, item.target), standing) && S_ISLNK(standing.st_mode);
        // Without a folder held, the words say what the path names: a file in its way, or nothing.
        const QString blocked = held ? QString() : zlFileInTheWayOfFolder(folder);
        struct stat there = {};
        const bool gone =
            held ? held->status(QString(), there) && there.st_nlink == 0 : !QFileInfo(folder).isDir();
        const QString reason =
            linked ? QStringLiteral(
                         "it was replaced by a link while the project was copied; nothing was written "
                         "through the link: save again")
            : copied             ? QStringLiteral("the copy differs from its source")
            : !blocked.isEmpty() ? blocked
            : gone               ? QStringLiteral("the folder does not exist")
                                 : why;
        zlSetErrorFileName(item.target);
        zlSetErrorReason(reason);
        return false;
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
            if (!zlStatFile(copyTarget(m_held, name), standing) || S_ISDIR(standing.st_mode))
                continue;
            QString note;
            QString aside;
            const bool made = zlEnsureOwnFolder(copyTarget(m_held, name), &note, &aside);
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
                              .arg(zlQuotedName(name), what, why)
                        : QStringLiteral("%1 is %2, not a folder; it was moved aside, but no folder could "
                                         "be made in its place (%3), so it was put back; the copy could "
                                         "not open: choose another folder")
                              .arg(zlQuotedName(name), what, why);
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
            const zlFileTarget own = copyTarget(m_held, moved.first);
            if (zlStatFile(own, made) && S_ISDIR(made.st_mode) && !zlRemoveEmptyFolder(own))
                continue;
            zlRenameFile(copyTarget(m_held, moved.second), own);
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
      m_ownFolders(std::make_unique<OwnFolders>(m_held.get())),
      m_plan(copyPlan(scene.projectInputFiles(), scene.partModelFiles(), filesWrittenAnew(scene.project),
                      optionalInputs(scene.project), scene.outsideInputsNotRead(), scene.heldFolder().get(),
                      folder, m_held.get()))
{
}

zlSaveAsCopy::~zlSaveAsCopy() = default;

bool zlSaveAsCopy::copy(const zlSaveFail& fail, const std::function<bool(const QString& gaveUp)>& waitGivenUp)
{
    QString why;
    if (!m_ownFolders->make(m_folder, why))
        return fail(m_path,
                    QStringLiteral("The project cannot be saved as ") + zlQuotedName(m_path) +
                        QStringLiteral(": ") + why,
                    why);
    // The inputs are copied as one state of the project: no save of it commits while they are read.
    const std::shared_ptr<zlProjectFolder>& home = m_scene.heldFolder();
    const zlFolderLockHold reading(zlHostHolderWait(), home, false);
    if (!reading.taken())
        return waitGivenUp(reading.whyNot());
    QList<const CopyItem*> made;
    const bool copied = checkCopies(m_plan) && copyFiles(m_plan, m_folder, m_held.get(), made, m_missing);
    for (const CopyItem* item : qAsConst(made)) {
        m_copied.append(item->target);
        // The copies made from outside the project's folder are named to the user once the save is
        // done: the folder's resolver says what lies outside it.
        if (home && zlReachOfName(*home, item->source).kind == zlREACH_OUT)
            m_outsideCopies.append(qMakePair(item->source, item->target));
    }
    if (!copied)
        return fail(zlErrorFileName(),
                    QStringLiteral("An error occurred during copying the project files: ") +
                        zlQuotedName(zlErrorFileName()),
                    zlErrorReason());
    return true;
}

bool zlSaveAsCopy::writesOverNoInput(const QStringList& targets, const zlSaveFail& fail) const
{
    // Each input looked at once through the project's folder, each target through the copy's.
    QVector<Identity> inputs;
    // The copies the copy's project names, made by copy() or found there holding their input's
    // bytes: a target written over one would take its place. Not those of the inputs the save writes
    // anew, which the copy's project names after its project file.
    QVector<QPair<Identity, const CopyItem*>> copies;
    for (const CopyItem& item : m_plan) {
        const Looked input(item.from);
        if (input.there())
            inputs.append(input.identity());
        if (item.writtenAnew)
            continue;
        const Looked copy(item.to);
        if (copy.there())
            copies.append(qMakePair(copy.identity(), &item));
    }
    for (const QString& target : targets) {
        // Where no folder of the copy could be held, its names are looked at as they are.
        const Looked written(copyTarget(m_held.get(), target));
        for (const Identity& input : qAsConst(inputs))
            if (input.sameFile(written.identity()))
                return fail(target,
                            QStringLiteral("Save as would write over the input file ") + zlQuotedName(target),
                            QStringLiteral("it is an input of the project, which a Save As never writes "
                                           "over: save the copy under another name or in another folder"));
        for (const auto& copy : qAsConst(copies))
            if (copy.first.sameFile(written.identity())) {
                const QString what =
                    QStringLiteral("the copy of the ") +
                    (copy.second->model ? QStringLiteral("part model ") : QStringLiteral("input file ")) +
                    zlQuotedName(copy.second->source);
                return fail(target,
                            QStringLiteral("Save as would write over ") + zlQuotedName(target) +
                                QStringLiteral(", ") + what,
                            what + QStringLiteral(" has this name"));
            }
    }
    return true;
}

void zlSaveAsCopy::takeBack()
{
    // Files that were there stay.
    for (const QString& copy : qAsConst(m_copied))
        zlRemoveFile(copyTarget(m_held.get(), copy));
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
    // A copy made in the project's own folder, by the name it has since it was moved, leaves the
    // part models the project's own: named by the folder's path as it was opened, through which the
    // project reaches its files.
    const std::shared_ptr<zlProjectFolder>& home = m_scene.heldFolder();
    const bool ownFolder =
        home && m_held && home->device() == m_held->device() && home->inode() == m_held->inode();
    const QString folder = ownFolder ? home->path() + QLatin1Char('/') : m_folder;
    zlProjectDescription& project = m_scene.project;
    for (int i = 0; i < project.partCount; ++i)
        if (!project.partPaths[i].isEmpty())
            project.partPaths[i] = folder + zlFileNamePartOf(project.partPaths[i]);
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

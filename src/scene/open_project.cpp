// Opening a project: the fixed order of the project file, the part models and lines, the build,
// the stages (from the stage file, else "Initial stage" with the installed fixtures) and the text
// of the fastening library beside the project file.
#include "scene/open_project.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/journal_recovery.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_file_link.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/save_journal.h"
#include "foundation/shown_text.h"
#include "foundation/text_files.h"
#include "foundation/write_failure_text.h"
#include "foundation/write_failures.h"
#include "foundation/writer_files.h"
#include "scene/net_scene.h"
#include "scene/outside_inputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <sys/stat.h>

namespace
{

// Clears the scene's opening flag on every way out.
class zlOpeningScope
{
  public:
    explicit zlOpeningScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~zlOpeningScope() { m_flag = false; }
    zlOpeningScope(const zlOpeningScope&) = delete;
    zlOpeningScope& operator=(const zlOpeningScope&) = delete;

  private:
    bool& m_flag;
};

zlOpenReadHook g_openReadHook = nullptr;

} // namespace

void zlSetOpenReadHook(zlOpenReadHook hook)
{
    g_openReadHook = hook;
}

void zlNetScene::readProjectLibrary(const QString& projectPath)
{
    openedLibrary = zlOpenedLibrary();
    openedLibrary.file =
        projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("fixlib.dat");
    QString why;
    openedLibrary.read = zlReadTextInput(targetOf(openedLibrary.file), &openedLibrary.text, &why);
    // What it holds is checked now, with the project's other files: a library that is refused is
    // named in the open's box, and the built-in one stands in for it.
    if (openedLibrary.read) {
        zlFastenerLibrary check;
        openedLibrary.read = check.loadText(openedLibrary.text, openedLibrary.file, &why);
    }
    // A missing library is no news (the built-in one stands in for it); one that is there but
    // cannot be read is named in the open's box. It is looked for where it was read from.
    struct stat standing = {};
    if (!openedLibrary.read && !why.isEmpty() && zlStatFile(targetOf(openedLibrary.file), standing))
        openedLibrary.unread = why;
}

namespace
{

// A wait for the project's folder or a journal given up: nothing was opened; the reason names whom it
// waited for and how the wait ended.
int refuseWaiting(const QString& path, const QString& gaveUp)
{
    const QString reason =
        gaveUp +
        QStringLiteral("; nothing was opened, and the work is as it was: open the project again when "
                       "it is done");
    zlProgramLog().writeLine(QStringLiteral("The project ") + zlQuotedName(path) +
                             QStringLiteral(" is not opened: ") + reason);
    zlSetErrorFileName(path);
    zlSetErrorReason(reason);
    return zlLoadWaitGivenUp;
}

} // namespace

zlOpenHold::zlOpenHold() = default;

zlOpenHold::~zlOpenHold()
{
    release();
}

void zlOpenHold::release()
{
    // The lock goes before the boxes it kept waiting are shown.
    m_reading.reset();
    m_folder.reset();
    m_boxes.reset();
    m_recovery = Recovery();
}

int zlOpenHold::take(const QString& path)
{
    release();
    m_path = path;
    m_boxes = std::make_unique<zlHeldMessages>();
    m_folder = zlProjectFolder::open(QFileInfo(path).absolutePath());
    if (!m_folder) {
        release();
        return 0;
    }
    m_reading = std::make_unique<zlFolderLockHold>(zlHostHolderWait(), m_folder, false);
    if (!m_reading->taken()) {
        const QString gaveUp = m_reading->whyNot();
        release();
        return refuseWaiting(path, gaveUp);
    }
    // A project file that leads out of its folder is refused by the open, before any recovery.
    QString within;
    if (!zlProjectFileWithin(m_folder.get(), path, within))
        return 0;
    bool waitGivenUp = false;
    m_recovery.ran = true;
    m_recovery.recovered = zlRecoverInterruptedSave(
        m_folder.get(), path, &m_recovery.interrupted, &m_recovery.notice,
        zlNetScene::savedFileNames(*m_folder, path), &m_recovery.title, &waitGivenUp);
    if (m_recovery.recovered || !waitGivenUp)
        return 0;
    // What the recovery did before it waited is told all the same.
    if (!m_recovery.notice.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, m_recovery.title, m_recovery.notice);
    const QString gaveUp = m_recovery.interrupted;
    release();
    return refuseWaiting(path, gaveUp);
}

int zlNetScene::openProject(const QString& path, zlOpenHold* hold)
{
    // What was taken for this path beforehand is this open's.
    std::unique_ptr<zlHeldMessages> heldBoxes;
    std::unique_ptr<zlFolderLockHold> heldReading;
    zlOpenHold::Recovery recovery;
    if (hold && hold->m_reading && hold->m_path == path) {
        heldBoxes = std::move(hold->m_boxes);
        m_folderHeld = std::move(hold->m_folder);
        heldReading = std::move(hold->m_reading);
        recovery = hold->m_recovery;
        hold->release();
    }
    const zlOpeningScope opening(projectOpening);
    projectFilePath = path;
    zlProgramLog().writeLine(QStringLiteral("Start reading the project ") + zlQuotedName(path));
    // A project whose folder cannot be one, or whose file is a link leading out of its folder
    // (where no save may write), is not opened; the words say why and what to do.
    auto refuse = [&path](const QString& reason) {
        zlProgramLog().writeLine(QStringLiteral("The project ") + zlQuotedName(path) +
                                 QStringLiteral(" is not opened: ") + reason);
        zlSetErrorFileName(path);
        zlSetErrorReason(reason);
        return zlLoadCannotOpenFile;
    };
    const QString blocked = zlFileInTheWayOfFolder(QFileInfo(path).absolutePath());
    if (!blocked.isEmpty())
        return refuse(blocked);
    // The project's folder is opened once, here, from the path chosen: every file of the project is
    // reached through it from now on, for as long as the project is open.
    // A folder that cannot be opened now is not read by its name instead: what the name stands for a
    // moment later (another folder put there meanwhile) would be read and written as this project.
    if (!heldReading)
        m_folderHeld = zlProjectFolder::open(QFileInfo(path).absolutePath());
    if (!m_folderHeld) {
        // A folder that is not there holds no project file; any other failure is named as the
        // folder's.
        const int error = errno;
        if (error == ENOENT)
            return refuse(QStringLiteral("no such file"));
        return refuse(
            QStringLiteral("its folder %1 cannot be opened (%2)")
                .arg(zlQuotedName(zlCleanPath(QFileInfo(path).absolutePath())), zlSystemReason(error)));
    }
    m_openedFromProject = true;
    QString within;
    QString reached;
    if (!zlProjectFileWithin(m_folderHeld.get(), path, within, &reached)) {
        m_folderHeld.reset();
        return refuse(
            QStringLiteral("it is a link that leads out of its folder %1, to %2, and a project is "
                           "saved only inside its folder: open %2 instead")
                .arg(zlQuotedName(zlCleanPath(QFileInfo(path).absolutePath())), zlQuotedName(reached)));
    }
    // The project's files are read as one state: no save's commit runs in the folder while they are
    // read (the commit holds the folder's lock exclusively while it replaces them), so that the
    // project file and the side files come from the same save.
    // No box waits for the user while the folder is locked: one left unanswered would keep every
    // save of the project waiting. What the read has to tell is shown once the lock is let go.
    std::unique_ptr<zlHeldMessages> boxes =
        heldBoxes ? std::move(heldBoxes) : std::make_unique<zlHeldMessages>();
    std::unique_ptr<zlFolderLockHold> reading =
        heldReading ? std::move(heldReading)
                    : std::make_unique<zlFolderLockHold>(zlHostHolderWait(), heldFolder(), false);
    if (!reading->taken()) {
        m_folderHeld.reset();
        return refuseWaiting(path, reading->whyNot());
    }
    // A save of the project that was stopped is completed (or undone) first: what is read is
    // then one whole state.
    bool waitGivenUp = false;
    if (!recovery.ran)
        recovery.recovered =
            zlRecoverInterruptedSave(m_folderHeld.get(), path, &recovery.interrupted, &recovery.notice,
                                     savedFileNames(*m_folderHeld, path), &recovery.title, &waitGivenUp);
    const bool recovered = recovery.recovered;
    const QString& interrupted = recovery.interrupted;
    const QString& notice = recovery.notice;
    const QString& title = recovery.title;
    // The user hears once what became of a stopped save (the log of a batch run keeps it too).
    if (!notice.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, notice);
    if (!recovered && waitGivenUp)
        return refuseWaiting(path, interrupted);
    if (!recovered) {
        // The failed open names the cause, not only the file.
        zlSetErrorFileName(path);
        zlSetErrorReason(interrupted);
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                                 QStringLiteral("The project ") + zlQuotedName(path) +
                                     QStringLiteral(" is not opened: ") + interrupted);
        return zlLoadCannotOpenFile;
    }

    int status = readProjectFile(path);
    if (status != 0)
        return status;
    if (g_openReadHook)
        g_openReadHook();
    inputsNotRead.clear();
    status = loadPartModels();
    if (status != 0)
        return status;
    for (int g = 0; g < groups.size(); ++g)
        if (groups.at(g) && groups.at(g)->kind == zlGROUP_PART && groups.at(g)->hasLines)
            loadPartLines(g);
    status = buildProject();
    if (status != 0)
        return status;

    bool staged = false;
    // A stage file that is there but was refused: the project opens without its stages.
    bool stagesRefused = false;
    if (!project.operationStagesFile.isEmpty()) {
        const int before = stages.size();
        const int read = readStages(project.operationStagesFile);
        staged = read == 0 && stages.size() > before;
        const QString refusal =
            read != 0 && zlErrorFileName() == project.operationStagesFile ? zlErrorReason() : QString();
        if (!staged) {
            // A stage file that gives no stage or fails part-way counts as absent: its stages
            // go, so that no fixture sits in a stage whose flag disagrees with the current one.
            while (stages.size() > before)
                delete stages.takeLast();
            // The holes may still point into a current stage that was just deleted.
            for (zlHoleTerm* h : qAsConst(holes))
                h->perforationStructure = nullptr;
            const QString text = QStringLiteral("The stage file ") +
                                 zlQuotedName(project.operationStagesFile) + QStringLiteral(" is not used");
            zlProgramLog().writeLine(text);
            if (zlFindInput(targetOf(project.operationStagesFile)) != zlFOUND_MISSING) {
                // Told with the reason its reader gave: it cannot be opened, or what it holds.
                stagesRefused = read != 0;
                zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                                         text +
                                             (refusal.isEmpty()
                                                  ? QString()
                                                  : QStringLiteral(" (") + refusal + QStringLiteral(")")) +
                                             QStringLiteral("; the installed fixtures are read instead."));
            }
        }
    }
    if (!staged) {
        addStage(QStringLiteral("Initial stage"));
        setCurrentStage(0);
        if (!readFixtures(project.fixtureInstalledFile))
            noteInputNotRead(project.fixtureInstalledFile);
        relinkHolesAndFixtures();
    }
    // Side files read from now on name holes by their current index.
    holeIndexMap.clear();
    readProjectLibrary(path);
    // The project file these files came with: a save in place replaces that one only.
    // What stands at the name is kept whole: the file, or a link and the file it leads to.
    projectFileSeen = zlProjectFileOnDisk(m_folderHeld.get(), path);
    projectFileSeenBySave = false;
    // Every file of the project is read: a save may replace them now, and the boxes are shown.
    reading.reset();
    boxes.reset();

    // The side inputs that could not be read are named, each with its reason, in one box.
    tellUnreadInputs();
    // The stage and stencil files are told in boxes of their own: an open without them is not
    // the project's either.
    if (stagesRefused)
        unreadAtOpen << project.operationStagesFile;
    if (stencilFileUnread)
        unreadAtOpen << project.initGapStencilFile;
    // A received project may read files of the user's from outside its folder: he hears which.
    zlTellInputsOutsideFolder(*this, path);
    zlHost* host = zlCurrentHost();
    host->rebuildTree(zlTREE_STAGE);
    host->rebuildTree(zlTREE_FASTENER);
    zlProgramLog().writeLine(QStringLiteral("The project ") + zlQuotedName(path) +
                             QStringLiteral(" is successfully imported"));
    return 0;
}

std::shared_ptr<zlProjectFolder> zlNetScene::ownFilesFolder() const
{
    // The host's folder stands in only for a scene that never held a project's folder: once held,
    // the project's folder is not opened again by the name the host knows it by.
    if (m_folderHeld || m_openedFromProject)
        return m_folderHeld;
    if (!m_hostFolder)
        m_hostFolder = zlProjectFolder::open(zlCurrentHost()->projectFolder());
    return m_hostFolder;
}

std::shared_ptr<zlProjectFolder> zlNetScene::projectFileFolder() const
{
    if (m_folderHeld || m_openedFromProject)
        return m_folderHeld;
    const int slash = projectFilePath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return nullptr;
    // outside: a scene opened from no project file: its file's folder by name.
    return zlHoldFolder(zlOutsidePath(slash == 0 ? QStringLiteral("/") : projectFilePath.left(slash)));
}

zlInputTarget zlNetScene::targetOf(const QString& name) const
{
    if (m_folderHeld)
        return zlInputTargetIn(*m_folderHeld, name);
    // outside: a scene that holds no project folder (made in code, not opened) has names only.
    return zlOutsidePath(name);
}

zlInputTarget zlNetScene::ownFileTarget(const QString& name) const
{
    if (const std::shared_ptr<zlProjectFolder> folder = ownFilesFolder())
        return zlInputTargetIn(*folder, name);
    // No folder could be held (the host's folder cannot be opened): the program's own file at the
    // name, never one reached through whatever links stand there.
    return zlOwnFileOf(nullptr, name);
}

std::optional<zlFileTarget> zlNetScene::fileToWrite(const QString& name) const
{
    const std::shared_ptr<zlProjectFolder> folder = ownFilesFolder();
    if (!folder)
        return zlOwnFileOf(nullptr, name);
    if (const std::optional<zlProjectFile> file = zlFileInside(*folder, name))
        return zlFileTarget(*file);
    zlWriteFailures::note(name, QStringLiteral("it lies outside the project's folder"));
    return std::nullopt;
}

zlFileTarget zlNetScene::chosenTarget(const zlChosenPath& chosen) const
{
    if (const std::shared_ptr<zlProjectFolder> folder = ownFilesFolder())
        if (const std::optional<zlProjectFile> file = zlFileInside(*folder, chosen.path()))
            return *file;
    return chosen;
}

QString zlNetScene::makeOwnFolder(const QString& relative, const QString& title)
{
    const std::shared_ptr<zlProjectFolder> folder = ownFilesFolder();
    if (!folder) {
        zlWriteFailures::note(relative, QStringLiteral("there is no project folder"));
        return QString();
    }
    QStringList moved;
    const bool made = zlMakeOwnFolder(*folder, relative, moved);
    if (!moved.isEmpty())
        zlCurrentHost()->message(zlMESSAGE_WARNING, title, moved.join(QLatin1Char('\n')));
    return made ? folder->path() + QLatin1Char('/') + relative + QLatin1Char('/') : QString();
}

bool zlNetScene::holdFolderAgain()
{
    const QString path = m_folderHeld ? m_folderHeld->path() : QString();
    m_folderHeld = zlProjectFolder::open(path);
    return m_folderHeld != nullptr;
}

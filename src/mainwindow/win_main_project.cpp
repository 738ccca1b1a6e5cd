// Opening a project into a new scene (by name, by the Open action, from a script), the recent
// project list, closing the project and the window, and saving the project.
#include "mainwindow/win_main.h"

#include "calc/gap_folder.h"
#include "dialogs/win_work.h"
#include "fem/cfem_model.h"
#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/random.h"
#include "foundation/reading/input_files.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "scene/net_scene.h"
#include "scene/open_project.h"
#include "script/script_manager.h"
#include "script/undo_command.h"
#include "solvers/thread_count_scope.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace
{

void critical(const QString& title, const QString& text)
{
    zlCurrentHost()->message(zlMESSAGE_CRITICAL, title, text);
}

// An open whose wait for another process that held the project was given up: nothing was opened,
// and the project open before, if any, stays as it was; the reason names whom it waited for.
void tellOpenNotDone(const QString& path)
{
    zlCurrentHost()->message(
        zlMESSAGE_WARNING, QStringLiteral("Open project"),
        QStringLiteral("The project %1 was not opened: %2").arg(zlQuotedName(path), zlErrorReason()));
}

// The recent list without the first entry equal to the file.
void forgetRecentFile(const QString& fileName)
{
    QStringList files = zlSettingRecentFiles();
    files.removeOne(fileName);
    zlSetSettingRecentFiles(files);
}

// The failed open in words: the status text, the file at fault (the one the reader registered,
// else the project file) and why, when the status text does not say it.
QString openFailureText(int code, const QString& projectFile)
{
    const QString name = zlErrorFileName().isEmpty() ? projectFile : zlErrorFileName();
    QString reason = zlErrorReason();
    const QFileInfo info(name);
    // A file that is not there, a pipe or device where a file of the project should be, or one
    // that cannot be read could not be opened: said so where the status would call it invalid or
    // gives no reason; the reason its reader gave stands, else one is worked out here.
    const QString notAFile = !info.isDir() ? zlNotAnInputFile(name) : QString();
    const QString missing = QStringLiteral("no such file");
    auto said = [&](const QString& words) {
        return reason.isEmpty() || (code == zlLoadFileInvalid && reason.startsWith(words));
    };
    // The project file gave an absolute name, read below the project's folder as every name it gives:
    // the words name it as given, never the path made of it that nobody wrote.
    const QString projectFolder = projectFile.left(projectFile.lastIndexOf(QLatin1Char('/')) + 1);
    const QString given = name.mid(projectFolder.size());
    if (!info.exists() && !projectFolder.isEmpty() && name.startsWith(projectFolder) &&
        given.startsWith(QLatin1Char('/')) && said(missing)) {
        reason =
            QStringLiteral("the project file names %1, outside the project's folder; the program reads a "
                           "project's files only inside its folder (use a name relative to it)")
                .arg(zlQuotedName(given));
        zlSetErrorFileName(QString());
        const QString text = zlErrorText(1).trimmed() + QLatin1Char(' ') + zlQuotedName(projectFile) +
                             QStringLiteral(" (") + reason + QLatin1Char(')');
        zlSetErrorFileName(projectFile);
        zlSetErrorReason(reason);
        return text;
    }
    if (!info.exists() && said(missing)) {
        code = 1;
        // A file where one of its folders should be is named as such.
        reason = zlFileInTheWayOfFolder(info.absolutePath());
        if (reason.isEmpty())
            reason = missing;
    } else if (!notAFile.isEmpty() && said(notAFile)) {
        code = 1;
        reason = notAFile;
    } else if (info.isFile() && !info.isReadable() && said(QStringLiteral("it cannot be read"))) {
        code = 1;
        if (reason.isEmpty())
            reason = QStringLiteral("it cannot be read");
    }
    // The status text alone, then the name, so that the codes whose text names no file name it too.
    zlSetErrorFileName(QString());
    QString text = zlErrorText(code).trimmed() + QLatin1Char(' ') + zlQuotedName(name);
    zlSetErrorFileName(name);
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + QLatin1Char(')');
    return text;
}

} // namespace

void zlWinMain::replaceScene(std::unique_ptr<zlNetScene> next)
{
    const bool none = !next;
    installScene(std::move(next));
    if (none) {
        m_mainToolBar->disableSceneActions();
        showNoProject();
    }
}

void zlWinMain::showNoProject()
{
    setWindowTitle(tr("ZELT Simulator"));
    // The range of no results: the fields as the window starts, set without being taken as edits.
    m_rangeFieldsBusy = true;
    m_minField->setText(QString::number(0.0, 'g', 6));
    m_maxField->setText(QString::number(1.0, 'g', 6));
    m_boundField->setText(QString::number(0.5, 'g', 6));
    m_rangeFieldsBusy = false;
    m_mainToolBar->setCalcButtonState(zlCALC_CURRENT);
}

void zlWinMain::installScene(std::unique_ptr<zlNetScene> next)
{
    m_changedOutsideStack = false;
    m_scriptManager->setScene(nullptr);
    delete m_view->scene;
    zlNetScene* installed = next.release();
    m_view->scene = installed;
    m_scriptManager->setScene(installed);
    // The mouse acts on a project only: the opening switches it on once the project is in.
    if (!installed) {
        m_view->mouseClicksActive = 0;
        m_view->mouseMovesActive = 0;
        m_view->hoveredIndex = -1;
    }
    // The commands on the stack belong to the scene just deleted, and so did its results.
    m_statesComputed.clear();
    clearUndoStack();
}

void zlWinMain::clearUndoStack()
{
    const bool computed = m_statesComputed.contains(undoState());
    m_statesComputed.clear();
    m_stackBottom = zlUndoCommand::newSerial();
    if (computed)
        m_statesComputed.insert(m_stackBottom);
    m_undoStack->clear();
}

uint64_t zlWinMain::undoState() const
{
    return zlUndoStateOf(*m_undoStack, m_stackBottom);
}

void zlWinMain::followUndoState()
{
    zlNetScene* s = scene();
    const uint64_t now = undoState();
    // A run's commands come and go with the configurations it tries.
    if (!s || now == 0 || zlRunInProgress())
        return;
    // A command that asked for no calculation left the results those of the state it reached.
    if (!s->calculationNeeded)
        m_statesComputed.insert(now);
    else if (m_statesComputed.contains(now))
        s->setCalculationNeeded(false);
}

int zlWinMain::loadProject(const QString& path)
{
    const zlWaitCursorScope wait;
    // A failure names the file the reader registers; nothing from an earlier failure stays.
    zlSetErrorFileName(QString());
    // The wait for a save of the project that holds its folder comes before anything of the open
    // project is let go: a wait given up (cancelled) leaves it open, as it was.
    zlOpenHold hold;
    const int waited = hold.take(path);
    if (waited != 0)
        return waited;

    int cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = path.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0) {
        m_projectFolder = path;
        m_projectFileName = path;
    } else {
        m_projectFolder = path.left(cut);
        m_projectFileName = path.mid(cut + 1);
    }
    exportFolder = m_projectFolder;
    gapFolder.clear();

    // From here until the new scene is read the view has none, so that a failed open leaves no
    // project open; the actions keep their enabling until the open ends.
    installScene(nullptr);

    // The one scope of an open: the solver thread count holds for the read and the library load.
    const zlThreadCountScope threads(solverThreadCount);
    auto opened = std::make_unique<zlNetScene>(m_view);
    const int status = opened->openProject(path, &hold);
    if (status != 0) {
        replaceScene(nullptr);
        return status;
    }

    zlNetScene* s = opened.get();
    replaceScene(std::move(opened));
    if (m_journal.isOn()) {
        if (m_journal.startForProject(path) != 0)
            return zlLoadJournalFailed;
    } else {
        m_journal.stop();
    }

    m_view->onPartVisibilityChanged();
    m_view->setCameraOrientation(0);
    // Called directly: an unchanged combo index emits nothing, and a tool the previous project
    // left checked must be cleared.
    m_mainToolBar->onActionSelectionMode(s->selectionMode);
    onActionUserScale();
    m_actRange->setChecked(false);
    // The results of the project fit the user ranges until the user types one; the first fit
    // shows the legend.
    m_userRangesTyped = 0;
    m_userRangesFitted = 0;

    if (!m_sceneCalls->loadLibrary(*s, path)) {
        replaceScene(nullptr);
        return zlLoadLibraryFailed;
    }
    m_mainToolBar->enableLibraryActions();
    s->projectFilePath = path;
    emit newScene();
    emit sceneChanged();
    setWindowTitle(QStringLiteral("ZELT Simulator: ") +
                   zlEscapedControls(m_projectFileName, zlLINE_ENDS_ESCAPED));
    m_view->mouseClicksActive = 1;
    m_view->mouseMovesActive = 1;
    // Every part shows its results against its first neighbour, so that each contact face gets
    // its texture; the model tree checks part 0's.
    for (int p = 0; p < s->project.partCount; ++p) {
        const QVector<int> neighbours = s->neighbourParts(p);
        if (!neighbours.isEmpty())
            s->addPartItem(p, neighbours.first());
    }

    if (m_work) {
        m_work->buildModelTree();
        m_work->buildInitGapTree();
    }

    // The exchange folder is a real folder of the folder the open holds.
    const std::shared_ptr<zlProjectFolder>& held = s->heldFolder();
    struct stat cfem = {};
    if (held && held->status(QStringLiteral("cfem"), cfem) && S_ISDIR(cfem.st_mode)) {
        const int failed = s->readCfem(m_projectFolder);
        if (failed >= 0) {
            const QString name = s->cfemModel ? s->cfemModel->pointName(failed) : QString();
            zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Read CFEM"),
                                     QStringLiteral("Point ") + zlQuotedName(name) +
                                         QStringLiteral(" cannot be projected"));
        }
    } else if (m_work) {
        m_work->hideCFEMPoints();
    }
    // The gaps of earlier runs go, through the folder held; those of a run of the project that
    // still writes them, in this process or another, stay.
    if (held)
        zlClearGapFolder(*held);

    {
        const QSignalBlocker quiet(m_mainToolBar->resultTypeBox());
        m_mainToolBar->resultTypeBox()->setCurrentIndex(s->resultKind);
    }
    onActionVisualizeDisplacementIndex(s->resultKind);

    s->checkNormals();
    // Results the open read back with the gaps are those of the stage shown, as computed as any
    // the open computed itself; a line of the project before would tell of another.
    if (!s->calculationNeeded)
        tellComputation(*s, true);
    m_view->update();
    // What the open did to show the project (its stages made, its first computation) is no change.
    m_changedOutsideStack = false;
    return 0;
}

bool zlWinMain::onActionOpenProject(const QString& fileName)
{
    if (zlRefuseDuringRun())
        return false;
    clearCalculationFailed();
    const int code = loadProject(fileName);
    // The project open before stays as it was, its looks too.
    if (code == zlLoadWaitGivenUp) {
        tellOpenNotDone(fileName);
        return false;
    }
    if (code != 0) {
        if (code == zlLoadLibraryFailed) {
            critical(QStringLiteral("Error opening project"),
                     QStringLiteral("Can't read STL models or FIXLIB from /data/fixtures"));
        } else if (code == zlLoadJournalFailed) {
            critical(QStringLiteral("Error creating log"), QStringLiteral("Can't create folder /data/log"));
        } else {
            critical(QStringLiteral("Error opening project"), openFailureText(code, fileName));
        }
        forgetRecentFile(fileName);
        updateRecentFileActions();
    }
    onActionTextureRainbow();
    m_mainToolBar->applyActionFlags();
    zlSeedRandom();
    return code == 0 && scene() && !calculationFailed();
}

void zlWinMain::onActionOpenProject()
{
    if (zlRefuseDuringRun())
        return;
    // The open project's changes are settled before another file is even chosen.
    if (!askToSaveChanges())
        return;
    const QString file = zlCurrentHost()
                             ->openFileName(tr("Open Project File..."), m_projectFolder,
                                            tr("ZLT files (*.zlt);;All Files (*)"))
                             .path();
    if (!file.isEmpty()) {
        const int code = loadProject(file);
        if (code == zlLoadWaitGivenUp) {
            tellOpenNotDone(file);
            return;
        }
        if (code != 0) {
            if (code == zlLoadLibraryFailed) {
                critical(QStringLiteral("Error opening project"),
                         QStringLiteral("Cannot read STL models or FIXLIB from /data/fixtures"));
            } else if (code == zlLoadJournalFailed) {
                critical(QStringLiteral("Error creating log"),
                         QStringLiteral("Can't create folder /data/log"));
            } else {
                critical(QStringLiteral("Error opening project"), openFailureText(code, file));
            }
            forgetRecentFile(file);
        } else {
            QStringList files = zlSettingRecentFiles();
            const QString key = zlRecentFileKey(file);
            files.erase(std::remove_if(files.begin(), files.end(),
                                       [&key](const QString& f) { return zlRecentFileKey(f) == key; }),
                        files.end());
            files.prepend(file);
            while (files.size() > recentFileCount)
                files.removeLast();
            zlSetSettingRecentFiles(files);
        }
        updateRecentFileActions();
    }
    onActionTextureRainbow();
}

bool zlWinMain::openProjectFromScript(const QString& path)
{
    if (zlRefuseDuringRun())
        return false;
    const QString full = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    const int code = loadProject(full);
    if (code == 0) {
        onActionTextureRainbow();
    } else if (code == zlLoadWaitGivenUp) {
        // The project open before stays, and the script hears that this one is not.
        tellOpenNotDone(full);
        return false;
    } else if (code == zlLoadLibraryFailed) {
        critical(QStringLiteral("Error opening project"),
                 QStringLiteral("Cannot read FIXLIB or STL models from ./data/fixtures"));
    } else if (code == zlLoadJournalFailed) {
        critical(QStringLiteral("Error creating script log"),
                 QStringLiteral("Cannot create folder /data/log"));
    } else {
        critical(QStringLiteral("Error opening project"), openFailureText(code, full));
    }
    return scene() != nullptr;
}

void zlWinMain::onOpenRecentFile()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || zlRefuseDuringRun())
        return;
    // Only a project file is opened; an entry that names none does nothing and asks nothing.
    const QString path = action->data().toString();
    if (!path.contains(QLatin1String(".zlt"), Qt::CaseInsensitive))
        return;
    if (askToSaveChanges())
        onActionOpenProject(path);
}

bool zlWinMain::projectDiffersFromFiles() const
{
    return scene() && (m_changedOutsideStack || !m_undoStack->isClean());
}

bool zlWinMain::askToSaveChanges()
{
    // The scene stays while a run works on it: no close, no exit, no other project.
    if (zlRefuseDuringRun())
        return false;
    zlNetScene* s = scene();
    if (!s || !projectDiffersFromFiles())
        return true;
    const QString path = s->projectFilePath;
    const QFileInfo file(path);
    const QString text = path.isEmpty()
                             ? QStringLiteral("Save changes to the new project?")
                             : QStringLiteral("Save changes to %1 in %2?")
                                   .arg(zlQuotedName(file.fileName()), zlQuotedName(file.absolutePath()));
    switch (zlCurrentHost()->askToSave(QStringLiteral("Save project"), text)) {
    case zlSAVE_ANSWER_DONT_SAVE:
        forceRepaint(this);
        return true;
    case zlSAVE_ANSWER_SAVE:
        // The action goes on only after a save: one that failed or was cancelled keeps the project
        // open with its changes.
        return path.isEmpty() ? onActionSaveProjectAs() : saveProjectTo(*s, path, zlNetScene::SAVE_IN_PLACE);
    case zlSAVE_ANSWER_CANCEL:
        break;
    }
    return false;
}

void zlWinMain::onActionCloseProject()
{
    if (!askToSaveChanges())
        return;
    replaceScene(nullptr);
    if (m_work)
        m_work->clearTrees();
    m_view->update();
}

void zlWinMain::closeEvent(QCloseEvent* event)
{
    if (!askToSaveChanges()) {
        event->ignore();
        return;
    }
    zlAppSettings()->setValue(QLatin1String(zlKEY_GEOMETRY), saveGeometry());
    zlAppSettings()->setValue(QLatin1String(zlKEY_LAYOUT), saveState(0));
    zlAppSettings()->sync();
    event->accept();
    if (endProcess) {
        endProcess(0);
        return;
    }
    // A run without a user (the command runner, tests) ends through its own road; only a close
    // by the user ends the process here.
    if (!interactive()) {
        QCoreApplication::quit();
        return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

bool zlWinMain::onActionSaveProject()
{
    zlNetScene* s = scene();
    if (!s)
        return false;
    const QString path = s->projectFilePath;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (!zlCurrentHost()->question(
            QStringLiteral("Save project"),
            QStringLiteral("Save changes to ") + zlQuotedName(name) + QStringLiteral(" ?"), true))
        return false;
    return saveProjectTo(*s, path, zlNetScene::SAVE_IN_PLACE);
}

zlWinMain::ReplaceAnswer zlWinMain::askToReplaceTheirSave(const QString& why, bool replaceable)
{
    if (!replaceable) {
        // No "Replace" that cannot work: the words say why, and Save As keeps the work.
        const int answer = zlCurrentHost()->choice(
            QStringLiteral("Save project"),
            why + QStringLiteral(
                      ".\nSave yours as another project, or cancel and keep your work in the window?"),
            {QStringLiteral("Save As\u2026"), QStringLiteral("Cancel")}, 1, zlCHOICE_WARNING);
        return answer == 0 ? REPLACE_SAVE_AS : REPLACE_CANCEL;
    }
    const int answer = zlCurrentHost()->choice(
        QStringLiteral("Save project"),
        why + QStringLiteral(".\nReplace their save with yours, save yours as another project, or cancel and "
                             "keep your work in the window?"),
        {QStringLiteral("Save As\u2026"), QStringLiteral("Replace their save"), QStringLiteral("Cancel")},
        REPLACE_CANCEL, zlCHOICE_WARNING);
    return answer == REPLACE_SAVE_AS || answer == REPLACE_THEIRS ? static_cast<ReplaceAnswer>(answer)
                                                                 : REPLACE_CANCEL;
}

bool zlWinMain::saveProjectTo(zlNetScene& s, const QString& path, int mode)
{
    // A Save As onto the project's own file saves the project in place; any other writes a copy.
    if (mode == zlNetScene::SAVE_AS && !s.projectFilePath.isEmpty() &&
        QDir::cleanPath(QFileInfo(path).absoluteFilePath()) ==
            QDir::cleanPath(QFileInfo(s.projectFilePath).absoluteFilePath()))
        mode = zlNetScene::SAVE_IN_PLACE;
    const bool copy = mode == zlNetScene::SAVE_AS;
    std::optional<zlProjectFileState> replacing;
    int status = 0;
    for (;;) {
        {
            const zlWaitCursorScope wait;
            forceRepaint(this);
            status = s.saveProject(path, mode, replacing);
        }
        if (status != zlLoadChangedSince)
            break;
        // Another's save since, or anything else at the name: replaced only on the user's word, and
        // only where the save can replace it; without a user it is refused.
        const QString why = zlErrorReason();
        switch (askToReplaceTheirSave(why, s.projectFileFound.replaceable)) {
        case REPLACE_THEIRS:
            replacing = s.projectFileFound;
            continue;
        case REPLACE_SAVE_AS:
            return onActionSaveProjectAs();
        case REPLACE_CANCEL:
            break;
        }
        if (!interactive())
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Cannot save project"),
                                     QStringLiteral("Not saved: ") + why +
                                         QStringLiteral("; nothing was written over it"));
        return false;
    }
    const bool saved = status == 0;
    if (status == zlLoadWaitGivenUp) {
        // Nothing failed to be written: the wait for another process was given up.
        zlCurrentHost()->message(
            zlMESSAGE_WARNING, QStringLiteral("Cannot save project"),
            QStringLiteral("The project %1 was not saved: %2").arg(zlQuotedName(path), zlErrorReason()));
    } else if (!saved) {
        // The file at fault and, when known, why: an input the save only reads (to copy it) is not
        // said to be written.
        const QString failed = zlErrorFileName();
        const bool input = (s.projectInputFiles() + s.partModelFiles()).contains(failed);
        QString text = (input ? QStringLiteral("Cannot read the project's input ")
                              : QStringLiteral("Cannot write one of the project files ")) +
                       zlQuotedName(failed);
        if (!zlErrorReason().isEmpty())
            text += QStringLiteral(" (") + zlErrorReason() + QLatin1Char(')');
        critical(QStringLiteral("Cannot save project"), text);
    }
    if (!saved)
        return false;
    const QFileInfo file(path);
    // A copy leaves the project as it was, as different from its own files as before.
    if (copy) {
        showStatusLine(QStringLiteral("Saved a copy as %1 in %2")
                           .arg(zlQuotedName(file.fileName()), zlQuotedName(file.absolutePath())));
        return true;
    }
    // The edits stay offered for saving until a save of the project succeeded.
    clearUndoStack();
    m_changedOutsideStack = false;
    showStatusLine(QStringLiteral("Saved %1 in %2")
                       .arg(zlQuotedName(file.fileName()), zlQuotedName(file.absolutePath())));
    return true;
}

bool zlWinMain::onActionSaveProjectAs()
{
    // Without a project there is nothing to save: no file is asked for.
    zlNetScene* s = scene();
    if (!s)
        return false;
    const QString file = zlCurrentHost()
                             ->saveFileName(tr("Save Project File As..."), m_projectFolder,
                                            tr("ZLT Files (*.zlt);;All Files (*)"))
                             .path();
    bool saved = false;
    if (!file.isEmpty())
        saved = saveProjectTo(*s, file, zlNetScene::SAVE_AS);
    forceRepaint(this);
    return saved;
}

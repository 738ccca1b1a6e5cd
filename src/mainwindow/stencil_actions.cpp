// Stg data and stencil actions of the main window (see stencil_actions.h).
#include "mainwindow/stencil_actions.h"

#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "initgap/init_gap_interpolation.h"
#include "initgap/stg_point_set.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_shapes.h"

namespace
{

// Runs the stencil commands of the main window: a read of measured gaps at stg points, a save of
// the current stencil and a reset from stencil files. The window's slots pass the scene and the
// project folder to one function each, which asks for files through the current host, lets the
// scene do the reading or writing and turns its result code into a message. After a read the host
// is told that the project changed. The readers leave their reason in a shared error record, which
// is cleared before each read.
const char* const kFormatLines[] = {
    "Information about the required file format:",
    "Standard mode: each line contains one gap; the order of values should match the order of all STG master "
    "points",
    "Auto A/B: every two lines contain one gap; the first line corresponds to \"A\" points, second - to "
    "\"B\" "
    "points",
    "Auto C/D: every two lines contain one gap; the first line corresponds to \"C\" points, second - to "
    "\"D\" "
    "points",
    "Auto A/B/C/D: every four lines contain one gap; the first line corresponds to \"A\" points, second - to "
    "\"B\" points,",
    "third and fourth - to \"C\" and \"D\" (reminder: number of master D points should match to the points "
    "in stg "
    "template)",
    "Mix A/B and C/D: two files required, one in \"Auto A/B loading\" format and other in \"Auto C/D "
    "loading\" "
    "format, the numers of gaps shoutd be the same",
    "",
    "Reminder: outside the designated area the initial gap values will NOT change"};

} // namespace

void zlClearMarkers(zlNetScene& scene)
{
    // Both lists hold plain pointers: the objects are deleted first and the lists emptied at once,
    // so that no later walk over the scene's markers meets a freed one.
    for (zlGlSphere* ball : scene.markerBalls)
        delete ball;
    scene.markerBalls.clear();
    qDeleteAll(scene.markers);
    scene.markers.clear();
}

zlStgLoadingChoice zlStgLoadingModes(const zlNetScene& scene)
{
    // Buttons and modes grow in step, so the position of a pressed button is also the position of
    // its mode. With A and C points there are six buttons and the modes 0, 1, 2, 3, 4; "Cancel",
    // at position 5, has no mode.
    zlStgLoadingChoice c;
    for (int s = 0; s < static_cast<int>(scene.stgPointSets.size()); ++s) {
        const zlStgPointSet& set = *scene.stgPointSets.at(s);
        for (int i = 0; i < set.masters.size(); ++i) {
            const QString name = set.masterPoint(i).name;
            // A capital A anywhere in the name counts, not just at its start. Each hit overwrites
            // the set number, so with A points in sets 0 and 2 the result is 2.
            if (name.contains(QLatin1Char('A'))) {
                c.hasA = true;
                c.abSet = s;
            }
            if (name.contains(QLatin1Char('C')))
                c.hasC = true;
        }
    }
    c.buttons << QStringLiteral("Standard loading");
    c.modes << 0;
    if (c.hasA) {
        c.buttons << QStringLiteral("Auto A/B");
        c.modes << 1;
    }
    if (c.hasC) {
        c.buttons << QStringLiteral("Auto C/D");
        c.modes << 2;
    }
    if (c.hasA && c.hasC) {
        c.buttons << QStringLiteral("Auto A/B/C/D") << QStringLiteral("Mix A/B and C/D");
        c.modes << 3 << 4;
    }
    c.buttons << QStringLiteral("Cancel");
    return c;
}

QString zlNoStgTemplateText()
{
    return QStringLiteral("There is no stg template\r\nRead a \".stg\" template file first: Gap > "
                          "\"Reset stg template\".");
}

void zlReadStgDataByDialog(zlNetScene& scene, const QString& projectFolder)
{
    zlHost* host = zlCurrentHost();
    if (scene.stgPointSets.empty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Error"), zlNoStgTemplateText());
        return;
    }
    const zlStgLoadingChoice c = zlStgLoadingModes(scene);
    int mode = 0;
    // Without A or C points "Standard loading" is the one way left, so no box appears and the mode
    // stays 0.
    if (c.hasA || c.hasC) {
        QStringList detailed;
        for (const char* line : kFormatLines)
            detailed << QString::fromLatin1(line);
        // "Cancel" is the last button. With only A points there are three buttons and this is 2,
        // so the answers 0 and 1 load with the modes 0 and 1.
        const int cancel = c.buttons.size() - 1;
        const int k = host->choice(
            QStringLiteral("Loading gap to stg points"),
            c.hasA && !c.hasC ? QStringLiteral("There are A and B points in stg template.")
                              : QStringLiteral("There are A, B, C and D points in stg template."),
            c.buttons, cancel, zlCHOICE_QUESTION, QStringLiteral("Please, choose the loading mode:"),
            detailed.join(QStringLiteral("\r\n")));
        // A negative answer and "Cancel" both end here, before the file dialog and before anything
        // in the scene changes; it also keeps the index into the modes in range.
        if (k < 0 || k >= cancel)
            return;
        mode = c.modes.at(k);
    }
    const zlChosenPath file =
        host->openFileName(QStringLiteral("Open file with gaps for stg Points..."), projectFolder,
                           QStringLiteral("Txt files ( *.txt);;All Files (*)"));
    if (file.isEmpty())
        return;
    zlProgressScope progress;
    zlSceneStgSampleWriter writer;
    // Cleared so that a name found after the read can only come from this read; an earlier failure
    // would otherwise lend its reason to the message below.
    zlSetErrorFileName(QString());
    const int r = scene.readStgData(
        file,
        [](int kind, int value) { zlCurrentHost()->progress(static_cast<zlProgressKind>(kind), value); },
        mode, c.abSet, writer);
    // The run leaves the gaps interpolated from the stencil's own values, whatever their files hold.
    host->projectChanged();
    // A file its reader refused is named with the reader's words.
    const QString why = zlErrorFileName().isEmpty() ? QString() : zlErrorReason();
    // The result code alone decides whether there is a warning; the reader's reason is added only
    // when one was recorded.
    if (r != 0)
        host->message(zlMESSAGE_WARNING, QStringLiteral("Error"),
                      QStringLiteral("Gaps were not loaded. Check file or stg template") +
                          (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

bool zlSaveGapStencilByDialog(const zlNetScene& scene, const QString& projectFolder)
{
    const zlChosenPath name =
        zlCurrentHost()->saveFileName(QStringLiteral("Save Current stencil..."), projectFolder,
                                      QStringLiteral("Stencil gap files ( *.stg);;All Files (*)"));
    // A dismissed dialog counts as success, since false stands for a file that could not be
    // written.
    if (name.isEmpty())
        return true;
    // The count of files written is also the index of the first set that failed: with three sets
    // and a result of 1, the set at index 1 is the one to name.
    const int written = scene.writeGapStencilFiles(name);
    if (written >= static_cast<int>(scene.stgPointSets.size()))
        return true;
    // The file of the first set that was not written, named as the writer names it.
    QString base = name.path();
    if (base.endsWith(QLatin1String(".stg")))
        base.chop(4);
    // For the name "wing.stg" and a set of the parts 2 and 5 this gives "wing_2_5.stg". It has to
    // follow the naming of writeGapStencilFiles, or the message points to a file that was never
    // tried.
    const zlStgPointSet& set = *scene.stgPointSets.at(written);
    const QString failed = base + QStringLiteral("_%1_%2.stg").arg(set.partA).arg(set.partB);
    zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Save Current stencil..."),
                             zlCannotWriteText(failed, zlFileLeaf(failed)));
    return false;
}

void zlResetGapWithStencilByDialog(zlNetScene& scene, const QString& projectFolder,
                                   const std::function<void()>& rebuildTree)
{
    zlHost* host = zlCurrentHost();
    const QVector<zlChosenPath> chosen =
        host->openFileNames(QStringLiteral("Open stg template file..."), projectFolder,
                            QStringLiteral("Stencil gap files ( *.stg);;All Files (*)"));
    const QString crlf = QStringLiteral("\r\n");
    QString text = zlShownPath(projectFolder);
    // A file that fails shows its own message and the loop goes on, so one bad file does not stop
    // those chosen after it.
    for (const zlChosenPath& stencil : chosen) {
        const QString& file = stencil.path();
        zlClearMarkers(scene);
        zlSetErrorFileName(QString());
        // A positive result is the line at which reading stopped, -1 a file that did not open, -3
        // a file that held no stencil, any other negative one a template without master points,
        // and 0 success.
        const int r = scene.readGapStencil(stencil);
        // What the reader found wrong with the file, in its words.
        const QString why = zlErrorFileName() == file ? zlErrorReason() : QString();
        const QString reason = why.isEmpty() ? QString() : why + crlf;
        if (r > 0) {
            text = QStringLiteral("Can't read file :") + crlf + zlShownFileName(file) +
                   QStringLiteral("   at line : ") + QString::number(r) + crlf + reason;
            host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error reading gap file"), text);
        } else if (r == -1) {
            text +=
                crlf + QStringLiteral("Can't open file : ") + crlf + zlShownFileName(file) + crlf + reason;
            host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error reading stg file"), text);
        } else if (r == -3) {
            // Must be tested before the branch for results below -1, which would take -3 as well
            // and show the wrong text.
            text = QStringLiteral("No stencil read from ") + zlShownFileName(file);
            host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error reading stg file"), text);
        } else if (r < -1) {
            text = QStringLiteral("No master points in stencil template");
            host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error reading stg file"), text);
        } else {
            // The stencil read replaces the project's, and its gaps where it resets them.
            host->projectChanged();
            // Runs once per file read, inside the loop, so the tree already shows one stencil
            // while the next file's messages appear.
            rebuildTree();
        }
    }
}

void zlWinMain::onActionReadStgData()
{
    if (zlNetScene* s = scene())
        zlReadStgDataByDialog(*s, projectFolder());
}

void zlWinMain::onActionSaveGapStencil()
{
    if (zlNetScene* s = scene())
        zlSaveGapStencilByDialog(*s, projectFolder());
}

void zlWinMain::onActionResetGapWithStencil()
{
    // The function calls the lambda only while it runs and does not keep it, so the captured
    // window stays valid. The work window may not exist yet, hence the check.
    if (zlNetScene* s = scene())
        zlResetGapWithStencilByDialog(*s, projectFolder(), [this] {
            if (m_work)
                m_work->buildInitGapTree();
        });
}

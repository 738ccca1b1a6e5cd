// Best-fit actions of the main window (see best_fit_actions.h).
#include "mainwindow/best_fit_actions.h"

#include "dialogs/win_work.h"
#include "foundation/host.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/stencil_actions.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace
{

const QString kReadError = QStringLiteral("Error reading gap file");
const QString kFileError = QStringLiteral("Error reading file");
const QString kCrlf = QStringLiteral("\r\n");

void critical(const QString& title, const QString& text)
{
    zlCurrentHost()->message(zlMESSAGE_CRITICAL, title, text);
}

// The pattern read of both actions; false (box shown, best-fit data cleared) on failure.
bool readPattern(zlNetScene& scene, const zlChosenPath& pattern, const QString& openFailure)
{
    // The pattern the user chose, or the one beside the data chosen.
    const int a = scene.readBestFitPattern(pattern);
    const QString& path = pattern.path();
    if (a > 0)
        critical(kReadError, QStringLiteral("Can't read Best Fit Pattern in file : ") +
                                 zlShownFileName(path) + QStringLiteral("   at line : ") +
                                 QString::number(a) + kCrlf);
    else if (a < 0)
        critical(kReadError, openFailure);
    if (a != 0) {
        scene.clearBestFit();
        return false;
    }
    scene.restoreBestFitPoints();
    scene.bestFitLoaded = true;
    return true;
}

// The measurement read of both actions; false (box shown, best-fit data cleared) on failure.
bool readMeasurements(zlNetScene& scene, const QString& path, const QString& lineEnd,
                      const QString& openFailure)
{
    const int b = scene.readBestFitMeasurements(scene.targetOf(path));
    if (b > 0)
        critical(kReadError, QStringLiteral("Can't read Best Fit Data in file : ") + zlShownFileName(path) +
                                 QStringLiteral("   at line : ") + QString::number(b) + lineEnd);
    else if (b < 0)
        critical(kReadError, openFailure);
    else if (scene.bestFitPoints.isEmpty())
        critical(kReadError, QStringLiteral("Cannot read Best Fit Data"));
    else if (scene.bestFitMeasurements.isEmpty())
        critical(kReadError, QStringLiteral("No measurement read from ") + zlShownFileName(path));
    if (b != 0 || scene.bestFitPoints.isEmpty() || scene.bestFitMeasurements.isEmpty()) {
        scene.clearBestFit();
        return false;
    }
    return true;
}

// The gap file of the measurements written and said, named; false (box shown, best-fit data
// cleared) when it is not written.
bool writeGapFile(zlNetScene& scene, const zlFileTarget& measurements)
{
    const QString gaps = scene.bestFitGapTarget(measurements).path();
    if (scene.writeBestFitGap(measurements)) {
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Best Fit gaps"),
                                 QStringLiteral("The gaps with the Best Fit data are written to ") +
                                     zlQuotedName(gaps));
        return true;
    }
    // The data may give no gap file at all; a write that failed names its file and why.
    critical(QStringLiteral("Error load BestFit"),
             QStringLiteral(" Can't generate Gap with Best Fit Data.") +
                 QStringLiteral("  Use another Best Fit Data or FEM model") +
                 (zlWriteFailureReason(gaps).isEmpty() ? QString() : kCrlf + zlCannotWriteText(gaps, gaps)));
    scene.clearBestFit();
    return false;
}

// The text of a side file; false (box shown, best-fit data and flag cleared) when it cannot be
// read. It lies beside the chosen pattern: a file of the project through its folder where it lies
// there, else by its name; only a regular file within the input bound is read, never a pipe
// waited on.
bool readSideFile(zlNetScene& scene, const QString& path, bool tryOpen, QString& text)
{
    QByteArray bytes;
    if (tryOpen && zlReadInputFile(scene.targetOf(path), bytes, nullptr)) {
        text = QString::fromLatin1(bytes);
        return true;
    }
    critical(kFileError, QStringLiteral(" Can't open file :") + kCrlf + zlQuotedName(path));
    scene.clearBestFit();
    scene.bestFitLoaded = false;
    return false;
}

// Whether the folder is there, reached as the project's files are: a name in the held folder
// through it, its links followed as the folder's resolver says (one that leads out, where it
// leads); any other name, and every name of a scene with no held folder, by its name.
bool folderThere(const zlNetScene& scene, const QString& folder)
{
    const zlProjectFolder* held = scene.heldFolder().get();
    if (!held)
        return QFileInfo(folder).isDir();
    const zlReach reach = zlReachOfName(*held, folder);
    if (reach.kind == zlREACH_OUT)
        return QFileInfo(reach.reached).isDir();
    struct stat status = {};
    return reach.kind == zlREACH_WITHIN && held->status(reach.name, status) && S_ISDIR(status.st_mode);
}

} // namespace

QString zlBestFitGapName(const QString& measurementPath)
{
    QString name = measurementPath;
    const int start = name.lastIndexOf(QLatin1Char('/')) + 1;
    const int m = name.lastIndexOf(QLatin1Char('m'));
    if (m >= start)
        name[m] = QLatin1Char('g');
    return name;
}

QString zlBestFitPatternName(const QString& measurementPath)
{
    return measurementPath.left(measurementPath.lastIndexOf(QLatin1Char('_'))) + QStringLiteral(".bfp");
}

QString zlBestFitOutputName(const QString& projectFilePath, const QString& sourcePath)
{
    QString base = projectFilePath;
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        base.truncate(dot);
    return base +
           (sourcePath.contains(QLatin1String("lower")) ? QStringLiteral("_lower")
                                                        : QStringLiteral("_upper")) +
           (sourcePath.contains(QLatin1String("_left")) ? QStringLiteral("_left.bfm")
                                                        : QStringLiteral("_right.bfm"));
}

void zlReadBestFitPatternByDialog(zlNetScene& scene, const QString& projectFolder,
                                  const std::function<void()>& rebuildTree)
{
    zlHost* host = zlCurrentHost();
    const zlChosenPath pattern =
        host->openFileName(QStringLiteral("Open Best Fit Pattern File..."), projectFolder,
                           QStringLiteral("Best Fit pattern files (*.bfp);;All Files (*)"));
    if (pattern.isEmpty() || !readPattern(scene, pattern, QStringLiteral("Can't open Best Fit Pattern file")))
        return;
    const zlChosenPath data =
        host->openFileName(QStringLiteral("Open Best Fit mesu File..."), QFileInfo(pattern.path()).path(),
                           QStringLiteral("Best Fit data files (*.bfm);;All Files (*)"));
    if (data.isEmpty() ||
        !readMeasurements(scene, data.path(), QString(), QStringLiteral(" Can't open Best Fit Data file ")))
        return;
    // The gap file beside the measurements the user chose.
    if (writeGapFile(scene, data.beside(zlBestFitGapName(data.path()))))
        rebuildTree();
}

void zlFillBestFitDataByDialog(zlNetScene& scene, const std::function<void()>& rebuildTree)
{
    zlHost* host = zlCurrentHost();
    const QString projectPath = scene.projectFilePath;
    QString folder =
        projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("BestFit");
    // The project's own "BestFit" folder, beside the project file.
    if (!folderThere(scene, folder)) {
        host->message(zlMESSAGE_INFO, kFileError,
                      QStringLiteral(" Can't find folder BestFit for current project") + kCrlf +
                          zlQuotedName(projectPath));
        folder.clear();
    }
    const zlChosenPath chosen =
        host->openFileName(QStringLiteral("Open Best Fit Pattern File..."), folder,
                           QStringLiteral("Best Fit pattern files (*.bfm);;All Files (*)"));
    const QString& source = chosen.path();
    if (source.isEmpty())
        return;
    const QString pattern = zlBestFitPatternName(source);
    if (!readPattern(scene, chosen.beside(pattern),
                     QStringLiteral("Can't open Best Fit Pattern file") + kCrlf))
        return;
    const QString working = QFileInfo(pattern).path() + QLatin1Char('/');
    const QString output = zlBestFitOutputName(projectPath, source);
    QString cwb;
    QString owb;
    const bool cwbRead = readSideFile(scene, working + QStringLiteral("bfLeftRight.cwb"), true, cwb);
    readSideFile(scene, working + QStringLiteral("bfLeftRight.owb"), cwbRead, owb);
    // The measurements are the project's own file, named after the project file and written
    // through the folder the open holds (the project file's); for a scene of no project, the
    // program's own file at its name.
    const std::shared_ptr<zlProjectFolder>& held = scene.heldFolder();
    const zlFileTarget outputFile = zlOwnFileOf(
        held.get(), held ? held->path() + QLatin1Char('/') + QFileInfo(output).fileName() : output);
    // The measurements the user chose in the dialog.
    const int f = scene.convertBestFitMeasurements(chosen, outputFile, cwb, owb);
    if (f != 0) {
        critical(kFileError, f > 0 ? QStringLiteral("Can't read Best Fit Data for pattern ") +
                                         zlShownFileName(source) + QStringLiteral("  error in line : ") +
                                         QString::number(f) + kCrlf
                                   : QStringLiteral(" Can't open Best Fit Data files"));
        scene.clearBestFit();
        return;
    }
    host->message(zlMESSAGE_INFO, QStringLiteral("End load BF"),
                  QStringLiteral(" Best Fit Data are save in file: ") + zlQuotedName(output));
    if (!readMeasurements(scene, output, kCrlf, QStringLiteral(" Can't open Best Fit Data file")))
        return;
    if (writeGapFile(scene, outputFile))
        rebuildTree();
}

bool zlResetGapWithBestFitByDialog(zlNetScene& scene, const QString& projectFolder,
                                   const std::function<void()>& rebuildTree)
{
    const zlChosenPath chosen =
        zlCurrentHost()->openFileName(QStringLiteral("Open Created Gap with Best Fit File..."), projectFolder,
                                      QStringLiteral("Best Fit Gap files (*.bfg);;All Files (*)"));
    const QString& file = chosen.path();
    if (file.isEmpty())
        return false;
    int a = 0;
    if (scene.bestFitLoaded) {
        a = scene.readBestFitGapValues(chosen);
    } else {
        zlClearMarkers(scene);
        a = scene.readBestFitGapFile(chosen);
    }
    if (a > 0)
        critical(kReadError, QStringLiteral("Can't read Best Fit Gap file :") + kCrlf +
                                 zlShownFileName(file) + QStringLiteral("   at line : ") +
                                 QString::number(a) + kCrlf);
    else if (a == -1)
        critical(kReadError, QStringLiteral("Can't open file :") + zlShownFileName(file) + kCrlf);
    else if (a < -1)
        critical(kReadError, QStringLiteral("Can't reset gap :  There are no Best Fit Data."));
    if (a != 0)
        return false;
    scene.resetGapWithBestFit();
    scene.bestFitLoaded = false;
    rebuildTree();
    return true;
}

void zlWinMain::onActionReadBestFitPattern()
{
    if (zlNetScene* s = scene())
        zlReadBestFitPatternByDialog(*s, projectFolder(), [this] {
            if (m_work)
                m_work->buildBestFitTree();
        });
}

void zlWinMain::onActionFillBestFitData()
{
    if (zlNetScene* s = scene())
        zlFillBestFitDataByDialog(*s, [this] {
            if (m_work)
                m_work->buildBestFitTree();
        });
}

void zlWinMain::onActionResetGapWithBestFitData()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    const bool reset = zlResetGapWithBestFitByDialog(*s, projectFolder(), [this] {
        if (m_work)
            m_work->buildBestFitTree();
    });
    if (reset && m_mainToolBar)
        m_mainToolBar->applyActionFlags();
}

// Gap file actions of the main window (see gap_file_actions.h).
#include "mainwindow/gap_file_actions.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "foundation/binary_stream.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "foundation/text_files.h"
#include "mainwindow/nastran_exports.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"
#include "verification/hole_shift_dialog.h"
#include "verification/sample_cloud.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

const QString kTxtFilter = QStringLiteral("Txt files (*.txt);;All Files (*)");
const QString kSaveErrorTitle = QStringLiteral("Error while saving to file");
const QString kSaveErrorText = QStringLiteral("Can't save gap file");

// The box of a gap file that was not saved, naming the files that failed and why.
void showSaveError(const zlWriteFailures& failures)
{
    zlCurrentHost()->message(zlMESSAGE_CRITICAL, kSaveErrorTitle, failures.appendedTo(kSaveErrorText));
}

// The folder of the last gap sample file when it still exists, else the test folder start.
QString sampleFolderStart(const QString& projectFolder, const QString& gapFolder)
{
    if (!gapFolder.isEmpty() && QFileInfo(gapFolder).isDir())
        return gapFolder;
    return zlTestFolderStart(projectFolder);
}

// Every net of the set: the base net first, then the further nets in list order.
QVector<zlCalcNet*> allNets(const zlNetScene& scene)
{
    QVector<zlCalcNet*> nets;
    if (!scene.netSet)
        return nets;
    if (scene.netSet->baseNet)
        nets << scene.netSet->baseNet.get();
    for (const auto& net : scene.netSet->nets)
        nets << net.get();
    return nets;
}

int furtherNetCount(const zlNetScene& scene)
{
    return scene.netSet ? static_cast<int>(scene.netSet->nets.size()) : 0;
}

zlCalcNet* activeNet(const zlNetScene& scene)
{
    return scene.netSet ? scene.netSet->activeNet() : nullptr;
}

// The folder picked for a run's files cannot be held: noted with the run's write failures, which
// its box lists.
void noteFolderNotHeld(const QString& folder)
{
    zlWriteFailures::note(folder,
                          QStringLiteral("the folder cannot be had (") + zlSystemReason() + QLatin1Char(')'));
}

} // namespace

QString zlTestFolderStart(const QString& projectFolder)
{
    const QString test = projectFolder + QStringLiteral("/gaps_TEST/");
    return QFileInfo(test).isDir() ? test : projectFolder;
}

bool zlReadHoleShifts(const zlInputTarget& input, QVector<zlHoleShiftRow>& rows, QString* why)
{
    QByteArray bytes;
    QString unread;
    if (!zlReadTextInput(input, &bytes, &unread)) {
        if (why)
            *why = unread;
        return false;
    }
    zlTextFields fields(input.path(), bytes);
    const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    QVector<zlHoleShiftRow> read;
    // A last line without its line end is short when it holds fewer than the eight numbers.
    zlLastLine last = zlLastLine::complete;
    auto refused = [&]() {
        if (why)
            *why = fields.why();
        return false;
    };
    for (const zlTextLine& line : fields.lines(true)) {
        const QStringList parts = QString::fromLatin1(bytes.constData() + line.start, line.length)
                                      .split(blanks, Qt::SkipEmptyParts);
        last = parts.isEmpty() || parts.size() >= 8 ? zlLastLine::complete : zlLastLine::missing;
        if (parts.size() < 8)
            continue;
        zlHoleShiftRow row{};
        for (int k = 0; k < 8; ++k)
            if (!fields.toDouble(parts.at(k), line.number, QByteArray::number(k + 1).constData(),
                                 row[static_cast<size_t>(k)]))
                return refused();
        read << row;
    }
    if (!fields.endsWhole(last))
        return refused();
    rows = read;
    return true;
}

QString zlGapFileBaseName(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > name.lastIndexOf(QLatin1Char('/')) ? name.left(dot) : name;
}

void zlWinMain::onActionLoadGapFromTxt()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Can't read gap from txt");
    const QString start = zlTestFolderStart(projectFolder());
    int c = 0;
    QString copiedInto; // where the gap files were copied, when not beside the fastener map
    if (furtherNetCount(*s) > 0) {
        const QString folder =
            host->openFolderName(QStringLiteral("Open Directory with txt gaps..."), start).path();
        if (folder.isEmpty())
            return;
        c = s->loadGapFromTxt(folder, &copiedInto);
        if (c == zlLoadGapFilesTooFew)
            host->message(zlMESSAGE_WARNING, title,
                          QStringLiteral("Number of input files is less than number of multinets"));
        else if (c == zlLoadGapFileMissing)
            host->message(zlMESSAGE_WARNING, title,
                          QStringLiteral("Initial gap for one of multinets doesn't exist"));
    } else {
        const QString file = host->openFileName(QStringLiteral("Load init gap from ..."), start,
                                                QStringLiteral("Text files (*.txt *.dat);;All Files (*)"))
                                 .path();
        if (file.isEmpty())
            return;
        zlCalcNet* net = activeNet(*s);
        c = net ? net->readGapNetFile(file, true) : zlLoadCannotOpenFile;
        // A file read in part has changed some of the gaps too.
        projectChanged();
        s->setCalculationNeeded(true);
    }
    if (c == 0) {
        if (m_mainToolBar)
            m_mainToolBar->applyActionFlags();
        host->message(zlMESSAGE_INFO, QStringLiteral("Read gap from txt"),
                      QStringLiteral("Initial gap is loaded successfully") +
                          (copiedInto.isEmpty() ? QString() : QStringLiteral("\n") + copiedInto));
    } else {
        host->message(zlMESSAGE_WARNING, title, zlReaderStatusText(c));
    }
}

namespace
{

// The gaps of every net as gap net text files under the chosen name's base.
void saveGapNetsByDialog(const zlNetScene& scene, const QString& projectFolder, bool initial)
{
    zlHost* host = zlCurrentHost();
    const zlChosenPath name = host->saveFileName(QStringLiteral("Save gap to txt ..."),
                                                 zlTestFolderStart(projectFolder), kTxtFilter);
    if (name.isEmpty())
        return;
    // The files are named after the one the user chose, beside it.
    const zlChosenPath base = name.beside(zlGapFileBaseName(name.path()));
    zlWriteFailures failures;
    for (const zlCalcNet* net : allNets(scene)) {
        if (!net->writeGapNetFile(base, initial, true)) {
            showSaveError(failures);
            return;
        }
    }
}

// The open dialog of a gap sample file at the sample folder start; the chosen file's folder
// becomes gapFolder. Empty when cancelled.
QString openSampleFile(const QString& projectFolder, QString& gapFolder)
{
    const QString name = zlCurrentHost()
                             ->openFileName(QStringLiteral("Load gap from bin..."),
                                            sampleFolderStart(projectFolder, gapFolder),
                                            QStringLiteral("bin files (*.bin);;All Files (*)"))
                             .path();
    if (!name.isEmpty())
        gapFolder = zlFolderOfFile(name);
    return name;
}

} // namespace

void zlWinMain::onActionSaveInitGapToFile()
{
    if (const zlNetScene* s = scene())
        saveGapNetsByDialog(*s, projectFolder(), true);
}

void zlWinMain::onActionSaveCurrentGapToFile()
{
    if (const zlNetScene* s = scene())
        saveGapNetsByDialog(*s, projectFolder(), false);
}

void zlWinMain::onActionLoadGapFromBin()
{
    zlNetScene* s = scene();
    const QString name = s ? openSampleFile(projectFolder(), gapFolder) : QString();
    if (name.isEmpty())
        return;
    if (!s->readGapFile(s->targetOf(name), true))
        return;
    if (m_mainToolBar)
        m_mainToolBar->applyActionFlags();
    s->setCalculationNeeded(true);
    if (computeAndTell(*s))
        onActionCalculate();
}

void zlWinMain::onActionSaveGapToBin()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    const zlChosenPath chosen = zlCurrentHost()->saveFileName(
        QStringLiteral("Save gap to bin..."), sampleFolderStart(projectFolder(), gapFolder),
        QStringLiteral("Bin Files (*.bin);;All Files (*)"));
    const QString& name = chosen.path();
    if (name.isEmpty())
        return;
    zlWriteFailures failures;
    // A name picked inside the project is a file of its folder, reached through it.
    const bool saved = s->saveRandomGapToBinFile(s->chosenTarget(chosen), true);
    gapFolder = zlFolderOfFile(name);
    if (!saved)
        showSaveError(failures);
}

void zlWinMain::onActionLoadStatisticFromBin()
{
    zlNetScene* s = scene();
    const QString name = s ? openSampleFile(projectFolder(), gapFolder) : QString();
    if (name.isEmpty())
        return;
    if (!s->loadStatisticFromBin(s->targetOf(name), 0)) {
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                                 QStringLiteral("Can't read statistics from this file"));
        return;
    }
    if (m_mainToolBar)
        m_mainToolBar->applyActionFlags();
    onActionCalculate();
}

void zlWinMain::onActionSaveCloudOfGaps()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const QString start = zlTestFolderStart(projectFolder());
    const QString input =
        host->openFolderName(QStringLiteral("Choose folder with initial gaps"), start).path();
    if (input.isEmpty())
        return;
    const zlChosenPath chosenOutput = host->openFolderName(QStringLiteral("Choose output folder"), start);
    const QString& output = chosenOutput.path();
    if (output.isEmpty())
        return;
    const QStringList files = zlGapSampleFiles(s->ownFileTarget(input), zlSAMPLES_NO_FOLDER);
    if (zlNoSampleRead(files, QStringLiteral("Save cloud of current gaps"), input))
        return;
    // The output folder is the user's choice, made where missing; what the run writes in it is the
    // program's own, reached through the folder held (a project's through the project's folder).
    zlWriteFailures failures;
    const zlFileTarget outputFolder = s->chosenTarget(chosenOutput);
    struct stat standing = {};
    if (!outputFolder.folder())
        zlMakeOutsideFolder(chosenOutput);
    else if (!zlStatFile(outputFolder, standing) && errno == ENOENT)
        outputFolder.folder()->ownFolder(outputFolder.nameInFolder());
    const std::shared_ptr<zlProjectFolder> held = zlHoldFolder(outputFolder);
    if (!held) {
        noteFolderNotHeld(output);
        showSaveError(failures);
        return;
    }
    const int n = files.size();
    zlProgressScope progress;
    // Each sample is loaded as the initial gaps; the project's own come back on every way out, and
    // the action writes the cloud only.
    const zlReportOnlyAction reportsOnly;
    const zlInitialGapsKeeper keeper(*s);
    for (int j = 0; j < n; ++j) {
        progress.set(j * 256 / n);
        QString why;
        if (!zlReadCloudSample(*s, input, files.at(j), why)) {
            // The box says which sample ended the run, why, and what it wrote before it.
            host->message(zlMESSAGE_WARNING, QStringLiteral("Save cloud of current gaps"),
                          QStringLiteral("The cloud is not saved whole: ") +
                              zlCloudStopText(files.at(j), j, n, false, why) +
                              (j == 0 ? QStringLiteral("\r\nNothing is written in ")
                                      : QStringLiteral("\r\nThe gaps of the samples before it are in ")) +
                              zlQuotedName(output));
            break;
        }
        if (!sceneCalls().computeAndSave(*s))
            break;
        QString stem = files.at(j);
        stem.remove(QStringLiteral(".bin"), Qt::CaseInsensitive);
        const QString base = stem + QStringLiteral("_gap") + QString::number(j);
        // A sample whose results cannot be written ends the run with a box, rather than
        // leaving the folder short without a word.
        const zlCalcNet* net = activeNet(*s);
        if (!s->saveRandomGapToBinFile(zlFileTarget::own(held->file(base + QStringLiteral(".bin"))), false) ||
            (net && !net->writeGapNetFile(zlFileTarget::own(held->file(base)), false, false))) {
            showSaveError(failures);
            break;
        }
    }
}

void zlWinMain::onActionTranslateGaps()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const zlChosenPath chosen =
        host->openFolderName(QStringLiteral("Open Directory with gaps..."), projectFolder());
    const QString& folder = chosen.path();
    if (folder.isEmpty())
        return;
    const QString target = folder + QStringLiteral("/translate");
    zlWriteFailures failures;
    // The folder chosen is held (a project's through the project's folder) and "translate" in it is
    // the program's own: whatever else stands at its name is moved aside, and the table is written
    // into the real folder, never through a link.
    const std::shared_ptr<zlProjectFolder> picked = zlHoldFolder(s->chosenTarget(chosen));
    QStringList moved;
    if (!picked || !zlMakeOwnFolder(*picked, QStringLiteral("translate"), moved)) {
        if (!picked)
            noteFolderNotHeld(folder);
        showSaveError(failures);
        return;
    }
    const QStringList files = zlGapSampleFiles(s->ownFileTarget(folder), zlSAMPLES_NO_FOLDER);
    const int n = files.size();
    if (n == 0) {
        host->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                      QStringLiteral("Can't read gaps from this folder"));
        return;
    }
    const zlCalcNet* net = activeNet(*s);
    zlQuadraticProblem* primal =
        net && s->calculation ? s->calculation->primalOf(net->index, false) : nullptr;
    // Written whole once every sample is in, so that the file never holds fewer blocks than its
    // count says, and an old file stays until then.
    const QString fileName = target + QStringLiteral("/gaps_") + QString::number(n) + QStringLiteral(".bin");
    if (!primal) {
        zlProgramLog().writeLine(QStringLiteral("Translate gaps: ") + zlQuotedName(fileName) +
                                 QStringLiteral(": the net has no problem"));
        return;
    }
    zlWholeFileWriter file{
        zlFileTarget::own(picked->file(QStringLiteral("translate/") + fileName.mid(target.size() + 1)))};
    // Each piece is encoded into memory and then handed to the file.
    auto put = [&file](const std::function<void(QIODevice&)>& encode) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        encode(buffer);
        return file.write(bytes);
    };
    const int32_t header[2] = {n, primal->cnum};
    bool written = put([&header](QIODevice& d) { zlWriteInt32s(d, header, 2); });
    std::vector<double> block(static_cast<size_t>(std::max(primal->cnum, 0)));
    const zlReportOnlyAction reportsOnly;
    const zlInitialGapsKeeper keeper(*s);
    for (int i = 0; i < n && written; ++i) {
        QString why;
        if (!zlReadCloudSample(*s, folder, files.at(i), why)) {
            zlProgramLog().writeLine(QStringLiteral("Translate gaps: stopped at ") +
                                     zlQuotedName(files.at(i)) + QStringLiteral(", no file written"));
            host->message(zlMESSAGE_WARNING, QStringLiteral("Translate gaps"),
                          QStringLiteral("No file is written: ") +
                              zlCloudStopText(files.at(i), i, n, false, why));
            return;
        }
        s->calculation->loadInitialGaps(net->index);
        std::fill(block.begin(), block.end(), 0.0);
        std::copy_n(primal->gaps.begin(), std::min(block.size(), primal->gaps.size()), block.begin());
        written = put([&block](QIODevice& d) { zlWriteDoubles(d, block.data(), block.size()); });
    }
    if (!written || !file.commit()) {
        zlProgramLog().writeLine(QStringLiteral("Translate gaps: ") + zlQuotedName(fileName) +
                                 QStringLiteral(": ") + file.reason());
        showSaveError(failures);
    } else if (!moved.isEmpty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Translate gaps"),
                      moved.join(QStringLiteral("\r\n")));
    }
}

void zlWinMain::onActionReadTangGap()
{
    if (!scene())
        return;
    const zlChosenPath chosen =
        zlCurrentHost()->openFileName(QStringLiteral("Open file with hole shifts..."), projectFolder(),
                                      QStringLiteral("Text files (*.txt *.dat);;All Files (*)"));
    const QString& name = chosen.path();
    if (name.isEmpty())
        return;
    QVector<zlHoleShiftRow> rows;
    QString why;
    // The hole shifts file the user chose, read by its name.
    if (!zlReadHoleShifts(chosen, rows, &why)) {
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Load tangential gaps from file"),
                                 QStringLiteral("Can't read gaps from this file") +
                                     (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return;
    }
    // The shifts are read but not applied to the holes.
    zlProgramLog().writeLine(QStringLiteral("Hole shifts read: ") + QString::number(rows.size()) +
                             QStringLiteral(" lines from ") + zlQuotedName(name));
}

void zlWinMain::onActionGenTangGap()
{
    zlWinDialogGenerateHoleShift dialog(scene(), this);
    dialog.exec();
}

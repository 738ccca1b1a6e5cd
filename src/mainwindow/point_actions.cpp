// The window's small inputs for the open scene: points projected onto the outside-solver model,
// the coordinate grid, and the part left out of an analysis.
#include "mainwindow/point_actions.h"

#include "fem/cfem_model.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/random_force_run.h"

#include <QFileInfo>
#include <QRegularExpression>

QVector<zlXyzPoint> zlReadXyzPoints(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
    static const QRegularExpression records(QStringLiteral("[=,\r\n]"));
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    QVector<zlXyzPoint> points;
    for (const QString& record : text.split(records, Qt::SkipEmptyParts)) {
        const QStringList words = record.split(blanks, Qt::SkipEmptyParts);
        if (words.size() < 3)
            break;
        const int first = words.size() == 4 ? 1 : 0;
        zlXyzPoint p;
        if (first == 1)
            p.name = words.at(0);
        p.position =
            zlV3d(words.at(first).toFloat(), words.at(first + 1).toFloat(), words.at(first + 2).toFloat());
        points.append(p);
    }
    return points;
}

void zlWinMain::onActionLoadPoints()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const QString name = host->openFileName(QStringLiteral("Load points"), projectFolder(),
                                            QStringLiteral("(*.xyz);All Files (*)"));
    if (name.isEmpty() || !s->cfemModel)
        return;
    // The projections are the program's own file in the project's folder, reached through it.
    const std::shared_ptr<zlProjectFolder> own = s->ownFilesFolder();
    const QString projectionsName = QStringLiteral("projections.dat");
    const QString projections = (own ? own->path() : projectFolder()) + QLatin1Char('/') + projectionsName;
    // The projections are written over that file: it cannot be the input as well.
    if (QFileInfo(name).absoluteFilePath() == QFileInfo(projections).absoluteFilePath() ||
        (QFileInfo::exists(name) &&
         QFileInfo(name).canonicalFilePath() == QFileInfo(projections).canonicalFilePath())) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Read CFEM"),
                      QStringLiteral("Points cannot be read from the projections file ") + name);
        return;
    }
    zlCfemModel& model = *s->cfemModel;
    model.inputPoints.clear();
    model.pointNames.clear();
    model.results.clear();
    model.locatedPositions.clear();
    // The user's choice, read by its name: only a regular file, never a pipe waited on.
    QByteArray bytes;
    QString why;
    if (!zlReadInputFile(zlOutsidePath(name), bytes, &why)) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Read CFEM"),
                      QStringLiteral("Cannot read ") + zlShownFileName(name) + QStringLiteral(": ") + why);
        return;
    }
    const QVector<zlXyzPoint> points = zlReadXyzPoints(bytes);
    if (points.isEmpty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Read CFEM"),
                      QStringLiteral("No point read from ") + zlShownFileName(name));
        return;
    }
    for (const zlXyzPoint& p : points) {
        if (!p.name.isEmpty())
            model.addPointName(p.name);
        model.inputPoints.push_back(p.position);
    }
    const int missed = model.projectAll();
    if (missed >= 0 && missed < points.size()) {
        const QString shown = points.at(missed).name.isEmpty() ? QStringLiteral("#") + QString::number(missed)
                                                               : points.at(missed).name;
        host->message(zlMESSAGE_INFO, QStringLiteral("Read CFEM"),
                      QStringLiteral("Point ") + shown + QStringLiteral(" cannot be projected"));
    }
    const bool written = zlWriteWholeFileThrough(
        own ? zlFileTarget(own->file(projectionsName)) : zlFileTarget(zlOutsidePath(projections)),
        [&model](QIODevice& out) {
            model.writeProjectedPoints(out);
            return true;
        },
        nullptr);
    if (!written)
        zlReportCannotWrite(QStringLiteral("Read CFEM"), projections);
}

void zlWinMain::onActionLoadGrid()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const QString name =
        host->openFileName(QStringLiteral("Load Grid"), QString(), QStringLiteral("(*.dat);;All Files (*)"));
    if (name.isEmpty())
        return;
    // The grid the user chose is read by its name, wherever it lies.
    if (s->readCoordinateGrid(zlOutsidePath(name)) != 0)
        host->message(zlMESSAGE_WARNING, QStringLiteral("Can't load coordinate grid"),
                      QStringLiteral("Error while reading ") + zlShownFileName(name));
    s->project.coordinateGridFile = name;
}

int zlWinMain::chooseExcludedPartDlg()
{
    const zlNetScene* s = scene();
    return s ? zlChooseExcludedPart(*s) : -1;
}

// The window's small inputs for the open scene: points projected onto the outside-solver model,
// the coordinate grid, and the part left out of an analysis.
#include "mainwindow/point_actions.h"

#include "fem/cfem_model.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/random_force_run.h"

#include <QFileInfo>
#include <QRegularExpression>

// Reads points from text, projects them onto the outside-solver model and writes the projections
// into the project's folder; it also loads a coordinate grid and passes on the choice of an
// excluded part. Point text first becomes a checked list, and only a complete, non-empty list is
// copied into the model, after which projecting and writing follow in that order. The reading is
// all or nothing: the first bad record empties the list and leaves the reason in why. Without a
// scene none of this happens.
bool zlReadXyzPoints(const QString& fileName, const QByteArray& text, QVector<zlXyzPoint>& points,
                     QString& why)
{
    points.clear();
    zlTextFields fields(fileName, text);
    static const QRegularExpression records(QStringLiteral("[=,]"));
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    for (const zlTextLine& line : fields.lines(true)) {
        const QString lineText = QString::fromLatin1(text.constData() + line.start, line.length);
        // One line can hold several records: "A 1 2 3, 4 5 6" gives the point A and an unnamed
        // one. A name has to be parted from its numbers by a blank or tab, since "P=1 2 3" falls
        // into "P" and "1 2 3" and is refused at "P".
        for (const QString& record : lineText.split(records, Qt::SkipEmptyParts)) {
            const QStringList words = record.split(blanks, Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            zlXyzPoint p;
            // Exactly four words put a name first, so the coordinates start at index 1; with any
            // other count they start at index 0.
            const int first = words.size() == 4 ? 1 : 0;
            if (words.size() < 3)
                fields.refuseLine(line.number,
                                  QStringLiteral("a point has three coordinates, its name before "
                                                 "them where it has one"));
            else if (fields.toFloat(words.at(first), line.number, "X", p.position.x) &&
                     fields.toFloat(words.at(first + 1), line.number, "Y", p.position.y) &&
                     fields.toFloat(words.at(first + 2), line.number, "Z", p.position.z)) {
                if (first == 1)
                    p.name = words.at(0);
                points.append(p);
                continue;
            }
            // Reached by a short record or a refused coordinate, as a good record has already gone
            // on with continue. Points taken earlier are dropped too, so the caller does not get
            // half a file.
            why = fields.why();
            points.clear();
            return false;
        }
    }
    return true;
}

void zlWinMain::onActionLoadPoints()
{
    zlNetScene* s = scene();
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    const zlChosenPath chosen = host->openFileName(QStringLiteral("Load points"), projectFolder(),
                                                   QStringLiteral("(*.xyz);All Files (*)"));
    const QString& name = chosen.path();
    if (name.isEmpty() || !s->cfemModel)
        return;
    // The projections are the program's own file in the project's folder, reached through it (at
    // its name, as the program's own, for a scene that holds no folder).
    const std::shared_ptr<zlProjectFolder> own = s->ownFilesFolder();
    const QString projectionsName = QStringLiteral("projections.dat");
    // The chosen path is compared with this one in two forms: the absolute form also works for a
    // file that does not exist yet, the canonical form sees through links. The exists test guards
    // the second, because canonicalFilePath is empty for a missing file and two missing files
    // would compare equal.
    const QString projections = (own ? own->path() : projectFolder()) + QLatin1Char('/') + projectionsName;
    // The projections are written over that file: it cannot be the input as well.
    if (QFileInfo(name).absoluteFilePath() == QFileInfo(projections).absoluteFilePath() ||
        (QFileInfo::exists(name) &&
         QFileInfo(name).canonicalFilePath() == QFileInfo(projections).canonicalFilePath())) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Read CFEM"),
                      QStringLiteral("Points cannot be read from the projections file ") +
                          zlQuotedName(name));
        return;
    }
    zlCfemModel& model = *s->cfemModel;
    // All four lists are emptied before the reading, so results and positions of earlier points do
    // not stay beside new ones. They remain empty when the file cannot be read or holds no point.
    model.inputPoints.clear();
    model.pointNames.clear();
    model.results.clear();
    model.locatedPositions.clear();
    // The user's choice, read by its name: only a regular file, never a pipe waited on.
    QByteArray bytes;
    QString why;
    QVector<zlXyzPoint> points;
    if (!zlReadTextInput(chosen, &bytes, &why) || !zlReadXyzPoints(name, bytes, points, why)) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Read CFEM"),
                      QStringLiteral("Cannot read ") + zlShownFileName(name) + QStringLiteral(": ") + why);
        return;
    }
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
    // Works on the model's input points, so the loop above has to finish first. A result within
    // the list is taken as the index of a point that failed; one outside it, such as -1, brings no
    // message. The projections file is written in either case.
    const int missed = model.projectAll();
    if (missed >= 0 && missed < points.size()) {
        // An unnamed point is shown by its index from zero, so the third one appears as "#2".
        const QString shown = points.at(missed).name.isEmpty() ? QStringLiteral("#") + QString::number(missed)
                                                               : points.at(missed).name;
        host->message(zlMESSAGE_INFO, QStringLiteral("Read CFEM"),
                      QStringLiteral("Point ") + shown + QStringLiteral(" cannot be projected"));
    }
    const bool written = zlWriteWholeFileThrough(
        zlOwnFileOf(own.get(), projections),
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
    const zlChosenPath chosen =
        host->openFileName(QStringLiteral("Load Grid"), QString(), QStringLiteral("(*.dat);;All Files (*)"));
    const QString& name = chosen.path();
    if (name.isEmpty())
        return;
    // The grid the user chose is read by its name, wherever it lies.
    if (s->readCoordinateGrid(chosen) != 0)
        host->message(zlMESSAGE_WARNING, QStringLiteral("Can't load coordinate grid"),
                      QStringLiteral("Error while reading ") + zlShownFileName(name));
    // The project file names the grid.
    if (s->project.coordinateGridFile != name)
        projectChanged();
    // Assigned after the comparison above, which needs the former name: choosing the grid already
    // named does not call projectChanged.
    s->project.coordinateGridFile = name;
}

int zlWinMain::chooseExcludedPartDlg()
{
    const zlNetScene* s = scene();
    return s ? zlChooseExcludedPart(*s) : -1;
}

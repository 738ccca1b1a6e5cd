// The exchange folder "cfem" of an outside Nastran run: its definition file, the points projected
// onto the exchange mesh, the "_contact" copies of the deck with the contact constraints, the
// run of the outside program and the displacements read back from its listing.
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "foundation/app_settings.h"
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "foundation/write_failure_text.h"
#include "initgap/stg_point_set.h"
#include "scene/net_scene.h"
#include "scene/view_load_sink.h"
#include "solvers/solver_status.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <sys/stat.h>

namespace
{

const char* const kEol = "\r\n";
// The fields of a displacement line of the listing after the grid id and its type.
const char* const kF06Fields[6] = {"T1", "T2", "T3", "R1", "R2", "R3"};

QStringList splitEntries(const QByteArray& text)
{
    static const QRegularExpression separators(QStringLiteral("[=,\r\n]"));
    return QString::fromLatin1(text).split(separators, Qt::SkipEmptyParts);
}

QStringList splitFields(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

QString replaceBdf(const QString& name, const QString& with)
{
    QString out = name;
    out.replace(QRegularExpression(QStringLiteral("\\.bdf"), QRegularExpression::CaseInsensitiveOption),
                with);
    return out;
}

// The box of the exchange folder naming an input that cannot be read and why.
void tellUnreadExchangeInput(const QString& name, const QString& why)
{
    zlProgramLog().writeLine(QStringLiteral("The exchange input ") + zlQuotedName(name) +
                             QStringLiteral(" is not read: ") + why);
    zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Read CFEM"),
                             QStringLiteral("The file ") + zlQuotedName(name) +
                                 QStringLiteral(" cannot be read: ") + why);
}

// Reads a text input of the exchange folder bounded, through the project's folder; one that cannot
// be read is told.
bool readExchangeInput(const zlInputTarget& input, QByteArray& text)
{
    QString why;
    if (zlReadTextInput(input, &text, &why))
        return true;
    tellUnreadExchangeInput(input.path(), why);
    return false;
}

// The points of the exchange's POINTS file into the model: entries as "cfem.dat" cuts them, each
// of three coordinates, or a name and three; the first entry of another field count ends the
// list. Refused, told with its line and field, and none of its points taken: a coordinate that is
// no finite number, a file that gives no point (empty, or ended by its first entry), and one that
// ends, without its line end, inside a point (an entry of fewer than three fields).
void readExchangePoints(const QString& path, const QByteArray& text, zlCfemModel& model)
{
    zlTextFields fields(path, text);
    static const QRegularExpression separators(QStringLiteral("[=,]"));
    const char* const names[3] = {"x", "y", "z"};
    std::vector<zlV3d> points;
    QStringList pointNames;
    bool ended = false;
    const QVector<zlTextLine> lines = fields.lines(true);
    zlLastLine last = zlLastLine::complete;
    for (const zlTextLine& line : lines) {
        const QString lineText = QString::fromLatin1(text.constData() + line.start, line.length);
        for (const QString& entry : lineText.split(separators, Qt::SkipEmptyParts)) {
            const QStringList f = splitFields(entry);
            if (f.size() != 3 && f.size() != 4) {
                if (points.empty())
                    fields.refuseLine(line.number,
                                      QStringLiteral("its first entry \"%1\" holds %2 fields, not a point's "
                                                     "3 (x y z) or 4 (name x y z): the file gives no point")
                                          .arg(entry.trimmed().left(40))
                                          .arg(f.size()));
                if (!f.isEmpty() && f.size() < 3 && line.number == lines.last().number)
                    last = zlLastLine::missing;
                ended = true;
                break;
            }
            const int o = f.size() - 3;
            float xyz[3];
            for (int c = 0; c < 3; ++c) {
                if (!fields.toFloat(f.at(o + c), line.number, names[c], xyz[c])) {
                    tellUnreadExchangeInput(path, fields.why());
                    return;
                }
            }
            points.emplace_back(xyz[0], xyz[1], xyz[2]);
            // The names stay parallel to the points: a point without name has the empty one.
            pointNames << (o ? f.at(0) : QString());
        }
        if (ended)
            break;
    }
    if (!fields.refused() && fields.endsWhole(last) && points.empty())
        fields.refuseFile(text.trimmed().isEmpty() ? QStringLiteral("it is empty")
                                                   : QStringLiteral("it gives no point"));
    if (fields.refused()) {
        tellUnreadExchangeInput(path, fields.why());
        return;
    }
    for (size_t k = 0; k < points.size(); ++k) {
        model.inputPoints.push_back(points[k]);
        model.addPointName(pointNames.at(static_cast<int>(k)));
    }
}

QByteArray fixed3(float x)
{
    return QByteArray::number(double(x), 'f', 3);
}

QByteArray g6(float x)
{
    return QByteArray::number(double(x), 'g', 6);
}

} // namespace

int zlNetScene::readCfem(const QString& projectFolder)
{
    const QString folder = projectFolder + QLatin1String("/cfem/");
    const QString definitionPath = folder + QLatin1String("cfem.dat");
    // A folder without its definition file is no exchange folder: nothing is said. Its files are
    // the project's, reached through the folder the open holds.
    struct stat standing = {};
    if (!zlStatFile(targetOf(definitionPath), standing))
        return -1;
    QByteArray definition;
    if (!readExchangeInput(targetOf(definitionPath), definition))
        return -1;
    cfemModel = std::make_unique<zlCfemModel>();
    cfemFolder = projectFolder;
    masterBdfPath.clear();
    cfemOutputPath.clear();
    const QStringList parts = splitEntries(definition);
    for (int k = 0; parts.size() > 2 && k + 1 < parts.size(); k += 2) {
        const QString& key = parts.at(k);
        const QString value = parts.at(k + 1).trimmed();
        // Every file named here is read or written in the "cfem" folder: a value that climbs
        // out of it or names an absolute path is refused.
        if (QDir::isAbsolutePath(value) ||
            value.split(QRegularExpression(QStringLiteral("[/\\\\]"))).contains("..")) {
            zlProgramLog().writeLine(
                QStringLiteral("cfem.dat: %1 = %2 is refused: the file must lie in the cfem folder")
                    .arg(key, value));
            continue;
        }
        const QString path = folder + value;
        if (key.contains(QLatin1String("BDF"))) {
            masterBdfPath = path;
        } else if (key.contains(QLatin1String("INTERPOLATE"))) {
            auto model = std::make_unique<zlBdfModel>(zlViewLoadSink(glWidget));
            if (model->load(targetOf(path)))
                cfemModel->setModel(std::move(model));
            else if (!model->unreadFile.isEmpty())
                tellUnreadExchangeInput(model->unreadFile, model->unreadReason);
            else
                zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Read CFEM"),
                                         QStringLiteral("Bad data"));
        } else if (key.contains(QLatin1String("POINTS"))) {
            QByteArray points;
            if (readExchangeInput(targetOf(path), points))
                readExchangePoints(path, points, *cfemModel);
        } else if (key.contains(QLatin1String("OUT"))) {
            cfemOutputPath = path;
        }
    }
    const int missed = cfemModel->projectAll();
    // The listing is read back at the grids the points were projected onto.
    cfemModel->resultNodeIds.clear();
    QHash<int, int> seen;
    for (const zlNodeWeights& r : cfemModel->results)
        for (int id : r.nodeIds)
            if (!seen.contains(id)) {
                seen.insert(id, 0);
                cfemModel->resultNodeIds.push_back(id);
            }
    const zlCfemModel& model = *cfemModel;
    const std::optional<zlFileTarget> projections =
        fileToWrite(projectFolder + QLatin1String("/projections.dat"));
    const bool written = projections && zlWriteWholeFileThrough(
                                            *projections,
                                            [&model](QIODevice& file) {
                                                model.writeProjectedPoints(file);
                                                return true;
                                            },
                                            nullptr);
    return written ? missed : -1;
}

bool zlNetScene::runCfem()
{
    if (!cfemModel || masterBdfPath.isEmpty()) {
        zlProgramLog().writeLine(QStringLiteral("Run CFEM: no exchange model or master deck"));
        return false;
    }
    QByteArray deck;
    if (!zlReadInputFile(targetOf(masterBdfPath), deck, nullptr))
        return false;

    const QString folder = cfemFolder + QLatin1String("/cfem");
    const QString contactSuffix = QStringLiteral("_contact.bdf");
    const QString masterCopy = replaceBdf(masterBdfPath, contactSuffix);
    QString mpcSource;
    const zlBdfModel* model = cfemModel->model();
    if (model && model->reader) {
        for (int i = 0; i < model->reader->fileCount(); ++i)
            if (model->reader->fileName(i).contains(QLatin1String("MPC_"))) {
                mpcSource = model->reader->fileName(i);
                break;
            }
    }
    const QString mpcCopy = mpcSource.isEmpty() ? QString() : replaceBdf(mpcSource, contactSuffix);
    // A copy named as its source would truncate the deck; a copy or the run's log outside the
    // exchange folder would write where the project never asked to.
    auto refuse = [&](const QString& what) {
        zlProgramLog().writeLine(QStringLiteral("Run CFEM: %1 is refused").arg(what));
        return false;
    };
    // Inside is what the held exchange folder's resolver answers (zlNameInside), as for every file.
    const std::optional<zlFileTarget> exchange = fileToWrite(folder);
    const std::shared_ptr<zlProjectFolder> held = exchange ? zlHoldFolder(*exchange) : nullptr;
    const auto inside = [&held](const QString& name) {
        QString relative;
        return held && zlNameInside(*held, name, relative) && !relative.isEmpty();
    };
    if (masterCopy == masterBdfPath || !inside(masterCopy))
        return refuse(masterCopy);
    if (!mpcSource.isEmpty() && (mpcCopy == mpcSource || !inside(mpcCopy)))
        return refuse(mpcCopy);

    // A copy that is not written completely is reported and ends the run.
    auto notWritten = [](const QString& name) {
        const QString reason = zlWriteFailureReason(name);
        zlCurrentHost()->errorLog(QStringLiteral("Cannot write file ") + zlQuotedName(name) +
                                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        return false;
    };
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]"));
    QByteArray out;
    for (QString line : QString::fromLatin1(deck).split(lineEnds, Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("INCLUDE")))
            line = replaceBdf(line, contactSuffix);
        out += line.toLatin1() + kEol;
    }
    const std::optional<zlFileTarget> masterFile = fileToWrite(masterCopy);
    if (!masterFile || !zlWriteWholeFile(*masterFile, out, nullptr, zlWRITE_SYNCED))
        return notWritten(masterCopy);
    if (mpcCopy.isEmpty())
        return refuse(QStringLiteral("a run without MPC include"));

    const std::optional<zlFileTarget> mpcFile = fileToWrite(mpcCopy);
    const bool included =
        mpcFile &&
        zlWriteWholeFileThrough(
            *mpcFile, [this](QIODevice& include) { return writeContactBdf(include) >= 0; }, nullptr);
    if (!included)
        return notWritten(mpcCopy);

    if (runOutsideSolver(masterCopy) != 0)
        return false;
    zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Run CFEM"), QStringLiteral("CFEM executed"));
    return true;
}

int zlNetScene::runOutsideSolver(const QString& deckPath)
{
    auto fail = [](int code) {
        zlCurrentHost()->errorLog(zlCalcErrorText(code));
        return code;
    };
    const QString program = zlAppSettings()->value(QStringLiteral("OutsideSolverPath")).toString();
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return fail(101);
    const QString deckFolder = deckPath.left(deckPath.lastIndexOf(QLatin1Char('/')));
    const QStringList arguments = {deckPath,
                                   QStringLiteral("out=") + deckFolder + QLatin1Char('/'),
                                   QStringLiteral("notify = no"),
                                   QStringLiteral("scratch=yes"),
                                   QStringLiteral("old =no"),
                                   QStringLiteral("news=no"),
                                   QStringLiteral("delete=f04")};
    QProcess process;
    process.setWorkingDirectory(deckFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return fail(100);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(103);
    // The outside program's own log in the exchange folder, removed through the project's folder
    // where the folder lies in it.
    if (const std::optional<zlFileTarget> log = fileToWrite(deckFolder + QLatin1String("/_ZELT.log")))
        zlRemoveFile(*log);
    const QString listing = deckPath.left(deckPath.lastIndexOf(QLatin1Char('.'))) + QLatin1String(".f06");
    QVector<zlV3d> translations;
    QVector<zlV3d> rotations;
    zlSetErrorFileName(listing); // the reader's reason, if any, from here on
    if (readF06(listing, translations, rotations) != 0) {
        const QString reason = zlErrorReason();
        zlCurrentHost()->errorLog(zlCalcErrorText(104) +
                                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        return 104;
    }
    if (!writeCfemResults(translations, rotations)) {
        const QString reason = zlWriteFailureReason(zlErrorFileName());
        zlCurrentHost()->errorLog(QStringLiteral("Cannot write file ") + zlQuotedName(zlErrorFileName()) +
                                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        return zlCalcErrorCannotOpenFile;
    }
    return 0;
}

int zlNetScene::readF06(const QString& path, QVector<zlV3d>& translations, QVector<zlV3d>& rotations,
                        zlSearchForm form) const
{
    translations.clear();
    rotations.clear();
    // The listing the outside program left in the exchange folder, reached through the project's,
    // read bounded as every text input (a zero byte refuses it).
    QByteArray bytes;
    QString why;
    if (!zlReadTextInput(targetOf(path), &bytes, &why)) {
        zlSetErrorFileName(path);
        zlSetErrorReason(zlTextInputFailure(path, why));
        return zlCalcErrorNastranResults;
    }
    zlTextFields fields(path, bytes);
    QStringList lines;
    QVector<qint64> lineNumbers;
    for (const zlTextLine& line : fields.lines(true)) {
        lines << QString::fromLatin1(bytes.constData() + line.start, line.length);
        lineNumbers << line.number;
    }
    const std::vector<int> none;
    const std::vector<int>& grids = cfemModel ? cfemModel->resultNodeIds : none;
    translations.fill(zlV3d(), int(grids.size()));
    rotations.fill(zlV3d(), int(grids.size()));
    // Indexed: the first line of at least 8 fields that holds " <id>      G", by the id text in
    // front of each "      G" of the line (a key needs a blank right before the id).
    static const QString marker = QStringLiteral("      G");
    QHash<QString, int> firstLine;
    if (form == zlSEARCH_INDEXED) {
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            if (!line.contains(marker) || splitFields(line).size() < 8)
                continue;
            for (int q = line.indexOf(marker); q >= 0; q = line.indexOf(marker, q + 1)) {
                int b = q;
                while (b > 0 && line.at(b - 1).isDigit())
                    --b;
                if (b > 0 && line.at(b - 1) == QLatin1Char('-'))
                    --b;
                if (b == q || b == 0 || line.at(b - 1) != QLatin1Char(' '))
                    continue;
                const QString id = line.mid(b, q - b);
                if (!firstLine.contains(id))
                    firstLine.insert(id, i);
            }
        }
    }
    for (size_t k = 0; k < grids.size(); ++k) {
        int found = -1;
        if (form == zlSEARCH_INDEXED) {
            found = firstLine.value(QString::number(grids[k]), -1);
        } else {
            const QString key = QLatin1Char(' ') + QString::number(grids[k]) + marker;
            for (int i = 0; i < lines.size() && found < 0; ++i)
                if (lines.at(i).contains(key) && splitFields(lines.at(i)).size() >= 8)
                    found = i;
        }
        if (found < 0)
            continue;
        const QStringList f = splitFields(lines.at(found));
        float v[6];
        for (int c = 0; c < 6; ++c) {
            if (!fields.toFloatOrZero(f.at(2 + c), lineNumbers.at(found), kF06Fields[c], v[c])) {
                translations.clear();
                rotations.clear();
                return fields.registered(zlCalcErrorNastranResults);
            }
        }
        translations[int(k)] = zlV3d(v[0], v[1], v[2]);
        rotations[int(k)] = zlV3d(v[3], v[4], v[5]);
    }
    return 0;
}

bool zlNetScene::writeCfemResults(const QVector<zlV3d>& translations, const QVector<zlV3d>& rotations) const
{
    zlSetErrorFileName(cfemOutputPath);
    if (!cfemModel)
        return false;
    if (cfemOutputPath.isEmpty())
        return false;
    const QString folder = cfemOutputPath.left(cfemOutputPath.lastIndexOf(QLatin1Char('/')));

    QHash<int, int> position;
    for (size_t k = 0; k < cfemModel->resultNodeIds.size(); ++k)
        if (!position.contains(cfemModel->resultNodeIds[k]))
            position.insert(cfemModel->resultNodeIds[k], int(k));
    QByteArray textU = QByteArray("Ux   Uy   Uz   Rotx   Roty    Rotz") + kEol;
    QByteArray textGap;
    QByteArray textPoints;
    for (const zlNodeWeights& r : cfemModel->results) {
        zlV3d u;
        zlV3d rot;
        for (int j = 0; j < r.nodeIds.size(); ++j) {
            const int k = position.value(r.nodeIds.at(j), -1);
            if (k < 0 || k >= translations.size() || k >= rotations.size())
                continue;
            const float w = float(r.weights.value(j));
            u += translations.at(k) * w;
            rot += rotations.at(k) * w;
        }
        const zlV3d p = r.owner >= 0 && size_t(r.owner) < cfemModel->inputPoints.size()
                            ? cfemModel->inputPoints[r.owner]
                            : zlV3d();
        const float gap =
            stgPointSets.empty() ? 0.0f : stgPointSets.front()->gapAt(p, interpolationKind, quadTolerance);
        const QByteArray name = cfemModel->pointName(r.owner).toLatin1();
        textU += name + ' ' + g6(u.x) + ' ' + g6(u.y) + ' ' + g6(u.z) + ' ' + g6(rot.x) + ' ' + g6(rot.y) +
                 ' ' + g6(rot.z) + kEol;
        textGap += name + ' ' + fixed3(gap) + kEol;
        textPoints +=
            name + ' ' + fixed3(p.x + u.x) + ' ' + fixed3(p.y + u.y) + ' ' + fixed3(p.z + u.z) + kEol;
    }
    const std::pair<QString, const QByteArray*> outputs[] = {
        {folder + QLatin1String("/outCFEM.dat"), &textU},
        {folder + QLatin1String("/outGAP.dat"), &textGap},
        {cfemOutputPath, &textPoints}};
    for (const auto& [name, text] : outputs)
        if (const std::optional<zlFileTarget> file = fileToWrite(name);
            !file || !zlWriteWholeFile(*file, *text, nullptr, zlWRITE_SYNCED)) {
            zlSetErrorFileName(name);
            return false;
        }
    return true;
}

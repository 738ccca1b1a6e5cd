// Force loaders and force computations of the main window (see force_actions.h).
#include "mainwindow/force_actions.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "mainwindow/file_messages.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "script/command_stack.h"
#include "script/edit_commands.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

const QString kLoadTitle = QStringLiteral("Load forces from file");

// What stands where a number is read: one, nothing (the line is shorter), or a word.
enum class Field { number, missing, word };

// Field k of line i as an integer or a float of the file, its refusal kept aside: a header's
// words are no fault. say() puts the refusal of a word in the file's fields.
Field intAt(const QStringList& fields, int k, int& value)
{
    if (k < 0 || k >= fields.size())
        return Field::missing;
    zlTextFields trial{QString(), QByteArray()};
    return trial.toInt(fields.at(k), 0, "", value) ? Field::number : Field::word;
}

Field floatAt(const QStringList& fields, int k, float& value)
{
    if (k < 0 || k >= fields.size())
        return Field::missing;
    zlTextFields trial{QString(), QByteArray()};
    return trial.toFloat(fields.at(k), 0, "", value) ? Field::number : Field::word;
}

// Refuses the word at field k of line i of the file (a hole index when whole): the file's fields
// then say its line, its field and the word.
void say(zlForceLines& file, int i, const QStringList& fields, int k, bool whole)
{
    const QByteArray field = QByteArray::number(k + 1);
    int index = 0;
    float value = 0.0f;
    if (whole)
        (void)file.fields.toInt(fields.at(k), file.numbers.at(i), field.constData(), index);
    else
        (void)file.fields.toFloat(fields.at(k), file.numbers.at(i), field.constData(), value);
}

// What the force file shows of its last line: the lines of a force file (a table's rows, a mean
// and a max line, diameters and their forces) hold a force per fastener or per diameter alike, so
// a last line with fewer fields than the line before it is short; a file of one line counts none
// it could miss.
zlLastLine lastLineOf(const zlForceLines& file)
{
    const int count = file.lines.size();
    if (count < 2)
        return zlLastLine::complete;
    return zlForceLineFields(file.lines.at(count - 1)).size() <
                   zlForceLineFields(file.lines.at(count - 2)).size()
               ? zlLastLine::missing
               : zlLastLine::complete;
}

// The force file the user chose, read by its name as a text input; null, with why, when it cannot
// be read (only a regular file is, never a pipe waited on; a zero byte refuses it), ends inside
// its last line (cut there: a field of it short) or holds a number that is not finite.
std::unique_ptr<zlForceLines> readLines(const zlChosenPath& chosen, QString& why)
{
    const QString& fileName = chosen.path();
    QByteArray bytes;
    if (!zlReadTextInput(chosen, &bytes, &why))
        return nullptr;
    auto file = std::make_unique<zlForceLines>(fileName, bytes);
    if (!file->fields.endsWhole(lastLineOf(*file))) {
        why = file->fields.why();
        return nullptr;
    }
    if (!zlForceNumbersFinite(fileName, bytes, why))
        return nullptr;
    return file;
}

// The warning of a force file that cannot be read, with why.
void cannotRead(const QString& text, const QString& why)
{
    zlCurrentHost()->message(zlMESSAGE_WARNING, kLoadTitle,
                             text + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

// Pushes one force change of the listed current-stage fixtures.
void pushForce(QUndoStack* stack, const QVector<int>& fixtures, float force)
{
    zlDrillTerm working;
    working.forceN = zlRoundForce(force);
    zlPushCommand(stack,
                  new zlCommandModiFixtureSet(fixtures, zlCommandModiFixtureSet::FIELD_FORCES, working));
}

// For each (diameter, force) pair in order, the fasteners in holes of that diameter get the
// force; false at the first diameter without fasteners (the pairs before stay applied).
bool applyForcesByDiameter(zlNetScene& scene, QUndoStack* stack, const QVector<QPair<float, float>>& pairs)
{
    for (const auto& pair : pairs) {
        const QList<int> fasteners = scene.fastenersInHolesOfDiameter(pair.first);
        if (fasteners.isEmpty())
            return false;
        pushForce(stack, fasteners.toVector(), pair.second);
    }
    return true;
}

// The values of line i by position: field k is hole k. False, told, at the first field that is
// a word.
bool readByPosition(zlForceLines& file, int i, QVector<int>& indices, QVector<float>& values)
{
    const QStringList fields = zlForceLineFields(file.lines.at(i));
    for (int k = 0; k < fields.size(); ++k) {
        float value = 0.0f;
        if (floatAt(fields, k, value) != Field::number) {
            say(file, i, fields, k, false);
            cannotRead(QStringLiteral("Can't read froces from this file"), file.fields.why());
            return false;
        }
        indices.append(k);
        values.append(value);
    }
    return true;
}

// The file after the question whether the fixture forces are to be replaced; null when the file
// cannot be read or holds no line (warning) or the answer is not Yes.
std::unique_ptr<zlForceLines> readLinesAndConfirm(const zlChosenPath& chosen)
{
    const QString& fileName = chosen.path();
    zlHost* host = zlCurrentHost();
    QString why;
    std::unique_ptr<zlForceLines> file = readLines(chosen, why);
    if (!file) {
        cannotRead(QStringLiteral("Can't read froces from this file"), why);
        return nullptr;
    }
    if (file->lines.isEmpty()) {
        host->message(zlMESSAGE_WARNING, kLoadTitle,
                      QStringLiteral("No force read from ") + zlShownFileName(fileName));
        return nullptr;
    }
    if (!host->question(kLoadTitle,
                        QStringLiteral("Are you sure that you want to change forces in fasteners? \n All "
                                       "current forces will be lost."),
                        false))
        return nullptr;
    return file;
}

} // namespace

QStringList zlForceFileLines(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

zlForceLines::zlForceLines(const QString& fileName, const QByteArray& text) : fields(fileName, text)
{
    for (const zlTextLine& line : fields.lines(true)) {
        lines << QString::fromLatin1(text.constData() + line.start, line.length);
        numbers << line.number;
    }
}

bool zlForceNumbersFinite(const QString& fileName, const QByteArray& text, QString& why)
{
    zlTextFields fields(fileName, text);
    for (const zlTextLine& line : fields.lines(true)) {
        const QStringList words =
            zlForceLineFields(QString::fromLatin1(text.constData() + line.start, line.length));
        for (int k = 0; k < words.size(); ++k) {
            // A word that is no number is left to the loaders.
            float value = 0.0f;
            if (!fields.toFloatOrZero(words.at(k), line.number, QByteArray::number(k + 1).constData(),
                                      value)) {
                why = fields.why();
                return false;
            }
        }
    }
    return true;
}

QStringList zlForceLineFields(const QString& line)
{
    return line.split(QRegularExpression(QStringLiteral("[ \t]")), Qt::SkipEmptyParts);
}

float zlRoundForce(float value)
{
    return std::round(value);
}

bool zlParseForceLines(zlForceLines& file, int column, QVector<int>& indices, QVector<float>& values)
{
    for (int i = 0; i < file.lines.size(); ++i) {
        const QStringList fields = zlForceLineFields(file.lines.at(i));
        int index = 0;
        float value = 0.0f;
        const Field indexRead = intAt(fields, 0, index);
        const Field valueRead = floatAt(fields, column, value);
        if (indexRead == Field::number && valueRead == Field::number) {
            indices.append(index);
            values.append(value);
        } else if (indexRead != Field::number && valueRead != Field::number) {
            if (i == 0)
                continue;
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Error"),
                                     QStringLiteral("Wrong format in line ") + QString::number(i));
            return false;
        } else if (indexRead == Field::word || valueRead == Field::word) {
            // A word beside a number stands where a number belongs: told, nothing applied.
            say(file, i, fields, indexRead == Field::word ? 0 : column, indexRead == Field::word);
            cannotRead(QStringLiteral("Can't read froces from this file"), file.fields.why());
            return false;
        }
    }
    return true;
}

QString zlForceFolder(zlNetScene& scene, bool byDiameter)
{
    const std::shared_ptr<zlProjectFolder> folder = scene.ownFilesFolder();
    if (byDiameter)
        return folder ? folder->path() : zlCurrentHost()->projectFolder();
    const QString made =
        scene.makeOwnFolder(QStringLiteral("gaps_TEST/Forces_results"), QStringLiteral("Load forces"));
    return made.isEmpty() ? zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST/Forces_results/")
                          : made;
}

zlChosenPath zlChooseForceFile(const QString& folder)
{
    return zlCurrentHost()->openFileName(QStringLiteral("Load forces from file..."), folder,
                                         QStringLiteral("Txt files(*.txt);;All Files (*)"));
}

bool zlLoadForceResults(zlNetScene& scene, const zlChosenPath& fileName)
{
    zlHost* host = zlCurrentHost();
    QString why;
    std::unique_ptr<zlForceLines> file = readLines(fileName, why);
    if (!file) {
        cannotRead(QStringLiteral("Can't read forces from this file"), why);
        return false;
    }
    const QStringList& lines = file->lines;
    const QString failure = QStringLiteral("Can't read force results from this file");
    zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    if (lines.size() < 2 || !net) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Load force from file"), failure);
        return false;
    }
    // A word where a force stands is told with its line and field; nothing is stored then.
    const auto wordAt = [&](int i, const QStringList& fields, int k, bool whole) {
        say(*file, i, fields, k, whole);
        cannotRead(QStringLiteral("Can't read forces from this file"), file->fields.why());
        return false;
    };
    const int holeCount = scene.holes.size();
    QVector<float> mean;
    QVector<float> max;
    if (lines.size() == 2) {
        const QStringList first = zlForceLineFields(lines.at(0));
        const QStringList second = zlForceLineFields(lines.at(1));
        if (first.size() != second.size() && second.size() != holeCount) {
            host->message(zlMESSAGE_WARNING, QStringLiteral("Load force from file"), failure);
            return false;
        }
        // A first line longer than the second pairs up to the second's end.
        const int n = std::min(first.size(), second.size());
        for (int j = 0; j < n; ++j) {
            float a = 0.0f;
            float b = 0.0f;
            if (floatAt(first, j, a) != Field::number)
                return wordAt(0, first, j, false);
            if (floatAt(second, j, b) != Field::number)
                return wordAt(1, second, j, false);
            mean.append(a);
            max.append(b);
        }
    } else {
        mean.fill(0.0f, holeCount);
        max.fill(0.0f, holeCount);
        for (int j = 0; j < lines.size(); ++j) {
            const QStringList fields = zlForceLineFields(lines.at(j));
            int index = 0;
            float meanValue = 0.0f;
            float maxValue = 0.0f;
            const int meanAt = fields.size() - 2;
            const int maxAt = fields.size() - 1;
            const Field indexRead = intAt(fields, 0, index);
            const Field meanRead = floatAt(fields, meanAt, meanValue);
            const Field maxRead = floatAt(fields, maxAt, maxValue);
            const bool anyRead =
                indexRead == Field::number || meanRead == Field::number || maxRead == Field::number;
            if (indexRead != Field::number && meanRead != Field::number && maxRead != Field::number &&
                j > 0) {
                host->message(zlMESSAGE_WARNING, QStringLiteral("Error"),
                              QStringLiteral("Wrong format in line ") + QString::number(j));
                net->holeForceSums = mean;
                net->holeForceMaxima = max;
                return false;
            }
            if (!anyRead)
                continue; // a header
            // A word beside numbers stands where a number belongs.
            if (indexRead == Field::word)
                return wordAt(j, fields, 0, true);
            if (meanRead == Field::word)
                return wordAt(j, fields, meanAt, false);
            if (maxRead == Field::word)
                return wordAt(j, fields, maxAt, false);
            if (indexRead != Field::number || meanRead != Field::number || maxRead != Field::number)
                continue;
            if (index < 0 || index >= holeCount) {
                zlProgramLog().writeLine(
                    QStringLiteral("Force results: hole %1 of line %2 is not a hole, skipped")
                        .arg(index)
                        .arg(j));
                continue;
            }
            mean[index] = meanValue;
            max[index] = maxValue;
        }
    }
    net->holeForceSums = mean;
    net->holeForceMaxima = max;
    // Each loaded value is the mean of one run for the displays that divide sums by runs.
    net->holeForceRuns.fill(1, mean.size());
    if (scene.resultKind == zlRESULT_MEAN_FORCE || scene.resultKind == zlRESULT_MAX_FORCE)
        host->calculate();
    return true;
}

bool zlLoadFixtureForces(zlNetScene& scene, QUndoStack* stack, const zlChosenPath& fileName)
{
    zlHost* host = zlCurrentHost();
    std::unique_ptr<zlForceLines> file = readLinesAndConfirm(fileName);
    if (!file)
        return false;
    const QStringList& lines = file->lines;
    QVector<int> indices;
    QVector<float> values;
    if (lines.size() == 1) {
        if (!readByPosition(*file, 0, indices, values))
            return false;
    } else if (lines.size() >= 2) {
        const int kind = host->choice(
            kLoadTitle, QStringLiteral("You can load mean or max forces"),
            {QStringLiteral("Mean values"), QStringLiteral("Max values"), QStringLiteral("Cancel")}, 2,
            zlCHOICE_QUESTION, QStringLiteral("Please, choose what type of values do you want"));
        if (kind != 0 && kind != 1)
            return false;
        if (lines.size() == 2) {
            if (!readByPosition(*file, kind, indices, values))
                return false;
        } else {
            // The value column of the first line: count - 2 (mean) or count - 1 (max).
            const int count = zlForceLineFields(lines.at(0)).size();
            if (!zlParseForceLines(*file, count - 2 + kind, indices, values))
                return false;
        }
    }
    for (int i = 0; i < scene.fixtureCount(); ++i) {
        const zlThroughConnectionTerm* term = scene.fixture(i);
        if (term->type != zlTermRivet && term->type != zlTermFastener)
            continue;
        const int at = indices.indexOf(static_cast<const zlFixtureTerm*>(term)->holeIndex);
        if (at >= 0)
            pushForce(stack, {i}, values.at(at));
    }
    scene.setCalculationNeeded(true);
    return true;
}

bool zlLoadForcesByDiameter(zlNetScene& scene, QUndoStack* stack, const zlChosenPath& fileName)
{
    zlHost* host = zlCurrentHost();
    std::unique_ptr<zlForceLines> file = readLinesAndConfirm(fileName);
    if (!file)
        return false;
    const QStringList& lines = file->lines;
    if (lines.size() < 2) {
        host->message(zlMESSAGE_WARNING, kLoadTitle,
                      QStringLiteral("File shoud have two line (with hole diameters and corresponding "
                                     "fastener forces"));
        return false;
    }
    const QStringList diameters = zlForceLineFields(lines.at(0));
    const QStringList forces = zlForceLineFields(lines.at(1));
    if (diameters.size() != forces.size()) {
        host->message(zlMESSAGE_WARNING, kLoadTitle, QStringLiteral("Wrong number of diameters or forces"));
        return false;
    }
    QVector<QPair<float, float>> pairs;
    for (int j = 0; j < diameters.size(); ++j) {
        float d = 0.0f;
        float f = 0.0f;
        const bool diameterRead = floatAt(diameters, j, d) == Field::number;
        if (!diameterRead || floatAt(forces, j, f) != Field::number) {
            // The word is told with its line and field.
            say(*file, diameterRead ? 1 : 0, diameterRead ? forces : diameters, j, false);
            host->message(zlMESSAGE_WARNING, kLoadTitle,
                          QStringLiteral("Can't read values from file: ") + file->fields.why());
            return false;
        }
        pairs.append({d, f});
    }
    if (pairs.isEmpty()) {
        host->message(zlMESSAGE_INFO, kLoadTitle, QStringLiteral("Can't load forces"));
        return false;
    }
    if (!applyForcesByDiameter(scene, stack, pairs))
        return false;
    scene.setCalculationNeeded(true);
    return true;
}

void zlCalculateFastenerForces(zlNetScene& scene, QUndoStack* stack)
{
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Calculate forces");
    int fasteners = 0;
    for (int i = 0; i < scene.fixtureCount(); ++i)
        fasteners += scene.fixture(i)->type == zlTermFastener ? 1 : 0;
    if (fasteners == 0) {
        host->message(zlMESSAGE_INFO, title, QStringLiteral("No fasteners, forces can't be calculated"));
        return;
    }
    if (host->choice(QStringLiteral("Calculate forces in fasteners"),
                     QStringLiteral("Are you sure that you want to calculate forces in fasteners? \n All "
                                    "current forces will be lost."),
                     {QStringLiteral("Ok"), QStringLiteral("Cancel")}, 1, zlCHOICE_WARNING) != 0)
        return;
    bool ok = false;
    const float delta = static_cast<float>(
        host->getDouble(QStringLiteral("Forces calculation"),
                        QStringLiteral("The gap should be reduced to ... [mm]:"), 0.0, 0.0, 10.0, 3, &ok));
    if (!ok)
        return;
    zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    if (!net || !scene.calculation)
        return;
    net->holeForceSums.fill(0.0f, scene.holes.size());
    net->holeForceMaxima.fill(0.0f, scene.holes.size());
    net->holeForceRuns.fill(0, scene.holes.size());
    const QVector<QPair<float, float>> pairs =
        scene.computeSeam().calculateForces(*scene.calculation, net->index, delta);
    if (pairs.isEmpty()) {
        host->message(zlMESSAGE_INFO, title, QStringLiteral("Force couldn't be achieved"));
        return;
    }
    if (!applyForcesByDiameter(scene, stack, pairs))
        return;
    QString text = QStringLiteral("Forces are calculated\r\n(delta = ") + QString::number(delta, 'g', 6);
    if (scene.problem3D)
        text += QStringLiteral(", tau = ") + QString::number(scene.tangentialGap, 'g', 6);
    host->message(zlMESSAGE_INFO, title, text + QStringLiteral(")"));
    scene.setCalculationNeeded(true);
}

void zlCalculateNodalForces(zlNetScene& scene)
{
    zlHost* host = zlCurrentHost();
    zlCalcNet* net = scene.netSet ? scene.netSet->activeNet() : nullptr;
    if (!net || !scene.calculation)
        return;
    const QVector<int> computation = net->computationNodeIndices(false);
    int onPartZero = 0;
    for (int node : computation)
        onPartZero += scene.nodes.at(node).partIndex == 0 ? 1 : 0;
    const int key = onPartZero > 0 ? 0 : 1;
    const int m = onPartZero > 0 ? onPartZero : computation.size();
    bool ok = false;
    const double value =
        host->getDouble(QStringLiteral("Forces calculation"),
                        QStringLiteral("The gap should be reduced to ... [mm]:"), 0.0, 0.0, 10.0, 5, &ok);
    if (!ok)
        return;
    QVector<QPair<float, float>> result;
    scene.computeSeam().nodalForces(*scene.calculation, result, net->index, static_cast<float>(value));
    QVector<float> forces;
    for (const auto& entry : result) {
        if (forces.size() >= m)
            break;
        if (entry.first == static_cast<float>(key))
            forces.append(entry.second * 0.1f);
    }
    net->nodeForces = forces;
    scene.setCalculationNeeded(true);
}

void zlCalculateContactPressure(zlNetScene& scene)
{
    if (!scene.calculation)
        return;
    scene.calculation->calculatePressure(scene.activeNetNumber());
    zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Calculate pressure"),
                             QStringLiteral("Pressure is calculated"));
}

bool zlWinMain::parseForceLine(const QStringList& lines, int column, QVector<int>& indices,
                               QVector<float>& values)
{
    zlForceLines file(QString(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    return zlParseForceLines(file, column, indices, values);
}

namespace
{

// The common start of the loaders: an empty name when no project is open or the dialog was
// cancelled.
zlChosenPath chooseForceFile(const zlWinMain& window, bool byDiameter)
{
    zlNetScene* s = window.scene();
    return s ? zlChooseForceFile(zlForceFolder(*s, byDiameter)) : zlChosenPath();
}

} // namespace

void zlWinMain::onActionLoadForces()
{
    const zlChosenPath file = chooseForceFile(*this, false);
    if (!file.isEmpty())
        zlLoadForceResults(*scene(), file);
}

void zlWinMain::onActionLoadForcesFromFile()
{
    const zlChosenPath file = chooseForceFile(*this, false);
    if (!file.isEmpty())
        zlLoadFixtureForces(*scene(), m_undoStack, file);
}

void zlWinMain::onActionLoadForcesForDiam()
{
    const zlChosenPath file = chooseForceFile(*this, true);
    if (!file.isEmpty())
        zlLoadForcesByDiameter(*scene(), m_undoStack, file);
}

void zlWinMain::onActionCalculateForces()
{
    if (zlNetScene* s = scene())
        zlCalculateFastenerForces(*s, m_undoStack);
}

void zlWinMain::onActionCalculateForcesInNodes()
{
    if (zlNetScene* s = scene())
        zlCalculateNodalForces(*s);
}

void zlWinMain::onActionCalculatePressure()
{
    if (zlNetScene* s = scene())
        zlCalculateContactPressure(*s);
}

// Reading gaps at stg points from text files into the masters of the scene's point sets, one
// sample at a time, with the outputs of every sample and the masters restored at the end.
#include "initgap/stg_data_file.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/host.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "scene/net_scene.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace
{

// Values of a line, left to right, up to the first refused one.
void appendRow(const QString& line, QVector<float>& row)
{
    const QStringList parts = line.split(QRegularExpression(QStringLiteral("[\t ]")), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        float x = 0.0f;
        if (!parseStgGapValue(p, x))
            return;
        row.append(x);
    }
}

QVector<float> rowOf(const QStringList& lines, int first, int count)
{
    QVector<float> row;
    for (int i = first; i < first + count && i < lines.size(); ++i)
        appendRow(lines.at(i), row);
    return row;
}

void errorBox(const QString& text)
{
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Error"), text);
}

// The non-empty lines of a gaps file the user chose. Refused, registered with the file (and the
// line and the field), before any sample is applied: a file that cannot be read, holds no value, or a word or
// a value that is not finite where a gap stands. 0, or 1 (it cannot be read) or 4 (refused).
int readGapLines(const zlChosenPath& file, QStringList& lines)
{
    const QString& path = file.path();
    QByteArray bytes;
    // A gaps file the user chose.
    if (!zlReadTextInputOrRefuse(file, path, bytes))
        return zlLoadCannotOpenFile;
    zlTextFields fields(path, bytes);
    // A last line without its line end is whole: its count of values is checked against the
    // masters it is applied to, where one short is refused (a cut inside its last value cannot be
    // told).
    if (!fields.endsWhole(zlLastLine::complete))
        return fields.registered(zlLoadInvalidFormat);
    static const QRegularExpression blanks(QStringLiteral("[\t ]"));
    for (const zlTextLine& line : fields.lines(true)) {
        const QString text = QString::fromLatin1(bytes.constData() + line.start, line.length);
        const QStringList values = text.split(blanks, Qt::SkipEmptyParts);
        for (int k = 0; k < values.size(); ++k) {
            float value = 0.0f;
            if (!fields.toFloat(values.at(k), line.number, QByteArray::number(k + 1).constData(), value))
                return fields.registered(zlLoadInvalidFormat);
        }
        if (!values.isEmpty())
            lines << text;
    }
    if (lines.isEmpty()) {
        fields.refuseFile(bytes.isEmpty() ? QStringLiteral("it is empty")
                                          : QStringLiteral("it holds no gap"));
        return fields.registered(zlLoadInvalidFormat);
    }
    return 0;
}

} // namespace

bool parseStgGapValue(const QString& text, float& x)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    // A value that is not finite is no gap, whatever the user would answer.
    if (!ok || !std::isfinite(v))
        return false;
    if (std::fabs(v) > 10.0f &&
        !zlCurrentHost()->question(
            QStringLiteral("Warning"),
            QStringLiteral("There is a value ") + text + QStringLiteral("\r\n") +
                QStringLiteral("It means that gap is bigger then 10 mm. Is it correct?") +
                QStringLiteral("\r\n"),
            true))
        return false;
    x = v;
    return true;
}

void zlNetScene::setStgMasterValues(zlStgPointSet& set, const QVector<float>& values, int first)
{
    for (int j = 0; j < set.masters.size() && first + j < values.size(); ++j) {
        const int n = set.masters.at(j);
        if (n >= 1 && n <= static_cast<int>(set.points.size()))
            set.points[static_cast<size_t>(n - 1)].value = values.at(first + j);
    }
    updateStgInterpolation(set);
}

bool zlNetScene::applyStgRowStandard(const QVector<float>& row, int line)
{
    int total = 0;
    for (const auto& set : stgPointSets)
        total += set->masters.size();
    if (row.size() != total) {
        errorBox(QStringLiteral("Line ") + QString::number(line + 1) +
                 QStringLiteral(" contains wrong amount of values, please correct the data file"));
        return false;
    }
    int first = 0;
    for (const auto& set : stgPointSets) {
        setStgMasterValues(*set, row, first);
        first += set->masters.size();
    }
    return true;
}

bool zlNetScene::applyStgRowAB(const QVector<float>& row, int abSet, int firstLine)
{
    zlStgPointSet* set = abSet >= 0 && abSet < static_cast<int>(stgPointSets.size())
                             ? stgPointSets[static_cast<size_t>(abSet)].get()
                             : nullptr;
    const int m = set ? set->masters.size() : -1;
    QVector<float> values = row;
    // M - 4 values: the two end masters of each side copy their nearest given neighbour; the
    // completion needs one value per side, so at least 6 masters.
    if (set && m >= 6 && row.size() == m - 4) {
        const int h = (m - 4) / 2;
        values.clear();
        values << row.first() << row.mid(0, h) << row.at(h - 1);
        values << row.at(h) << row.mid(h) << row.last();
    }
    if (!set || values.size() != m) {
        errorBox(QStringLiteral("Lines ") + QString::number(firstLine + 1) + QStringLiteral(" and ") +
                 QString::number(firstLine + 2) +
                 QStringLiteral(" contain wrong amount of values, please correct the data file"));
        return false;
    }
    setStgMasterValues(*set, values, 0);
    return true;
}

bool zlNetScene::applyStgRowCD(const QVector<float>& row, int abSet, int firstLine)
{
    QVector<zlStgPointSet*> others;
    for (size_t i = 0; i < stgPointSets.size(); ++i)
        if (static_cast<int>(i) != abSet)
            others.append(stgPointSets[i].get());
    int total = 0;
    for (zlStgPointSet* s : others)
        total += s->masters.size();
    // The row holds three C values per set, then c - 3 D values per set: every other set needs
    // the same master count c of at least 3.
    bool uniform = true;
    for (zlStgPointSet* s : others)
        uniform = uniform && s->masters.size() == others.first()->masters.size() && s->masters.size() >= 3;
    if (row.size() != total || !uniform) {
        errorBox(QStringLiteral("Lines from ") + QString::number(firstLine + 1) + QStringLiteral(" to ") +
                 QString::number(firstLine + 2) +
                 QStringLiteral(" contain wrong amount of values, please correct the data file"));
        return false;
    }
    const int count = others.size();
    for (int k = 0; k < count; ++k) {
        zlStgPointSet& s = *others[k];
        const int c = s.masters.size();
        QVector<float> values;
        values << row.mid(3 * k, 3) << row.mid(3 * count + k * (c - 3), c - 3);
        setStgMasterValues(s, values, 0);
    }
    return true;
}

int zlNetScene::readStgData(const zlChosenPath& file, const std::function<void(int, int)>& progress, int mode,
                            int abSet, zlStgSampleWriter& writer)
{
    const QString& path = file.path();
    QStringList lines;
    const int read = readGapLines(file, lines);
    if (read != 0)
        return read;
    QString suffix;
    if (interpolationKind == 0)
        suffix = QStringLiteral("_lin");
    else if (interpolationKind == 1)
        suffix = QStringLiteral("_trig");
    else if (interpolationKind == 2)
        suffix = QStringLiteral("_spline");
    // Named from the file's own name: files of one folder with a dot in its name stay apart.
    const QString fileName = QFileInfo(path).fileName();
    const QString base = fileName.left(
        fileName.indexOf(QLatin1Char('.')) < 0 ? fileName.size() : fileName.indexOf(QLatin1Char('.')));
    // The samples go into a folder of the program's own in the project's folder, made and written
    // through it: never where a link at its name leads.
    const QString relative = QStringLiteral("gaps_TEST/") + base + suffix;
    if (makeOwnFolder(relative, QStringLiteral("Read STG data")).isEmpty()) {
        zlSetErrorFileName(relative);
        return zlLoadCannotCreateFile;
    }
    const std::shared_ptr<zlProjectFolder> held = ownFilesFolder();

    if (stgPointSets.empty())
        return zlLoadCompressionUnsupported;

    QVector<float> saved;
    for (const auto& set : stgPointSets)
        for (int j = 0; j < set->masters.size(); ++j)
            saved.append(set->masterPoint(j).value);
    auto restore = [&]() {
        int i = 0;
        for (const auto& set : stgPointSets) {
            setStgMasterValues(*set, saved, i);
            i += set->masters.size();
        }
        writer.interpolateInitialGap(*this);
    };

    zlCalcNet* net = nullptr;
    if (netSet)
        net = mode == zlSTG_STANDARD ? netSet->activeNet() : netSet->baseNet.get();
    int k = 0;
    auto writeSample = [&]() {
        writer.interpolateInitialGap(*this);
        writer.saveGapSample(*this, held->file(relative + QStringLiteral("/initGap") + QString::number(k) +
                                               QStringLiteral(".bin")));
        if (net)
            net->writeGapNetFile(held->file(relative + QStringLiteral("/txt_initGap") + QString::number(k)),
                                 true, false);
        ++k;
    };
    // A row that is not applied ends the run: the masters go back to their values before it.
    auto fail = [&]() {
        restore();
        zlSetErrorFileName(path);
        return zlLoadInvalidFormat;
    };
    auto report = [&](int m, int count) {
        if (progress)
            progress(zlPROGRESS_SET, 255 * m / count);
    };

    const int lineCount = lines.size();
    if (mode == zlSTG_STANDARD) {
        for (int m = 0; m < lineCount; ++m) {
            report(m, lineCount);
            if (!applyStgRowStandard(rowOf(lines, m, 1), m))
                return fail();
            writeSample();
        }
    } else if (mode == zlSTG_AUTO_AB || mode == zlSTG_AUTO_CD) {
        const int count = lineCount / 2;
        for (int m = 0; m < count; ++m) {
            report(m, count);
            const QVector<float> row = rowOf(lines, 2 * m, 2);
            const bool applied =
                mode == zlSTG_AUTO_AB ? applyStgRowAB(row, abSet, 2 * m) : applyStgRowCD(row, abSet, 2 * m);
            if (!applied)
                return fail();
            writeSample();
        }
    } else if (mode == zlSTG_AUTO_ABCD) {
        const int count = lineCount / 4;
        for (int m = 0; m < count; ++m) {
            report(m, count);
            if (!applyStgRowAB(rowOf(lines, 4 * m, 2), abSet, 4 * m) ||
                !applyStgRowCD(rowOf(lines, 4 * m + 2, 2), abSet, 4 * m + 2))
                return fail();
            writeSample();
        }
    } else if (mode == zlSTG_MIX_AB_CD) {
        const zlChosenPath second = zlCurrentHost()->openFileName(
            QStringLiteral("Open File with Gaps for Stg Points..."), zlCurrentHost()->projectFolder(),
            QStringLiteral("Txt files ( *.txt);;All Files (*)"));
        QStringList cdLines;
        if (second.isEmpty()) {
            zlSetErrorFileName(second.path());
            return zlLoadCannotOpenFile;
        }
        const int readCd = readGapLines(second, cdLines);
        if (readCd != 0)
            return readCd;
        if (cdLines.size() != lineCount) {
            errorBox(QStringLiteral("Number of A/B and C/D gaps don't match, please correct the data files"));
            return fail();
        }
        const int count = lineCount / 2;
        for (int m = 0; m < count; ++m) {
            report(m, count);
            if (!applyStgRowAB(rowOf(lines, 2 * m, 2), abSet, 2 * m) ||
                !applyStgRowCD(rowOf(cdLines, 2 * m, 2), abSet, 2 * m))
                return fail();
            writeSample();
        }
    }
    restore();
    return 0;
}

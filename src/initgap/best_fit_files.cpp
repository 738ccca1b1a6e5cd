// Best-fit data: the pattern file "*.bfp", the measurement file "*.bfm" and the conversion that
// writes a measurement file from a source listing and the two lookup texts.
#include "initgap/best_fit_files.h"

#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "initgap/best_fit_text.h"
#include "scene/net_scene.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace
{

// A point row of a pattern: its number, which must be the expected one, x, y, z and the name
// built from the fifth token on, each token after one blank.
bool patternRow(const QString& line, int expected, zlStgPoint& p)
{
    const QStringList t = zlBestFitTokens(line);
    int number = 0;
    if (t.size() < 4 || !zlBestFitInt(t.at(0), number) || number != expected)
        return false;
    if (!zlBestFitFloat(t.at(1), p.x) || !zlBestFitFloat(t.at(2), p.y) || !zlBestFitFloat(t.at(3), p.z))
        return false;
    p.name = zlBestFitJoinedName(t, 4);
    p.value = -100.0f;
    return true;
}

// The name of a measured point: the token at first and every further one after one blank.
QString joinedName(const QStringList& t, int first)
{
    return t.mid(first).join(QLatin1Char(' '));
}

QStringList lookupLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

QString triple(float a, float b, float c)
{
    return QString::asprintf(" %g  %g  %g", static_cast<double>(a), static_cast<double>(b),
                             static_cast<double>(c));
}

} // namespace

QString zlFindLineContaining(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines)
        if (line.contains(key))
            return line;
    return QString();
}

void zlNetScene::restoreBestFitPoints()
{
    bestFitPoints = bestFitPatternPoints;
}

int zlNetScene::readBestFitPattern(const zlInputTarget& file)
{
    clearBestFit();
    zlBestFitText text;
    if (!text.read(file))
        return -1;
    QString line;
    int at = 0;

    if (!text.takeKeywordLine(line, at))
        return at;
    if (line.contains(QLatin1String("part_ID"))) {
        const QStringList t = zlBestFitTokens(line);
        if (t.size() != 3)
            return at;
        slotParts.append(zlBestFitIntOrZero(t.at(2)));
        if (!text.takeKeywordLine(line, at))
            return at;
    }

    int n = 0;
    if (!zlBestFitCountLine(line, "numBestFitNodes", n) || n < 1)
        return at;
    numStencilNodes = n;
    if (!text.takeRow(line, at)) // column header
        return at;
    // The rows are appended one by one, so a count the file cannot hold ends at its last line.
    for (int k = 1; k <= n; ++k) {
        zlStgPoint p;
        if (!text.takeRow(line, at) || !patternRow(line, k, p))
            return at;
        p.node = k - 1;
        bestFitPatternPoints.append(p);
    }

    int m = 0;
    if (!text.takeKeywordLine(line, at) || !zlBestFitCountLine(line, "numAddNodes", m) || m < 1)
        return at;
    numAddNodes = m;
    if (!text.takeRow(line, at))
        return at;
    for (int i = 1; i <= m; ++i) {
        zlStgPoint p;
        if (!text.takeRow(line, at) || !patternRow(line, n + i, p))
            return at;
        p.node = n + i - 1;
        bestFitPatternPoints.append(p);
    }
    // A pattern needs added quadrangles.
    return zlBestFitQuadrangleSections(text, at, n + m, true, numQuadrangles, numAddQuadrangles,
                                       gapQuadrangles);
}

int zlNetScene::readBestFitMeasurements(const zlInputTarget& file)
{
    zlBestFitText text;
    if (!text.read(file))
        return -1;
    bestFitMeasurementFile = file.path();
    slotParts.clear();
    QString line;
    int at = 0;

    // An optional part line, when absent, leaves its line to the next step.
    auto partLine = [&](int fallback, int& part) {
        const int mark = text.position();
        if (text.takeKeywordLine(line, at) && line.contains(QLatin1String("part_ID"))) {
            const QStringList t = zlBestFitTokens(line);
            if (t.size() != 3)
                return false;
            part = zlBestFitIntOrZero(t.at(2));
            return true;
        }
        text.seek(mark);
        part = fallback;
        return true;
    };
    // A section count line must give the pattern's count; its column header is skipped.
    auto sectionHead = [&](const char* key) {
        int count = 0;
        if (!zlBestFitCountLine(line, key, count) || count != numStencilNodes || count < 1)
            return false;
        return text.takeRow(line, at);
    };
    // The node rows of a section: number, x, y, z and, where withNormals, the normal; the name
    // from the next token on.
    auto nodeRows = [&](bool withNormals) {
        const int nameAt = withNormals ? 7 : 4;
        for (int k = 0; k < numStencilNodes; ++k) {
            if (!text.takeRow(line, at))
                return false;
            const QStringList t = zlBestFitTokens(line);
            zlBestFitPoint p;
            if (t.size() < nameAt || !zlBestFitFloat(t.at(1), p.x) || !zlBestFitFloat(t.at(2), p.y) ||
                !zlBestFitFloat(t.at(3), p.z))
                return false;
            if (withNormals && (!zlBestFitFloat(t.at(4), p.nx) || !zlBestFitFloat(t.at(5), p.ny) ||
                                !zlBestFitFloat(t.at(6), p.nz)))
                return false;
            p.name = joinedName(t, nameAt);
            bestFitMeasurements.append(p);
        }
        return true;
    };

    int pivotPart = 0;
    if (!partLine(0, pivotPart))
        return at;
    slotParts.append(pivotPart);

    if (text.takeKeywordLine(line, at) && line.contains(QLatin1String("pivotPartNodes"))) {
        if (!sectionHead("pivotPartNodes"))
            return at;
        if (!nodeRows(true))
            return at;
    }

    int joinedPart = 1;
    if (!partLine(1, joinedPart))
        return at;
    slotParts.append(joinedPart);

    if (!text.takeKeywordLine(line, at) || !line.contains(QLatin1String("joinedPartNodes")))
        return 0;
    if (!sectionHead("joinedPartNodes"))
        return at;
    return nodeRows(false) ? 0 : at;
}

int zlNetScene::convertBestFitMeasurements(const zlFileTarget& sourceFile, const zlFileTarget& outputFile,
                                           const QString& cwbText, const QString& owbText)
{
    if (bestFitPoints.isEmpty())
        return -1;
    zlBestFitText source;
    if (!source.read(sourceFile) || source.lines().isEmpty())
        return -1;
    const QString& sourcePath = sourceFile.path();
    // The output never replaces its source.
    const QFileInfo sourceInfo(sourcePath);
    const QFileInfo outputInfo(outputFile.path());
    if (outputInfo.exists() && outputInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())
        return -1;
    // The output replaces an older one only whole on disk; a conversion that stops at a bad line
    // leaves what was written before its block.
    zlWholeFileWriter output(outputFile);
    if (!output.reason().isEmpty())
        return -1;
    const auto stopAt = [&output](int lineNumber) {
        output.commit();
        return lineNumber;
    };

    const bool rightSide = sourcePath.contains(QLatin1String("_right"));
    const QStringList cwb = lookupLines(cwbText);
    const QStringList owb = lookupLines(owbText);
    const QStringList& lines = source.lines();
    QString gathered;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        const QString trimmed = lines.at(i).trimmed();
        const QStringList t = zlBestFitTokens(trimmed);
        int n = 0;
        if (t.size() < 4 || !zlBestFitInt(t.at(0), n)) {
            gathered += trimmed + QStringLiteral("\r\n");
            continue;
        }
        const bool bestFitRow = n <= numStencilNodes;
        const int nameToken = bestFitRow ? 7 : 4;
        // A row without the token of its name cannot be looked up.
        if (t.size() <= nameToken)
            return stopAt(lineNumber);
        const QString name = t.at(nameToken);
        gathered += t.at(0) + QStringLiteral("  ");
        if (bestFitRow) {
            const QStringList fields =
                zlFindLineContaining(cwb, name).split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (fields.size() < 17)
                return stopAt(lineNumber);
            // Fields 7, 8, 9 are the position and 13, 14, 15 the normal; the right side reads
            // the normal backwards.
            const int columns[6] = {6, 7, 8, rightSide ? 14 : 12, 13, rightSide ? 12 : 14};
            float v[6];
            for (int k = 0; k < 6; ++k)
                if (!zlBestFitFloat(fields.at(columns[k]), v[k]))
                    return stopAt(lineNumber);
            if (rightSide)
                v[1] = -v[1];
            zlV3d normal(v[3], v[4], v[5]);
            normal.normalize();
            gathered += triple(v[0], v[1], v[2]) + QStringLiteral("  ") +
                        triple(normal.x, normal.y, normal.z) + QStringLiteral("  ") + name +
                        QStringLiteral("\r\n");
            if (n == numStencilNodes) {
                output.write(gathered.toLatin1());
                gathered.clear();
            }
        } else {
            const QStringList fields =
                zlFindLineContaining(owb, name).split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (fields.size() < 4)
                return stopAt(lineNumber);
            float v[3];
            for (int k = 0; k < 3; ++k)
                if (!zlBestFitFloat(fields.at(k + 1), v[k]))
                    return stopAt(lineNumber);
            gathered += triple(v[0], v[1], v[2]) + QStringLiteral("  ") + name + QStringLiteral("\r\n");
        }
    }
    return output.write(gathered.toLatin1()) && output.commit() ? 0 : -1;
}

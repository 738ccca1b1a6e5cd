// Best-fit gaps: the gap and node of every best-fit point from the measurements, the gaps of the
// additional points, and the best-fit gap file "*.bfg" with its two readers.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/beside_file.h"
#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/quad_coords.h"
#include "initgap/best_fit_text.h"
#include "scene/net_scene.h"

#include <QFileInfo>

#include <algorithm>

namespace
{

// Both readers know this line by its "nodeID" token and take no point from it. It has seven
// tokens, so readBestFitGapValues would count it as a point row without that check.
const char kGapHeader[] = " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n";

// Six significant digits are kept, so a value read back can differ slightly from the one in
// memory: 1234.5678 is written as 1234.57.
QString number(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

// A point row of a gap file: node (0 when not an integer), x, y, z and the gap, which must parse,
// and the name from the seventh token on, each token after one blank.
bool gapRow(const QString& line, zlStgPoint& p)
{
    const QStringList t = zlBestFitTokens(line);
    // Six tokens are the least a row can have; the name may be missing. Token 0, the row's own
    // number, is not checked, because points are numbered by their order in the file.
    if (t.size() < 6)
        return false;
    p.node = zlBestFitIntOrZero(t.at(1));
    if (!zlBestFitFloat(t.at(2), p.x) || !zlBestFitFloat(t.at(3), p.y) || !zlBestFitFloat(t.at(4), p.z) ||
        !zlBestFitFloat(t.at(5), p.value))
        return false;
    p.name = zlBestFitJoinedName(t, 6);
    return true;
}

} // namespace

// Sets node and value of each best-fit point in place, then writes the gap file beside the
// measurements. The points are changed before the write is tried, so a false from the write leaves
// the new gaps in the scene.
bool zlNetScene::writeBestFitGap(const zlFileTarget& measurements)
{
    const int n = numStencilNodes;
    // Measurements come in two runs of n: record j and record j + n belong to the same point. With
    // n = 3, six records are needed, and point 1 uses records 1 and 4. The product is formed in 64
    // bits so that a large n cannot overflow.
    if (bestFitMeasurements.size() < 2 * static_cast<qint64>(std::max(n, 0)))
        return false;

    // The net with the most nodes; the earlier one on equal counts.
    const zlCalcNet* net = netSet ? netSet->baseNet.get() : nullptr;
    if (netSet) {
        for (const auto& further : netSet->nets)
            if (further && (!net || further->nodeCount() > net->nodeCount()))
                net = further.get();
    }
    // Without a net the candidate list is empty, and each point then gets node -1.
    const QVector<zlNetNode> candidates = net ? net->computationNodes() : QVector<zlNetNode>();
    const bool hasPivot = !slotParts.isEmpty();
    const int pivot = hasPivot ? slotParts.at(0) : -1;

    for (int j = 0; j < bestFitPoints.size(); ++j) {
        zlStgPoint& p = bestFitPoints[j];
        const zlV3d position = p.position();
        int best = -1;
        float bestDistance = 3.4e38f;
        for (int i = 0; i < candidates.size(); ++i) {
            const float d = (candidates.at(i).position - position).length();
            // Nodes of two parts can share one position. A node of the pivot part (slotParts[0])
            // within 1e-5 of the point therefore wins at once, even when a node of another part at
            // distance 0 was met earlier. If there is none, the nearest node of whatever part is
            // kept.
            if (d < 1e-5f && hasPivot && candidates.at(i).partIndex == pivot) {
                best = i;
                break;
            }
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        p.node = best >= 0 ? candidates.at(best).id : -1;
        // The first n points have measurements of their own; later ones are interpolated. The
        // ascending order matters, since addNodeGap reads the values this loop has already given
        // to the first n points.
        if (j < n) {
            const zlBestFitPoint& a = bestFitMeasurements.at(j);
            const zlBestFitPoint& b = bestFitMeasurements.at(j + n);
            zlV3d normal(a.nx, a.ny, a.nz);
            // With a unit normal the dot product is a signed length along it. For a = (0, 0, 5), b
            // = (0, 0, 3) and normal (0, 0, 2), the normal becomes (0, 0, 1) and the gap is 2;
            // exchanging a and b would give -2.
            normal.normalize();
            p.value = (zlV3d(a.x, a.y, a.z) - zlV3d(b.x, b.y, b.z)).dot(normal);
        } else {
            p.value = addNodeGap(j);
        }
    }

    return writeBestFitGapFile(bestFitGapTarget(measurements));
}

zlFileTarget zlNetScene::bestFitGapTarget(const zlFileTarget& measurements) const
{
    QString gapName = measurements.path();
    gapName.replace(QLatin1String(".bfm"), QLatin1String(".bfg"));
    // A name without ".bfm" passes the replacement unchanged and could still be the measurement
    // file, which the gap file would then overwrite. The extra suffix keeps them apart: "data.txt"
    // becomes "data.txt.bfg".
    if (zlSameFile(gapName, bestFitMeasurementFile))
        gapName += QLatin1String(".bfg");
    // Beside the measurements, in the same way: a project's file through its folder, else by name.
    return zlBesideFile(measurements, QFileInfo(gapName).fileName());
}

// Finds the stencil point nearest to point j, takes the first best-fit quadrangle that has it as a
// corner, and interpolates the corner gaps at j's position. Whether that quadrangle encloses the
// point is not tested. Each way out without a result returns the fallback.
float zlNetScene::addNodeGap(int j) const
{
    const float fallback = 0.0666f;
    if (j < 0 || j >= bestFitPoints.size())
        return fallback;
    const zlV3d p = bestFitPoints.at(j).position();
    const int n = std::min(numStencilNodes, bestFitPoints.size());
    int nearest = -1;
    float best = 3.4e38f;
    for (int k = 0; k < n; ++k) {
        const float d = (bestFitPoints.at(k).position() - p).length();
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    if (nearest < 0)
        return fallback;
    // Only the leading numQuadrangles entries are searched; the additional quadrangles stand
    // behind them in the same list. The smaller of count and list size keeps the index within the
    // list.
    const size_t quads = std::min(static_cast<size_t>(std::max(numQuadrangles, 0)), gapQuadrangles.size());
    for (size_t q = 0; q < quads; ++q) {
        const std::array<int32_t, 4>& c = gapQuadrangles[q];
        // Quadrangles hold 1-based point numbers while nearest is an index from 0, so index 4 is
        // looked up as corner 5.
        if (std::find(c.begin(), c.end(), nearest + 1) == c.end())
            continue;
        zlStgPoint corner[4];
        for (int k = 0; k < 4; ++k) {
            const int number = c[static_cast<size_t>(k)];
            // A corner outside the point list ends the search with the fallback; no further
            // quadrangle is tried.
            if (number < 1 || number > bestFitPoints.size())
                return fallback;
            corner[k] = bestFitPoints.at(number - 1);
        }
        float value = 0.0f;
        if (!zlBilinearInterpolate(p, corner[0].position(), corner[1].position(), corner[2].position(),
                                   corner[3].position(), corner[0].value, corner[1].value, corner[2].value,
                                   corner[3].value, value))
            return fallback;
        return value;
    }
    return fallback;
}

bool zlNetScene::writeBestFitGapFile(const zlFileTarget& file) const
{
    const int n = numStencilNodes;
    if (n <= 0)
        return false;
    const int m = std::max(numAddNodes, 0);
    const size_t quads = static_cast<size_t>(std::max(numQuadrangles, 0));
    const size_t addQuads = static_cast<size_t>(std::max(numAddQuadrangles, 0));
    // These size checks come before any text is built, because row() and quadRow() index the lists
    // without checks of their own.
    if (bestFitPoints.size() < static_cast<qint64>(n) + m || gapQuadrangles.size() < quads + addQuads)
        return false;

    // A missing part is written as -1, so the line keeps the four tokens both readers ask for, as
    // in "partsIndex = 3 -1".
    auto part = [this](int i) { return QString::number(i < slotParts.size() ? slotParts.at(i) : -1); };
    auto row = [this](int k) {
        const zlStgPoint& p = bestFitPoints.at(k - 1);
        return QStringLiteral("  ") + QString::number(k) + QStringLiteral("  ") + QString::number(p.node) +
               QStringLiteral("  ") + number(p.x) + QStringLiteral("  ") + number(p.y) +
               QStringLiteral("  ") + number(p.z) + QStringLiteral("  ") + number(p.value) +
               QStringLiteral("  ") + p.name + QStringLiteral("\r\n");
    };
    auto quadRow = [this](size_t q) {
        QString text;
        for (int32_t c : gapQuadrangles[q])
            text += QStringLiteral("  ") + QString::number(c);
        return text + QStringLiteral("\r\n");
    };

    QString text = QStringLiteral(" numBestFitNodes = ") + QString::number(n) + QStringLiteral("\r\n") +
                   QStringLiteral(" partsIndex = ") + part(0) + QStringLiteral("  ") + part(1) +
                   QStringLiteral("\r\n") + QLatin1String(kGapHeader);
    for (int k = 1; k <= n; ++k)
        text += row(k);
    text += QStringLiteral(" numAddNodes = ") + QString::number(numAddNodes) + QStringLiteral("\r\n") +
            QLatin1String(kGapHeader);
    for (int i = 1; i <= m; ++i)
        text += row(n + i);
    text += QStringLiteral(" QuadranglesBF = ") + QString::number(numQuadrangles) + QStringLiteral("\r\n");
    for (size_t q = 0; q < quads; ++q)
        text += quadRow(q);
    text +=
        QStringLiteral(" QuadranglesAdd = ") + QString::number(numAddQuadrangles) + QStringLiteral("\r\n");
    for (size_t q = quads; q < quads + addQuads; ++q)
        text += quadRow(q);

    return zlWriteWholeFile(file, text.toLatin1());
}

// Returns 0 when the file is read to its end, -1 when it cannot be opened as input, else the
// 1-based number of the line where reading stopped. The old data is cleared before the file is
// opened and rows are stored as they come, so after a failure the scene holds only a partial set.
int zlNetScene::readBestFitGapFile(const zlInputTarget& file)
{
    clearBestFit();
    zlBestFitText text;
    if (!text.read(file))
        return -1;
    QString line;
    int at = 0;

    // Optional lines that are absent leave their line to the next step.
    int mark = text.position();
    if (text.takeKeywordLine(line, at) && line.contains(QLatin1String("numBestFitNodes"))) {
        if (!zlBestFitCountLine(line, "numBestFitNodes", numStencilNodes))
            return at;
    } else {
        text.seek(mark);
    }

    mark = text.position();
    if (text.takeRow(line, at) && line.contains(QLatin1String("partsIndex"))) {
        const QStringList t = zlBestFitTokens(line);
        // Tokens 0 and 1 are the key and the equals sign, so part numbers start at token 2. More
        // than two parts are accepted here.
        if (t.size() < 4)
            return at;
        for (int i = 2; i < t.size(); ++i)
            slotParts.append(zlBestFitIntOrZero(t.at(i)));
    } else {
        text.seek(mark);
    }

    // The rows follow their column header; a line without it is passed over.
    auto rows = [&](int count) {
        for (int k = 0; k < count; ++k) {
            zlStgPoint p;
            if (!text.takeRow(line, at) || !gapRow(line, p))
                return false;
            // Both lists receive the same row, which keeps their order and length equal while the
            // file is read.
            bestFitPoints.append(p);
            bestFitPatternPoints.append(p);
        }
        return true;
    };
    if (text.takeKeywordLine(line, at) && line.contains(QLatin1String("nodeID"))) {
        // A count that is not an integer was stored as 0, so it is refused here, with the number
        // of the header line.
        if (numStencilNodes < 1 || !rows(numStencilNodes))
            return at;
    }

    mark = text.position();
    if (text.takeRow(line, at) && line.contains(QLatin1String("numAddNodes"))) {
        if (!zlBestFitCountLine(line, "numAddNodes", numAddNodes))
            return at;
    } else {
        text.seek(mark);
    }
    if (numAddNodes > 0 && text.takeKeywordLine(line, at) && line.contains(QLatin1String("nodeID"))) {
        if (!rows(numAddNodes))
            return at;
    }
    // Corners are checked against the counts the file declares: 20 stencil and 5 additional nodes
    // allow 1 to 25. Code that uses the corners must still compare them with the size of the point
    // list.
    const qint64 pointCount = static_cast<qint64>(std::max(numStencilNodes, 0)) + std::max(numAddNodes, 0);
    return zlBestFitQuadrangleSections(text, at, pointCount, false, numQuadrangles, numAddQuadrangles,
                                       gapQuadrangles);
}

// Replaces only the gaps, and the part pair if given, of points already loaded; without points it
// returns -2. Rows are matched by order alone, not by number or position. Values are stored while
// reading, so an error leaves the earlier rows changed.
int zlNetScene::readBestFitGapValues(const zlInputTarget& file)
{
    if (bestFitPoints.isEmpty())
        return -2;
    zlBestFitText text;
    if (!text.read(file))
        return -1;
    const QStringList& lines = text.lines();
    int next = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QStringList t = zlBestFitTokens(line);
        if (line.contains(QLatin1String("partsIndex"))) {
            int a = 0;
            int b = 0;
            // Stricter than readBestFitGapFile: exactly two parts, both integers.
            if (t.size() != 4 || !zlBestFitInt(t.at(2), a) || !zlBestFitInt(t.at(3), b))
                return i + 1;
            slotParts = {a, b};
        } else if (!line.contains(QLatin1String("nodeID")) && t.size() >= 6) {
            // Point rows are told apart by having six or more tokens; count lines have three and
            // quadrangle rows four, so both are passed over.
            float value = 0.0f;
            if (!zlBestFitFloat(t.at(5), value) || next >= bestFitPoints.size())
                return i + 1;
            bestFitPoints[next++].value = value;
        }
    }
    // A file of fewer rows than the loaded points (cut, emptied, or of another pattern) ends early:
    // its values would leave the other points as they were.
    if (next < bestFitPoints.size())
        return lines.size() + 1;
    return 0;
}

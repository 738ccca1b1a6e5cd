// The gap stencil text file "*.stg": the reader that fills the scene's point sets and stencil
// points, the gap at a position in the stencil quadrangles, and the writer of one file per set.
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/point_location.h"
#include "foundation/quad_coords.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "initgap/best_fit_text.h"
#include "scene/net_scene.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <memory>

namespace
{

QStringList splitLines(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

QStringList tokens(const QString& line)
{
    return line.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
}

bool hasKey(const QString& line, const char* key)
{
    return line.contains(QLatin1String(key), Qt::CaseInsensitive);
}

bool isBlank(const QString& line)
{
    for (QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    return true;
}

// Stops the progress display of a slot on every way out once it was started.
struct ProgressScope {
    bool started = false;
    void start()
    {
        zlCurrentHost()->progress(zlPROGRESS_START, 0);
        started = true;
    }
    void stop()
    {
        if (started)
            zlCurrentHost()->progress(zlPROGRESS_STOP, 0);
        started = false;
    }
    ~ProgressScope() { stop(); }
};

// Gap at p in the quadrangles (1-based point numbers): the first holding p, else the one whose
// corner centroid is nearest; -5000 when none gives a value.
float gapInQuadrangles(const zlV3d& p, const std::vector<std::array<int32_t, 4>>& quads,
                       const std::function<zlStgPoint(int)>& pointOf)
{
    auto fit = [&](const std::array<int32_t, 4>& q, float& value) {
        zlStgPoint c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = pointOf(q[static_cast<size_t>(k)]);
        return zlBilinearInterpolate(p, c[0].position(), c[1].position(), c[2].position(), c[3].position(),
                                     c[0].value, c[1].value, c[2].value, c[3].value, value);
    };
    for (const auto& q : quads) {
        const zlV3d c0 = pointOf(q[0]).position(), c1 = pointOf(q[1]).position();
        const zlV3d c2 = pointOf(q[2]).position(), c3 = pointOf(q[3]).position();
        float value = 0.0f;
        if (zlPointInQuad(p, c0, c1, c2, c3, 1e-4f) && fit(q, value))
            return value;
    }
    int nearest = -1;
    float best = 3.4e38f;
    for (size_t i = 0; i < quads.size(); ++i) {
        zlV3d centre;
        for (int k = 0; k < 4; ++k)
            centre += pointOf(quads[i][static_cast<size_t>(k)]).position();
        centre = centre * 0.25f;
        const float d = (centre - p).length();
        if (d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    float value = 0.0f;
    // A quadrangle whose fit is degenerate gives no value: the gap stays undefined.
    if (nearest >= 0 && fit(quads[static_cast<size_t>(nearest)], value))
        return value;
    return -5000.0f;
}

} // namespace

float zlNetScene::stencilGapAt(const zlV3d& p) const
{
    return gapInQuadrangles(p, gapQuadrangles, [this](int n) {
        return n >= 1 && n <= bestFitPoints.size() ? bestFitPoints.at(n - 1) : zlStgPoint();
    });
}

namespace
{

// One slot of a stencil file, read whole: its set (points, masters, slaves, quadrangles) and the
// corners of its quadrangles for the scene's list of the slot read last.
struct StencilSlot {
    // Empty for a slot without its part line, which reads into the set of the slot before it.
    QVector<int> slotParts;
    std::unique_ptr<zlStgPointSet> set;
    int nodeCount = 0;
    std::vector<std::array<int32_t, 4>> quadrangles;
};

// A stencil file read whole before anything of the scene changes.
struct StencilFile {
    int method = -1;
    int slotCount = -1;
    int pointCount = -1;
    QVector<zlStencilPoint> points;
    std::vector<StencilSlot> slotBlocks;
};

// The reader of a stencil file's lines; every format error gives the 1-based number of its line.
class StencilReader
{
  public:
    StencilReader(const zlNetScene& scene, const QStringList& lines) : m_scene(scene), m_lines(lines) {}

    // 0, the number of the offending line, or -2 for a slot without master point.
    int read(StencilFile& out);
    // What is wrong with the offending line, in words; empty after a read without a fault.
    const QString& fault() const { return m_fault; }

  private:
    // The number of the line i (from 0) refused for what the words say.
    int refuse(int i, const QString& words)
    {
        m_fault = words;
        return i + 1;
    }
    QString line(int i) const { return i >= 0 && i < m_lines.size() ? m_lines.at(i) : QString(); }
    int linesLeft(int i) const { return m_lines.size() - 1 - i; }
    int readHead(StencilFile& out);
    int readSlot(StencilSlot& slot, int& partA, int& partB);

    const zlNetScene& m_scene;
    const QStringList& m_lines;
    // The line read last (L of the format, from 0).
    int m_at = 0;
    QString m_fault;
};

int StencilReader::readHead(StencilFile& out)
{
    int& L = m_at;
    L = isBlank(line(0)) ? 1 : 0;
    if (hasKey(line(L), "method")) {
        const QStringList t = tokens(line(L));
        if (t.size() < 3 || !zlBestFitInt(t.at(2), out.method))
            return refuse(L, QStringLiteral("its method is no whole number"));
    }
    ++L;
    if (hasKey(line(L), "numSlots")) {
        const QStringList t = tokens(line(L));
        if (t.size() < 3 || !zlBestFitInt(t.at(2), out.slotCount))
            return refuse(L, QStringLiteral("its numSlots is no whole number"));
    }
    ++L;
    if (!hasKey(line(L), "numPoints"))
        return 0;
    const QStringList t = tokens(line(L));
    if (t.size() < 3 || !zlBestFitInt(t.at(2), out.pointCount))
        return refuse(L, QStringLiteral("its numPoints is no whole number"));
    if (out.pointCount > linesLeft(L))
        return refuse(
            L,
            QStringLiteral("it counts %1 points, and %2 lines follow").arg(out.pointCount).arg(linesLeft(L)));
    const int parts = m_scene.project.partCount;
    for (int i = 0; i < out.pointCount; ++i) {
        ++L;
        const QString text = line(L);
        const QStringList pt = tokens(text);
        if (!hasKey(text, "point") || pt.size() < 7)
            return refuse(L, QStringLiteral("point %1 of %2 is no line \"point pivotPart slotPart x y z\"")
                                 .arg(i + 1)
                                 .arg(out.pointCount));
        zlStencilPoint sp;
        if (!zlBestFitInt(pt.at(2), sp.pivotPart) || !zlBestFitInt(pt.at(3), sp.slotPart) ||
            sp.pivotPart < 0 || sp.pivotPart >= parts || sp.slotPart < 0 || sp.slotPart >= parts ||
            sp.pivotPart == sp.slotPart)
            return refuse(L, QStringLiteral("its pivot part and slot part are not two parts of the "
                                            "project's %1")
                                 .arg(parts));
        if (!zlBestFitFloat(pt.at(4), sp.x) || !zlBestFitFloat(pt.at(5), sp.y) ||
            !zlBestFitFloat(pt.at(6), sp.z))
            return refuse(L, QStringLiteral("its x, y or z is no number"));
        sp.node = m_scene.nearestNodeOnPart(zlV3d(sp.x, sp.y, sp.z), sp.pivotPart);
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        // A normal that is written must read; a point without one takes its node's.
        if (pt.size() >= 10 &&
            !(zlBestFitFloat(pt.at(7), nx) && zlBestFitFloat(pt.at(8), ny) && zlBestFitFloat(pt.at(9), nz)))
            return refuse(L, QStringLiteral("its normal Nx, Ny or Nz is no number"));
        if (pt.size() >= 10) {
            sp.nx = nx;
            sp.ny = ny;
            sp.nz = nz;
        } else if (sp.node >= 0) {
            const zlV3d n = m_scene.nodes.at(sp.node).normal;
            sp.nx = n.x;
            sp.ny = n.y;
            sp.nz = n.z;
        }
        sp.gap = 0.0f;
        out.points.append(sp);
    }
    return 0;
}

int StencilReader::readSlot(StencilSlot& slot, int& partA, int& partB)
{
    int& L = m_at;
    const int lineCount = m_lines.size();
    ++L;
    if (hasKey(line(L), "slotParts")) {
        const QStringList t = tokens(line(L));
        ++L;
        if (t.size() < 4)
            return refuse(L, QStringLiteral("the slotParts line before it names no two parts"));
        for (int k = 2; k < t.size(); ++k) {
            int part = 0;
            if (!zlBestFitInt(t.at(k), part))
                return refuse(L, QStringLiteral("a part of the slotParts line before it is no whole number"));
            slot.slotParts.append(part);
        }
        partA = slot.slotParts.at(0);
        partB = slot.slotParts.at(1);
    }
    // A slot without its part pair has no set to receive its points.
    if (partA < 0 && slot.slotParts.isEmpty())
        return refuse(L, QStringLiteral("the slot names no part pair (slotParts) before it"));
    if (isBlank(line(L)) && L < lineCount)
        ++L;
    const QString nodesLine = line(L);
    const QStringList nt = tokens(nodesLine);
    int k = 0;
    if (!hasKey(nodesLine, "numStencilNodes") || nt.size() < 4 || !zlBestFitInt(nt.at(2), k) || k < 0)
        return refuse(L, QStringLiteral("it is no line \"numStencilNodes = <count> : ...\" of a count "
                                        "of 0 or more"));
    const bool withNodes = hasKey(nodesLine, "nodeID");
    if (k > linesLeft(L))
        return refuse(
            L, QStringLiteral("it counts %1 stencil nodes, and %2 lines follow").arg(k).arg(linesLeft(L)));
    if (withNodes && k < 1)
        return refuse(L, QStringLiteral("it counts no stencil node"));
    slot.nodeCount = k;
    slot.set = std::make_unique<zlStgPointSet>();
    zlStgPointSet& set = *slot.set;
    set.partA = partA;
    set.partB = partB;
    set.allocatePoints(k);
    ProgressScope progress;
    progress.start();
    if (withNodes) {
        for (int i = 0; i < k; ++i) {
            ++L;
            const QStringList t = tokens(line(L));
            if (t.size() < 6)
                return refuse(
                    L, QStringLiteral("stencil node %1 of %2 holds %3 of its fields n, nodeID, x, y, z "
                                      "and GAP")
                           .arg(i + 1)
                           .arg(k)
                           .arg(t.size()));
            int n = 0;
            int id = 0;
            zlStgPoint p;
            if (!zlBestFitInt(t.at(0), n) || !zlBestFitInt(t.at(1), id) || !zlBestFitFloat(t.at(2), p.x) ||
                !zlBestFitFloat(t.at(3), p.y) || !zlBestFitFloat(t.at(4), p.z) ||
                !zlBestFitFloat(t.at(5), p.value))
                return refuse(
                    L, QStringLiteral("a field of stencil node %1 of %2 is no number").arg(i + 1).arg(k));
            if (n < 1 || n > k)
                return refuse(L, QStringLiteral("its n %1 is not within 1 to %2").arg(n).arg(k));
            p.node = m_scene.nearestNodeOnPart(p.position(), set.partA);
            p.name = QStringList(t.mid(6)).join(QLatin1Char(' ')).simplified();
            if (id < 0)
                set.appendSlave(n);
            else
                set.appendMaster(n);
            set.setPoint(n - 1, p);
            zlCurrentHost()->progress(zlPROGRESS_SET, (i + 1) * 256 / k);
        }
    }
    if (set.masters.isEmpty())
        return -2;

    ++L;
    if (isBlank(line(L)) && L < lineCount)
        ++L;
    const QString quadLine = line(L);
    const QStringList qt = tokens(quadLine);
    int q = 0;
    if (!hasKey(quadLine, "NumQuadrangles") || qt.size() != 3 || !zlBestFitInt(qt.at(2), q) || q < 1)
        return refuse(L,
                      QStringLiteral("it is no line \"NumQuadrangles = <count>\" of a count of 1 or more"));
    if (q > linesLeft(L))
        return refuse(
            L, QStringLiteral("it counts %1 quadrangles, and %2 lines follow").arg(q).arg(linesLeft(L)));
    for (int j = 0; j < q; ++j) {
        ++L;
        const QStringList t = tokens(line(L));
        if (t.size() != 4)
            return refuse(L, QStringLiteral("quadrangle %1 of %2 holds %3 corners, not 4")
                                 .arg(j + 1)
                                 .arg(q)
                                 .arg(t.size()));
        zlStgQuadrangle quad;
        for (int c = 0; c < 4; ++c) {
            int corner = 0;
            if (!zlBestFitInt(t.at(c), corner) || corner < 1 || corner > k)
                return refuse(L, QStringLiteral("its corner %1 is no stencil node number from 1 to %2")
                                     .arg(zlQuotedName(t.at(c)), QString::number(k)));
            quad.corners[static_cast<size_t>(c)] = corner;
        }
        for (int corner : quad.corners)
            if (set.isMaster(corner))
                quad.masters.append(corner);
        quad.number = j;
        slot.quadrangles.push_back(quad.corners);
        set.appendQuadrangle(quad);
    }
    return 0;
}

int StencilReader::read(StencilFile& out)
{
    const int head = readHead(out);
    if (head != 0)
        return head;
    int partA = -1;
    int partB = -1;
    for (int s = 0; s < out.slotCount; ++s) {
        out.slotBlocks.emplace_back();
        const int status = readSlot(out.slotBlocks.back(), partA, partB);
        if (status != 0)
            return status;
    }
    return 0;
}

} // namespace

int zlNetScene::readGapStencil(const zlInputTarget& file)
{
    QByteArray bytes;
    // A file refused is registered with its fault in words (the line's number is the one returned).
    if (!zlReadTextInputOrRefuse(file, file.path(), bytes))
        return -1;
    zlProgramLog().writeLine(QStringLiteral("Reading gap stencil from ") + zlQuotedName(file.path()) +
                             QStringLiteral("\r\n"));
    const QStringList lines = splitLines(bytes);
    // The whole file is read before the scene changes: a file refused part-way leaves the stencil
    // points and the point sets as they were.
    StencilFile read;
    StencilReader reader(*this, lines);
    const int status = reader.read(read);
    if (status > 0) {
        zlSetErrorFileName(file.path());
        zlSetErrorReason(reader.fault());
    }
    if (status != 0)
        return status;
    // A file that gives neither a stencil point nor a slot is no stencil: nothing of it is read.
    if (read.slotCount <= 0 && read.points.isEmpty())
        return -3;
    stencilPoints = read.points;

    int current = -1;
    for (StencilSlot& slot : read.slotBlocks) {
        clearBestFit();
        if (!slot.slotParts.isEmpty()) {
            slotParts = slot.slotParts;
            current = stgPointSetIndex(slot.set->partA, slot.set->partB);
            if (current < 0) {
                appendStencilRecord(std::move(slot.set));
                appendStencilFlag();
                current = static_cast<int>(stgPointSets.size()) - 1;
            } else if (!zlCurrentHost()->question(QStringLiteral("Read init gap stencil"),
                                                  QStringLiteral("Do you want to rewrite existing stencil?"),
                                                  true)) {
                zlCurrentHost()->repaint();
                return 0;
            }
        }
        // A rewritten set, and the set of a slot without its part line, take the slot's points,
        // masters, slaves and quadrangles.
        if (slot.set)
            stgPointSets[static_cast<size_t>(current)] = std::move(slot.set);
        zlStgPointSet* set = stgPointSets[static_cast<size_t>(current)].get();
        numStencilNodes = slot.nodeCount;
        numQuadrangles = static_cast<int32_t>(slot.quadrangles.size());
        gapQuadrangles = slot.quadrangles;

        const int degenerate = set->findDegenerateQuadrangle();
        if (degenerate >= 0) {
            const QString text = QStringLiteral("Coordinates of points are identical in quadrangle ") +
                                 QString::number(degenerate + 1) + QStringLiteral(". ") +
                                 QStringLiteral("Interpolation will be incorrect. Fix stg file.") +
                                 QStringLiteral("\r\n");
            zlProgramLog().writeLine(text);
            zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Read init gap stencil"), text);
        }
        updateStgInterpolation(*set);

        // The slot's own points carry the values the stencil quadrangles interpolate.
        if (slotParts.size() >= 2) {
            for (zlStencilPoint& sp : stencilPoints) {
                if (sp.slotPart != slotParts.at(1))
                    continue;
                sp.gap = gapInQuadrangles(zlV3d(sp.x, sp.y, sp.z), gapQuadrangles,
                                          [set](int n) { return set->point(n - 1); });
            }
        }
        if (read.method > 0)
            resetGapByThreePoints(read.method, read.pointCount);
    }
    return 0;
}

int zlNetScene::writeGapStencilFiles(const zlChosenPath& fileName) const
{
    QString base = fileName.path();
    if (base.endsWith(QLatin1String(".stg")))
        base.chop(4);
    int written = 0;
    for (const auto& setPtr : stgPointSets) {
        const zlStgPointSet& set = *setPtr;
        const QString name = base + QStringLiteral("_%1_%2.stg").arg(set.partA).arg(set.partB);
        QString text;
        const QString eol = QStringLiteral("\r\n");
        text += QStringLiteral("method = 1") + eol;
        text += QStringLiteral("numSlots = 1") + eol;
        text += QStringLiteral("numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz") + eol;
        text += QStringLiteral("slotParts1 = %1 %2").arg(set.partA).arg(set.partB) + eol;
        text +=
            QStringLiteral("numStencilNodes = %1 : n nodeID x y z GAP point_name").arg(set.numPoints) + eol;
        for (int i = 0; i < set.numPoints; ++i) {
            const zlStgPoint p = set.point(i);
            int id = (p.node >= 0 && p.node < nodes.size()) ? nodes.at(p.node).id : 1;
            if (!set.isMaster(i + 1))
                id = -id;
            text += QString::asprintf(" %d  %d  %e %e %e  %g  \t ", i + 1, id, static_cast<double>(p.x),
                                      static_cast<double>(p.y), static_cast<double>(p.z),
                                      static_cast<double>(p.value)) +
                    p.name + eol;
        }
        text += eol;
        text += QStringLiteral("NumQuadrangles = %1").arg(set.quadrangles.size()) + eol;
        for (const zlStgQuadrangle& q : set.quadrangles)
            text += QStringLiteral("%1  %2  %3  %4  ")
                        .arg(q.corners[0])
                        .arg(q.corners[1])
                        .arg(q.corners[2])
                        .arg(q.corners[3]) +
                    eol;
        // The files are named from the one the user chose, beside it, and written by their names.
        if (!zlWriteWholeFile(fileName.beside(name), text.toLatin1()))
            break;
        ++written;
    }
    return written;
}

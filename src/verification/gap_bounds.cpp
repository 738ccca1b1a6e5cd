// The gap class bounds and the selection of contact points that every statistics run over gap
// samples starts from: "boundsVerifyGap.txt" (class bounds, selection quadrangle) and
// "trialPointsVerifyGap.txt" (trial points, complex nodes taken out) in the project's
// "gaps_TEST" folder, with a trace of the trial-point matching in "nearestCnodeTry.txt".
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/point_location.h"
#include "foundation/reading/text_lines.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

const char* const kEol = "\r\n";

// The trace of the trial-point matching, written as it is made: its text goes out in blocks of
// about a megabyte, so that memory holds no more than one trial point's lines. One call writes
// at most kLimit bytes: at the last whole line that fits, the trace ends with a note, and the log
// says where it was cut.
class TraceFile
{
  public:
    static constexpr int kLimit = 8 << 20;

    TraceFile(const QString& name, int points) : m_name(name), m_points(points) {}
    ~TraceFile() { flush(); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Bytes the trace still takes in this call; 0 once it is cut.
    int room() const { return m_cut ? 0 : kLimit - m_taken; }
    // Text of whole lines, the lines of trial point `point`.
    void append(const QString& text, int point) { append(text.toLatin1(), point); }
    void append(const QByteArray& bytes, int point)
    {
        if (m_cut || bytes.isEmpty())
            return;
        if (bytes.size() <= room()) {
            take(bytes);
            return;
        }
        // The lines that fit, then the note.
        const int end = room() >= 2 ? bytes.lastIndexOf(kEol, room() - 2) : -1;
        if (end >= 0)
            take(bytes.left(end + 2));
        m_cut = true;
        m_buffer += QStringLiteral(" ... the trace of this start is cut here, at Point_%1 of %2: it holds "
                                   "at most %3 MB per start\r\n")
                        .arg(point)
                        .arg(m_points)
                        .arg(kLimit >> 20)
                        .toLatin1();
        zlProgramLog().writeLine(QStringLiteral("The trace ") + zlQuotedName(m_name) +
                                 QStringLiteral(" is cut at %1 MB in this start of a verification: "
                                                "%2 trial points, cut at Point_%3")
                                     .arg(kLimit >> 20)
                                     .arg(m_points)
                                     .arg(point));
        flush();
    }

  private:
    void take(const QByteArray& bytes)
    {
        m_buffer += bytes;
        m_taken += bytes.size();
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    void flush()
    {
        if (m_buffer.isEmpty() || m_failed)
            return;
        // A trace that cannot be written is given up; the failure is noted like any other. It lies
        // in the current folder, which is no project's: it is written by its name.
        m_failed = !zlAppendToFile(zlOwnPath(m_name), m_buffer, nullptr);
        m_buffer.clear();
    }

    QString m_name;
    int m_points = 0;
    QByteArray m_buffer;
    int m_taken = 0;
    bool m_cut = false;
    bool m_failed = false;
};

QString g6(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

// The lines of an 8-bit text file split into fields at "=", blanks, ";", "," and tabs. False
// when the file cannot be opened.
bool readFieldLines(const zlFileTarget& file, QVector<QStringList>& lines, QStringList& texts)
{
    if (!zlReadTextLines(file, texts))
        return false;
    static const QRegularExpression separators(QStringLiteral("[= ;,\t]"));
    for (const QString& line : qAsConst(texts))
        lines.append(line.split(separators, Qt::SkipEmptyParts));
    return true;
}

// A field that reads as a finite float. One the conversion takes for a value that is not finite
// ("nan", "inf", "1e999") is damage: it is no number, and the program log names the file with it.
bool number(const QString& field, float& value, const QString& file)
{
    bool ok = false;
    value = field.toFloat(&ok);
    if (std::isfinite(value))
        return ok;
    zlProgramLog().writeLine(QStringLiteral("%1: %2 is not a finite number; it is not taken")
                                 .arg(zlQuotedName(file), zlQuotedName(field)));
    value = 0.0f;
    return false;
}

bool firstThreeNumbers(const QStringList& fields, zlV3d& p, const QString& file)
{
    return fields.size() >= 3 && number(fields.at(0), p.x, file) && number(fields.at(1), p.y, file) &&
           number(fields.at(2), p.z, file);
}

// A set of complex-node own indices with the insertion order kept. The indexed form answers
// "is it in" from one flag per position of the scene's list; the literal form scans the list.
class OwnIndexSet
{
  public:
    OwnIndexSet(int size, zlSearchForm form) : m_literal(form == zlSEARCH_LITERAL)
    {
        if (!m_literal)
            m_flags.assign(static_cast<size_t>(size), 0);
    }
    bool contains(int i) const
    {
        if (m_literal || i < 0 || static_cast<size_t>(i) >= m_flags.size())
            return list.contains(i);
        return m_flags[static_cast<size_t>(i)] != 0;
    }
    // Appends when new; true when it was.
    bool add(int i)
    {
        if (contains(i))
            return false;
        list.append(i);
        if (!m_literal && i >= 0 && static_cast<size_t>(i) < m_flags.size())
            m_flags[static_cast<size_t>(i)] = 1;
        return true;
    }
    void remove(int i)
    {
        if (!contains(i))
            return;
        list.removeOne(i);
        if (!m_literal && i >= 0 && static_cast<size_t>(i) < m_flags.size())
            m_flags[static_cast<size_t>(i)] = 0;
    }
    void clear()
    {
        for (int i : qAsConst(list))
            if (!m_literal && i >= 0 && static_cast<size_t>(i) < m_flags.size())
                m_flags[static_cast<size_t>(i)] = 0;
        list.clear();
    }

    QVector<int> list;

  private:
    bool m_literal;
    std::vector<char> m_flags;
};

bool isQuadKeyword(const QString& line)
{
    return line.contains(QLatin1String("gapQuadCorners"), Qt::CaseInsensitive);
}

// Class bounds before the corner block, then up to four corners.
void readBoundsFile(const QString& path, zlNetScene& scene)
{
    QVector<QStringList> lines;
    QStringList texts;
    if (!readFieldLines(scene.ownFileTarget(path), lines, texts))
        return;
    scene.gapQuadCorners.clear();
    QVector<float> bounds;
    bool inBlock = false;
    int corners = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList& fields = lines.at(i);
        if (isQuadKeyword(texts.at(i))) {
            inBlock = true;
            corners = 0;
            continue;
        }
        if (!inBlock) {
            for (const QString& field : fields) {
                float v = 0.0f;
                if (number(field, v, path))
                    bounds.append(v);
            }
            continue;
        }
        if (fields.size() < 3)
            continue;
        zlV3d corner;
        if (!firstThreeNumbers(fields, corner, path))
            break;
        scene.gapQuadCorners.append(corner);
        if (++corners == 4)
            break;
    }
    if (bounds.size() >= 2)
        scene.gapClassBounds = bounds;
}

// Trial points into the scene; the numbers of the ID lines (each once) and their trace text.
void readTrialFile(const QString& path, zlNetScene& scene, QVector<int>& skip, QString& skipText)
{
    QVector<QStringList> lines;
    QStringList texts;
    if (!readFieldLines(scene.ownFileTarget(path), lines, texts))
        return;
    QSet<int> skipped;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList& fields = lines.at(i);
        if (texts.at(i).contains(QLatin1String("id"), Qt::CaseInsensitive)) {
            bool ok = false;
            const int c = fields.size() >= 2 ? fields.at(1).toInt(&ok) : 0;
            if (!ok)
                continue;
            skipText +=
                QStringLiteral("\t skip complexNode ID = ") + QString::number(c) + QLatin1String(kEol);
            if (!skipped.contains(c)) {
                skipped.insert(c);
                skip.append(c);
            }
            continue;
        }
        zlMarkerBall ball;
        if (!firstThreeNumbers(fields, ball.centre, path))
            continue;
        float radius = 0.0f;
        if (fields.size() >= 4 && number(fields.at(3), radius, path)) {
            ball.radius = radius;
            ball.kind = -1;
        } else {
            ball.radius = 0.0f;
            ball.kind = 1;
        }
        scene.subAreaMarkerBalls.append(ball);
    }
}

bool anyNodeInQuad(const zlNetScene& scene, const zlComplexNode& record, const QVector<zlV3d>& q)
{
    for (int n : record.nodeIndices)
        if (zlPointInQuad(scene.node(n).position, q.at(0), q.at(1), q.at(2), q.at(3), 1e-4f))
            return true;
    return false;
}

} // namespace

void zlNetScene::verifyGapBounds(zlSearchForm form)
{
    gapClassBounds = defaultGapClassBounds();
    const QString folder = zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST");
    readBoundsFile(folder + QStringLiteral("/boundsVerifyGap.txt"), *this);
    const bool quadOn = gapQuadCorners.size() == 4;

    subAreaMarkerBalls.clear();
    QVector<int> skip;
    QString skipText;
    readTrialFile(folder + QStringLiteral("/trialPointsVerifyGap.txt"), *this, skip, skipText);
    const bool trialOn = subAreaMarkerBalls.size() >= 2;
    subAreaSelectionOn = quadOn || trialOn;

    const int count = complexNodes.size();
    if (subAreaSelectionOn) {
        OwnIndexSet inside(count, form);
        if (quadOn)
            for (const zlComplexNode& record : complexNodes)
                if (!inside.contains(record.ownIndex) && anyNodeInQuad(*this, record, gapQuadCorners))
                    inside.add(record.ownIndex);

        if (trialOn) {
            OwnIndexSet selection(count, form);
            TraceFile trace(QStringLiteral("nearestCnodeTry.txt"), subAreaMarkerBalls.size());
            OwnIndexSet neighbours(count, form);
            for (int k = 0; k < subAreaMarkerBalls.size(); ++k) {
                const zlMarkerBall& point = subAreaMarkerBalls.at(k);
                float best = 3.4e38f;
                int nearest = -1;
                zlV3d nearestPosition(0.0f, 0.0f, 0.0f);
                neighbours.clear();
                // One line per node within the radius, formatted straight into bytes (the same
                // digits as g6), for there may be millions; none beyond what the trace takes.
                QByteArray neighbourText;
                const int room = trace.room();
                char line[192];
                for (const zlComplexNode& record : complexNodes) {
                    if (inside.contains(record.ownIndex))
                        continue;
                    for (int n : record.nodeIndices) {
                        const zlV3d position = node(n).position;
                        const float d = (position - point.centre).length();
                        if (d < best) {
                            best = d;
                            nearest = record.ownIndex;
                            nearestPosition = position;
                        }
                        if (d < point.radius) {
                            const bool added = neighbours.add(record.ownIndex);
                            if (neighbourText.size() > room)
                                continue;
                            if (added) {
                                std::snprintf(line, sizeof line, "\t ID = %d", record.ownIndex);
                                neighbourText += line;
                            } else {
                                neighbourText += "\t\t";
                            }
                            neighbourText += "\t dist = " + QByteArray::number(double(d), 'g', 6) +
                                             ", pos = [" + QByteArray::number(double(position.x), 'g', 6) +
                                             ", " + QByteArray::number(double(position.y), 'g', 6) + ", " +
                                             QByteArray::number(double(position.z), 'g', 6) + " ]\r\n";
                        }
                    }
                }
                trace.append(QStringLiteral(" Point_") + QString::number(k) + QStringLiteral(" = [") +
                                 g6(point.centre.x) + QStringLiteral(", ") + g6(point.centre.y) +
                                 QStringLiteral(", ") + g6(point.centre.z) + QStringLiteral(" ]  radius = ") +
                                 g6(point.radius) + QStringLiteral("\t ID = ") + QString::number(nearest) +
                                 QStringLiteral(", posNear = [") + g6(nearestPosition.x) +
                                 QStringLiteral(", ") + g6(nearestPosition.y) + QStringLiteral(", ") +
                                 g6(nearestPosition.z) + QStringLiteral(" ]") + QStringLiteral("\t dist = ") +
                                 g6(best) + QLatin1String(kEol) +
                                 QStringLiteral("\t number nearest Nodes = ") +
                                 QString::number(std::max(1, neighbours.list.size())) + QLatin1String(kEol),
                             k);
                trace.append(neighbourText, k);
                trace.append(skipText, k);
                skipText.clear();
                // A point without a candidate (every complex node inside the quadrangle) selects
                // nothing.
                if (nearest != -1)
                    selection.add(nearest);
            }

            for (const zlComplexNode& record : complexNodes) {
                if (!inside.contains(record.ownIndex) || selection.contains(record.ownIndex))
                    continue;
                bool near = false;
                for (int n : record.nodeIndices) {
                    const zlV3d position = node(n).position;
                    for (const zlMarkerBall& point : qAsConst(subAreaMarkerBalls))
                        near =
                            near || (point.kind == -1 && (position - point.centre).length() < point.radius);
                }
                if (near)
                    selection.add(record.ownIndex);
            }
            selectedSubAreas = selection.list;
        } else {
            selectedSubAreas = inside.list;
        }
    }

    // The complex nodes named on ID lines leave the selection whether it is on or not: the first
    // entry of each, in one pass.
    if (!skip.isEmpty()) {
        QSet<int> out(skip.cbegin(), skip.cend());
        QVector<int> kept;
        kept.reserve(selectedSubAreas.size());
        for (int c : qAsConst(selectedSubAreas))
            if (!out.remove(c))
                kept.append(c);
        selectedSubAreas = kept;
    }
}

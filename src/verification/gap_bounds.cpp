// The gap class bounds and the selection of contact points that every statistics run over gap
// samples starts from: "boundsVerifyGap.txt" (class bounds, selection quadrangle) and
// "trialPointsVerifyGap.txt" (trial points, complex nodes taken out) in the project's
// "gaps_TEST" folder, with a trace of the trial-point matching in "nearestCnodeTry.txt".
#include "foundation/file_bytes.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/point_location.h"
#include "foundation/reading/found_files.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"
#include "scene/net_scene.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdio>
#include <memory>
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

// A side file of the verification as lines of fields, split at "=", blanks, ";", "," and tabs,
// with the numbers of the lines (from 1); its fields check what its numbers hold.
struct FieldFile {
    FieldFile(const QString& name, const QByteArray& bytes) : fields(name, bytes) {}
    zlTextFields fields;
    QVector<QStringList> lines;
    QStringList texts;
    QVector<qint64> numbers;
};

// Reads the file into lines: false when it is not there (absent: why stays empty) or is there but
// cannot be read (why says so). Its reader judges its last line (ends).
std::unique_ptr<FieldFile> readFieldLines(const zlInputTarget& file, QString& why)
{
    if (zlFindInput(file) == zlFOUND_MISSING)
        return nullptr;
    QByteArray bytes;
    if (!zlReadTextInput(file, &bytes, &why)) {
        why = zlTextInputFailure(file.path(), why);
        return nullptr;
    }
    auto read = std::make_unique<FieldFile>(file.path(), bytes);
    static const QRegularExpression separators(QStringLiteral("[= ;,\t]"));
    for (const zlTextLine& line : read->fields.lines(true)) {
        const QString text = QString::fromLatin1(bytes.constData() + line.start, line.length);
        read->texts.append(text);
        read->lines.append(text.split(separators, Qt::SkipEmptyParts));
        read->numbers.append(line.number);
    }
    return read;
}

// Refuses a file that gives nothing: an empty one, or one whose lines say what the words say; false.
bool givesNothing(FieldFile& file, const QString& words, QString& why)
{
    file.fields.refuseFile(file.lines.isEmpty() ? QStringLiteral("it is empty") : words);
    why = file.fields.why();
    return false;
}

using Field = zlFieldRead;

// A field where a number is expected: a word (a label) is none and is passed over; a number that
// is none ("3x", "1.5D-3", one cut to "1e", a byte-order mark before it) or is not finite or beyond
// a float ("nan", "inf", "1e999") refuses the file with the line and the field.
Field number(FieldFile& file, int line, int k, const char* field, float& value)
{
    float read = 0.0f;
    const Field f = file.fields.toFloatOrWord(file.lines.at(line).at(k), file.numbers.at(line), field, read);
    if (f == Field::number)
        value = read;
    return f;
}

// Whether the file's last line, when it has no line end, is whole: false, refused (why), where the
// line shows a field missing that its layout asks for (short: a corner or a trial point of fewer
// than three fields, an ID line without its number).
bool endsWhole(FieldFile& file, bool shortLine, QString& why)
{
    if (file.fields.endsWhole(shortLine ? zlLastLine::missing : zlLastLine::complete))
        return true;
    why = file.fields.why();
    return false;
}

// Whether line i starts with a number: a line of a corner or a trial point.
bool startsWithNumber(FieldFile& file, int i)
{
    const QStringList& fields = file.lines.at(i);
    if (fields.isEmpty())
        return false;
    zlTextFields trial{QString(), QByteArray()};
    float value = 0.0f;
    return trial.toFloatOrWord(fields.first(), 0, "", value) != Field::word;
}

// Refuses the word at field k of the line, where a number stands; always refused.
Field wordWhereANumberStands(FieldFile& file, int line, int k, const char* field)
{
    float value = 0.0f;
    (void)file.fields.toFloat(file.lines.at(line).at(k), file.numbers.at(line), field, value);
    return Field::refused;
}

// The first three fields as a point: a line that starts with a word is none (a header, the end of
// the corners); a word after its first number stands where a number does and refuses the file.
Field firstThreeNumbers(FieldFile& file, int line, zlV3d& p)
{
    if (file.lines.at(line).size() < 3)
        return Field::word;
    const char* const names[3] = {"x", "y", "z"};
    float* const xyz[3] = {&p.x, &p.y, &p.z};
    for (int k = 0; k < 3; ++k) {
        const Field f = number(file, line, k, names[k], *xyz[k]);
        if (f == Field::refused || (f == Field::word && k == 0))
            return f;
        if (f == Field::word)
            return wordWhereANumberStands(file, line, k, names[k]);
    }
    return Field::number;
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

// Class bounds before the corner block, then up to four corners. False, with why, when the file
// is there but is refused or gives nothing (no number and no corner); nothing of it is taken then.
bool readBoundsFile(const QString& path, zlNetScene& scene, QString& why)
{
    std::unique_ptr<FieldFile> file = readFieldLines(scene.ownFileTarget(path), why);
    if (!file)
        return why.isEmpty();
    QVector<zlV3d> corners;
    QVector<float> bounds;
    bool inBlock = false;
    int cornerCount = 0;
    // The last line read is short when it is a corner of fewer than three fields.
    bool shortLine = false;
    for (int i = 0; i < file->lines.size() && cornerCount < 4; ++i) {
        const QStringList& fields = file->lines.at(i);
        shortLine =
            inBlock && !isQuadKeyword(file->texts.at(i)) && fields.size() < 3 && startsWithNumber(*file, i);
        if (isQuadKeyword(file->texts.at(i))) {
            inBlock = true;
            cornerCount = 0;
            continue;
        }
        if (!inBlock) {
            // Words before the first bound of a line label it; one after it stands where a bound
            // does.
            bool bounded = false;
            for (int k = 0; k < fields.size(); ++k) {
                float v = 0.0f;
                Field f = number(*file, i, k, "class bound", v);
                if (f == Field::word && bounded)
                    f = wordWhereANumberStands(*file, i, k, "class bound");
                bounded = bounded || f == Field::number;
                if (f == Field::refused) {
                    why = file->fields.why();
                    return false;
                }
                if (f == Field::number)
                    bounds.append(v);
            }
            continue;
        }
        if (fields.size() < 3)
            continue;
        zlV3d corner;
        const Field f = firstThreeNumbers(*file, i, corner);
        if (f == Field::refused) {
            why = file->fields.why();
            return false;
        }
        if (f == Field::word)
            break;
        corners.append(corner);
        ++cornerCount;
    }
    if (!endsWhole(*file, shortLine, why))
        return false;
    if (bounds.isEmpty() && corners.isEmpty())
        return givesNothing(*file, QStringLiteral("it gives no class bound and no corner"), why);
    scene.gapQuadCorners = corners;
    if (bounds.size() >= 2)
        scene.gapClassBounds = bounds;
    return true;
}

// Trial points into the scene; the numbers of the ID lines (each once) and their trace text.
// False, with why, when the file is there but is refused or gives nothing (no point and no ID
// line); nothing of it is taken then.
bool readTrialFile(const QString& path, zlNetScene& scene, QVector<int>& skip, QString& skipText,
                   QString& why)
{
    std::unique_ptr<FieldFile> file = readFieldLines(scene.ownFileTarget(path), why);
    if (!file)
        return why.isEmpty();
    QVector<zlMarkerBall> balls;
    QVector<int> ids;
    // The last line is short when it is an ID line without its number, or a trial point of fewer
    // than three fields.
    bool shortLine = false;
    for (int i = 0; i < file->lines.size(); ++i) {
        const QStringList& fields = file->lines.at(i);
        if (file->texts.at(i).contains(QLatin1String("id"), Qt::CaseInsensitive)) {
            // The number of an ID line: a word there is passed over, a number that is none refuses
            // the file.
            shortLine = fields.size() < 2;
            float word = 0.0f;
            zlTextFields trial{QString(), QByteArray()};
            int c = 0;
            if (fields.size() >= 2 && trial.toFloatOrWord(fields.at(1), 0, "", word) != Field::word) {
                if (!file->fields.toInt(fields.at(1), file->numbers.at(i), "ID", c)) {
                    why = file->fields.why();
                    return false;
                }
                ids.append(c);
            }
            continue;
        }
        shortLine = fields.size() < 3 && startsWithNumber(*file, i);
        zlMarkerBall ball;
        const Field f = firstThreeNumbers(*file, i, ball.centre);
        float radius = 0.0f;
        const Field r =
            f == Field::number && fields.size() >= 4 ? number(*file, i, 3, "radius", radius) : Field::word;
        if (f == Field::refused || r == Field::refused) {
            why = file->fields.why();
            return false;
        }
        if (f == Field::word)
            continue;
        ball.radius = r == Field::number ? radius : 0.0f;
        ball.kind = r == Field::number ? -1 : 1;
        balls.append(ball);
    }
    if (!endsWhole(*file, shortLine, why))
        return false;
    if (balls.isEmpty() && ids.isEmpty())
        return givesNothing(*file, QStringLiteral("it gives no trial point and no ID line"), why);
    scene.subAreaMarkerBalls = balls;
    QSet<int> skipped;
    for (int c : qAsConst(ids)) {
        skipText += QStringLiteral("\t skip complexNode ID = ") + QString::number(c) + QLatin1String(kEol);
        if (!skipped.contains(c)) {
            skipped.insert(c);
            skip.append(c);
        }
    }
    return true;
}

bool anyNodeInQuad(const zlNetScene& scene, const zlComplexNode& record, const QVector<zlV3d>& q)
{
    for (int n : record.nodeIndices)
        if (zlPointInQuad(scene.node(n).position, q.at(0), q.at(1), q.at(2), q.at(3), 1e-4f))
            return true;
    return false;
}

} // namespace

bool zlNetScene::verifyGapBounds(zlSearchForm form)
{
    gapClassBounds = defaultGapClassBounds();
    const QString folder = zlCurrentHost()->projectFolder() + QStringLiteral("/gaps_TEST");
    QStringList refused;
    QString why;
    if (!readBoundsFile(folder + QStringLiteral("/boundsVerifyGap.txt"), *this, why))
        refused << why;
    const bool quadOn = gapQuadCorners.size() == 4;

    subAreaMarkerBalls.clear();
    QVector<int> skip;
    QString skipText;
    why.clear();
    if (!readTrialFile(folder + QStringLiteral("/trialPointsVerifyGap.txt"), *this, skip, skipText, why))
        refused << why;
    // A file the user put there that is refused, or gives nothing, is told, and no run goes on
    // with bounds or points other than the ones he wrote.
    if (!refused.isEmpty()) {
        const QString text = QStringLiteral("The run does not start: these files of the verification are "
                                            "refused:\n") +
                             refused.join(QLatin1Char('\n'));
        zlProgramLog().writeLine(text);
        zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Gap bounds and trial points"), text);
    }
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
    return refused.isEmpty();
}

// The monitor matrix reader: the points of one net's monitor matrix file, binary or text, into
// the scene's set of monitor points.
#include "calc/monitor_points.h"

#include "calc/matrix_files.h"
#include "foundation/binary_stream.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"
#include "foundation/text_scan.h"

#include <QFile>
#include <QHash>

#include <cstring>
#include <limits>
#include <vector>

namespace
{

constexpr int kOk = 0;
constexpr int kCannotOpen = 1;
constexpr int kFormat = 3;

// What a point record of the file gives its point.
struct PointRecord {
    int32_t kind = 0;
    int32_t nodeCount = 0;
    QString name;
    zlV3d position;
    int32_t part = -1;
    QVector<float> coefficients;
};

// The records of a file in file order: they go into the set only once the whole file has read.
using PointRecords = std::vector<PointRecord>;

// The points of the set by name: the first point of each name, as findByName gives it, kept
// in step while the file adds points.
class PointsByName
{
  public:
    explicit PointsByName(zlMonitorPointSet& set) : m_set(set)
    {
        for (int i = 0; i < set.size(); ++i)
            if (!m_first.contains(set.at(i)->name))
                m_first.insert(set.at(i)->name, i);
    }

    // The point of the record's name, a new one of the section's kind when the set has none,
    // filled from the record.
    void apply(PointRecord& record)
    {
        const int32_t kind = record.kind;
        const int32_t nodeCount = record.nodeCount;
        zlMonitorPointBase* point = nullptr;
        const auto found = m_first.constFind(record.name);
        if (found != m_first.constEnd()) {
            point = m_set.at(found.value());
        } else {
            m_set.addNew(kind);
            point = m_set.points.back().get();
            m_first.insert(record.name, m_set.size() - 1);
        }
        point->name = record.name;
        point->nodeCount = nodeCount;
        point->position = record.position;
        point->partIndex = record.part;
        point->coefficients.swap(record.coefficients);
        point->fillComponents();
    }

  private:
    zlMonitorPointSet& m_set;
    QHash<QString, int> m_first;
};

// A string of the binary form: its length, the bytes and a zero byte; the text ends at the first
// zero byte.
bool readString(zlBinaryReader& in, QString& text)
{
    int32_t length = 0;
    return in.getCount("name length", length, 1) && in.getTextBytes("name", length, text);
}

QString upToZero(const QString& text)
{
    const int zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

// The binary form; on a failure the reader's why() says what failed where.
int readBinary(zlBinaryReader& in, PointRecords& records)
{
    int32_t nodeCount = 0;
    int32_t dofs = 0;
    if (!in.getInt("node count", nodeCount) || !in.getInt("degrees of freedom", dofs))
        return kFormat;
    if (nodeCount < 0) {
        in.refuse(QStringLiteral("the node count %1 is below 0").arg(nodeCount));
        return kFormat;
    }
    for (int32_t kind = 0; kind < zlMonitorKindCount; ++kind) {
        QString kindName;
        int32_t count = 0;
        if (!readString(in, kindName))
            return kFormat;
        if (kindName != zlMonitorKindName(kind)) {
            in.refuse(QStringLiteral("the section \"%1\" stands where \"%2\" belongs")
                          .arg(kindName, zlMonitorKindName(kind)));
            return kFormat;
        }
        if (!in.getInt("count", count))
            return kFormat;
        if (count <= 0)
            continue;
        int32_t params = 0;
        if (!in.getInt("params", params))
            return kFormat;
        // A record holds at least a name length, its zero byte, the position, the part and its
        // coefficients; the count and the coefficients must fit the bytes that remain.
        const int64_t left = in.remaining();
        const int64_t coefficientCount = int64_t(std::max(params, 0)) * nodeCount;
        const int64_t recordBytes = 4 + 1 + 12 + 4 + 4 * coefficientCount;
        if (params < 0 || (params > 0 && nodeCount > left / 4 / params) ||
            coefficientCount > std::numeric_limits<int>::max() || count > left / recordBytes) {
            in.refuse(QStringLiteral("%1 points of %2 coefficients cannot follow in the %3 bytes left")
                          .arg(count)
                          .arg(int64_t(params) * nodeCount)
                          .arg(left));
            return kFormat;
        }
        for (int32_t k = 0; k < count; ++k) {
            PointRecord record;
            QString name;
            float xyz[3];
            record.kind = kind;
            record.nodeCount = nodeCount;
            record.coefficients.resize(static_cast<int>(coefficientCount));
            if (!readString(in, name) || !in.getFloats("pos", xyz, 3) || !in.getInt("part", record.part) ||
                !in.getFloats("coefficient", record.coefficients.data(), static_cast<int>(coefficientCount)))
                return kFormat;
            record.name = upToZero(name);
            record.position = zlV3d(xyz[0], xyz[1], xyz[2]);
            records.push_back(std::move(record));
        }
    }
    return kOk;
}

// Token reader of the text form: every token must be there; a text that ends early is a format
// error, never a run of zeros, and every number is checked by the fields of the text.
class TextTokens
{
  public:
    TextTokens(zlTextFields& fields, const QByteArray& text)
        : m_fields(fields), m_pos(text.constData()), m_end(text.constData() + text.size())
    {
    }

    bool keyword(const char* expected)
    {
        char token[32];
        if (!present(expected))
            return false;
        const char* at = m_pos;
        m_pos = zlTextScan::nextToken(m_pos, token, sizeof token);
        if (std::strcmp(token, expected) == 0)
            return true;
        return m_fields.refuseAt(at, QStringLiteral("the key %1 is missing: \"%2\" stands in its place")
                                         .arg(QLatin1String(expected), QLatin1String(token)));
    }
    bool text(QString& out)
    {
        char token[32];
        if (!present("name"))
            return false;
        m_pos = zlTextScan::nextToken(m_pos, token, sizeof token);
        out = QString::fromLatin1(token);
        return true;
    }
    bool integer(const char* field, int& out, int low = INT_MIN)
    {
        if (!present(field))
            return false;
        m_pos = zlTextScan::nextInt(m_pos, m_fields, field, out, low);
        return m_pos != nullptr;
    }
    bool real(const char* field, float& out)
    {
        if (!present(field))
            return false;
        m_pos = zlTextScan::nextFloat(m_pos, m_fields, field, out);
        return m_pos != nullptr;
    }
    int64_t remaining() const { return m_end - m_pos; }

  private:
    // Skips separators; false, refused, when the text has ended before the field.
    bool present(const char* field)
    {
        while (m_pos < m_end && *m_pos != '\0' && zlTextScan::isSeparator(*m_pos))
            ++m_pos;
        if (m_pos < m_end && *m_pos != '\0')
            return true;
        return m_fields.refuseAt(
            m_pos, QStringLiteral("the file ends before its field %1").arg(QLatin1String(field)));
    }

    zlTextFields& m_fields;
    const char* m_pos;
    const char* m_end;
};

// The text form, read whole through the bounded input reader.
int readText(zlTextFields& fields, const QByteArray& data, PointRecords& records)
{
    TextTokens in(fields, data);
    int nodeCount = 0;
    int dofs = 0;
    if (!in.keyword("CalcNetNumNodes") || !in.integer("CalcNetNumNodes", nodeCount, 0) ||
        !in.keyword("numDOF") || !in.integer("numDOF", dofs))
        return kFormat;
    for (int32_t kind = 0; kind < zlMonitorKindCount; ++kind) {
        int count = 0;
        const QByteArray kindName = zlMonitorKindName(kind).toLatin1();
        if (!in.keyword("type") || !in.keyword(kindName.constData()) || !in.keyword("count") ||
            !in.integer("count", count))
            return kFormat;
        if (count <= 0)
            continue;
        int params = 0;
        if (!in.keyword("params") || !in.integer("params", params, 0))
            return kFormat;
        // Every coefficient takes at least one character of the text.
        const int64_t coefficientCount = int64_t(params) * nodeCount;
        if (coefficientCount > in.remaining()) {
            fields.refuseFile(
                QStringLiteral("the %1 coefficients of each point cannot follow in the %2 bytes "
                               "that remain")
                    .arg(coefficientCount)
                    .arg(in.remaining()));
            return kFormat;
        }
        for (int k = 0; k < count; ++k) {
            PointRecord record;
            record.kind = kind;
            record.nodeCount = nodeCount;
            float xyz[3];
            int part = -1;
            if (!in.keyword("name") || !in.text(record.name) || !in.keyword("pos") ||
                !in.real("pos", xyz[0]) || !in.real("pos", xyz[1]) || !in.real("pos", xyz[2]) ||
                !in.keyword("part") || !in.integer("part", part))
                return kFormat;
            record.position = zlV3d(xyz[0], xyz[1], xyz[2]);
            record.part = part;
            record.coefficients.resize(static_cast<int>(coefficientCount));
            for (float& c : record.coefficients)
                if (!in.real("coefficient", c))
                    return kFormat;
            records.push_back(std::move(record));
        }
    }
    // Every field the format counts was read: a last line without its line end is whole (a cut
    // inside the last coefficient cannot be told).
    return fields.endsWhole(zlLastLine::complete) ? kOk : kFormat;
}

} // namespace

int zlMonitorPointSet::readMatrixFile(const std::vector<zlInputTarget>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return kCannotOpen;
    const zlInputTarget& input = list[static_cast<std::size_t>(index)];
    const QString& name = input.path();
    // A file that cannot be read is registered with the reader's reason (a pipe, a folder, too
    // large a file, too long a line), for whoever tells the user.
    auto unread = [&name](const QString& why) {
        zlSetErrorFileName(name);
        zlSetErrorReason(why);
        return kCannotOpen;
    };
    // The whole file is read before any point changes: a file refused part-way leaves the set as
    // it was.
    PointRecords records;
    QString why;
    if (zlIsBinaryMatrixName(name)) {
        QFile file;
        if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, &why))
            return unread(why);
        zlBinaryReader in(file, name);
        const int status = readBinary(in, records);
        if (status != kOk)
            return in.registered(status);
    } else {
        QByteArray text;
        if (!zlReadTextInput(input, &text, &why))
            return unread(why);
        zlTextFields fields(name, text);
        const int status = readText(fields, text, records);
        if (status != kOk)
            return fields.registered(status);
    }
    PointsByName byName(*this);
    for (PointRecord& record : records)
        byName.apply(record);
    return kOk;
}

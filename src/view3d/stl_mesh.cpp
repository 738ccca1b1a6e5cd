// Binary and text STL readers. Each reads the whole file into one buffer and parses it in
// place; counts are checked against the bytes present before anything is allocated.
#include "view3d/stl_mesh.h"

#include "foundation/binary_stream.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "foundation/text_fields.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Reads a whole file; 0, or the reader code of the failure with why.
int32_t readWholeFile(const zlInputTarget& input, QByteArray& bytes, QString& why)
{
    QFile file;
    if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, &why))
        return zlStlCannotOpen;
    const qint64 size = file.size();
    // Eight bytes of padding follow the content and the total must fit an int, so 2147483639 bytes
    // is the largest file taken.
    if (size < 0 || size > 0x7fffffff - 8) {
        why = QStringLiteral("it is larger than %1 bytes").arg(0x7fffffff - 8);
        return zlStlOutOfMemory;
    }
    try {
        bytes = QByteArray(static_cast<int>(size) + 8, Qt::Uninitialized);
    } catch (...) {
        why = QStringLiteral("no memory for its %1 bytes").arg(size);
        return zlStlOutOfMemory;
    }
    std::memset(bytes.data() + size, 0, 8);
    qint64 got = 0;
    // A single read may return fewer bytes than asked for; the loop goes on until all are in or
    // the file ends or fails.
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < size) {
        why = QStringLiteral("it cannot be read whole (%1 of its %2 bytes)").arg(got).arg(size);
        return zlStlShortRead;
    }
    // Takes the padding off again, so that the parsers are given the file's own length.
    bytes.truncate(static_cast<int>(size));
    return zlStlOk;
}

// The words of a binary file refused at the facet that starts at the offset: its fields read
// again by the binary reader, whose first refusal names the byte and the field.
QString facetFault(const char* data, int64_t size, int64_t offset, const QString& name)
{
    QByteArray bytes = QByteArray::fromRawData(data, static_cast<int>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(offset);
    zlBinaryReader in(buffer, name);
    float v[12];
    // The fields are read in file order, so the first bad one stops the chain and its words are
    // kept; the general refusal serves only when the reader accepts them all.
    if (in.getFloats("normal", v, 3) && in.getFloats("corner", v + 3, 9))
        in.refuse(QStringLiteral("the facet cannot be read"));
    return in.why();
}

// The words of a refusal of the whole file: its name first, quoted, when it has one.
QString fileFault(const QString& name, const QString& words)
{
    return name.isEmpty() ? words : zlQuotedName(name) + QStringLiteral(": ") + words;
}

// The vector of three floats at p; false when one is not finite.
bool vectorAt(const char* p, zlV3d& out)
{
    float v[3];
    zlDecodeFloats(p, v, 3);
    out = zlV3d(v[0], v[1], v[2]);
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool startsWith(const char* p, const char* end, const char* text)
{
    const size_t n = std::strlen(text);
    return end - p >= static_cast<ptrdiff_t>(n) && std::memcmp(p, text, n) == 0;
}

const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && *p == ' ')
        ++p;
    return p;
}

// Position after the next line feed, or end.
const char* nextLine(const char* p, const char* end)
{
    // At the end the search covers no bytes and end comes back again, so callers may skip several
    // lines without testing in between.
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    return lf ? static_cast<const char*>(lf) + 1 : end;
}

} // namespace

void zlStlMesh::clear()
{
    facets.clear();
    facets.shrink_to_fit();
    facetCount = 0;
}

int32_t zlStlMesh::readBinary(const zlInputTarget& file)
{
    QByteArray bytes;
    why.clear();
    const int32_t code = readWholeFile(file, bytes, why);
    if (code != zlStlOk)
        return code;
    return parseBinary(bytes.constData(), bytes.size(), file.path());
}

// The start word, the header's length and the facet count are checked before the old facets are
// dropped: a refusal up to there leaves them in place, while a bad value found later empties the
// mesh.
int32_t zlStlMesh::parseBinary(const char* data, int64_t size, const QString& name)
{
    why.clear();
    if (size < 4 || (std::memcmp(data, "STLE", 4) != 0 && std::memcmp(data, "STL ", 4) != 0)) {
        why = fileFault(name, size == 0
                                  ? QStringLiteral("it is empty")
                                  : QStringLiteral("it does not start with \"STLE\" or \"STL \": it is no "
                                                   "binary STL file"));
        return zlStlBadFormat;
    }
    if (size < 84) {
        why = fileFault(name, QStringLiteral("it ends inside its header of 84 bytes, at %1").arg(size));
        return zlStlShortRead;
    }
    std::memcpy(header, data, 80);
    int32_t count = 0;
    zlDecodeInt32s(data + 80, &count, 1);
    const uint32_t n = static_cast<uint32_t>(count);
    // Compares the count with the whole facets there is room for: a file of 184 bytes has 100
    // after the header, enough for 2, so a count of 3 is refused. A negative count taken as
    // unsigned is too large for any file readBinary accepts. Extra bytes after the last facet are
    // let pass.
    if (static_cast<uint64_t>(n) > static_cast<uint64_t>(size - 84) / 50) {
        why = fileFault(name,
                        QStringLiteral("its %1 facets of 50 bytes cannot follow in the %2 bytes after its "
                                       "header: the file is cut short")
                            .arg(n)
                            .arg(size - 84));
        return zlStlShortRead;
    }
    clear();
    try {
        facets.reserve(n);
    } catch (...) {
        why = fileFault(name, QStringLiteral("no memory for its %1 facets").arg(n));
        return zlStlOutOfMemory;
    }
    const char* p = data + 84;
    // A facet takes 50 bytes: the normal at 0, the corners at 12, 24 and 36, the attribute at 48.
    for (uint32_t i = 0; i < n; ++i, p += 50) {
        facets.emplace_back();
        zlStlFacet& f = facets.back();
        // A value that is not finite is damage, not geometry: the model is refused.
        if (!vectorAt(p, f.normal) || !vectorAt(p + 12, f.corners[0]) || !vectorAt(p + 24, f.corners[1]) ||
            !vectorAt(p + 36, f.corners[2])) {
            // f refers into the vector and must not be used after this; p points into the caller's
            // bytes and stays valid for the message.
            clear();
            why = facetFault(data, size, p - data, name);
            return zlStlBadFormat;
        }
        zlDecodeUInt16s(p + 48, &f.attribute, 1);
        f.vertexNormals[0] = f.vertexNormals[1] = f.vertexNormals[2] = f.normal;
    }
    facetCount = static_cast<int32_t>(n);
    return zlStlOk;
}

int32_t zlStlMesh::readText(const zlInputTarget& file)
{
    QByteArray bytes;
    why.clear();
    const int32_t code = readWholeFile(file, bytes, why);
    if (code != zlStlOk)
        return code;
    return parseText(bytes.constData(), bytes.size(), file.path());
}

// Reads three numbers separated by spaces and returns the start of the next line, or null on a
// refusal, when out may already hold the numbers before the bad one. Without fields the same check
// is made, but its words are lost.
const char* zlStlParseVector(const char* p, const char* end, float* out, zlTextFields* fields,
                             const char* field)
{
    zlTextFields check{QString(), QByteArray()};
    for (int k = 0; k < 3; ++k) {
        p = skipBlanks(p, end);
        const char* start = p;
        // A line feed ends a field, so a line with too few numbers gives an empty field instead of
        // taking one from the next line. The third number also stops at a carriage return, which
        // lets CR LF line ends through.
        while (p < end && *p != ' ' && *p != '\n' && !(k == 2 && *p == '\r'))
            ++p;
        // Numbers are taken as every text input takes them: finite and within a float's range.
        const int length = static_cast<int>(p - start);
        if (!(fields ? fields->toFloat(start, length, field, out[k])
                     : check.toFloat(QString::fromLatin1(start, length), 0, "", out[k])))
            return nullptr;
    }
    return nextLine(p, end);
}

// Walks a fixed layout of lines: only the words "facet normal" and "endsolid" are tested, while
// the other lines and the word before each corner are passed over by position.
int32_t zlStlMesh::parseText(const char* data, int64_t size, const QString& name)
{
    why.clear();
    // The text's fields word a refusal with its line.
    zlTextFields fields(name, QByteArray::fromRawData(data, static_cast<int>(size)));
    const char* end = data + size;
    int64_t lineFeeds = 0;
    for (const char* p = data; p < end; ++p)
        lineFeeds += (*p == '\n');
    // A facet takes 7 lines, the solid and endsolid lines are 2 more, and 8 facets are spare. Two
    // facets make 16 line feeds, so the capacity is 14 / 7 + 8 = 10; a file without line feeds
    // still gets 8.
    const int64_t capacity = (lineFeeds - 2) / 7 + 8;
    clear();
    try {
        facets.resize(static_cast<size_t>(capacity));
    } catch (...) {
        facets.clear();
        return zlStlOutOfMemory;
    }
    std::memset(header, 0, sizeof header);

    const char* p = nextLine(data, end); // the solid line
    bool formatError = false;
    int64_t i = 0;
    while (i < capacity) {
        // Tested first, since a bare closing line is shorter than the 14 bytes the next test asks
        // for.
        if (startsWith(p, end, "endsolid"))
            break;
        // The first two characters are not looked at; the words fill offsets 2 to 13, so the
        // numbers are read from 14.
        if (end - p < 14 || std::memcmp(p + 2, "facet normal", 12) != 0) {
            fields.refuseAt(std::min(p, end), p >= end ? QStringLiteral("the file ends before \"endsolid\"")
                                                       : QStringLiteral("\"  facet normal\" or \"endsolid\" "
                                                                        "belongs here"));
            formatError = true;
            break;
        }
        zlStlFacet& f = facets[static_cast<size_t>(i)];
        float v[3];
        p = zlStlParseVector(p + 14, end, v, &fields, "normal");
        if (!p) {
            formatError = true;
            break;
        }
        f.normal = zlV3d(v[0], v[1], v[2]);
        p = nextLine(p, end); // outer loop
        // A refused corner leaves p null, which ends the loop; the facet being filled is then not
        // counted.
        for (int c = 0; c < 3 && p; ++c) {
            p = skipBlanks(p, end);
            while (p < end && *p != ' ' && *p != '\n')
                ++p; // the word "vertex"
            if (p < end && *p == ' ')
                ++p;
            p = zlStlParseVector(p, end, v, &fields, "vertex");
            f.corners[c] = zlV3d(v[0], v[1], v[2]);
        }
        if (!p) {
            formatError = true;
            break;
        }
        p = nextLine(nextLine(p, end), end); // end loop, end facet
        ++i;
    }
    // i counts the complete facets: after a refusal those before the fault stay in the mesh, and
    // the unused rest of the capacity is cut off.
    facetCount = static_cast<int32_t>(i);
    facets.resize(static_cast<size_t>(i));
    if (formatError) {
        why = fields.why();
        return zlStlBadFormat;
    }
    for (zlStlFacet& f : facets)
        f.vertexNormals[0] = f.vertexNormals[1] = f.vertexNormals[2] = f.normal;
    return zlStlOk;
}

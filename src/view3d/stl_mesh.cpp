// Binary and text STL readers. Each reads the whole file into one buffer and parses it in
// place; counts are checked against the bytes present before anything is allocated.
#include "view3d/stl_mesh.h"

#include "foundation/binary_stream.h"
#include "foundation/reading/input_files.h"
#include "foundation/text_fields.h"

#include <QByteArray>
#include <QFile>

#include <cmath>
#include <cstring>

namespace
{

// Reads a whole file; 0, or the reader code of the failure.
int32_t readWholeFile(const zlFileTarget& input, QByteArray& bytes)
{
    QFile file;
    if (!zlOpenInputFile(file, input, QIODevice::ReadOnly, nullptr))
        return zlStlCannotOpen;
    const qint64 size = file.size();
    if (size < 0 || size > 0x7fffffff - 8)
        return zlStlOutOfMemory;
    try {
        bytes = QByteArray(static_cast<int>(size) + 8, Qt::Uninitialized);
    } catch (...) {
        return zlStlOutOfMemory;
    }
    std::memset(bytes.data() + size, 0, 8);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < size)
        return zlStlShortRead;
    bytes.truncate(static_cast<int>(size));
    return zlStlOk;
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

int32_t zlStlMesh::readBinary(const zlFileTarget& file)
{
    QByteArray bytes;
    const int32_t code = readWholeFile(file, bytes);
    if (code != zlStlOk)
        return code;
    return parseBinary(bytes.constData(), bytes.size());
}

int32_t zlStlMesh::parseBinary(const char* data, int64_t size)
{
    if (size < 4 || (std::memcmp(data, "STLE", 4) != 0 && std::memcmp(data, "STL ", 4) != 0))
        return zlStlBadFormat;
    if (size < 84)
        return zlStlShortRead;
    std::memcpy(header, data, 80);
    int32_t count = 0;
    zlDecodeInt32s(data + 80, &count, 1);
    const uint32_t n = static_cast<uint32_t>(count);
    if (static_cast<uint64_t>(n) > static_cast<uint64_t>(size - 84) / 50)
        return zlStlShortRead;
    clear();
    try {
        facets.reserve(n);
    } catch (...) {
        return zlStlOutOfMemory;
    }
    const char* p = data + 84;
    for (uint32_t i = 0; i < n; ++i, p += 50) {
        facets.emplace_back();
        zlStlFacet& f = facets.back();
        // A value that is not finite is damage, not geometry: the model is refused.
        if (!vectorAt(p, f.normal) || !vectorAt(p + 12, f.corners[0]) || !vectorAt(p + 24, f.corners[1]) ||
            !vectorAt(p + 36, f.corners[2])) {
            clear();
            return zlStlBadFormat;
        }
        zlDecodeUInt16s(p + 48, &f.attribute, 1);
        f.vertexNormals[0] = f.vertexNormals[1] = f.vertexNormals[2] = f.normal;
    }
    facetCount = static_cast<int32_t>(n);
    return zlStlOk;
}

int32_t zlStlMesh::readText(const zlFileTarget& file)
{
    QByteArray bytes;
    const int32_t code = readWholeFile(file, bytes);
    if (code != zlStlOk)
        return code;
    return parseText(bytes.constData(), bytes.size());
}

const char* zlStlParseVector(const char* p, const char* end, float* out)
{
    for (int k = 0; k < 3; ++k) {
        p = skipBlanks(p, end);
        const char* start = p;
        while (p < end && *p != ' ' && *p != '\n' && !(k == 2 && *p == '\r'))
            ++p;
        // Numbers are taken as every text input takes them: finite and within a float's range.
        zlTextFields check{QString(), QByteArray()};
        if (!check.toFloat(QString::fromLatin1(start, static_cast<int>(p - start)), 0, "", out[k]))
            return nullptr;
    }
    return nextLine(p, end);
}

int32_t zlStlMesh::parseText(const char* data, int64_t size)
{
    const char* end = data + size;
    int64_t lineFeeds = 0;
    for (const char* p = data; p < end; ++p)
        lineFeeds += (*p == '\n');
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
        if (startsWith(p, end, "endsolid"))
            break;
        if (end - p < 14 || std::memcmp(p + 2, "facet normal", 12) != 0) {
            formatError = true;
            break;
        }
        zlStlFacet& f = facets[static_cast<size_t>(i)];
        float v[3];
        p = zlStlParseVector(p + 14, end, v);
        if (!p) {
            formatError = true;
            break;
        }
        f.normal = zlV3d(v[0], v[1], v[2]);
        p = nextLine(p, end); // outer loop
        for (int c = 0; c < 3 && p; ++c) {
            p = skipBlanks(p, end);
            while (p < end && *p != ' ' && *p != '\n')
                ++p; // the word "vertex"
            if (p < end && *p == ' ')
                ++p;
            p = zlStlParseVector(p, end, v);
            f.corners[c] = zlV3d(v[0], v[1], v[2]);
        }
        if (!p) {
            formatError = true;
            break;
        }
        p = nextLine(nextLine(p, end), end); // end loop, end facet
        ++i;
    }
    facetCount = static_cast<int32_t>(i);
    facets.resize(static_cast<size_t>(i));
    if (formatError)
        return zlStlBadFormat;
    for (zlStlFacet& f : facets)
        f.vertexNormals[0] = f.vertexNormals[1] = f.vertexNormals[2] = f.normal;
    return zlStlOk;
}

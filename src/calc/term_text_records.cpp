// Key=value text records of the fixture terms: one block of lines per term, keys and values
// joined by "=", Latin-1, CR LF; numbers with six significant digits in the C form.
#include "calc/term_text_records.h"

#include "calc/fixture_terms.h"
#include "foundation/text_scan.h"

#include <QIODevice>

#include <cstring>

namespace
{

// Keys and names are read into a buffer of this size: at most 30 characters stay.
const int kTokenBuffer = 31;

QString number(float value)
{
    return QString::number(static_cast<double>(value), 'g', 6);
}

QString vector(const zlV3d& v)
{
    return number(v.x) + QStringLiteral(", ") + number(v.y) + QStringLiteral(", ") + number(v.z);
}

void writeLine(QIODevice* device, const char* key, const QString& value)
{
    const QByteArray line = QByteArray(key) + '=' + value.toLatin1() + "\r\n";
    device->write(line);
}

// The next token must be key; null when it is not.
const char* expectKey(const char* position, const char* key)
{
    if (!position)
        return nullptr;
    char token[kTokenBuffer];
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    return std::strcmp(token, key) == 0 ? position : nullptr;
}

const char* readFloat(const char* position, const char* key, float& value)
{
    position = expectKey(position, key);
    return position ? zlTextScan::nextFloat(position, value) : nullptr;
}

const char* readInt(const char* position, const char* key, int32_t& value)
{
    position = expectKey(position, key);
    if (!position)
        return nullptr;
    int v = 0;
    position = zlTextScan::nextInt(position, v);
    value = v;
    return position;
}

const char* readVector(const char* position, const char* key, zlV3d& value)
{
    position = expectKey(position, key);
    return position ? zlTextScan::nextV3d(position, value) : nullptr;
}

} // namespace

int zlReadTermTypeCode(const char* position)
{
    char token[kTokenBuffer];
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    if (std::strcmp(token, "type") != 0)
        return -1;
    zlTextScan::nextToken(position, token, kTokenBuffer);
    return zlTermTypeCode(QString::fromLatin1(token));
}

// ---- base part ----

void zlThroughConnectionTerm::writeBaseText(QIODevice* device) const
{
    writeLine(device, "type", zlTermTypeName(type));
    writeLine(device, "name", name);
    writeLine(device, "normal", vector(normal));
    writeLine(device, "pivotPosition", vector(pivotPosition));
    writeLine(device, "numParts", QString::number(partIndices.size()));
    for (int i = 0; i < partIndices.size(); ++i) {
        writeLine(device, "partIndex", QString::number(partIndices.at(i)));
        writeLine(device, "posStart", vector(i < startPositions.size() ? startPositions.at(i) : zlV3d()));
        writeLine(device, "posEnd", vector(i < endPositions.size() ? endPositions.at(i) : zlV3d()));
    }
}

const char* zlThroughConnectionTerm::readBaseText(const char* position)
{
    char token[kTokenBuffer];
    // The type line was looked at by whoever chose the class.
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    position = expectKey(position, "name");
    if (!position)
        return nullptr;
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    name = QString::fromLatin1(token);
    position = readVector(position, "normal", normal);
    position = readVector(position, "pivotPosition", pivotPosition);
    int32_t count = 0;
    position = readInt(position, "numParts", count);
    if (!position)
        return nullptr;
    partIndices.clear();
    startPositions.clear();
    endPositions.clear();
    for (int i = 0; i < count; ++i) {
        int32_t part = 0;
        zlV3d start, end;
        position = readInt(position, "partIndex", part);
        if (!position)
            return nullptr;
        partIndices.append(part);
        position = readVector(position, "posStart", start);
        if (!position)
            return nullptr;
        startPositions.append(start);
        position = readVector(position, "posEnd", end);
        if (!position)
            return nullptr;
        endPositions.append(end);
    }
    return position;
}

bool zlThroughConnectionTerm::writeText(QIODevice* device) const
{
    writeBaseText(device);
    return true;
}

bool zlThroughConnectionTerm::readText(const char* position, const char** next)
{
    position = readBaseText(position);
    if (!position)
        return false;
    if (next)
        *next = position;
    return true;
}

// ---- clamp ----

bool zlClampTerm::writeText(QIODevice* device) const
{
    writeBaseText(device);
    for (int i = 0; i < partIndices.size(); ++i)
        writeLine(device, "force", vector(forceAt(i)));
    writeLine(device, "thickness", number(thickness));
    return true;
}

bool zlClampTerm::readText(const char* position, const char** next)
{
    position = readBaseText(position);
    for (int i = 0; position && i < partIndices.size(); ++i) {
        zlV3d force;
        position = readVector(position, "force", force);
        if (position)
            forces.append(force);
    }
    position = readFloat(position, "thickness", thickness);
    if (!position)
        return false;
    if (next)
        *next = position;
    return true;
}

// ---- rivet, fastener, black-fix ----

const char* zlFixtureTerm::readFixtureValues(const char* position)
{
    position = readFloat(position, "pressure", result);
    position = readFloat(position, "thickness", thickness);
    position = readFloat(position, "length", length);
    position = readFloat(position, "diameter", diameter);
    return readInt(position, "holeIndex", holeIndex);
}

bool zlFixtureTerm::writeText(QIODevice* device) const
{
    writeBaseText(device);
    writeLine(device, "force", vector(zlV3d(forceX, forceY, forceZ)));
    writeLine(device, "pressure", number(result));
    writeLine(device, "thickness", number(thickness));
    writeLine(device, "length", number(length));
    writeLine(device, "diameter", number(diameter));
    writeLine(device, "holeIndex", QString::number(holeIndex));
    writeLine(device, "color",
              QString::number((color >> 16) & 0xffu) + QStringLiteral(", ") +
                  QString::number((color >> 8) & 0xffu) + QStringLiteral(", ") +
                  QString::number(color & 0xffu));
    return true;
}

bool zlFixtureTerm::readText(const char* position, const char** next)
{
    position = readBaseText(position);
    zlV3d force;
    position = readVector(position, "force", force);
    if (!position)
        return false;
    setForce(force);
    updateForceN();
    position = readFixtureValues(position);
    if (!position)
        return false;
    // An optional colour line; any other token is left for whoever reads next.
    char token[kTokenBuffer];
    const char* after = zlTextScan::nextToken(position, token, kTokenBuffer);
    if (std::strcmp(token, "color") == 0) {
        int r = 0, g = 0, b = 0;
        after = zlTextScan::nextInt(after, r);
        after = zlTextScan::nextInt(after, g);
        after = zlTextScan::nextInt(after, b);
        color = 0xff000000u | (static_cast<uint32_t>(r) & 0xffu) << 16 |
                (static_cast<uint32_t>(g) & 0xffu) << 8 | (static_cast<uint32_t>(b) & 0xffu);
        position = after;
    }
    if (next)
        *next = position;
    return true;
}

// ---- drill ----

bool zlDrillTerm::writeText(QIODevice* device) const
{
    writeBaseText(device);
    for (int i = 0; i < partIndices.size(); ++i)
        writeLine(device, "force", vector(normal * normalForceAt(i)));
    writeLine(device, "pressure", number(result));
    writeLine(device, "thickness", number(thickness));
    writeLine(device, "length", number(length));
    writeLine(device, "diameter", number(diameter));
    writeLine(device, "holeIndex", QString::number(holeIndex));
    return true;
}

bool zlDrillTerm::readText(const char* position, const char** next)
{
    position = readBaseText(position);
    for (int i = 0; position && i < partIndices.size(); ++i) {
        zlV3d force;
        position = readVector(position, "force", force);
        if (!position)
            break;
        setForce(force);
        updateForceN();
        normalForces.append(forceN);
    }
    position = readFixtureValues(position);
    if (!position)
        return false;
    if (next)
        *next = position;
    return true;
}

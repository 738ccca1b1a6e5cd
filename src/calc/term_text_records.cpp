// Key=value text records of the fixture terms: one block of lines per term, keys and values
// joined by "=", Latin-1, CR LF; numbers with six significant digits in the C form.
#include "calc/term_text_records.h"

#include "calc/fixture_terms.h"
#include "foundation/text_fields.h"
#include "foundation/text_scan.h"

#include <QIODevice>

#include <cstring>

namespace
{

// Keys and names are read into a buffer of this size: at most 30 characters stay.
const int kTokenBuffer = 31;

// Six digits do not carry a float exactly: 1234567 becomes 1.23457e+06. A value that went through
// the text can differ slightly from the one in the binary record.
QString number(float value)
{
    return QString::number(static_cast<double>(value), 'g', 6);
}

QString vector(const zlV3d& v)
{
    return number(v.x) + QStringLiteral(", ") + number(v.y) + QStringLiteral(", ") + number(v.z);
}

// Adds the "=" and the line end itself, so key and value must come without them. The value is
// reduced to Latin-1, and characters outside that set are lost.
void writeLine(QIODevice* device, const char* key, const QString& value)
{
    const QByteArray line = QByteArray(key) + '=' + value.toLatin1() + "\r\n";
    device->write(line);
}

// The next token must be key; null, refused in the fields' words, when it is not (another key,
// or the end of the text inside the record).
const char* expectKey(zlTextFields& fields, const char* position, const char* key)
{
    // A null from an earlier step passes through without a second refusal. This lets the readers
    // below chain several calls and test the position once at the end.
    if (!position)
        return nullptr;
    char token[kTokenBuffer];
    const char* after = zlTextScan::nextToken(position, token, kTokenBuffer);
    if (std::strcmp(token, key) == 0)
        return after;
    const QString words =
        token[0] == '\0'
            ? QStringLiteral("the file ends inside a record, before its key %1").arg(QLatin1String(key))
            : QStringLiteral("the key %1 is missing: \"%2\" stands in its place")
                  .arg(QLatin1String(key), QLatin1String(token));
    fields.refuseAt(after, words);
    return nullptr;
}

// The key, then its value; null when the key is another or the fields refuse the value.
const char* readFloat(zlTextFields& fields, const char* position, const char* key, float& value)
{
    // A wrong key hands a null position on to nextFloat; the chaining relies on it coming back as
    // null.
    return zlTextScan::nextFloat(expectKey(fields, position, key), fields, key, value);
}

const char* readInt(zlTextFields& fields, const char* position, const char* key, int32_t& value,
                    int low = INT_MIN)
{
    // value is assigned even when the read fails, so a caller must test the returned position
    // before using it. Without a low argument the number has no lower limit.
    int v = 0;
    position = zlTextScan::nextInt(expectKey(fields, position, key), fields, key, v, low);
    value = v;
    return position;
}

const char* readVector(zlTextFields& fields, const char* position, const char* key, zlV3d& value)
{
    return zlTextScan::nextV3d(expectKey(fields, position, key), fields, key, value);
}

} // namespace

// Looks ahead at the type so that a caller can choose the class. The caller's position does not
// move, and readBaseText therefore steps over the same two tokens again. Gives -1 when the text
// does not start with the key "type".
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
    // The type has to come first, because zlReadTermTypeCode looks at the first token of the
    // record.
    writeLine(device, "type", zlTermTypeName(type));
    writeLine(device, "name", name);
    writeLine(device, "normal", vector(normal));
    writeLine(device, "pivotPosition", vector(pivotPosition));
    // The count stands before the parts because the reader takes from it how many blocks of three
    // lines follow.
    writeLine(device, "numParts", QString::number(partIndices.size()));
    for (int i = 0; i < partIndices.size(); ++i) {
        writeLine(device, "partIndex", QString::number(partIndices.at(i)));
        writeLine(device, "posStart", vector(i < startPositions.size() ? startPositions.at(i) : zlV3d()));
        writeLine(device, "posEnd", vector(i < endPositions.size() ? endPositions.at(i) : zlV3d()));
    }
}

const char* zlThroughConnectionTerm::readBaseText(zlTextFields& fields, const char* position)
{
    char token[kTokenBuffer];
    // The type line was looked at by whoever chose the class.
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    position = expectKey(fields, position, "name");
    if (!position)
        return nullptr;
    // The name is read as one token into the small buffer, so a longer one comes back cut to 30
    // characters.
    position = zlTextScan::nextToken(position, token, kTokenBuffer);
    name = QString::fromLatin1(token);
    // The results are not tested one by one: a null from either vector runs through to the test
    // after numParts. A negative part count is refused there as well.
    position = readVector(fields, position, "normal", normal);
    position = readVector(fields, position, "pivotPosition", pivotPosition);
    int32_t count = 0;
    position = readInt(fields, position, "numParts", count, 0);
    if (!position)
        return nullptr;
    // Parts from an earlier read are dropped here, whereas the binary reader appends to them.
    partIndices.clear();
    startPositions.clear();
    endPositions.clear();
    // Nothing is reserved, as the count has not been compared with the length of the text. If it
    // is too high, the loop ends at the first missing "partIndex" key.
    for (int i = 0; i < count; ++i) {
        int32_t part = 0;
        zlV3d start, end;
        position = readInt(fields, position, "partIndex", part);
        if (!position)
            return nullptr;
        // The index is entered before its positions are read, so a refusal in between leaves the
        // lists unequal in length. A term whose readText gave false is incomplete.
        partIndices.append(part);
        position = readVector(fields, position, "posStart", start);
        if (!position)
            return nullptr;
        startPositions.append(start);
        position = readVector(fields, position, "posEnd", end);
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

bool zlThroughConnectionTerm::readText(zlTextFields& fields, const char* position, const char** next)
{
    position = readBaseText(fields, position);
    if (!position)
        return false;
    // The position behind the last token used is handed out on success alone, so that the next
    // record can be read from there. A caller that does not need it may pass null.
    if (next)
        *next = position;
    return true;
}

// ---- clamp ----

bool zlClampTerm::writeText(QIODevice* device) const
{
    writeBaseText(device);
    // No count line precedes the forces; the reader expects exactly one per part, as given by
    // numParts. The result is left out of this record, so it keeps its earlier value after
    // readText.
    for (int i = 0; i < partIndices.size(); ++i)
        writeLine(device, "force", vector(forceAt(i)));
    writeLine(device, "thickness", number(thickness));
    return true;
}

bool zlClampTerm::readText(zlTextFields& fields, const char* position, const char** next)
{
    position = readBaseText(fields, position);
    // The loop also ends on a null position. A failure in the base part or in a force then passes
    // through readFloat to the one test below.
    for (int i = 0; position && i < partIndices.size(); ++i) {
        zlV3d force;
        position = readVector(fields, position, "force", force);
        if (position)
            forces.append(force);
    }
    position = readFloat(fields, position, "thickness", thickness);
    if (!position)
        return false;
    if (next)
        *next = position;
    return true;
}

// ---- rivet, fastener, black-fix ----

const char* zlFixtureTerm::readFixtureValues(zlTextFields& fields, const char* position)
{
    // Fixtures and drills share this reader, so both writeText methods must keep this order of
    // keys: pressure, thickness, length, diameter, holeIndex. The key "pressure" carries result. A
    // null position runs through all five reads and is tested by the caller.
    position = readFloat(fields, position, "pressure", result);
    position = readFloat(fields, position, "thickness", thickness);
    position = readFloat(fields, position, "length", length);
    position = readFloat(fields, position, "diameter", diameter);
    return readInt(fields, position, "holeIndex", holeIndex);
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
    // Red, green and blue are written as decimal numbers and the top byte is left out: 0x80102030
    // gives "16, 32, 48" and is read back as 0xff102030.
    writeLine(device, "color",
              QString::number((color >> 16) & 0xffu) + QStringLiteral(", ") +
                  QString::number((color >> 8) & 0xffu) + QStringLiteral(", ") +
                  QString::number(color & 0xffu));
    return true;
}

bool zlFixtureTerm::readText(zlTextFields& fields, const char* position, const char** next)
{
    position = readBaseText(fields, position);
    zlV3d force;
    position = readVector(fields, position, "force", force);
    if (!position)
        return false;
    // forceN is refreshed after the new force is set; in the other order it would still belong to
    // the old one.
    setForce(force);
    updateForceN();
    position = readFixtureValues(fields, position);
    if (!position)
        return false;
    // An optional colour line; any other token is left for whoever reads next.
    char token[kTokenBuffer];
    // The token is read through a second pointer, and position moves on just when a colour was
    // found. In a record without one, the token may be the "type" of the next term, which its
    // reader still needs.
    const char* after = zlTextScan::nextToken(position, token, kTokenBuffer);
    if (std::strcmp(token, "color") == 0) {
        int r = 0, g = 0, b = 0;
        // The key has already been consumed, so the numbers are read directly. Each must lie
        // between 0 and 255, which keeps it inside its own byte when the colour is put together.
        after = zlTextScan::nextInt(after, fields, "color", r, 0, 255);
        after = zlTextScan::nextInt(after, fields, "color", g, 0, 255);
        after = zlTextScan::nextInt(after, fields, "color", b, 0, 255);
        if (!after)
            return false;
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
    // The stored number is written as a vector along the drill's normal, so the "force" lines have
    // the same form as those of the other terms.
    for (int i = 0; i < partIndices.size(); ++i)
        writeLine(device, "force", vector(normal * normalForceAt(i)));
    writeLine(device, "pressure", number(result));
    writeLine(device, "thickness", number(thickness));
    writeLine(device, "length", number(length));
    writeLine(device, "diameter", number(diameter));
    writeLine(device, "holeIndex", QString::number(holeIndex));
    return true;
}

bool zlDrillTerm::readText(zlTextFields& fields, const char* position, const char** next)
{
    position = readBaseText(fields, position);
    for (int i = 0; position && i < partIndices.size(); ++i) {
        zlV3d force;
        position = readVector(fields, position, "force", force);
        if (!position)
            break;
        // The term's own force serves as working storage to turn each vector back into one number.
        // After the loop it holds the force of the last part; without parts it is untouched.
        setForce(force);
        updateForceN();
        normalForces.append(forceN);
    }
    // After a break the position is null and readFixtureValues passes it on, so the test below
    // covers the forces too. A drill has no colour line, and its record ends with holeIndex.
    position = readFixtureValues(fields, position);
    if (!position)
        return false;
    if (next)
        *next = position;
    return true;
}

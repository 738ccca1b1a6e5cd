// Token scanner of the key-and-value text readers.
#include "text_scan.h"

#include "foundation/text_fields.h"

namespace
{

// The next token's place: its first character (after the separators) and its length.
const char* tokenAt(const char* pos, int& length)
{
    while (*pos != '\0' && zlTextScan::isSeparator(*pos))
        ++pos;
    const char* start = pos;
    while (*pos != '\0' && !zlTextScan::isSeparator(*pos))
        ++pos;
    // At the end of the text the length is 0 and start points at the terminator; the number
    // readers then refuse the token as missing.
    length = static_cast<int>(pos - start);
    return start;
}

} // namespace

bool zlTextScan::isSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '=';
}

const char* zlTextScan::nextToken(const char* pos, char* dest, int destLength)
{
    int length = 0;
    const char* start = tokenAt(pos, length);
    // One byte is kept for the terminator: with destLength 4, "alpha" is stored as "alp", yet the
    // returned position lies behind all five characters.
    const int copied = destLength > 0 ? qMin(length, destLength - 1) : 0;
    for (int k = 0; k < copied; ++k)
        dest[k] = start[k];
    if (destLength > 0)
        dest[copied] = '\0';
    return start + length;
}

const char* zlTextScan::nextInt(const char* pos, zlTextFields& fields, const char* field, int& value, int low,
                                int high)
{
    value = 0;
    // A null position comes from an earlier refusal; passing it on leaves the words kept in fields
    // as they are.
    if (!pos)
        return nullptr;
    int length = 0;
    const char* start = tokenAt(pos, length);
    // The token is handed over in place, not copied, because fields counts the line of a refusal
    // from this pointer.
    return fields.toInt(start, length, field, value, low, high) ? start + length : nullptr;
}

const char* zlTextScan::nextFloat(const char* pos, zlTextFields& fields, const char* field, float& value)
{
    value = 0.0f;
    if (!pos)
        return nullptr;
    int length = 0;
    const char* start = tokenAt(pos, length);
    return fields.toFloat(start, length, field, value) ? start + length : nullptr;
}

const char* zlTextScan::nextV3d(const char* pos, zlTextFields& fields, const char* field, zlV3d& value)
{
    // If x is refused, pos turns null, and y and z become 0 without being read.
    pos = nextFloat(pos, fields, field, value.x);
    pos = nextFloat(pos, fields, field, value.y);
    return nextFloat(pos, fields, field, value.z);
}

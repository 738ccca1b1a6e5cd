// Token scanner of the key-and-value text readers: walks a zero-terminated 8-bit buffer,
// each call returning the position just behind the token it consumed.
#pragma once

#include "foundation/v3d.h"

#include <climits>

class zlTextFields;

class zlTextScan
{
  public:
    // Separators: tab, LF, CR, blank, comma and '='.
    static bool isSeparator(char c);

    // Skips separators and copies the next token into dest (at most destLength - 1 characters,
    // zero-terminated); a longer token is cut in dest but consumed whole.
    static const char* nextToken(const char* pos, char* dest, int destLength);
    // The next token, whole, read through the fields of the text it lies in (zlTextFields): as a
    // base-10 integer within [low, high], a float, three floats. Null, with the refusal kept by
    // fields, when it is no such number (missing, not finite, beyond its range), and for a null
    // position, so that a reader can chain its calls and look once.
    [[nodiscard]] static const char* nextInt(const char* pos, zlTextFields& fields, const char* field,
                                             int& value, int low = INT_MIN, int high = INT_MAX);
    [[nodiscard]] static const char* nextFloat(const char* pos, zlTextFields& fields, const char* field,
                                               float& value);
    [[nodiscard]] static const char* nextV3d(const char* pos, zlTextFields& fields, const char* field,
                                             zlV3d& value);
};

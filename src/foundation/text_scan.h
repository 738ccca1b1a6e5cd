// Token scanner of the key-and-value text readers: walks a zero-terminated 8-bit buffer,
// each call returning the position just behind the token it consumed.
#pragma once

#include "foundation/v3d.h"

class zlTextScan
{
  public:
    // Separators: tab, LF, CR, blank, comma and '='.
    static bool isSeparator(char c);

    // Skips separators and copies the next token into dest (at most destLength - 1 characters,
    // zero-terminated); a longer token is cut in dest but consumed whole.
    static const char* nextToken(const char* pos, char* dest, int destLength);
    // The next token (its first 15 characters) as a base-10 integer; 0 when it is none.
    static const char* nextInt(const char* pos, int& value);
    // The next token (its first 15 characters) as a float in the C locale; 0 when it is none.
    static const char* nextFloat(const char* pos, float& value);
    static const char* nextV3d(const char* pos, zlV3d& value);
};

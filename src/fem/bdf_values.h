// Small helpers shared by the bulk-data reader, the card fields and the card parsers: Nastran
// reals with an implicit exponent, keyword texts and the sorted id tables of the renumbering.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Blank values of card fields that a record leaves empty.
constexpr int zlBdfBlankInt = -999999;
constexpr float zlBdfBlankReal = -999999.0f;

inline bool zlBdfIsBlank(int value)
{
    return value == zlBdfBlankInt;
}
inline bool zlBdfIsBlank(float value)
{
    return value == zlBdfBlankReal;
}

// Largest number of ids an id range ("THRU") may span. A model that holds more points than
// this does not fit in memory anyway; a larger range is a corrupt card, not a request for
// gigabytes.
constexpr int64_t zlBdfMaxRangeSize = 10000000;

// True when first..last is a range that may be expanded: both ids above 0, last not below
// first, and at most zlBdfMaxRangeSize ids.
bool zlBdfRangeIsValid(int first, int last);

// Reads a Nastran real ("1.5-3" is 1.5E-3). A malformed text sets error and gives 0; a text
// that passes the character rules but is no number (such as "E5") gives 0 with error clear
// and, when given, converted false.
float zlBdfParseReal(const QString& text, bool& error, bool* converted = nullptr);
// The same through the toolkit's conversion, for every text; zlBdfParseReal reads the common
// forms itself and hands the others here.
float zlBdfParseRealGeneral(const QString& text, bool& error, bool* converted = nullptr);
// A card field's real: true only for a text that zlBdfParseReal reads without error and
// converts.
bool zlBdfReadReal(const QString& text, float& value);
// A card field's integer: a base-10 integer that fits 32 bits.
bool zlBdfReadInt(const QString& text, int& value);
// The common forms of zlBdfReadReal and zlBdfReadInt in Latin-1 characters, read as those do;
// false for every other text, which only the string forms read.
bool zlBdfReadPlainReal(const char* text, int length, float& value);
bool zlBdfReadPlainInt(const char* text, int length, int& value);

// A field text is empty when nothing is left of it after trimming.
inline bool zlBdfTextIsEmpty(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == ' ' || (u >= '\t' && u <= '\r'))
            continue;
        if (u < 0x80 || !c.isSpace())
            return false;
    }
    return true;
}

// Keyword text of a mixed field by its index; "Bad PTR" outside 0..4.
QString zlBdfKeywordText(int index);

// One entry of an id table: a card id and the card's 0-based position.
struct zlBdfIdPair {
    int32_t id = 0;
    int32_t index = 0;
};
// Entries sorted by ascending id.
using zlBdfIdTable = std::vector<zlBdfIdPair>;

// Position + 1 of id in the sorted table of count entries; 0 when absent or the table is empty.
// With duplicated ids any one of the equal entries answers.
int zlBdfFindIndex(int id, const zlBdfIdPair* table, int count);
inline int zlBdfFindIndex(int id, const zlBdfIdTable& table)
{
    return zlBdfFindIndex(id, table.data(), static_cast<int>(table.size()));
}

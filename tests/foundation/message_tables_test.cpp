// Message tables: every status code's text, with and without its name.
#include "foundation/message_tables.h"

#include <gtest/gtest.h>

namespace
{

// Pins the texts of two separate code tables, one for status codes and one for calculation codes.
// The same number can mean different things in them: 2 is "No memory" in the first and "File
// format error" in the second. Status texts may carry a file name that is registered beforehand
// with zlSetErrorFileName and stays in force for later calls, so the tests that set it clear it
// again at the end.
struct StatusCase {
    int code;
    const char* text;
    // True where the text is followed by a blank and the registered name in quotes. The blank
    // stays even when no name is registered.
    bool named;
};

// Codes 0 to 28 without a gap. An empty text can still take the name: 19 gives a blank and the
// quoted name alone. The spelling is compared letter by letter, so it has to match the table as it
// stands.
const StatusCase kStatusCases[] = {
    {0, "OK", false},
    {1, "Cannot open file", true},
    {2, "No memory", false},
    {3, "File read error. Possibly corrupted", true},
    {4, "Invalid file format", true},
    {5, "Compression is not supported", true},
    {6, "Supported only 24 bpp bitmaps", true},
    {7, "Cannot create DirectX object", false},
    {8, "Cannot create DirectX texture", false},
    {9, "Junction map file has a wrong format", true},
    {10, "File is invalid: ", true},
    {11, "Cannot read fastenig installed file", true},
    {12, "Cannot create file", true},
    {13, "Cannot read fastening library file", true},
    {14, "Cannot write fastening library file", true},
    {15, "Read error: initial gap file", true},
    {16, "Error loading DLL file", true},
    {17, "Too long path! Change file location to more short full path", true},
    {18, "", false},
    {19, "", true},
    {20, "", true},
    {21, "", false},
    {22, "", false},
    {23, "", false},
    {24, "", false},
    {25, "", false},
    {26, "", false},
    {27, "", false},
    {28, "", false},
};

} // namespace

TEST(MessageTables, EveryStatusCodeWithAndWithoutName)
{
    for (const QString& name : {QString(), QString("C:/proj/a.zlt")}) {
        zlSetErrorFileName(name);
        for (const StatusCase& c : kStatusCases) {
            // The name quoted; nothing after the blank where none is registered.
            const QString quoted = name.isEmpty() ? QString() : "\"" + name + "\"";
            // With the name set, code 1 gives: Cannot open file "C:/proj/a.zlt". Without it the
            // text ends in the blank.
            const QString expected = QString(c.text) + (c.named ? " " + quoted : QString());
            EXPECT_EQ(zlErrorText(c.code), expected) << c.code;
        }
        // The first code past the table and a negative one give an empty text. QString compares
        // null and empty as equal, so either would pass.
        EXPECT_EQ(zlErrorText(29), QString());
        EXPECT_EQ(zlErrorText(-1), QString());
    }
    zlSetErrorFileName("F");
    // Two blanks: the text of code 10 ends in one, and joining the name adds another.
    EXPECT_EQ(zlErrorText(10), QString("File is invalid:  \"F\""));
    zlSetErrorFileName(QString());
}

// A name read from a received project is shown as data: a line end in it adds no line of its own
// to the box (no forged "(no such file)" below it), an escape sequence never reaches a terminal.
TEST(MessageTables, TheNameAppendedIsShownAsData)
{
    // Holds a real line feed, ESC and BEL; the expected text has them spelled out as \n, \x1b and
    // \x07.
    zlSetErrorFileName(QString::fromLatin1("/p/gap\n(no such file)\x1b]2;t\x07.dat"));
    EXPECT_EQ(zlErrorText(3),
              QString::fromLatin1("File read error. Possibly corrupted \"/p/gap\\n(no such file)"
                                  "\\x1b]2;t\\x07.dat\""));
    zlSetErrorFileName(QString());
}

TEST(MessageTables, CalculationCodes)
{
    // Doubled and trailing blanks belong to the expected texts. No name is added here, not even
    // for code 1.
    const std::pair<int, const char*> known[] = {
        {1, "Cannot open file"},
        {2, "File format error"},
        {3, "File format: wrong indices"},
        {100, "Nastran couldn't be started "},
        {101, "Path to Nastran file isn't set"},
        {102, "nastran.exe is not present in filename "},
        {103, "Nastran returns general error"},
        {104, "Cannot  read Nastran results"},
        {105, "Nastran error with fixed part"},
        {106, "Inverse matrix error "},
        {107, "Model has ill-conditioned matrix"},
        {108, "Flexibility matrix not positive defined"},
        {109, "Flexibility matrix partly calculated"},
        {110, "Cannot  rename file"},
        {124, "Cannot  find normals for calcNet"},
        {125, "Junction area is not found"},
        {127, "Cannot  find displacement for plane"},
        {130, "Current gap is less then required"},
        {131, "Too less empty free positions with apropriate size"},
        {132, "Required gap is unreachable with provided parameters"},
        {133, "Auto arrange is interrupted by user"},
        {153, "The method works only for 2 parts"},
        {154, "Does not work with fixed parts"},
        {155, "Not enough defaut fasteners"},
        {156, "Error with cloud of gaps: check folder and files"},
    };
    for (const auto& k : known)
        EXPECT_EQ(zlCalcErrorText(k.first), QString(k.second)) << k.first;
    // Codes beside and inside the gaps of the table, such as 4 and 99 between 3 and 100. Unlike
    // zlErrorText, an unknown code gets a fixed sentence, not an empty text.
    for (int code : {0, -3, 4, 99, 111, 126, 128, 129, 134, 152, 157})
        EXPECT_EQ(zlCalcErrorText(code), QString("Error message is not implemented yet")) << code;
}

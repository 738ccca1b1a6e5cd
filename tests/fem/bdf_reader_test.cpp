// The bulk-data text reader: records and continuations, INCLUDE lines, "$PART" comments, the
// loading signals, the card text form and the record reports.
#include "deck_lines.h"
#include "fem/bdf_load_sink.h"
#include "fem/bdf_reader.h"
#include "log_capture.h"
#include "qt_print.h"
#include "recording_sink.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace
{

// A card as "NAME:field|field|..." (a "*" after the name for large fields), the field texts up
// to the last non-empty one.
QString summary(const zlBdfElementAbstract& card)
{
    QStringList texts;
    for (int k = 0; k < card.fieldCount(); ++k)
        texts << card.textAt(k);
    // Only trailing empty texts go, so expectations need not spell out a card's full field count.
    // Inner blanks stay as empty places: a GRID with a blank second field gives
    // "GRID:1||1.|2.|3.", and a card without any filled field gives just "GRID:".
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return card.name() + (card.fieldWidth() == 16 ? "*" : "") + ":" + texts.join('|');
}

// One entry per record in the reader's own order, so comparing two lists checks the number and
// order of the cards as well as their fields.
QStringList summaries(const zlBdfReader& reader)
{
    QStringList out;
    for (const auto& card : reader.records())
        out << summary(*card);
    return out;
}

const std::string kGrid = line({"GRID", "1", "", "1.0", "2.0", "3.0"});
const std::string kQuad = line({"CQUAD4", "1", "2", "3", "4", "5", "6"});
// This differs from kQuad only in the "+A" that fills columns 73-80. A following line with a blank
// name field continues kQuad but not this record, while a "+" line continues it too.
const std::string kQuadPlusA = line({"CQUAD4", "1", "2", "3", "4", "5", "6"}, 8, "+A");
// A line whose name field is blank: TFLAG 1 of a CQUAD4 continuation, or, read alone, a record
// whose first data value becomes its name.
const std::string kBlankName = line({"", "0.5", "", "1"});
// The eight leading blanks are dropped when the line is read as a record of its own, so 0.5 moves
// into the name columns and the 1 lands in column 17.
const char* const kBlankNameAlone = "0.5             1";

struct ReadCase {
    const char* label;
    std::string text;
    bool ok;
    // Also checked when the read fails: cards completed before the failing record are expected to
    // remain.
    QStringList cards;
    // Each reported record ends in CR LF here, although the input lines mostly end in LF alone.
    QString unrecognized;
    QString error;
};

// The reader must look at the next line to know whether a record goes on. A bad line met that way
// fails the record being gathered: a good GRID followed by 81 characters yields no card, and the
// error names the GRID line, not the long one.
TEST(BdfReader, RecordsContinuationsAndFailures)
{
    // Exactly one character over the limit of 80. The filler must not be blank, because trailing
    // blanks are left out of the length and the line would then be read.
    const std::string longLine = kGrid + std::string(81 - kGrid.size(), 'x');
    // The cases fix which lines join a record. "+" belongs to small-field records and "*" to
    // large-field ones; a marker of the wrong kind starts an unknown record, which is reported
    // without failing the read. A field that does not parse does fail it: "GRID    abc" leaves an
    // empty GRID card, is reported as well, and the good GRID line after it is not read.
    const ReadCase cases[] = {
        {"small fields, blank CP stays blank", lines({kGrid}), true, {"GRID:1||1.|2.|3."}, "", ""},
        {"large fields over a *G1 continuation",
         lines({line({"GRID*", "1", "0", "1.0", "2.0"}, 16, "*G1"), line({"*G1", "3.0"}, 16)}),
         true,
         {"GRID*:1|0|1.|2.|3."},
         "",
         ""},
        {"blank name field continues a record with blank columns 73-80",
         lines({kQuad, line({"", "", "1"})}),
         true,
         {"CQUAD4:1|2|3|4|5|6||||1"},
         "",
         ""},
        {"blank name field after +A is a record of its own",
         lines({kQuadPlusA, kBlankName}),
         true,
         {"CQUAD4:1|2|3|4|5|6"},
         QString(kBlankNameAlone) + "\r\n",
         ""},
        {"+ continues any small record",
         lines({kQuadPlusA, line({"+", "", "1"})}),
         true,
         {"CQUAD4:1|2|3|4|5|6||||1"},
         "",
         ""},
        {"* does not continue a small record",
         lines({kQuad, line({"*", "", "1"})}),
         true,
         {"CQUAD4:1|2|3|4|5|6"},
         "*               1\r\n",
         ""},
        {"+ does not continue a large record",
         lines({line({"GRID*", "1", "0", "1.0", "2.0"}, 16), line({"+", "3.0"})}),
         true,
         {"GRID*:1|0|1.|2."},
         "+       3.0\r\n",
         ""},
        {"a comment ends a record",
         lines({kQuad, "$ note", kBlankName}),
         true,
         {"CQUAD4:1|2|3|4|5|6"},
         QString(kBlankNameAlone) + "\r\n",
         ""},
        {"a blank line ends a record and is skipped",
         lines({kQuad, "   ", kBlankName}),
         true,
         {"CQUAD4:1|2|3|4|5|6"},
         QString(kBlankNameAlone) + "\r\n",
         ""},
        {"a star comment after a record is only a comment",
         lines({kGrid, "$ " + std::string(70, '*'), "$*      " + std::string(60, '*')}),
         true,
         {"GRID:1||1.|2.|3."},
         "",
         ""},
        {"a following line whose data begins with * is a long record",
         lines({kGrid, line({"+", "*1"})}),
         false,
         {},
         "",
         QString::fromStdString(kGrid)},
        {"a line of 81 characters fails", lines({longLine}), false, {}, "", QString::fromStdString(longLine)},
        {"a line of 81 characters met as look-ahead fails with the record",
         lines({kGrid, longLine}),
         false,
         {},
         "",
         QString::fromStdString(kGrid)},
        {"a line of 81 characters holding \\n is read",
         lines({line({"GRID", "1", "", "1.0", "2.0", "3.0"}, 8, "\\nABCDEFG")}),
         true,
         {"GRID:1||1.|2.|3."},
         "",
         ""},
        {"trailing blanks do not count towards the line length",
         lines({kGrid + std::string(30, ' ')}),
         true,
         {"GRID:1||1.|2.|3."},
         "",
         ""},
        {"comments of any length are skipped",
         lines({"$" + std::string(600, 'x'), "$ " + std::string(90, '*'), kGrid}),
         true,
         {"GRID:1||1.|2.|3."},
         "",
         ""},
        {"a blank and a star in columns 1-8 fail with an empty error",
         lines({kGrid, "GRID *  1"}),
         false,
         {"GRID:1||1.|2.|3."},
         "",
         ""},
        {"leading blanks shift the record", lines({"        " + kGrid}), true, {"GRID:1||1.|2.|3."}, "", ""},
        {"free fields are not split at commas",
         lines({"GRID,1,,1.0,2.0,3.0"}),
         true,
         {},
         "GRID,1,,1.0,2.0,3.0\r\n",
         ""},
        {"unknown names are reported and reading goes on after ENDDATA",
         lines({"BEGIN BULK", "grid    7", "ENDDATA", kGrid}),
         true,
         {"GRID:1||1.|2.|3."},
         "BEGIN BULK\r\ngrid    7\r\nENDDATA\r\n",
         ""},
        {"a star inside the name cannot be split",
         lines({"GRID*1          1"}),
         false,
         {},
         "GRID*1          1\r\n",
         "GRID*1          1"},
        {"a field that does not parse keeps the card and fails",
         lines({"GRID    abc", kGrid}),
         false,
         {"GRID:"},
         "GRID    abc\r\n",
         "GRID    abc"},
        {"CR LF line ends",
         kGrid + "\r\n" + kGrid + "\r\n",
         true,
         {"GRID:1||1.|2.|3.", "GRID:1||1.|2.|3."},
         "",
         ""},
        {"no line end after the last line", kGrid, true, {"GRID:1||1.|2.|3."}, "", ""},
        {"empty text", "", false, {}, "", "Empty file"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        zlBdfReader reader;
        EXPECT_EQ(reader.read(QByteArray::fromStdString(c.text)), c.ok);
        EXPECT_EQ(summaries(reader), c.cards);
        EXPECT_EQ(reader.unrecognizedText(), c.unrecognized);
        // The message is compared for failing cases only, so the empty error in a successful case
        // is a placeholder and claims nothing about the reader.
        if (!c.ok) {
            EXPECT_EQ(reader.errorMessage(), c.error);
        }
    }
}

struct IncludeCase {
    const char* label;
    // Only a name given to the reader. The text is passed in separately, so the folders and files
    // in these cases need not exist.
    const char* mainFile;
    std::string text;
    bool ok;
    // The main file comes first, then the included names in the order of their lines. The list is
    // checked after a failure too, where the bad line must have added nothing.
    QStringList files;
};

TEST(BdfReader, IncludeLinesListFiles)
{
    // The line is 9 + 70 + 1 = 80 characters long. That is within the limit for ordinary records,
    // so only the shorter limit of 72 for INCLUDE lines can make it fail.
    const std::string tooLong = "INCLUDE '" + std::string(70, 'a') + "'";
    // A name without "/" takes the folder of the including file, while one with "/" is kept even
    // if relative, as "x/b.bdf" is. Duplicates are found after that step: in /models/main.bdf,
    // 'sub.bdf' becomes /models/sub.bdf, so the second line naming that path adds nothing, and
    // 'main.bdf' turns out to be the main file itself. For a name over two lines, the leading
    // blanks of the second line are dropped before joining.
    const IncludeCase cases[] = {
        {"a plain name is found beside the including file",
         "/models/main.bdf",
         lines({"INCLUDE 'sub.bdf'"}),
         true,
         {"/models/main.bdf", "/models/sub.bdf"}},
        {"only / separates folders",
         "/models/main.bdf",
         lines({"INCLUDE 'C:\\data\\sub.bdf'"}),
         true,
         {"/models/main.bdf", "/models/C:\\data\\sub.bdf"}},
        {"a name with a folder is kept",
         "/models/main.bdf",
         lines({"INCLUDE '/other/a.bdf'", "INCLUDE 'x/b.bdf'"}),
         true,
         {"/models/main.bdf", "/other/a.bdf", "x/b.bdf"}},
        {"a name over two lines is joined without a separator",
         "/models/main.bdf",
         lines({"INCLUDE '/other/", "   long.bdf'"}),
         true,
         {"/models/main.bdf", "/other/long.bdf"}},
        {"a lone quote lists an empty name", "main.bdf", lines({"INCLUDE '"}), true, {"main.bdf", ""}},
        {"two quotes list an empty name", "main.bdf", lines({"INCLUDE ''"}), true, {"main.bdf", ""}},
        {"an empty name gets no folder",
         "/models/main.bdf",
         lines({"INCLUDE ''", "INCLUDE 'sub.bdf'"}),
         true,
         {"/models/main.bdf", "", "/models/sub.bdf"}},
        {"a file named twice is listed once",
         "/models/main.bdf",
         lines({"INCLUDE 'sub.bdf'", "INCLUDE '/models/sub.bdf'", "INCLUDE 'main.bdf'"}),
         true,
         {"/models/main.bdf", "/models/sub.bdf"}},
        {"a line longer than 72 characters",
         "/models/main.bdf",
         lines({tooLong}),
         false,
         {"/models/main.bdf"}},
        {"a name without quotes",
         "/models/main.bdf",
         lines({"INCLUDE sub.bdf"}),
         false,
         {"/models/main.bdf"}},
        {"an unterminated quote",
         "/models/main.bdf",
         lines({"INCLUDE 'sub.bdf", "more"}),
         false,
         {"/models/main.bdf"}},
        {"a continuation longer than 72 characters",
         "/models/main.bdf",
         lines({"INCLUDE 'a", std::string(73, 'b') + "'"}),
         false,
         {"/models/main.bdf"}},
    };
    for (const IncludeCase& c : cases) {
        SCOPED_TRACE(c.label);
        zlBdfReader reader;
        reader.addFile(c.mainFile);
        EXPECT_EQ(reader.read(QByteArray::fromStdString(c.text)), c.ok);
        QStringList files;
        for (int i = 0; i < reader.fileCount(); ++i)
            files << reader.fileName(i);
        EXPECT_EQ(files, c.files);
        if (!c.ok) {
            // The error and the report both hold the line that opens the INCLUDE, even where the
            // fault is in its continuation: for the 73-character second line they show just
            // "INCLUDE 'a".
            const QString first = QString::fromStdString(c.text.substr(0, c.text.find('\n')));
            EXPECT_EQ(reader.errorMessage(), first);
            EXPECT_EQ(reader.unrecognizedText(), first + "\r\n");
        }
    }
    // Lower case is no INCLUDE line but an unknown record.
    zlBdfReader reader;
    EXPECT_TRUE(reader.read("include 'x.bdf'\n"));
    // No main file was added to this reader, so a count of zero proves that the line listed
    // nothing.
    EXPECT_EQ(reader.fileCount(), 0);
    EXPECT_EQ(reader.unrecognizedText(), QString("include 'x.bdf'\r\n"));
}

// Reads the main file and every file it includes, as a model load does.
bool readAll(zlBdfReader& reader, const QString& mainFile, QStringList& read)
{
    reader.addFile(mainFile);
    // The main file is read under the name given, and later names come from the reader's list,
    // which grows as INCLUDE lines are met. An empty name ends the loop, so it stops only if a
    // file already listed is not handed out again.
    for (QString name = mainFile; !name.isEmpty(); name = reader.nextFile()) {
        // Noted before the read, so a failing file appears as well. Only the last part of the path
        // is kept, which makes the list independent of the folder and of how an INCLUDE line
        // spelled the path.
        read << QFileInfo(name).fileName();
        if (!reader.read(zlReadFileBytes(name)))
            return false;
    }
    return true;
}

TEST(BdfReader, IncludeCyclesEnd)
{
    QTemporaryDir dir;
    // The test uses bare file names, so it works inside the temporary folder and must go back
    // before that folder is removed; some platforms refuse to delete a process's current folder.
    // Keep to EXPECT checks up to the restoring call: a failing ASSERT would return early and
    // leave later tests in a folder that is gone.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    zlWriteFileBytes("self.bdf", "INCLUDE 'self.bdf'\nGRID    1\n");
    zlWriteFileBytes("a.bdf", "INCLUDE 'b.bdf'\nGRID    1\n");
    // The file leads back to a.bdf by two spellings, and c.bdf names this one as './b.bdf'. Paths
    // must therefore be compared in a normalized form. No folder "sub" is created, so the
    // normalization cannot depend on its existence.
    zlWriteFileBytes("b.bdf", "INCLUDE 'a.bdf'\nINCLUDE 'sub/../a.bdf'\nINCLUDE 'c.bdf'\nGRID    2\n");
    zlWriteFileBytes("c.bdf", "INCLUDE './b.bdf'\nGRID    3\n");
    {
        zlBdfReader reader;
        QStringList read;
        EXPECT_TRUE(readAll(reader, "self.bdf", read));
        EXPECT_EQ(read, QStringList({"self.bdf"}));
        EXPECT_EQ(summaries(reader), QStringList({"GRID:1"}));
    }
    {
        zlBdfReader reader;
        QStringList read;
        EXPECT_TRUE(readAll(reader, "a.bdf", read));
        EXPECT_EQ(read, QStringList({"a.bdf", "b.bdf", "c.bdf"}));
        // In a.bdf the INCLUDE line stands before GRID 1, yet GRID 1 comes first. An included file
        // is read after the including one has ended, not at the place of its INCLUDE line.
        EXPECT_EQ(summaries(reader), QStringList({"GRID:1", "GRID:2", "GRID:3"}));
    }
    QDir::setCurrent(before);
}

// Lines with the same part number add to one entry. A line without ids, or with a card name that
// is no property, adds nothing, and the keyword must be exactly "$PART" followed by white space, a
// tab included. Text that is no number counts as 0, both as an id and as a part number.
TEST(BdfReader, PartCommentsDeclareProperties)
{
    zlBdfReader reader;
    ASSERT_TRUE(reader.read("$PART 3 PSHELL 10 11\n"
                            "$PART 3 PSHELL\n"
                            "$PART 3 CQUAD4 10\n"
                            "$PART\t5   PBUSH 7\n"
                            "$PART 3 PSOLID 4\n"
                            "$PART 3 PSHELL 12 x\n"
                            "$PARTS 9 PSHELL 1\n"
                            "$ PART 9 PSHELL 1\n"
                            "$PART x PBAR 2\n"));
    using Ids = std::vector<int32_t>;
    const auto& parts = reader.partComments();
    // Three entries come from the numbers 3, 5 and x, in order of first appearance. The size is
    // asserted because the checks below index into the list.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].partId, 3);
    // The ids 10 and 11 come from the first line, 12 and 0 from the later "12 x"; the line without
    // ids left no trace.
    EXPECT_EQ(parts[0].properties[zlSPEC_PSHELL], Ids({10, 11, 12, 0}));
    EXPECT_EQ(parts[0].properties[zlSPEC_PSOLID], Ids({4}));
    EXPECT_EQ(parts[0].properties[zlSPEC_PBUSH], Ids());
    EXPECT_EQ(parts[1].partId, 5);
    EXPECT_EQ(parts[1].properties[zlSPEC_PBUSH], Ids({7}));
    EXPECT_EQ(parts[2].partId, 0);
    EXPECT_EQ(parts[2].properties[zlSPEC_PBAR], Ids({2}));
    // These lines remain comments in every other respect: they make no card and are not reported
    // as unknown records.
    EXPECT_TRUE(reader.records().empty());
    EXPECT_TRUE(reader.unrecognizedText().isEmpty());
}

TEST(BdfReader, LoadingSignalsEndWithStopAlsoOnFailure)
{
    const std::string tooLong(81, 'x');
    struct SignalCase {
        const char* label;
        std::string text;
        // Percentages are cut, not rounded: in the success case 3 of 24 characters is 12.5 and
        // gives 12, then 12 of 24 gives 50. In the failing-line case the line before has 9 of 20
        // characters, which gives 45. A long look-ahead line fails while the first record is still
        // being gathered, so no second percentage is sent. Empty text sends no signal at all, not
        // even start and stop.
        QStringList calls;
    };
    // Percent: handled characters of the lines before (line ends not counted) over the text
    // length; "$ c\nGRID    1\nGRID    2\n" has 24 characters, lines of 3, 9 and 9.
    const SignalCase cases[] = {
        {"success", "$ c\nGRID    1\nGRID    2\n", {"start", "set 0", "set 12", "set 50", "stop"}},
        {"failing line", "GRID    1\nGRID *  2\n", {"start", "set 0", "set 45", "stop"}},
        {"incorrect look-ahead line",
         "GRID    1\n" + tooLong + "\n",
         {"start", "set 0", "log 2 Incorrect line in BDF file \r\n", "stop"}},
        {"empty text", "", {}},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.label);
        zlBdfReader reader;
        RecordingSink sink;
        reader.setSink(&sink);
        reader.read(QByteArray::fromStdString(c.text));
        EXPECT_EQ(sink.calls, c.calls);
    }
    // Property counts per file read, failing files included.
    zlBdfReader reader;
    // Only property cards are counted, so the GRID leaves no mark. The two PSHELL cards appear in
    // the second place of the counts and the PBUSH in the last.
    EXPECT_TRUE(reader.read("PSHELL  1\nPSHELL  2\nPBUSH   3\nGRID    1\n"));
    EXPECT_FALSE(reader.read("PSOLID  1\nGRID *  1\n"));
    EXPECT_FALSE(reader.read(""));
    // There are two entries for three reads: the failing file keeps the PSOLID counted before its
    // bad line, while the empty text adds no entry.
    ASSERT_EQ(reader.fileCounts().size(), 2u);
    EXPECT_EQ(reader.fileCounts()[0], (zlBdfPropertyCounts{0, 2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(reader.fileCounts()[1], (zlBdfPropertyCounts{1, 0, 0, 0, 0, 0, 0}));
}

// A card of the given name filled from its field texts, in the given width.
std::unique_ptr<zlBdfElementAbstract> makeCard(const char* name, QStringList fields, int width)
{
    std::unique_ptr<zlBdfElementAbstract> card = zlBdfCreateCard(name);
    // The parser takes a whole record with the card name as its first text. Callers pass only the
    // data fields, so the name is put in front here.
    fields.prepend(name);
    EXPECT_TRUE(card->parseFields(fields));
    card->setFieldWidth(width);
    return card;
}

TEST(BdfCardText, FixedFieldsWithCompactedReals)
{
    struct TextCase {
        const char* label;
        const char* name;
        QStringList fields;
        int width;
        QString text;
    };
    // A real is first written with six significant digits and shortened only if that text is wider
    // than its field. Shortening drops the zero before the point or the "e" and leading zero of
    // the exponent, then cuts digits without rounding again: -1.23457e-05 becomes -1.234-5, and
    // 0.000123457 becomes .0001234. Likewise -0.0009765625 is first rounded to -0.000976563, then
    // cut to -.000976. In 16 columns these texts fit and stay whole. A line holds eight small or
    // four large data fields, and the last field written is not padded.
    const TextCase cases[] = {
        {"small reals that fit stay",
         "GRID",
         {"1", "", "1e-05", "-0.5", "0.25"},
         8,
         "GRID    1               1e-05   -0.5    0.25"},
        {"small reals are compacted",
         "GRID",
         {"2", "", "-1.23457e-05", "1.23457e+06", "0.000123457"},
         8,
         "GRID    2               -1.234-51.2345+6.0001234"},
        {"large fields keep every real",
         "GRID",
         {"2", "", "-1.23457e-05", "1.23457e+06", "0.000123457"},
         16,
         "GRID*   2                               -1.23457e-05    1.23457e+06     \r\n*       0.000123457"},
        {"long texts are cut",
         "GRID",
         {"3", "", "", "", "", "", "123456789"},
         8,
         "GRID    3                                               12345678"},
        {"eight small fields per line, a mixed real compacted",
         "CQUAD4",
         {"1", "2", "3", "4", "5", "6", "0.000123457", "", "", "1", "0.5"},
         8,
         "CQUAD4  1       2       3       4       5       6       .0001234        \r\n                1      "
         " 0.5"},
        {"all fields empty", "GRID", {}, 8, "GRID"},
        // Reals halfway between two six-digit texts, which "%g" rounds away from zero: each field
        // holds its own text and the fields after it stay in their columns.
        {"halfway, small fields, fixed form",
         "GRID",
         {"1", "", "1234.125", "-98765.25", "123456.5"},
         8,
         "GRID    1               1234.13 -98765.3123457."},
        {"halfway, small fields, exponents compacted",
         "GRID",
         {"2", "", "1234565.", "-1234565.", "12345650."},
         8,
         "GRID    2               1.2345+6-1.234+61.2345+7"},
        {"halfway, small fields, fixed forms compacted and cut",
         "GRID",
         {"3", "", "0.01953125", "-0.0009765625", "-999999.5"},
         8,
         "GRID    3               .0195313-.000976-1e+06"},
        {"halfway, large fields",
         "GRID",
         {"4", "", "1234.125", "-1234565.", "-0.0009765625"},
         16,
         "GRID*   4                               1234.13         -1.23457e+06    \r\n*       -0.000976563"},
        {"halfway, a mixed field holding a real, then a field after it",
         "CQUAD4",
         {"1", "2", "3", "4", "5", "6", "1152.375", "0.5"},
         8,
         "CQUAD4  1       2       3       4       5       6       1152.38 0.5"},
        {"halfway, SPC values",
         "SPC",
         {"1", "3", "123", "1152.375", "4", "12", "-1234.125"},
         8,
         "SPC     1       3       123     1152.38 4       12      -1234.13"},
        // A text beyond ASCII takes the card through the field texts.
        {"halfway, beside a text beyond ASCII",
         "GRID",
         {"5", "", "1234.125", "2.", "3.", "", QString::fromUtf8("12\u00e9")},
         8,
         QString::fromUtf8("GRID    5               1234.13 2.      3.              12\u00e9")},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto card = makeCard(c.name, c.fields, c.width);
        EXPECT_EQ(card->cardText(), c.text);
        // The record report's 8-bit form gives the same bytes.
        QByteArray bytes;
        card->appendCardText(bytes);
        // The bytes are Latin-1, so the accented letter of the last case must be one byte; a UTF-8
        // result would fail here.
        EXPECT_EQ(bytes, c.text.toLatin1());
    }
}

// Texts beyond ASCII keep the toolkit's forms: characters kept as Latin-1, and a trailing
// no-break space trimmed like any white space.
TEST(BdfCardText, TextsBeyondAscii)
{
    const auto grid = makeCard("GRID", {"5", "", "1.", "2.", "3.", "", QString::fromUtf8("12\u00e9")}, 8);
    EXPECT_EQ(grid->cardText(),
              QString::fromUtf8("GRID    5               1.      2.      3.              12\u00e9"));
    // Starting from a non-empty array shows that the call adds to what is there and does not
    // replace it.
    QByteArray bytes("x");
    grid->appendCardText(bytes);
    EXPECT_EQ(bytes, QByteArray("xGRID    5               1.      2.      3.              12\xe9"));
    const auto padded = makeCard("GRID", {"6", "", "1.", "2.", "3.", "", QString::fromUtf8("12\u00a0")}, 8);
    EXPECT_EQ(padded->cardText(), QString("GRID    6               1.      2.      3.              12"));
}

// The deck mixes both field widths and puts the property after the nodes and the material. The log
// has its own order, with PSHELL first, so the records are not simply copied in deck order. The
// PARAM line is no recognized card and must be absent.
TEST(BdfRecordReports, RecognizedFileOfASixCardDeck)
{
    // Ids already count from 1 in sorted order, so renumbering leaves them as they are.
    const std::string deck = line({"GRID", "1", "", "0.", "0.", "0."}) + "\r\n" +
                             line({"GRID", "2", "", "1234567.", ".0001235", "-.5"}) + "\r\n" +
                             line({"GRID*", "3", "", "-.0000123457", "0."}, 16, "*G3") + "\r\n" +
                             line({"*G3", "0."}, 16) + "\r\n" + line({"MAT1", "1", "2.1+5", "", ".3"}) +
                             "\r\n" + line({"PSHELL", "1", "1", ".125"}) + "\r\n" + "PARAM   POST    -1\r\n" +
                             line({"CTRIA3", "1", "1", "1", "2", "3"}) + "\r\n";
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(QByteArray::fromStdString(deck))) << reader.errorMessage().toStdString();
    ASSERT_TRUE(reader.renumber());
    QTemporaryDir dir;
    const QString file = dir.path() + "/Recognized_BDF.log";
    reader.writeRecognized(file);
    // Values are written anew, not copied from the deck: 1234567. becomes 1.23457e+06 and then
    // 1.2345+6 to fit eight columns, 2.1+5 becomes 210000., and -.5 gains a zero. The heading is
    // compared byte for byte, so any change to its wording in the reader must be made here too.
    const QByteArray expected =
        "Data from the finite element classes recognized during reading the input *.bdf file. Used on the "
        "verifying stage to trace the correcteness or reading procedure and the procedures of indexes "
        "renumbering\r\n"
        "\r\n"
        "PSHELL  1       1       0.125\r\n"
        "GRID    1               0.      0.      0.\r\n"
        "GRID    2               1.2345+6.0001235-0.5\r\n"
        "GRID*   3                               -1.23457e-05    0.              \r\n"
        "*       0.\r\n"
        "MAT1    1       210000.         0.3\r\n"
        "CTRIA3  1       1       1       2       3\r\n";
    EXPECT_EQ(zlReadFileBytes(file), expected);

    // A file that cannot be opened is skipped.
    reader.writeRecognized(dir.path() + "/missing/Recognized_BDF.log");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing/Recognized_BDF.log"));
}

TEST(BdfRecordReports, UnrecognizedRecordsGoToTheProgramLog)
{
    // The capture must exist before the report is made, since its text is read back below in place
    // of a separate file.
    const zlLogCapture programLog;
    zlBdfReader reader;
    RecordingSink sink;
    reader.setSink(&sink);
    ASSERT_TRUE(reader.read("PARAM   POST    -1\nGRID    1\nCELAS2  7       1.0\n"));
    reader.reportUnrecognized("Unrecognized_BDF.log");
    const QString log = programLog.text();
    // Both unknown records appear in deck order, without the GRID read between them. Each ends in
    // CR LF, and the report adds one more line end after the last.
    EXPECT_EQ(log, "PARAM   POST    -1\r\nCELAS2  7       1.0\r\n\r\n");
    EXPECT_EQ(
        sink.calls.last(),
        "log 2 Records from the the input *.bdf file, which haven't been recognized during file reading are "
        "written to zelt.log file. Information is used on the verifying stage to trace the correcteness of "
        "reading procedure\r\n");
    // The file name passed to the report does not lead to a file of that name; the records go to
    // the program log alone.
    EXPECT_FALSE(QFileInfo::exists("Unrecognized_BDF.log"));
}

} // namespace

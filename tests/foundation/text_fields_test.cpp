// The checked fields of a text: line numbers of every line ending, the words of each refusal, the
// first refusal kept, bounds of counts, a text that ends inside its last line.
#include "foundation/text_fields.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

TEST(TextFields, LinesAndLineNumbersOfEveryEnding)
{
    // CR LF, LF and CR each end one line; an empty line between counts.
    const QByteArray text("a\r\nbb\n\rccc\r\r\ndd");
    const zlTextFields fields(QStringLiteral("f"), text);
    const QVector<zlTextLine> all = fields.lines(false);
    ASSERT_EQ(all.size(), 6);
    const int starts[] = {0, 3, 6, 7, 11, 13};
    const int lengths[] = {1, 2, 0, 3, 0, 2};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(all[k].start, starts[k]) << k;
        EXPECT_EQ(all[k].length, lengths[k]) << k;
        EXPECT_EQ(all[k].number, k + 1) << k;
        EXPECT_EQ(fields.lineAt(text.constData() + starts[k]), k + 1) << k;
    }
    // Asked backwards and between a CR and its LF, the answers are the same.
    for (int k = 5; k >= 0; --k)
        EXPECT_EQ(fields.lineAt(text.constData() + starts[k]), k + 1) << k;
    EXPECT_EQ(fields.lineAt(text.constData() + 2), 1);
    EXPECT_EQ(fields.lineAt(text.constData() + 12), 5);
    const QVector<zlTextLine> kept = fields.lines(true);
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept[2].number, 4);
    EXPECT_EQ(kept[3].number, 6);
    // Nothing after the last line end is a line.
    EXPECT_EQ(zlTextFields(QStringLiteral("f"), QByteArray("x\r\n")).lines(false).size(), 1);
    EXPECT_TRUE(zlTextFields(QStringLiteral("f"), QByteArray()).lines(false).isEmpty());
}

TEST(TextFields, RefusalsSayTheFileTheLineAndTheField)
{
    const QByteArray text("NumNodes = 3\r\n1 10 nan 0\r\n2 1e999 0 0\r\n");
    zlTextFields fields(QStringLiteral("/p/net.txt"), text);
    const int at = text.indexOf("nan");
    float value = -1.0f;
    EXPECT_FALSE(fields.toFloat(text.constData() + at, 3, "Y", value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(fields.why(),
              QStringLiteral("line 2 of \"/p/net.txt\", field Y: \"nan\" is not a finite number"));
    // The first refusal is kept.
    const int later = text.indexOf("1e999");
    EXPECT_FALSE(fields.toFloat(text.constData() + later, 5, "X", value));
    EXPECT_EQ(fields.why(),
              QStringLiteral("line 2 of \"/p/net.txt\", field Y: \"nan\" is not a finite number"));
    EXPECT_TRUE(fields.refused());

    zlTextFields second(QStringLiteral("/p/net.txt"), text);
    EXPECT_FALSE(second.toFloat(text.constData() + later, 5, "X", value));
    EXPECT_EQ(second.why(),
              QStringLiteral("line 3 of \"/p/net.txt\", field X: \"1e999\" is beyond the range of a float"));
    double twofold = -1.0;
    zlTextFields third(QStringLiteral("g"), text);
    EXPECT_FALSE(third.toDouble(QStringLiteral("1e999"), 7, "gap", twofold));
    EXPECT_EQ(third.why(),
              QStringLiteral("line 7 of \"g\", field gap: \"1e999\" is beyond the range of a double"));
    EXPECT_TRUE(zlTextFields(QStringLiteral("g"), text).toDouble(QStringLiteral("1e39"), 1, "gap", twofold));
    EXPECT_EQ(twofold, 1e39);
}

TEST(TextFields, CountsWithinWhatTheFileCanHold)
{
    const struct {
        const char* piece;
        int low;
        int high;
        int value;
        const char* words; // null: taken
    } cases[] = {
        {"12", 0, 12, 12, nullptr},
        {"0", 0, 12, 0, nullptr},
        {"13", 0, 12, 0, "13 is not within 0 to 12"},
        {"-1", 0, 12, 0, "-1 is not within 0 to 12"},
        {"2147483647", 0, 40, 0, "2147483647 is not within 0 to 40"},
        {"99999999999999999999", 0, 40, 0,
         "\"99999999999999999999\" is beyond the range of a 32-bit integer"},
        {" 7 ", 0, 40, 7, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        zlTextFields fields(QStringLiteral("f"), QByteArray());
        int value = -1;
        EXPECT_EQ(fields.toInt(QString::fromLatin1(c.piece), 4, "NumNodes", value, c.low, c.high), !c.words);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(fields.why(),
                  c.words ? QStringLiteral("line 4 of \"f\", field NumNodes: ") + c.words : QString());
    }
}

// A last line without its line end is whole where the format shows its fields complete, and cut
// where the format shows one missing or counts none.
TEST(TextFields, ALastLineWithoutItsLineEndIsWholeWhereItsFieldsAreComplete)
{
    const char* const cut = "line 2 of \"f\": it has no line end: the file ends inside it";
    const struct {
        const char* text;
        zlLastLine last;
        const char* words; // null: whole
    } cases[] = {
        {"", zlLastLine::notCounted, nullptr},
        {"1 2 0.5\r\n", zlLastLine::notCounted, nullptr},
        {"1 2 0.5\n", zlLastLine::missing, nullptr},
        {"1 2 0.5\r", zlLastLine::notCounted, nullptr},
        {"1 2 0.5\r\n3 4 0.2", zlLastLine::complete, nullptr},
        {"1 2 0.5\r\n3 4 0.2", zlLastLine::notCounted, cut},
        {"1 2 0.5\r\n3 4", zlLastLine::missing, cut},
        {"1 2", zlLastLine::notCounted, "line 1 of \"f\": it has no line end: the file ends inside it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zlTextFields fields(QStringLiteral("f"), QByteArray(c.text));
        EXPECT_EQ(fields.endsWhole(c.last), !c.words);
        EXPECT_EQ(fields.why(), c.words ? QString::fromLatin1(c.words) : QString());
    }
    zlTextFields file(QStringLiteral("f"), QByteArray());
    EXPECT_FALSE(file.refuseFile(QStringLiteral("it is empty")));
    EXPECT_EQ(file.why(), QStringLiteral("\"f\": it is empty"));
    const QByteArray text("a\nb\nc");
    zlTextFields at(QStringLiteral("f"), text);
    EXPECT_FALSE(at.refuseAt(text.constData() + 4, QStringLiteral("the file ends inside the quadrangle 7")));
    EXPECT_EQ(at.why(), QStringLiteral("line 3 of \"f\": the file ends inside the quadrangle 7"));
}

// A file's name in the words is data: quoted, a quote, a backslash, an escape, a line end and a
// mark that turns the text around shown escaped, so that a received file's name can neither add a
// line to a box nor reach a terminal as a command.
// A byte-order mark before a number and a Fortran D exponent are no number, told so; a format
// that passes over words takes a piece that starts with a letter for a word, any other piece that
// is no number for a number spoiled.
TEST(TextFields, AByteOrderMarkAndADExponentAreToldAndWordsAreTold)
{
    const struct {
        const char* piece;
        zlFieldRead read;
        float value;
        const char* words; // after `line 3 of "f", field x: `
    } cases[] = {
        {"0.25", zlFieldRead::number, 0.25f, nullptr},
        {"-1e-2", zlFieldRead::number, -0.01f, nullptr},
        {"alpha", zlFieldRead::word, 0.0f, nullptr},
        {"x", zlFieldRead::word, 0.0f, nullptr},
        {"3x", zlFieldRead::refused, 0.0f, "\"3x\" is not a number"},
        {"1e", zlFieldRead::refused, 0.0f, "\"1e\" is not a number"},
        {"#", zlFieldRead::word, 0.0f, nullptr},
        {"-x", zlFieldRead::word, 0.0f, nullptr},
        {"-.5e", zlFieldRead::refused, 0.0f, "\"-.5e\" is not a number"},
        {"inf", zlFieldRead::refused, 0.0f, "\"inf\" is not a finite number"},
        {"nan", zlFieldRead::refused, 0.0f, "\"nan\" is not a finite number"},
        {"1.5D-2", zlFieldRead::refused, 0.0f,
         "\"1.5D-2\" is not a number: a D exponent is not read, an E exponent is"},
        {"2d3", zlFieldRead::refused, 0.0f,
         "\"2d3\" is not a number: a D exponent is not read, an E exponent is"},
        {"\xEF\xBB\xBF"
         "0.5",
         zlFieldRead::refused, 0.0f,
         "\"\xEF\xBB\xBF"
         "0.5\" is not a number: the text starts with a byte-order mark (EF BB BF), which "
         "no 8-bit text holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        zlTextFields fields(QStringLiteral("f"), QByteArray());
        float value = -1.0f;
        EXPECT_EQ(fields.toFloatOrWord(QString::fromLatin1(c.piece), 3, "x", value), c.read);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(fields.why(),
                  c.words ? "line 3 of \"f\", field x: " + QString::fromLatin1(c.words) : QString());
    }
    // The same words where a whole number stands.
    zlTextFields whole(QStringLiteral("f"), QByteArray());
    int n = 0;
    EXPECT_FALSE(whole.toInt(QString::fromLatin1("\xEF\xBB\xBF"
                                                 "7"),
                             1, "n", n));
    EXPECT_TRUE(whole.why().endsWith("is not a number: the text starts with a byte-order mark (EF BB BF), "
                                     "which no 8-bit text holds"))
        << qPrintable(whole.why());
}

TEST(TextFields, TheFileIsNamedQuotedWithWhatItsNameHidesEscaped)
{
    const QString name = QStringLiteral("/p/a\x1b[2J\"b\\c\nd\u202e.txt");
    const QString shown = QStringLiteral("\"/p/a\\x1b[2J\\\"b\\\\c\\nd\\u202e.txt\"");
    const QByteArray text("1 nan\r\n2");
    zlTextFields field(name, text);
    float value = 0.0f;
    EXPECT_FALSE(field.toFloat(text.constData() + 2, 3, "Y", value));
    EXPECT_EQ(field.why(), "line 1 of " + shown + ", field Y: \"nan\" is not a finite number");
    zlTextFields line(name, text);
    EXPECT_FALSE(line.endsWhole(zlLastLine::notCounted));
    EXPECT_EQ(line.why(), "line 2 of " + shown + ": it has no line end: the file ends inside it");
    zlTextFields file(name, QByteArray());
    EXPECT_FALSE(file.refuseFile(QStringLiteral("it is empty")));
    EXPECT_EQ(file.why(), shown + ": it is empty");
}

TEST(TextFields, EveryFormOfANumberReadsAsTheToolkitReadsIt)
{
    // Values worked out by hand (or the limits of the types); the words as the refusals have them.
    const struct {
        const char* token;
        double real;           // as a double
        const char* realWords; // null: taken
        bool floatTaken;
        int whole;
        const char* wholeWords; // null: taken
    } cases[] = {
        {"+5", 5.0, nullptr, true, 5, nullptr},
        {"-17", -17.0, nullptr, true, -17, nullptr},
        {"00012", 12.0, nullptr, true, 12, nullptr},
        {"0000000000000000000000007", 7.0, nullptr, true, 7, nullptr},
        {".5", 0.5, nullptr, true, 0, "\".5\" is not a whole number"},
        {"5.", 5.0, nullptr, true, 0, "\"5.\" is not a whole number"},
        {"-.25", -0.25, nullptr, true, 0, "\"-.25\" is not a whole number"},
        {"1E+05", 100000.0, nullptr, true, 0, "\"1E+05\" is not a whole number"},
        {"2.5e-3", 0.0025, nullptr, true, 0, "\"2.5e-3\" is not a whole number"},
        {"4.9e-324", std::numeric_limits<double>::denorm_min(), nullptr, true, 0,
         "\"4.9e-324\" is not a whole number"},
        {"1e-400", 0.0, nullptr, true, 0, "\"1e-400\" is not a whole number"},
        {"1e39", 1e39, nullptr, false, 0, "\"1e39\" is not a whole number"},
        {"1e999", 0.0, "\"1e999\" is beyond the range of a double", false, 0,
         "\"1e999\" is not a whole number"},
        {"2147483647", 2147483647.0, nullptr, true, INT_MAX, nullptr},
        {"-2147483648", -2147483648.0, nullptr, true, INT_MIN, nullptr},
        {"2147483648", 2147483648.0, nullptr, true, 0,
         "\"2147483648\" is beyond the range of a 32-bit integer"},
        {"+-5", 0.0, "\"+-5\" is not a number", false, 0, "\"+-5\" is not a whole number"},
        {"1e", 0.0, "\"1e\" is not a number", false, 0, "\"1e\" is not a whole number"},
        {"0x10", 0.0, "\"0x10\" is not a number", false, 0, "\"0x10\" is not a whole number"},
        {"-inf", 0.0, "\"-inf\" is not a finite number", false, 0, "\"-inf\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // The token on the second line of a text, read from its place and as a piece cut out.
        const QByteArray text = QByteArray("x\n ") + c.token + " \n";
        const char* at = text.constData() + 3;
        const int length = static_cast<int>(std::strlen(c.token));
        const QString piece = QString::fromLatin1(c.token);
        const auto words = [](const char* w) {
            return w ? QStringLiteral("line 2 of \"f\", field v: ") + QString::fromLatin1(w) : QString();
        };
        zlTextFields a(QStringLiteral("f"), text), b(QStringLiteral("f"), text);
        double real = -1.0, cut = -1.0;
        EXPECT_EQ(a.toDouble(at, length, "v", real), !c.realWords);
        EXPECT_EQ(b.toDouble(piece, 2, "v", cut), !c.realWords);
        EXPECT_EQ(a.why(), words(c.realWords));
        EXPECT_EQ(b.why(), words(c.realWords));
        EXPECT_EQ(std::signbit(real), std::signbit(c.real));
        EXPECT_EQ(real, c.real);
        EXPECT_EQ(cut, c.real);
        zlTextFields f(QStringLiteral("f"), text);
        float single = -1.0f;
        EXPECT_EQ(f.toFloat(at, length, "v", single), c.floatTaken);
        EXPECT_EQ(single, c.floatTaken ? static_cast<float>(c.real) : 0.0f);
        zlTextFields w(QStringLiteral("f"), text), p(QStringLiteral("f"), text);
        int whole = -1, wholePiece = -1;
        EXPECT_EQ(w.toInt(at, length, "v", whole), !c.wholeWords);
        EXPECT_EQ(p.toInt(piece, 2, "v", wholePiece), !c.wholeWords);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(wholePiece, c.whole);
        EXPECT_EQ(w.why(), words(c.wholeWords));
        EXPECT_EQ(p.why(), words(c.wholeWords));
    }
    // A float beyond FLT_MAX is refused with the words of a float.
    const QByteArray big("3.5e38\n");
    zlTextFields f(QStringLiteral("f"), big);
    float single = -1.0f;
    EXPECT_FALSE(f.toFloat(big.constData(), 6, "v", single));
    EXPECT_EQ(f.why(), QStringLiteral("line 1 of \"f\", field v: \"3.5e38\" is beyond the range of a float"));
}

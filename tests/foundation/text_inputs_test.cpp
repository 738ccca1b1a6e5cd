// The bounded reading of text inputs: only regular files, no file past the size bound, no line
// past the line bound, each refusal at once and in words.
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "foundation/reading/text_lines.h"

#include "odd_inputs.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <type_traits>

namespace
{

// A reader is handed a file of a project, made by its folder, or an outside path, said to be one:
// a bare name, or a folder forgotten, does not compile.
template <typename, typename = void> struct ReadsText : std::false_type {
};
template <typename T>
struct ReadsText<T, std::void_t<decltype(zlReadTextInput(std::declval<T>(), static_cast<QByteArray*>(nullptr),
                                                         static_cast<QString*>(nullptr)))>> : std::true_type {
};
template <typename, typename = void> struct ReadsWhole : std::false_type {
};
template <typename T>
struct ReadsWhole<T, std::void_t<decltype(zlReadInputFile(std::declval<T>(), std::declval<QByteArray&>(),
                                                          static_cast<QString*>(nullptr)))>>
    : std::true_type {
};
template <typename, typename = void> struct OpensInput : std::false_type {
};
template <typename T>
struct OpensInput<T,
                  std::void_t<decltype(zlOpenInputFile(std::declval<QFile&>(), std::declval<T>(),
                                                       QIODevice::ReadOnly, static_cast<QString*>(nullptr)))>>
    : std::true_type {
};
template <typename, typename = void> struct ReadsLines : std::false_type {
};
template <typename T>
struct ReadsLines<T, std::void_t<decltype(zlReadTextLines(std::declval<T>(), std::declval<QStringList&>(),
                                                          static_cast<QString*>(nullptr)))>>
    : std::true_type {
};
static_assert(ReadsText<zlOutsidePath>::value && ReadsText<zlProjectFile>::value);
static_assert(!ReadsText<QString>::value && !ReadsText<const char*>::value &&
              !ReadsText<std::nullptr_t>::value);
static_assert(ReadsWhole<zlOutsidePath>::value && !ReadsWhole<QString>::value);
static_assert(OpensInput<zlOutsidePath>::value && !OpensInput<QString>::value);
static_assert(ReadsLines<zlProjectFile>::value && !ReadsLines<QString>::value);
// Only a folder makes a file of it; an outside path is one only where the code says so.
static_assert(!std::is_constructible<zlProjectFile, std::shared_ptr<const zlProjectFolder>, QString>::value);
static_assert(!std::is_convertible<QString, zlOutsidePath>::value);
static_assert(!std::is_constructible<zlFileTarget, QString>::value);
static_assert(!std::is_constructible<zlFileTarget, std::shared_ptr<zlProjectFolder>>::value);

} // namespace

TEST(TextInputs, OddInputsAreRefusedAtOnceWithTheirReason)
{
    const zlInputLimitsScope limits(16, 4096);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const zlOddInput kinds[] = {zlODD_PIPE, zlODD_DEVICE, zlODD_FOLDER, zlODD_SPARSE, zlODD_LONG_LINE};
    for (const zlOddInput kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QString name = dir.filePath(QStringLiteral("input.dat"));
        ASSERT_TRUE(zlMakeOddInput(kind, name));
        QStringList lines{QStringLiteral("left over")};
        EXPECT_FALSE(zlReadTextLines(zlOutsidePath(name), lines));
        QByteArray text("left over");
        QString why;
        EXPECT_FALSE(zlReadTextInput(zlOutsidePath(name), &text, &why));
        EXPECT_EQ(why, zlOddInputReason(kind, name));
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(TextInputs, TheLineBoundCountsLinesOfEveryEnding)
{
    const zlInputLimitsScope limits(4, 4096);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* text;
        int size;
        int longLine; // 0: read whole
        int zeroLine; // the line of a zero byte, which refuses the text
    } cases[] = {
        {"abcd\r\nefgh\r\n", 12, 0, 0},     // lines at the bound
        {"abcd\r\nefghi\r\n", 13, 2, 0},    // CR LF ends one line
        {"ab\ncd\nefghi", 11, 3, 0},        // LF, the last line without an end
        {"ab\rcd\r\refghi", 12, 4, 0},      // CR alone, an empty line between
        {"abcd\0efghijk", 12, 0, 1},        // a zero byte in a line
        {"ab\r\ncd\r\n\0\0\0\0", 12, 0, 3}, // zeros after the last line end
        {"abcdefghijklmnop", 16, 1, 0},     // past the bound across a whole block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString name = dir.filePath(QStringLiteral("lines.txt"));
        zlWriteFileBytes(name, QByteArray(c.text, c.size));
        QByteArray text;
        QString why;
        const bool whole = c.longLine == 0 && c.zeroLine == 0;
        EXPECT_EQ(zlReadTextInput(zlOutsidePath(name), &text, &why), whole);
        if (whole) {
            EXPECT_EQ(text, QByteArray(c.text, c.size));
            EXPECT_TRUE(why.isEmpty());
        } else if (c.zeroLine > 0) {
            EXPECT_TRUE(text.isEmpty());
            EXPECT_EQ(why, QStringLiteral("line %1 of \"%2\" holds a zero byte: it is no text")
                               .arg(c.zeroLine)
                               .arg(name));
        } else {
            EXPECT_EQ(why,
                      QStringLiteral("line %1 of \"%2\" is longer than 4 bytes").arg(c.longLine).arg(name));
        }
    }
}

TEST(TextInputs, TheDefaultBoundsAreOneMebibytePerLineAndAQuarterGibibyteInAll)
{
    EXPECT_EQ(zlInputLineLimit(), qint64(1) << 20);
    EXPECT_EQ(zlInputSizeLimit(), qint64(256) << 20);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One line of exactly 1 MiB reads; one byte more stops the read in its first line.
    const QString name = dir.filePath(QStringLiteral("long.txt"));
    zlWriteFileBytes(name, QByteArray(1 << 20, 'x') + "\r\n");
    QByteArray text;
    EXPECT_TRUE(zlReadTextInput(zlOutsidePath(name), &text, nullptr));
    EXPECT_EQ(text.size(), (1 << 20) + 2);
    zlWriteFileBytes(name, QByteArray((1 << 20) + 1, 'x'));
    QString why;
    EXPECT_FALSE(zlReadTextInput(zlOutsidePath(name), nullptr, &why));
    EXPECT_EQ(why, QStringLiteral("line 1 of \"%1\" is longer than 1048576 bytes").arg(name));
}

// A text refused for a zero byte or a long line names its file quoted, an escape, a line feed and
// a mark that turns the direction in the name shown escaped, a "%1" in it kept as it is.
TEST(TextInputs, ARefusedTextNamesItsFileQuoted)
{
    const zlInputLimitsScope limits(8, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QString leaf;
        const char* shown;
    } names[] = {
        {QStringLiteral("a\x1b[31mb.txt"), "a\\x1b[31mb.txt"},
        {QStringLiteral("a\nError: b.txt"), "a\\nError: b.txt"},
        {QStringLiteral("a%1%2b.txt"), "a%1%2b.txt"},
        {QStringLiteral("a") + QChar(0x202e) + QStringLiteral("txt.b"), "a\\u202etxt.b"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.shown);
        const QString name = dir.filePath(n.leaf);
        const QString quoted = "\"" + dir.path() + "/" + QString::fromLatin1(n.shown) + "\"";
        zlWriteFileBytes(name, QByteArray("x\r\n\0", 4));
        QString why;
        EXPECT_FALSE(zlReadTextInput(zlOutsidePath(name), nullptr, &why));
        EXPECT_EQ(why, "line 2 of " + quoted + " holds a zero byte: it is no text");
        zlWriteFileBytes(name, "x\r\n123456789\r\n");
        EXPECT_FALSE(zlReadTextInput(zlOutsidePath(name), nullptr, &why));
        EXPECT_EQ(why, "line 2 of " + quoted + " is longer than 8 bytes");
    }
}

TEST(TextInputs, WholeInputsKeepTheSizeBound)
{
    const zlInputLimitsScope limits(16, 100);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("whole.bin"));
    const struct {
        int size;
        bool read;
    } cases[] = {{100, true}, {101, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // No line ends: a binary input knows no line bound.
        zlWriteFileBytes(name, QByteArray(c.size, 'y'));
        QByteArray bytes;
        QString why;
        EXPECT_EQ(zlReadInputFile(zlOutsidePath(name), bytes, &why), c.read);
        EXPECT_EQ(bytes.size(), c.read ? c.size : 0);
        EXPECT_EQ(why, c.read ? QString() : QStringLiteral("it is larger than 100 bytes"));
    }
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, name));
    QByteArray bytes;
    QString why;
    EXPECT_FALSE(zlReadInputFile(zlOutsidePath(name), bytes, &why));
    EXPECT_EQ(why, QStringLiteral("it is a pipe, not a regular file"));
}

TEST(TextInputs, AProjectsInputIsReadFromTheFolderHeldAnOutsidePathFromWhatItsNameNamesNow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/gaps")));
    zlWriteFileBytes(project + QStringLiteral("/gaps/g.txt"), "held\r\n");
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(project);
    ASSERT_TRUE(held);
    // The folder moves away; another one, with a file of the same name, takes its path.
    ASSERT_TRUE(QDir().rename(project, dir.filePath(QStringLiteral("moved"))));
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/gaps")));
    zlWriteFileBytes(project + QStringLiteral("/gaps/g.txt"), "other\r\n");
    const zlFileTarget file = held->file(QStringLiteral("gaps/g.txt"));
    EXPECT_EQ(file.path(), project + QStringLiteral("/gaps/g.txt"));
    QByteArray text;
    QString why;
    ASSERT_TRUE(zlReadTextInput(file, &text, &why)) << why.toStdString();
    EXPECT_EQ(text, "held\r\n");
    QStringList lines;
    ASSERT_TRUE(zlReadTextLines(zlFileTargetIn(*held, file.path()), lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("held")});
    ASSERT_TRUE(zlReadInputFile(zlOutsidePath(file.path()), text, &why)) << why.toStdString();
    EXPECT_EQ(text, "other\r\n");
    // A deck's include is reached as the deck is.
    EXPECT_EQ(zlFileTargetLike(file, project + QStringLiteral("/gaps/h.txt")).folder(), held);
    EXPECT_EQ(zlFileTargetLike(zlOutsidePath(file.path()), project + QStringLiteral("/gaps/h.txt")).folder(),
              nullptr);
}

// The bounded reading of text inputs: only regular files, no file past the size bound, no line
// past the line bound, each refusal at once and in words.
#include "foundation/input_files.h"
#include "foundation/outside_path.h"
#include "foundation/text_lines.h"

#include "odd_inputs.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
        const char* kept;
    } cases[] = {
        {"abcd\r\nefgh\r\n", 12, 0, "abcd\r\nefgh\r\n"}, // lines at the bound
        {"abcd\r\nefghi\r\n", 13, 2, ""},                // CR LF ends one line
        {"ab\ncd\nefghi", 11, 3, ""},                    // LF, the last line without an end
        {"ab\rcd\r\refghi", 12, 4, ""},                  // CR alone, an empty line between
        {"abcd\0efghijk", 12, 0, "abcd"},                // nothing after a zero byte counts
        {"abcdefghijklmnop", 16, 1, ""},                 // past the bound across a whole block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString name = dir.filePath(QStringLiteral("lines.txt"));
        zlWriteFileBytes(name, QByteArray(c.text, c.size));
        QByteArray text;
        QString why;
        EXPECT_EQ(zlReadTextInput(zlOutsidePath(name), &text, &why), c.longLine == 0);
        if (c.longLine == 0) {
            EXPECT_EQ(text, QByteArray(c.kept));
            EXPECT_TRUE(why.isEmpty());
        } else {
            EXPECT_EQ(why, QStringLiteral("line %1 of %2 is longer than 4 bytes").arg(c.longLine).arg(name));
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
    EXPECT_EQ(why, QStringLiteral("line 1 of %1 is longer than 1048576 bytes").arg(name));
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

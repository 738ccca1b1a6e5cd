// The program's little-endian binary form: known bytes, arrays over the write chunk, records
// and reads past the end.
#include "foundation/binary_stream.h"
#include "foundation/message_tables.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

TEST(BinaryStream, KnownBytes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    zlBinaryWriter out(buffer);
    out.putInt(-2);
    out.putFloat(1.5f);
    out.putDouble(-0.25);
    out.putText("ab");
    // -2, 1.5f = 0x3fc00000, -0.25 = 0xbfd0000000000000, then 2, 'a', 'b', 0.
    EXPECT_EQ(buffer.data().toHex(), QByteArray("feffffff"
                                                "0000c03f"
                                                "000000000000d0bf"
                                                "02000000616200"));
}

TEST(BinaryStream, ArraysOverTheChunkRoundTrip)
{
    const std::size_t n = (1u << 16) + 3;
    std::vector<double> values(n);
    std::vector<int32_t> ints(n);
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = std::ldexp(static_cast<double>(i) + 0.125, static_cast<int>(i % 40) - 20);
        ints[i] = static_cast<int32_t>(i * 2654435761u);
    }
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(zlWriteDoubles(buffer, values.data(), n));
    ASSERT_TRUE(zlWriteInt32s(buffer, ints.data(), n));
    const QByteArray bytes = buffer.data();
    ASSERT_EQ(bytes.size(), static_cast<int>(n * 12));
    std::vector<double> backValues(n);
    std::vector<int32_t> backInts(n);
    zlDecodeDoubles(bytes.constData(), backValues.data(), n);
    zlDecodeInt32s(bytes.constData() + n * 8, backInts.data(), n);
    EXPECT_EQ(backValues, values);
    EXPECT_EQ(backInts, ints);

    buffer.seek(0);
    zlBinaryReader in(buffer, QStringLiteral("f.bin"));
    std::vector<double> viaReader(n);
    ASSERT_TRUE(in.getDoubles("value", viaReader.data(), static_cast<int>(n)));
    EXPECT_EQ(viaReader, values);
}

TEST(BinaryStream, ReadsPastTheEndFailForGood)
{
    QByteArray bytes = QByteArray::fromHex("0000000000000840"
                                           "01000000"); // 3.0, then 1
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    zlBinaryReader in(buffer, QStringLiteral("f.bin"));
    double d = 0.0;
    ASSERT_TRUE(in.getDouble("first", d));
    EXPECT_EQ(d, 3.0);
    double more[2] = {7.0, 7.0};
    EXPECT_FALSE(in.getDoubles("more", more, 2)); // 8 bytes asked for 2 values, 4 remain
    EXPECT_EQ(more[0], 7.0);
    int32_t i = 0;
    EXPECT_FALSE(in.getInt("last", i)); // the reader stays failed
    EXPECT_TRUE(in.refused());
    EXPECT_EQ(in.why().toStdString(),
              "byte 8 of \"f.bin\", field more: 2 values cannot follow in the 4 bytes left");
}

// A float or double that is not finite fails the read as a short one does, and says so with its
// byte; a finite one, however large or small, is read.
TEST(BinaryStream, ValuesThatAreNotFiniteAreRefused)
{
    const struct {
        const char* hex; // a 4-byte int, then the value
        bool twofold;
        const char* words; // null: read
    } cases[] = {
        {"07000000"
         "0000c07f",
         false, "byte 4, field value: nan is not a finite number"}, // a float NaN
        {"07000000"
         "0000807f",
         false, "byte 4, field value: inf is not a finite number"}, // +inf
        {"07000000"
         "000080ff",
         false, "byte 4, field value: -inf is not a finite number"}, // -inf
        {"07000000"
         "ffff7f7f",
         false, nullptr}, // FLT_MAX
        {"07000000"
         "01000000",
         false, nullptr}, // the least denormal
        {"07000000"
         "000000000000f87f",
         true, "byte 4, field value: nan is not a finite number"}, // a double NaN
        {"07000000"
         "000000000000f07f",
         true, "byte 4, field value: inf is not a finite number"},
        {"07000000"
         "ffffffffffffef7f",
         true, nullptr}, // DBL_MAX
        {"07000000"
         "0000c0",
         false, "byte 4, field value: the file ends inside a record (4 bytes wanted, 3 left)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        QByteArray bytes = QByteArray::fromHex(c.hex);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        zlBinaryReader in(buffer, QString());
        int32_t i = 0;
        ASSERT_TRUE(in.getInt("count", i));
        float f = 5.0f;
        double d = 5.0;
        EXPECT_EQ(c.twofold ? in.getDouble("value", d) : in.getFloat("value", f), c.words == nullptr);
        EXPECT_EQ(in.why().toStdString(), c.words ? c.words : "");
        if (c.words) {
            EXPECT_EQ(f, 5.0f); // left as it was
            EXPECT_EQ(d, 5.0);
        }
    }
    // In an array the first value that is not finite stops it.
    QByteArray bytes = QByteArray::fromHex("0000803f"
                                           "0000c07f"
                                           "00000040");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    zlBinaryReader in(buffer, QString());
    float values[3] = {0, 0, 0};
    EXPECT_FALSE(in.getFloats("value", values, 3));
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(in.why().toStdString(), "byte 4, field value: nan is not a finite number");
}

// The reader's refusal in the words of the text fields: the file, the byte, the record it is in
// and the field; a refusal of the record as a whole names no field; only the first refusal is kept,
// and registered() hands it on as the reader's failure.
TEST(BinaryStream, ARefusalNamesTheFileTheByteAndTheFieldAndIsHandedOnInOneCall)
{
    QByteArray bytes = QByteArray::fromHex("02000000"
                                           "0000c07f");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    zlBinaryReader in(buffer, QStringLiteral("/p/s.bin"));
    EXPECT_EQ(in.fileName(), QStringLiteral("/p/s.bin"));
    int32_t count = 0;
    ASSERT_TRUE(in.getInt("count", count));
    EXPECT_FALSE(in.refused());
    in.setRecord(QStringLiteral("stage 1 of 2"));
    float force = 0.0f;
    EXPECT_FALSE(in.getFloat("force", force));
    EXPECT_FALSE(in.refuse(QStringLiteral("a later fault"))); // the first refusal is kept
    EXPECT_EQ(
        in.why(),
        QStringLiteral("byte 4 of \"/p/s.bin\" in stage 1 of 2, field force: nan is not a finite number"));
    zlSetErrorFileName(QStringLiteral("other"));
    EXPECT_EQ(in.registered(7), 7);
    EXPECT_EQ(zlErrorFileName(), QStringLiteral("/p/s.bin"));
    EXPECT_EQ(zlErrorReason(), in.why());

    buffer.seek(8);
    zlBinaryReader record(buffer, QStringLiteral("/p/s.bin"));
    EXPECT_FALSE(record.refuse(QStringLiteral("3 bytes follow its last record")));
    EXPECT_EQ(record.why(), QStringLiteral("byte 8 of \"/p/s.bin\": 3 bytes follow its last record"));
}

// The file's name in the words is quoted, an escape and a line end in it shown escaped.
TEST(BinaryStream, TheFileIsNamedQuotedWithWhatItsNameHidesEscaped)
{
    QByteArray bytes("\x01\x02", 2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    zlBinaryReader in(buffer, QStringLiteral("/p/s\x1b]0;x\x07\n.bin"));
    int32_t count = 0;
    EXPECT_FALSE(in.getInt("count", count));
    EXPECT_EQ(in.why(),
              QStringLiteral("byte 0 of \"/p/s\\x1b]0;x\\x07\\n.bin\", field count: the file ends inside "
                             "a record (4 bytes wanted, 2 left)"));
}

// Pages of +0.0 after an 8-byte header are left out: 4096 values from file offset 8, so the first
// page holds values 0 .. 510, page p >= 1 values 512p - 1 .. 512p + 510 and the last one value
// 4095 alone. The file (written over the one before) reads back byte for byte as zlWriteDoubles writes it;
// -0.0 is written.
TEST(BinaryStream, ZeroPagesAreNotWritten)
{
    struct Case {
        std::vector<std::size_t> nonzero;
        double value;
        std::size_t bytes;
    };
    const Case cases[] = {
        {{0}, 1.0, 511 * 8},           // the first page
        {{1000}, 1.0, 4096},           // page 1
        {{1000, 1022}, 1.0, 4096},     // the same page
        {{1000, 1023}, 2.5, 2 * 4096}, // pages 1 and 2, one run
        {{1000, 3000}, 1.0, 2 * 4096}, // pages 1 and 5, two runs
        {{4095}, 1.0, 8},              // the last page
        {{1000}, -0.0, 4096},          // negative zero is a value
        {{}, 1.0, 0},                  // all zeros, over the file of the case before: the length
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        std::vector<double> values(4096, 0.0);
        for (std::size_t k : c.nonzero)
            values[k] = c.value;
        const QString name = dir.filePath("sparse");
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const int32_t header[2] = {4096, 1};
        ASSERT_TRUE(zlWriteInt32s(file, header, 2));
        std::size_t written = 12345;
        ASSERT_TRUE(zlWriteDoublesSkippingZeroPages(file, values.data(), values.size(), &written));
        file.close();
        EXPECT_EQ(written, c.bytes) << c.nonzero.size();

        QBuffer dense;
        dense.open(QIODevice::WriteOnly);
        ASSERT_TRUE(zlWriteInt32s(dense, header, 2));
        ASSERT_TRUE(zlWriteDoubles(dense, values.data(), values.size()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == dense.data()) << c.nonzero.size();
    }
}

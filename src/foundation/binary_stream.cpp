// Little-endian binary conversion, arrays on a device and binary records.
#include "foundation/binary_stream.h"

#include "foundation/memory_info.h"
#include "foundation/message_tables.h"
#include "foundation/shown_text.h"

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// T is the value type, U the unsigned integer of its size.
template <typename T, typename U> void decodeLittle(const char* bytes, T* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Reads through the byte pointer, which need not be aligned for U.
        const U bits = qFromLittleEndian<U>(bytes + i * sizeof(T));
        // Copies the bit pattern and converts no number: the bits 0x3F800000 become the float 1.0,
        // not 1065353216.0. Going through memcpy also avoids reading an integer through a pointer
        // of another type.
        std::memcpy(out + i, &bits, sizeof(T));
    }
}

// The inverse of decodeLittle; bytes must have room for count * sizeof(T) bytes.
template <typename T, typename U> void encodeLittle(const T* values, std::size_t count, char* bytes)
{
    for (std::size_t i = 0; i < count; ++i) {
        U bits;
        std::memcpy(&bits, values + i, sizeof(T));
        qToLittleEndian<U>(bits, bytes + i * sizeof(T));
    }
}

template <typename T, typename U> bool writeLittle(QIODevice& device, const T* values, std::size_t count)
{
    // Counted in values, not bytes: a full chunk of doubles takes a buffer of 65536 * 8 = 524288
    // bytes.
    constexpr std::size_t chunk = 1 << 16;
    // A short array gets a buffer of just its own size. With count 0 the loop does not run and the
    // answer is true.
    std::vector<char> buffer(std::min(count, chunk) * sizeof(T));
    for (std::size_t start = 0; start < count; start += chunk) {
        const std::size_t n = std::min(chunk, count - start);
        encodeLittle<T, U>(values + start, n, buffer.data());
        const qint64 bytes = static_cast<qint64>(n * sizeof(T));
        // A partial write counts as a failure; the chunks written before it stay on the device.
        if (device.write(buffer.data(), bytes) != bytes)
            return false;
    }
    return true;
}

} // namespace

void zlDecodeInt32s(const char* bytes, int32_t* out, std::size_t count)
{
    decodeLittle<int32_t, quint32>(bytes, out, count);
}

void zlDecodeUInt16s(const char* bytes, uint16_t* out, std::size_t count)
{
    decodeLittle<uint16_t, quint16>(bytes, out, count);
}

void zlDecodeFloats(const char* bytes, float* out, std::size_t count)
{
    decodeLittle<float, quint32>(bytes, out, count);
}

void zlDecodeDoubles(const char* bytes, double* out, std::size_t count)
{
    decodeLittle<double, quint64>(bytes, out, count);
}

void zlEncodeInt32s(const int32_t* values, std::size_t count, char* bytes)
{
    encodeLittle<int32_t, quint32>(values, count, bytes);
}

void zlEncodeFloats(const float* values, std::size_t count, char* bytes)
{
    encodeLittle<float, quint32>(values, count, bytes);
}

void zlEncodeDoubles(const double* values, std::size_t count, char* bytes)
{
    encodeLittle<double, quint64>(values, count, bytes);
}

bool zlWriteInt32s(QIODevice& device, const int32_t* values, std::size_t count)
{
    return writeLittle<int32_t, quint32>(device, values, count);
}

bool zlWriteDoubles(QIODevice& device, const double* values, std::size_t count)
{
    return writeLittle<double, quint64>(device, values, count);
}

bool zlWriteDoublesSkippingZeroPages(QFileDevice& file, const double* values, std::size_t count,
                                     std::size_t* written)
{
    constexpr qint64 page = static_cast<qint64>(zlPageSize);
    const qint64 start = file.pos();
    // From a position such as 4, a double would straddle each page boundary and no page could be
    // judged by whole values, so everything is written.
    if (start % 8 != 0) {
        if (written)
            *written = count * 8;
        return zlWriteDoubles(file, values, count);
    }
    // Compares bits, not numbers: -0.0 equals 0.0 but has its sign bit set, so its page is written
    // and the sign survives.
    const auto allZero = [values](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            uint64_t bits;
            std::memcpy(&bits, values + k, 8);
            if (bits != 0)
                return false;
        }
        return true;
    };
    // Runs of pages holding a value other than +0.0 are written in one piece each.
    std::size_t bytes = 0;
    std::size_t runBegin = 0;
    bool inRun = false;
    // Seeks before each run because passing over zero pages does not move the file position. The
    // run covers the values from runBegin up to, not including, runEnd.
    const auto writeRun = [&](std::size_t runEnd) {
        bytes += (runEnd - runBegin) * 8;
        return file.seek(start + static_cast<qint64>(runBegin) * 8) &&
               zlWriteDoubles(file, values + runBegin, runEnd - runBegin);
    };
    std::size_t k = 0;
    while (k < count) {
        const qint64 offset = start + static_cast<qint64>(k) * 8;
        // Ends the step at the next page boundary of the file, not of the array. From start 4000
        // the first step takes (4096 - 4000) / 8 = 12 values and the following ones 512, the last
        // one cut off at count.
        const std::size_t end = std::min(count, k + static_cast<std::size_t>((page - offset % page) / 8));
        const bool zero = allZero(k, end);
        // The first zero page after a run closes it at k; a further zero page changes nothing, and
        // adjacent non-zero pages simply extend the open run.
        if (zero && inRun) {
            if (!writeRun(k))
                return false;
            inRun = false;
        } else if (!zero && !inRun) {
            runBegin = k;
            inRun = true;
        }
        k = end;
    }
    // A run that reaches the end of the array meets no zero page to close it, so it is written
    // here.
    if (inRun && !writeRun(count))
        return false;
    if (written)
        *written = bytes;
    // Zeros at the end: the file is lengthened to hold them.
    const qint64 total = start + static_cast<qint64>(count) * 8;
    return file.size() >= total || (file.flush() && file.resize(total));
}

QString zlDeviceFileName(const QIODevice& device)
{
    const auto* file = qobject_cast<const QFileDevice*>(&device);
    return file ? file->fileName() : QString();
}

void zlBinaryWriter::putInt(int32_t value)
{
    char bytes[4];
    zlEncodeInt32s(&value, 1, bytes);
    m_device.write(bytes, 4);
}

void zlBinaryWriter::putFloat(float value)
{
    char bytes[4];
    zlEncodeFloats(&value, 1, bytes);
    m_device.write(bytes, 4);
}

void zlBinaryWriter::putDouble(double value)
{
    char bytes[8];
    zlEncodeDoubles(&value, 1, bytes);
    m_device.write(bytes, 8);
}

void zlBinaryWriter::putInts(const int32_t* values, int count)
{
    // The clamp turns a negative count into 0; converted directly to size_t it would become a huge
    // length.
    zlWriteInt32s(m_device, values, static_cast<std::size_t>(std::max(0, count)));
}

void zlBinaryWriter::putFloats(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        putFloat(values[i]);
}

void zlBinaryWriter::putDoubles(const double* values, int count)
{
    zlWriteDoubles(m_device, values, static_cast<std::size_t>(std::max(0, count)));
}

void zlBinaryWriter::putText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // The count leaves out the zero byte: "abc" puts the count 3 and then four bytes.
    putInt(static_cast<int32_t>(bytes.size()));
    // Reading one byte past size() is allowed, since QByteArray keeps a zero after its data.
    m_device.write(bytes.constData(), bytes.size() + 1); // with the terminating zero
}

zlBinaryReader::zlBinaryReader(QIODevice& device, const QString& fileName)
    : m_device(device), m_fileName(fileName)
{
}

int64_t zlBinaryReader::remaining() const
{
    return m_device.bytesAvailable();
}

bool zlBinaryReader::fail(const char* field, const QString& words, int back)
{
    // Later refusals are mostly consequences of the first, so its words are kept.
    if (!m_why.isEmpty())
        return false;
    // A value refused after it was read lies behind the position: a float at byte 12 leaves the
    // device at 16, and back = 4 names byte 12 again.
    QString where = QStringLiteral("byte %1").arg(m_device.pos() - back);
    if (!m_fileName.isEmpty())
        where += QStringLiteral(" of ") + zlQuotedName(m_fileName);
    if (!m_record.isEmpty())
        where += QStringLiteral(" in ") + m_record;
    if (field)
        where += QStringLiteral(", field ") + QString::fromLatin1(field);
    // The words begin with the byte position, so m_why is never empty after a refusal; refused()
    // relies on that.
    m_why = where + QStringLiteral(": ") + words;
    return false;
}

bool zlBinaryReader::refuse(const QString& words)
{
    return fail(nullptr, words);
}

void zlBinaryReader::registerRefusal() const
{
    zlSetErrorFileName(m_fileName);
    zlSetErrorReason(m_why);
}

bool zlBinaryReader::readBytes(const char* field, char* out, int64_t count)
{
    if (refused())
        return false;
    const int64_t left = remaining();
    // Checked before anything is read, so a short file leaves the position at the start of the
    // value and the words name that byte.
    if (count > left)
        return fail(
            field,
            QStringLiteral("the file ends inside a record (%1 bytes wanted, %2 left)").arg(count).arg(left));
    // Bytes that should be there can still fail to arrive, and then the device's own error text
    // goes into the words.
    if (m_device.read(out, count) != count)
        return fail(field, QStringLiteral("it cannot be read (%1)").arg(m_device.errorString()));
    return true;
}

bool zlBinaryReader::getByte(const char* field, char& value)
{
    return readBytes(field, &value, 1);
}

bool zlBinaryReader::getInt(const char* field, int32_t& value)
{
    char bytes[4];
    if (!readBytes(field, bytes, 4))
        return false;
    zlDecodeInt32s(bytes, &value, 1);
    return true;
}

bool zlBinaryReader::getFloat(const char* field, float& value)
{
    char bytes[4];
    if (!readBytes(field, bytes, 4))
        return false;
    // Decoded into a local first, so that a nan or inf never reaches the caller's variable.
    float read = 0.0f;
    zlDecodeFloats(bytes, &read, 1);
    if (!std::isfinite(read))
        return fail(field, QStringLiteral("%1 is not a finite number").arg(double(read)), 4);
    value = read;
    return true;
}

bool zlBinaryReader::getDouble(const char* field, double& value)
{
    char bytes[8];
    if (!readBytes(field, bytes, 8))
        return false;
    double read = 0.0;
    zlDecodeDoubles(bytes, &read, 1);
    if (!std::isfinite(read))
        return fail(field, QStringLiteral("%1 is not a finite number").arg(read), 8);
    value = read;
    return true;
}

namespace
{

QString cannotFollow(int count, int64_t left)
{
    return QStringLiteral("%1 values cannot follow in the %2 bytes left").arg(count).arg(left);
}

} // namespace

bool zlBinaryReader::getInts(const char* field, int32_t* values, int count)
{
    // The whole array is checked before its first value is read. The product is formed in 64 bits:
    // 600000000 values need 2400000000 bytes, more than a 32-bit int holds.
    if (count < 0 || int64_t(count) * 4 > remaining())
        return fail(field, cannotFollow(count, remaining()));
    for (int i = 0; i < count; ++i)
        if (!getInt(field, values[i]))
            return false;
    return true;
}

bool zlBinaryReader::getFloats(const char* field, float* values, int count)
{
    if (count < 0 || int64_t(count) * 4 > remaining())
        return fail(field, cannotFollow(count, remaining()));
    // Reading value by value lets a nan in the middle be reported at its own byte, not at the
    // start of the array.
    for (int i = 0; i < count; ++i)
        if (!getFloat(field, values[i]))
            return false;
    return true;
}

bool zlBinaryReader::getDoubles(const char* field, double* values, int count)
{
    if (count < 0 || int64_t(count) * 8 > remaining())
        return fail(field, cannotFollow(count, remaining()));
    for (int i = 0; i < count; ++i)
        if (!getDouble(field, values[i]))
            return false;
    return true;
}

bool zlBinaryReader::getCount(const char* field, int32_t& count, int itemBytes)
{
    int32_t n = 0;
    if (!getInt(field, n))
        return false;
    // The remaining bytes are those after the count itself. With items of 12 bytes and 100 bytes
    // left, 8 items (96 bytes) pass and 9 (108 bytes) are refused. The 4 passed as back points the
    // words at the count.
    if (n < 0 || int64_t(n) * itemBytes > remaining())
        return fail(field,
                    QStringLiteral("the count %1 is more than the %2 bytes after it can hold")
                        .arg(n)
                        .arg(remaining()),
                    4);
    // Stored only after the check, so a caller can size its memory by the count.
    count = n;
    return true;
}

bool zlBinaryReader::getTextBytes(const char* field, int32_t length, QString& text)
{
    if (refused())
        return false;
    // The extra 1 is the zero byte. The sum is made in 64 bits, since the largest int32_t plus 1
    // would overflow.
    if (length < 0 || int64_t(length) + 1 > remaining())
        return fail(field, QStringLiteral("a text of %1 bytes cannot follow in the %2 bytes left")
                               .arg(length)
                               .arg(remaining()));
    // Allocated only after the length was checked against the device, so a damaged length cannot
    // ask for gigabytes that the file does not hold.
    std::vector<char> bytes(static_cast<size_t>(length) + 1);
    if (!readBytes(field, bytes.data(), int64_t(length) + 1))
        return false;
    // The zero byte was read to move past it and is left out of the text. The explicit length
    // keeps zeros inside the text from ending it early.
    text = QString::fromLatin1(bytes.data(), length);
    return true;
}

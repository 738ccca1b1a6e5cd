// The program's one little-endian binary form: byte-level conversion of arrays, whole arrays
// written to a device, and records of 32-bit integers, floats, doubles and texts (a 32-bit byte
// count, the Latin-1 bytes and a zero byte). The reader checks every count and length against
// the bytes that remain and fails for good at the first short read.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

class QFileDevice;
class QIODevice;

// Conversion of count values from and to little-endian bytes (count times the value's size).
void zlDecodeInt32s(const char* bytes, int32_t* out, std::size_t count);
void zlDecodeUInt16s(const char* bytes, uint16_t* out, std::size_t count);
void zlDecodeFloats(const char* bytes, float* out, std::size_t count);
void zlDecodeDoubles(const char* bytes, double* out, std::size_t count);
void zlEncodeInt32s(const int32_t* values, std::size_t count, char* bytes);
void zlEncodeFloats(const float* values, std::size_t count, char* bytes);
void zlEncodeDoubles(const double* values, std::size_t count, char* bytes);

// Whole arrays to the device, in chunks so that a large matrix needs no second copy; false when
// the device does not take every byte.
bool zlWriteInt32s(QIODevice& device, const int32_t* values, std::size_t count);
bool zlWriteDoubles(QIODevice& device, const double* values, std::size_t count);
// The same into a file, except that every page of the file (4096 bytes from a multiple of 4096)
// whose values are all +0.0 is passed over: the file reads back the same, the zeros as holes of
// the file system. written, when given, receives the bytes the file was given. Writes as
// zlWriteDoubles does when the file position is not a multiple of 8.
bool zlWriteDoublesSkippingZeroPages(QFileDevice& file, const double* values, std::size_t count,
                                     std::size_t* written = nullptr);

class zlBinaryWriter
{
  public:
    explicit zlBinaryWriter(QIODevice& device) : m_device(device) {}

    void putInt(int32_t value);
    void putFloat(float value);
    void putDouble(double value);
    void putInts(const int32_t* values, int count);
    void putFloats(const float* values, int count);
    void putDoubles(const double* values, int count);
    void putText(const QString& text);

  private:
    QIODevice& m_device;
};

class zlBinaryReader
{
  public:
    explicit zlBinaryReader(QIODevice& device) : m_device(device) {}

    // Each answers false, and leaves the value as it was, when the device cannot deliver the
    // bytes, and for a float or double that is not finite (nan, inf): nothing read from a file
    // takes one into a computation. After one failure every further read fails too, and why()
    // says what failed where.
    bool getByte(char& value);
    bool getInt(int32_t& value);
    bool getFloat(float& value);
    bool getDouble(double& value);
    bool getInts(int32_t* values, int count);
    bool getFloats(float* values, int count);
    bool getDoubles(double* values, int count);
    // A count of items of itemBytes bytes each: false when it is negative or when that many
    // items cannot follow in the bytes that remain.
    bool getCount(int32_t& count, int itemBytes);
    // The bytes of a text whose length was read before (and checked by the caller), then its
    // zero byte.
    bool getTextBytes(int32_t length, QString& text);

    // Fails for good, at the device's position, for what the words say of the record (a count
    // outside what the record allows); false.
    bool refuse(const QString& words) { return fail(words); }
    bool ok() const { return m_ok; }
    // The first failure in words, with the byte it was met at ("at byte 12: nan is not a finite
    // number", "at byte 40: the file ends inside a record (8 bytes wanted, 3 left)"); empty while
    // every read succeeded.
    const QString& why() const { return m_why; }
    // Bytes that remain on the device.
    int64_t remaining() const;

  private:
    bool readBytes(char* out, int64_t count);
    // Fails for good with the words (the first failure's are kept), at the byte back bytes before
    // the device's position; false.
    bool fail(const QString& words, int back = 0);

    QIODevice& m_device;
    bool m_ok = true;
    QString m_why;
};

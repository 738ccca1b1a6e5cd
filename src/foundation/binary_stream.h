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

// The name of the file behind the device, for the words of a reader of records that is handed a
// device alone; empty when it is no file or was opened by its descriptor.
QString zlDeviceFileName(const QIODevice& device);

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

// A reader holds one for the file it reads: every value it reads goes through it, and the first
// refusal is kept with its words, in the words of zlTextFields: the file, where and the field.
// The reads answer false when they refuse (the value is then left as it was), and their answer
// must be used.
class zlBinaryReader
{
  public:
    // fileName names the file in the words, quoted (zlQuotedName); empty for a stream that is no
    // file of its own.
    zlBinaryReader(QIODevice& device, const QString& fileName);

    // Each refuses when the device cannot deliver the bytes, and a float or double that is not
    // finite (nan, inf): nothing read from a file takes one into a computation. After one refusal
    // every further read refuses too. field names the value in the words.
    [[nodiscard]] bool getByte(const char* field, char& value);
    [[nodiscard]] bool getInt(const char* field, int32_t& value);
    [[nodiscard]] bool getFloat(const char* field, float& value);
    [[nodiscard]] bool getDouble(const char* field, double& value);
    [[nodiscard]] bool getInts(const char* field, int32_t* values, int count);
    [[nodiscard]] bool getFloats(const char* field, float* values, int count);
    [[nodiscard]] bool getDoubles(const char* field, double* values, int count);
    // A count of items of itemBytes bytes each: refused when it is negative or when that many
    // items cannot follow in the bytes that remain.
    [[nodiscard]] bool getCount(const char* field, int32_t& count, int itemBytes);
    // The bytes of a text whose length was read before (and checked by the caller), then its
    // zero byte.
    [[nodiscard]] bool getTextBytes(const char* field, int32_t length, QString& text);

    // Refuses the file, at the device's position, for what the words say of the record (a count
    // outside what the record allows); always false.
    bool refuse(const QString& words);
    // The record the reads that follow belong to ("stage 2 of 3"), named in the words; empty: none.
    void setRecord(const QString& record) { m_record = record; }

    const QString& fileName() const { return m_fileName; }
    bool refused() const { return !m_why.isEmpty(); }
    // The first refusal in words, with the byte it was met at: `byte 12 of "F", field x: nan is
    // not a finite number`, `byte 40 of "F", field count: the file ends inside a record (8 bytes wanted,
    // 3 left)`; empty while every read succeeded.
    const QString& why() const { return m_why; }
    // Registers the refusal as the reader's failure (the file's name and why(), through
    // zlSetErrorFileName and zlSetErrorReason) and answers the failure value given.
    template <typename T> T registered(T failure) const
    {
        registerRefusal();
        return failure;
    }
    // Bytes that remain on the device.
    int64_t remaining() const;

  private:
    void registerRefusal() const;
    bool readBytes(const char* field, char* out, int64_t count);
    // Refuses for good with the words (the first refusal's are kept), at the byte back bytes before
    // the device's position; false. A null field: the record as a whole.
    bool fail(const char* field, const QString& words, int back = 0);

    QIODevice& m_device;
    QString m_fileName;
    QString m_record;
    QString m_why;
};

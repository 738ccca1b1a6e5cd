// Little-endian binary records on a device.
#include "foundation/binary_stream.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <vector>

void zlBinaryWriter::putInt(int32_t value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    m_device.write(bytes, 4);
}

void zlBinaryWriter::putFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    char bytes[4];
    qToLittleEndian<quint32>(bits, bytes);
    m_device.write(bytes, 4);
}

void zlBinaryWriter::putInts(const int32_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        putInt(values[i]);
}

void zlBinaryWriter::putFloats(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        putFloat(values[i]);
}

void zlBinaryWriter::putText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    putInt(static_cast<int32_t>(bytes.size()));
    m_device.write(bytes.constData(), bytes.size() + 1); // with the terminating zero
}

int64_t zlBinaryReader::remaining() const
{
    return m_device.bytesAvailable();
}

bool zlBinaryReader::readBytes(char* out, int64_t count)
{
    if (!m_ok)
        return false;
    if (count > remaining() || m_device.read(out, count) != count) {
        m_ok = false;
        return false;
    }
    return true;
}

bool zlBinaryReader::getInt(int32_t& value)
{
    char bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

bool zlBinaryReader::getFloat(float& value)
{
    char bytes[4];
    if (!readBytes(bytes, 4))
        return false;
    const uint32_t bits = qFromLittleEndian<quint32>(bytes);
    std::memcpy(&value, &bits, 4);
    return true;
}

bool zlBinaryReader::getInts(int32_t* values, int count)
{
    if (count < 0 || int64_t(count) * 4 > remaining()) {
        m_ok = false;
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (!getInt(values[i]))
            return false;
    return true;
}

bool zlBinaryReader::getFloats(float* values, int count)
{
    if (count < 0 || int64_t(count) * 4 > remaining()) {
        m_ok = false;
        return false;
    }
    for (int i = 0; i < count; ++i)
        if (!getFloat(values[i]))
            return false;
    return true;
}

bool zlBinaryReader::getCount(int32_t& count, int itemBytes)
{
    int32_t n = 0;
    if (!getInt(n))
        return false;
    if (n < 0 || int64_t(n) * itemBytes > remaining()) {
        m_ok = false;
        return false;
    }
    count = n;
    return true;
}

bool zlBinaryReader::getTextBytes(int32_t length, QString& text)
{
    if (!m_ok || length < 0 || int64_t(length) + 1 > remaining()) {
        m_ok = false;
        return false;
    }
    std::vector<char> bytes(static_cast<size_t>(length) + 1);
    if (!readBytes(bytes.data(), int64_t(length) + 1))
        return false;
    text = QString::fromLatin1(bytes.data(), length);
    return true;
}

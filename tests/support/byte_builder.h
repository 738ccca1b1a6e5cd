// Builds little-endian binary records byte by byte for tests of binary readers.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

class zlByteBuilder
{
  public:
    zlByteBuilder& i32(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k)
            m_bytes.append(static_cast<char>((u >> (8 * k)) & 0xff));
        return *this;
    }
    zlByteBuilder& f32(float v)
    {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return i32(bits);
    }
    zlByteBuilder& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; ++k)
            m_bytes.append(static_cast<char>((bits >> (8 * k)) & 0xff));
        return *this;
    }
    zlByteBuilder& byte(char v)
    {
        m_bytes.append(v);
        return *this;
    }
    zlByteBuilder& raw(const QByteArray& b)
    {
        m_bytes.append(b);
        return *this;
    }
    // A text as its byte count, the Latin-1 bytes and a zero byte.
    zlByteBuilder& text(const QString& s)
    {
        const QByteArray b = s.toLatin1();
        i32(b.size());
        m_bytes.append(b);
        m_bytes.append('\0');
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

  private:
    QByteArray m_bytes;
};

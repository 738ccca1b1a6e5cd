// The XXH64 hash of a byte stream, taken 32 bytes at a time in four lanes.
#include "content_hash.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

inline uint64_t rotl(uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// Little-endian words, whatever the host's byte order.
inline uint64_t read64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = (v << 8) | p[k];
    return v;
}

inline uint64_t read32(const unsigned char* p)
{
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}

inline uint64_t mixRound(uint64_t lane, uint64_t input)
{
    return rotl(lane + input * kPrime2, 31) * kPrime1;
}

inline uint64_t merge(uint64_t h, uint64_t lane)
{
    return (h ^ mixRound(0, lane)) * kPrime1 + kPrime4;
}

} // namespace

zlContentHash::zlContentHash() : m_lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}
{
}

void zlContentHash::stripe(const unsigned char* p)
{
    for (int k = 0; k < 4; ++k)
        m_lanes[k] = mixRound(m_lanes[k], read64(p + 8 * k));
}

void zlContentHash::add(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    m_total += size;
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(size, sizeof m_pending - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, take);
        m_pendingSize += take;
        p += take;
        size -= take;
        if (m_pendingSize < sizeof m_pending)
            return;
        stripe(m_pending);
        m_pendingSize = 0;
    }
    for (; size >= 32; p += 32, size -= 32)
        stripe(p);
    std::memcpy(m_pending, p, size);
    m_pendingSize = size;
}

uint64_t zlContentHash::result() const
{
    uint64_t h;
    if (m_total >= 32) {
        h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
        for (uint64_t lane : m_lanes)
            h = merge(h, lane);
    } else {
        h = m_lanes[2] + kPrime5;
    }
    h += m_total;
    const unsigned char* p = m_pending;
    std::size_t left = m_pendingSize;
    for (; left >= 8; p += 8, left -= 8)
        h = rotl(h ^ mixRound(0, read64(p)), 27) * kPrime1 + kPrime4;
    if (left >= 4) {
        h = rotl(h ^ read32(p) * kPrime1, 23) * kPrime2 + kPrime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left)
        h = rotl(h ^ *p * kPrime5, 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

bool zlHashFile(const QString& name, uint64_t* hash)
{
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    zlContentHash content;
    std::vector<char> block(std::size_t(1) << 20);
    for (;;) {
        const qint64 n = file.read(block.data(), static_cast<qint64>(block.size()));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        content.add(block.data(), static_cast<std::size_t>(n));
    }
    *hash = content.result();
    return true;
}

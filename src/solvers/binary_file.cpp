// Little-endian conversion of the cache files' numbers, written in chunks so that a large
// matrix needs no second copy in memory.
#include "binary_file.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace
{

// U must be an unsigned integer exactly as wide as T, since sizeof(T) sets both the copy and the
// spacing in the buffer. When this returns false, earlier chunks may already be in the file.
template <typename T, typename U> bool writeLittle(QFile& file, const T* data, std::size_t count)
{
    constexpr std::size_t chunk = 1 << 16;
    // 100000 doubles take a buffer of 65536 values and go out as 65536, then 34464. A count of
    // zero writes nothing and succeeds.
    std::vector<char> buffer(std::min(count, chunk) * sizeof(T));
    for (std::size_t start = 0; start < count; start += chunk) {
        const std::size_t n = std::min(chunk, count - start);
        for (std::size_t i = 0; i < n; ++i) {
            U bits;
            // Copying the bits keeps every double exact, including negative zero and NaN payloads.
            std::memcpy(&bits, data + start + i, sizeof(T));
            qToLittleEndian(bits, buffer.data() + i * sizeof(T));
        }
        const qint64 bytes = static_cast<qint64>(n * sizeof(T));
        // A short write counts as failure too.
        if (file.write(buffer.data(), bytes) != bytes)
            return false;
    }
    return true;
}

template <typename T, typename U> void decodeLittle(const char* bytes, T* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Each element is read whole before its slot is written, so bytes and out may be the same
        // buffer, as when zlRestoreInitFactors decodes in place.
        const U bits = qFromLittleEndian<U>(bytes + i * sizeof(T));
        std::memcpy(out + i, &bits, sizeof(T));
    }
}

} // namespace

bool zlWriteInt32s(QFile& file, const int32_t* data, std::size_t count)
{
    return writeLittle<int32_t, quint32>(file, data, count);
}

bool zlWriteDoubles(QFile& file, const double* data, std::size_t count)
{
    return writeLittle<double, quint64>(file, data, count);
}

void zlDecodeInt32s(const char* bytes, int32_t* out, std::size_t count)
{
    decodeLittle<int32_t, quint32>(bytes, out, count);
}

void zlDecodeDoubles(const char* bytes, double* out, std::size_t count)
{
    decodeLittle<double, quint64>(bytes, out, count);
}

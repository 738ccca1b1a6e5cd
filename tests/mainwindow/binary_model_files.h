// Checks that a file of the binary model export is as long as the counts in it say.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstring>

namespace zlBinaryModelFiles
{

// Reads little-endian values, remembering whether any read went past the end.
struct Walk {
    const QByteArray& bytes;
    qint64 at = 0;
    bool past = false;
    template <class T> T next()
    {
        T v{};
        if (at + static_cast<qint64>(sizeof(T)) > bytes.size())
            past = true;
        else
            std::memcpy(&v, bytes.constData() + at, sizeof(T));
        at += static_cast<qint64>(sizeof(T));
        return v;
    }
    void skip(qint64 n) { at += n; }
    bool exact() const { return !past && at == bytes.size(); }
};

// True when the file of that name holds exactly what its counts announce (a drill with one
// loaded part, paired hole nodes told by their negative weights).
inline bool fits(const QString& name, const QByteArray& bytes)
{
    Walk w{bytes};
    if (name.endsWith(".slv"))
        return QRegularExpression("^(\\d+ )*\r\n$").match(QString::fromLatin1(bytes)).hasMatch();
    if (name.startsWith("constrIdxVec") || name == "compNodeMap.bin") {
        w.skip(4 * static_cast<qint64>(w.next<int32_t>()));
    } else if (name == "gapVec.bin") {
        w.skip(8 * static_cast<qint64>(w.next<int32_t>()));
    } else if (name == "gapVecForce.bin") {
        if (w.next<int32_t>() != 1)
            return false;
        w.skip(8 * static_cast<qint64>(w.next<int32_t>()));
    } else if (name == "holeForce.bin") {
        const int32_t holes = w.next<int32_t>();
        for (int32_t h = 0; h < holes && !w.past; ++h) {
            if (w.next<int32_t>() != h)
                return false;
            w.skip(16);
            const int32_t n = w.next<int32_t>();
            int paired = 0;
            for (int32_t k = 0; k < n && !w.past; ++k) {
                w.next<int32_t>();
                paired += w.next<double>() < 0 ? 1 : 0;
            }
            w.skip(4 * static_cast<qint64>(paired));
        }
    } else if (name == "drillData.bin") {
        const int32_t drills = w.next<int32_t>();
        for (int32_t d = 0; d < drills && !w.past; ++d) {
            w.skip(8);
            w.skip(12 * static_cast<qint64>(w.next<int32_t>()));
        }
    } else if (name == "nodeConstraints.bin") {
        const int32_t entries = w.next<int32_t>();
        for (int32_t e = 0; e < entries && !w.past; ++e) {
            w.skip(4);
            w.skip(4 * static_cast<qint64>(w.next<int32_t>()));
        }
    } else {
        // A matrix: rows, columns or -1 for a packed triangle with its work vector.
        const qint64 rows = w.next<int32_t>();
        const qint64 cols = w.next<int32_t>();
        w.skip(8 * (cols < 0 ? rows * (rows + 3) / 2 : rows * cols));
    }
    return w.exact();
}

} // namespace zlBinaryModelFiles
